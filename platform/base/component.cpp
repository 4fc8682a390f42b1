// TComponent: the owner's list, free-notification links both ways, and the order of destruction.
#include "platform/base/component.h"

#include "platform/base/lists.h"

#include <algorithm>

namespace {

bool Erase(std::vector<TComponent*>& list, TComponent* item)
{
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner != nullptr)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Deleted without Free(): the notices still go out, with only this class's handling available.
    if (!FFreeNoticesSent)
        TComponent::BeforeDestruction();
    DestroyComponents();
    // A partner's handler may have linked again; no pointer to this object may survive it.
    while (!FFreeNotifies.empty())
        Unlink(FFreeNotifies.back());
    if (FOwner != nullptr)
        Erase(FOwner->FComponents, this);
}

void TComponent::Free()
{
    BeforeDestruction();
    delete this;
}

void TComponent::BeforeDestruction()
{
    if (FFreeNoticesSent)
        return;
    FFreeNoticesSent = true;
    if (!FComponentState.Contains(csDestroying))
        Destroying();
    SendFreeNotifications();
    LeaveOwner();
}

void TComponent::Destroying()
{
    FComponentState.Include(csDestroying);
    for (TComponent* c : FComponents)
        if (!c->FComponentState.Contains(csDestroying))
            c->Destroying();
}

void TComponent::SendFreeNotifications()
{
    // Newest link first. The inherited Notification unlinks; a handler that does not call it is unlinked here,
    // so every partner hears exactly once and the loop always ends.
    while (!FFreeNotifies.empty()) {
        TComponent* partner = FFreeNotifies.back();
        partner->Notification(this, opRemove);
        Unlink(partner);
    }
}

void TComponent::LeaveOwner()
{
    // The owner keeps being reported as such until the destructor; it only stops listing this component.
    if (FOwner != nullptr &&
        std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this) != FOwner->FComponents.end())
        FOwner->RemoveComponent(this);
}

TComponent* TComponent::GetComponents(int32_t Index) const
{
    qm::CheckListIndex(Index, GetComponentCount());
    return FComponents[static_cast<size_t>(Index)];
}

void TComponent::Loading()
{
    FComponentState.Include(csLoading);
}

void TComponent::SetReading(bool Value)
{
    if (Value)
        FComponentState.Include(csReading);
    else
        FComponentState.Exclude(csReading);
}

void TComponent::Loaded()
{
    FComponentState.Exclude(csLoading);
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    if (AComponent->FOwner != nullptr)
        AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    // Listed no more before anyone hears of it, so no handler walks into a component that is going.
    if (!Erase(FComponents, AComponent))
        return;
    if (!AComponent->FComponentState.Contains(csDestroying))
        AComponent->FOwner = nullptr;
    Notification(AComponent, opRemove);
}

void TComponent::DestroyComponents()
{
    // Last created first; Free takes each one out of the list.
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        last->Free();
    }
}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (AComponent == nullptr || AComponent == this)
        return;
    FComponentState.Include(csFreeNotification);
    // A component that is going cannot be linked: its link would outlive it.
    if (FComponentState.Contains(csDestroying) || AComponent->FComponentState.Contains(csDestroying))
        return;
    if (FOwner != nullptr && AComponent->FOwner == FOwner)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
        AComponent->FreeNotification(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    if (AComponent != nullptr)
        Unlink(AComponent);
}

void TComponent::Unlink(TComponent* AComponent)
{
    Erase(FFreeNotifies, AComponent);
    Erase(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent != nullptr)
        RemoveFreeNotification(AComponent);
    // Owned components hear the news too, newest first; a handler may remove components, so the index is
    // clamped to the list after each call.
    for (size_t i = FComponents.size(); i-- > 0;) {
        FComponents[i]->Notification(AComponent, Operation);
        if (i > FComponents.size())
            i = FComponents.size();
    }
}

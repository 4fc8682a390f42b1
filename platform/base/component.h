// TComponent: ownership, names, free notification and the two-stage destruction through Free().
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum TOperation : uint8_t
{
    opInsert,
    opRemove
};

enum TComponentStateItem : uint8_t
{
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
QM_SET_ORDINALS(TComponentStateItem, 11)
using TComponentState = TSet<TComponentStateItem>;

// A component belongs to its owner, which frees it (last created first); without an owner the creator holds it
// in a TComponentPtr. Destruction always goes through Free(): BeforeDestruction marks the component (and what it
// owns) as destroying and tells every interested component while the object is still whole; then the C++
// destructors run, and TComponent's frees the owned components and drops any link still left.
class TComponent : public TObject
{
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // Constructs, then runs AfterConstruction; a failure there frees the component and propagates.
    template <typename T, typename... Args>
    static T* Create(Args&&... args)
    {
        T* component = new T(std::forward<Args>(args)...);
        try {
            component->AfterConstruction();
        } catch (...) {
            component->Free();
            throw;
        }
        return component;
    }

    // The only way a component should end: BeforeDestruction, then the destructors.
    void Free();
    // Set-up that needs the complete object (virtual calls); runs once, from Create.
    virtual void AfterConstruction() {}
    // Sets csDestroying here and in every owned component, sends the free notifications and leaves the owner.
    // An override calls the inherited one.
    virtual void BeforeDestruction();

    TComponent* GetOwner() const { return FOwner; }
    const std::string& GetName() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    int32_t GetTag() const { return FTag; }
    void SetTag(int32_t Value) { FTag = Value; }
    TComponentState GetComponentState() const { return FComponentState; }
    int32_t GetComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
    // Raises EListError for a bad index.
    TComponent* GetComponents(int32_t Index) const;

    // The marks a stored description's reader sets: Loading adds csLoading once the component is made and before
    // its properties are read; SetReading adds or removes csReading around the reading; Loaded, called for every
    // component read once all of them are, removes csLoading (an override calls the inherited one).
    void Loading();
    void SetReading(bool Value);
    virtual void Loaded();

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();

    // Asks to be told (Notification with opRemove) when AComponent goes, and tells AComponent likewise when this
    // one goes. Components of the same owner already hear of each other through the owner and are not linked.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

protected:
    // Told of a component inserted into or removed from the owner, or of a linked component being freed.
    // The inherited handling drops the link to a removed component and passes the news to owned components.
    // opRemove arrives while the removed component is still whole (its csDestroying set when it is going);
    // opInsert arrives from inside the new component's constructor, so only its address is meaningful yet.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    void Destroying();
    void SendFreeNotifications();
    void LeaveOwner();
    void Unlink(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::string FName;
    int32_t FTag = 0;
    TComponentState FComponentState;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    bool FFreeNoticesSent = false;
};

// The deleter for components without an owner.
struct TComponentFree
{
    void operator()(TComponent* AComponent) const
    {
        if (AComponent != nullptr)
            AComponent->Free();
    }
};
template <typename T>
using TComponentPtr = std::unique_ptr<T, TComponentFree>;

// Create for a component the caller holds: TComponentPtr<TFoo> foo = MakeComponent<TFoo>(nullptr);
template <typename T, typename... Args>
TComponentPtr<T> MakeComponent(Args&&... args)
{
    return TComponentPtr<T>(TComponent::Create<T>(std::forward<Args>(args)...));
}

// Tests of TComponent: ownership and free order, notifications both ways, the two-stage destruction.
#include "platform/base/component.h"

#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;

// Logs its life and every notice it gets, as "<name>:<event>".
class Probe : public TComponent
{
public:
    Probe(TComponent* owner, const std::string& name, bool inherited = true) : TComponent(owner), FInherited(inherited)
    {
        SetName(name);
    }
    ~Probe() override { gLog.push_back(GetName() + ":destructor" + (GetOwner() != nullptr ? " owned" : "")); }

    void AfterConstruction() override { gLog.push_back(GetName() + ":after " + Kind()); }
    void BeforeDestruction() override
    {
        gLog.push_back(GetName() + ":before");
        TComponent::BeforeDestruction();
    }
    virtual std::string Kind() const { return "probe"; }

protected:
    void Notification(TComponent* c, TOperation op) override
    {
        // A removed component is still whole: its own virtuals answer.
        const auto* p = dynamic_cast<Probe*>(c);
        if (op == opRemove)
            gLog.push_back(GetName() + ":removed " + (p != nullptr ? p->GetName() + "/" + p->Kind() : "?") +
                           (c->GetComponentState().Contains(csDestroying) ? " destroying" : ""));
        if (FInherited)
            TComponent::Notification(c, op);
    }

private:
    bool FInherited;
};

class Special : public Probe
{
public:
    using Probe::Probe;
    std::string Kind() const override { return "special"; }
};

class FailingSetUp : public Probe
{
public:
    using Probe::Probe;
    void AfterConstruction() override { throw std::runtime_error("no"); }
};

class ComponentTest : public testing::Test
{
protected:
    void SetUp() override { gLog.clear(); }
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(ComponentTest, CreateRunsAfterConstructionWithVirtualsOfTheFinalClass)
{
    auto c = MakeComponent<Special>(nullptr, "s");
    EXPECT_EQ(gLog, (Log{"s:after special"}));
}

TEST_F(ComponentTest, OwnerFreesWhatItOwnsLastCreatedFirst)
{
    {
        auto owner = MakeComponent<Probe>(nullptr, "owner");
        TComponent::Create<Probe>(owner.get(), "a");
        TComponent::Create<Special>(owner.get(), "b");
        TComponent::Create<Probe>(owner.get(), "c");
        ASSERT_EQ(owner->GetComponentCount(), 3);
        EXPECT_EQ(owner->GetComponents(1)->GetName(), "b");
        EXPECT_THROW(owner->GetComponents(3), EListError);
        gLog.clear();
    }
    // The owner is told first, while whole; its children go after its own destructor, newest first, and each
    // departure is passed on to the siblings that remain (through the owner, which no longer has its own handler).
    EXPECT_EQ(gLog, (Log{"owner:before", "owner:destructor", "c:before", "b:removed c/probe destroying",
                         "a:removed c/probe destroying", "c:destructor owned", "b:before",
                         "a:removed b/special destroying", "b:destructor owned", "a:before", "a:destructor owned"}));
}

TEST_F(ComponentTest, FreeingAnOwnedComponentTellsTheOwnerAndSiblingsAndLeavesTheList)
{
    auto owner = MakeComponent<Probe>(nullptr, "owner");
    auto* a = TComponent::Create<Probe>(owner.get(), "a");
    auto* b = TComponent::Create<Special>(owner.get(), "b");
    gLog.clear();
    b->Free();
    EXPECT_EQ(gLog, (Log{"b:before", "owner:removed b/special destroying", "a:removed b/special destroying",
                         "b:destructor owned"}));
    ASSERT_EQ(owner->GetComponentCount(), 1);
    EXPECT_EQ(owner->GetComponents(0), a);
}

TEST_F(ComponentTest, FreeNotificationWorksBothWays)
{
    for (const bool freeFirst : {true, false}) {
        SCOPED_TRACE(freeFirst ? "the asked-about component goes" : "the asking component goes");
        gLog.clear();
        auto watcher = MakeComponent<Probe>(nullptr, "w");
        auto watched = MakeComponent<Special>(nullptr, "x");
        watcher->FreeNotification(watched.get());
        EXPECT_TRUE(watcher->GetComponentState().Contains(csFreeNotification));
        gLog.clear();
        if (freeFirst) {
            watched.reset();
            EXPECT_EQ(gLog, (Log{"x:before", "w:removed x/special destroying", "x:destructor"}));
        } else {
            watcher.reset();
            EXPECT_EQ(gLog, (Log{"w:before", "x:removed w/probe destroying", "w:destructor"}));
        }
        gLog.clear();
        // The survivor holds no link to the freed one: its own end tells nobody (and reads no freed memory).
        watcher.reset();
        watched.reset();
        EXPECT_EQ(gLog.size(), 2u);
    }
}

TEST_F(ComponentTest, LinksAreDroppedEvenWhenAHandlerSkipsTheInheritedOne)
{
    auto rude = MakeComponent<Probe>(nullptr, "rude", false);
    auto other = MakeComponent<Probe>(nullptr, "o");
    rude->FreeNotification(other.get());
    other.reset();
    gLog.clear();
    rude.reset(); // would touch the freed "o" if the link were left
    EXPECT_EQ(gLog, (Log{"rude:before", "rude:destructor"}));
}

TEST_F(ComponentTest, RemoveFreeNotificationStopsTheNoticeBothWays)
{
    auto a = MakeComponent<Probe>(nullptr, "a");
    auto b = MakeComponent<Probe>(nullptr, "b");
    a->FreeNotification(b.get());
    b->RemoveFreeNotification(a.get());
    gLog.clear();
    a.reset();
    b.reset();
    EXPECT_EQ(gLog, (Log{"a:before", "a:destructor", "b:before", "b:destructor"}));
}

TEST_F(ComponentTest, ComponentsOfOneOwnerAreNotLinkedButStillHearOfEachOther)
{
    auto owner = MakeComponent<Probe>(nullptr, "owner");
    auto* a = TComponent::Create<Probe>(owner.get(), "a");
    auto* b = TComponent::Create<Probe>(owner.get(), "b");
    a->FreeNotification(b);
    gLog.clear();
    a->Free();
    EXPECT_EQ(gLog, (Log{"a:before", "owner:removed a/probe destroying", "b:removed a/probe destroying",
                         "a:destructor owned"}));
}

TEST_F(ComponentTest, AFailedSetUpFreesTheComponentAndPropagates)
{
    auto owner = MakeComponent<Probe>(nullptr, "owner");
    EXPECT_THROW(TComponent::Create<FailingSetUp>(owner.get(), "f"), std::runtime_error);
    EXPECT_EQ(owner->GetComponentCount(), 0);
    EXPECT_EQ(gLog.back(), "f:destructor owned");
}

TEST_F(ComponentTest, DeletingWithoutFreeStillUnlinksPartners)
{
    auto watcher = MakeComponent<Probe>(nullptr, "w");
    {
        TComponent plain(nullptr); // a scoped object is destroyed without Free
        watcher->FreeNotification(&plain);
    }
    EXPECT_EQ(gLog.back(), "w:removed ? destroying");
    gLog.clear();
    watcher.reset();
    EXPECT_EQ(gLog, (Log{"w:before", "w:destructor"}));
}

TEST_F(ComponentTest, ChangingOwnerMovesTheComponent)
{
    auto first = MakeComponent<Probe>(nullptr, "first");
    auto second = MakeComponent<Probe>(nullptr, "second");
    auto* c = TComponent::Create<Probe>(first.get(), "c");
    second->InsertComponent(c);
    EXPECT_EQ(c->GetOwner(), second.get());
    EXPECT_EQ(first->GetComponentCount(), 0);
    first.reset();
    EXPECT_EQ(second->GetComponentCount(), 1);
}

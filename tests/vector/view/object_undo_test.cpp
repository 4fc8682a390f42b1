// Object undo: snapshots of every object in the view's own list, and in the processing component's undo list where
// they mix with the picture's and the layers' steps; the step saved at a press that changed nothing is dropped again.
#include "processing/component/corvane_proc.h"
#include "vector/files/vector_files_test_support.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// A vector view 60 x 40 over a white picture that keeps who announced each object undo step.
class ObjectUndo : public ::testing::Test
{
protected:
    // The fixture gives each test a fresh view with a known background. The handler keeps the
    // sender for cvuObject steps and ignores other kinds, so picture steps never disturb the
    // counts taken from senders.
    void SetUp() override
    {
        view->GetCVBitmap()->AssignImage(*SolidBitmap(60, 40, TRGB{255, 255, 255}));
        view->Update();
        view->SetOnSaveUndo([this](TObject* Sender, TCVUndoSource Source) {
            if (Source == cvuObject)
                senders.push_back(Sender);
        });
    }

    // The handle returned here is good until an undo restores a snapshot, since restoring numbers
    // the objects anew. After that, tests go by name.
    int32_t Named(TCVVObjectKind Kind, const TRect& R, const std::string& Name)
    {
        const int32_t h = view->AddNewObject(Kind, R, 0);
        view->SetObjName(h, Name);
        return h;
    }
    // The objects' names in drawing order.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const int32_t h : ZOrder(*view))
            names.push_back(view->GetObjName(h));
        return names;
    }
    // Peeks at each step without undoing it, so the list can be read repeatedly in one test. Index
    // 0 is the oldest step: saving object, image, object, image reads back in that same order.
    std::vector<TCVUndoSource> ProcEntries()
    {
        std::vector<TCVUndoSource> sources;
        TCorvaneProc& proc = *view->GetCorvaneProc();
        for (int32_t i = 0; i < proc.GetUndoCount(); ++i)
            sources.push_back(proc.UndoPeekAt(i));
        return sources;
    }

    TViewOnForm<TCountingVect> view{60, 40};
    std::vector<TObject*> senders;
};

// Snapshots hold the whole object list, so each can be restored without its neighbours. In the own
// list index 0 is the newest, the reverse of the processing component's list.
TEST_F(ObjectUndo, TheOwnListKeepsTheNewestSnapshotsUpToItsLimitAndUndoDoesNotConsumeThem)
{
    Named(cvkBOX, {1, 1, 10, 10}, "a");
    view->ObjSaveUndo();
    Named(cvkLINE, {0, 0, 20, 20}, "b");
    view->ObjSaveUndo();
    EXPECT_EQ(view->GetObjUndoCount(), 1) << "the default limit keeps one";
    // Both saves announced themselves, although the second pushed the first snapshot out of the
    // list.
    EXPECT_EQ(senders, (std::vector<TObject*>{&*view, &*view}));

    view->RemoveAllObjects();
    ASSERT_TRUE(view->ObjUndo());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    // Changing the objects after an undo shows that the second undo really restores them again.
    // Handle 0 is "a" here.
    view->RemoveObject(0);
    ASSERT_TRUE(view->ObjUndo()) << "the snapshot is still there";
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));

    // The list still holds {a, b} from before. Three more saves make four snapshots, so {a, b}
    // falls out and {a, b, c}, {a, b, c, d} and {a, b, c, d, e} remain, with {a, b, c} at index 2.
    view->SetObjUndoLimit(3);
    for (const char* name : {"c", "d", "e"}) {
        Named(cvkBOX, {2, 2, 5, 5}, name);
        view->ObjSaveUndo();
    }
    EXPECT_EQ(view->GetObjUndoCount(), 3);
    ASSERT_TRUE(view->ObjUndoAt(2));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"})) << "the oldest kept";
    EXPECT_FALSE(view->ObjUndoAt(3));
    EXPECT_FALSE(view->ObjUndoAt(-1));
    // Removes one snapshot, the newest, not the whole list: {a, b, c, d, e} goes and ObjUndo then
    // finds {a, b, c, d}.
    view->ObjClearUndo();
    ASSERT_TRUE(view->ObjUndo());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c", "d"})) << "the newest dropped";
    view->ObjClearAllUndo();
    EXPECT_FALSE(view->GetObjCanUndo());
    EXPECT_FALSE(view->ObjUndo());

    // Limit 0 turns recording off, event included.
    view->SetObjUndoLimit(0);
    senders.clear();
    view->ObjSaveUndo();
    EXPECT_EQ(view->GetObjUndoCount(), 0);
    EXPECT_TRUE(senders.empty());
}

// Handles are not stable across an undo. The snapshot is rebuilt from handle 0 upwards in drawing
// order, so gaps left by removed objects disappear and any handle held from before may name
// another object.
TEST_F(ObjectUndo, UndoRenumbersHandlesInDrawingOrderAndRebuildsTheSharedBitmapTable)
{
    Named(cvkBOX, {1, 1, 5, 5}, "gone");
    const int32_t p = Named(cvkBITMAP, {2, 2, 8, 8}, "p");
    const int32_t q = Named(cvkBITMAP, {10, 2, 16, 8}, "q");
    const int32_t line = Named(cvkLINE, {0, 0, 30, 30}, "line");
    auto picture = SolidBitmap(3, 3, TRGB{0, 0, 200});
    view->SetObjBitmap(p, picture.get());
    view->SetObjBitmap(q, picture.get());
    view->RemoveObject(0);
    // Position -1 sends the line behind everything. Removing handle 0 left a gap without moving
    // the others, so the order is 3, 1, 2 before the save and becomes 0, 1, 2 after the undo.
    view->SetObjBackTo(line, -1);
    ASSERT_EQ(ZOrder(*view), (std::vector<int32_t>{3, 1, 2}));
    view->ObjSaveUndo();

    view->RemoveAllObjects();
    // An object that is not in the snapshot must vanish: undo replaces the list and does not
    // append to it.
    Named(cvkBOX, {1, 1, 2, 2}, "other");
    ASSERT_TRUE(view->ObjUndo());
    EXPECT_EQ(ZOrder(*view), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"line", "p", "q"}));
    // One shared entry again, counted twice.
    const int32_t entry = view->GetObj(1)->BitmapIndex;
    EXPECT_EQ(view->GetObj(2)->BitmapIndex, entry);
    EXPECT_EQ(view->GetBitmapRefCount(entry), 2);
    ASSERT_NE(view->GetObjBitmap(1), nullptr);
    EXPECT_EQ(view->GetObjBitmap(1)->GetPixels(1, 1).r, 200);
}

// DoObjSaveUndo is the automatic path and depends on ObjAutoUndo, unlike ObjSaveUndo, which
// records without it. The saved flag tells DropObjUndoStep whether there is a step to take back.
TEST_F(ObjectUndo, AutoUndoInTheOwnListAndAClickThatChangesNothing)
{
    Named(cvkBOX, {1, 1, 5, 5}, "a");
    Named(cvkBOX, {6, 6, 9, 9}, "b");
    view->DoObjSaveUndo();
    EXPECT_FALSE(view->GetObjUndoSaved());
    EXPECT_EQ(view->GetObjUndoCount(), 0) << "without ObjAutoUndo nothing is recorded";

    view->SetObjAutoUndo(true);
    view->SetObjUndoLimit(5);
    // The removal records its step before it changes anything, so that snapshot still holds both
    // "a" and "b".
    view->RemoveObject(0);
    EXPECT_EQ(view->GetObjUndoCount(), 1);
    EXPECT_EQ(senders.size(), 1U);
    const std::vector<uint8_t> afterRemoval = SavedCVV(*view);

    // A press saves a step; the release of a click that changed nothing drops it again.
    view->ClearObjUndoSaved();
    // This second snapshot holds "b" alone, the same as the current state. Were it left in the
    // list, the undo below would appear to do nothing.
    view->DoObjSaveUndo();
    EXPECT_TRUE(view->GetObjUndoSaved());
    EXPECT_EQ(view->GetObjUndoCount(), 2);
    view->DropObjUndoStep();
    EXPECT_EQ(view->GetObjUndoCount(), 1);
    view->DropObjUndoStep();
    EXPECT_EQ(view->GetObjUndoCount(), 1) << "one drop per saved step";
    ASSERT_TRUE(view->ObjUndo());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"})) << "the step before the click is the newest again";
    EXPECT_NE(SavedCVV(*view), afterRemoval);
}

// In shared mode the same calls on the view record into the processing component, and its Undo and
// Redo move the objects back and forth.
TEST_F(ObjectUndo, TheSharedModeKeepsObjectStepsInTheProcessingComponent)
{
    TCorvaneProc& proc = *view->GetCorvaneProc();
    proc.SetUndoLimit(10);
    Named(cvkBOX, {1, 1, 5, 5}, "a");
    Named(cvkLINE, {0, 0, 30, 30}, "b");
    view->SetObjUndoMode(cvumShared);
    view->SetObjAutoUndo(true);

    view->RemoveObject(0);
    EXPECT_EQ(ProcEntries(), (std::vector<TCVUndoSource>{cvuObject}));
    EXPECT_EQ(view->GetObjUndoCount(), 0);
    EXPECT_EQ(senders.size(), 1U) << "the view's OnSaveUndo, through its processing component";
    // Undo(true) leaves a state for Redo to return to: the names go from {b} to {a, b} and back to
    // {b}.
    proc.Undo(true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    proc.Redo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"b"}));

    // The drop looks past newer steps of other kinds for the newest object step, and leaves the older object
    // step alone: the image step between them shows which one went.
    proc.ClearAllUndo();
    // Saved directly through the component, so this older object step is not the one the view's
    // drop should take.
    proc.SaveUndo(cvuObject);
    proc.SaveUndo(cvuImage);
    view->DoObjSaveUndo();
    proc.SaveUndo(cvuImage);
    ASSERT_EQ(ProcEntries(), (std::vector<TCVUndoSource>{cvuObject, cvuImage, cvuObject, cvuImage}));
    view->DropObjUndoStep();
    EXPECT_EQ(ProcEntries(), (std::vector<TCVUndoSource>{cvuObject, cvuImage, cvuImage}));
    view->SetObjAutoUndo(false);
    view->DoObjSaveUndo();
    view->DropObjUndoStep();
    EXPECT_EQ(ProcEntries(), (std::vector<TCVUndoSource>{cvuObject, cvuImage, cvuImage})) << "without ObjAutoUndo";
}

// One step covers both kinds, so a single Undo must take back the added layer and the replaced
// objects together. ObjAutoUndo stays off, so RemoveAllObjects adds no step on top of it.
TEST_F(ObjectUndo, AnObjectsAndLayersStepRestoresBothTogether)
{
    TCorvaneProc& proc = *view->GetCorvaneProc();
    proc.SetUndoLimit(10);
    Named(cvkBOX, {1, 1, 5, 5}, "a");
    proc.SaveUndo(cvuObjectsAndLayers);
    view->LayersAdd();
    view->RemoveAllObjects();
    Named(cvkLINE, {0, 0, 9, 9}, "new");
    ASSERT_EQ(view->GetLayersCount(), 2);
    proc.Undo(false);
    EXPECT_EQ(view->GetLayersCount(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
}

} // namespace
} // namespace qm::test

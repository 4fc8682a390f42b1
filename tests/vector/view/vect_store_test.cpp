// The object store: handles with holes, the drawing order, name and number lookups, the selection and its events,
// the extents, and copies that own their data.
#include "vector/view/corvane_vect.h"

#include "vector/vector_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using qm::test::MakeVect;
using qm::test::Selection;
using qm::test::ZOrder;

// Boxes of objects 0 .. Count - 1 at (10 i, 10 i) - (10 i + 5, 10 i + 5).
void AddBoxes(TCorvaneVect& V, int32_t Count)
{
    // On a new view handles are given out from 0 upwards, so box i also gets handle i; the tests
    // below address the boxes that way.
    for (int32_t i = 0; i < Count; ++i)
        V.AddNewObject(cvkBOX, TRect{10 * i, 10 * i, 10 * i + 5, 10 * i + 5}, clBlack);
}

// Two counts part ways here. The record array keeps its length of 3, while the drawing order drops
// to 2. The next object gets handle 3, the length of the array, and not the free 1, so a handle
// kept elsewhere can't come to mean another object.
TEST(VectStore, RemovedObjectsLeaveHolesThatAreNeverReused)
{
    auto v = MakeVect();
    AddBoxes(*v, 3);
    // Gives the record something to own, so that the emptied name below proves a clean-up and not
    // just a default.
    v->SetObjName(1, "middle");
    v->RemoveObject(1);
    EXPECT_EQ(v->GetRecordCount(), 3);
    EXPECT_EQ(v->ObjectsCount(), 2);
    // The hole still answers a record, emptied of what it owned.
    const TCVVObject* hole = v->GetObj(1);
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->Kind, cvkNONE);
    EXPECT_FALSE(hole->Name.has_value());
    EXPECT_EQ(hole->LogFont, nullptr);
    EXPECT_EQ(hole->SoftShadow, nullptr);
    EXPECT_EQ(hole->BitmapIndex, -1);
    EXPECT_EQ(v->AddNewObject(), 3);
    EXPECT_EQ(ZOrder(*v), (std::vector<int32_t>{0, 2, 3}));
}

// Removing 1 leaves a hole, since record 2 lies behind it. Removing 2 then cuts the array from 3
// to 2 and stops there, although the record that is now last is itself a hole.
TEST(VectStore, RemovingTheLastRecordShrinksTheArrayByOneOnly)
{
    auto v = MakeVect();
    AddBoxes(*v, 3);
    int32_t changes = 0;
    v->OnVectorialChanged = [&](TObject*) { ++changes; };
    v->RemoveObject(1);
    v->RemoveObject(2);
    EXPECT_EQ(v->GetRecordCount(), 2) << "the hole at 1 stays";
    EXPECT_EQ(changes, 2);
    // A removed object, a hole and the template are not removed again: nothing changes, no event fires.
    for (int32_t stale : {2, 1, kTemplateObject, kNoObject, kNoObject2, 99}) {
        // By now 2 is one past the end, 1 is the hole and 99 was never given out; each must be
        // turned away without touching object 0.
        v->RemoveObject(stale);
        EXPECT_EQ(v->GetRecordCount(), 2) << stale;
        EXPECT_EQ(v->ObjectsCount(), 1) << stale;
    }
    EXPECT_EQ(changes, 2);
    // -2 is the last record: here the hole, which is no object to remove.
    v->RemoveObject(kLastObject);
    // Object 0 must survive: the last-record handle means the last slot of the array and doesn't
    // search back for the nearest live object.
    EXPECT_EQ(v->ObjectsCount(), 1);
}

TEST(VectStore, SpecialHandlesAddressTheTemplateTheLastRecordOrNothing)
{
    auto v = MakeVect();
    EXPECT_EQ(v->GetObj(kLastObject), nullptr) << "no record yet";
    AddBoxes(*v, 2);
    EXPECT_EQ(v->GetObj(kLastObject), v->GetObj(1));
    EXPECT_NE(v->GetObj(kTemplateObject), nullptr);
    // With two records, 2 is the first handle past the end, and 1 << 30 would read far outside the
    // array if it were used as an index unchecked.
    for (int32_t refused : {kNoObject, kNoObject2, -5, 2, 1 << 30})
        EXPECT_EQ(v->GetObj(refused), nullptr) << refused;
}

// SetObjFrontOf / SetObjBackTo from the order 0, 1, 2, 3.
struct TZOrderCase
{
    const char* What;
    // Chooses the call: true runs SetObjFrontOf, false runs SetObjBackTo.
    bool Front;
    int32_t HObj;
    // -1 stands for no reference and moves the object to the very top or bottom. An unknown handle
    // such as 99 is not the same: in SetObjFrontOf, -1 sends the object to the top and 99 to the
    // bottom.
    int32_t Ref;
    // Handles from the bottom of the drawing order to the top.
    std::vector<int32_t> Expected;
};

TEST(VectStore, ZOrderMoves)
{
    // The moved object is taken out first and then put back next to its reference. For object 0 in
    // front of 2, the order 0, 1, 2, 3 becomes 1, 2, 3 and then 1, 2, 0, 3.
    const TZOrderCase cases[] = {
        {"front of all", true, 0, -1, {1, 2, 3, 0}},
        {"directly above a reference", true, 0, 2, {1, 2, 0, 3}},
        {"front of a reference not in the order goes to the bottom", true, 3, 99, {3, 0, 1, 2}},
        {"back of all", false, 3, -1, {3, 0, 1, 2}},
        {"directly below a reference", false, 3, 1, {0, 3, 1, 2}},
        {"below its own neighbour", false, 1, 0, {1, 0, 2, 3}},
        {"an object not in the order stays out", true, 7, -1, {0, 1, 2, 3}},
    };
    for (const TZOrderCase& c : cases) {
        auto v = MakeVect();
        AddBoxes(*v, 4);
        // Read after the boxes are in, so that the difference below counts the move alone.
        const int32_t updates = v->Updates;
        if (c.Front)
            v->SetObjFrontOf(c.HObj, c.Ref);
        else
            v->SetObjBackTo(c.HObj, c.Ref);
        EXPECT_EQ(ZOrder(*v), c.Expected) << c.What;
        // GetObjPos and GetObjFromIndex must stay each other's inverse after a move; this walks
        // the whole order to check it.
        for (int32_t i = 0; i < v->ObjectsCount(); ++i)
            EXPECT_EQ(v->GetObjPos(v->GetObjFromIndex(i)), i) << c.What;
        // Exactly one update for each call, even in the last case, where the order stays as it
        // was.
        EXPECT_EQ(v->Updates, updates + 1) << c.What << ": both repaint";
    }
}

// Both lookups go by the drawing order and not by the handle, so the answer for a shared name or
// number can change when objects are moved.
TEST(VectStore, LookupsByNameAndNumberFindTheTopmost)
{
    auto v = MakeVect();
    AddBoxes(*v, 4);
    v->SetObjName(0, "twin");
    v->SetObjName(2, "twin");
    v->SetObjID(1, 7);
    v->SetObjID(3, 7);
    EXPECT_EQ(v->GetObjFromName("twin"), 2);
    EXPECT_EQ(v->GetObjFromID(7), 3);
    // The two moves turn 0, 1, 2, 3 into 3, 1, 2, 0. Of the twins 0 and 2, object 0 is now on top;
    // of the two objects numbered 7, object 1 now lies above 3.
    v->SetObjFrontOf(0, -1);
    v->SetObjBackTo(3, -1);
    EXPECT_EQ(v->GetObjFromName("twin"), 0);
    EXPECT_EQ(v->GetObjFromID(7), 1);
    EXPECT_EQ(v->GetObjFromName("Twin"), -1) << "names compare case-sensitively";
    EXPECT_EQ(v->GetObjFromID(8), -1);
    v->RemoveObject(0);
    EXPECT_EQ(v->GetObjFromName("twin"), 2) << "a removed object is not found";
    // Positions run from 0 to the object count less one; one step outside on either side answers
    // -1.
    EXPECT_EQ(v->GetObjFromIndex(-1), -1);
    EXPECT_EQ(v->GetObjFromIndex(v->ObjectsCount()), -1);
}

// The steps share one view, so each expected list builds on the steps before it, and a step put in
// or moved changes what the later ones must expect.
TEST(VectStore, SelectionListAndItsEvents)
{
    auto v = MakeVect();
    AddBoxes(*v, 4);
    // Visible but not selectable. Object 3 is also the last record, so the step that adds
    // kLastObject through AddSelObjectEx leaves the list as it is, yet still fires its event.
    v->SetObjStyle(3, TCVVStyle{cvvsVisible});
    int32_t events = 0;
    v->OnSelectObject = [&](TObject*) { ++events; };
    struct TStep
    {
        const char* What;
        std::function<void()> Run;
        // The whole selection after the step, in the order the entries were added and with
        // duplicates kept.
        std::vector<int32_t> Selected;
        int32_t Events; // fired by this step
    };
    const TStep steps[] = {
        {"add", [&] { v->AddSelObject(0); }, {0}, 1},
        {"add again: nothing", [&] { v->AddSelObject(0); }, {0}, 0},
        {"add without event", [&] { v->AddSelObjectNS(1); }, {0, 1}, 0},
        {"NS checks no duplicates", [&] { v->AddSelObjectNS(1); }, {0, 1, 1}, 0},
        {"-2 is the last record", [&] { v->AddSelObjectEx(kLastObject); }, {0, 1, 1}, 1},
        {"Ex of a selectable one", [&] { v->AddSelObjectEx(2); }, {0, 1, 1, 2}, 1},
        {"remove one entry", [&] { v->UnSelObject(1); }, {0, 1, 2}, 1},
        {"remove one that is not there", [&] { v->UnSelObject(3); }, {0, 1, 2}, 0},
        {"a style without selectable takes every entry",
         [&] {
             // The selection is now 0, 1, 2, 2, added without an event. Taking the selectable flag
             // away drops both entries of 2 and fires once, which is the one event this step
             // expects.
             v->AddSelObjectNS(2);
             v->SetObjStyle(2, TCVVStyle{cvvsVisible});
         },
         {0, 1},
         1},
        {"empty", [&] { v->UnSelAllObjectsNU(); }, {}, 1},
        {"empty again still fires", [&] { v->UnSelAllObjects(); }, {}, 1},
        {"select all: the selectable ones", [&] { v->SelAllObjects(); }, {0, 1}, 2},
        {"stale handles",
         [&] {
             // The NS call lets duplicates in but not handles without an object, so the list can't
             // come to hold an entry that leads nowhere.
             v->AddSelObjectNS(kNoObject);
             v->AddSelObjectNS(99);
         },
         {0, 1},
         0},
    };
    for (const TStep& s : steps) {
        // Events are compared as a difference, because the counter runs on through the whole
        // table.
        const int32_t before = events;
        s.Run();
        EXPECT_EQ(Selection(*v), s.Selected) << s.What;
        EXPECT_EQ(events - before, s.Events) << s.What;
    }
    EXPECT_TRUE(v->IsSelObject(1));
    EXPECT_FALSE(v->IsSelObject(2));
    // An index outside the selection answers 0, which is also a valid handle. Callers have to
    // check the index against SelObjectsCount first, as the answer alone can't tell the two apart.
    EXPECT_EQ(v->GetSelObjects(-1), 0);
    EXPECT_EQ(v->GetSelObjects(2), 0);
    // Removing a selected object takes every entry of it out of the selection, with one event.
    v->AddSelObjectNS(1);
    // The selection holds 0, 1, 1 here, so one event per entry would show up as two.
    const int32_t before = events;
    v->RemoveObject(1);
    EXPECT_EQ(Selection(*v), (std::vector<int32_t>{0}));
    EXPECT_EQ(events, before + 1);
    // Neither of these is selected, so object 0 is still the whole selection and the rectangle is
    // its box alone.
    v->RemoveObject(3);
    v->RemoveObject(2);
    EXPECT_EQ(v->GetSelectedObjectsRect(), (TRect{0, 0, 5, 5}));
}

TEST(VectStore, SelectAllSkipsObjectsOutsideThePositiveQuadrant)
{
    auto v = MakeVect();
    v->AddNewObject(cvkBOX, TRect{0, 0, 5, 5}, clBlack);
    // One pixel left of zero is enough to be skipped.
    v->AddNewObject(cvkBOX, TRect{-1, 0, 5, 5}, clBlack);
    // Both corners are reversed. Ordered, the box is 2, 3 - 20, 30 and passes, though the object
    // itself keeps its direction.
    v->AddNewObject(cvkLINE, TRect{20, 30, 2, 3}, clBlack);
    // Left and top are fine here, so only a limit on the far side can keep this box out.
    v->AddNewObject(cvkBOX, TRect{0, 0, 5, 1000001}, clBlack);
    v->SelAllObjects();
    EXPECT_EQ(Selection(*v), (std::vector<int32_t>{0, 2})) << "a line's box is ordered before the test";
    v->UnSelAllObjects();
    // The rectangle is exactly the line's ordered box, while box 0 begins outside it at 0, 0.
    v->SelInRect(2, 2, 3, 20, 30);
    EXPECT_EQ(Selection(*v), (std::vector<int32_t>{2}));
    // Box 0 lies wholly inside this rectangle. It is put behind the line that was selected before,
    // so SelInRect adds to the selection and doesn't replace it.
    v->SelInRect(kNoObject, 0, 0, 19, 29);
    EXPECT_EQ(Selection(*v), (std::vector<int32_t>{2, 0}));
}

TEST(VectStore, SelectedRectAndExtents)
{
    auto v = MakeVect();
    v->GetCVBitmap()->Allocate(40, 30, cv24RGB);
    EXPECT_EQ(v->GetObjectsExtents(), (TRect{0, 0, 0, 0}));
    // Left and top take the picture's size and right and bottom take 0, so Left > Right tells a
    // caller that nothing is selected.
    EXPECT_EQ(v->GetSelectedObjectsRect(), (TRect{40, 30, 0, 0})) << "nothing selected: inverted picture rectangle";
    v->AddNewObject(cvkLINE, TRect{12, 9, 3, 4}, clBlack);
    v->AddNewObject(cvkBOX, TRect{20, 1, 25, 2}, clBlack);
    // The extents begin at the origin, not at the smallest left and top of 3 and 1, and end one
    // past the largest right and bottom: 25 + 1 and 9 + 1.
    EXPECT_EQ(v->GetObjectsExtents(), (TRect{0, 0, 26, 10}));
    v->AddSelObject(0);
    EXPECT_EQ(v->GetSelectedObjectsRect(), (TRect{3, 4, 12, 9}));
    v->AddSelObject(1);
    // The union takes the smaller of 3 and 20, the smaller of 4 and 1, the larger of 12 and 25,
    // and the larger of 9 and 2.
    EXPECT_EQ(v->GetSelectedObjectsRect(), (TRect{3, 1, 25, 9}));
}

TEST(VectStore, AddedBoxesAreOrderedOnlyForKindsWithoutDirection)
{
    const TCVVObjectKind kinds[] = {cvkLINE, cvkBOX, cvkRULER, cvkTEXT, cvkPOLYLINE, cvkLINELABEL, cvkANGLE};
    for (TCVVObjectKind kind : kinds) {
        auto v = MakeVect();
        TCVVObject source;
        source.Kind = kind;
        // Reversed on both axes, so that ordering, where it happens, shows in all four numbers.
        source.x1 = 9;
        source.y1 = 8;
        source.x2 = 1;
        source.y2 = 2;
        const int32_t h = v->AddVObject(source);
        // In these four kinds the first point is the start and the second the end, so ordering
        // them would turn the object round. For the others the two points only span a box.
        const bool keeps = kind == cvkLINE || kind == cvkRULER || kind == cvkPOLYLINE || kind == cvkLINELABEL;
        EXPECT_EQ(v->GetObjRect(h), keeps ? (TRect{9, 8, 1, 2}) : (TRect{1, 2, 9, 8})) << int(kind);
    }
}

// A source record holding every kind of owned data.
void FillOwnedData(TCVVObject& O)
{
    O.Text = "text";
    O.LogFont = std::make_unique<LOGFONTA>();
    O.LogFont->lfHeight = -17;
    O.CurvePoints = {{0.25, 0.5}};
    // Each character has an index into MemoCharInfo, here alternating between its two records. A
    // copy comes out one entry longer, closed with a 0.
    O.MemoCharIndex = {0, 1, 0, 1};
    O.MemoCharInfo = {TCVCharInfo{}, TCVCharInfo{}};
    // A mark in a reserved byte of the second record, which gets through only if the records are
    // copied whole.
    O.MemoCharInfo[1].Reserved2[1] = 0xAB;
    O.Name = "name";
    O.PolylinePoints = {{1, 2}, {3, 4}};
    O.PolylineBaseBox = TRect{1, 2, 3, 4};
    // No kind takes these over: the copy test expects them empty even for a polyline.
    O.PolylineScreenPoints = {{5, 6}};
    O.SoftShadow = std::make_unique<TCVVSoftShadow>();
    O.SoftShadow->Radius = 7.5;
    O.SoftShadow->ShadowColor = TRGB{1, 2, 3};
    // Taken from malloc and then left to the record, which releases it along with its other owned
    // data.
    O.UserData = std::malloc(8);
    std::memset(O.UserData, 0x5A, 8);
    O.UserDataLength = 8;
}

// The source holds every kind of data in each case, so what arrives is decided by Kind alone. Name
// and soft shadow are expected for each kind, user data for none.
TEST(VectStore, CopiesOwnTheirDataAndNeverCarryUserData)
{
    struct TCopyCase
    {
        TCVVObjectKind Kind;
        bool Text, Font, Curve, Memo, Polyline;
    };
    const TCopyCase cases[] = {
        {cvkTEXT, true, true, true, false, false},    {cvkLINELABEL, true, true, true, false, false},
        {cvkMEMO, true, true, false, true, false},    {cvkRULER, false, true, false, false, false},
        {cvkANGLE, false, true, false, false, false}, {cvkPOLYLINE, false, false, false, false, true},
        {cvkBOX, false, false, false, false, false},
    };
    for (const TCopyCase& c : cases) {
        auto v = MakeVect();
        TCVVObject source;
        FillOwnedData(source);
        source.Kind = c.Kind;
        const int32_t h = v->AddVObject(source);
        const TCVVObject& copy = *v->GetObj(h);
        const int kind = c.Kind;
        EXPECT_EQ(copy.UserData, nullptr) << kind;
        EXPECT_EQ(copy.UserDataLength, 0) << kind;
        EXPECT_EQ(copy.Name, "name") << kind;
        EXPECT_EQ(copy.Text.has_value(), c.Text || c.Memo) << kind;
        // Stops the test on a mismatch, because the font is dereferenced next.
        ASSERT_EQ(copy.LogFont != nullptr, c.Font) << kind;
        if (c.Font) {
            // Equal contents behind different pointers: a shared font would be freed by both the
            // source and the store.
            EXPECT_NE(copy.LogFont.get(), source.LogFont.get()) << kind;
            EXPECT_EQ(copy.LogFont->lfHeight, -17) << kind;
        }
        EXPECT_EQ(copy.CurvePoints.size(), c.Curve ? 1u : 0u) << kind;
        // One index more than characters; every format record copied.
        EXPECT_EQ(copy.MemoCharIndex, c.Memo ? (std::vector<int32_t>{0, 1, 0, 1, 0}) : std::vector<int32_t>{}) << kind;
        EXPECT_EQ(copy.MemoCharInfo.size(), c.Memo ? 2u : 0u) << kind;
        if (c.Memo) {
            EXPECT_EQ(copy.MemoCharInfo[1].Reserved2[1], 0xAB);
        }
        EXPECT_EQ(copy.PolylinePoints.size(), c.Polyline ? 2u : 0u) << kind;
        EXPECT_EQ(copy.PolylineBaseBox, c.Polyline ? (TRect{1, 2, 3, 4}) : TRect{}) << kind;
        EXPECT_TRUE(copy.PolylineScreenPoints.empty()) << kind;
        ASSERT_NE(copy.SoftShadow, nullptr);
        EXPECT_NE(copy.SoftShadow.get(), source.SoftShadow.get());
        EXPECT_EQ(copy.SoftShadow->Radius, 7.5);
        EXPECT_EQ(copy.SoftShadow->ShadowColor.r, 3);
        // The copy lives on after the source (and its user data) is gone.
        source.FreeOwnedData();
        // Read through the store once the source has been emptied; a name that still leaned on the
        // source would be gone.
        EXPECT_EQ(v->GetObjName(h), "name");
    }
}

TEST(VectStore, CopiesToAnotherViewLeaveUserDataBehind)
{
    auto from = MakeVect();
    auto to = MakeVect();
    const int32_t h = from->AddNewObject(cvkTEXT, TRect{1, 1, 9, 9}, clBlack);
    from->SetObjText(h, "hello");
    void* data = std::malloc(4);
    // The view takes the block over and the test never frees it. If a copy carried the same
    // pointer, both views would release it.
    from->SetObjUserData(h, data);
    from->SetObjUserDataLength(h, 4);
    from->AddNewObject(cvkBOX, TRect{2, 2, 3, 3}, clBlack);
    // Handle 1 is the box, as the text object took 0.
    from->AddSelObject(1);
    const int32_t updates = to->Updates;
    const int32_t copy = from->CopyObjectTo(h, *to);
    EXPECT_EQ(to->Updates, updates + 1);
    EXPECT_EQ(to->GetObjText(copy), "hello");
    EXPECT_EQ(to->GetObjUserData(copy), nullptr);
    // The target now holds the text from CopyObjectTo. This call adds the box as 1, and the next
    // adds text and box as 2 and 3, which makes four.
    from->CopySelectedObjectsTo(*to);
    from->CopyAllObjectsTo(*to);
    EXPECT_EQ(to->ObjectsCount(), 4);
    EXPECT_EQ(to->GetObjKind(1), cvkBOX);
    EXPECT_EQ(to->GetObjKind(2), cvkTEXT);
    // Assign replaces the objects and counts as a change.
    int32_t changes = 0;
    to->OnVectorialChanged = [&](TObject*) { ++changes; };
    // Set to a value of its own so that the check after Assign shows the scale travelling with the
    // objects.
    from->SetScale(0.25);
    to->Assign(from.get());
    EXPECT_EQ(to->ObjectsCount(), 2);
    EXPECT_EQ(changes, 2) << "the removal, then the copy";
    EXPECT_EQ(to->GetScale(), 0.25);
    // Assigning null empties the view, and the record array goes down to 0 without leaving holes.
    to->Assign(nullptr);
    EXPECT_EQ(to->ObjectsCount(), 0);
    EXPECT_EQ(to->GetRecordCount(), 0);
}

TEST(VectStore, RemovingObjectsOfEveryKindFreesWhatTheyOwn)
{
    // LeakSanitizer checks at exit that nothing of these stays behind.
    auto v = MakeVect();
    // Walks the kinds by number, so the test depends on cvkNONE being the first and cvkEXTENDED
    // the last of them.
    for (int kind = cvkNONE; kind <= cvkEXTENDED; ++kind) {
        TCVVObject source;
        FillOwnedData(source);
        source.Kind = static_cast<TCVVObjectKind>(kind);
        if (kind == cvkEXTENDED) {
            source.ExtendedObject = std::make_unique<TCVExtendedObject>();
            source.ExtendedObject->ClassRef = CVVClassOf<TCVExtendedObject>();
        }
        const int32_t h = v->AddVObject(source);
        EXPECT_EQ(v->GetObjExtendedObject(h) != nullptr, kind == cvkEXTENDED) << kind;
        void* data = std::malloc(16);
        v->SetObjUserData(h, data);
        v->SetObjUserDataLength(h, 16);
        // The colour differs for each kind, so no two objects could pass with one shared entry in
        // the bitmap table.
        auto picture = qm::test::SolidBitmap(3, 3, TRGB{static_cast<uint8_t>(kind), 0, 0});
        v->SetObjBitmap(h, picture.get());
    }
    // Every second handle from 0 to 12 goes first, so RemoveAllObjects has to work through an
    // array with holes in it.
    for (int32_t h = 0; h < 13; h += 2)
        v->RemoveObject(h);
    v->RemoveAllObjects();
    EXPECT_EQ(v->ObjectsCount(), 0);
    EXPECT_EQ(v->GetBitmapTableCount(), 1) << "the template's picture alone";
    // The one entry left in the table must be the one the template points to, so its index has to
    // be 0.
    EXPECT_EQ(v->GetObj(kTemplateObject)->BitmapIndex, 0);
}

TEST(VectStore, SelectionHandlersMayRemoveObjects)
{
    // The handler runs once the store is whole: whatever it removes, nothing is used after it is freed.
    struct THandlerCase
    {
        const char* What;
        std::function<void(TCorvaneVect&)> Handler;
        int32_t Left; // objects left after the trigger
    };
    const THandlerCase handlers[] = {
        {"removes the object", [](TCorvaneVect& v) { v.RemoveObject(1); }, 1},
        {"removes every object", [](TCorvaneVect& v) { v.RemoveAllObjects(); }, 0},
        {"assigns nothing", [](TCorvaneVect& v) { v.Assign(nullptr); }, 0},
    };
    struct TTrigger
    {
        const char* What;
        std::function<void(TCorvaneVect&)> Run;
    };
    const TTrigger triggers[] = {
        {"RemoveObject", [](TCorvaneVect& v) { v.RemoveObject(1); }},
        {"SetObjStyle", [](TCorvaneVect& v) { v.SetObjStyle(1, TCVVStyle{cvvsVisible}); }},
    };
    for (const TTrigger& t : triggers)
        for (const THandlerCase& c : handlers) {
            // Object 1 is the last record, so its record goes with it.
            auto v = MakeVect();
            AddBoxes(*v, 2);
            // Selected twice on purpose: the trigger must drop both entries and still fire only
            // once.
            v->AddSelObjectNS(1);
            v->AddSelObjectNS(1);
            int32_t events = 0;
            v->OnSelectObject = [&](TObject*) {
                // Acts on the first event only, so a handler that set off another event couldn't
                // call itself without end. The count of 1 below shows that its own removals fire
                // nothing more.
                if (++events == 1)
                    c.Handler(*v);
            };
            // With RemoveObject the object is already gone when the handler runs, so removing it
            // again does nothing. With SetObjStyle it is still there, and the setter must not
            // touch the record once the handler has returned.
            t.Run(*v);
            EXPECT_EQ(events, 1) << t.What << ", handler " << c.What;
            EXPECT_EQ(v->ObjectsCount(), c.Left) << t.What << ", handler " << c.What;
            // Equal to the object count, so no hole is left behind in any combination.
            EXPECT_EQ(v->GetRecordCount(), c.Left) << t.What << ", handler " << c.What;
            EXPECT_EQ(v->SelObjectsCount(), 0) << t.What << ", handler " << c.What;
        }
}

} // namespace

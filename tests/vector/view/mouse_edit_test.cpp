// Mouse editing of the vector view, driven through the window as a user's mouse drives it: the vector modes, drawing
// each kind, selection by click and rubber band, grips and vertices, the inverted previews, cursors and events.
#include "platform/ui/screen/screen.h"
#include "tests/vector/vector_test_support.h"
#include "tests/view/picture/mouse_events.h"
#include "vector/objects/extended_object.h"
#include "vector/vector_test_support.h"
#include "vector/view/corvane_vect.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qm::test::TMouse;
using qm::test::TViewOnForm;

// A vector view 160 x 120 over a white picture of the same size, shown at 100 %, with its events counted.
class MouseEdit : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the view, mouse and event list start fresh
    // here. The three handlers write to one list, which lets a test check the order of events as
    // well as their number.
    void SetUp() override
    {
        view->GetCVBitmap()->AssignImage(*qm::test::SolidBitmap(160, 120, TRGB{255, 255, 255}));
        view->Update();
        view->OnNewObject = [this](TObject*, int32_t H) { events.push_back("new " + std::to_string(H)); };
        view->OnBeforeVectorialChanged = [this](TObject*) { events.push_back("before"); };
        view->OnVectorialChanged = [this](TObject*) { events.push_back("changed"); };
    }

    // The window's surface as bytes, after a paint.
    std::vector<uint8_t> Surface()
    {
        TBitmap& s = *view->GetSurface();
        std::vector<uint8_t> bytes;
        // Rows are fetched one at a time through ScanLine, so the bytes run from top to bottom
        // however the bitmap lies in memory, at 4 bytes a pixel. Two results can then be compared
        // directly.
        for (int32_t y = 0; y < s.GetHeight(); ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(s.ScanLine(y));
            bytes.insert(bytes.end(), row, row + 4 * s.GetWidth());
        }
        return bytes;
    }
    // Reads the surface as it stands, without painting first, so a preview drawn during a drag is
    // visible to it. The first byte of the pixel lands in the highest of the three places; black
    // and white, the colours tested here, read the same in either order.
    TColor WindowPixel(int32_t X, int32_t Y)
    {
        const uint8_t* p = static_cast<const uint8_t*>(view->GetSurface()->ScanLine(Y)) + 4 * X;
        return static_cast<TColor>(p[0]) << 16 | static_cast<TColor>(p[1]) << 8 | p[2];
    }
    // Performs WM_PAINT directly instead of waiting for a message loop, so the surface is up to
    // date when this returns.
    void Paint()
    {
        view->Invalidate();
        view->Perform(WM_PAINT, 0, 0);
    }
    // The object starts with an empty rectangle and gets its place from Points. Callers work with
    // the returned handle.
    int32_t AddPolyline(std::vector<TPoint> Points)
    {
        const int32_t h = view->AddNewObject(cvkPOLYLINE, {0, 0, 0, 0}, 0);
        view->SetObjPolylinePoints(h, Points);
        return h;
    }

    // Must stay declared before the mouse, which is built from it: members are initialised in the
    // order of declaration.
    TViewOnForm<qm::test::TCountingVect> view{160, 120};
    TMouse mouse{*view};
    std::vector<std::string> events;
};

TEST(MouseEditModes, OnlyTheFirstNewlyAddedModeIsKept)
{
    TViewOnForm<qm::test::TCountingVect> view{40, 30};
    struct TCase
    {
        TCVMouseInteractVt From, To, Stored;
    };
    // "First" goes by the order of the set, not by the order written: from an empty set, box and
    // line together leave the line. A mode already stored does not count as new, so in the second
    // case the box replaces the line. The unstamp mode is kept beside whichever mode wins.
    const TCase cases[] = {
        {{}, TCVMouseInteractVt{miPutBox, miPutLine}, TCVMouseInteractVt{miPutLine}},
        {TCVMouseInteractVt{miPutLine}, TCVMouseInteractVt{miPutLine, miPutBox}, TCVMouseInteractVt{miPutBox}},
        {TCVMouseInteractVt{miPutBox, miUnStampMode}, TCVMouseInteractVt{miUnStampMode},
         TCVMouseInteractVt{miUnStampMode}},
        {{},
         TCVMouseInteractVt{miObjectSelect, miPutAngle, miUnStampMode},
         TCVMouseInteractVt{miObjectSelect, miUnStampMode}},
    };
    for (const TCase& c : cases) {
        // The setter compares the wanted set with the stored one, so From has to be in place
        // before To. All cases share one view, and each starts from what the case before it left.
        view->SetMouseInteractVt(c.From);
        view->SetMouseInteractVt(c.To);
        EXPECT_EQ(view->GetMouseInteractVt(), c.Stored);
    }
    // A view mode leaves only the measuring and unstamp modes, and an insertion mode empties the view's set.
    view->SetMouseInteractVt(TCVMouseInteractVt{miPutBox, miUnStampMode});
    view->SetMouseInteract(TCVMouseInteract{miZoom});
    EXPECT_EQ(view->GetMouseInteractVt(), TCVMouseInteractVt{miUnStampMode});
    view->SetMouseInteractVt(TCVMouseInteractVt{miUnStampMode, miPutEllipse});
    EXPECT_EQ(view->GetMouseInteract(), TCVMouseInteract{});
}

TEST_F(MouseEdit, AClickPlacesATemplateSizedBoxAtOrAroundThePointUnlessUnstamping)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miPutBox});
    mouse.Click(50, 40);
    ASSERT_EQ(view->ObjectsCount(), 1);
    EXPECT_EQ(view->GetObjKind(0), cvkBOX);
    // A click has no extent of its own, so the size comes from the template: 50 + 63 = 113 and 40
    // + 63 = 103.
    EXPECT_EQ(view->GetObjRect(0), (TRect{50, 40, 113, 103}));
    EXPECT_EQ(qm::test::Selection(*view), std::vector<int32_t>{0});
    // The order matters: "before" comes ahead of the insertion and "changed" closes it.
    EXPECT_EQ(events, (std::vector<std::string>{"before", "new 0", "changed"}));

    view->SetCenterNewObjects(true);
    mouse.Click(50, 40);
    // The span is still 63. Being odd, it cannot be halved evenly, so 31 goes to the left and top
    // and 32 to the right and bottom: 19 to 82 across and 9 to 72 down.
    EXPECT_EQ(view->GetObjRect(1), (TRect{50 - 31, 40 - 31, 50 + 32, 40 + 32}));

    view->SetMouseInteractVt(TCVMouseInteractVt{miPutBox, miUnStampMode});
    mouse.Click(20, 20);
    EXPECT_EQ(view->ObjectsCount(), 2) << "an unstamped click adds nothing";
    mouse.Drag({{20, 20}, {30, 25}, {40, 35}});
    ASSERT_EQ(view->ObjectsCount(), 3) << "a drag still adds";
    // With a drag the corners are the press and release points; neither the template size nor the
    // centring set above applies.
    EXPECT_EQ(view->GetObjRect(2), (TRect{20, 20, 40, 35}));
}

TEST_F(MouseEdit, ARubberBandShowsWhileDraggingAndLeavesNoTraceAfterTheRelease)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miPutBox});
    Paint();
    const std::vector<uint8_t> before = Surface();
    mouse.Press(20, 20);
    mouse.Move(60, 50);
    // The band inverts the white picture under its outline and nothing inside.
    EXPECT_EQ(WindowPixel(40, 20), 0x000000u);
    // x = 60 is the right edge of the band from (20, 20) to (60, 50), and y = 35 lies about
    // halfway down it.
    EXPECT_EQ(WindowPixel(60, 35), 0x000000u);
    EXPECT_EQ(WindowPixel(40, 35), 0xFFFFFFu);
    mouse.Move(70, 60);
    // After the band grows to (70, 60), x = 60 is inside it, so a pixel still black here would be
    // left over from the old edge.
    EXPECT_EQ(WindowPixel(60, 35), 0xFFFFFFu) << "the previous band is erased";
    // Drawn twice the preview leaves the surface as it was.
    view->DrawBoxInserting(20, 20, 70, 60);
    // The call above inverts the same outline the view is showing, so the two cancel out. This
    // works only with exactly the corners of the last move.
    EXPECT_EQ(Surface(), before);
    // Puts the band back, so that the window again shows what the view has drawn before the
    // release is handled.
    view->DrawBoxInserting(20, 20, 70, 60);
    mouse.Release(70, 60);
    EXPECT_EQ(view->GetObjRect(0), (TRect{20, 20, 70, 60}));
    EXPECT_EQ(view->GetInsertKind(), cvkNONE);
}

TEST_F(MouseEdit, ATemplateThatIsNotSizeableIsPlacedWhereTheMouseIsReleased)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miPutEllipse});
    // The style leaves out cvvsSizeable, and that turns the drag from sizing into placing.
    view->SetObjStyle(kTemplateObject, TCVVStyle{cvvsSelectable, cvvsMoveable, cvvsVisible});
    Paint();
    const std::vector<uint8_t> before = Surface();
    mouse.Press(10, 10);
    mouse.Move(30, 30);
    EXPECT_EQ(Surface(), before) << "no rubber band";
    mouse.Move(40, 20);
    mouse.Release(40, 20);
    ASSERT_EQ(view->ObjectsCount(), 1);
    // The template's size is laid out from the release point: 40 + 63 = 103 and 20 + 63 = 83. The
    // press at (10, 10) has no influence.
    EXPECT_EQ(view->GetObjRect(0), (TRect{40, 20, 103, 83}));
}

TEST_F(MouseEdit, DraggingALengthMeasuresItAndAddsNothing)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miDragLen});
    // The start value is no possible length, so the check below fails if the event does not come.
    double measured = -1;
    view->OnDragLenEnd = [&](TObject*, double Value) { measured = Value; };
    mouse.Drag({{10, 10}, {20, 20}, {40, 50}});
    EXPECT_EQ(view->ObjectsCount(), 0);
    // From (10, 10) to (40, 50) is 30 across and 40 down, a length of 50. The tolerance leaves
    // room for rounding to pixels.
    EXPECT_NEAR(measured, std::hypot(30.0, 40.0), 1.5);
    EXPECT_TRUE(events.empty());
}

TEST_F(MouseEdit, LinesSnapWithCtrlAndKindsInsertTheirKind)
{
    struct TCase
    {
        TCVMouseInteractVtItems Mode;
        TCVVObjectKind Kind;
    };
    const TCase cases[] = {{miPutLine, cvkLINE},      {miPutLineLabel, cvkLINELABEL}, {miPutRuler, cvkRULER},
                           {miPutText, cvkTEXT},      {miPutMemo, cvkMEMO},           {miPutBitmap, cvkBITMAP},
                           {miPutEllipse, cvkELLIPSE}};
    for (const TCase& c : cases) {
        view->SetMouseInteractVt(TCVMouseInteractVt{c.Mode});
        mouse.Drag({{10, 10}, {50, 30}, {60, 40}});
        // Objects pile up over the loop, so the check looks at the last one, which this round's
        // drag has just added.
        EXPECT_EQ(view->GetObjKind(kLastObject), c.Kind) << int(c.Mode);
    }
    view->SetMouseInteractVt(TCVMouseInteractVt{miPutLine});
    mouse.Hold({ssCtrl});
    mouse.Drag({{10, 10}, {50, 14}});
    // The drag goes 40 across and only 4 down, so the end keeps x = 50 and takes the y of the
    // start, 10.
    EXPECT_EQ(view->GetObjRect(kLastObject), (TRect{10, 10, 50, 10})) << "snapped to the horizontal";
}

TEST_F(MouseEdit, PolylinesEndOnADoubleClickOrFreehandAtTheRelease)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miPutPolyLine});
    mouse.Click(10, 10);
    // A move without a button adds no vertex: the count of 4 below comes from three clicks and the
    // double click.
    mouse.Move(40, 12);
    mouse.Click(40, 10);
    mouse.Click(40, 50);
    EXPECT_EQ(view->GetInsertHandle(), 0) << "still under construction";
    mouse.DoubleClick(10, 50);
    EXPECT_EQ(view->GetInsertHandle(), -1);
    // The double click both adds its own point and ends the line, and it adds that point once
    // although it consists of two presses.
    EXPECT_EQ(view->GetObjPolylinePointsCount(0), 4);
    EXPECT_EQ(view->GetObjRect(0), (TRect{10, 10, 40, 50}));
    EXPECT_EQ(qm::test::Selection(*view), std::vector<int32_t>{0});

    view->SetPolylineEndingMode(cvemMouseUp);
    mouse.Drag({{60, 60}, {70, 62}, {80, 70}, {90, 90}});
    ASSERT_EQ(view->ObjectsCount(), 2);
    // In this mode the positions of the drag become the vertices, four in all; the release at (90,
    // 90) does not add a second vertex there.
    EXPECT_EQ(view->GetObjPolylinePointsCount(1), 4);
    EXPECT_EQ(view->GetObjRect(1), (TRect{60, 60, 90, 90}));
    EXPECT_EQ(view->GetInsertHandle(), -1);
}

TEST_F(MouseEdit, AnAngleTakesThreeClicksAndCtrlSnapsTheSecond)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miPutAngle});
    mouse.Click(80, 20);
    // The object is in the list from the first click on, although no event has announced it yet.
    ASSERT_EQ(view->ObjectsCount(), 1);
    mouse.Hold({ssCtrl});
    // From (80, 20) this is 2 across and 40 down, so Ctrl pulls x back to 80 and keeps y = 60.
    mouse.Click(82, 60);
    mouse.Hold({});
    EXPECT_TRUE(events.empty());
    mouse.Click(120, 60);
    const TCVVObject& a = *view->GetObj(0);
    EXPECT_EQ(a.AnglePoints[1], (TPoint{80, 60})) << "snapped to the vertical through the first point";
    EXPECT_EQ(a.AnglePoints[2], (TPoint{120, 60}));
    // This is not the bounding box of the three points, whose top would be 20. It is centred on
    // the vertex at x = 80 and reaches 40 to each side, the distance to the third point, with no
    // height.
    EXPECT_EQ(view->GetObjRect(0), (TRect{40, 60, 120, 60}));
    // Unlike a box, an angle reports "changed" ahead of "new" and sends no "before".
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "new 0"}));
    EXPECT_EQ(view->GetInsertHandle(), -1);
}

TEST_F(MouseEdit, CtrlClickDeletesAVertexOnlyWhileMoreThanTwoRemain)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miEditPolyline});
    struct TCase
    {
        std::vector<TPoint> Points;
        int32_t Left;
    };
    // The first case goes from three vertices to two; the second already has two, so the same
    // click leaves it alone.
    for (const TCase& c : {TCase{{{10, 10}, {50, 10}, {50, 50}}, 2}, TCase{{{10, 10}, {50, 10}}, 2}}) {
        view->RemoveAllObjects();
        const int32_t h = AddPolyline(c.Points);
        view->AddSelObject(h);
        mouse.Hold({ssCtrl});
        // One pixel off the vertex at (50, 10) in both directions, so the hit test's tolerance is
        // covered too.
        mouse.Click(51, 11);
        mouse.Hold({});
        EXPECT_EQ(view->GetObjPolylinePointsCount(h), c.Left);
    }
}

TEST_F(MouseEdit, VerticesAreDraggedAndInsertedOnASegment)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miEditPolyline});
    const int32_t h = AddPolyline({{10, 10}, {50, 10}, {50, 50}});
    view->AddSelObject(h);
    mouse.Move(50, 30);
    EXPECT_EQ(view->GetShownCursor(), 1791) << "over a segment";
    mouse.Move(50, 50);
    EXPECT_EQ(view->GetShownCursor(), 1790) << "over a vertex";
    mouse.Drag({{50, 50}, {60, 60}, {70, 80}});
    TPoint p;
    view->GetObjPolylinePoints(h, 2, p);
    EXPECT_EQ(p, (TPoint{70, 80}));
    // The rectangle has to follow the vertex: its far corner moves from (50, 50) to (70, 80).
    EXPECT_EQ(view->GetObjRect(h), (TRect{10, 10, 70, 80}));
    // The point lies on the segment from vertex 0 to vertex 1, so the new vertex takes index 1 and
    // the later ones move up by one.
    mouse.Click(30, 10);
    ASSERT_EQ(view->GetObjPolylinePointsCount(h), 4);
    view->GetObjPolylinePoints(h, 1, p);
    EXPECT_EQ(p, (TPoint{30, 10}));
}

TEST_F(MouseEdit, GripsMoveAndResizeWithTheirCursorsAndEvents)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miObjectSelect});
    const int32_t h = view->AddNewObject(cvkBOX, {40, 40, 80, 70}, 0);
    // The presses below land well inside the box, away from its outline, so its inside has to
    // count as part of the object.
    view->SetObjBrushStyle(h, bsSolid);
    std::vector<std::string> moves;
    view->OnObjectMoveResize = [&](TObject*, int32_t, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY) {
        moves.push_back(std::to_string(Grip) + ":" + std::to_string(OffsetX) + "," + std::to_string(OffsetY));
    };
    mouse.Click(60, 55);
    ASSERT_EQ(qm::test::Selection(*view), std::vector<int32_t>{h});
    struct TCursorCase
    {
        TPoint At;
        TCursor Cursor;
    };
    for (const TCursorCase& c : {TCursorCase{{80, 70}, 1786}, TCursorCase{{40, 55}, 1789}, TCursorCase{{60, 40}, 1787},
                                 TCursorCase{{80, 40}, 1788}}) {
        mouse.Move(c.At.X, c.At.Y);
        EXPECT_EQ(view->GetShownCursor(), c.Cursor) << c.At.X << "," << c.At.Y;
    }
    events.clear();
    // Moving by the body: the event gets the vertical step first.
    mouse.Drag({{60, 55}, {65, 57}, {70, 65}});
    EXPECT_EQ(view->GetObjRect(h), (TRect{50, 50, 90, 80}));
    // Grip 3 is the body. The first step is 5 across and 2 down and arrives as "2,5"; the second,
    // from (65, 57) to (70, 65), is 5 across and 8 down and arrives as "8,5".
    EXPECT_EQ(moves, (std::vector<std::string>{"3:2,5", "3:8,5"}));
    // Two move steps make one change: the pair of events frames the whole drag.
    EXPECT_EQ(events, (std::vector<std::string>{"before", "changed"}));
    // The bottom-right grip with Alt keeps the proportions of the box at the press.
    mouse.Hold({ssAlt});
    mouse.Drag({{90, 80}, {110, 80}});
    mouse.Hold({});
    // At the press the box was 40 by 30. The drag makes it 60 wide, so the height becomes 60 * 30
    // / 40 = 45 and the bottom 50 + 45 = 95, though the mouse stayed at y = 80.
    EXPECT_EQ(view->GetObjRect(h), (TRect{50, 50, 110, 95}));
    // Without moving outside the picture a step that would leave it is dropped.
    view->SetObjMoveOutsideImage(false);
    mouse.Drag({{80, 70}, {40, 40}, {-20, 60}});
    // The first step, -40 and -30, fits and gives (10, 20, 70, 65). The second would put the left
    // edge at 10 - 60 = -50, so it is dropped whole, including its 20 down, which would have
    // fitted.
    EXPECT_EQ(view->GetObjRect(h), (TRect{10, 20, 70, 65}));
}

TEST_F(MouseEdit, ARubberBandSelectsWhatItEnclosesAndShiftAddsToTheSelection)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miObjectSelect});
    const int32_t a = view->AddNewObject(cvkBOX, {10, 10, 30, 30}, 0);
    const int32_t b = view->AddNewObject(cvkBOX, {100, 60, 120, 80}, 0);
    // The drag has to start on an empty spot; a press on a box would take hold of that box instead
    // of opening a band.
    mouse.Drag({{5, 5}, {20, 20}, {40, 40}});
    EXPECT_EQ(qm::test::Selection(*view), std::vector<int32_t>{a});
    mouse.Drag({{90, 50}, {130, 90}});
    EXPECT_EQ(qm::test::Selection(*view), std::vector<int32_t>{b});
    mouse.Hold({ssShift});
    mouse.Drag({{5, 5}, {40, 40}});
    EXPECT_EQ(qm::test::Selection(*view).size(), 2u);
}

TEST_F(MouseEdit, APressOnASelectedObjectDefersTheSelectionToTheRelease)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miObjectSelect});
    view->SetObjUndoLimit(5);
    // Undo has to be switched on for the count at the end to mean anything.
    view->SetObjAutoUndo(true);
    const int32_t a = view->AddNewObject(cvkBOX, {10, 10, 40, 40}, 0);
    const int32_t b = view->AddNewObject(cvkBOX, {60, 10, 90, 40}, 0);
    view->SetObjBrushStyle(a, bsSolid);
    view->SetObjBrushStyle(b, bsSolid);
    view->SelAllObjects();
    // Read after the setup, which may have left steps of its own, so only the click is measured.
    const int32_t undo = view->GetObjUndoCount();
    mouse.Press(25, 25);
    EXPECT_EQ(qm::test::Selection(*view).size(), 2u) << "the selection holds during the press";
    mouse.Release(25, 25);
    EXPECT_EQ(qm::test::Selection(*view), std::vector<int32_t>{a});
    EXPECT_EQ(view->GetObjUndoCount(), undo) << "a click that changed nothing keeps no undo step";
    EXPECT_EQ(view->GetGripping(), cvgrNone);
}

// The last scroll step is cut short at the view's edge: the press point must follow the step taken, not the one asked.
TEST_F(MouseEdit, ADragBeyondTheWindowScrollsAndThePressKeepsItsPicturePixel)
{
    // The picture must be larger than the 160 x 120 window, or there is nothing to scroll.
    view->GetCVBitmap()->AssignImage(*qm::test::SolidBitmap(400, 300, TRGB{255, 255, 255}));
    view->Update();
    Paint();
    view->SetMouseInteractVt(TCVMouseInteractVt{miPutBox});
    // Taken before the press: the conversion depends on the scroll position, and the same window
    // point means another picture pixel once the view has scrolled.
    const int32_t pressX = view->XScr2Bmp(100), pressY = view->YScr2Bmp(60);
    mouse.Press(100, 60);
    // The fixed cursor and the mouse message have to name the same point, here 40 pixels past the
    // right edge.
    qm::SetFixedCursorPos(view->ClientToScreen({view->GetClientWidth() + 40, 60}));
    mouse.Move(view->GetClientWidth() + 40, 60);
    int32_t maxX = 0, maxY = 0;
    view->GetMaxViewXY(maxX, maxY);
    EXPECT_GT(maxX, 0);
    // This one move already takes the view to its limit, which is the shortened step the test is
    // about.
    EXPECT_EQ(view->GetViewX(), maxX);
    qm::SetFixedCursorPos(view->ClientToScreen({120, 80}));
    mouse.Move(120, 80);
    mouse.Release(120, 80);
    // The fixed position does not belong to the view and would outlast this test, so it is taken
    // back here.
    qm::SetFixedCursorPos(std::nullopt);
    // The near corner is the pixel noted before scrolling; the far corner is converted now, at the
    // new scroll position.
    EXPECT_EQ(view->GetObjRect(0), (TRect{pressX, pressY, view->XScr2Bmp(120), view->YScr2Bmp(80)}));
}

// A user object that writes down the mouse calls it gets.
std::vector<std::string> gUserCalls;
// The view creates the object from the registered class, so a test has no instance to ask; the
// calls go to a global list instead.
class TRecordingObject : public TCVExtendedObject
{
public:
    void MouseDown(TMouseButton, TShiftState, int32_t, int32_t) override { gUserCalls.push_back("down"); }
    void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override { gUserCalls.push_back("up"); }
    void MouseMove(TShiftState, int32_t X, int32_t Y) override
    {
        gUserCalls.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
    }
    void MouseEnter() override { gUserCalls.push_back("enter"); }
    void MouseLeave() override { gUserCalls.push_back("leave"); }
};

TEST_F(MouseEdit, UserObjectsHearTheMouseEnterMoveAndLeave)
{
    // The registry is shared by the whole process: it is emptied first, so that only this class is
    // known, and again at the end, so that nothing carries over into other tests.
    CVVRemoveExtendedObjects();
    CVVRegisterExtendedObject(CVVClassOf<TRecordingObject>(), "Recorder");
    view->SetExtendedObjectToPut("Recorder");
    view->SetMouseInteractVt(TCVMouseInteractVt{miPutExtendedObject});
    mouse.Drag({{20, 20}, {60, 60}});
    ASSERT_EQ(view->GetObjKind(0), cvkEXTENDED);
    view->SetObjBrushStyle(0, bsSolid);
    view->SetMouseInteractVt(TCVMouseInteractVt{miObjectSelect});
    // Drops whatever the object heard while it was being inserted.
    gUserCalls.clear();
    // Starts outside the object, which covers 20 to 60 both ways, so that the next move crosses
    // its border and brings an "enter".
    mouse.Move(100, 100);
    mouse.Move(40, 40);
    mouse.Move(41, 40);
    // Leaving brings "leave" alone; the position outside is not passed on as a move.
    mouse.Move(100, 90);
    mouse.Click(30, 30);
    // A click brings no move: the object hears the press and release alone.
    EXPECT_EQ(gUserCalls, (std::vector<std::string>{"enter", "move 40,40", "move 41,40", "leave", "down", "up"}));
    CVVRemoveExtendedObjects();
}

} // namespace

// The picture view driven by the mouse and the keyboard through its window: which interactions exclude which, click
// zoom, rectangle, polygon, lasso, magic-wand and zoom selections, moving and resizing selections, automatic scroll,
// layer moves, resizes and rotations with their hints and cursors, the navigator, and the navigation keys.
#include "view/picture/corvane_view.h"

#include "platform/ui/screen/screen.h"
#include "processing/component/corvane_proc.h"
#include "tests/view/picture/mouse_events.h"
#include "view/test_clock.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using qm::test::RepaintNow;
using qm::test::TMouse;
using qm::test::TViewOnForm;

// A pixel of the window's surface and of the back buffer, as colours (0x00BBGGRR).
TColor WindowColour(TCorvaneView& View, int32_t X, int32_t Y)
{
    const uint8_t* p = View.GetSurface()->ScanLine(Y) + 4 * X;
    return static_cast<TColor>(p[0]) << 16 | static_cast<TColor>(p[1]) << 8 | p[2];
}

TColor BackPixel(TCorvaneView& View, int32_t X, int32_t Y)
{
    const uint8_t* p = View.GetBackBuffer()->ScanLine(Y) + 3 * X;
    return static_cast<TColor>(p[0]) << 16 | static_cast<TColor>(p[1]) << 8 | p[2];
}

// Fills X1..X2 - 1 by Y1..Y2 - 1 of a 24-bit bitmap with Colour.
void FillBox(TCVBitmap& Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TRGB Colour)
{
    for (int32_t y = Y1; y < Y2; ++y)
        for (int32_t x = X1; x < X2; ++x) {
            uint8_t* p = Bitmap.GetScanLine(y) + 3 * x;
            p[0] = Colour.b;
            p[1] = Colour.g;
            p[2] = Colour.r;
        }
}

// A 200 x 200 view showing a 200 x 200 picture at 100 %, painted, so client and picture pixels coincide.
class ViewMouse : public ::testing::Test
{
protected:
    ViewMouse() : View(200, 200), Mouse(*View)
    {
        View.Picture(200, 200);
        RepaintNow(*View);
        // The pointer rests over the picture, so that no drag scrolls by itself unless a test moves it out.
        qm::SetFixedCursorPos(View->ClientToScreen({100, 100}));
    }
    ~ViewMouse() override { qm::SetFixedCursorPos(std::nullopt); }

    void Interact(std::initializer_list<TCVMouseInteractItems> Items)
    {
        View->SetMouseInteract(TCVMouseInteract(Items));
    }
    TCVMask& Mask() { return *View->GetSelectionMask(); }
    const TCVAnimPolygon& Polygon() { return View->GetSelectionPolygon(); }
    TRect MaskBox() { return {Mask().X1, Mask().Y1, Mask().X2, Mask().Y2}; }

    TViewOnForm<> View;
    TMouse Mouse;
};

TEST_F(ViewMouse, AddingAnInteractionDropsTheOnesItExcludes)
{
    struct Case
    {
        std::vector<TCVMouseInteractItems> From, To, Expected;
    };
    const std::vector<Case> cases{
        // The first rule that applies decides: an added polygon selection before an added zoom.
        {{}, {miZoom, miSelectPolygon}, {miSelectPolygon}},
        {{miScroll}, {miScroll, miSelect}, {miSelect}},
        {{miSelect}, {miSelect, miZoom, miMovingScroll}, {miSelect, miZoom, miMovingScroll}},
        {{miZoom}, {miZoom, miSelectCircle, miMoveLayers}, {miZoom, miSelectCircle}},
        {{miZoom}, {miZoom, miSelectCircle, miScroll}, {miZoom, miScroll}},
        {{miSelect}, {miSelect, miSelectMagicWand, miZoom}, {miSelect, miZoom}},
        {{miSelect}, {miSelect, miSelectMagicWand}, {miSelectMagicWand}},
        {{},
         {miRotateLayers, miResizeLayers, miMoveLayers, miMovingScroll},
         {miRotateLayers, miMoveLayers, miMovingScroll}},
        {{}, {miMoveLayers, miResizeLayers, miScroll}, {miScroll}},
        {{}, {miMoveLayers, miResizeLayers, miRotateLayers}, {miMoveLayers, miRotateLayers}},
        {{}, {miMoveLayers, miResizeLayers}, {miMoveLayers, miResizeLayers}},
        {{}, {miResizeLayers, miMovingScroll}, {miResizeLayers, miMovingScroll}},
    };
    for (const Case& c : cases) {
        View->SetMouseInteract(TCVMouseInteract{});
        TCVMouseInteract from, to, expected;
        for (auto i : c.From)
            from.Include(i);
        for (auto i : c.To)
            to.Include(i);
        for (auto i : c.Expected)
            expected.Include(i);
        View->SetMouseInteract(from);
        View->SetMouseInteract(to);
        EXPECT_TRUE(View->GetMouseInteract() == expected) << "case " << (&c - cases.data());
    }
    // The four bits above the last interaction are kept whatever the rules drop.
    View->SetMouseInteract(TCVMouseInteract{});
    const uint8_t bytes[2] = {1u << miZoom | 1u << miSelectPolygon, 0xA0};
    View->SetMouseInteract(TCVMouseInteract::FromBytes(bytes));
    EXPECT_EQ(View->GetMouseInteract().Bytes()[0], 1u << miSelectPolygon);
    EXPECT_EQ(View->GetMouseInteract().Bytes()[1], 0xA0);
}

TEST_F(ViewMouse, ClicksStepTheZoomInAndOut)
{
    Interact({miZoom});
    struct Case
    {
        double From;
        TMouseButton Button;
        double To;
    };
    for (const Case c :
         {Case{30, mbLeft, 33}, Case{150, mbLeft, 250}, Case{100, mbLeft, 200}, Case{1, mbLeft, 2},
          Case{150, mbRight, 100}, Case{2, mbRight, 2}, Case{250, mbRight, 150}, Case{40, mbRight, 33}}) {
        View->SetZoom(c.From);
        RepaintNow(*View);
        const TRect box = View->GetCurrentLayer()->ClientAreaBox;
        Mouse.Click((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2, c.Button);
        EXPECT_DOUBLE_EQ(View->GetZoomX(), c.To) << c.From << " button " << int(c.Button);
        EXPECT_DOUBLE_EQ(View->GetZoomY(), c.To);
    }
    // The application may change the zoom a click asks for.
    View->SetZoom(100);
    RepaintNow(*View);
    View->OnZoomIn = [](TObject*, double& z) { z = 400; };
    Mouse.Click(50, 50);
    EXPECT_DOUBLE_EQ(View->GetZoomX(), 400);
}

TEST_F(ViewMouse, ADragSelectsARectangleAClickDeselectsAndShiftAdds)
{
    Interact({miSelect});
    int changes = 0;
    View->OnSelectionChange = [&](TObject*) { ++changes; };
    Mouse.Drag({{10, 20}, {30, 30}, {60, 50}});
    EXPECT_TRUE(View->GetSelected());
    EXPECT_EQ(MaskBox(), (TRect{10, 20, 59, 49}));
    EXPECT_EQ(changes, 1);

    // With Shift the press starts a new rectangle that is added to the selection.
    Mouse.Hold(TShiftState{ssShift});
    Mouse.Drag({{100, 100}, {120, 130}});
    Mouse.Hold({});
    EXPECT_TRUE(Mask().IsPointInside(15, 25));
    EXPECT_TRUE(Mask().IsPointInside(110, 110));
    EXPECT_FALSE(Mask().IsPointInside(80, 80));

    // A click without moving removes the selection.
    Mouse.Click(150, 20);
    EXPECT_FALSE(View->GetSelected());
    EXPECT_TRUE(Mask().IsEmpty());
    EXPECT_EQ(changes, 3);
}

TEST_F(ViewMouse, APressInsideAMovableSelectionDragsIt)
{
    Interact({miSelect});
    Mouse.Drag({{10, 10}, {50, 40}});
    Mouse.Drag({{20, 20}, {25, 22}, {35, 27}});
    EXPECT_EQ(MaskBox(), (TRect{25, 17, 64, 46}));
    EXPECT_EQ(Polygon().X1, 25);
    // Without cvsoMoveable the same press starts a new rectangle instead.
    TCVSelectionOptions options = View->GetSelectionOptions();
    options.Exclude(cvsoMoveable);
    View->SetSelectionOptions(options);
    Mouse.Drag({{30, 30}, {40, 45}});
    EXPECT_EQ(MaskBox(), (TRect{30, 30, 39, 44}));
}

TEST_F(ViewMouse, AFixedSizeBoxIsCentredUnderTheMouseAndFollowsIt)
{
    Interact({miSelect});
    View->SetSelectionAspectRatio(0);
    Mouse.Press(100, 100);
    EXPECT_EQ(Polygon().Points[0], (TPoint{50, 50}));
    EXPECT_EQ(Polygon().Points[2], (TPoint{149, 149}));
    Mouse.Move(120, 110);
    EXPECT_EQ(Polygon().Points[0], (TPoint{70, 60}));
    EXPECT_EQ(Polygon().Points[2], (TPoint{169, 159}));
    // Near the border the box keeps its size inside the picture.
    Mouse.Move(190, 100);
    EXPECT_EQ(Polygon().X2, 199);
    EXPECT_EQ(Polygon().X2 - Polygon().X1, 99);
    Mouse.Release(190, 100);
    EXPECT_TRUE(View->GetSelected());
}

TEST_F(ViewMouse, ARightPressDuringALeftDragDoesNothing)
{
    Interact({miSelect, miZoom});
    View->SetZoomFilter(rfTriangle);
    View->SetDelayZoomFilter(true);
    Mouse.Press(10, 10);
    EXPECT_EQ(View->GetZoomFilter(), rfNone); // while the drag runs
    Mouse.Press(30, 30, mbRight);
    Mouse.Release(30, 30, mbRight);
    Mouse.Move(40, 40);
    Mouse.Release(40, 40);
    EXPECT_DOUBLE_EQ(View->GetZoomX(), 100);
    EXPECT_EQ(MaskBox(), (TRect{10, 10, 39, 39}));
    // The zoom filter the drag switched off comes back.
    EXPECT_EQ(View->GetZoomFilter(), rfTriangle);
}

TEST_F(ViewMouse, SelectionGripsShowTheirCursorsAndResizeTheSelection)
{
    Interact({miSelect});
    Mouse.Drag({{40, 40}, {120, 100}});
    std::vector<TCVGrip> reported;
    View->OnMouseInResizingGrip = [&](TObject*, TCVGrip g) { reported.push_back(g); };
    struct Case
    {
        TPoint At;
        TCVGrip Grip;
        TCursor Cursor;
    };
    for (const Case c :
         {Case{{40, 40}, cvTopLeft, 1786}, Case{{122, 102}, cvBottomRight, 1786}, Case{{119, 41}, cvTopRight, 1788},
          Case{{38, 100}, cvBottomLeft, 1788}, Case{{41, 70}, cvLeftSide, 1789}, Case{{120, 70}, cvRightSide, 1789},
          Case{{80, 39}, cvTopSide, 1787}, Case{{80, 101}, cvBottomSide, 1787}, Case{{80, 70}, cvNone, 1790},
          Case{{160, 160}, cvNone, 1785}}) {
        Mouse.Move(c.At.X, c.At.Y);
        EXPECT_EQ(View->GetGripAt(c.At.X, c.At.Y), c.Grip) << c.At.X << "," << c.At.Y;
        EXPECT_EQ(reported.back(), c.Grip);
        EXPECT_EQ(View->GetShownCursor(), c.Cursor) << c.At.X << "," << c.At.Y;
    }
    // Shift shows the adding cursor and gives no grip.
    Mouse.Hold(TShiftState{ssShift});
    Mouse.Move(40, 40);
    EXPECT_EQ(reported.back(), cvNone);
    EXPECT_EQ(View->GetShownCursor(), 1791);
    Mouse.Hold({});
    // Dragging the bottom-right grip resizes the selection up to the pixel under the pointer.
    Mouse.Drag({{120, 100}, {150, 130}, {160, 140}});
    EXPECT_EQ(MaskBox(), (TRect{40, 40, 160, 140}));
}

TEST_F(ViewMouse, APolygonGrowsByClicksAndClosesOnADoubleClick)
{
    Interact({miSelectPolygon});
    int changes = 0;
    View->OnSelectionChange = [&](TObject*) { ++changes; };
    Mouse.Click(20, 20);
    Mouse.Click(120, 20);
    Mouse.Move(110, 110);
    EXPECT_TRUE(View->GetSelectionInteraction().PolygonOpen);
    // The rubber line from the pointer to the last point inverts the window; moving on puts the pixels back.
    EXPECT_EQ(WindowColour(*View, 110, 110), ~BackPixel(*View, 110, 110) & 0xFFFFFF);
    EXPECT_EQ(WindowColour(*View, 119, 25), ~BackPixel(*View, 119, 25) & 0xFFFFFF);
    Mouse.Move(60, 150);
    EXPECT_EQ(WindowColour(*View, 110, 110), BackPixel(*View, 110, 110));
    EXPECT_EQ(WindowColour(*View, 119, 25), BackPixel(*View, 119, 25));
    Mouse.Click(120, 120);
    Mouse.DoubleClick(20, 120);
    EXPECT_FALSE(View->GetSelectionInteraction().PolygonOpen);
    EXPECT_EQ(Polygon().PointCount(), 4);
    EXPECT_TRUE(View->GetSelected());
    EXPECT_TRUE(Mask().IsPointInside(70, 70));
    EXPECT_FALSE(Mask().IsPointInside(150, 70));
    EXPECT_EQ(changes, 1);

    // With Alt a point snaps onto the horizontal through the previous one.
    Mouse.Click(20, 150);
    Mouse.Hold(TShiftState{ssAlt});
    Mouse.Click(100, 155);
    Mouse.Hold({});
    EXPECT_EQ(Polygon().Points.back(), (TPoint{100, 150}));
    // Leaving polygon selection drops the last point and closes the polygon.
    Interact({miSelect});
    EXPECT_FALSE(View->GetSelectionInteraction().PolygonOpen);
    EXPECT_FALSE(View->GetSelected());
}

TEST_F(ViewMouse, ALassoFollowsTheDragAndClosesAtRelease)
{
    Interact({miSelectLasso});
    Mouse.Drag({{20, 20}, {100, 20}, {100, 100}, {20, 100}});
    EXPECT_FALSE(View->GetSelectionInteraction().PolygonOpen);
    EXPECT_GE(Polygon().PointCount(), 4);
    EXPECT_TRUE(Mask().IsPointInside(60, 60));
    EXPECT_FALSE(Mask().IsPointInside(150, 60));
    // A click without a drag removes the selection.
    Mouse.Click(150, 150);
    EXPECT_FALSE(View->GetSelected());
}

TEST_F(ViewMouse, ACircleDragSelectsAnEllipseAroundThePress)
{
    Interact({miSelectCircle});
    Mouse.Drag({{100, 100}, {120, 110}, {140, 120}});
    EXPECT_FALSE(View->GetSelectionInteraction().CircleDrag);
    EXPECT_TRUE(Mask().IsPointInside(100, 100));
    EXPECT_TRUE(Mask().IsPointInside(135, 100));
    EXPECT_FALSE(Mask().IsPointInside(135, 118));
    EXPECT_NEAR(Mask().X1, 60, 1);
    EXPECT_NEAR(Mask().Y2, 120, 1);
    // With Alt the ellipse is a circle of the larger radius (a press outside the selection starts a new one).
    Mouse.Hold(TShiftState{ssAlt});
    Mouse.Drag({{100, 150}, {140, 170}});
    EXPECT_NEAR(Mask().Y1, 110, 1);
    EXPECT_NEAR(Mask().X1, 60, 1);
    EXPECT_FALSE(Mask().IsPointInside(100, 100));
}

TEST_F(ViewMouse, TheMagicWandSelectsTheAreaOfTheClickedColour)
{
    TCVBitmap& b = *View->GetCVBitmap();
    FillBox(b, 0, 0, 200, 200, TRGB{10, 10, 10});
    FillBox(b, 30, 50, 80, 90, TRGB{250, 200, 0});
    View->Update();
    RepaintNow(*View);
    Interact({miSelectMagicWand});
    Mouse.Click(60, 70);
    EXPECT_TRUE(View->GetSelected());
    EXPECT_TRUE(Mask().IsPointInside(31, 51));
    EXPECT_TRUE(Mask().IsPointInside(78, 88));
    EXPECT_FALSE(Mask().IsPointInside(20, 20));
    EXPECT_EQ(View->GetShownCursor(), 1785);
}

TEST_F(ViewMouse, DraggingARectangleInSelectZoomZoomsToIt)
{
    Interact({miSelectZoom});
    View->Select(5, 5, 15, 15, cvspReplace);
    Mouse.Drag({{20, 20}, {50, 40}, {70, 70}});
    EXPECT_GT(View->GetZoomX(), 300);
    EXPECT_EQ(View->GetSavedSelectionsCount(), 0);
    EXPECT_FALSE(View->GetSelectionInteraction().RectDrag);
}

TEST_F(ViewMouse, ADragScrollsTheViewAndOutsideThePictureItScrollsByItself)
{
    View->SetZoom(400);
    RepaintNow(*View);
    Interact({miScroll});
    const int32_t x0 = View->GetViewX(), y0 = View->GetViewY();
    Mouse.Press(100, 100);
    EXPECT_EQ(View->GetShownCursor(), 1782);
    Mouse.Move(80, 90);
    EXPECT_EQ(View->GetViewX(), x0 + 20);
    EXPECT_EQ(View->GetViewY(), y0 + 10);
    Mouse.Release(70, 90);
    EXPECT_EQ(View->GetViewX(), x0 + 30);
    EXPECT_EQ(View->GetShownCursor(), 1785);

    // A rectangle dragged out of the client scrolls until the view can go no further.
    Interact({miSelect});
    const TPoint outside = View->ClientToScreen({260, 130});
    Mouse.Press(150, 100);
    qm::SetFixedCursorPos(outside);
    Mouse.Move(260, 130);
    qm::SetFixedCursorPos(View->ClientToScreen({100, 100}));
    int32_t maxX = 0, maxY = 0;
    View->GetMaxViewXY(maxX, maxY);
    EXPECT_EQ(View->GetViewX(), maxX);
    EXPECT_TRUE(View->GetSelectionInteraction().RectDrag);
    Mouse.Release(199, 130);
    // The rectangle's start moved with the picture.
    EXPECT_LT(View->GetSelX1(), View->XScr2Bmp(150));
}

TEST_F(ViewMouse, TheHoveringMouseScrollsTheViewSmoothlyToItsPlace)
{
    qm::test::TestClock clock;
    View->SetZoom(400);
    RepaintNow(*View);
    Interact({miMovingScroll});
    Mouse.Move(150, 40);
    int32_t maxX = 0, maxY = 0;
    View->GetMaxViewXY(maxX, maxY);
    const double w = View->GetClientWidth(), h = View->GetClientHeight();
    const int32_t targetX = static_cast<int32_t>((150 / w - 0.02) * 1.05 * maxX);
    const int32_t targetY = std::max(0, static_cast<int32_t>((40 / h - 0.02) * 1.05 * maxY));
    for (int i = 0; i < 500 && View->GetSmoothScrollTimer() != nullptr; ++i)
        qm::FireTimer(*View->GetSmoothScrollTimer());
    // The smooth scroll moves an eighth of the way at each step and stops when a step rounds to nothing.
    EXPECT_NEAR(View->GetViewX(), targetX, 4);
    EXPECT_NEAR(View->GetViewY(), targetY, 4);
}

// Two layers: the picture and a 40 x 30 layer at (50, 60).
class ViewMouseLayers : public ViewMouse
{
protected:
    ViewMouseLayers()
    {
        View->LayersAdd();
        TCVLayer& l = *View->GetCurrentLayer();
        l.Bitmap->Allocate(40, 30, cv24RGB);
        FillBox(*l.Bitmap, 0, 0, 40, 30, TRGB{0, 0, 255});
        l.PosX = 50;
        l.PosY = 60;
        View->Update();
        RepaintNow(*View);
        View->OnLayerNotify = [this](TObject*, int32_t Layer, TCVLayerEvent Event) {
            Events.push_back(std::to_string(Layer) + ":" + std::to_string(Event));
        };
    }
    TCVLayer& Layer() { return *View->GetLayer(1); }

    std::vector<std::string> Events;
};

TEST_F(ViewMouseLayers, DraggingALayerMovesItWithAPositionHint)
{
    Interact({miMoveLayers});
    View->SetLayersCurrent(0);
    Mouse.Press(60, 70);
    EXPECT_EQ(View->GetLayersCurrent(), 1);
    EXPECT_EQ(View->GetShownCursor(), 1790);
    Mouse.Move(70, 75);
    EXPECT_EQ(Layer().PosX, 60);
    EXPECT_EQ(Layer().PosY, 65);
    EXPECT_EQ(View->GetInteractionHintText(), "X=60 Y=65");
    Mouse.Release(70, 75);
    EXPECT_EQ(View->GetInteractionHintText(), "");
    EXPECT_EQ(Events, (std::vector<std::string>{"1:0", "1:3", "1:1"})); // selected, moving, moved
    // With automatic undo each drag takes one undo entry, at its first change.
    View->LayersAutoUndo = true;
    const int32_t undos = View->GetCorvaneProc()->GetUndoCount();
    Mouse.Drag({{65, 70}, {66, 71}, {70, 75}, {72, 77}});
    EXPECT_EQ(View->GetCorvaneProc()->GetUndoCount(), undos + 1);
    EXPECT_EQ(Layer().PosX, 67);
    // A locked layer is chosen but stays where it is.
    Layer().Locked = true;
    Mouse.Drag({{65, 70}, {90, 90}});
    EXPECT_EQ(Layer().PosX, 67);
    EXPECT_EQ(View->GetCorvaneProc()->GetUndoCount(), undos + 1);
}

TEST_F(ViewMouseLayers, GripsResizeTheLayerWithASizeHint)
{
    Interact({miResizeLayers});
    // Corner grips show the diagonal cursors.
    Mouse.Move(50, 60);
    EXPECT_EQ(View->GetShownCursor(), 1786);
    Mouse.Move(90, 90);
    EXPECT_EQ(View->GetShownCursor(), 1786);
    Mouse.Move(90, 60);
    EXPECT_EQ(View->GetShownCursor(), 1788);
    Mouse.Move(50, 90);
    EXPECT_EQ(View->GetShownCursor(), 1788);

    // The left-side grip dragged right by 10 narrows the layer by 10 and moves it right by 10.
    Mouse.Press(50, 75);
    Mouse.Move(60, 75);
    EXPECT_EQ(Layer().GetWidth(), 30);
    EXPECT_EQ(Layer().PosX, 60);
    EXPECT_EQ(View->GetInteractionHintText(), "30 x 30");
    Mouse.Move(200, 75);
    EXPECT_EQ(Layer().GetWidth(), 1);
    Mouse.Release(200, 75);
    EXPECT_EQ(Events.back(), "1:2"); // resized

    // The bottom-right grip sets the size from the box's top-left corner.
    RepaintNow(*View);
    const TRect box = Layer().ClientAreaBox;
    Mouse.Drag({{box.Right, box.Bottom}, {box.Left + 25, box.Top + 15}});
    EXPECT_EQ(Layer().GetWidth(), 25);
    EXPECT_EQ(Layer().GetHeight(), 15);
}

TEST_F(ViewMouseLayers, DraggingAroundALayerRotatesItInStepsWithShift)
{
    Interact({miRotateLayers});
    Mouse.Move(30, 100);
    EXPECT_EQ(View->GetShownCursor(), 1811); // below left of the centre
    Mouse.Move(30, 30);
    EXPECT_EQ(View->GetShownCursor(), 1814);
    // Below the centre and outside the layer, 40 pixels to the right add 10 degrees.
    Mouse.Drag({{30, 150}, {70, 150}});
    EXPECT_DOUBLE_EQ(Layer().GetRotate(), 10);
    EXPECT_EQ(Events.back(), "1:6"); // rotated
    // With Shift the angle moves in steps of 45.
    Mouse.Hold(TShiftState{ssShift});
    Mouse.Press(30, 150);
    Mouse.Move(150, 150);
    EXPECT_DOUBLE_EQ(Layer().GetRotate(), 0); // 10 + 30 degrees
    EXPECT_EQ(View->GetInteractionHintText(), "0\u00B0");
    Mouse.Move(190, 150);
    EXPECT_DOUBLE_EQ(Layer().GetRotate(), 45); // 50 degrees
    Mouse.Release(190, 150);
    Mouse.Hold({});
    // Above the centre the same drag turns the other way.
    Mouse.Drag({{30, 10}, {70, 10}});
    EXPECT_DOUBLE_EQ(Layer().GetRotate(), 35);
    // Leaving rotation turns the layer's pixels and clears its angle.
    Interact({miMoveLayers});
    EXPECT_DOUBLE_EQ(Layer().GetRotate(), 0);
    EXPECT_GT(Layer().Bitmap->GetWidth(), 40);
}

TEST_F(ViewMouseLayers, TheRotationCentreMovesWithItsGrip)
{
    Interact({miRotateLayers});
    Mouse.Press(70, 75);
    Mouse.Move(60, 66);
    EXPECT_EQ(View->GetInteractionHintText(), "X=10 Y=6");
    Mouse.Release(60, 66);
    EXPECT_DOUBLE_EQ(Layer().RotateCenterX, 0.25);
    EXPECT_DOUBLE_EQ(Layer().RotateCenterY, 0.2);
    EXPECT_DOUBLE_EQ(Layer().GetRotate(), 0);
}

TEST_F(ViewMouse, TheNavigatorsRectangleDraggedMovesTheView)
{
    TViewOnForm<> navigator(100, 100);
    View.Picture(200, 200);
    View->SetZoom(400);
    View->SetNavigator(&*navigator);
    RepaintNow(*navigator);
    const int32_t x0 = View->GetViewX(), y0 = View->GetViewY();
    TMouse drag(*navigator);
    // A press inside the navigator's rectangle drags it.
    const int32_t x = navigator->XBmp2Scr(navigator->GetSelX1() + 4);
    const int32_t y = navigator->YBmp2Scr(navigator->GetSelY1() + 4);
    drag.Drag({{x, y}, {x + 10, y + 5}, {x + 20, y + 10}});
    EXPECT_GT(View->GetViewX(), x0);
    EXPECT_GT(View->GetViewY(), y0);
}

TEST_F(ViewMouse, NavigationKeysReachTheViewOnlyWhenTheApplicationClaimsThem)
{
    std::vector<uint16_t> keys;
    View->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { keys.push_back(key); };
    Mouse.Key(VK_LEFT);
    Mouse.Key(VK_TAB);
    Mouse.Key('Q');
    EXPECT_EQ(keys, (std::vector<uint16_t>{'Q'}));
    View->OnSpecialKey = [](TObject*, uint16_t key, TShiftState, bool& handled) { handled = key == VK_LEFT; };
    keys.clear();
    Mouse.Key(VK_LEFT);
    Mouse.Key(VK_TAB);
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_LEFT}));
    // Shift shows the adding cursor while it is held.
    Mouse.Hold(TShiftState{ssShift});
    Mouse.Key('Q');
    EXPECT_EQ(View->GetShownCursor(), 1791);
}

} // namespace

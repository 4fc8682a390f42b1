// The measure hint of the vector view: the measure of each mode in the chosen unit, the last measure kept for a
// measure of nothing, the handler's text, the box kept inside the window, and the surface left as it was.
#include "platform/gfx/font.h"
#include "tests/vector/vector_test_support.h"
#include "tests/view/picture/mouse_events.h"
#include "vector/vector_test_support.h"
#include "vector/view/corvane_vect.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using qm::test::TMouse;
using qm::test::TViewOnForm;

// A 160 x 120 vector view over a white picture of its size at 96 pixels per inch; every text the hint shows is kept.
class MeasureHint : public ::testing::Test
{
protected:
    MeasureHint()
    {
        view->GetCVBitmap()->AssignImage(*qm::test::SolidBitmap(160, 120, TRGB{255, 255, 255}));
        view->SetSelectionBase(cvsbBitmap);
        view->SetDPI(96, 96);
        view->Update();
        view->OnMeasureHint = [this](TObject*, std::string& Text, double Value) {
            shown.push_back(Text);
            values.push_back(Value);
        };
    }
    // A 20 x 10 rectangle as the view's selection polygon: 60 pixels around, 200 square pixels inside.
    void SelectRectangle()
    {
        for (const TPoint p : {TPoint{10, 10}, TPoint{30, 10}, TPoint{30, 20}, TPoint{10, 20}})
            view->AddSelPoint(p.X, p.Y);
        view->EndSelect();
    }
    std::vector<uint8_t> Surface()
    {
        const TBitmap& s = *view->GetSurface();
        return Surface({0, 0, s.GetWidth(), s.GetHeight()});
    }
    // The surface's pixels inside Area.
    std::vector<uint8_t> Surface(const TRect& Area)
    {
        TBitmap& s = *view->GetSurface();
        std::vector<uint8_t> bytes;
        for (int32_t y = Area.Top; y < Area.Bottom; ++y) {
            const auto* row = static_cast<const uint8_t*>(s.ScanLine(y));
            bytes.insert(bytes.end(), row + 4 * Area.Left, row + 4 * Area.Right);
        }
        return bytes;
    }
    void Paint()
    {
        view->Invalidate();
        view->Perform(WM_PAINT, 0, 0);
    }

    std::vector<std::string> shown;
    std::vector<double> values;
    TViewOnForm<qm::test::TCountingVect> view{160, 120};
    TMouse mouse{*view};
};

TEST_F(MeasureHint, ADraggedLengthReadsInEachUnit)
{
    struct TCase
    {
        TCVUnits Unit;
        const char* Text;
    };
    // 96 pixels across (both ends counted) at 96 pixels per inch: an inch, and one pixel down.
    const TCase cases[] = {
        {cvuCENTIMETERS, "2.54 cm"},
        {cvuINCHES, "1.00 inches"},
        {cvuMILLIMETERS, "25.40 mm"},
        {cvuPIXELS, "96.01 pixels"},
    };
    view->SetMouseInteractVt(TCVMouseInteractVt{miDragLen});
    double ended = -1;
    view->OnDragLenEnd = [&](TObject*, double Value) { ended = Value; };
    for (const TCase& c : cases) {
        view->SetMUnit(c.Unit);
        shown.clear();
        mouse.Press(10, 20);
        mouse.Move(105, 20);
        EXPECT_TRUE(view->GetMeasureHintOn());
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.Text);
        mouse.Release(105, 20);
        EXPECT_FALSE(view->GetMeasureHintOn()) << "the end of the drag switches the hint off";
        EXPECT_EQ(view->GetMeasureHintBox(), TRect{}) << "and takes it off the surface";
        EXPECT_DOUBLE_EQ(ended, values.back());
    }
    EXPECT_EQ(view->ObjectsCount(), 0);
}

TEST_F(MeasureHint, TheSelectionShowsItsAreaAndLengthAndANothingShowsTheLastMeasure)
{
    SelectRectangle();
    view->SetMouseInteractVt(TCVMouseInteractVt{miArea});
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "200.00 pixels\xC2\xB2") << "the area with the superscript two";
    view->SetMouseInteractVt(TCVMouseInteractVt{miLineLen});
    EXPECT_EQ(shown.back(), "60.00 pixels");
    view->SetMUnit(cvuCENTIMETERS);
    EXPECT_EQ(shown.back(), "1.59 cm") << "a new unit refreshes the hint";

    view->DeSelect();
    view->UpdateHint(50, 50);
    EXPECT_EQ(shown.back(), "1.59 cm") << "a length of 0 shows the last one";
    EXPECT_DOUBLE_EQ(values.back(), 60 * 2.54 / 96);
}

TEST_F(MeasureHint, TheHandlersTextIsShownInABoxInsideTheWindow)
{
    const std::string longer = "about 60 px";
    view->OnMeasureHint = [&](TObject*, std::string& Text, double) { Text = longer; };
    view->SetMouseInteractVt(TCVMouseInteractVt{miLineLen});
    const int32_t width = qm::TextExtent(view->GetMeasureHintFont(), longer).cx;
    struct TCase
    {
        int32_t X, Y;
    };
    for (const TCase c : {TCase{1000, 1000}, TCase{-40, -40}, TCase{20, 30}}) {
        view->UpdateHint(c.X, c.Y);
        const TRect box = view->GetMeasureHintBox();
        EXPECT_GE(box.Right - box.Left, width) << c.X;
        EXPECT_GE(box.Left, 0) << c.X;
        EXPECT_GE(box.Top, 0) << c.X;
        EXPECT_LE(box.Right, view->GetClientWidth()) << c.X;
        EXPECT_LE(box.Bottom, view->GetClientHeight()) << c.X;
    }
    EXPECT_EQ(view->GetMeasureHintBox().Left, 20) << "where it fits, the box is where it was asked for";
}

TEST_F(MeasureHint, TheSurfaceIsAsItWasOnceTheHintIsPutBack)
{
    SelectRectangle();
    Paint();
    const std::vector<uint8_t> before = Surface();
    view->SetMouseInteractVt(TCVMouseInteractVt{miLineLen});
    ASSERT_NE(view->GetMeasureHintBox(), TRect{});
    EXPECT_NE(Surface(), before) << "the hint is drawn on the surface";
    mouse.Move(70, 40);
    mouse.Move(30, 60);
    EXPECT_EQ(view->GetMeasureHintBox().Left, 30) << "the hint follows the mouse";

    // A repaint draws over the box; the hint comes back where it was.
    Paint();
    EXPECT_EQ(view->GetMeasureHintBox().Left, 30);
    view->SetMouseInteractVt(TCVMouseInteractVt{});
    EXPECT_EQ(view->GetMeasureHintBox(), TRect{});
    EXPECT_EQ(Surface(), before);
}

TEST_F(MeasureHint, APaintThatLeavesTheBoxOnTheSurfaceLeavesNoGhostOfIt)
{
    struct TCase
    {
        const char* Name;
        std::function<void(const TRect& Box)> Repaint;
    };
    const TCase cases[] = {
        {"a paint of the box's left half",
         [&](const TRect& Box) {
             view->UpdateRect({Box.Left, Box.Top, (Box.Left + Box.Right) / 2, Box.Bottom});
             view->Perform(WM_PAINT, 0, 0);
         }},
        {"a paint while painting is locked",
         [&](const TRect&) {
             view->LockPaint();
             Paint();
             view->NPUnLockPaint();
         }},
    };
    SelectRectangle();
    Paint();
    for (const TCase& c : cases) {
        // Where the box goes, and the pixels it covers: only its area is compared, since a paint of part of the
        // window also draws the selection's outline again.
        view->SetMouseInteractVt(TCVMouseInteractVt{miLineLen});
        const TRect box = view->GetMeasureHintBox();
        ASSERT_NE(box, TRect{}) << c.Name;
        view->SetMouseInteractVt(TCVMouseInteractVt{});
        const std::vector<uint8_t> before = Surface(box);
        view->SetMouseInteractVt(TCVMouseInteractVt{miLineLen});
        ASSERT_EQ(view->GetMeasureHintBox(), box) << c.Name;
        c.Repaint(box);
        EXPECT_EQ(view->GetMeasureHintBox(), box) << c.Name << ": the hint is drawn again where it was";
        view->SetMouseInteractVt(TCVMouseInteractVt{});
        EXPECT_EQ(Surface(box), before) << c.Name;
    }
}

TEST_F(MeasureHint, ADragLeftOfAndAboveTheWindowMeasuresToTheMouse)
{
    view->SetMouseInteractVt(TCVMouseInteractVt{miDragLen});
    view->SetMUnit(cvuPIXELS);
    double ended = -1;
    view->OnDragLenEnd = [&](TObject*, double Value) { ended = Value; };
    mouse.Press(10, 20);
    mouse.Move(-30, -10);
    // From (10, 20) to (-30, -10) the dragged length counts 39 pixels across and 29 up; measured only to the
    // window's corner it would be 9 and 19.
    const double length = std::sqrt(39.0 * 39.0 + 29.0 * 29.0);
    ASSERT_FALSE(values.empty());
    EXPECT_DOUBLE_EQ(values.back(), length);
    EXPECT_EQ(shown.back(), "48.60 pixels");
    const TRect box = view->GetMeasureHintBox();
    EXPECT_EQ(box.Left, 0) << "the box itself stays inside the window";
    EXPECT_EQ(box.Top, 0);
    mouse.Release(-30, -10);
    EXPECT_DOUBLE_EQ(ended, length);
}

} // namespace

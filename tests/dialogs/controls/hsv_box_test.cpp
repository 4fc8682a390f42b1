// The HSV colour picker: the square's and the hue bar's colours, the inverted marker outlines where the colour
// puts them, the setters' clamping, and picking by pressing and dragging, also past the control's edges.
#include "dialogs/controls/hsv_box.h"

#include "core/base/pixel_routines.h"
#include "core/colour/hsv.h"
#include "tests/dialogs/controls/control_test_support.h"
#include "tests/view/picture/mouse_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using qm::test::Shown;
using qm::test::TControlOnForm;
using qm::test::TMouse;

TColor HSVColour(int32_t Hue, int32_t Sat, int32_t Val)
{
    TRGB rgb{};
    HSV2RGB(rgb, Hue, Sat, Val);
    return TRGB2TColor(rgb);
}

// The pixels of the outline of the rectangle (X1, Y1)-(X2, Y2), right and bottom edges excluded.
void AddOutline(std::set<std::pair<int32_t, int32_t>>& Pixels, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    for (int32_t x = X1; x < X2; ++x) {
        Pixels.insert({x, Y1});
        Pixels.insert({x, Y2 - 1});
    }
    for (int32_t y = Y1; y < Y2; ++y) {
        Pixels.insert({X1, y});
        Pixels.insert({X2 - 1, y});
    }
}

class HSVPicker : public ::testing::Test
{
protected:
    HSVPicker() : Box(30, 40), Mouse(*Box)
    {
        Box->SetBackground(0x404040);
        Box->OnChange = [this](TObject*) { ++Changes; };
    }

    // What the control shows with the markers taken away (drawing them again inverts them back).
    std::vector<TColor> Clean()
    {
        Box->DrawGrips();
        std::vector<TColor> pixels;
        for (int32_t y = 0; y < Box->GetHeight(); ++y)
            for (int32_t x = 0; x < Box->GetWidth(); ++x)
                pixels.push_back(qm::test::PixelOf(*Box->GetBackBuffer(), x, y));
        Box->DrawGrips();
        return pixels;
    }

    // The control shows the clean picture with exactly the markers' outlines inverted, where the colour puts
    // them: the hue marker around row round((H - 1) x (359 - Hue) / 360) of the bar, the square's around column
    // round(Sat / 99 x (S - 1)) and row H - 1 - round((H - 1) x Val / 99).
    void ExpectMarkers()
    {
        const std::vector<TColor> clean = Clean();
        const int32_t w = Box->GetWidth(), h = Box->GetHeight();
        const int32_t s = w - Box->GetBarsDistance() - Box->GetHueBarWidth();
        std::set<std::pair<int32_t, int32_t>> outline;
        const int32_t hueY = static_cast<int32_t>(std::nearbyint((h - 1) * (359 - Box->GetHue()) / 360.0));
        AddOutline(outline, s + Box->GetBarsDistance(), hueY - 2, w, hueY + 2);
        const int32_t x = static_cast<int32_t>(std::nearbyint(Box->GetSat() / 99.0 * (s - 1)));
        const int32_t y = h - 1 - static_cast<int32_t>(std::nearbyint((h - 1) * Box->GetVal() / 99.0));
        AddOutline(outline, x - 3, y - 3, x + 3, y + 3);
        Box->Repaint();
        for (int32_t py = 0; py < h; ++py)
            for (int32_t px = 0; px < w; ++px) {
                const TColor c = clean[py * w + px];
                const TColor expected = outline.count({px, py}) != 0 ? c ^ 0xFFFFFF : c;
                ASSERT_EQ(Shown(*Box, px, py), expected) << "at " << px << ", " << py;
            }
    }

    TControlOnForm<THSVBox> Box;
    TMouse Mouse;
    int32_t Changes = 0;
};

TEST(HSVDefaults, PublishedPropertiesStartAtTheirDefaults)
{
    const auto b = MakeComponent<THSVBox>(nullptr);
    EXPECT_EQ(b->GetHue(), 0);
    EXPECT_EQ(b->GetSat(), 0);
    EXPECT_EQ(b->GetVal(), 0);
    EXPECT_EQ(b->GetRed() + b->GetGreen() + b->GetBlue(), 0);
    EXPECT_EQ(b->GetColor(), 0);
    EXPECT_EQ(b->GetBackground(), clBtnFace);
    EXPECT_EQ(b->GetHueBarWidth(), 20);
    EXPECT_EQ(b->GetBarsDistance(), 5);
    EXPECT_EQ(b->GetWidth(), 105);
    EXPECT_EQ(b->GetHeight(), 105);
}

// Column c, row r from the bottom of the square shows HSV2RGB(hue, trunc(c x fs), trunc(r x fv)) with the single
// precision factors fs = 100 / S and fv = 100 / H; row r of the bar shows hue trunc(r x 360 / H). At 30 columns
// and rows the single factors fall short of a whole 10 at c = r = 3 (9, where double precision gives 10).
TEST_F(HSVPicker, SquareAndBarShowTheirRamps)
{
    Box->SetHue(200);
    for (const TSize size : {TSize{105, 105}, TSize{55, 30}}) {
        Box->SetBounds(Box->GetLeft(), Box->GetTop(), size.cx, size.cy);
        const int32_t w = size.cx, h = size.cy, s = w - 25;
        const std::vector<TColor> clean = Clean();
        const float fs = 100.0f / static_cast<float>(s), fv = 100.0f / static_cast<float>(h);
        const float fh = 360.0f / static_cast<float>(h);
        for (int32_t r = 0; r < h; ++r) {
            const int32_t line = h - 1 - r;
            for (int32_t c = 0; c < s; ++c)
                ASSERT_EQ(clean[line * w + c], HSVColour(200, static_cast<int32_t>(c * static_cast<double>(fs)),
                                                         static_cast<int32_t>(r * static_cast<double>(fv))))
                    << c << ", " << r;
            for (int32_t x = s; x < s + 5; ++x)
                ASSERT_EQ(clean[line * w + x], 0x404040);
            for (int32_t x = s + 5; x < w; ++x)
                ASSERT_EQ(clean[line * w + x], HSVColour(static_cast<int32_t>(r * static_cast<double>(fh)), 99, 99));
        }
        if (w == 105)
            EXPECT_EQ(clean[79], HSVColour(200, 98, 99)) << "saturation 98 at the right, value 99 at the top";
        else
            EXPECT_EQ(clean[(h - 1 - 3) * w + 3], HSVColour(200, 9, 9));
    }
}

TEST_F(HSVPicker, MarkersAreInvertedOutlinesWhereTheColourPutsThem)
{
    ExpectMarkers();
    Box->SetRGB(255, 0, 0);
    EXPECT_EQ(Box->GetHue(), 0);
    EXPECT_EQ(Box->GetSat(), 99);
    EXPECT_EQ(Box->GetVal(), 99);
    EXPECT_EQ(Box->GetColor(), 0x0000FF);
    ExpectMarkers(); // the hue marker at the bottom of the bar, row 104
    Box->SetHue(120);
    Box->SetSat(40);
    Box->SetVal(30);
    ExpectMarkers();
    // A change of layout repaints everything and draws the markers once.
    Box->SetBarsDistance(8);
    Box->SetHueBarWidth(15);
    ExpectMarkers();
    Box->SetBounds(Box->GetLeft(), Box->GetTop(), 150, 90);
    ExpectMarkers();
    EXPECT_EQ(Changes, 0) << "setters fire no OnChange";
}

TEST_F(HSVPicker, SettersClampAndKeepOneColour)
{
    struct Case
    {
        void (THSVBox::*Set)(int32_t);
        int32_t (THSVBox::*Get)() const;
        int32_t Value, Stored;
    };
    const Case cases[] = {
        {&THSVBox::SetHue, &THSVBox::GetHue, 400, 359}, {&THSVBox::SetHue, &THSVBox::GetHue, -3, 0},
        {&THSVBox::SetSat, &THSVBox::GetSat, -5, 0},    {&THSVBox::SetSat, &THSVBox::GetSat, 100, 99},
        {&THSVBox::SetVal, &THSVBox::GetVal, 150, 99},  {&THSVBox::SetVal, &THSVBox::GetVal, 42, 42},
    };
    for (const Case& c : cases) {
        ((*Box).*c.Set)(c.Value);
        EXPECT_EQ(((*Box).*c.Get)(), c.Stored) << c.Value;
        EXPECT_EQ(Box->GetColor(), HSVColour(Box->GetHue(), Box->GetSat(), Box->GetVal()));
        EXPECT_EQ(Box->GetColor(), Box->GetRed() | Box->GetGreen() << 8 | Box->GetBlue() << 16);
    }
    // A system colour is kept as passed; its bytes are resolved.
    Box->SetColor(clBtnFace);
    EXPECT_EQ(Box->GetColor(), clBtnFace);
    const TRGB face = TColor2TRGB(clBtnFace);
    EXPECT_EQ(Box->GetRed(), face.r);
    EXPECT_EQ(Box->GetBlue(), face.b);
    EXPECT_EQ(Changes, 0);
}

TEST_F(HSVPicker, PressesPickSaturationValueAndHue)
{
    Box->SetHue(60);
    Mouse.Click(0, 0);
    EXPECT_EQ(Box->GetSat(), 0);
    EXPECT_EQ(Box->GetVal(), 99);
    EXPECT_EQ(Box->GetColor(), HSVColour(60, 0, 99));
    EXPECT_EQ(Changes, 1);
    Mouse.Click(90, 104);
    EXPECT_EQ(Box->GetHue(), 0);
    EXPECT_EQ(Changes, 2);
    // The gap: no zone, no pick.
    Mouse.Press(82, 50);
    Mouse.Move(10, 10);
    Mouse.Release(10, 10);
    EXPECT_EQ(Changes, 2);
    // The right button picks nothing.
    Mouse.Click(40, 40, mbRight);
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(Box->GetColorAt(0, 0), HSVColour(0, 0, 99));
    EXPECT_EQ(Box->GetColorAt(95, 0), Box->GetColor());
    ExpectMarkers();
}

TEST_F(HSVPicker, DragsFollowTheEdgeOfTheAreaWhereTheyBegan)
{
    Mouse.Press(40, 50);
    Mouse.Move(200, 30); // out to the right: the square's last column
    EXPECT_EQ(Box->GetSat(), 99);
    EXPECT_EQ(Box->GetVal(), 99 - 29); // 99 - round(30 / 104 x 99)
    Mouse.Move(-30, 300);              // out at the bottom left
    EXPECT_EQ(Box->GetSat(), 0);
    EXPECT_EQ(Box->GetVal(), 0);
    Mouse.Release(-30, 300);
    EXPECT_EQ(Changes, 3);
    Mouse.Move(40, 40);
    EXPECT_EQ(Changes, 3) << "no pick once released";
    Mouse.Press(90, 50);
    Mouse.Move(-20, 10); // out to the left: the bar's first column
    EXPECT_EQ(Box->GetHue(), 359 - 35);
    Mouse.Move(300, -10);
    EXPECT_EQ(Box->GetHue(), 359);
    Mouse.Release(300, -10);
    EXPECT_EQ(Changes, 6);
    ExpectMarkers();
}

TEST_F(HSVPicker, APickInTheGapOnlyReportsAndFlatControlsPickNothing)
{
    Box->SetRGB(10, 200, 30);
    const int32_t hue = Box->GetHue(), sat = Box->GetSat(), val = Box->GetVal();
    Box->XMouseMove(82, 50);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(std::vector<int32_t>({Box->GetHue(), Box->GetSat(), Box->GetVal()}),
              std::vector<int32_t>({hue, sat, val}));
    // One row high: no range to divide by, so picks change nothing and the markers stay away.
    Box->SetBounds(Box->GetLeft(), Box->GetTop(), 105, 1);
    Box->XMouseMove(10, 0);
    Mouse.Click(10, 0);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Box->GetColorAt(10, 0), Box->GetColor());
    EXPECT_EQ(Box->GetSat(), sat);
    // A square one column wide alike.
    Box->SetBounds(Box->GetLeft(), Box->GetTop(), 26, 50);
    Box->XMouseMove(0, 10);
    Mouse.Click(0, 10);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Box->GetVal(), val);
}

} // namespace

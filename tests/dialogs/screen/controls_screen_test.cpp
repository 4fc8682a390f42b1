// The dialogs' ruler, histogram and HSV picker on a real X server: what the screen shows over each control
// (grabbed from the root window) is its back buffer, with a tick column and a label of the ruler, the bar of the
// histogram and the picker's inverted marker outlines where their formulas put them.
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/hsv.h"
#include "dialogs/controls/histogram_box.h"
#include "dialogs/controls/hsv_box.h"
#include "dialogs/controls/ruler_box.h"
#include "platform/gfx/font.h"
#include "platform/ui/windows/forms.h"
#include "processing/component/corvane_proc.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr TColor kScale = 0xFFFFFF;
constexpr TColor kBand = 0x00C000;
constexpr TColor kPaper = 0xE0F0FF;

// A 24-bit picture of W x H whose pixel (x, y) is Colour(x, y).
void Fill(TBitmap& Out, int32_t W, int32_t H, const std::function<TColor(int32_t x, int32_t y)>& Colour)
{
    Out.SetPixelFormat(pf24bit);
    Out.SetSize(W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const TColor c = Colour(x, y);
            uint8_t* p = Out.ScanLine(y) + 3 * x;
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
}

TColor HSVColour(int32_t Hue, int32_t Sat, int32_t Val)
{
    TRGB rgb{};
    HSV2RGB(rgb, Hue, Sat, Val);
    return TRGB2TColor(rgb);
}

// The screen's point of a control's client point.
QPoint OnScreen(TControl& Control, int32_t X, int32_t Y)
{
    return Control.GetClientWidget()->mapToGlobal(QPoint(X, Y));
}

// The screen over (X, Y) .. (X + W, Y + H) of the control against Expected; empty when they agree.
std::string Mismatch(TControl& Control, int32_t X, int32_t Y, TBitmap& Expected)
{
    const QPoint at = OnScreen(Control, X, Y);
    return qm::test::ScreenMismatch(at.x(), at.y(), Expected);
}

TEST(DialogControlsScreen, TheScreenShowsEachControlsBackBufferAndWhatItsFormulasPutThere)
{
    const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();
    if (display == nullptr || !display->Started())
        GTEST_SKIP() << "no X server could be started: "
                     << (display != nullptr ? display->Failure() : std::string("none was tried"));
    const auto form = MakeComponent<TForm>(nullptr);
    form->SetBounds(0, 0, 500, 400);

    auto* ruler = TComponent::Create<TRulerBox>(form.get());
    ruler->SetParent(form.get());
    ruler->SetBounds(10, 10, 300, 40);
    ruler->SetRulerColor(kScale);
    ruler->SetBackground(kBand);
    ruler->SetGripsPos(0, 150);
    ruler->SetGripsCol(0, 0x0000FF);

    const auto proc = MakeComponent<TCorvaneProc>(nullptr);
    TCVBitmap picture(20, 10, cv24RGB);
    for (int32_t y = 0; y < 10; ++y)
        std::fill_n(picture.GetScanLine(y), 60, uint8_t{100});
    proc->SetAttachedCVBitmap(&picture);
    auto* histogram = TComponent::Create<THistogramBox>(form.get());
    histogram->SetParent(form.get());
    histogram->SetBounds(10, 70, 256, 105);
    histogram->SetBackground(kPaper);
    histogram->SetLabels({});
    histogram->SetCompBar(false);
    histogram->SetAIEP(proc.get());

    auto* picker = TComponent::Create<THSVBox>(form.get());
    picker->SetParent(form.get());
    picker->SetBounds(10, 200, 105, 105);
    picker->SetHue(200);
    picker->SetSat(40);
    picker->SetVal(70);

    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ruler->GetClientWidget()->window()));
    for (TCustomControl* c : {static_cast<TCustomControl*>(ruler), static_cast<TCustomControl*>(histogram),
                              static_cast<TCustomControl*>(picker)}) {
        c->Repaint();
        c->GetClientWidget()->repaint();
    }
    QApplication::processEvents();

    EXPECT_EQ(Mismatch(*ruler, 0, 0, *ruler->GetBackBuffer()), "") << "ruler";
    EXPECT_EQ(Mismatch(*histogram, 0, 0, *histogram->GetBackBuffer()), "") << "histogram";
    EXPECT_EQ(Mismatch(*picker, 0, 0, *picker->GetBackBuffer()), "") << "picker";

    // The ruler: the small tick of the value 10 from the band's edge (row 21) up over 21 div 4 rows, and the
    // label "40" centred on its tick at the top.
    TBitmap expected;
    Fill(expected, 1, 22, [](int32_t, int32_t y) { return y >= 17 ? clBlack : kScale; });
    EXPECT_EQ(Mismatch(*ruler, 10, 0, expected), "") << "tick column";
    const TFont& font = *ruler->GetFont();
    const TSize extent = qm::TextExtent(font, "40");
    Fill(expected, extent.cx, extent.cy, [](int32_t, int32_t) { return kScale; });
    qm::TextOut(*expected.GetCanvas(), font, 0, 0, "40");
    EXPECT_EQ(Mismatch(*ruler, 40 - extent.cx / 2, 0, expected), "") << "label";

    // The histogram: one grey level 100 is one bar at column 100 over every row.
    Fill(expected, 3, 105, [](int32_t x, int32_t) { return x == 1 ? clBlack : kPaper; });
    EXPECT_EQ(Mismatch(*histogram, 99, 0, expected), "") << "bar column";

    // The picker: the hue marker's top edge (hue 200: row round(104 x 159 / 360) - 2 = 44) and its sides invert the
    // bar, and the square marker around (round(40 / 99 x 79), 104 - round(104 x 70 / 99)) = (32, 30) inverts the square
    // along its top edge and its sides, not inside.
    const float fv = 100.0f / 105, fh = 360.0f / 105;
    const auto bar = [&](int32_t y) {
        return HSVColour(static_cast<int32_t>((104 - y) * static_cast<double>(fh)), 99, 99);
    };
    Fill(expected, 20, 2,
         [&](int32_t x, int32_t y) { return y == 0 || x == 0 || x == 19 ? bar(44 + y) ^ 0xFFFFFF : bar(45); });
    EXPECT_EQ(Mismatch(*picker, 85, 44, expected), "") << "hue marker";
    const auto square = [&](int32_t x, int32_t y) {
        return HSVColour(200, static_cast<int32_t>(x * 1.25),
                         static_cast<int32_t>((104 - y) * static_cast<double>(fv)));
    };
    Fill(expected, 6, 2, [&](int32_t x, int32_t y) {
        const TColor c = square(29 + x, 27 + y);
        return y == 0 || x == 0 || x == 5 ? c ^ 0xFFFFFF : c;
    });
    EXPECT_EQ(Mismatch(*picker, 29, 27, expected), "") << "square marker";
}

} // namespace

// A paint session against the same calls without one: every drawing call of the canvas and the smooth painter,
// with pixels written and read directly in between, gives the same bytes on every surface layout, and the
// session's painter follows its canvas onto new pixels.
#include "platform/gfx/canvas.h"

#include "platform/gfx/font.h"
#include "platform/gfx/region.h"
#include "platform/gfx/smooth_painter.h"
#include "support/noise_surfaces.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A namespace of the file's own: test sources are compiled in batches, where file-local names would meet.
namespace qm::paint_session_test {
namespace {

using qm::MakeArgb;
using qm::TSmoothPainter;

constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 30;

struct TStep
{
    const char* Name;
    std::function<void(TCanvas&, TSmoothPainter&)> Draw;
};

TPoint P(int32_t X, int32_t Y)
{
    return {X, Y};
}

// Calls that paint through Qt, in pen modes, clips, copies and smoothing that change the painter's state, among
// calls that write and read the rows directly; shapes cross the surface's edges.
const std::vector<TStep>& Steps()
{
    static const std::vector<TStep> steps = {
        {"inverting line",
         [](TCanvas& c, TSmoothPainter&) {
             c.GetPen()->SetMode(pmXor);
             c.GetPen()->SetColor(0x00FF80);
             c.MoveTo(-5, 3);
             c.LineTo(33, 27);
             c.GetPen()->SetMode(pmCopy);
         }},
        {"dotted rectangle, gaps in the brush",
         [](TCanvas& c, TSmoothPainter&) {
             c.GetPen()->SetStyle(psDot);
             c.GetPen()->SetColor(0x2040C0);
             c.GetBrush()->SetColor(0xC0C000);
             c.Rectangle(2, 2, 25, 18);
             c.GetPen()->SetStyle(psSolid);
         }},
        {"wide rectangle inside a clip region",
         [](TCanvas& c, TSmoothPainter&) {
             qm::TRegion clip;
             clip.AddRect(0, 0, 20, 30);
             clip.AddRect(28, 5, 40, 12);
             c.SetClipRegion(&clip);
             c.GetPen()->SetWidth(3);
             c.Rectangle(6, 4, 38, 26);
             c.GetPen()->SetWidth(1);
             c.SetClipRegion(nullptr);
         }},
        {"pixels written and read between calls",
         [](TCanvas& c, TSmoothPainter&) {
             for (int32_t x = 0; x < kWidth; x += 3)
                 c.SetPixel(x, 10, c.GetPixel(x, 4) ^ 0x808080);
         }},
        {"hatched fill",
         [](TCanvas& c, TSmoothPainter&) {
             c.GetBrush()->SetStyle(bsDiagCross);
             c.FillRect(Rect(-3, 12, 30, 40));
             c.GetBrush()->SetStyle(bsSolid);
         }},
        {"polygon and polyline",
         [](TCanvas& c, TSmoothPainter&) {
             const std::array<TPoint, 5> star = {P(20, -4), P(31, 25), P(3, 8), P(37, 8), P(9, 25)};
             c.Polygon(star.data(), static_cast<int32_t>(star.size()));
             c.GetPen()->SetWidth(4);
             c.Polyline(star.data(), static_cast<int32_t>(star.size()));
             c.GetPen()->SetWidth(1);
         }},
        {"overlapping polygons by the winding rule",
         [](TCanvas& c, TSmoothPainter&) {
             const std::array<TPoint, 8> points = {P(1, 1),   P(20, 1),  P(20, 20), P(1, 20),
                                                   P(10, 10), P(39, 10), P(39, 29), P(10, 29)};
             const std::array<int32_t, 2> counts = {4, 4};
             c.GetPen()->SetMode(pmNotXor);
             c.PolyPolygon(points.data(), counts.data(), 2, WINDING);
             c.GetPen()->SetMode(pmCopy);
         }},
        {"curves",
         [](TCanvas& c, TSmoothPainter&) {
             c.Ellipse(-6, 3, 18, 29);
             c.GetPen()->SetWidth(2);
             c.RoundRect(12, 2, 39, 20, 9, 7);
             c.GetPen()->SetWidth(1);
             c.Arc(3, 3, 37, 27, 0, 0, 40, 30);
             c.Chord(15, 10, 45, 34, 40, 10, 15, 34);
             c.GetBrush()->SetStyle(bsClear);
             c.Pie(2, 14, 24, 30, 2, 14, 24, 22);
             c.GetBrush()->SetStyle(bsSolid);
         }},
        {"copies onto itself and from a bitmap",
         [](TCanvas& c, TSmoothPainter&) {
             c.SetCopyMode(cmSrcInvert);
             c.CopyRect(Rect(5, 5, 25, 15), c, Rect(10, 12, 30, 22));
             c.SetCopyMode(cmSrcCopy);
             TBitmap picture;
             picture.SetPixelFormat(pf24bit);
             picture.SetSize(5, 4);
             for (int32_t y = 0; y < 4; ++y)
                 for (int32_t x = 0; x < 5; ++x)
                     picture.GetCanvas()->SetPixel(x, y, static_cast<TColor>(x * 0x330000 + y * 0x4411));
             c.StretchDraw(Rect(30, 22, 12, 34), picture);
         }},
        {"inverting mask copy",
         [](TCanvas& c, TSmoothPainter&) {
             TBitmapInfo info;
             info.bmiHeader.biWidth = 8;
             info.bmiHeader.biHeight = 2;
             info.bmiHeader.biBitCount = 1;
             info.bmiColors[1] = {255, 255, 255, 0};
             const std::array<uint8_t, 8> bits = {0xA5, 0, 0, 0, 0x3C, 0, 0, 0};
             StretchDIBits(c, 1, 20, 32, 8, 0, 0, 8, 2, bits.data(), info, DIB_RGB_COLORS, SRCINVERT);
         }},
        {"text",
         [](TCanvas& c, TSmoothPainter&) {
             c.GetFont()->SetColor(0x104080);
             c.TextOut(4, 6, "Qm");
         }},
        {"smooth shapes written into the rows",
         [](TCanvas&, TSmoothPainter& s) {
             s.SetSmoothingMode(qm::smHighSpeed);
             s.DrawLine({MakeArgb(255, 10, 200, 60), 3}, 4, 4, 30, 20);
             s.DrawRectangle({MakeArgb(160, 250, 20, 20), 2}, 8, 6, 20, 14);
             s.FillRectangle({MakeArgb(90, 20, 20, 250)}, 12, 3, 9, 22);
             const std::array<TPoint, 3> head = {P(30, 5), P(38, 9), P(30, 13)};
             s.DrawPolygon({MakeArgb(255, 0, 0, 0), 2, qm::dsSolid, qm::ljRound}, head);
             s.FillPolygon({MakeArgb(255, 240, 240, 0)}, head);
         }},
        {"smooth shapes through Qt",
         [](TCanvas&, TSmoothPainter& s) {
             s.SetSmoothingMode(qm::smAntiAlias);
             s.DrawEllipse({MakeArgb(200, 30, 90, 160), 2.5f}, 3, 2, 33, 24);
             s.FillEllipse({MakeArgb(255, 200, 100, 0), true, qm::hsDiagonalCross, MakeArgb(60, 0, 0, 255)}, 10, 8, 26,
                           20);
             s.SetSmoothingMode(qm::smHighSpeed);
             s.DrawLine({MakeArgb(120, 0, 0, 0), 1.5f, qm::dsDash}, -3.5f, 28, 45, 1);
             qm::TSmoothPath arc;
             arc.AddArc(5, 5, 20, 16, 30, 250);
             arc.AddLine(30, 28, 38, 3);
             s.DrawPath({MakeArgb(255, 90, 0, 90), 2, qm::dsSolid, qm::ljMiter}, arc);
         }},
    };
    return steps;
}

std::string LayoutName(TPixelFormat format, bool bottomUp)
{
    return "format " + std::to_string(static_cast<int>(format)) + (bottomUp ? " bottom-up" : " top-down");
}

} // namespace

TEST(PaintSession, EveryCallGivesTheBytesItGivesWithoutASessionOnEveryLayout)
{
    struct TLayout
    {
        TPixelFormat Format;
        bool BottomUp;
    };
    // Top-down 24 and 32 bits are painted through the session's painter; the rest keep a scratch for each call.
    const TLayout layouts[] = {{pf24bit, false}, {pf32bit, false}, {pf24bit, true},
                               {pf32bit, true},  {pf8bit, false},  {pf16bit, false}};
    for (const TLayout& layout : layouts) {
        qm::test::TNoiseSurfaces<2> noise(layout.Format, layout.BottomUp, kWidth, kHeight, 777u + layout.Format);
        std::array<TCanvas, 2> canvas;
        std::array<TSmoothPainter, 2> painter{TSmoothPainter(canvas[0]), TSmoothPainter(canvas[1])};
        for (size_t i = 0; i < 2; ++i) {
            canvas[i].SelectSurface(noise.Surface(i));
            canvas[i].GetPen()->SetColor(0x3060F0);
            canvas[i].GetBrush()->SetColor(0x20A040);
        }
        // One session for all the steps, the bytes compared (read directly) while it is open.
        const qm::TPaintSession session(canvas[1]);
        for (const TStep& step : Steps()) {
            step.Draw(canvas[0], painter[0]);
            step.Draw(canvas[1], painter[1]);
            ASSERT_TRUE(noise.Same()) << LayoutName(layout.Format, layout.BottomUp) << ": " << step.Name;
        }
        EXPECT_FALSE(noise.Untouched(0)) << LayoutName(layout.Format, layout.BottomUp);
    }
}

// A bitmap whose pixels move under an open session (its own canvas told first, another canvas over it finding out
// at its next call), a canvas given another surface, and sessions nested: the same bytes as without a session.
TEST(PaintSession, ThePainterFollowsItsCanvasOntoNewPixels)
{
    const auto scene = [](bool withSession, bool ownCanvas) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(30, 20);
        std::optional<TCanvas> other;
        if (!ownCanvas)
            other.emplace(bitmap);
        TCanvas& c = ownCanvas ? *bitmap.GetCanvas() : *other;
        c.GetBrush()->SetColor(0x40C0F0);
        std::optional<qm::TPaintSession> outer;
        if (withSession)
            outer.emplace(c);
        c.Ellipse(2, 2, 28, 18);
        bitmap.SetSize(50, 40); // new pixels, the old ones kept where they overlap
        c.Rectangle(20, 10, 48, 38);
        {
            std::optional<qm::TPaintSession> inner;
            if (withSession)
                inner.emplace(c);
            bitmap.SetPixelFormat(pf32bit);
            c.GetPen()->SetWidth(3);
            c.MoveTo(0, 39);
            c.LineTo(49, 0);
        }
        bitmap.SetSize(50, 40); // the same size: nothing moves
        c.Pie(5, 5, 45, 35, 45, 20, 5, 20);
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
            bytes.insert(bytes.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + 4 * bitmap.GetWidth());
        return bytes;
    };
    for (const bool own : {true, false})
        EXPECT_TRUE(scene(true, own) == scene(false, own)) << (own ? "the bitmap's own canvas" : "another canvas");

    // A canvas that draws on one surface and then another inside one session.
    qm::test::TNoiseSurfaces<2> first(pf32bit, false, kWidth, kHeight, 99u);
    qm::test::TNoiseSurfaces<2> second(pf24bit, false, kHeight, kWidth, 98u);
    std::array<TCanvas, 2> canvas;
    const auto draw = [&](size_t i) {
        canvas[i].SelectSurface(first.Surface(i));
        canvas[i].Ellipse(1, 1, 30, 25);
        canvas[i].SelectSurface(second.Surface(i));
        canvas[i].Rectangle(4, 4, 26, 36);
    };
    draw(0);
    {
        const qm::TPaintSession session(canvas[1]);
        draw(1);
    }
    EXPECT_TRUE(first.Same());
    EXPECT_TRUE(second.Same());
    EXPECT_FALSE(second.Untouched(0));
}

} // namespace qm::paint_session_test

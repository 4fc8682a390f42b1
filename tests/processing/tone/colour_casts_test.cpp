// Colour and alpha casts over a wand region or a colour box, and the colour-balance methods in the frame.
#include "processing/tone/colour_balance.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/pixel_format_names.h"
#include "processing/component/corvane_proc.h"
#include "tests/processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qm::test::PixelBytesOf;
using qm::test::TReportLog;

// TRGB lists blue, green, red, so ink has red 120 and a '+' pixel red 125. Ink and '+' therefore
// differ by 5 in one channel, which tolerance 0 separates and tolerance 5 joins, while paper is at
// least 75 away from both in every channel.
constexpr TRGB kColourCastsInk{40, 80, 120};
constexpr TRGB kPaper{200, 200, 200};

// A cv24RGB picture from rows of text: '#' ink, '+' ink with 5 more red, '.' paper.
void Draw(TCVBitmap& b, const std::vector<std::string>& rows)
{
    // The width comes from the first row, so rows must be non-empty and of equal length. A failed
    // ASSERT_TRUE leaves only this helper; the calling test carries on.
    ASSERT_TRUE(b.Allocate(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), cv24RGB));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            TRGB c = rows[y][x] == '.' ? kPaper : kColourCastsInk;
            if (rows[y][x] == '+')
                c.r = static_cast<uint8_t>(c.r + 5);
            b.SetPixels_cv24RGB(static_cast<int32_t>(x), static_cast<int32_t>(y), c);
        }
}

// Rows of text: 'c' where the pixel has Color, '.' elsewhere.
std::vector<std::string> Where(TCVBitmap& b, TRGB color)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        std::string s;
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            s += EqualRGB(b.GetPixels_cv24RGB(x, y), color) ? 'c' : '.';
        rows.push_back(s);
    }
    return rows;
}

// Rows of the alpha values: 'o' for 255, 'a' for anything else.
std::vector<std::string> AlphaRows(TCVBitmap& b)
{
    std::vector<std::string> rows;
    // The channel is dereferenced unchecked, so a caller must be sure that the picture already has
    // one.
    TCVBitmap& alpha = *b.GetAlphaChannel();
    for (int32_t y = 0; y < alpha.GetHeight(); ++y) {
        std::string s;
        for (int32_t x = 0; x < alpha.GetWidth(); ++x)
            s += alpha.GetPixels_cv8(x, y) == 255 ? 'o' : 'a';
        rows.push_back(s);
    }
    return rows;
}

// Column 3 holds a second ink group that touches the first one only at a corner, (2,2) to (3,1).
// The ink at (2,3) likewise meets (1,2) only diagonally, so a fill that followed diagonals would
// give different rows in the tests below.
const std::vector<std::string> kPicture{
    "#..#..",
    "##.#..",
    ".#+...",
    "..##..",
};

TEST(CastColor, PaintsTheWandRegionOnly)
{
    TCVBitmap b;
    Draw(b, kPicture);
    const TRGB red{0, 0, 255};
    TReportLog log;
    CVCastColor(b, 0, 0, red, 0, log.Event(), &b);
    // From (0,0) the fill goes through (0,1) and (1,1) to (1,2) and stops there, because the '+'
    // at (2,2) is 5 away in red.
    EXPECT_EQ(Where(b, red), (std::vector<std::string>{"c.....", "cc....", ".c....", "......"}));
    // Rows 0..2 of the box: trunc((y - 0) x (100 / 3)).
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 33, 66}));

    // The first cast has recoloured the seed region, so the picture is drawn afresh before the
    // wider tolerance is tried.
    Draw(b, kPicture);
    CVCastColor(b, 0, 0, red, 5, {}, nullptr);
    // Tolerance 5 admits the '+' at (2,2), which bridges to the ink at (2,3) and (3,3). The group
    // at (3,0) and (3,1) stays out, since only pixels sharing an edge are joined.
    EXPECT_EQ(Where(b, red), (std::vector<std::string>{"c.....", "cc....", ".cc...", "..cc.."}));

    // A region of one row reports 0 once.
    Draw(b, {"#.#", "..."});
    TReportLog single;
    CVCastColor(b, 0, 0, red, 0, single.Event(), nullptr);
    EXPECT_EQ(single.Values, std::vector<int32_t>{0});

    Draw(b, kPicture);
    const std::vector<uint8_t> before = PixelBytesOf(b);
    // Valid columns are 0 to 5, so x = 6 is the first one past the right edge; the next call tries
    // a row above the top.
    CVCastColor(b, 6, 0, red, 0, {}, nullptr);
    CVCastColor(b, 0, -1, red, 0, {}, nullptr);
    EXPECT_EQ(PixelBytesOf(b), before);
}

TEST(CastAlpha, SetsTheRegionsAlphaAndRecomputesTheFullFlag)
{
    TCVBitmap b;
    Draw(b, kPicture);
    CVCastAlpha(b, 7, 7, 0, 10, {}, nullptr);
    EXPECT_FALSE(b.GetHasAlphaChannel()) << "a seed outside creates no channel";

    CVCastAlpha(b, 3, 0, 0, 10, {}, nullptr);
    ASSERT_TRUE(b.GetHasAlphaChannel());
    // Pixels outside the region read 255 although nothing set them, so the new channel starts out
    // opaque.
    EXPECT_EQ(AlphaRows(b), (std::vector<std::string>{"oooaoo", "oooaoo", "oooooo", "oooooo"}));
    EXPECT_FALSE(b.GetAlphaChannel()->GetFull());
    // An alpha cast leaves the colours as they are, so the same seed finds the same two pixels.
    // Setting them back to 255 makes the whole channel opaque, and the flag must follow.
    CVCastAlpha(b, 3, 0, 0, 255, {}, nullptr);
    EXPECT_TRUE(b.GetAlphaChannel()->GetFull());

    // Any format: the region of a grey picture.
    TCVBitmap grey(3, 1, cv8g);
    grey.Fill(0);
    grey.SetPixels_cv8(0, 0, 9);
    grey.SetPixels_cv8(1, 0, 9);
    CVCastAlpha(grey, 0, 0, 0, 0, {}, nullptr);
    EXPECT_EQ(AlphaRows(grey), std::vector<std::string>{"aao"});
}

TEST(SetTransparentColors, AColourBoxWithinTheRectangle)
{
    TCVBitmap b;
    Draw(b, kPicture);
    TReportLog log;
    // Ink and ink+5 lie in the box; the rectangle leaves out the last row and the first column.
    _SetTransparentColors(b, 1, 0, 6, 3, TRGB{40, 80, 120}, TRGB{40, 80, 125}, 0, log.Event(), nullptr);
    // The right and bottom bounds are exclusive: columns 1 to 5 and rows 0 to 2 are examined.
    // Unlike a cast, no connection is needed, so (3,0) and (1,1) are both hit. The '+' at (2,2)
    // matches because the upper colour allows red 125.
    EXPECT_EQ(AlphaRows(b), (std::vector<std::string>{"oooaoo", "oaoaoo", "oaaooo", "oooooo"}));
    EXPECT_FALSE(b.GetAlphaChannel()->GetFull());
    // Rectangle rule over rows 0..2: trunc((y + 1) x 100 / 2.5).
    EXPECT_EQ(log.Values, (std::vector<int32_t>{40, 80, 120}));

    TCVBitmap mono(4, 1, cv1g);
    mono.Fill(0);
    mono.SetPixels_cv1g(1, 0, true);
    // The upper colour is all zero, below the lower one, yet the set pixel is still selected: on
    // cv1g the two colours do not act as a box.
    _SetTransparentColors(mono, 0, 0, 4, 1, TRGB{0, 0, 1}, TRGB{}, 7, {}, nullptr);
    EXPECT_EQ(AlphaRows(mono), std::vector<std::string>{"oaoo"});
    _SetTransparentColors(mono, 0, 0, 4, 1, TRGB{0, 0, 0}, TRGB{}, 7, {}, nullptr);
    // Pixel 1 still holds 7 from the call before, so this row shows that the three unset pixels
    // have now changed too.
    EXPECT_EQ(AlphaRows(mono), std::vector<std::string>{"aaaa"});

    // Other formats keep their alpha values but end with a channel whose full flag is known.
    TCVBitmap grey(2, 2, cv8g);
    grey.Fill(0);
    _SetTransparentColors(grey, 0, 0, 2, 2, TRGB{}, TRGB{255, 255, 255}, 0, {}, nullptr);
    ASSERT_TRUE(grey.GetHasAlphaChannel());
    // The box runs from black to white and would take in every grey, so the untouched 255s come
    // from the format and not from the colours.
    EXPECT_EQ(AlphaRows(grey), (std::vector<std::string>{"oo", "oo"}));
    EXPECT_TRUE(grey.GetAlphaChannel()->GetFull());
}

class ColourBalanceMethods : public ::testing::Test
{
protected:
    ColourBalanceMethods()
    {
        Draw(picture, kPicture);
        proc->SetAttachedCVBitmap(&picture);
        proc->SetAutoUndo(true);
        log.Listen(*proc);
    }
    // The body runs before the members are destroyed, so the processor lets go of the picture
    // while both still exist.
    ~ColourBalanceMethods() override { proc->SetAttachedCVBitmap(nullptr); }

    TCVBitmap picture;
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TReportLog log;
};

TEST_F(ColourBalanceMethods, EachRunsInTheFrameWithItsCaptionAndFinish)
{
    struct Case
    {
        std::string caption;
        std::function<bool(TCorvaneProc&)> run;
    };
    const Case cases[] = {
        {"WhiteBalance_coef", [](TCorvaneProc& p) { return p.WhiteBalance_coef(1.1, 1.0, 0.9); }},
        {"WhiteBalance_GrayWorld", [](TCorvaneProc& p) { return p.WhiteBalance_GrayWorld(); }},
        {"WhiteBalance_WhiteAt", [](TCorvaneProc& p) { return p.WhiteBalance_WhiteAt(1, 0); }},
        {"WhiteBalance_AutoWhite", [](TCorvaneProc& p) { return p.WhiteBalance_AutoWhite(); }},
        {"AdjustGainOffset", [](TCorvaneProc& p) { return p.AdjustGainOffset(); }},
        {"CastColor",
         [](TCorvaneProc& p) {
             return p.CastColor(0, 0, TRGB{1, 2, 3}, 0);
         }},
        {"CastAlpha", [](TCorvaneProc& p) { return p.CastAlpha(0, 0, 0, 3); }},
        {"SetTransparentColors",
         [](TCorvaneProc& p) {
             // Ink has red 120, above the limit of 100, and paper is 200, so no pixel matches; the
             // method must still succeed and report.
             return p.SetTransparentColors(TRGB{}, TRGB{100, 100, 100}, 0);
         }},
        {"Colorize", [](TCorvaneProc& p) { return p.Colorize(200, 50, 1.5); }},
        {"AdjustLumSatHistogram", [](TCorvaneProc& p) { return p.AdjustLumSatHistogram(0.5, 1e300); }},
        {"DisposeChannels", [](TCorvaneProc& p) { return p.DisposeChannels("RGB"); }},
    };
    int32_t finished = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Earlier cases alter the shared picture, so each one starts from a fresh drawing.
        Draw(picture, kPicture);
        log.Values.clear();
        EXPECT_TRUE(c.run(*proc));
        EXPECT_EQ(proc->GetUndoCaptions(proc->GetUndoCount() - 1), c.caption);
        // Only Values is cleared between cases; Finished keeps adding up, so each method must
        // raise it by exactly one.
        EXPECT_EQ(log.Finished, ++finished);
        ASSERT_FALSE(log.Values.empty());
        // The closing 100 comes from the frame: CVCastColor on this same region ends at 66 by
        // itself.
        EXPECT_EQ(log.Values.back(), 100);
    }
}

TEST_F(ColourBalanceMethods, FormatsAreConvertedOrKept)
{
    picture.Allocate(2, 1, cv48RGB);
    picture.SetPixels_cv48RGB(0, 0, TRGB48{100, 100, 100});
    // TRGB48 lists red first, unlike TRGB. Red spans 100 to 355, so 355 stretches to 65535, a
    // result that needs the 16-bit format to be kept.
    picture.SetPixels_cv48RGB(1, 0, TRGB48{355, 100, 100});
    EXPECT_TRUE(proc->AdjustGainOffset());
    EXPECT_EQ(picture.GetPixelFormat(), cv48RGB);
    EXPECT_EQ(picture.GetPixels_cv48RGB(1, 0).r, 65535);

    picture.Allocate(2, 1, cv8g);
    picture.Fill(80);
    EXPECT_TRUE(proc->DisposeChannels("RGB"));
    EXPECT_EQ(picture.GetPixelFormat(), cv24RGB);
    proc->SetAutoConvertFormat(false);
    // The previous call turned the picture into cv24RGB, so a grey one is needed again to show the
    // refusal once conversion is off.
    picture.Allocate(2, 1, cv8g);
    EXPECT_FALSE(proc->WhiteBalance_GrayWorld());
}

} // namespace

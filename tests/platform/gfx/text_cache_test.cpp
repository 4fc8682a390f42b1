// Texts drawn from the kept measurements and glyphs against the same texts measured and drawn afresh: every font,
// alignment, clip, position and pixel format gives the same pixels and sizes.
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/text_caching.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws each text three times, once with caching off and twice with it on, and holds the pixels,
// extents and metrics of the later two against the first. Noise from a fixed seed gives the three
// bitmaps the same background, so blended edges and pixels the text should leave alone are
// compared as well. A second test asks for sizes of fonts that differ in one property, to show
// that kept sizes are not mixed up. The caching switch outlives a test, so the fixture sets it
// back.
constexpr int32_t kNoiseWidth = 90;
// The places and the clip rectangle in the first test are chosen against this size; changing it
// changes which sides cut the text.
constexpr int32_t kNoiseHeight = 40;

// A bitmap of seeded noise (on 8 bits, indices into its colour table).
void FillNoise(TBitmap& b, TPixelFormat format)
{
    b.SetPixelFormat(format);
    b.SetSize(kNoiseWidth, kNoiseHeight);
    // Depends on the format alone, so repeated calls for one format give identical pictures.
    uint32_t seed = 777u + format;
    const int32_t bytes = format == pf24bit ? 3 : format == pf32bit ? 4 : 1;
    for (int32_t y = 0; y < kNoiseHeight; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int32_t i = 0; i < kNoiseWidth * bytes; ++i) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The byte is
            // taken from bits 16 to 23 because the lowest bits of such a sequence repeat after a
            // few steps.
            seed = seed * 1103515245u + 12345u;
            // In 32-bit pixels every fourth byte (i = 3, 7, ...) is stored as 0; the seed moves on
            // all the same.
            row[i] = bytes == 4 && i % 4 == 3 ? 0 : static_cast<uint8_t>(seed >> 16);
        }
    }
}

// Copies the pixel bytes without the row padding: 270 of the 272 bytes of a 24-bit row. It reads
// the noise size and not the bitmap's own, so it fits bitmaps from FillNoise.
std::vector<uint8_t> Pixels(TBitmap& b)
{
    std::vector<uint8_t> out;
    const int32_t bytes = b.GetPixelFormat() == pf24bit ? 3 : b.GetPixelFormat() == pf32bit ? 4 : 1;
    for (int32_t y = 0; y < kNoiseHeight; ++y)
        out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + kNoiseWidth * bytes);
    return out;
}

struct TFontCase
{
    const char* Name;
    // Character height as a positive number; the test passes it negated, as a positive height
    // would mean the whole cell.
    int32_t Pixels;
    TFontStyles Style;
    uint8_t Quality;
    // In tenths of a degree, counter-clockwise: 450 is an eighth of a turn.
    int32_t Orientation;
};

struct TPlace
{
    // The reference point; Align says which point of the text's cell is put there.
    int32_t X, Y;
    uint32_t Align;
    bool Clipped;
};

class TextCache : public testing::Test
{
protected:
    // Runs after a failed ASSERT too, so a test left halfway with caching off does not change the
    // next one.
    void TearDown() override { qm::SetTextCaching(true); }
};

TEST_F(TextCache, KeptGlyphsAndSizesMatchFreshOnesForEveryFontPlaceAndFormat)
{
    const TFontCase fonts[] = {
        {"MS Sans Serif", 11, {}, DEFAULT_QUALITY, 0},
        {"DejaVu Sans", 24, {}, ANTIALIASED_QUALITY, 0},
        {"DejaVu Serif", 17, {fsBold, fsItalic, fsUnderline}, CLEARTYPE_QUALITY, 0},
        {"DejaVu Sans", 13, {fsStrikeOut}, NONANTIALIASED_QUALITY, 0},
        {"DejaVu Sans", 15, {}, ANTIALIASED_QUALITY, 3600}, // a whole turn: drawn by the turned path
        {"DejaVu Sans", 15, {}, ANTIALIASED_QUALITY, 450},
    };
    // The second text is UTF-8 with characters of one, two and three bytes: 4 characters in 7
    // bytes.
    const char* const texts[] = {"Quillmere 1000", "Wg\xC3\xA4\xE2\x82\xAC", "i"};
    // Inside, cut by each side of the bitmap, cut by a clip rectangle, and placed by each alignment.
    const TPlace places[] = {{4, 5, TA_TOP, false},
                             {-9, -6, TA_TOP, false},
                             {70, 30, TA_TOP, false},
                             {40, 20, TA_BASELINE | TA_CENTER, false},
                             {85, 38, TA_RIGHT | TA_BOTTOM, false},
                             {10, 8, TA_TOP, true}};
    // Starts 4 pixels right of and 2 below the clipped place at 10, 8, so the text is cut at its
    // left and top.
    const TRect clip = Rect(14, 10, 50, 22);
    // 3 formats, 6 fonts, 3 texts, 6 places and 2 backgrounds make 648 combinations, each drawn
    // three times.
    for (const TPixelFormat format : {pf24bit, pf32bit, pf8bit})
        for (const TFontCase& f : fonts)
            for (const char* text : texts)
                for (const TPlace& place : places)
                    for (const bool opaque : {false, true}) {
                        TFont font;
                        font.SetName(f.Name);
                        font.SetHeight(-f.Pixels);
                        font.SetStyle(f.Style);
                        font.SetQuality(f.Quality);
                        font.SetOrientation(f.Orientation);
                        font.SetColor(0x3080E0);
                        // Fresh, then kept twice: the first call fills the kept glyphs, the second only reads.
                        std::vector<uint8_t> results[3];
                        TSize extents[3];
                        TTextMetric metrics[3];
                        for (int i = 0; i < 3; ++i) {
                            qm::SetTextCaching(i > 0);
                            // A new bitmap for each pass, so nothing drawn by the pass before can
                            // hide a difference.
                            TBitmap b;
                            FillNoise(b, format);
                            TCanvas& canvas = *b.GetCanvas();
                            canvas.GetBrush()->SetColor(0x20C040);
                            // With the clear brush smoothed edges blend into the noise; with the
                            // solid one they blend into the brush colour.
                            canvas.GetBrush()->SetStyle(opaque ? bsSolid : bsClear);
                            qm::TextOut(canvas, font, place.X, place.Y, text, place.Clipped ? &clip : nullptr,
                                        place.Align);
                            results[i] = Pixels(b);
                            extents[i] = qm::TextExtent(font, text);
                            metrics[i] = qm::GetTextMetrics(font);
                        }
                        const std::string what = std::string(f.Name) + " " + std::to_string(f.Pixels) + " q" +
                                                 std::to_string(f.Quality) + " o" + std::to_string(f.Orientation) +
                                                 " '" + text + "' at " + std::to_string(place.X) + "," +
                                                 std::to_string(place.Y) + " align " + std::to_string(place.Align) +
                                                 " format " + std::to_string(format) + (opaque ? " opaque" : "");
                        // Pass 0 is the reference. If call 1 agrees and call 2 does not, the fault
                        // is in reading kept glyphs back.
                        for (int i = 1; i < 3; ++i) {
                            ASSERT_EQ(results[i], results[0]) << what << " call " << i;
                            ASSERT_EQ(extents[i].cx, extents[0].cx) << what;
                            ASSERT_EQ(extents[i].cy, extents[0].cy) << what;
                            ASSERT_EQ(metrics[i].tmAscent, metrics[0].tmAscent) << what;
                            ASSERT_EQ(metrics[i].tmDescent, metrics[0].tmDescent) << what;
                            ASSERT_EQ(metrics[i].tmInternalLeading, metrics[0].tmInternalLeading) << what;
                        }
                    }
}

// Kept sizes follow every property that makes the font: a size kept for one font is never given for another.
TEST_F(TextCache, SizesAreKeptPerFont)
{
    qm::SetTextCaching(true);
    TFont base;
    base.SetName("DejaVu Sans");
    base.SetHeight(-14);
    // Measured first with caching on, so this size is already kept when the other fonts ask for
    // the same words.
    const TSize plain = qm::TextExtent(base, "Wide Words");
    TFont bold = base;
    bold.SetStyle({fsBold});
    TFont taller = base;
    taller.SetHeight(-28);
    TFont serif = base;
    serif.SetName("DejaVu Serif");
    for (const TFont* other : {&bold, &taller, &serif}) {
        qm::SetTextCaching(false);
        // The uncached size is the reference for the kept one.
        const TSize fresh = qm::TextExtent(*other, "Wide Words");
        qm::SetTextCaching(true);
        const TSize kept = qm::TextExtent(*other, "Wide Words");
        // Guards the test itself: were the widths equal, a size wrongly taken from the base font
        // could not be noticed.
        EXPECT_NE(fresh.cx, plain.cx) << other->GetName();
        EXPECT_EQ(kept.cx, fresh.cx) << other->GetName();
        EXPECT_EQ(kept.cy, fresh.cy) << other->GetName();
    }
}

} // namespace

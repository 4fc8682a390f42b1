// The renderer's pixels: conversion of every source format, level mapping, channel offsets and contrast,
// blending by opacity and alpha, and the blend operations.
#include "render_test_util.h"

#include <cstring>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// A one-row source whose row starts with the given bytes.
std::unique_ptr<TCVBitmap> RowPicture(TCVPixelFormat format, int32_t width, const std::vector<uint8_t>& bytes)
{
    auto b = MakePicture(width, 1, format);
    std::memcpy(b->GetScanLine(0), bytes.data(), bytes.size());
    return b;
}

template <class T>
std::vector<uint8_t> BytesOf(const std::vector<T>& values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The first row of a destination that received the source 1:1 (so through the zoom tables for every format
// but plain cv24RGB).
std::vector<TRGB> Rendered(TCVBitmap& source, TDraw d, TRGB background = Grey(77))
{
    const int32_t width = source.GetWidth();
    auto dest = MakeFilled(width, 1, background);
    Draw(source, *dest, d);
    std::vector<TRGB> row;
    for (int32_t x = 0; x < width; ++x)
        row.push_back(dest->GetPixels_cv24RGB(x, 0));
    return row;
}

std::vector<TRGB> Rendered(TCVBitmap& source)
{
    return Rendered(source, OneToOne(source.GetWidth(), 1));
}

TRGB Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return {b, g, r};
}

struct FormatCase
{
    const char* what;
    TCVPixelFormat format;
    std::vector<uint8_t> bytes;
    std::vector<TRGB> shown;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.what;
}

class RenderFormats : public testing::TestWithParam<FormatCase>
{
};

TEST_P(RenderFormats, ShowEachSourceFormatAsItsColour)
{
    const FormatCase& c = GetParam();
    auto source = RowPicture(c.format, static_cast<int32_t>(c.shown.size()), c.bytes);
    if (c.format == cv8p)
        source->SetPalette(5, Rgb(10, 20, 30));
    EXPECT_EQ(Rendered(*source), c.shown) << c.what;
}

const FormatCase kFormatCases[] = {
    {"1 bit, most significant first: set is white", cv1g, {0xA0}, {Grey(255), Grey(0), Grey(255)}},
    {"palette entry", cv8p, {5}, {Rgb(10, 20, 30)}},
    {"8-bit grey", cv8g, {0, 77, 255}, {Grey(0), Grey(77), Grey(255)}},
    {"16-bit grey without levels: the high byte", cv16g, BytesOf<uint16_t>({0x1234, 0xFFFF}), {Grey(0x12), Grey(0xFF)}},
    // trunc(s * 255), clamped: 2.0 would be 510
    {"float grey", cv32f, BytesOf<float>({0.5f, 1.0f, 2.0f, -1.0f}), {Grey(127), Grey(255), Grey(255), Grey(0)}},
    {"32-bit colour: the fourth byte is ignored", cv32RGB, {1, 2, 3, 99}, {Rgb(3, 2, 1)}},
    {"48-bit colour, red first: the high bytes",
     cv48RGB,
     BytesOf<uint16_t>({0x1234, 0xABCD, 0x00FF}),
     {Rgb(0x12, 0xAB, 0x00)}},
    // stored bytes are inverted ink: red = c * k div 255 = 200 * 128 div 255
    {"CMYK", cvCMYK, {200, 100, 50, 128}, {Rgb(100, 50, 25)}},
    {"L*a*b* black", cvCIELab, {0, 0, 0}, {Grey(0)}},
};

INSTANTIATE_TEST_SUITE_P(Table, RenderFormats, testing::ValuesIn(kFormatCases));

struct LevelCase
{
    const char* what;
    TCVPixelFormat format;
    double black, white;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> shown;
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.what;
}

class RenderLevels : public testing::TestWithParam<LevelCase>
{
};

TEST_P(RenderLevels, MapTheSamplesBetweenBlackAndWhite)
{
    const LevelCase& c = GetParam();
    auto source = RowPicture(c.format, static_cast<int32_t>(c.shown.size()), c.bytes);
    source->SetRenderBlack(c.black);
    source->SetRenderWhite(c.white);
    std::vector<TRGB> expected;
    for (uint8_t v : c.shown)
        expected.push_back(Grey(v));
    EXPECT_EQ(Rendered(*source), expected) << c.what;
}

const LevelCase kLevelCases[] = {
    // trunc((s - 1000) / 1000 * 255) inside 1000..2000
    {"16 bits between 1000 and 2000",
     cv16g,
     1000,
     2000,
     BytesOf<uint16_t>({999, 1000, 1500, 2000, 60000}),
     {0, 0, 127, 255, 255}},
    {"8 bits between 50 and 100", cv8g, 50, 100, {49, 75, 200}, {0, 127, 255}},
    // b = 0, w = 1: (1 - 0) / 0.1 * 255 = 2550 would wrap to 246 as a byte
    {"fractional bounds beyond the byte range are clamped", cv8g, 0.9, 1.0, {0, 1}, {0, 255}},
    {"fractional 16-bit bounds", cv16g, 0.75, 1.0, BytesOf<uint16_t>({0, 1, 7}), {0, 255, 255}},
    // w < b: every sample lands on w, (50 - 100) / -50 * 255
    {"white below black", cv8g, 100, 50, {0, 255}, {255, 255}},
    {"float between -1 and 1", cv32f, -1, 1, BytesOf<float>({0.0f, 5.0f, -3.0f}), {127, 255, 0}},
};

INSTANTIATE_TEST_SUITE_P(Table, RenderLevels, testing::ValuesIn(kLevelCases));

// More pixels than a 16-bit level table costs are drawn through one; the bytes stay the same.
TEST(RenderLevels16, LargeAreasShowTheSameLevels)
{
    auto source = RowPicture(cv16g, 2, BytesOf<uint16_t>({1500, 1999}));
    source->SetRenderBlack(1000);
    source->SetRenderWhite(2000);
    auto dest = MakeFilled(258, 256, Grey(1));
    Draw(*source, *dest, TDraw{0, 0, 258, 256, 0, 0, 2, 1});
    EXPECT_EQ(dest->GetPixels_cv24RGB(0, 0), Grey(127));
    EXPECT_EQ(dest->GetPixels_cv24RGB(257, 255), Grey(254)); // trunc(999 / 1000 * 255)
}

struct AdjustCase
{
    const char* what;
    int32_t contrast;
    int32_t offsets[4];
    TRGB source, shown;
};

void PrintTo(const AdjustCase& c, std::ostream* os)
{
    *os << c.what;
}

class RenderAdjust : public testing::TestWithParam<std::tuple<AdjustCase, TCVPixelFormat>>
{
};

// c' = clamp(((c + offset - 128) * k) div 65536 + 128), k = trunc((contrast / 10 + 1) * 65536) or
// trunc((1 - sqrt(-contrast) / 10) * 65536), the division truncating toward zero.
TEST_P(RenderAdjust, OffsetsAndContrastMoveEachChannel)
{
    const auto& [c, format] = GetParam();
    const std::vector<uint8_t> bytes = format == cv32RGB ? std::vector<uint8_t>{c.source.b, c.source.g, c.source.r, 0}
                                                         : std::vector<uint8_t>{c.source.b, c.source.g, c.source.r};
    auto source = RowPicture(format, 1, bytes);
    source->SetRenderContrast(c.contrast);
    for (int32_t i = 0; i < 4; ++i)
        source->SetChannelOffset(i, c.offsets[i]);
    EXPECT_EQ(Rendered(*source), std::vector<TRGB>{c.shown}) << c.what;
}

const AdjustCase kAdjustCases[] = {
    {"contrast 10 doubles the distance from 128", 10, {0, 0, 0, 0}, Rgb(100, 200, 30), Rgb(72, 255, 0)},
    {"contrast -100 gives 128", -100, {0, 0, 0, 0}, Rgb(100, 200, 30), Grey(128)},
    {"contrast 5: k 98304", 5, {0, 0, 0, 0}, Rgb(100, 200, 30), Rgb(86, 236, 0)},
    // -27 * 32768 div 65536 = -13 (toward zero, not -14)
    {"contrast -25 halves, truncating toward zero", -25, {0, 0, 0, 0}, Rgb(100, 101, 200), Rgb(114, 115, 164)},
    {"contrast -400 inverts around 128", -400, {0, 0, 0, 0}, Rgb(100, 200, 30), Rgb(156, 56, 226)},
    {"offsets 0, 1, 2 go to red, green, blue", 0, {10, -20, 300, 0}, Rgb(100, 10, 5), Rgb(110, 0, 255)},
    {"offset 3 changes no channel", 0, {0, 0, 0, 5}, Rgb(100, 10, 5), Rgb(100, 10, 5)},
    {"offsets and contrast together", 10, {28, 0, 0, 0}, Rgb(100, 128, 128), Rgb(128, 128, 128)},
};

INSTANTIATE_TEST_SUITE_P(Table, RenderAdjust,
                         testing::Combine(testing::ValuesIn(kAdjustCases), testing::Values(cv24RGB, cv32RGB)));

TEST(RenderAdjust48, OffsetsAndContrastInSixteenBitUnits)
{
    // f = 2; red (24576 + 256 - 32768) * 2 + 32768 = 16896 -> 66; green 49152 -> 192; blue negative -> 0
    auto source = RowPicture(cv48RGB, 2, BytesOf<uint16_t>({0x6000, 0xA000, 0x1000, 0x8000, 0x8000, 0x0100}));
    source->SetRenderContrast(10);
    source->SetChannelOffset(0, 256);
    EXPECT_EQ(Rendered(*source), (std::vector<TRGB>{Rgb(66, 192, 0), Rgb(130, 128, 0)}));

    // No contrast: the offsets alone, clamped at both ends.
    source->SetRenderContrast(0);
    source->SetChannelOffset(0, 0);
    source->SetChannelOffset(1, 70000);
    source->SetChannelOffset(2, -300);
    EXPECT_EQ(Rendered(*source), (std::vector<TRGB>{Rgb(0x60, 255, 0x0E), Rgb(0x80, 255, 0)}));
}

TEST(RenderChannelOffset, IndexThreeTurnsTheFlagOn)
{
    TCVBitmap b;
    EXPECT_FALSE(b.GetChannelOffsetActive());
    b.SetChannelOffset(3, 5);
    EXPECT_TRUE(b.GetChannelOffsetActive());
    EXPECT_EQ(b.GetChannelOffset(3), 5);
    b.SetChannelOffset(3, 0);
    EXPECT_FALSE(b.GetChannelOffsetActive());
}

struct OpacityCase
{
    const char* what;
    int32_t transparency;
    bool enableAlpha;
    std::vector<uint8_t> alpha; // empty: no alpha channel; all 255: marked Full
    uint8_t source, dest;
    std::vector<uint8_t> shown; // one per alpha value (or one without alpha)
};

void PrintTo(const OpacityCase& c, std::ostream* os)
{
    *os << c.what;
}

class RenderOpacity : public testing::TestWithParam<OpacityCase>
{
};

// (o p + (255 - o) d) / 255 rounded, with o = min(Transparency, alpha): 255 draws p itself, 0 leaves d.
TEST_P(RenderOpacity, BlendsEachChannelByTheOpacity)
{
    const OpacityCase& c = GetParam();
    const auto width = static_cast<int32_t>(c.shown.size());
    auto source = MakeFilled(width, 1, Grey(c.source));
    if (!c.alpha.empty()) {
        for (int32_t x = 0; x < width; ++x)
            source->SetAlpha(x, 0, c.alpha[static_cast<size_t>(x)]);
        source->GetAlphaChannel()->SyncFull();
    }
    TDraw d = OneToOne(width, 1);
    d.Transparency = c.transparency;
    d.EnableAlpha = c.enableAlpha;
    std::vector<TRGB> expected;
    for (uint8_t v : c.shown)
        expected.push_back(Grey(v));
    EXPECT_EQ(Rendered(*source, d, Grey(c.dest)), expected) << c.what;
}

const OpacityCase kOpacityCases[] = {
    {"transparency 128, black over white", 128, true, {}, 0, 255, {127}},
    {"transparency 128, white over black", 128, true, {}, 255, 0, {128}},
    // 199.6 and 100.4: the nearest level either way, not one step toward the floor
    {"the smallest opacity rounds to the nearest level", 1, true, {}, 100, 200, {200}},
    {"the largest opacity short of full rounds up", 254, true, {}, 200, 100, {200}},
    // an alpha of 255 draws the pixel exactly, brighter or darker than what it lands on, and 0 leaves it
    {"alpha 255 and 0 over a darker background", 255, true, {255, 0}, 200, 100, {200, 100}},
    {"alpha 255 and 0 over a brighter background", 255, true, {255, 0}, 100, 200, {100, 200}},
    {"alpha 255, 128 and 0", 255, true, {255, 128, 0, 255}, 255, 0, {255, 128, 0, 255}},
    {"the transparency caps the alpha", 64, true, {255, 128, 0}, 255, 0, {64, 64, 0}},
    {"alpha disabled", 255, false, {255, 128, 0}, 255, 0, {255, 255, 255}},
    {"a Full alpha channel draws opaquely", 255, true, {255, 255}, 255, 0, {255, 255}},
    {"transparency below 0 counts as 0", -5, true, {}, 255, 0, {0}},
    {"transparency above 255 counts as 255", 300, true, {}, 255, 0, {255}},
};

INSTANTIATE_TEST_SUITE_P(Table, RenderOpacity, testing::ValuesIn(kOpacityCases));

// A writer may store an alpha channel of 255 everywhere without marking it opaque: it goes through the blend, and
// must still look exactly like the picture drawn without it, over a darker and over a brighter background.
TEST(RenderOpacity, AnUnmarkedAlphaOf255EverywhereDrawsThePictureExactly)
{
    for (const uint8_t background : {uint8_t{0}, uint8_t{128}, uint8_t{255}}) {
        auto source = RowPicture(cv24RGB, 4, {0, 1, 2, 100, 127, 128, 129, 200, 253, 254, 255, 255});
        const std::vector<TRGB> opaque = Rendered(*source, OneToOne(4, 1), Grey(background));
        for (int32_t x = 0; x < 4; ++x)
            source->SetAlpha(x, 0, 255);
        source->GetAlphaChannel()->SetFull(false);
        EXPECT_EQ(Rendered(*source, OneToOne(4, 1), Grey(background)), opaque) << int{background};
    }
}

struct OperationCase
{
    const char* what;
    TCVPixelFormat format;
    TCVRenderOperation operation;
    std::vector<uint8_t> bytes; // one source pixel, grey
    int32_t transparency;
    int32_t contrast;
    uint8_t dest, shown;
};

void PrintTo(const OperationCase& c, std::ostream* os)
{
    *os << c.what;
}

class RenderOperations : public testing::TestWithParam<OperationCase>
{
};

TEST_P(RenderOperations, BlendTheAdjustedColourIntoTheDestination)
{
    const OperationCase& c = GetParam();
    auto source = RowPicture(c.format, 1, c.bytes);
    source->SetRenderContrast(c.contrast);
    TDraw d = OneToOne(1, 1);
    d.Operation = c.operation;
    d.Transparency = c.transparency;
    EXPECT_EQ(Rendered(*source, d, Grey(c.dest)), std::vector<TRGB>{Grey(c.shown)}) << c.what;
}

const OperationCase kOperationCases[] = {
    {"difference", cv24RGB, cvlSub, {50, 50, 50}, 255, 0, 200, 150},
    // p = 150, then 200 + floor(128 * -50 / 256)
    {"difference at half opacity", cv24RGB, cvlSub, {50, 50, 50}, 128, 0, 200, 175},
    {"contrast before the operation", cv24RGB, cvlAdd, {100, 100, 100}, 255, 10, 50, 122},
    {"32-bit maximum", cv32RGB, cvlMAX, {30, 30, 30, 7}, 255, 0, 90, 90},
    {"48-bit add of the high byte", cv48RGB, cvlAdd, BytesOf<uint16_t>({0x6400, 0x6400, 0x6400}), 255, 0, 100, 200},
    {"grey formats ignore the operation", cv8g, cvlSub, {50}, 255, 0, 200, 50},
    {"and the contrast", cv8g, cvlNormal, {100}, 255, 10, 0, 100},
};

INSTANTIATE_TEST_SUITE_P(Table, RenderOperations, testing::ValuesIn(kOperationCases));

TEST(RenderOperations, AlphaBlendsTheOperationsResult)
{
    auto source = MakeFilled(1, 1, Grey(50));
    source->SetAlpha(0, 0, 128);
    TDraw d = OneToOne(1, 1);
    d.Operation = cvlSub;
    EXPECT_EQ(Rendered(*source, d, Grey(200)), std::vector<TRGB>{Grey(175)});
}

} // namespace
} // namespace qm::test

// YUV frame conversion: the colour formula, where each layout takes its samples, row order and size checks.
#include "core/bitmap/video_frames.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"

namespace {

using qm::TYUVLayout;

// Samples are held in the order y, u, v whatever order a layout stores its bytes in, so expected
// triples can be compared across layouts. The fields are int32_t, so computed values such as 140 +
// 10 * k need no narrowing cast.
struct Yuv
{
    int32_t y, u, v;
};

// The layout tests take their expected colours from YUV2RGB itself, so they check which samples
// were picked and not the arithmetic. The literal colours in the first test pin the formula down
// separately.
TRGB ColourOf(Yuv s)
{
    TRGB c{};
    YUV2RGB(s.y, s.u, s.v, c);
    return c;
}

// A picture of Height rows of Width TRGB pixels that the converter writes into; counts the rows it was asked for.
struct TFramePicture
{
    int32_t Width, Height;
    std::vector<TRGB> Pixels;
    // Stays 0 when a conversion is refused before its first row, which the short-frame test relies
    // on.
    int32_t RowsAsked = 0;

    // Every pixel starts as the filler {1, 2, 3}, so one the converter skips does not pass for the
    // black that several cases expect.
    TFramePicture(int32_t width, int32_t height)
        : Width(width), Height(height), Pixels(static_cast<size_t>(width * height), TRGB{1, 2, 3})
    {
    }
    // The returned function holds a pointer to this picture and must not outlive it. Convert makes
    // a new one for each call.
    qm::TRGBRowSink Sink()
    {
        return [this](int32_t row) {
            ++RowsAsked;
            // Rows lie one after another without padding. A row number outside the picture makes
            // at() throw instead of yielding a bad pointer: row 2 of a 4 x 2 picture asks for
            // element 8 of 8, and a negative row becomes a huge index.
            return reinterpret_cast<uint8_t*>(&Pixels.at(static_cast<size_t>(row * Width)));
        };
    }
    TRGB At(int32_t x, int32_t y) const { return Pixels.at(static_cast<size_t>(y * Width + x)); }
};

bool Convert(TYUVLayout layout, const std::vector<uint8_t>& frame, TFramePicture& picture, bool topDown = true)
{
    return qm::ConvertYUVFrame(layout, frame, picture.Width, picture.Height, topDown, picture.Sink());
}

void ExpectColour(TRGB actual, TRGB expected, const std::string& where)
{
    EXPECT_EQ(actual.r, expected.r) << where;
    EXPECT_EQ(actual.g, expected.g) << where;
    EXPECT_EQ(actual.b, expected.b) << where;
}

TEST(YUV2RGB, StudioRangeFormulaRoundsAndClamps)
{
    struct Row
    {
        Yuv in;
        uint8_t r, g, b;
    };
    // Red of the fourth entry shows the working: 1.164 * (81 - 16) + 1.596 * (240 - 128) =
    // 254.412, which rounds to 254. Its green comes to -0.538 and its blue to -1.024, hence the
    // two zeros.
    const Row rows[] = {
        {{16, 128, 128}, 0, 0, 0},        {{235, 128, 128}, 255, 255, 255}, // 254.916 rounds up to 255
        {{128, 128, 128}, 130, 130, 130},                                   // 130.368
        {{81, 90, 240}, 254, 0, 0},                                         // blue and green fall below 0 and clamp
        {{100, 50, 200}, 213, 70, 0},                                       // 212.688, 69.738, -59.6
        {{255, 255, 255}, 255, 125, 255}, // red and blue clamp; green 278.196 - 103.251 - 49.657
    };
    for (const Row& row : rows) {
        const std::string where =
            std::to_string(row.in.y) + "," + std::to_string(row.in.u) + "," + std::to_string(row.in.v);
        ExpectColour(ColourOf(row.in), CreateRGB(row.r, row.g, row.b), where);
    }
}

// One group of each packed layout, with every byte distinct, and the sample triple each pixel must use.
struct PackedCase
{
    const char* name;
    TYUVLayout layout;
    std::vector<uint8_t> frame;
    std::vector<Yuv> pixels;
};

std::vector<PackedCase> PackedCases()
{
    // The CLJR words are stored lowest byte first, with V in the low six bits, then U, then four
    // luma codes of five bits. Luma is stretched to the full range (1 gives 8, 16 gives 132, 31
    // gives 255), while chroma is multiplied by four, so 32 gives the neutral 128 and 63 stops at
    // 252.
    return {
        {"IYU1",
         qm::yuvIYU1,
         {60, 100, 110, 200, 120, 130}, // U, Y0, Y1, V, Y2, Y3
         {{100, 60, 200}, {110, 60, 200}, {120, 60, 200}, {130, 60, 200}}},
        {"IYU2", qm::yuvIYU2, {60, 100, 200}, {{100, 60, 200}}}, // U, Y, V
        {"UYVY", qm::yuvUYVY, {60, 100, 200, 110}, {{100, 60, 200}, {110, 60, 200}}},
        {"YUY2", qm::yuvYUY2, {100, 60, 110, 200}, {{100, 60, 200}, {110, 60, 200}}},
        {"YVYU", qm::yuvYVYU, {100, 200, 110, 60}, {{100, 60, 200}, {110, 60, 200}}},
        {"Y41P",
         qm::yuvY41P,
         {60, 100, 200, 110, 70, 120, 210, 130, 140, 150, 160, 170},
         {{100, 60, 200},
          {110, 60, 200},
          {120, 60, 200},
          {130, 60, 200},
          {140, 70, 210},
          {150, 70, 210},
          {160, 70, 210},
          {170, 70, 210}}},
        {"Y211",
         qm::yuvY211,
         {100, 60, 120, 200}, // Y0, U, Y2, V: each luma covers two pixels
         {{100, 60, 200}, {100, 60, 200}, {120, 60, 200}, {120, 60, 200}}},
        // CLJR word 0x0C3E0820: V = 32, U = 32, luma codes 0, 31, 16, 1.
        {"CLJR",
         qm::yuvCLJR,
         {0x20, 0x08, 0x3E, 0x0C},
         {{0, 128, 128}, {255, 128, 128}, {132, 128, 128}, {8, 128, 128}}},
        // Word 0xF801F03F: V = 63 and U = 0 reach the chroma ends; luma codes 31, 0, 0, 31.
        {"CLJR ends", qm::yuvCLJR, {0x3F, 0xF0, 0x01, 0xF8}, {{255, 0, 252}, {0, 0, 252}, {0, 0, 252}, {255, 0, 252}}},
    };
}

TEST(PackedFrames, EachLayoutTakesItsSamplesFromTheStatedBytes)
{
    for (const PackedCase& c : PackedCases()) {
        // The width is the number of expected pixels, so each case must list a whole group. A
        // forgotten pixel would make the width invalid for most layouts.
        TFramePicture picture(static_cast<int32_t>(c.pixels.size()), 1);
        ASSERT_TRUE(Convert(c.layout, c.frame, picture)) << c.name;
        for (size_t x = 0; x < c.pixels.size(); ++x)
            ExpectColour(picture.At(static_cast<int32_t>(x), 0), ColourOf(c.pixels[x]),
                         std::string(c.name) + " pixel " + std::to_string(x));
    }
}

TEST(PackedFrames, YUY2PairGivesTwoEqualReddishPixels)
{
    // The colours below are written out rather than taken from ColourOf, so an error in YUV2RGB
    // cannot cancel itself out here.
    TFramePicture picture(2, 1);
    ASSERT_TRUE(Convert(qm::yuvYUY2, {81, 90, 81, 240}, picture));
    ExpectColour(picture.At(0, 0), CreateRGB(254, 0, 0), "left");
    ExpectColour(picture.At(1, 0), CreateRGB(254, 0, 0), "right");
}

TEST(PackedFrames, GroupsFollowEachOtherAcrossRowsAndTheFlagChoosesTheFirstRow)
{
    // 4 x 2 YUY2: four groups; black, white, then grey 130 and black in the second frame row.
    const std::vector<uint8_t> frame{16, 128, 16, 128, 235, 128, 235, 128, 128, 128, 128, 128, 16, 128, 16, 128};
    const TRGB black = CreateRGB(0, 0, 0), white = CreateRGB(255, 255, 255), grey = CreateRGB(130, 130, 130);
    for (const bool topDown : {true, false}) {
        TFramePicture picture(4, 2);
        ASSERT_TRUE(Convert(qm::yuvYUY2, frame, picture, topDown));
        // With the flag false, frame row 0 lands in picture row 1 and frame row 1 in picture row
        // 0.
        const int32_t first = topDown ? 0 : 1;
        const int32_t second = 1 - first;
        // The two rows differ at every x, so swapped rows cannot pass.
        const TRGB expected[2][4] = {{black, black, white, white}, {grey, grey, black, black}};
        for (int32_t x = 0; x < 4; ++x) {
            ExpectColour(picture.At(x, first), expected[0][x], "first frame row, topDown " + std::to_string(topDown));
            ExpectColour(picture.At(x, second), expected[1][x], "second frame row");
        }
    }
}

// Planar frames: a luma ramp and chroma samples that differ per block, so a wrong chroma row or plane shows.
struct PlanarCase
{
    const char* name;
    TYUVLayout layout;
    // One chroma sample serves a block of factor x factor pixels, so width and height must both be
    // multiples of factor.
    int32_t width, height, factor;
    // True when the V plane comes straight after the luma, false when the U plane does.
    bool vFirst;
};

TEST(PlanarFrames, ChromaRowsAdvanceEveryFactorRowsFromTheRightPlanes)
{
    const PlanarCase cases[] = {
        {"YV12", qm::yuvYV12, 4, 4, 2, true},
        {"I420", qm::yuvI420, 4, 4, 2, false},
        {"YVU9", qm::yuvYVU9, 8, 8, 4, true},
        {"YV12 wide", qm::yuvYV12, 6, 2, 2, true},
    };
    for (const PlanarCase& c : cases) {
        // For the 8 x 8 YVU9 case this gives planes of 2 x 2 samples; for the 6 x 2 YV12 case, one
        // row of 3.
        const int32_t cw = c.width / c.factor, ch = c.height / c.factor;
        std::vector<uint8_t> frame;
        for (int32_t i = 0; i < c.width * c.height; ++i)
            frame.push_back(static_cast<uint8_t>(40 + i));
        std::vector<uint8_t> u, v;
        // No case has more than four samples per plane, so U stays within 70 to 100 and V within
        // 170 to 200. The ranges never meet, and swapped planes give wrong colours.
        for (int32_t i = 0; i < cw * ch; ++i) {
            u.push_back(static_cast<uint8_t>(70 + 10 * i));
            v.push_back(static_cast<uint8_t>(200 - 10 * i));
        }
        const auto& firstPlane = c.vFirst ? v : u;
        const auto& secondPlane = c.vFirst ? u : v;
        frame.insert(frame.end(), firstPlane.begin(), firstPlane.end());
        frame.insert(frame.end(), secondPlane.begin(), secondPlane.end());

        for (const bool topDown : {true, false}) {
            TFramePicture picture(c.width, c.height);
            ASSERT_TRUE(Convert(c.layout, frame, picture, topDown)) << c.name;
            for (int32_t y = 0; y < c.height; ++y)
                for (int32_t x = 0; x < c.width; ++x) {
                    // Integer division finds the block. In the YVU9 case pixel (5, 6) gives (6 /
                    // 4) * 2 + 5 / 4 = 3, the last sample of each plane.
                    const size_t k = static_cast<size_t>((y / c.factor) * cw + x / c.factor);
                    const Yuv s{frame[static_cast<size_t>(y * c.width + x)], u[k], v[k]};
                    // The flag changes only where a row is written. Luma and chroma are still
                    // looked up by the frame row y, so in a picture of height 4 frame row 0 goes
                    // to row 3 with its own chroma.
                    const int32_t row = topDown ? y : c.height - 1 - y;
                    ExpectColour(picture.At(x, row), ColourOf(s),
                                 std::string(c.name) + " frame pixel " + std::to_string(x) + "," + std::to_string(y));
                }
        }
    }
}

TEST(PlanarFrames, FourByFourYV12UsesTwoChromaSamplesPerRowPair)
{
    // Luma all 128; V plane 100, 110, 120, 130; U plane 140, 150, 160, 170.
    std::vector<uint8_t> frame(16, 128);
    for (uint8_t b : {100, 110, 120, 130, 140, 150, 160, 170})
        frame.push_back(b);
    TFramePicture picture(4, 4);
    ASSERT_TRUE(Convert(qm::yuvYV12, frame, picture));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // Rows 0 and 1 both use samples 0, 0, 1, 1, and rows 2 and 3 use 2, 2, 3, 3. Pixel (2,
            // 3) has k = 3, so U is 170 and V is 130.
            const int32_t k = (y / 2) * 2 + x / 2;
            ExpectColour(picture.At(x, y), ColourOf({128, 140 + 10 * k, 100 + 10 * k}),
                         "pixel " + std::to_string(x) + "," + std::to_string(y));
        }
}

TEST(FrameSizes, BytesPerLayoutAndSizesOutsideTheGroups)
{
    struct Row
    {
        TYUVLayout layout;
        int32_t w, h;
        int64_t bytes;
    }; // bytes -1: refused
    // Accepted sizes follow from the bytes per group: Y41P packs 8 pixels into 12 bytes, so 16 x 2
    // takes 4 groups, or 48 bytes, and a width of 12 is refused as one and a half groups. For I420
    // at 65536 x 65536 the luma count alone would wrap to 0 in 32 bits.
    const Row rows[] = {
        {qm::yuvIYU1, 8, 2, 24},
        {qm::yuvIYU1, 6, 2, -1},
        {qm::yuvIYU2, 3, 3, 27},
        {qm::yuvUYVY, 4, 3, 24},
        {qm::yuvUYVY, 3, 3, -1},
        {qm::yuvYUY2, 2, 1, 4},
        {qm::yuvYUY2, 1, 1, -1},
        {qm::yuvYVYU, 6, 1, 12},
        {qm::yuvY41P, 16, 2, 48},
        {qm::yuvY41P, 12, 2, -1},
        {qm::yuvY211, 8, 1, 8},
        {qm::yuvY211, 2, 1, -1},
        {qm::yuvCLJR, 4, 5, 20},
        {qm::yuvCLJR, 5, 5, -1},
        {qm::yuvYVU9, 8, 4, 36},
        {qm::yuvYVU9, 8, 6, -1}, // 32 luma + 2 x 2
        {qm::yuvYV12, 4, 4, 24},
        {qm::yuvYV12, 4, 3, -1},
        {qm::yuvYV12, 3, 4, -1},
        {qm::yuvI420, 2, 2, 6},
        {qm::yuvYUY2, 0, 4, -1},
        {qm::yuvYUY2, 2, 0, -1},
        {qm::yuvYUY2, -2, 4, -1},
        {qm::yuvI420, 65536, 65536, 65536LL * 65536 * 3 / 2}, // computed in 64 bits
        {qm::yuvIYU2, INT32_MAX, INT32_MAX, -1},              // past 64 bits: no frame of that size exists
    };
    for (const Row& row : rows) {
        const auto size = qm::YUVFrameSize(row.layout, row.w, row.h);
        // A refusal is an empty optional, not a number. In the other branch value_or(-1) turns an
        // unexpected refusal into an ordinary mismatch, since no expected size there is negative.
        if (row.bytes < 0)
            EXPECT_FALSE(size.has_value()) << int(row.layout) << " " << row.w << "x" << row.h;
        else
            EXPECT_EQ(size.value_or(-1), row.bytes) << int(row.layout) << " " << row.w << "x" << row.h;
    }
}

TEST(FrameSizes, ShortFramesAndOddWidthsWriteNothing)
{
    struct Row
    {
        const char* what;
        TYUVLayout layout;
        int32_t w, h;
        size_t bytes;
    };
    // Each entry fails for one reason. Those with bad dimensions get 64 bytes, more than such a
    // picture could need, so length cannot be the cause; the YUY2 and I420 entries one byte short
    // have valid dimensions and need 16 and 24 bytes.
    const Row rows[] = {
        {"YUY2 one byte short", qm::yuvYUY2, 4, 2, 15},
        {"YUY2 odd width", qm::yuvYUY2, 3, 2, 64},
        {"Y41P width of half a group", qm::yuvY41P, 4, 1, 64},
        {"I420 without its last chroma byte", qm::yuvI420, 4, 4, 23},
        {"YV12 odd height", qm::yuvYV12, 4, 3, 64},
        {"YVU9 height of two rows", qm::yuvYVU9, 4, 2, 64},
        {"CLJR empty frame", qm::yuvCLJR, 4, 1, 0},
    };
    for (const Row& row : rows) {
        TFramePicture picture(row.w, row.h);
        const std::vector<uint8_t> frame(row.bytes, 128);
        EXPECT_FALSE(Convert(row.layout, frame, picture)) << row.what;
        // The return value alone would not reveal a converter that fills some rows before noticing
        // the shortage. No row requested means the checks come before the first write.
        EXPECT_EQ(picture.RowsAsked, 0) << row.what;
    }
    // Bytes beyond what the size needs are ignored.
    TFramePicture picture(2, 1);
    EXPECT_TRUE(Convert(qm::yuvYUY2, {16, 128, 16, 128, 99, 99}, picture));
}

TEST(FrameRoutines, WriteIntoTwentyFourBitPicturesOfTheFrameSizeOnly)
{
    // Two YUY2 groups, one for each row of a picture 2 pixels wide: first the reddish pair, then a
    // white pair.
    const std::vector<uint8_t> frame{81, 90, 81, 240, 235, 128, 235, 128};
    TCVBitmap picture(2, 2, cv24RGB);
    // The routine is given no dimensions, so the picture's own width and height decide how many
    // bytes the frame must hold.
    ASSERT_TRUE(_CopyYUY2ToBitmap(frame, picture, false));
    ExpectColour(picture.GetPixels_cv24RGB(1, 1), CreateRGB(254, 0, 0), "first frame row at the bottom");
    ExpectColour(picture.GetPixels_cv24RGB(0, 0), CreateRGB(255, 255, 255), "second frame row at the top");

    TCVBitmap grey(2, 2, cv8g);
    // A known fill shows that the refused call left the pixels alone, at least at the position
    // read back below.
    grey.Fill(7);
    EXPECT_FALSE(_CopyYUY2ToBitmap(frame, grey, true));
    EXPECT_EQ(grey.GetPixels_cv8(1, 0), 7);

    // A 2 x 3 picture needs 12 bytes and the frame has 8.
    TCVBitmap tooTall(2, 3, cv24RGB); // the frame holds two rows only
    EXPECT_FALSE(_CopyYUY2ToBitmap(frame, tooTall, true));
}

} // namespace

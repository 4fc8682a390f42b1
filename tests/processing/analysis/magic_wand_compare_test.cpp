// The magic wand's outline and region mask against their earlier forms kept in magic_wand_reference.cpp: every
// seed of pictures that reach the tracer's odd corners (single pixels, lines one pixel wide, pixels touching only
// at a corner, holes, regions on every picture edge, several components, ragged noise), with and without the max
// filter, over tolerances and every pixel format and storage place the wand reads.
#include "processing/analysis/magic_wand.h"

#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "core/bitmap_test_util.h"
#include "core/pixel_format_names.h"
#include "magic_wand_reference.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using qm::test::TPlace;

// A picture drawn from rows of text: '.' black, '#' a blue, 'o' a red, a digit d the blue with d added to each
// channel (for the tolerance cases).
TRGB Colour(char ch)
{
    if (ch >= '0' && ch <= '9') {
        const auto d = static_cast<uint8_t>(ch - '0');
        return TRGB{static_cast<uint8_t>(200 + d), static_cast<uint8_t>(90 + d), static_cast<uint8_t>(20 + d)};
    }
    switch (ch) {
    case '#':
        return TRGB{200, 90, 20};
    case 'o':
        return TRGB{30, 60, 220};
    default:
        return TRGB{0, 0, 0};
    }
}

struct TWandCase
{
    const char* Name;
    std::vector<std::string> Rows;
    std::vector<int32_t> Tolerances;
};

// Two colours from a fixed linear congruential sequence, ink with the chance Ink / 16.
std::vector<std::string> Noise(int32_t width, int32_t height, uint32_t state, uint32_t ink)
{
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
    for (std::string& row : rows)
        for (char& ch : row) {
            state = state * 1664525u + 1013904223u;
            ch = (state >> 28) < ink ? '#' : '.';
        }
    return rows;
}

// A disc whose edge wanders by a few pixels, with specks of noise inside and out and levels 0..3 on the ink.
std::vector<std::string> RaggedBlob(int32_t size)
{
    std::vector<std::string> rows(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
    const double centre = (size - 1) / 2.0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const double angle = std::atan2(y - centre, x - centre);
            const double radius = size * 0.35 + 2.0 * std::sin(5.0 * angle) + (qm::test::NoiseLevel(x, y, 3) % 3);
            const bool speck = qm::test::NoiseLevel(x, y, 7) < 20;
            const bool ink = std::hypot(x - centre, y - centre) < radius;
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] =
                ink != speck ? static_cast<char>('0' + qm::test::NoiseLevel(x, y, 11) % 4) : '.';
        }
    return rows;
}

std::vector<TWandCase> Cases()
{
    return {
        {"1 x 1 picture", {"#"}, {0}},
        {"single pixels, one on a corner", {"#.....", "......", "...#..", "......"}, {0}},
        {"one row", {"##.#o##.#"}, {0}},
        {"one column", {"#", "#", ".", "#", "o", "#"}, {0}},
        {"lines one pixel wide",
         {"........", ".######.", "......#.", ".####.#.", ".#....#.", ".#.####.", "........"},
         {0}},
        {"staircase", {"#.....", "##....", ".##...", "..##..", "...##.", "....##"}, {0}},
        {"corners only", {"#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#"}, {0}},
        {"ring pinched at a corner", {"......", ".####.", ".#..#.", ".#..#.", ".###..", ".....#"}, {0}},
        {"hole meeting the outside at a corner", {"#####.", "#...#.", "#...#.", "####.#", "....#."}, {0}},
        {"holes", {"#######", "#.#.#.#", "#######", "#..#..#", "#######"}, {0}},
        {"touching every edge", {"..#..", "..#..", "#####", "..#..", "..#.."}, {0}},
        {"whole picture", {"###", "###"}, {0}},
        {"components and spirals",
         {"##..o.##", "#..ooo.#", "..o...o.", ".oo.#.oo", "..o...o.", "#..ooo..", "##..o..#"},
         {0}},
        {"levels",
         {"0123456789", "9876543210", "0246813579", "5555500000", "0.1.2.3.4.", "9988776655"},
         {0, 1, 2, 3, 9, 255}},
        {"noise, dense", Noise(17, 13, 12345, 10), {0}},
        {"noise, sparse", Noise(13, 17, 777, 7), {0}},
        {"noise, wide", Noise(40, 6, 2024, 9), {0}},
        {"ragged blob", RaggedBlob(30), {0, 2}},
    };
}

void Draw(TCVBitmap& b, TPlace place, TCVPixelFormat format, const std::vector<std::string>& rows)
{
    const auto width = static_cast<int32_t>(rows[0].size());
    const auto height = static_cast<int32_t>(rows.size());
    ASSERT_TRUE(b.Allocate(width, height, cv24RGB));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b.SetPixels_cv24RGB(x, y, Colour(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]));
    ASSERT_TRUE(b.ConvertToPixelFormat(format));
    qm::test::MoveTo(b, place);
    ASSERT_TRUE(qm::test::IsIn(b, place));
    ASSERT_EQ(b.GetPixelFormat(), format);
}

struct TOutline
{
    bool Nil = true;
    int32_t Count = -1;
    std::vector<TPoint> Points;
    bool operator==(const TOutline&) const = default;
};

void PrintTo(const TOutline& o, std::ostream* os)
{
    *os << (o.Nil ? "nil, " : "") << o.Count << " points:";
    for (const TPoint& p : o.Points)
        *os << " (" << p.X << "," << p.Y << ")";
}

template <typename Trace>
TOutline OutlineOf(Trace trace)
{
    TOutline outline;
    const std::unique_ptr<TPoint[]> points = trace(outline.Count);
    outline.Nil = points == nullptr;
    if (points != nullptr)
        outline.Points.assign(points.get(), points.get() + outline.Count);
    return outline;
}

template <typename Fill>
std::vector<uint8_t> MaskOf(TCVBitmap& b, Fill fill)
{
    TCVMask mask;
    EXPECT_TRUE(mask.AllocateBits(b.GetWidth(), b.GetHeight(), 8));
    fill(mask);
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            bytes.push_back(static_cast<uint8_t>(mask.GetPixel(x, y)));
    return bytes;
}

// Outlines and masks as before from a seed, with and without the max filter; the region's mask without it.
std::vector<uint8_t> ExpectAsBeforeFrom(TCVBitmap& b, int32_t x, int32_t y, int32_t tolerance)
{
    std::vector<uint8_t> region;
    for (const bool maxFilter : {true, false}) {
        SCOPED_TRACE(testing::Message() << "seed " << x << "," << y << ", tolerance " << tolerance
                                        << (maxFilter ? ", max filter" : ""));
        const TOutline now =
            OutlineOf([&](int32_t& n) { return _MakeMagicWandPoints(b, x, y, maxFilter, tolerance, n); });
        const TOutline before = OutlineOf(
            [&](int32_t& n) { return qm::test::reference::MakeMagicWandPoints(b, x, y, maxFilter, tolerance, n); });
        EXPECT_EQ(now, before);
        EXPECT_FALSE(now.Nil);
        region = MaskOf(b, [&](TCVMask& m) { _MakeMagicWandPointsEx(b, x, y, maxFilter, tolerance, m, 77); });
        EXPECT_EQ(region, MaskOf(b, [&](TCVMask& m) {
                      qm::test::reference::MakeMagicWandPointsEx(b, x, y, maxFilter, tolerance, m, 77);
                  }));
    }
    return region;
}

// Every region of the picture for each of the case's tolerances. Seeds of one colour in one region give the same
// region, so one seed stands for them all.
void ExpectAsBefore(TCVBitmap& b, const TWandCase& c)
{
    SCOPED_TRACE(c.Name);
    const auto width = static_cast<size_t>(b.GetWidth());
    for (const int32_t tolerance : c.Tolerances) {
        std::vector<bool> seen(width * static_cast<size_t>(b.GetHeight()), false);
        for (int32_t y = 0; y < b.GetHeight(); ++y)
            for (int32_t x = 0; x < b.GetWidth(); ++x) {
                if (seen[static_cast<size_t>(y) * width + static_cast<size_t>(x)])
                    continue;
                const std::vector<uint8_t> region = ExpectAsBeforeFrom(b, x, y, tolerance);
                if (testing::Test::HasFailure())
                    return;
                const TRGB seed = b.GetPixels(x, y);
                for (int32_t yy = 0; yy < b.GetHeight(); ++yy)
                    for (int32_t xx = 0; xx < b.GetWidth(); ++xx) {
                        const size_t i = static_cast<size_t>(yy) * width + static_cast<size_t>(xx);
                        const TRGB colour = b.GetPixels(xx, yy);
                        if (region[i] != 0 && colour.r == seed.r && colour.g == seed.g && colour.b == seed.b)
                            seen[i] = true;
                    }
            }
    }
}

class MagicWandAsBefore : public qm::test::BitmapTest, public testing::WithParamInterface<TCVPixelFormat>
{
};

TEST_P(MagicWandAsBefore, EverySeedOfEveryCase)
{
    for (const TWandCase& c : Cases()) {
        TCVBitmap b;
        Draw(b, TPlace::Memory, GetParam(), c.Rows);
        ExpectAsBefore(b, c);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MagicWandAsBefore, testing::ValuesIn(qm::test::kAllFormats),
                         [](const auto& info) { return qm::test::FormatName(info.param); });

class MagicWandPlaces : public qm::test::BitmapTest
{
};

// Rows in fragments, in a file or in a class-library bitmap are read alike.
TEST_F(MagicWandPlaces, EveryStoragePlaceAsBefore)
{
    const TWandCase blob{"ragged blob", RaggedBlob(24), {0, 3}};
    for (const TPlace place : {TPlace::Memory, TPlace::Fragments, TPlace::File, TPlace::Wrapped})
        for (const TCVPixelFormat format : {cv8g, cv24RGB, cv32RGB}) {
            SCOPED_TRACE(testing::Message() << qm::test::PlaceName(place) << " " << qm::test::FormatName(format));
            TCVBitmap b;
            Draw(b, place, format, blob.Rows);
            ExpectAsBefore(b, blob);
        }
}

} // namespace

// The renderer's geometry: clipping, zoom tables, update limits, tables kept by the caller, storage places.
#include "core/bitmap_test_util.h"
#include "render_test_util.h"

#include "platform/base/system_info.h"
#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace qm::test {
namespace {

constexpr TRGB kUntouched{255, 255, 255};

// Source pixel (x, y) carries its own coordinates: blue x, green y.
std::unique_ptr<TCVBitmap> CoordinatePicture(int32_t width, int32_t height)
{
    return MakeRGB(width, height, [](int32_t x, int32_t y) {
        return TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 100};
    });
}

// Which source pixel each destination pixel shows: -1 for a destination column or row left untouched.
testing::AssertionResult ShowsSource(TCVBitmap& dest, const std::vector<int32_t>& columns,
                                     const std::vector<int32_t>& rows)
{
    for (int32_t y = 0; y < dest.GetHeight(); ++y)
        for (int32_t x = 0; x < dest.GetWidth(); ++x) {
            const bool drawn = columns[static_cast<size_t>(x)] >= 0 && rows[static_cast<size_t>(y)] >= 0;
            const TRGB expected = drawn ? TRGB{static_cast<uint8_t>(columns[static_cast<size_t>(x)]),
                                               static_cast<uint8_t>(rows[static_cast<size_t>(y)]), 100}
                                        : kUntouched;
            const TRGB actual = dest.GetPixels_cv24RGB(x, y);
            if (!(actual == expected))
                return testing::AssertionFailure()
                       << "destination (" << x << ", " << y << ") shows b " << int{actual.b} << " g " << int{actual.g}
                       << " r " << int{actual.r} << ", expected b " << int{expected.b} << " g " << int{expected.g}
                       << " r " << int{expected.r};
        }
    return testing::AssertionSuccess();
}

struct ClipCase
{
    const char* what;
    int32_t dst, dstLen, src, srcLen; // the same on both axes
    std::vector<int32_t> shown;       // source index per destination index 0..5, -1 untouched
};

void PrintTo(const ClipCase& c, std::ostream* os)
{
    *os << c.what;
}

class RenderClipping : public testing::TestWithParam<ClipCase>
{
};

// A 20 x 20 source into a 6 x 6 destination.
TEST_P(RenderClipping, ShowsTheSourcePixelsTheGeometryNames)
{
    const ClipCase& c = GetParam();
    auto source = CoordinatePicture(20, 20);
    auto dest = MakeFilled(6, 6, kUntouched);
    Draw(*source, *dest, TDraw{c.dst, c.dst, c.dstLen, c.dstLen, c.src, c.src, c.srcLen, c.srcLen});
    EXPECT_TRUE(ShowsSource(*dest, c.shown, c.shown)) << c.what;
}

const ClipCase kClipCases[] = {
    {"1:1 inside both pictures", 1, 3, 5, 3, {-1, 5, 6, 7, -1, -1}},
    // ratio 2.5: the overhang 1 moves the source by round(2.5) = 2 (ties to even), then trunc(x * 2.5 + 2)
    {"overhang left of the destination, tie to even", -1, 4, 0, 10, {2, 4, 7, -1, -1, -1}},
    // overhang 3: round(7.5) = 8
    {"overhang of three columns", -3, 8, 0, 20, {8, 10, 13, 15, 18, -1}},
    {"overhang right of the destination", 4, 4, 1, 8, {-1, -1, -1, -1, 1, 3}},
    {"enlarging threefold from an offset", 0, 6, 3, 2, {3, 3, 3, 4, 4, 4}},
    {"table entries past the source clamp to its last column", 0, 2, 18, 4, {18, 19, -1, -1, -1, -1}},
    // the source start clamps to 19; the 1:1 copy stops at the source's edge instead of reading past it
    {"1:1 source rectangle reaching past the picture", 0, 2, 25, 2, {19, -1, -1, -1, -1, -1}},
    {"negative destination size", 0, -3, 0, 3, {-1, -1, -1, -1, -1, -1}},
    {"destination start past the destination", 6, 2, 0, 2, {-1, -1, -1, -1, -1, -1}},
    {"zero source size", 0, 2, 0, 0, {-1, -1, -1, -1, -1, -1}},
    {"extreme values", INT_MIN, INT_MAX, INT_MAX, INT_MAX, {-1, -1, -1, -1, -1, -1}},
    {"extreme source size", 0, 3, 0, INT_MAX, {0, 19, 19, -1, -1, -1}},
};

INSTANTIATE_TEST_SUITE_P(Table, RenderClipping, testing::ValuesIn(kClipCases));

struct UpdateCase
{
    const char* what;
    int32_t dst, dstLen;
    TRect update;
    std::vector<int32_t> shown;
};

void PrintTo(const UpdateCase& c, std::ostream* os)
{
    *os << c.what;
}

class RenderUpdateLimits : public testing::TestWithParam<UpdateCase>
{
};

// The 20 x 20 coordinate source drawn 1:1 from its origin; the update rectangle is inclusive.
TEST_P(RenderUpdateLimits, DrawOnlyInsideTheUpdateRectangle)
{
    const UpdateCase& c = GetParam();
    auto source = CoordinatePicture(20, 20);
    auto dest = MakeFilled(6, 6, kUntouched);
    TDraw d{c.dst, c.dst, c.dstLen, c.dstLen, 0, 0, c.dstLen, c.dstLen};
    d.UpdRect = &c.update;
    Draw(*source, *dest, d);
    EXPECT_TRUE(ShowsSource(*dest, c.shown, c.shown)) << c.what;
}

const UpdateCase kUpdateCases[] = {
    {"inside: right and bottom are inclusive", 0, 6, {1, 1, 3, 3}, {-1, 1, 2, 3, -1, -1}},
    {"larger than the destination", 0, 6, {-5, -5, 100, 100}, {0, 1, 2, 3, 4, 5}},
    {"outside the destination rectangle", 0, 3, {4, 4, 5, 5}, {-1, -1, -1, -1, -1, -1}},
    {"past the destination's edge", 3, 3, {7, 7, 9, 9}, {-1, -1, -1, -1, -1, -1}},
    {"empty (right left of left)", 0, 6, {3, 3, 2, 2}, {-1, -1, -1, -1, -1, -1}},
};

INSTANTIATE_TEST_SUITE_P(Table, RenderUpdateLimits, testing::ValuesIn(kUpdateCases));

TEST(RenderTables, OneToOneCopyBuildsNoZoomTablesButHandsBackTheRowTable)
{
    auto source = CoordinatePicture(100, 100);
    auto dest = MakeFilled(100, 100, kUntouched);
    uint8_t** rows = nullptr;
    int32_t* xlut = nullptr;
    int32_t* ylut = nullptr;
    source->RenderToTCVBitmap(*dest, rows, xlut, ylut, nullptr, 0, 0, 100, 100, 0, 0, 100, 100, true, false, 255,
                              rfNone, false, cvlNormal);
    EXPECT_EQ(xlut, nullptr);
    EXPECT_EQ(ylut, nullptr);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[0], dest->GetScanLine(0));
    EXPECT_EQ(rows[99], dest->GetScanLine(99));
    EXPECT_EQ(dest->GetPixels_cv24RGB(37, 61), (TRGB{37, 61, 100}));
    std::free(rows);
}

TEST(RenderTables, KeptTablesServeTheNextPaint)
{
    auto source = CoordinatePicture(3, 3);
    auto dest = MakeFilled(6, 6, kUntouched);
    uint8_t** rows = nullptr;
    int32_t* xlut = nullptr;
    int32_t* ylut = nullptr;
    // 3 x 3 into 6 x 6: every source pixel shows twice in each direction.
    source->RenderToTCVBitmap(*dest, rows, xlut, ylut, nullptr, 0, 0, 6, 6, 0, 0, 3, 3, true, false, 255, rfNone, false,
                              cvlNormal);
    ASSERT_NE(xlut, nullptr);
    ASSERT_NE(ylut, nullptr);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(std::vector<int32_t>(xlut, xlut + 6), (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(std::vector<int32_t>(ylut, ylut + 6), (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));

    // A later paint of part of the window with the same tables.
    auto again = MakeFilled(6, 6, kUntouched);
    for (int32_t y = 0; y < 6; ++y)
        rows[y] = again->GetScanLine(y);
    const TRect update{2, 1, 3, 4};
    source->RenderToTCVBitmap(*again, rows, xlut, ylut, &update, 0, 0, 6, 6, 0, 0, 3, 3, true, false, 255, rfNone,
                              false, cvlNormal);
    EXPECT_TRUE(ShowsSource(*again, {-1, -1, 1, 1, -1, -1}, {-1, 0, 1, 1, 2, -1}));

    // Tables kept from a larger picture: rows and columns whose entries lie past the picture are not drawn.
    auto small = CoordinatePicture(2, 2);
    auto third = MakeFilled(6, 6, kUntouched);
    for (int32_t y = 0; y < 6; ++y)
        rows[y] = third->GetScanLine(y);
    small->RenderToTCVBitmap(*third, rows, xlut, ylut, nullptr, 0, 0, 6, 6, 0, 0, 3, 3, true, false, 255, rfNone, false,
                             cvlNormal);
    EXPECT_TRUE(ShowsSource(*third, {0, 0, 1, 1, -1, -1}, {0, 0, 1, 1, -1, -1}));

    // A damaged table naming a column past the picture in its middle draws nothing at all.
    auto fourth = MakeFilled(6, 6, kUntouched);
    for (int32_t y = 0; y < 6; ++y)
        rows[y] = fourth->GetScanLine(y);
    xlut[1] = 7;
    small->RenderToTCVBitmap(*fourth, rows, xlut, ylut, nullptr, 0, 0, 4, 4, 0, 0, 2, 2, true, false, 255, rfNone,
                             false, cvlNormal);
    EXPECT_TRUE(ShowsSource(*fourth, {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}));
    std::free(rows);
    std::free(xlut);
    std::free(ylut);
}

TEST(RenderTables, FreedTablesLeaveTheVariablesNil)
{
    auto source = CoordinatePicture(3, 3);
    auto dest = MakeFilled(6, 6, kUntouched);
    Draw(*source, *dest, TDraw{0, 0, 6, 6, 0, 0, 3, 3}); // Draw checks the three variables
    EXPECT_TRUE(ShowsSource(*dest, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 1, 2, 2}));
}

// Solid background: a destination row showing the same source row as the one above is a copy of that whole
// row, past the drawn columns too. Column 7 lies outside the drawn rectangle and starts different in every row.
struct RepeatCase
{
    TCVPixelFormat format;
    bool solid;
    bool rowsCopied;
};

void PrintTo(const RepeatCase& c, std::ostream* os)
{
    *os << FormatName(c.format) << (c.solid ? " over a solid background" : "");
}

class RenderRowRepetition : public testing::TestWithParam<RepeatCase>
{
};

TEST_P(RenderRowRepetition, CopiesWholeRowsOnlyOverASolidBackground)
{
    const RepeatCase& c = GetParam();
    auto source = MakePicture(2, 2, c.format);
    source->Fill(0);
    auto dest = MakeRGB(8, 8, [](int32_t x, int32_t y) { return x == 7 ? Grey(static_cast<uint8_t>(y)) : kUntouched; });
    TDraw d{0, 0, 6, 6, 0, 0, 2, 2};
    d.SolidBackground = c.solid;
    Draw(*source, *dest, d);
    EXPECT_EQ(dest->GetPixels_cv24RGB(3, 4), Grey(0));
    // Rows 1 and 2 repeat row 0 (source row 0); row 3 starts source row 1; rows 4 and 5 repeat row 3.
    const uint8_t expected[] = {0, 0, 0, 3, 3, 3};
    for (int32_t y = 0; y < 6; ++y)
        EXPECT_EQ(dest->GetPixels_cv24RGB(7, y), Grey(c.rowsCopied ? expected[y] : static_cast<uint8_t>(y)))
            << "row " << y;
    EXPECT_EQ(dest->GetPixels_cv24RGB(7, 6), Grey(6));
}

const RepeatCase kRepeatCases[] = {
    {cv24RGB, true, true}, {cv24RGB, false, false}, {cv32RGB, true, true},
    {cv1g, true, true},    {cv8g, true, false},     {cv48RGB, true, false},
};

INSTANTIATE_TEST_SUITE_P(Formats, RenderRowRepetition, testing::ValuesIn(kRepeatCases));

class RenderPlaces : public BitmapTest, public testing::WithParamInterface<TPlace>
{
};

// Rows are reached one by one through the picture, whatever layout holds them.
TEST_P(RenderPlaces, SourceAndDestinationInAnyPlaceGiveTheSameBytes)
{
    auto reference = CoordinatePicture(9, 7);
    TCVBitmap source;
    AllocateIn(source, GetParam(), 9, 7, cv24RGB);
    TCVBitmap dest;
    AllocateIn(dest, GetParam(), 12, 10, cv24RGB);
    ASSERT_TRUE(IsIn(source, GetParam()));
    ASSERT_TRUE(IsIn(dest, GetParam()));
    dest.Fill(0);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x)
            source.SetPixels_cv24RGB(x, y, reference->GetPixels_cv24RGB(x, y));
    auto expected = MakeFilled(12, 10, Grey(0));
    const TCVDataAccess access = source.GetAccess();
    for (const TDraw& d : {TDraw{1, 2, 9, 7, 0, 0, 9, 7}, TDraw{0, 0, 12, 10, 2, 1, 5, 4}}) {
        Draw(source, dest, d);
        Draw(*reference, *expected, d);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 12; ++x)
                ASSERT_EQ(dest.GetPixels_cv24RGB(x, y), expected->GetPixels_cv24RGB(x, y)) << x << ", " << y;
    }
    EXPECT_EQ(source.GetAccess(), access); // narrowed to reading during each call only
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, RenderPlaces,
                         testing::Values(TPlace::Memory, TPlace::Fragments, TPlace::File, TPlace::Wrapped),
                         [](const testing::TestParamInfo<TPlace>& info) { return PlaceName(info.param); });

TEST(RenderDestination, OnlyA24BitDestinationIsDrawnInto)
{
    auto source = MakeFilled(4, 4, Grey(9));
    auto grey = MakePicture(4, 4, cv8g);
    grey->Fill(200);
    Draw(*source, *grey, OneToOne(4, 4));
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(grey->GetPixels_cv8(x, 3), 200);

    TCVBitmap empty;
    auto dest = MakeFilled(4, 4, kUntouched);
    Draw(empty, *dest, OneToOne(4, 4));
    EXPECT_EQ(dest->GetPixels_cv24RGB(0, 0), kUntouched);
}

TEST(RenderDestination, ClassLibraryBitmapReceivesTheRowsTopDown)
{
    auto source = CoordinatePicture(5, 4);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(5, 4);
    source->RenderToTBitmapEx(bitmap, 0, 0, 5, 4, 0, 0, 5, 4, 255, rfNone, cvlNormal);
    const uint8_t* row = bitmap.ScanLine(3);
    EXPECT_EQ(row[2 * 3 + 0], 2);
    EXPECT_EQ(row[2 * 3 + 1], 3);
    EXPECT_EQ(row[2 * 3 + 2], 100);

    TBitmap deep;
    deep.SetPixelFormat(pf32bit);
    deep.SetSize(5, 4);
    source->RenderToTBitmapEx(deep, 0, 0, 5, 4, 0, 0, 5, 4, 255, rfNone, cvlNormal);
    EXPECT_EQ(deep.ScanLine(3)[8], 0);
}

// Each call renders through a wrapper of the destination; wrappers made once serve every later call, whatever
// its size, without asking the system for its memory status again.
TEST(RenderDestination, LaterCallsReuseTheirWrappersForAnyDestination)
{
    static int asked = 0;
    asked = 0;
    qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> {
        ++asked;
        return std::nullopt;
    });
    auto source = CoordinatePicture(5, 4);
    const auto render = [&](TBitmap& b) {
        source->RenderToTBitmapEx(b, 0, 0, b.GetWidth(), b.GetHeight(), 1, 1, b.GetWidth(), b.GetHeight(), 255, rfNone,
                                  cvlNormal);
    };
    TBitmap wide, small;
    wide.SetPixelFormat(pf24bit);
    wide.SetSize(4, 3);
    small.SetPixelFormat(pf24bit);
    small.SetSize(2, 2);
    render(wide);
    const int first = asked;
    for (TBitmap* b : {&small, &wide, &small}) {
        std::fill(b->ScanLine(0), b->ScanLine(0) + 3, 0xEE);
        render(*b);
        const uint8_t* last = b->ScanLine(b->GetHeight() - 1) + 3 * (b->GetWidth() - 1);
        EXPECT_EQ(b->ScanLine(0)[0], 1) << b->GetWidth();
        EXPECT_EQ(last[0], b->GetWidth());
        EXPECT_EQ(last[1], b->GetHeight());
        EXPECT_EQ(last[2], 100);
    }
    EXPECT_EQ(asked, first);
    qm::SetMemoryStatusQuery(nullptr);
}

} // namespace
} // namespace qm::test

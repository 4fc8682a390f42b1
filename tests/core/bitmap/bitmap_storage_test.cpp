// TCVBitmap storage: every format in every place, moves between places, the place rules and row addressing.
#include "tests/core/bitmap_test_util.h"

#include "core/bitmap/palette.h"
#include "platform/base/temp_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include <sys/mman.h>
#include <sys/vfs.h>

namespace qm::test {
namespace {

// ---------------------------------------------------------------------------------------------------------------
// The format matrix: each format made in each place, moved through every other place and back.

using FormatPlace = std::tuple<TCVPixelFormat, TPlace>;

// Gives each test a pair of format and place, and one picture size that the tests share.
class BitmapPlaces : public BitmapTest, public testing::WithParamInterface<FormatPlace>
{
protected:
    TCVPixelFormat Format() const { return std::get<0>(GetParam()); }
    TPlace Place() const { return std::get<1>(GetParam()); }
    // 7 rows, so that four fragments hold 2, 2, 2 and 1 rows; 13 columns leave alignment bytes in most formats.
    static constexpr int32_t kWidth = 13;
    static constexpr int32_t kHeight = 7;
};

// GoogleTest wants unique names made of letters, digits and underscores, so format and place are
// joined with an underscore.
std::string FormatPlaceName(const testing::TestParamInfo<FormatPlace>& info)
{
    return FormatName(std::get<0>(info.param)) + "_" + PlaceName(std::get<1>(info.param));
}

// Builds the cross product of formats and places, leaving out the wrapped place for formats that
// it cannot hold.
std::vector<FormatPlace> AllFormatPlaces()
{
    std::vector<FormatPlace> cases;
    for (TCVPixelFormat f : kAllFormats)
        for (TPlace p : {TPlace::Memory, TPlace::Fragments, TPlace::File, TPlace::Wrapped})
            if (p != TPlace::Wrapped || WrappedHolds(f)) // the others are refused there (tested below)
                cases.emplace_back(f, p);
    return cases;
}

} // namespace

// Writes a pattern, a palette entry and one alpha value, then moves the picture along a route and
// checks all of them after each stop. A loss is thus reported at the move that caused it.
TEST_P(BitmapPlaces, PixelsSurviveEveryMoveByteForByte)
{
    TCVBitmap b;
    AllocateIn(b, Place(), kWidth, kHeight, Format());
    ASSERT_FALSE(b.IsEmpty());
    ASSERT_TRUE(IsIn(b, Place()));
    EXPECT_EQ(b.GetPixelFormat(), Format());
    // Rows are padded to 32 bits: 13 pixels of cv24RGB take 39 bytes and are stored in 40.
    EXPECT_EQ(b.GetRowLen(), CVBitmapRowLen(kWidth, qm::BitCountOf(Format()), 32));
    WritePattern(b, 5);
    if (Format() == cv8p)
        b.SetPalette(200, TRGB{1, 2, 3});
    b.GetAlphaChannel()->GetScanLine(3)[4] = 77;

    std::vector<TPlace> route = {TPlace::Memory, TPlace::Fragments, TPlace::File};
    if (WrappedHolds(Format()))
        route.push_back(TPlace::Wrapped);
    // Ends the route where the picture started. The last two stops may be the same place, for
    // example a file picture in a format that cannot be wrapped, so a move to the current place
    // has to be harmless.
    route.push_back(Place());
    for (TPlace to : route) {
        SCOPED_TRACE(PlaceName(to));
        MoveTo(b, to);
        ASSERT_TRUE(IsIn(b, to));
        EXPECT_EQ(b.GetPixelFormat(), Format());
        EXPECT_EQ(b.GetWidth(), kWidth);
        EXPECT_TRUE(HasPattern(b, 5));
        ASSERT_TRUE(b.GetHasAlphaChannel());
        EXPECT_EQ(b.GetAlpha(4, 3), 77);
        // This alpha value was never set, so it has to keep the opaque default through each move.
        EXPECT_EQ(b.GetAlpha(0, 0), 255);
        if (Format() == cv8p) {
            EXPECT_EQ(b.GetPaletteLen(), 256);
            EXPECT_EQ(b.GetPalette(200).b, 1);
            EXPECT_EQ(b.GetPalette(200).r, 3);
        }
    }
}

TEST_P(BitmapPlaces, RowsStayValidAndHaveOneStrideExceptAcrossFragments)
{
    TCVBitmap b;
    AllocateIn(b, Place(), kWidth, kHeight, Format());
    ASSERT_FALSE(b.IsEmpty());
    // Every row address handed out stays usable while others are asked for (file rows too).
    std::vector<uint8_t*> rows;
    // All row addresses are collected first, then written through, then read back. If asking for a
    // later row invalidated an earlier address, one of the values y + 1 would be missing.
    for (int32_t y = 0; y < kHeight; ++y)
        rows.push_back(b.GetRow(y));
    for (int32_t y = 0; y < kHeight; ++y)
        rows[static_cast<size_t>(y)][0] = static_cast<uint8_t>(y + 1);
    for (int32_t y = 0; y < kHeight; ++y) {
        EXPECT_EQ(b.GetScanLine(y)[0], y + 1);
        // Pairs with the GetRow call made for the same row above.
        b.FreeRow(y);
    }
    // The stride is signed and optional: negative when row 0 has the highest address, and without
    // a value when rows lie in separate blocks and no single step leads from each one to the next.
    const std::optional<int64_t> stride = b.GetRowStride();
    switch (Place()) {
    case TPlace::Memory:
        EXPECT_EQ(stride, -b.GetRowLen()); // bottom-up: the last row first
        break;
    case TPlace::Fragments:
        EXPECT_FALSE(stride.has_value());
        // Seven rows at two per fragment need four fragments, the last of them holding one row.
        EXPECT_EQ(b.GetFragmentCount(), 4);
        EXPECT_EQ(b.GetFragmentRows(), 2);
        break;
    default:
        EXPECT_EQ(stride, b.GetRowLen()); // top-down
    }
}

TEST_P(BitmapPlaces, AssignCopiesEverythingIntoAnyPlace)
{
    TCVBitmap source;
    AllocateIn(source, Place(), kWidth, kHeight, Format());
    ASSERT_EQ(source.GetPixelFormat(), Format());
    WritePattern(source, 9);
    if (Format() == cv8p)
        source.SetPalette(7, TRGB{9, 8, 7});
    source.SetAlpha(2, 2, 0);
    source.SetDitherMethod(cvOrdered);
    for (TPlace target : {TPlace::Memory, TPlace::Fragments, TPlace::File, TPlace::Wrapped}) {
        if (target == TPlace::Wrapped && !WrappedHolds(Format()))
            continue;
        SCOPED_TRACE(PlaceName(target));
        TCVBitmap copy;
        // The target starts with another size and format, so Assign has to allocate anew and still
        // end up in the same place.
        AllocateIn(copy, target, 2, 2, cv8g);
        // A limit of 0 makes the allocation inside Assign use fragments. The default, -1, is put
        // back before the assertion, which would leave the test on failure with the limit still in
        // force.
        qm::SetPixelBlockLimit(target == TPlace::Fragments ? 0 : -1);
        copy.Assign(&source);
        qm::SetPixelBlockLimit(-1);
        ASSERT_TRUE(IsIn(copy, target));
        EXPECT_EQ(copy.GetPixelFormat(), Format());
        EXPECT_TRUE(HasPattern(copy, 9));
        EXPECT_EQ(copy.GetAlpha(2, 2), 0);
        EXPECT_EQ(copy.GetAlpha(3, 2), 255);
        EXPECT_EQ(copy.GetDitherMethod(), cvOrdered);
        if (Format() == cv8p) {
            EXPECT_EQ(copy.GetPalette(7).r, 7);
        }

        TCVBitmap image;
        AllocateIn(image, target, 3, 3, cv8g);
        image.GetAlphaChannel()->GetScanLine(1)[1] = 9;
        // In contrast to Assign, this takes the format and the pixels only: the 3 x 3 alpha
        // channel with its value 9 and the target's own dither method remain.
        image.AssignImage(source);
        EXPECT_EQ(image.GetPixelFormat(), Format());
        EXPECT_TRUE(HasPattern(image, 9));
        EXPECT_EQ(image.GetAlphaChannel()->GetWidth(), 3) << "AssignImage keeps its own alpha channel";
        EXPECT_EQ(image.GetAlpha(1, 1), 9);
        EXPECT_EQ(image.GetDitherMethod(), cvThreshold);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, BitmapPlaces, testing::ValuesIn(AllFormatPlaces()), FormatPlaceName);

// ---------------------------------------------------------------------------------------------------------------
// The place rules.

using BitmapStorage = BitmapTest;

TEST_F(BitmapStorage, SizeAgainstMinFileSizeChoosesThePlace)
{
    struct Case
    {
        TCVLocation start;
        int64_t minFileSize;
        TCVLocation expected;
    };
    // A 10 x 10 cv8g picture takes 120 bytes.
    const Case cases[] = {
        {cvFile, 0, cvFile},     {cvMemory, 0, cvFile},     // every picture goes to a file
        {cvFile, 121, cvMemory}, {cvMemory, 119, cvFile},   // smaller or larger than the threshold
        {cvFile, 120, cvFile},   {cvMemory, 120, cvMemory}, // at the threshold the place stays
    };
    for (const Case& c : cases) {
        TCVBitmap b;
        b.SetLocation(c.start);
        b.SetMinFileSize(c.minFileSize);
        ASSERT_TRUE(b.Allocate(10, 10, cv8g));
        EXPECT_EQ(b.GetLocation(), c.expected) << "start " << int{c.start} << " threshold " << c.minFileSize;
    }
}

TEST_F(BitmapStorage, RefusedFileFallsBackToMemory)
{
    // With no free disk space reported, the file that a threshold of 0 asks for cannot be made.
    // Allocate still has to succeed, with the picture in memory.
    qm::SetDiskFreeQuery([](const std::string&) -> std::optional<uint64_t> { return 0; });
    TCVBitmap b;
    b.SetMinFileSize(0);
    ASSERT_TRUE(b.Allocate(10, 10, cv24RGB));
    EXPECT_EQ(b.GetLocation(), cvMemory);
}

TEST_F(BitmapStorage, DefaultMinFileSizeIsPhysicalMemoryOverOnePointThree)
{
    // 8589934592 / 1.3 is 6607641993.8, cut to a whole number. If the memory status cannot be
    // read, the default is 33554432 bytes, and a CVDefMinFileSize that is set goes before both.
    qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> { return qm::TMemoryStatus{8589934592, 1}; });
    EXPECT_EQ(TCVBitmap().GetMinFileSize(), 6607641993);
    qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> { return std::nullopt; });
    EXPECT_EQ(TCVBitmap().GetMinFileSize(), 33554432);
    CVDefMinFileSize = 1000;
    EXPECT_EQ(TCVBitmap().GetMinFileSize(), 1000);
    // The variable is global, so it is set back to -1 for the tests that follow.
    CVDefMinFileSize = -1;
}

TEST_F(BitmapStorage, MemoryStatusIsReadWhenTheDefaultIsFirstNeeded)
{
    // Bitmaps made in a paint never place storage by size: making one must not read the memory status.
    static int reads = 0;
    // The counter is static so that a lambda without captures can reach it, and keeps its value if
    // the test is repeated in one process; hence the reset.
    reads = 0;
    qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> {
        ++reads;
        return qm::TMemoryStatus{1300, 1};
    });
    TCVBitmap b;
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(b.GetMinFileSize(), 1000);
    EXPECT_EQ(reads, 1);
    // The default the first allocation places by sticks: a later memory status changes nothing for this bitmap.
    b.SetLocation(cvMemory);
    // The picture takes 10 rows of 32 bytes, 320 in all, which is below the threshold of 1000, so
    // it stays in memory.
    ASSERT_TRUE(b.Allocate(10, 10, cv24RGB));
    EXPECT_EQ(b.GetLocation(), cvMemory);
    // A fresh reading would give 13 / 1.3 = 10; the bitmap must go on reporting 1000.
    qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> { return qm::TMemoryStatus{13, 1}; });
    EXPECT_EQ(b.GetMinFileSize(), 1000);
}

TEST_F(BitmapStorage, MemoryBlockIsAlignedAndBottomUp)
{
    for (TCVMemoryAllocator allocator : {cvmaVCL, cvmaSystem, cvmaAuto}) {
        TCVBitmap b;
        b.SetLocation(cvMemory);
        b.SetAllocator(allocator);
        ASSERT_TRUE(b.Allocate(5, 4, cv24RGB));
        uint8_t* last = b.GetScanLine(3);
        // Rows lie bottom-up, so the last row is the start of the block and the address to check
        // for alignment. Row 0 lies three row lengths of 16 bytes above it.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(last) % 64, 0u) << "allocator " << int{allocator};
        EXPECT_EQ(b.GetScanLine(0), last + 3 * b.GetRowLen());
    }
}

TEST_F(BitmapStorage, FragmentsGiveUpWhenTheyWouldOutgrowPhysicalMemory)
{
    // Every fragment is a separate request that the system may promise without having the memory.
    qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> { return qm::TMemoryStatus{1000, 1000}; });
    // Together with the block limit of 0 below, this closes the other ways out: no single block,
    // no file, and fragments for 10,000 bytes against 1000 bytes of physical memory.
    qm::SetDiskFreeQuery([](const std::string&) -> std::optional<uint64_t> { return 0; });
    qm::SetPixelBlockLimit(0);
    TCVBitmap b;
    b.SetLocation(cvMemory);
    // The largest possible threshold keeps the size rule from choosing a file, so the attempt
    // starts with memory.
    b.SetMinFileSize(std::numeric_limits<int64_t>::max());
    EXPECT_FALSE(b.Allocate(100, 100, cv8g));
    EXPECT_TRUE(b.IsEmpty());
    // Fragments obtained before giving up must have been released, not left behind in a bitmap
    // that calls itself empty.
    EXPECT_EQ(b.GetFragmentCount(), 0);
}

TEST_F(BitmapStorage, SetBitAlignmentRealignsMemoryPicturesOnly)
{
    TCVBitmap fresh;
    fresh.SetBitAlignment(8);
    EXPECT_EQ(fresh.GetBitAlignment(), 32) << "a new bitmap lives in cvFile and ignores the call";

    TCVBitmap b;
    AllocateIn(b, TPlace::Memory, 3, 2, cv8p);
    b.SetPalette(1, TRGB{4, 5, 6});
    b.GetScanLine(1)[2] = 1;
    b.SetAlpha(2, 1, 50);
    // The row shrinks from 4 bytes to 3, so row starts move and the pixels have to be copied row
    // by row; palette and alpha have to come along.
    b.SetBitAlignment(8);
    EXPECT_EQ(b.GetBitAlignment(), 8);
    EXPECT_EQ(b.GetRowLen(), 3);
    EXPECT_EQ(b.GetScanLine(1)[2], 1);
    EXPECT_EQ(b.GetPalette(1).g, 5) << "the palette moves with the rows";
    EXPECT_EQ(b.GetAlpha(2, 1), 50);

    TCVBitmap file;
    AllocateIn(file, TPlace::File, 3, 2, cv8g);
    file.SetBitAlignment(8);
    EXPECT_EQ(file.GetBitAlignment(), 32);
}

TEST_F(BitmapStorage, SwitchToHandsEverythingOverAndLeavesAnEmptyBitmap)
{
    TCVBitmap a;
    AllocateIn(a, TPlace::File, 4, 3, cv8p);
    a.SetPalette(3, TRGB{1, 1, 1});
    a.SetAlpha(0, 0, 10);
    WritePattern(a, 1);
    // Keeps the address from before the handover. Finding the same address in the target
    // afterwards shows that the storage itself changed hands.
    uint8_t* row = a.GetScanLine(2);
    TCVBitmap b;
    AllocateIn(b, TPlace::Memory, 9, 9, cv24RGB);
    // The target's own 9 x 9 picture is replaced, and its place changes from memory to file along
    // with the storage.
    a.SwitchTo(b);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetPixelFormat(), cvnull);
    EXPECT_FALSE(a.GetHasAlphaChannel());
    EXPECT_EQ(a.GetLocation(), cvFile) << "the place setting stays";
    EXPECT_TRUE(a.GetReallocPending());
    EXPECT_EQ(b.GetLocation(), cvFile);
    EXPECT_EQ(b.GetScanLine(2), row) << "nothing is copied";
    EXPECT_TRUE(HasPattern(b, 1));
    EXPECT_EQ(b.GetPalette(3).g, 1);
    EXPECT_EQ(b.GetAlpha(0, 0), 10);
}

// The picture stays where it is, whole, rather than going into a place that cannot hold it.
TEST_F(BitmapStorage, WrappedPlaceRefusesFormatsItCannotHold)
{
    for (TCVPixelFormat f : {cv32f, cvCMYK, cv48RGB, cvCIELab}) {
        TCVBitmap b;
        AllocateIn(b, TPlace::Memory, 4, 4, f);
        WritePattern(b, 3);
        b.SetLocation(cvTBitmap);
        EXPECT_EQ(b.GetLocation(), cvMemory) << FormatName(f);
        EXPECT_EQ(b.GetPixelFormat(), f);
        EXPECT_TRUE(HasPattern(b, 3)) << FormatName(f);
        // No class-library bitmap may be left over from the refused move.
        EXPECT_EQ(b.GetVclBitmap(), nullptr);
    }
}

TEST_F(BitmapStorage, Grey16MovedIntoAClassLibraryBitmapIsConvertedTo8BitGrey)
{
    TCVBitmap b;
    AllocateIn(b, TPlace::Memory, 3, 2, cv16g);
    b.SetPixels_cv16g(0, 0, 0x1234);
    b.SetPixels_cv16g(2, 1, 0xFF01);
    // The conversion keeps the high byte: 0x1234 becomes 0x12 and 0xFF01 becomes 0xFF.
    b.SetLocation(cvTBitmap);
    EXPECT_EQ(b.GetPixelFormat(), cv8g);
    EXPECT_EQ(b.GetVclBitmap()->GetPixelFormat(), pf8bit);
    EXPECT_EQ(b.GetPixels_cv8(0, 0), 0x12);
    EXPECT_EQ(b.GetPixels_cv8(2, 1), 0xFF);

    TCVBitmap wrapped;
    AllocateIn(wrapped, TPlace::Wrapped, 1, 1, cv8g);
    wrapped.Assign(&b);
    EXPECT_EQ(wrapped.GetPixels_cv8(0, 0), 0x12);
    TCVBitmap grey16;
    AllocateIn(grey16, TPlace::Memory, 1, 1, cv16g);
    grey16.SetPixels_cv16g(0, 0, 0xAB00);
    // AssignImage has to convert as well when the target is a wrapped bitmap: 0xAB00 arrives as
    // 0xAB.
    wrapped.AssignImage(grey16);
    EXPECT_EQ(wrapped.GetPixelFormat(), cv8g);
    EXPECT_EQ(wrapped.GetPixels_cv8(0, 0), 0xAB);
}

TEST_F(BitmapStorage, EncapsulatedMemoryIsReadInPlaceAndNeverFreed)
{
    // Two rows of three 1-byte pixels, each padded to 4 bytes.
    std::vector<uint8_t> buffer(2 * 4, 0);
    buffer[4] = 42; // second stored row: the top row, since the rows lie bottom-up
    {
        TCVBitmap b;
        b.EncapsulateMemory(buffer.data(), 3, 2, cv8g, true);
        EXPECT_TRUE(b.GetWrapsForeignMemory());
        EXPECT_EQ(b.GetLocation(), cvMemory);
        EXPECT_EQ(b.GetPixels_cv8(0, 0), 42);
        // Row 1 is the bottom row and is stored first, so column 2 lands in buffer[2].
        b.SetPixels_cv8(2, 1, 7);
    }
    // Read after the bitmap is gone: the write went straight into the buffer, and the buffer is
    // still there.
    EXPECT_EQ(buffer[2], 7);
    EXPECT_EQ(buffer[4], 42);
}

// Memory wrapped with its owner stays alive exactly as long as some bitmap's storage is that memory; the wrap keeps
// what the bitmap had besides its rows.
TEST_F(BitmapStorage, EncapsulatedMemoryKeepsItsOwnerForAsLongAsItIsTheStorage)
{
    // Wraps a new buffer, hands its ownership to the bitmap and returns a weak pointer. That
    // pointer expires as soon as the last owner lets go, which is what the checks below observe.
    const auto wrapped = [](TCVBitmap& Bitmap) {
        auto buffer = std::make_shared<std::vector<uint8_t>>(2 * 4, 5);
        const std::weak_ptr<std::vector<uint8_t>> watch = buffer;
        // The address is taken in a statement of its own, because the order in which arguments are
        // evaluated is unspecified and the move could empty the pointer first.
        uint8_t* data = buffer->data();
        Bitmap.EncapsulateMemory(data, 3, 2, cv8g, std::move(buffer));
        return watch;
    };
    {
        TCVBitmap b;
        ASSERT_TRUE(b.Allocate(3, 2, cv8g));
        b.GetAlphaChannel();
        const auto owner = wrapped(b);
        EXPECT_FALSE(owner.expired());
        EXPECT_TRUE(b.GetWrapsForeignMemory());
        EXPECT_TRUE(b.GetHasAlphaChannel()) << "the alpha channel stays";
        EXPECT_EQ(b.GetPixels_cv8(1, 1), 5);

        TCVBitmap taker;
        // The buffer must pass from one bitmap to the other without an interval in which nobody
        // owns it.
        b.SwitchTo(taker);
        EXPECT_FALSE(owner.expired()) << "handed on with the storage";
        EXPECT_EQ(taker.GetPixels_cv8(1, 1), 5);
        taker.FreeImage(true);
        EXPECT_TRUE(owner.expired());
    }
    // Each way the storage is replaced lets the owner go.
    const std::pair<const char*, std::function<void(TCVBitmap&)>> replacements[] = {
        {"an allocation of another size", [](TCVBitmap& b) { b.Allocate(4, 4, cv8g); }},
        {"another wrap without owner",
         [](TCVBitmap& b) {
             // Static, so that the memory outlives the bitmap that wraps it without owning it.
             // Eight bytes are two rows of 4.
             static uint8_t other[8];
             b.EncapsulateMemory(other, 3, 2, cv8g, false);
         }},
        {"a place change", [](TCVBitmap& b) { b.SetLocation(cvFile); }},
    };
    for (const auto& [what, replace] : replacements) {
        SCOPED_TRACE(what);
        TCVBitmap b;
        const auto owner = wrapped(b);
        replace(b);
        EXPECT_TRUE(owner.expired());
    }
    // Declared outside the block so that it can be asked after the bitmap has been destroyed.
    std::weak_ptr<std::vector<uint8_t>> owner;
    {
        TCVBitmap b;
        owner = wrapped(b);
    }
    EXPECT_TRUE(owner.expired()) << "the bitmap's end";
}

TEST_F(BitmapStorage, EncapsulatedClassLibraryBitmapIsWrappedAndLeftToItsOwner)
{
    TBitmap classBitmap;
    classBitmap.SetPixelFormat(pf24bit);
    classBitmap.SetSize(4, 3);
    classBitmap.ScanLine(0)[2] = 200; // red of the top-left pixel
    {
        TCVBitmap b;
        b.EncapsulateTBitmap(&classBitmap, true);
        EXPECT_TRUE(b.GetWrapsForeignBitmap());
        EXPECT_EQ(b.GetPixelFormat(), cv24RGB);
        EXPECT_EQ(b.GetPixels_cv24RGB(0, 0).r, 200);
        EXPECT_EQ(b.GetScanLine(0), classBitmap.ScanLine(0)) << "row 0 is the wrapped bitmap's top row";
        b.SetPixels_cv24RGB(3, 2, TRGB{1, 2, 3});

        // The owner changes the bitmap: the next query follows it.
        classBitmap.SetPixelFormat(pf8bit);
        // The standard 8-bit table is not grey, so the ramp has to be written before the picture
        // is asked again and expected to report cv8g.
        CVSetGrayPalette(classBitmap);
        EXPECT_EQ(b.GetPixelFormat(), cv8g);
        EXPECT_EQ(b.GetRowLen(), 4);
        EXPECT_EQ(b.GetScanLine(2), classBitmap.ScanLine(2));
    }
    // The class bitmap is still usable after the wrapping bitmap has ended.
    EXPECT_EQ(classBitmap.GetWidth(), 4);
}

TEST_F(BitmapStorage, WrappedBitmapOfAnotherDepthIsConvertedTo24Bits)
{
    TBitmap classBitmap;
    classBitmap.SetPixelFormat(pf16bit);
    classBitmap.SetSize(5, 2);
    // Pixels take 2 bytes, so pixel 4 starts at byte 8.
    classBitmap.ScanLine(1)[8] = 0xFF; // pixel 4 of the bottom row: 0xFFFF
    classBitmap.ScanLine(1)[9] = 0xFF;
    TCVBitmap b;
    b.EncapsulateTBitmap(&classBitmap, true);
    EXPECT_EQ(b.GetPixelFormat(), cv24RGB);
    // The conversion happens in the wrapped bitmap itself, so its owner sees the new format too.
    EXPECT_EQ(classBitmap.GetPixelFormat(), pf24bit);
    // 252 is 63 * 4: the largest 6-bit green is moved up with zeros in the low bits, so full green
    // does not become 255.
    EXPECT_EQ(b.GetPixels_cv24RGB(4, 1).g, 252);
}

TEST_F(BitmapStorage, ResynchronisedAlphaChannelOfANewSizeIsOpaque)
{
    TBitmap classBitmap;
    classBitmap.SetPixelFormat(pf32bit);
    classBitmap.SetSize(2, 2);
    TCVBitmap b;
    b.EncapsulateTBitmap(&classBitmap, true);
    // One transparent pixel in the old 2 x 2 channel. After the size change it must not show
    // through: the channel is opaque throughout, (1, 1) included.
    b.SetAlpha(1, 1, 0);
    classBitmap.SetSize(5, 3);
    // Asking for the width makes the picture notice the new size before the alpha channel is
    // fetched.
    EXPECT_EQ(b.GetWidth(), 5);
    TCVBitmap* alpha = b.GetAlphaChannel();
    ASSERT_EQ(alpha->GetWidth(), 5);
    ASSERT_EQ(alpha->GetHeight(), 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(b.GetAlpha(x, y), 255) << x << "," << y;
}

TEST_F(BitmapStorage, WrappedPaletteFollowsTheClassLibraryColourTable)
{
    TCVBitmap b;
    AllocateIn(b, TPlace::Wrapped, 2, 2, cv8p);
    ASSERT_EQ(b.GetPixelFormat(), cv8p);
    b.SetPalette(5, TRGB{10, 20, 30});
    TRGBQuad entry;
    // Reading the entry from the class-library bitmap shows that SetPalette wrote through to its
    // colour table, in the same blue, green, red order.
    ASSERT_EQ(b.GetVclBitmap()->GetColorTable(5, 1, &entry), 1u);
    EXPECT_EQ(entry, (TRGBQuad{10, 20, 30, 0}));
    const TRGBQuad changed{1, 2, 3, 0};
    // Now the other direction: the table is changed without the picture's knowledge, and the next
    // queries must show entry 9 as changed and entry 5 as it was.
    b.GetVclBitmap()->SetColorTable(9, 1, &changed);
    EXPECT_EQ(b.GetPixelFormat(), cv8p);
    EXPECT_EQ(b.GetPalette(9).r, 3);
    EXPECT_EQ(b.GetPalette(5).r, 30);
}

TEST_F(BitmapStorage, CanvasAlphaMovesThePictureIntoAGreyClassLibraryBitmap)
{
    TCVBitmap b;
    AllocateIn(b, TPlace::Memory, 2, 1, cv24RGB);
    b.SetPixels_cv24RGB(0, 0, TRGB{0, 0, 255});
    b.SetPixels_cv24RGB(1, 0, TRGB{255, 255, 255});
    b.SetCanvasCurrentAlpha(128);
    EXPECT_EQ(b.GetCanvasCurrentAlpha(), 128);
    EXPECT_EQ(b.GetLocation(), cvTBitmap);
    EXPECT_EQ(b.GetPixelFormat(), cv8g);
    EXPECT_TRUE(CVIsGrayPalette(*b.GetVclBitmap()));
    // Pure red becomes 53, about 21 percent of 255, while white stays 255.
    EXPECT_EQ(b.GetPixels_cv8(0, 0), 53);
    EXPECT_EQ(b.GetPixels_cv8(1, 0), 255);
}

// ---------------------------------------------------------------------------------------------------------------
// Offsets past 2 and 4 GB.

TEST_F(BitmapStorage, MemoryRowOffsetsPastFourGigabytesAreExact)
{
    // Address space only: rows are computed, never touched.
    constexpr int32_t kWidth = 100000;
    constexpr int32_t kHeight = 20000; // 6,000,000,000 bytes of cv24RGB
    // A row of 100000 three-byte pixels is 300000 bytes, already a multiple of 4, so no padding
    // enters the sums below.
    const int64_t size = CVBitmapRowLen(kWidth, 24, 32) * kHeight;
    // PROT_NONE makes any access to the range fault, so the test would crash if wrapping the
    // memory or computing a row address touched it.
    void* reserved =
        mmap(nullptr, static_cast<size_t>(size), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED)
        GTEST_SKIP() << "no address space for the reservation";
    auto* base = static_cast<uint8_t*>(reserved);
    {
        TCVBitmap b;
        b.EncapsulateMemory(base, kWidth, kHeight, cv24RGB, true);
        EXPECT_EQ(b.GetScanLine(kHeight - 1), base);
        // 19999 * 300000 = 5,999,700,000, which does not fit in 32 bits; hence the int64_t in the
        // expected value.
        EXPECT_EQ(b.GetScanLine(0) - base, int64_t{kHeight - 1} * 300000);
        // The difference of two TRGB pointers counts pixels, not bytes, so the byte offset is
        // divided by 3.
        EXPECT_EQ(b.GetPPixels_cv24RGB(kWidth - 1, 0) - reinterpret_cast<TRGB*>(base),
                  (int64_t{kHeight - 1} * 300000) / 3 + kWidth - 1);
    }
    // The mapping belongs to the test and is released after the bitmap's scope has closed.
    munmap(reserved, static_cast<size_t>(size));
}

TEST_F(BitmapStorage, FileBackedPicturePastFourGigabytesWorksLikeASmallOne)
{
    constexpr int32_t kSide = 70000; // 4,900,000,000 bytes of cv8g
    const int64_t size = CVBitmapRowLen(kSide, 8, 32) * kSide;
    struct statfs fs = {};
    // The check asks for the size of the picture plus 1,000,000,000 bytes of spare room, so the
    // test does not fill the disk.
    const auto free = qm::QueryDiskFree(FFolder.Prefix());
    if (statfs(FFolder.Path().c_str(), &fs) != 0 || fs.f_type == 0x01021994 /* tmpfs: the reservation takes memory */ ||
        !free || *free < static_cast<uint64_t>(size) + 1000000000)
        GTEST_SKIP() << "the temporary folder cannot hold a 4.9 GB file cheaply";
    TCVBitmap b;
    b.SetMinFileSize(0);
    ASSERT_TRUE(b.Allocate(kSide, kSide, cv8g));
    ASSERT_EQ(b.GetLocation(), cvFile);
    // The two writes touch the last and the first byte of the picture. An offset cut to 32 bits
    // would send the first one elsewhere.
    b.SetPixels_cv8(kSide - 1, kSide - 1, 200);
    b.SetPixels_cv8(0, 0, 100);
    EXPECT_EQ(b.GetScanLine(kSide - 1) - b.GetScanLine(0), int64_t{kSide - 1} * kSide);
    EXPECT_EQ(b.GetRowStride(), kSide);
    EXPECT_EQ(b.GetPixels_cv8(kSide - 1, kSide - 1), 200);
    EXPECT_EQ(b.GetPixels_cv8(0, 0), 100);
    // A pixel that was never written reads 0, even in the last row.
    EXPECT_EQ(b.GetPixels_cv8(5, kSide - 1), 0);
}

TEST_F(BitmapStorage, WrappedBitmapWithoutColumnsHasNoRows)
{
    TBitmap classBitmap;
    classBitmap.SetPixelFormat(pf24bit);
    // Without columns the picture is empty and has no stride, yet its five rows are still reported
    // as the height.
    classBitmap.SetSize(0, 5);
    TCVBitmap b;
    b.EncapsulateTBitmap(&classBitmap, true);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetHeight(), 5);
    EXPECT_FALSE(b.GetRowStride().has_value());
}

TEST_F(BitmapStorage, LeavingTheWrappedPlaceTakesTheBitmapAsItIsNow)
{
    TBitmap classBitmap;
    classBitmap.SetPixelFormat(pf24bit);
    classBitmap.SetSize(2, 2);
    TCVBitmap b;
    b.EncapsulateTBitmap(&classBitmap, true);
    classBitmap.SetSize(3, 4); // changed by its owner; nobody has asked the picture since
    // Byte 8 is the red of pixel 2 in the bottom row, a pixel that the 2 x 2 bitmap did not have.
    classBitmap.ScanLine(3)[8] = 66;
    // The move must look at the wrapped bitmap again before copying; with the size remembered from
    // the wrap it would take 2 x 2 pixels and miss the new ones.
    b.SetLocation(cvMemory);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.GetHeight(), 4);
    EXPECT_EQ(b.GetPixels_cv24RGB(2, 3).r, 66);
    EXPECT_EQ(classBitmap.GetWidth(), 3) << "the owner's bitmap is left alone";
}

} // namespace qm::test

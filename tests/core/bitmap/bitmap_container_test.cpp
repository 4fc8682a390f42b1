// TCVBitmap as a container: defaults, row lengths, allocation, palette, alpha channel, Full and copies.
#include "tests/core/bitmap_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace qm::test {

using BitmapContainer = BitmapTest;

TEST_F(BitmapContainer, NewBitmapHasTheDocumentedDefaults)
{
    TCVBitmap b;
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetPixelFormat(), cvnull);
    EXPECT_EQ(b.GetLocation(), cvFile);
    EXPECT_EQ(b.GetBitAlignment(), 32);
    EXPECT_EQ(b.GetDitherMethod(), cvThreshold);
    EXPECT_EQ(b.GetPaletteColors(), 256);
    EXPECT_EQ(b.GetCanvasCurrentAlpha(), -1);
    EXPECT_EQ(b.GetAllocator(), cvmaAuto);
    // A new bitmap starts with a reallocation pending, the same state Assign leaves behind further
    // down.
    EXPECT_TRUE(b.GetReallocPending());
    EXPECT_FALSE(b.GetFull());
    EXPECT_FALSE(b.GetServesAsAlpha());
    // This query only looks. GetAlphaChannel and GetAlpha create the channel when there is none,
    // so using them here would change what is being tested.
    EXPECT_FALSE(b.GetHasAlphaChannel());
    EXPECT_EQ(b.GetPaletteLen(), 0);
    EXPECT_EQ(b.GetAccess(), (TCVDataAccess{cvdRead, cvdWrite}));
    EXPECT_EQ(b.GetUndoLayer(), 0);
    EXPECT_EQ(b.GetRenderBlack(), 0.0);
    EXPECT_EQ(b.GetRenderWhite(), 0.0);
    EXPECT_EQ(b.GetRenderContrast(), 0);
    EXPECT_FALSE(b.GetChannelOffsetActive());
    EXPECT_EQ(b.GetFragmentCount(), 0);
}

TEST(TCVBitmap, ChannelOffsetsOutsideTheFourChannelsAreIgnored)
{
    TCVBitmap b;
    b.SetChannelOffset(2, 40);
    // An index outside 0 to 3 is dropped without an error, and reading it gives 0 rather than the
    // 99 written here. The flag checked at the end is on because of channel 2.
    b.SetChannelOffset(4, 99);
    b.SetChannelOffset(-1, 99);
    EXPECT_EQ(b.GetChannelOffset(2), 40);
    EXPECT_EQ(b.GetChannelOffset(4), 0);
    EXPECT_EQ(b.GetChannelOffset(-1), 0);
    EXPECT_TRUE(b.GetChannelOffsetActive());
}

TEST(CVBitmapRowLen, FollowsTheAlignmentRule)
{
    struct Case
    {
        int64_t width;
        int32_t bits;
        int32_t alignment;
        int64_t rowLen;
    };
    // The row's bits are rounded up to a multiple of the alignment and given in bytes. 3 x 24 = 72
    // bits become 96 under 32-bit alignment, 12 bytes, but stay 72 under 8, 9 bytes. 5 x 8 = 40
    // bits become 48 under 16, 6 bytes. An alignment of 4 gives 0. In the last case the total
    // exceeds 32 bits, so the arithmetic has to be 64 bits wide throughout.
    const Case cases[] = {
        {3, 24, 32, 12}, {3, 24, 8, 9},  {33, 1, 32, 8},
        {33, 1, 8, 5},   {5, 8, 16, 6},  {5, 8, 4, 0},
        {1, 48, 64, 8},  {0, 24, 32, 0}, {2147483647, 48, 32, 12884901884}, // wider than 32 bits can count
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVBitmapRowLen(c.width, c.bits, c.alignment), c.rowLen)
            << c.width << " x " << c.bits << " / " << c.alignment;
}

TEST_F(BitmapContainer, SizeAndFormatFieldsFollowThePixelFormat)
{
    for (TCVPixelFormat f : kAllFormats) {
        // With three pixels many formats need filler bytes at the row's end, so the row length
        // differs from the plain pixel bytes: 12 against 9 for cv24RGB.
        TCVBitmap b(3, 2, f);
        EXPECT_EQ(b.GetBitCount(), qm::BitCountOf(f)) << FormatName(f);
        EXPECT_EQ(b.GetChannelCount(), qm::ChannelCountOf(f)) << FormatName(f);
        EXPECT_EQ(b.GetRowLen(), CVBitmapRowLen(3, qm::BitCountOf(f), 32)) << FormatName(f);
        EXPECT_EQ(b.GetPaletteLen(), f == cv8p ? 256 : 0) << FormatName(f);
    }
}

TEST_F(BitmapContainer, AllocateKeepsThePixelsUnlessAReallocationIsPending)
{
    TCVBitmap b(4, 4, cv8g);
    EXPECT_FALSE(b.GetReallocPending());
    b.SetPixels_cv8(1, 1, 99);
    b.GetAlphaChannel();
    // The row's address is kept to prove that the same block stays in use: equal pixel values
    // alone could also come from a copy.
    uint8_t* row = b.GetScanLine(1);
    EXPECT_TRUE(b.Allocate(4, 4, cv8g));
    EXPECT_EQ(b.GetScanLine(1), row);
    EXPECT_EQ(b.GetPixels_cv8(1, 1), 99);
    EXPECT_TRUE(b.GetHasAlphaChannel());

    TCVBitmap other(4, 4, cv8g);
    b.Assign(&other);
    // Assign leaves a reallocation pending, so the next Allocate builds the bitmap anew even
    // though size and format are unchanged. Pointers to rows or to the alpha channel must not be
    // kept across it.
    EXPECT_TRUE(b.GetReallocPending());
    EXPECT_TRUE(b.Allocate(4, 4, cv8g));
    EXPECT_FALSE(b.GetHasAlphaChannel()) << "a reallocation frees the alpha channel";
}

TEST_F(BitmapContainer, FailedAllocationLeavesTheBitmapEmpty)
{
    TCVBitmap b(4, 4, cv24RGB);
    // A refused direct Allocate loses the old 4 x 4 picture, unlike a refused Assign further down.
    // The second width is tried on a bitmap that is already empty and must behave the same.
    for (int32_t w : {0, -1}) {
        EXPECT_FALSE(b.Allocate(w, 4, cv24RGB));
        EXPECT_TRUE(b.IsEmpty());
        EXPECT_EQ(b.GetWidth(), 0);
        EXPECT_EQ(b.GetHeight(), 0);
    }
    EXPECT_FALSE(b.Allocate(4, 4, cvnull));
    // A size whose bytes do not fit 64 bits.
    EXPECT_FALSE(b.Allocate(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), cv48RGB));
    EXPECT_TRUE(b.IsEmpty());
}

TEST_F(BitmapContainer, FreeImageKeepsFormatAndPlace)
{
    TCVBitmap b;
    b.SetLocation(cvMemory);
    b.Allocate(4, 4, cv8p);
    b.GetAlphaChannel();
    // The argument decides about the alpha channel only. Pixels and palette go either way, while
    // format and location stay for the next allocation. The second call shows that a bitmap
    // without pixels can still give up its channel.
    b.FreeImage(false);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetPaletteLen(), 0);
    EXPECT_EQ(b.GetPixelFormat(), cv8p);
    EXPECT_EQ(b.GetLocation(), cvMemory);
    EXPECT_TRUE(b.GetHasAlphaChannel());
    b.FreeImage(true);
    EXPECT_FALSE(b.GetHasAlphaChannel());
}

TEST_F(BitmapContainer, PaletteIgnoresIndicesOutsideIt)
{
    TCVBitmap b(2, 2, cv8p);
    b.SetPalette(255, TRGB{1, 2, 3});
    // Entries 256 and -1 are just outside the 256 entries. Writes there are dropped, and reads
    // give a zero colour instead of the 9 written.
    b.SetPalette(256, TRGB{9, 9, 9});
    b.SetPalette(-1, TRGB{9, 9, 9});
    EXPECT_EQ(b.GetPalette(255).b, 1);
    EXPECT_EQ(b.GetPalette(256).b, 0);
    EXPECT_EQ(b.GetPalette(-1).r, 0);

    TCVBitmap grey(2, 2, cv8g);
    grey.SetPalette(0, TRGB{5, 5, 5});
    EXPECT_EQ(grey.GetPalette(0).b, 0) << "a picture without palette keeps none";
}

TEST_F(BitmapContainer, CopyPaletteToReplacesTheTargetsPalette)
{
    TCVBitmap source(2, 2, cv8p);
    source.SetPalette(3, TRGB{7, 8, 9});
    // The number of colours in use is kept apart from the palette's length: setting 16 leaves all
    // 256 entries in place, and both values reach the target.
    source.SetPaletteColors(16);
    TCVBitmap target(2, 2, cv8g);
    source.CopyPaletteTo(&target);
    EXPECT_EQ(target.GetPaletteLen(), 256);
    EXPECT_EQ(target.GetPaletteColors(), 16);
    EXPECT_EQ(target.GetPalette(3).g, 8);

    TCVBitmap none(2, 2, cv24RGB);
    // Copying from a picture without a palette is not a no-op: it removes the target's palette and
    // sets its colour count back to 256.
    none.CopyPaletteTo(&target);
    EXPECT_EQ(target.GetPaletteLen(), 0);
    EXPECT_EQ(target.GetPaletteColors(), 256);
}

TEST_F(BitmapContainer, AlphaChannelIsCreatedOpaqueOnFirstRequest)
{
    TCVBitmap b(3, 2, cv24RGB);
    // Reading one alpha value is enough to create the whole channel, filled with 255. A caller
    // that only wants to know whether there is a channel must ask GetHasAlphaChannel.
    EXPECT_EQ(b.GetAlpha(2, 1), 255);
    ASSERT_TRUE(b.GetHasAlphaChannel());
    TCVBitmap* alpha = b.GetAlphaChannel();
    EXPECT_TRUE(alpha->GetServesAsAlpha());
    EXPECT_EQ(alpha->GetPixelFormat(), cv8g);
    EXPECT_EQ(alpha->GetWidth(), 3);
    EXPECT_TRUE(alpha->GetFull());
    EXPECT_EQ(alpha->GetAlphaChannel(), nullptr) << "an alpha channel has none of its own";

    // The picture's own flag is set by hand so that its change can be seen. Writing 255 leaves the
    // channel full; writing 254 clears the flag of the channel and of the picture that owns it.
    b.SetFull(true);
    b.SetAlpha(0, 0, 255);
    EXPECT_TRUE(alpha->GetFull());
    b.SetAlpha(0, 0, 254);
    EXPECT_FALSE(alpha->GetFull());
    EXPECT_FALSE(b.GetFull());
    EXPECT_EQ(b.GetAlpha(0, 0), 254);

    TCVBitmap location(2, 2, cvTBitmap);
    EXPECT_NE(location.GetLocation(), cvTBitmap) << "alpha channels never live in a class-library bitmap";
}

TEST_F(BitmapContainer, SetAlphaChannelHandsThePreviousChannelBack)
{
    TCVBitmap b(2, 2, cv24RGB);
    b.SetAlpha(0, 0, 11);
    TCVBitmap* first = b.GetAlphaChannel();
    auto replacement = std::make_unique<TCVBitmap>(2, 2, cv8g);
    replacement->Fill(22);
    // Ownership moves both ways: the bitmap takes the new channel, and the caller receives the old
    // one as the very same object, checked through its address. The incoming bitmap is marked as
    // an alpha channel by the call.
    std::unique_ptr<TCVBitmap> previous = b.SetAlphaChannel(std::move(replacement));
    ASSERT_EQ(previous.get(), first);
    EXPECT_EQ(previous->GetPixels_cv8(0, 0), 11) << "the caller can still use the previous channel";
    EXPECT_EQ(b.GetAlpha(0, 0), 22);
    EXPECT_TRUE(b.GetAlphaChannel()->GetServesAsAlpha());

    // Swapping back returns the temporary channel, as a painter that lends its layers expects.
    std::unique_ptr<TCVBitmap> lent = b.SetAlphaChannel(std::move(previous));
    EXPECT_EQ(lent->GetPixels_cv8(0, 0), 22);
    EXPECT_EQ(b.GetAlpha(0, 0), 11);
    // Passing null detaches the channel. The returned pointer lives until the end of this
    // statement, so the comparison is valid, but the channel is destroyed right after it.
    EXPECT_EQ(b.SetAlphaChannel(nullptr).get(), first);
    EXPECT_FALSE(b.GetHasAlphaChannel());
}

TEST_F(BitmapContainer, RemoveAlphaChannelBlendsOverTheBackground)
{
    struct Case
    {
        uint8_t alpha;
        TColor background;
        TRGB pixel;
        TRGB expected;
    };
    // Each channel is mixed as pixel x alpha / 255 plus background x (255 - alpha) / 255, so black
    // at alpha 128 over white gives 255 x 127 / 255 = 127. The two opaque rows put the pixel above
    // and below the background, which covers both signs of the difference.
    const Case cases[] = {
        {255, 0x000000, {255, 255, 255}, {255, 255, 255}}, // opaque: the pixel itself, above the background
        {255, 0xFFFFFF, {10, 10, 10}, {10, 10, 10}},       // and below it
        {0, 0x000000, {255, 255, 255}, {0, 0, 0}},         // transparent: the background
        {0, 0x0000FF, {1, 2, 3}, {0, 0, 255}},             // TColor red is (r 255, g 0, b 0)
        {128, 0xFFFFFF, {0, 0, 0}, {127, 127, 127}},       // 127.5 rounded: 127 of 255 parts white
        {128, 0x000000, {255, 255, 255}, {128, 128, 128}}, // 128 of 255 parts white
    };
    for (const Case& c : cases) {
        TCVBitmap b(1, 1, cv24RGB);
        b.SetPixels_cv24RGB(0, 0, c.pixel);
        b.SetAlpha(0, 0, c.alpha);
        b.RemoveAlphaChannel(true, c.background);
        EXPECT_FALSE(b.GetHasAlphaChannel());
        const TRGB p = b.GetPixels_cv24RGB(0, 0);
        EXPECT_EQ(p.r, c.expected.r) << int{c.alpha};
        EXPECT_EQ(p.g, c.expected.g) << int{c.alpha};
        EXPECT_EQ(p.b, c.expected.b) << int{c.alpha};
    }
    // Blending alpha 0 over black would turn the 200 into 0, so an unchanged 200 proves that the
    // step was skipped.
    TCVBitmap grey(1, 1, cv8g);
    grey.SetPixels_cv8(0, 0, 200);
    grey.SetAlpha(0, 0, 0);
    grey.RemoveAlphaChannel(true, 0);
    EXPECT_EQ(grey.GetPixels_cv8(0, 0), 200) << "only cv24RGB pictures are blended";
}

TEST_F(BitmapContainer, SyncFullLooksAtPixelBytesOnly)
{
    // Three grey pixels take three bytes, and 32-bit alignment adds a fourth. Were that byte
    // counted, the bitmap could not be full.
    TCVBitmap b(3, 2, cv8g);
    b.Fill(0);
    for (int32_t y = 0; y < 2; ++y)
        std::memset(b.GetScanLine(y), 255, 3); // the alignment byte stays 0
    b.SyncFull();
    EXPECT_TRUE(b.GetFull());
    b.SetPixels_cv8(1, 1, 254);
    // The flag is set wrongly on purpose: SyncFull must derive it from the pixels, where one value
    // is 254, and not trust what is stored.
    b.SetFull(true);
    b.SyncFull();
    EXPECT_FALSE(b.GetFull());
}

TEST_F(BitmapContainer, AssignCopiesSettingsAndAlignment)
{
    TCVBitmap source;
    source.SetLocation(cvMemory);
    source.SetBitAlignment(8);
    source.Allocate(3, 2, cv24RGB);
    source.SetBitAlignment(8);
    source.Fill(0xFFFFFF);
    ASSERT_TRUE(source.GetFull());
    TCVBitmap copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.GetBitAlignment(), 8);
    // 3 pixels x 3 bytes = 9 with 8-bit alignment; the default of 32 would give 12.
    EXPECT_EQ(copy.GetRowLen(), 9);
    EXPECT_TRUE(copy.GetFull());
    EXPECT_FALSE(copy.GetHasAlphaChannel());

    TCVBitmap image;
    // AssignImage takes over the picture but not the settings: the alignment stays at the default
    // 32 and the Full flag is not carried over. Source rows are 9 bytes and target rows 12, so the
    // last pixel of row 1 is only right if each row is copied from its own start.
    image.AssignImage(source);
    EXPECT_EQ(image.GetBitAlignment(), 32);
    EXPECT_FALSE(image.GetFull());
    EXPECT_EQ(image.GetPixels_cv24RGB(2, 1).g, 255);

    copy.Assign(&copy);
    EXPECT_EQ(copy.GetWidth(), 3) << "assigning a bitmap to itself changes nothing";
    // Assign accepts any TObject. An object of another class, or null, leaves the bitmap as it is.
    TObject unrelated;
    copy.Assign(&unrelated);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.GetWidth(), 3);
}

TEST_F(BitmapContainer, AssignImageFromALargerBitmapKeepsTheOldAlphaChannel)
{
    TCVBitmap b(2, 2, cv24RGB);
    b.SetAlpha(1, 1, 40);
    TCVBitmap larger(5, 5, cv8g);
    // AssignImage replaces the pixels and format but does not touch the alpha channel, so the
    // channel can be smaller than the picture: 2 wide against 5. Code that reads both after this
    // call must not assume equal sizes.
    b.AssignImage(larger);
    EXPECT_EQ(b.GetWidth(), 5);
    EXPECT_EQ(b.GetPixelFormat(), cv8g);
    ASSERT_TRUE(b.GetHasAlphaChannel());
    EXPECT_EQ(b.GetAlphaChannel()->GetWidth(), 2);
    EXPECT_EQ(b.GetAlpha(1, 1), 40);

    TCVBitmap empty;
    b.AssignImage(empty);
    EXPECT_EQ(b.GetWidth(), 5) << "an empty source changes nothing";
}

TEST_F(BitmapContainer, AssignFromAClassLibraryBitmap)
{
    TBitmap classBitmap;
    classBitmap.SetPixelFormat(pf8bit);
    classBitmap.SetSize(3, 2);
    classBitmap.ScanLine(1)[2] = 200;
    // The entry is ordered blue, green, red, reserved, so red is 3. Pixel (2, 1) holds index 200,
    // and GetPixels looks up that entry, while GetPixels_cv8 gives the index itself.
    const TRGBQuad colour{1, 2, 3, 0};
    classBitmap.SetColorTable(200, 1, &colour);
    TCVBitmap b;
    b.Assign(&classBitmap);
    EXPECT_EQ(b.GetPixelFormat(), cv8p);
    EXPECT_EQ(b.GetPixels_cv8(2, 1), 200);
    EXPECT_EQ(b.GetPixels(2, 1).r, 3);
}

// ---------------------------------------------------------------------------------------------------------------
// A failed allocation inside Assign and AssignImage: the bitmap keeps its picture and its alpha channel.

namespace {

// One way to make a copy fail. The function prepares the source and whatever limits are needed;
// the buffer is memory the source may only point into, so it has to live as long as the source
// does.
struct FailureCase
{
    const char* name;
    void (*arrange)(TCVBitmap& source, std::vector<uint8_t>& buffer);
    TCVLocation target;
};

// Every place refuses: no block, fragments larger than the memory, no disk space.
void NoPlaceAnywhere(TCVBitmap& source, std::vector<uint8_t>&)
{
    // The source is allocated before the limits are set, since with them in place its own
    // allocation would be refused too.
    source.Allocate(16, 16, cv24RGB);
    source.Fill(0x123456);
    qm::SetPixelBlockLimit(0);
    qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> { return qm::TMemoryStatus{100, 100}; });
    qm::SetDiskFreeQuery([](const std::string&) -> std::optional<uint64_t> { return 0; });
}

// A source whose byte size does not fit 64 bits; its rows are never read when the copy is refused.
void SizeBeyondSixtyFourBits(TCVBitmap& source, std::vector<uint8_t>& buffer)
{
    buffer.assign(64, 0);
    // 2147483647 pixels of 3 bytes make rows of 6442450944 bytes. Times 2147483647 rows that is
    // about 1.38E19, above the signed 64-bit limit of about 9.22E18. The 64 bytes behind it are
    // enough because the size check comes before any row is read.
    source.EncapsulateMemory(buffer.data(), 2147483647, 2147483647, cv24RGB, true);
}

// A class-library bitmap cannot hold cv32f.
void FormatTheWrappedPlaceRefuses(TCVBitmap& source, std::vector<uint8_t>&)
{
    source.Allocate(4, 4, cv32f);
}

} // namespace

class BitmapAssignFailure : public BitmapTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(BitmapAssignFailure, LeavesTheBitmapAsItWas)
{
    TCVBitmap source;
    source.SetLocation(cvMemory);
    std::vector<uint8_t> buffer;
    TCVBitmap whole;
    TCVBitmap image;
    // Assign and AssignImage each get their own target with the same known pixels and alpha value,
    // so damage done by one cannot hide in the other.
    for (TCVBitmap* target : {&whole, &image}) {
        target->SetLocation(GetParam().target);
        target->Allocate(3, 3, cv8g);
        WritePattern(*target, 9);
        // The value is written through the channel itself and read back below through the picture.
        target->GetAlphaChannel()->SetAlpha(1, 1, 17);
    }
    // This has to come after the targets are allocated: some cases set limits under which the
    // targets could not get their memory.
    GetParam().arrange(source, buffer);

    whole.Assign(&source);
    image.AssignImage(source);
    for (TCVBitmap* target : {&whole, &image}) {
        EXPECT_EQ(target->GetWidth(), 3);
        EXPECT_EQ(target->GetPixelFormat(), cv8g);
        EXPECT_TRUE(HasPattern(*target, 9));
        EXPECT_EQ(target->GetAlpha(1, 1), 17);
    }
    // AssignImage reports the refusal through its result, and a repeated attempt fails the same
    // way.
    EXPECT_FALSE(image.AssignImage(source));
}

// The last argument turns each case's name into the test's suffix. GoogleTest requires these to be
// unique and made of letters and digits, so a new case needs such a name.
INSTANTIATE_TEST_SUITE_P(Causes, BitmapAssignFailure,
                         testing::Values(FailureCase{"NoPlace", &NoPlaceAnywhere, cvMemory},
                                         FailureCase{"Oversized", &SizeBeyondSixtyFourBits, cvFile},
                                         FailureCase{"OversizedIntoWrapped", &SizeBeyondSixtyFourBits, cvTBitmap},
                                         FailureCase{"WrappedRefusesFormat", &FormatTheWrappedPlaceRefuses, cvTBitmap}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

} // namespace qm::test

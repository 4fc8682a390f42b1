#include "core/bitmap/virtual_image_list.h"

#include "core/base/bit_counts.h"
#include "core/base/io_globals.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"

#include "core/bitmap_test_util.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using qm::test::HasPattern;
using qm::test::TScratchFolder;
using qm::test::WritePattern;

namespace {

// Every list case runs on a temporary file, and again with the file made impossible (its folder is missing),
// when the images live in memory instead and must not be lost either.
enum class TBacking
{
    File,
    NoFile
};

class VirtualImageListTest : public testing::TestWithParam<TBacking>
{
protected:
    VirtualImageListTest() { DefTEMPPATH = FFolder.Prefix() + (GetParam() == TBacking::NoFile ? "missing/" : ""); }
    ~VirtualImageListTest() override { DefTEMPPATH.clear(); }

    // The list was built on the backing the case asks for.
    static void ExpectBacking(const TCVVirtualImageList& list)
    {
        EXPECT_EQ(list.GetStore().GetFileBuffer().IsAllocated(), GetParam() == TBacking::File);
        EXPECT_EQ(list.GetStore().InMemory(), GetParam() == TBacking::NoFile);
    }

    TScratchFolder FFolder;
};

std::unique_ptr<TCVBitmap> SeededPicture(int32_t w, int32_t h, TCVPixelFormat format, uint8_t seed)
{
    auto b = std::make_unique<TCVBitmap>(w, h, format);
    WritePattern(*b, seed);
    return b;
}

// The picture's pixel bytes (not the rows' alignment bytes) match the pattern.
testing::AssertionResult HasPixels(TCVBitmap& b, int32_t w, int32_t h, TCVPixelFormat format, uint8_t seed)
{
    if (b.GetWidth() != w || b.GetHeight() != h || b.GetPixelFormat() != format)
        return testing::AssertionFailure()
               << b.GetWidth() << " x " << b.GetHeight() << " format " << int{b.GetPixelFormat()};
    TCVBitmap expected(w, h, format);
    WritePattern(expected, seed);
    const auto bytes = static_cast<size_t>(CVBitmapRowLen(w, b.GetBitCount(), 8));
    for (int32_t y = 0; y < h; ++y)
        if (std::memcmp(b.GetScanLine(y), expected.GetScanLine(y), bytes) != 0)
            return testing::AssertionFailure() << "row " << y << " differs";
    return testing::AssertionSuccess();
}

testing::AssertionResult ImageHasPixels(TCVVirtualImageList& list, TCVVirtualImageInfo* image, int32_t w, int32_t h,
                                        TCVPixelFormat format, uint8_t seed)
{
    TCVBitmap back;
    list.CopyToCVBitmap(image, back);
    return HasPixels(back, w, h, format, seed);
}

std::vector<uint8_t> Saved(TCVVirtualImageList& list)
{
    TMemoryStream s;
    list.SaveToStream(&s);
    return {s.GetMemory(), s.GetMemory() + s.GetSize()};
}

bool LoadList(TCVVirtualImageList& list, const std::vector<uint8_t>& bytes)
{
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    s.SetPosition(0);
    return list.LoadFromStream(&s);
}

constexpr size_t kHead = 25;
constexpr size_t kRecord = 56;

} // namespace

TEST(TCVVirtualImageList, ImageBytesCountRowsAlphaAndStay64Bit)
{
    struct Case
    {
        int32_t w, h, bits;
        bool alpha;
        int64_t bytes;
    };
    const Case cases[] = {
        {5, 3, 24, false, 3 * 16},
        {5, 3, 24, true, 3 * 16 + 1 + 3 * 8},
        {9, 2, 1, false, 2 * 4},
        {0, 0, 24, true, 1},
        {40000, 20000, 24, false, int64_t{20000} * 120000}, // past 2 GB
        {2147483647, 2147483647, 48, false, -1},            // past the 64-bit range
        {2147483647, 2147483647, 8, true, int64_t{2147483647} * 2147483648 * 2 + 1},
        {-1, 3, 24, false, -1},
        {3, 3, -8, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCVVirtualImageList::ImageBytes(c.w, c.h, c.bits, c.alpha), c.bytes) << c.w << " x " << c.h;
    // A palette adds its 256 entries of three bytes behind the rest, within the range or not at all.
    EXPECT_EQ(TCVVirtualImageList::ImageBytes(5, 3, 8, true, true), 3 * 8 + 1 + 3 * 8 + 768);
    EXPECT_EQ(TCVVirtualImageList::ImageBytes(2147483646, 1073741825, 32, false), int64_t{9223372036854775800});
    EXPECT_EQ(TCVVirtualImageList::ImageBytes(2147483646, 1073741825, 32, false, true), -1);
}

TEST_P(VirtualImageListTest, TheTwelfthMappedImageUnmapsTheLeastRecentlyUsedAndNothingIsLost)
{
    TCVVirtualImageList list("ILIST");
    ExpectBacking(list);
    std::vector<TCVVirtualImageInfo*> images;
    for (uint8_t i = 0; i < 12; ++i) {
        images.push_back(list.AddCVBitmap(*SeededPicture(7, 5, cv24RGB, i)));
        ASSERT_NE(images.back(), nullptr);
        EXPECT_EQ(list.GetMappedCount(), std::min(i + 1, 11));
    }
    EXPECT_EQ(images[0]->MappedBits, nullptr);
    for (size_t i = 1; i < 12; ++i)
        EXPECT_NE(images[i]->MappedBits, nullptr) << i;

    // Reading the first maps it again and unmaps the next least recently used, the second.
    ASSERT_NE(list.GetImageBits(images[0]), nullptr);
    EXPECT_EQ(list.GetMappedCount(), 11);
    EXPECT_EQ(images[1]->MappedBits, nullptr);
    EXPECT_NE(images[2]->MappedBits, nullptr);
    // Using an image keeps it: the third is used now, so the fourth goes when the second comes back.
    list.GetImageBits(images[2]);
    list.GetImageBits(images[1]);
    EXPECT_NE(images[2]->MappedBits, nullptr);
    EXPECT_EQ(images[3]->MappedBits, nullptr);

    // Every image, unmapped and mapped again on the way, kept its pixels.
    for (uint8_t i = 0; i < 12; ++i)
        EXPECT_TRUE(ImageHasPixels(list, images[i], 7, 5, cv24RGB, i)) << int{i};
}

TEST_P(VirtualImageListTest, FreedRangesTakeImagesOfTheirSizeOrSmallerAndLargerOnesAppend)
{
    TCVVirtualImageList list("ILIST");
    TCVVirtualImageInfo* a = list.AddCVBitmap(*SeededPicture(10, 10, cv24RGB, 1));
    TCVVirtualImageInfo* b = list.AddCVBitmap(*SeededPicture(10, 10, cv24RGB, 2));
    TCVVirtualImageInfo* c = list.AddCVBitmap(*SeededPicture(10, 10, cv24RGB, 3));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(list.GetImageFilePos(b), 320);
    EXPECT_EQ(list.GetFreePos(), 960);

    list.Delete(b);
    TCVVirtualImageInfo* same = list.AddCVBitmap(*SeededPicture(10, 10, cv24RGB, 4));
    EXPECT_EQ(list.GetImageFilePos(same), 320);
    list.Delete(same);
    TCVVirtualImageInfo* smaller = list.AddCVBitmap(*SeededPicture(4, 4, cv8g, 5));
    EXPECT_EQ(list.GetImageFilePos(smaller), 320);
    EXPECT_EQ(list.GetFreePos(), 960);
    list.Delete(smaller);
    TCVVirtualImageInfo* larger = list.AddCVBitmap(*SeededPicture(11, 10, cv24RGB, 6));
    EXPECT_EQ(list.GetImageFilePos(larger), 960);
    EXPECT_EQ(list.GetFreePos(), 960 + 10 * 36);

    // The neighbours of the reused range were not touched by its new tenants.
    EXPECT_TRUE(ImageHasPixels(list, a, 10, 10, cv24RGB, 1));
    EXPECT_TRUE(ImageHasPixels(list, c, 10, 10, cv24RGB, 3));
    EXPECT_TRUE(ImageHasPixels(list, larger, 11, 10, cv24RGB, 6));
    // The deleted images left the list. Their handles are not asked about: the allocator may hand a deleted
    // record's address to the next image.
    ASSERT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(list.GetImageFromIndex(0), a);
    EXPECT_EQ(list.GetImageFromIndex(1), c);
    EXPECT_EQ(list.GetImageFromIndex(2), larger);
    EXPECT_EQ(list.FindImageIndex(larger), 2);
    TCVVirtualImageInfo stranger;
    EXPECT_EQ(list.FindImageIndex(&stranger), -1);
}

TEST_P(VirtualImageListTest, AnOpaqueAlphaChannelIsDroppedAndAnyOtherComesBack)
{
    TCVVirtualImageList list("ILIST");
    auto opaque = SeededPicture(6, 4, cv24RGB, 7);
    opaque->GetAlphaChannel(); // new channels are entirely 255 and say so
    auto translucent = SeededPicture(6, 4, cv24RGB, 8);
    translucent->GetAlphaChannel();
    translucent->SetAlpha(1, 3, 17); // the bottom row
    TCVVirtualImageInfo* o = list.AddCVBitmap(*opaque);
    TCVVirtualImageInfo* t = list.AddCVBitmap(*translucent);
    ASSERT_TRUE(o && t);
    EXPECT_TRUE(o->HasAlpha);

    TCVBitmap back;
    back.GetAlphaChannel();
    list.CopyToCVBitmap(o, back);
    EXPECT_FALSE(back.GetHasAlphaChannel());
    EXPECT_TRUE(HasPixels(back, 6, 4, cv24RGB, 7));
    EXPECT_EQ(list.GetAlphaBits(o), nullptr);

    list.CopyToCVBitmap(t, back);
    ASSERT_TRUE(back.GetHasAlphaChannel());
    EXPECT_EQ(back.GetAlpha(1, 3), 17);
    EXPECT_EQ(back.GetAlpha(0, 0), 255);
    EXPECT_FALSE(back.GetAlphaChannel()->GetFull());
    // The stored alpha rows start with the bottom row.
    const uint8_t* alpha = list.GetAlphaBits(t);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha[1], 17);
    EXPECT_EQ(alpha[0], 255);
    EXPECT_EQ(list.GetImageBits(t), t->MappedBits);
}

TEST_P(VirtualImageListTest, OneBitmapIsLentUntilItsLastRelease)
{
    TCVVirtualImageList list("ILIST");
    TCVVirtualImageInfo* image = list.AddCVBitmap(*SeededPicture(5, 5, cv24RGB, 9));
    const std::shared_ptr<TCVBitmap> first = list.GetBitmap(image);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list.GetBitmap(image), first);
    EXPECT_TRUE(image->HandedOut);
    EXPECT_TRUE(HasPixels(*first, 5, 5, cv24RGB, 9));

    // While lent, the queries and the copies see the bitmap as it is now.
    first->SetWidth(3);
    EXPECT_EQ(list.GetImageWidth(image), 3);
    EXPECT_EQ(image->Width, 5);
    EXPECT_EQ(list.GetImageBits(image), first->GetScanLine(first->GetHeight() - 1));
    TCVBitmap copy;
    list.CopyToCVBitmap(image, copy);
    EXPECT_EQ(copy.GetWidth(), 3);

    TCVBitmap stranger(2, 2, cv8g);
    list.ReleaseBitmap(&stranger, true);
    list.ReleaseBitmap(nullptr, true);
    // Writing back while a loan remains stores the new shape and keeps the bitmap lent.
    list.ReleaseBitmap(first.get(), true);
    EXPECT_TRUE(image->HandedOut);
    EXPECT_EQ(image->Width, 3);
    EXPECT_EQ(list.GetImageBits(image), first->GetScanLine(first->GetHeight() - 1));

    WritePattern(*first, 10);
    list.ReleaseBitmapByImage(image, true);
    EXPECT_FALSE(image->HandedOut);
    EXPECT_EQ(list.GetImageWidth(image), 3);
    EXPECT_TRUE(ImageHasPixels(list, image, 3, 5, cv24RGB, 10));
    // A new loan is a new bitmap made from the stored image.
    const std::shared_ptr<TCVBitmap> again = list.GetBitmap(image);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(HasPixels(*again, 3, 5, cv24RGB, 10));
    list.Delete(image); // frees the loan with the image
    EXPECT_EQ(list.GetImageCount(), 0);
}

TEST_P(VirtualImageListTest, ALentBitmapOutlivesItsImageAndTheList)
{
    std::shared_ptr<TCVBitmap> fromList;
    {
        TCVVirtualImageList list("ILIST");
        list.AddCVBitmap(*SeededPicture(5, 5, cv24RGB, 1));
        TCVVirtualImageInfo* image = list.AddCVBitmap(*SeededPicture(5, 5, cv24RGB, 9));
        const std::shared_ptr<TCVBitmap> lent = list.GetBitmap(image);
        list.Delete(image);
        // The freed range goes to the next image of its size.
        TCVVirtualImageInfo* next = list.AddCVBitmap(*SeededPicture(5, 5, cv24RGB, 4));
        EXPECT_TRUE(HasPixels(*lent, 5, 5, cv24RGB, 9));
        // Given back after its image went, the bitmap stores nothing, not even into the range's new image.
        WritePattern(*lent, 10);
        list.ReleaseBitmap(lent.get(), true);
        EXPECT_TRUE(ImageHasPixels(list, next, 5, 5, cv24RGB, 4));
        EXPECT_FALSE(next->HandedOut);
        fromList = list.GetBitmap(next);
    }
    EXPECT_TRUE(HasPixels(*fromList, 5, 5, cv24RGB, 4)) << "kept by its borrower after the list is gone";
}

TEST_P(VirtualImageListTest, CopyFromABitmapKeepsTheRangeWhenTheShapeStaysAndMovesOtherwise)
{
    TCVVirtualImageList list("ILIST");
    TCVVirtualImageInfo* image = list.AddCVBitmap(*SeededPicture(8, 4, cv24RGB, 1));
    list.AddCVBitmap(*SeededPicture(8, 4, cv24RGB, 2));
    image->OriginalWidth = 800;

    list.CopyFromCVBitmap(image, *SeededPicture(8, 4, cv24RGB, 3));
    EXPECT_EQ(image->FilePos, 0);
    EXPECT_EQ(image->OriginalWidth, 800);
    EXPECT_TRUE(ImageHasPixels(list, image, 8, 4, cv24RGB, 3));

    auto withAlpha = SeededPicture(8, 4, cv24RGB, 4);
    withAlpha->GetAlphaChannel()->SetFull(false);
    list.CopyFromCVBitmap(image, *withAlpha);
    EXPECT_EQ(image->FilePos, 2 * 96);
    EXPECT_TRUE(image->HasAlpha);
    EXPECT_EQ(image->OriginalWidth, 8);
    TCVBitmap back;
    list.CopyToCVBitmap(image, back);
    EXPECT_TRUE(HasPixels(back, 8, 4, cv24RGB, 4));
    EXPECT_TRUE(back.GetHasAlphaChannel());
}

namespace {

// The 256 palette entries of a picture as blue, green, red numbers.
std::vector<uint32_t> PaletteOf(TCVBitmap& b)
{
    std::vector<uint32_t> entries;
    for (int32_t i = 0; i < 256; ++i) {
        const TRGB c = b.GetPalette(i);
        entries.push_back(c.b | (c.g << 8) | (c.r << 16));
    }
    return entries;
}

// A cv8p picture with the pattern for indices and a palette of its own, which the seed varies.
std::unique_ptr<TCVBitmap> PalettePicture(int32_t w, int32_t h, uint8_t seed)
{
    auto b = SeededPicture(w, h, cv8p, seed);
    for (int32_t i = 0; i < 256; ++i)
        b->SetPalette(i, TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(seed * i)});
    return b;
}

} // namespace

TEST_P(VirtualImageListTest, APaletteComesBackFromCopiesLoansWritesAndTheStream)
{
    TCVVirtualImageList list("ILIST");
    auto picture = PalettePicture(6, 4, 3);
    TCVVirtualImageInfo* image = list.AddCVBitmap(*picture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Size, 4 * 8 + 768);

    TCVBitmap back;
    list.CopyToCVBitmap(image, back);
    EXPECT_TRUE(HasPixels(back, 6, 4, cv8p, 3));
    EXPECT_EQ(PaletteOf(back), PaletteOf(*picture));

    // A lent bitmap has it, and what a caller changes in it goes back into the image.
    const std::shared_ptr<TCVBitmap> lent = list.GetBitmap(image);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(PaletteOf(*lent), PaletteOf(*picture));
    auto other = PalettePicture(6, 4, 5);
    other->CopyPaletteTo(lent.get());
    list.ReleaseBitmap(lent.get(), true);
    list.CopyToCVBitmap(image, back);
    EXPECT_EQ(PaletteOf(back), PaletteOf(*other));

    // A grey image of the same shape that takes a palette picture moves to space with room for the palette.
    TCVVirtualImageInfo* grey = list.AddCVBitmap(*SeededPicture(6, 4, cv8g, 4));
    list.CopyFromCVBitmap(grey, *picture);
    EXPECT_TRUE(grey->HasPalette);
    list.CopyToCVBitmap(grey, back);
    EXPECT_TRUE(HasPixels(back, 6, 4, cv8p, 3));
    EXPECT_EQ(PaletteOf(back), PaletteOf(*picture));

    TCVVirtualImageList loaded("ILIST");
    ASSERT_TRUE(LoadList(loaded, Saved(list)));
    loaded.CopyToCVBitmap(loaded.GetImageFromIndex(0), back);
    EXPECT_EQ(PaletteOf(back), PaletteOf(*other));
    loaded.CopyToCVBitmap(loaded.GetImageFromIndex(1), back);
    EXPECT_EQ(PaletteOf(back), PaletteOf(*picture));
}

// A stream written before the list kept palettes holds cv8p images without one: they load, pixels and all.
TEST_P(VirtualImageListTest, AStreamWithoutPalettesStillLoads)
{
    TCVVirtualImageList list("ILIST");
    list.AddCVBitmap(*PalettePicture(6, 4, 3));
    std::vector<uint8_t> bytes = Saved(list);
    bytes.resize(bytes.size() - 768);
    bytes[kHead + 8] = 4 * 8; // the record's Size, its low byte (the palette made it 800 = 0x320)
    bytes[kHead + 9] = 0;

    TCVVirtualImageList loaded("ILIST");
    ASSERT_TRUE(LoadList(loaded, bytes));
    TCVVirtualImageInfo* image = loaded.GetImageFromIndex(0);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->HasPalette);
    EXPECT_TRUE(ImageHasPixels(loaded, image, 6, 4, cv8p, 3));
}

namespace {

// Pixel X of a row of 1, 8 or 24 bits as its raw value (bit, index or colour bytes).
uint32_t RawPixel(const uint8_t* row, int32_t x, int32_t bits)
{
    if (bits == 1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    if (bits == 8)
        return row[x];
    return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
}

} // namespace

TEST_P(VirtualImageListTest, ClassLibraryBitmapsAndTheirRectanglesAreStored)
{
    struct Case
    {
        TPixelFormat format;
        int32_t bits;
        TCVPixelFormat stored;
    };
    for (const Case c : {Case{pf1bit, 1, cv1g}, Case{pf8bit, 8, cv8p}, Case{pf24bit, 24, cv24RGB}}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.format);
        bitmap.SetSize(21, 5);
        std::array<TRGBQuad, 256> table{};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = TRGBQuad{static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i), 0};
        if (c.format == pf8bit)
            bitmap.SetColorTable(0, 256, table.data());
        for (int32_t y = 0; y < 5; ++y)
            for (int64_t i = 0; i < qm::AlignedRowLen(21, c.bits); ++i)
                bitmap.ScanLine(y)[i] = static_cast<uint8_t>(y * 37 + i * 11);

        TCVVirtualImageList list("ILIST");
        TCVVirtualImageInfo* whole = list.AddBitmap(bitmap);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->Width, 21);
        // The rectangle starts inside a byte of 1-bit rows, and reaches past the bitmap's right edge.
        TCVVirtualImageInfo* rect = list.AddBitmapRect(bitmap, 3, 1, 20, 3);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->BitCount, c.bits);
        EXPECT_EQ(rect->PixelFormat, c.stored);
        EXPECT_FALSE(rect->HasAlpha);

        TCVBitmap back;
        list.CopyToCVBitmap(rect, back);
        ASSERT_EQ(back.GetWidth(), 20);
        ASSERT_EQ(back.GetHeight(), 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                const uint32_t expected = 3 + x < 21 ? RawPixel(bitmap.ScanLine(1 + y), 3 + x, c.bits) : 0;
                ASSERT_EQ(RawPixel(back.GetScanLine(y), x, c.bits), expected) << c.bits << " bits, " << x << ", " << y;
            }
        // The 8-bit rectangle's indices mean what they meant in the bitmap.
        if (c.format == pf8bit)
            for (int32_t i = 0; i < 256; ++i) {
                const TRGB entry = back.GetPalette(i);
                ASSERT_TRUE(entry.b == i && entry.g == 7 && entry.r == 255 - i) << "entry " << i;
            }
    }

    // Rows the copy cannot carry, and a rectangle left of the bitmap, leave no image behind.
    TBitmap wide;
    wide.SetPixelFormat(pf32bit);
    wide.SetSize(4, 4);
    TCVVirtualImageList list("ILIST");
    EXPECT_EQ(list.AddBitmapRect(wide, 0, 0, 4, 4), nullptr);
    wide.SetPixelFormat(pf24bit);
    EXPECT_EQ(list.AddBitmapRect(wide, -1, 0, 2, 2), nullptr);
    EXPECT_EQ(list.GetImageCount(), 0);
}

TEST_P(VirtualImageListTest, SaveAndLoadKeepEveryImageAndPackTheFile)
{
    TCVVirtualImageList list("ILIST");
    TCVVirtualImageInfo* grey = list.AddCVBitmap(*SeededPicture(9, 3, cv8g, 1));
    TCVVirtualImageInfo* gone = list.AddCVBitmap(*SeededPicture(20, 20, cv24RGB, 2));
    auto rgba = SeededPicture(5, 4, cv24RGB, 3);
    rgba->GetAlphaChannel()->SetFull(false);
    rgba->SetAlpha(2, 2, 99);
    TCVVirtualImageInfo* alpha = list.AddCVBitmap(*rgba);
    TCVVirtualImageInfo* deep = list.AddCVBitmap(*SeededPicture(3, 2, cv48RGB, 4));
    TCVVirtualImageInfo* bits = list.AddCVBitmap(*SeededPicture(13, 3, cv1g, 5));
    list.SetImageOriginalWidth(grey, 900);
    list.SetImageOriginalHeight(grey, 300);
    list.Delete(gone); // leaves a gap the stream does not keep
    const std::vector<uint8_t> bytes = Saved(list);

    const int64_t sizes[] = {grey->Size, alpha->Size, deep->Size, bits->Size};
    EXPECT_EQ(bytes.size(), kHead + 4 * kRecord + static_cast<size_t>(sizes[0] + sizes[1] + sizes[2] + sizes[3]));

    TCVVirtualImageList loaded("ILIST");
    loaded.AddCVBitmap(*SeededPicture(2, 2, cv8g, 6)); // replaced by the stream's images
    ASSERT_TRUE(LoadList(loaded, bytes));
    ExpectBacking(loaded);
    ASSERT_EQ(loaded.GetImageCount(), 4);
    int64_t position = 0;
    for (int32_t i = 0; i < 4; ++i) {
        TCVVirtualImageInfo* image = loaded.GetImageFromIndex(i);
        EXPECT_EQ(image->FilePos, position) << i;
        EXPECT_EQ(image->Size, sizes[i]) << i;
        EXPECT_EQ(image->MappedBits, nullptr);
        EXPECT_FALSE(image->HandedOut);
        position += image->Size;
    }
    EXPECT_EQ(loaded.GetFreePos(), position);
    EXPECT_EQ(loaded.GetFileSize(), position + 1);
    EXPECT_EQ(loaded.GetStore().GetSize(), static_cast<uint64_t>(position + 1));

    EXPECT_TRUE(ImageHasPixels(loaded, loaded.GetImageFromIndex(0), 9, 3, cv8g, 1));
    EXPECT_EQ(loaded.GetImageOriginalWidth(loaded.GetImageFromIndex(0)), 900);
    EXPECT_EQ(loaded.GetImageOriginalHeight(loaded.GetImageFromIndex(0)), 300);
    TCVBitmap back;
    loaded.CopyToCVBitmap(loaded.GetImageFromIndex(1), back);
    EXPECT_TRUE(HasPixels(back, 5, 4, cv24RGB, 3));
    ASSERT_TRUE(back.GetHasAlphaChannel());
    EXPECT_EQ(back.GetAlpha(2, 2), 99);
    EXPECT_TRUE(ImageHasPixels(loaded, loaded.GetImageFromIndex(2), 3, 2, cv48RGB, 4));
    EXPECT_TRUE(ImageHasPixels(loaded, loaded.GetImageFromIndex(3), 13, 3, cv1g, 5));
    EXPECT_EQ(loaded.GetImageOriginalWidth(loaded.GetImageFromIndex(3)), 13);

    // Loaded images are appended after the packed ones.
    TCVVirtualImageInfo* next = loaded.AddCVBitmap(*SeededPicture(2, 2, cv8g, 7));
    EXPECT_EQ(next->FilePos, position);
}

TEST_P(VirtualImageListTest, TheStreamHasTheSignatureAnd56ByteRecords)
{
    TCVVirtualImageList list("ILIST");
    auto picture = SeededPicture(3, 2, cv24RGB, 1);
    picture->GetAlphaChannel()->SetFull(false);
    TCVVirtualImageInfo* image = list.AddCVBitmap(*picture);
    list.SetImageOriginalWidth(image, 300);
    list.SetImageOriginalHeight(image, 200);
    list.GetBitmap(image);
    const std::vector<uint8_t> bytes = Saved(list);
    ASSERT_EQ(bytes.size(), kHead + kRecord + 2 * 12 + 1 + 2 * 4);

    qm::RecordReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.ReadI32(), 16);
    const auto signature = r.ReadSpan(16);
    EXPECT_EQ(std::string(signature.begin(), signature.end()), "VIRTUALIMAGELIST");
    EXPECT_EQ(r.ReadU8(), 1);
    EXPECT_EQ(r.ReadI32(), 1);
    struct Field
    {
        size_t offset, width;
        uint64_t value;
    };
    const Field fields[] = {
        {0, 8, 0},  {8, 8, 33}, {16, 4, 0}, {20, 1, 1}, {21, 3, 0},  {24, 4, 300},     {28, 4, 200}, {32, 1, 1},
        {33, 1, 1}, {34, 2, 0}, {36, 4, 3}, {40, 4, 2}, {44, 4, 24}, {48, 1, cv24RGB}, {49, 7, 0},
    };
    for (const Field& f : fields) {
        uint64_t v = 0;
        for (size_t i = f.width; i-- > 0;)
            v = (v << 8) | bytes[kHead + f.offset + i];
        EXPECT_EQ(v, f.value) << "record offset " << f.offset;
    }
    // The image follows: the bottom row first, then Full 0 and the alpha rows.
    TCVBitmap expected(3, 2, cv24RGB);
    WritePattern(expected, 1);
    EXPECT_EQ(std::memcmp(bytes.data() + kHead + kRecord, expected.GetScanLine(1), 9), 0);
    EXPECT_EQ(bytes[kHead + kRecord + 24], 0);
}

TEST_P(VirtualImageListTest, AStreamThatFailsAnyCheckChangesNothing)
{
    TCVVirtualImageList source("ILIST");
    source.AddCVBitmap(*SeededPicture(4, 3, cv24RGB, 1));
    source.AddCVBitmap(*SeededPicture(5, 2, cv8g, 2));
    const std::vector<uint8_t> good = Saved(source);
    const size_t second = kHead + kRecord;

    // What LoadFromStream answers, and the images the list holds after it (1: the list's own image).
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool result;
        int32_t count;
    };
    auto patched = [](std::vector<uint8_t> b, size_t offset, std::vector<uint8_t> patch) {
        std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
        return b;
    };
    auto with = [&](size_t offset, std::vector<uint8_t> patch) { return patched(good, offset, std::move(patch)); };
    auto cut = [&](size_t size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    };
    const Case cases[] = {
        {"another signature", with(4, {'V', 'I', 'R', 'T', 'U', 'A', 'L', 'I', 'M', 'A', 'G', 'E', 'L', 'I', 'S', 'X'}),
         false, 1},
        {"another signature length", with(0, {15}), false, 1},
        {"empty stream", {}, false, 1},
        {"cut in the signature", cut(12), false, 1},
        {"cut before the count", cut(22), false, 1},
        {"count of 0", with(21, {0, 0, 0, 0}), true, 1},
        {"negative count", with(21, {0xFF, 0xFF, 0xFF, 0xFF}), true, 1},
        {"count past the records", with(21, {0xFF, 0xFF, 0xFF, 0x7F}), false, 1},
        {"cut in a record", cut(second + 30), false, 1},
        {"cut in the image bytes", cut(good.size() - 1), false, 1},
        {"size other than the rows take", with(second + 8, {11}), false, 1},
        {"height other than the size", with(second + 40, {3}), false, 1},
        {"negative width", with(kHead + 36, {0xFC, 0xFF, 0xFF, 0xFF}), false, 1},
        {"bit count other than the size", with(kHead + 44, {32}), false, 1},
        {"unknown pixel format", with(kHead + 48, {kCVPixelFormatCount}), false, 1},
        {"alpha the size does not hold", with(kHead + 32, {1}), false, 1},
        // Records that agree with themselves but claim more bytes than the stream has.
        {"4000 x 3 image", patched(with(kHead + 8, {0xA0, 0x8C}), kHead + 36, {0xA0, 0x0F}), false, 1},
        {"40000 x 20000 image of 2.4 GB",
         patched(with(kHead + 8, {0x00, 0x18, 0x0D, 0x8F}), kHead + 36, {0x40, 0x9C, 0, 0, 0x20, 0x4E}), false, 1},
        {"another version", with(20, {7}), true, 2},
    };

    for (const Case& c : cases) {
        TCVVirtualImageList list("ILIST");
        TCVVirtualImageInfo* kept = list.AddCVBitmap(*SeededPicture(6, 6, cv24RGB, 9));
        const std::shared_ptr<TCVBitmap> lent = list.GetBitmap(kept);
        EXPECT_EQ(LoadList(list, c.bytes), c.result) << c.what;
        ASSERT_EQ(list.GetImageCount(), c.count) << c.what;
        if (c.count != 1)
            continue;
        EXPECT_EQ(list.GetImageFromIndex(0), kept) << c.what;
        EXPECT_EQ(list.GetBitmap(kept), lent) << c.what;
        EXPECT_TRUE(ImageHasPixels(list, kept, 6, 6, cv24RGB, 9)) << c.what;
    }
}

TEST_P(VirtualImageListTest, TheLastDeletionCutsTheFileBackToTheGrowthStep)
{
    TCVVirtualImageList list("ILIST");
    EXPECT_EQ(list.GetStore().GetSize(), 262144u);
    // 256 x 256 x 24 bits is 196,608 bytes: the second image outgrows the first step.
    TCVVirtualImageInfo* a = list.AddCVBitmap(*SeededPicture(256, 256, cv24RGB, 1));
    TCVVirtualImageInfo* b = list.AddCVBitmap(*SeededPicture(256, 256, cv24RGB, 2));
    EXPECT_EQ(list.GetFileSize(), 2 * 262144);
    EXPECT_EQ(list.GetStore().GetSize(), 2u * 262144);
    EXPECT_TRUE(ImageHasPixels(list, a, 256, 256, cv24RGB, 1));
    list.Delete(a);
    list.Delete(b);
    EXPECT_EQ(list.GetImageCount(), 0);
    EXPECT_EQ(list.GetFreePos(), 0);
    EXPECT_EQ(list.GetStore().GetSize(), 262144u);

    // An image larger than the step raises it to the image and the one before; the file is cut back to that.
    list.AddCVBitmap(*SeededPicture(16, 16, cv8g, 3));
    list.AddBlankImage(300, 300, 24, cv24RGB, false);
    EXPECT_EQ(list.GetGrowStep(), 300 * 900 + 256);
    list.Delete(list.GetImageFromIndex(1));
    list.Delete(list.GetImageFromIndex(0));
    EXPECT_EQ(list.GetStore().GetSize(), static_cast<uint64_t>(300 * 900 + 256));
    EXPECT_EQ(list.GetFileSize(), 300 * 900 + 256);
}

TEST_P(VirtualImageListTest, PreparedSpaceTakesTheImagesWithoutGrowing)
{
    TCVVirtualImageList list("ILIST");
    list.PrepareSpaceFor(128, 128, 24, 20);
    const int64_t prepared = 262144 + 20 * 128 * 384;
    EXPECT_EQ(list.GetStore().GetSize(), static_cast<uint64_t>(prepared));
    for (int i = 0; i < 20; ++i)
        list.AddBlankImage(128, 128, 24, cv24RGB, false);
    EXPECT_EQ(list.GetFileSize(), prepared);
    // A blank image reads as zero.
    TCVBitmap back;
    list.CopyToCVBitmap(list.GetImageFromIndex(19), back);
    EXPECT_TRUE(back.IsAllBlack());
}

INSTANTIATE_TEST_SUITE_P(Backing, VirtualImageListTest, testing::Values(TBacking::File, TBacking::NoFile),
                         [](const testing::TestParamInfo<TBacking>& info) {
                             return info.param == TBacking::File ? "File" : "NoFile";
                         });

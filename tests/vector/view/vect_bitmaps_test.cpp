// The bitmap table: shared entries and their reference counts, copies between views, packing, the template's icon
// and loads that fail.
#include "vector/view/corvane_vect.h"

#include "platform/base/records.h"
#include "platform/base/streams.h"
#include "platform/gfx/system_icons.h"
#include "tests/vector/vector_test_support.h"
#include "vector/vector_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qm::test::kBluePixel;
using qm::test::kRedPixel;
using qm::test::MakeVect;
using qm::test::SolidBitmap;

// TRGB lists its channels as blue, green, red. The order does not show in this value but matters
// for the other colours.
constexpr TRGB kGreen{0, 255, 0};

// Reads three bytes per pixel, so the bitmap must be 24-bit and the position must lie inside it;
// nothing is checked. X = 3 starts at byte 9 of its row.
TRGB PixelAt(TCVBitmap& B, int32_t X, int32_t Y)
{
    const uint8_t* p = B.GetScanLine(Y) + 3 * X;
    return TRGB{p[0], p[1], p[2]};
}

bool SameColour(TRGB A, TRGB B)
{
    return A.b == B.b && A.g == B.g && A.r == B.r;
}

// Gives back the new object's handle, not its table entry. The entry has to be read from
// BitmapIndex, since several objects may refer to the same one.
int32_t AddBitmapObject(TCorvaneVect& V, TCVBitmap* Picture)
{
    const int32_t h = V.AddNewObject(cvkBITMAP, TRect{0, 0, 9, 9}, clBlack);
    V.SetObjBitmap(h, Picture);
    return h;
}

// Sharing goes by content, not by pointer: two separately built red bitmaps end up in one entry.
// The count follows the objects that refer to it, going 2, 1, 0 as they are removed, and the
// picture lives until it reaches 0.
TEST(VectBitmaps, EqualPicturesShareOneCountedEntry)
{
    auto v = MakeVect();
    auto red = SolidBitmap(4, 3, kRedPixel);
    auto sameRed = SolidBitmap(4, 3, kRedPixel);
    auto green = SolidBitmap(4, 3, kGreen);
    const int32_t a = AddBitmapObject(*v, red.get());
    const int32_t b = AddBitmapObject(*v, sameRed.get());
    const int32_t c = AddBitmapObject(*v, green.get());
    const int32_t entry = v->GetObj(a)->BitmapIndex;
    EXPECT_EQ(v->GetObj(b)->BitmapIndex, entry);
    EXPECT_NE(v->GetObj(c)->BitmapIndex, entry);
    EXPECT_EQ(v->GetBitmapRefCount(entry), 2);
    EXPECT_NE(v->GetObjBitmap(a), red.get()) << "the table keeps a copy; the caller keeps its picture";
    v->RemoveObject(a);
    EXPECT_EQ(v->GetBitmapRefCount(entry), 1);
    // The last pixel of the 4 x 3 picture is still red, so removing the first object did not harm
    // the picture its neighbour uses.
    EXPECT_TRUE(SameColour(PixelAt(*v->GetObjBitmap(b), 3, 2), kRedPixel));
    v->RemoveObject(b);
    EXPECT_EQ(v->GetBitmap(entry), nullptr) << "the last reference frees the picture";
    // A freed entry is the first one a new picture takes.
    auto blue = SolidBitmap(2, 2, kBluePixel);
    const int32_t d = AddBitmapObject(*v, blue.get());
    EXPECT_EQ(v->GetObj(d)->BitmapIndex, entry);
    // A picture of another format never matches.
    TCVBitmap grey;
    grey.Allocate(4, 3, cv8g);
    // The grey bitmap has the same 4 x 3 size as the green one, which leaves the format to tell
    // them apart.
    EXPECT_EQ(v->FindBitmap(grey), -1);
    EXPECT_EQ(v->FindBitmap(*green), v->GetObj(c)->BitmapIndex);
}

// With sharing off, even the same bitmap object handed in twice yields two entries, each counted
// once. Removing one object then cannot affect the other's picture.
TEST(VectBitmaps, WithoutSharingEveryObjectHasItsOwnEntry)
{
    auto v = MakeVect();
    v->SetShareBitmaps(false);
    auto red = SolidBitmap(2, 2, kRedPixel);
    const int32_t a = AddBitmapObject(*v, red.get());
    const int32_t b = AddBitmapObject(*v, red.get());
    EXPECT_NE(v->GetObj(a)->BitmapIndex, v->GetObj(b)->BitmapIndex);
    // A copy in the store takes an entry of its own too.
    const int32_t copy = v->AddVObject(*v->GetObj(a));
    EXPECT_NE(v->GetObj(copy)->BitmapIndex, v->GetObj(a)->BitmapIndex);
    EXPECT_EQ(v->GetBitmapRefCount(v->GetObj(copy)->BitmapIndex), 1);
    EXPECT_TRUE(SameColour(PixelAt(*v->GetObjBitmap(copy), 1, 1), kRedPixel));
}

// A bitmap object's caption goes with every copy: in the store and to another view.
TEST(VectBitmaps, CopiesKeepTheCaption)
{
    auto v = MakeVect();
    auto other = MakeVect();
    auto red = SolidBitmap(2, 2, kRedPixel);
    const int32_t a = AddBitmapObject(*v, red.get());
    v->SetObjText(a, "caption");
    // AddVObject returns the new object's handle, so the caption is read from the copy and not
    // from the source.
    EXPECT_EQ(v->GetObjText(v->AddVObject(*v->GetObj(a))), "caption");
    EXPECT_EQ(other->GetObjText(v->CopyObjectTo(a, *other)), "caption");
}

// Entry numbers mean something only within one view's table. A copy in the same view can raise the
// count of the existing entry, while a copy to another view needs its own picture there.
TEST(VectBitmaps, CopiesInTheStoreShareAndCopiesToAnotherViewDoNot)
{
    auto v = MakeVect();
    auto other = MakeVect();
    auto red = SolidBitmap(2, 2, kRedPixel);
    const int32_t a = AddBitmapObject(*v, red.get());
    const int32_t entry = v->GetObj(a)->BitmapIndex;
    const int32_t copy = v->AddVObject(*v->GetObj(a));
    EXPECT_EQ(v->GetObj(copy)->BitmapIndex, entry);
    EXPECT_EQ(v->GetBitmapRefCount(entry), 2);
    // The target gets a new entry holding a copy, with count 1, even when it holds an equal picture already.
    const int32_t there = AddBitmapObject(*other, red.get());
    const int32_t copied = v->CopyObjectTo(a, *other);
    const int32_t copiedEntry = other->GetObj(copied)->BitmapIndex;
    EXPECT_NE(copiedEntry, other->GetObj(there)->BitmapIndex);
    EXPECT_EQ(other->GetBitmapRefCount(copiedEntry), 1);
    EXPECT_EQ(other->GetBitmapRefCount(other->GetObj(there)->BitmapIndex), 1);
    EXPECT_NE(other->GetObjBitmap(copied), v->GetObjBitmap(a));
    // A memo takes its picture along only when it is painted over it.
    const int32_t memo = v->AddNewObject(cvkMEMO, TRect{0, 0, 9, 9}, clBlack);
    // The memo now refers to the shared red entry itself, yet a copy of it starts with -1 until
    // SetObjMemoHasBitmap is set.
    v->SetObjBitmap(memo, red.get());
    EXPECT_EQ(v->GetObj(v->AddVObject(*v->GetObj(memo)))->BitmapIndex, -1);
    v->SetObjMemoHasBitmap(memo, true);
    EXPECT_EQ(v->GetObj(v->AddVObject(*v->GetObj(memo)))->BitmapIndex, entry);
}

// Entries start as 0 icon, 1 red, 2 green, 3 blue, with blue counted twice. Packing closes the
// gaps and must rewrite BitmapIndex in each object that used a moved entry, or those objects would
// point at the wrong picture.
TEST(VectBitmaps, PackKeepsFilledEntriesInOrderAndRenumbers)
{
    auto v = MakeVect();
    ASSERT_EQ(v->GetObj(kTemplateObject)->BitmapIndex, 0) << "the template's icon";
    auto red = SolidBitmap(2, 2, kRedPixel);
    auto green = SolidBitmap(2, 2, kGreen);
    auto blue = SolidBitmap(2, 2, kBluePixel);
    AddBitmapObject(*v, red.get());
    const int32_t g = AddBitmapObject(*v, green.get());
    const int32_t b = AddBitmapObject(*v, blue.get());
    const int32_t b2 = AddBitmapObject(*v, blue.get());
    // Handle 0 is the red object, the first one added. Its removal and that of the green one empty
    // entries 1 and 2, but the table keeps its length of 4 until it is packed.
    v->RemoveObject(0);
    v->RemoveObject(g);
    ASSERT_EQ(v->GetBitmapTableCount(), 4);
    v->PackBMP();
    EXPECT_EQ(v->GetBitmapTableCount(), 2);
    EXPECT_EQ(v->GetObj(kTemplateObject)->BitmapIndex, 0);
    // Blue moves from entry 3 to entry 1, and both objects that share it follow.
    EXPECT_EQ(v->GetObj(b)->BitmapIndex, 1);
    EXPECT_EQ(v->GetObj(b2)->BitmapIndex, 1);
    EXPECT_EQ(v->GetBitmapRefCount(1), 2) << "counts are kept";
    EXPECT_TRUE(SameColour(PixelAt(*v->GetObjBitmap(b), 0, 0), kBluePixel));
}

TEST(VectBitmaps, TemplateHoldsTheErrorIconAtSixtyFourPixels)
{
    auto v = MakeVect();
    TCVBitmap* icon = v->GetObjBitmap(kTemplateObject);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 64);
    EXPECT_EQ(icon->GetHeight(), 64);
    EXPECT_EQ(icon->GetPixelFormat(), cv24RGB);
    EXPECT_TRUE(SameColour(PixelAt(*icon, 0, 0), TRGB{255, 255, 255})) << "outside the disc: white";
    // This point lies 20 pixels left of the centre, inside the disc but clear of the cross. Limits
    // are used instead of an exact red, so the precise shade is free.
    const TRGB inside = PixelAt(*icon, 12, 32);
    EXPECT_GT(inside.r, 150);
    EXPECT_LT(inside.g, 80);
    EXPECT_TRUE(SameColour(PixelAt(*icon, 32, 32), TRGB{255, 255, 255})) << "the cross's centre";
    // Another number draws no icon: a white picture.
    const int32_t h = v->AddNewObject(cvkBITMAP, TRect{0, 0, 9, 9}, clBlack);
    // The size comes from the last two arguments, 8 wide and 6 high, and holds even though no icon
    // is drawn.
    v->SetObjBitmapICO(h, 32512, 8, 6);
    TCVBitmap* plain = v->GetObjBitmap(h);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetWidth(), 8);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_TRUE(SameColour(PixelAt(*plain, x, y), TRGB{255, 255, 255}));
}

// A failed load must leave the object's old picture and its count untouched, so the new picture
// has to be complete before the old reference is released.
TEST(VectBitmaps, LoadsAttachOnlyWhatLoaded)
{
    auto v = MakeVect();
    auto red = SolidBitmap(2, 2, kRedPixel);
    const int32_t h = AddBitmapObject(*v, red.get());
    const int32_t before = v->GetObj(h)->BitmapIndex;
    // A stream that claims to be BMP but is not.
    TMemoryStream junk;
    const char bytes[] = "BMnot a bitmap at all";
    junk.WriteBuffer(bytes, sizeof bytes);
    // Writing leaves the position at the end of the stream, so it is set back for the load to read
    // from the start.
    junk.SetPosition(0);
    EXPECT_FALSE(v->SetObjBitmapFromStream(h, &junk, 5));
    EXPECT_FALSE(v->SetObjBitmapFromFile(h, "/nonexistent/picture.bmp"));
    EXPECT_EQ(v->GetObj(h)->BitmapIndex, before);
    EXPECT_EQ(v->GetBitmapRefCount(before), 1);
    // A 2 x 1 24-bit BMP: one blue, one green pixel.
    qm::RecordWriter bmp;
    bmp.WriteBytes("BM", 2);
    // These are the file size, a reserved field, the offset of the pixels, the size of the info
    // header, the width and the height. The pixels begin at 54 and take 8 bytes, which gives 62.
    for (uint32_t v : {62u, 0u, 54u, 40u, 2u, 1u})
        bmp.WriteU32(v);
    bmp.WriteU16(1);
    bmp.WriteU16(24);
    for (uint32_t v : {0u, 8u, 0u, 0u, 0u, 0u})
        bmp.WriteU32(v);
    // Each pixel is stored as blue, green, red. Two pixels take 6 bytes, and BMP rows are padded
    // to a multiple of 4, hence the two zeros at the end.
    const uint8_t pixels[] = {255, 0, 0, 0, 255, 0, 0, 0};
    bmp.WriteBytes(pixels, sizeof pixels);
    TMemoryStream good;
    good.WriteBuffer(bmp.Bytes().data(), static_cast<int32_t>(bmp.Size()));
    good.SetPosition(0);
    const int32_t updates = v->Updates;
    EXPECT_TRUE(v->SetObjBitmapFromStream(h, &good, 5));
    EXPECT_EQ(v->Updates, updates) << "loads do not repaint";
    TCVBitmap* loaded = v->GetObjBitmap(h);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetWidth(), 2);
    EXPECT_TRUE(SameColour(PixelAt(*loaded, 0, 0), kBluePixel));
    EXPECT_TRUE(SameColour(PixelAt(*loaded, 1, 0), kGreen));
    EXPECT_EQ(v->FindBitmap(*red), -1) << "the red picture lost its only reference";
    EXPECT_EQ(v->GetObj(h)->BitmapIndex, before) << "its freed entry took the loaded picture";
    EXPECT_FALSE(v->SetObjBitmapFromStream(kNoObject, &good, 5));
}

TEST(VectBitmaps, ReattachingItsOwnPictureKeepsIt)
{
    // The picture handed in is the entry the object holds alone: it must be read before the entry goes.
    struct TCase
    {
        const char* What;
        bool Share;
        bool Template;
    };
    const TCase cases[] = {
        {"an object, sharing", true, false},
        {"an object, not sharing", false, false},
        {"the template", true, true},
    };
    for (const TCase& c : cases) {
        auto v = MakeVect();
        v->SetShareBitmaps(c.Share);
        auto red = SolidBitmap(3, 2, kRedPixel);
        // The template already carries its icon, so its width here is the icon's and not the 3
        // pixels of the red picture.
        const int32_t h = c.Template ? kTemplateObject : AddBitmapObject(*v, red.get());
        const int32_t width = v->GetObjBitmap(h)->GetWidth();
        // Source and target are the same entry with a count of 1. Releasing it first would bring
        // the count to 0 and free the picture about to be attached.
        v->SetObjBitmap(h, v->GetObjBitmap(h));
        TCVBitmap* kept = v->GetObjBitmap(h);
        ASSERT_NE(kept, nullptr) << c.What;
        EXPECT_EQ(kept->GetWidth(), width) << c.What;
        EXPECT_EQ(v->GetBitmapRefCount(v->GetObj(h)->BitmapIndex), 1) << c.What;
        // Through the index as well.
        v->SetObjBitmapIdxNU(h, v->GetObj(h)->BitmapIndex);
        ASSERT_NE(v->GetObjBitmap(h), nullptr) << c.What;
        EXPECT_EQ(v->GetBitmapRefCount(v->GetObj(h)->BitmapIndex), 1) << c.What;
    }
}

// A negative index is kept as it is and refers to no picture, so code that looks for an object
// without one must not test for -1 alone.
TEST(VectBitmaps, NegativeIndicesAreStoredAsGiven)
{
    auto v = MakeVect();
    auto red = SolidBitmap(2, 2, kRedPixel);
    const int32_t h = AddBitmapObject(*v, red.get());
    const int32_t entry = v->GetObj(h)->BitmapIndex;
    v->SetObjBitmapIdxNU(h, -7);
    EXPECT_EQ(v->GetObj(h)->BitmapIndex, -7);
    EXPECT_EQ(v->GetBitmap(entry), nullptr) << "the old entry was released";
    EXPECT_EQ(v->GetObjBitmap(h), nullptr);
    // The table has 2 entries, the icon's and the one just freed, so this asks for index 5. Unlike
    // -7 it is not stored but turned into -1.
    v->SetObjBitmapIdxNU(h, v->GetBitmapTableCount() + 3);
    EXPECT_EQ(v->GetObj(h)->BitmapIndex, -1) << "an index past the table refers to nothing";
}

// The alpha channel belongs to the table entry, so objects sharing a picture share its channel
// too, and the channel counts when pictures are compared.
TEST(VectBitmaps, AlphaIsReadWithoutMakingOneAndWrittenOnlyAtThePicturesSize)
{
    auto v = MakeVect();
    auto red = SolidBitmap(4, 3, kRedPixel);
    const int32_t a = AddBitmapObject(*v, red.get());
    const int32_t entry = v->GetObj(a)->BitmapIndex;
    EXPECT_EQ(v->GetObjBitmapAlpha(a), nullptr);
    EXPECT_EQ(v->GetBitmapAlpha(entry), nullptr);
    EXPECT_FALSE(v->GetObjBitmap(a)->GetHasAlphaChannel()) << "reading made no channel";
    // Had the reads above created a channel, the stored picture would no longer equal the plain
    // red one and this object would have received a new entry.
    EXPECT_EQ(v->GetObj(AddBitmapObject(*v, red.get()))->BitmapIndex, entry) << "an equal picture still shares";
    // Refused: another size, another format, no alpha, a refused handle.
    TCVBitmap wide(5, 3, cv8g);
    TCVBitmap colour(4, 3, cv24RGB);
    const int32_t updates = v->Updates;
    // The first bitmap has the right format but is one pixel too wide; the second has the right
    // size but is not 8-bit grey. Neither may change the entry or cause a repaint.
    v->SetObjBitmapAlpha(a, &wide);
    v->SetObjBitmapAlpha(a, &colour);
    v->SetObjBitmapAlpha(a, nullptr);
    EXPECT_FALSE(v->GetObjBitmap(a)->GetHasAlphaChannel());
    EXPECT_EQ(v->Updates, updates);
    // A grey channel of the picture's size is written into the entry.
    TCVBitmap alpha(4, 3, cv8g);
    for (int32_t y = 0; y < 3; ++y)
        std::memset(alpha.GetScanLine(y), 40 + y, 4);
    // The bitmap itself is acceptable here, so the handle alone is the reason for refusal. Handle
    // 99 has no object behind it.
    for (int32_t refused : {kNoObject, kNoObject2, 99})
        v->SetObjBitmapAlpha(refused, &alpha);
    EXPECT_EQ(v->GetObjBitmapAlpha(a), nullptr);
    v->SetObjBitmapAlpha(a, &alpha);
    // The counter was read before the refused calls, so a rise of exactly 1 shows that the
    // accepted write repainted once and the refused ones did not.
    EXPECT_EQ(v->Updates, updates + 1);
    TCVBitmap* written = v->GetObjBitmapAlpha(a);
    ASSERT_NE(written, nullptr);
    // Asking through the object and through its entry gives the same channel, not two copies of
    // it.
    EXPECT_EQ(written, v->GetBitmapAlpha(entry));
    EXPECT_EQ(written->GetScanLine(2)[3], 42);
    EXPECT_EQ(v->FindBitmap(*red), -1) << "the picture with its channel differs from one without";
}

} // namespace

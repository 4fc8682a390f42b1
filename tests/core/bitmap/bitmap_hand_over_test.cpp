// A bitmap's new storage comes whole or not at all: every method that replaces a picture's storage, with each
// allocation it makes refused in turn (the allocation account's test hook), ends either with the new picture or,
// where it says it failed, with the picture it had, byte for byte, alpha channel and palette included.
#include "tests/core/bitmap_test_util.h"

#include "core/base/allocation_account.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// Everything a caller can see of a picture.
struct TSeen
{
    int32_t Width = 0;
    int32_t Height = 0;
    TCVPixelFormat Format = cvnull;
    std::vector<uint8_t> Pixels;
    std::vector<uint8_t> Alpha;
    std::vector<uint8_t> Palette;

    bool operator==(const TSeen&) const = default;
};

// The pixels' bytes, row by row; the bits of a row's last byte past its last pixel are no pixel's and read 0.
std::vector<uint8_t> RowBytes(TCVBitmap& b)
{
    const size_t bits = static_cast<size_t>(b.GetWidth()) * static_cast<size_t>(b.GetBitCount());
    const size_t bytes = (bits + 7) / 8;
    std::vector<uint8_t> all;
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        all.insert(all.end(), b.GetScanLine(y), b.GetScanLine(y) + bytes);
        if (bits % 8 != 0)
            all.back() = static_cast<uint8_t>(all.back() & (0xFF00u >> (bits % 8)));
    }
    return all;
}

TSeen SeenOf(TCVBitmap& b)
{
    TSeen seen{b.GetWidth(), b.GetHeight(), b.GetPixelFormat(), RowBytes(b), {}, {}};
    if (b.GetHasAlphaChannel())
        seen.Alpha = RowBytes(*b.GetAlphaChannel());
    for (int32_t i = 0; i < b.GetPaletteLen(); ++i) {
        const TRGB c = b.GetPalette(i);
        seen.Palette.insert(seen.Palette.end(), {c.r, c.g, c.b});
    }
    return seen;
}

// A picture of the size and format with a pattern, a palette where it has one, and an alpha channel of another.
void Fill(TCVBitmap& b, int32_t Width, int32_t Height, TCVPixelFormat Format, uint8_t Seed)
{
    ASSERT_TRUE(b.Allocate(Width, Height, Format));
    WritePattern(b, Seed);
    for (int32_t i = 0; i < b.GetPaletteLen(); ++i)
        b.SetPalette(i, TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(Seed), 9});
    WritePattern(*b.GetAlphaChannel(), static_cast<uint8_t>(Seed + 1));
}

struct THandOver
{
    const char* Name;
    // Replaces Picture's storage (Other is a second picture, 11 x 9 in another pattern); false when it says it
    // failed.
    std::function<bool(TCVBitmap& Picture, TCVBitmap& Other)> Call;
    // Takes Other's storage as it is: allocates nothing, so there is nothing to refuse.
    bool MovesStorage = false;
};

const std::vector<THandOver> kHandOvers{
    {"AssignImage", [](TCVBitmap& p, TCVBitmap& o) { return p.AssignImage(o); }},
    {"Assign",
     [](TCVBitmap& p, TCVBitmap& o) {
         p.Assign(&o);
         return p.GetWidth() == o.GetWidth();
     }},
    {"MoveImageFrom", [](TCVBitmap& p, TCVBitmap& o) { return p.MoveImageFrom(o); }, true},
    {"MoveImageFrom, copying across alignments",
     [](TCVBitmap& p, TCVBitmap& o) {
         o.SetBitAlignment(8);
         return p.MoveImageFrom(o);
     }},
    {"Resize larger", [](TCVBitmap& p, TCVBitmap&) { return p.Resize(40, 30, 3, 0, cvhCenter, cvvBottom); }},
    {"Resize smaller", [](TCVBitmap& p, TCVBitmap&) { return p.Resize(5, 4, 3, 0, cvhRight, cvvCenter); }},
    {"ResizeTo", [](TCVBitmap& p, TCVBitmap& o) { return p.ResizeTo(o, 40, 30, 3, 0, cvhLeft, cvvTop); }},
    {"SetWidth",
     [](TCVBitmap& p, TCVBitmap&) {
         p.SetWidth(40);
         return p.GetWidth() == 40;
     }},
    {"SetHeight",
     [](TCVBitmap& p, TCVBitmap&) {
         p.SetHeight(30);
         return p.GetHeight() == 30;
     }},
    {"SetBitAlignment",
     [](TCVBitmap& p, TCVBitmap&) {
         p.SetBitAlignment(8);
         return p.GetRowLen() == CVBitmapRowLen(p.GetWidth(), p.GetBitCount(), 8);
     }},
    {"ConvertToPixelFormat",
     [](TCVBitmap& p, TCVBitmap&) {
         return p.ConvertToPixelFormat(p.GetPixelFormat() == cv48RGB ? cv24RGB : cv48RGB);
     }},
};

TEST(BitmapHandOver, NewStorageComesWholeOrNotAtAll)
{
    for (const THandOver& handOver : kHandOvers)
        for (const TCVPixelFormat format : {cv1g, cv8p, cv24RGB, cv48RGB}) {
            // ResizeTo leaves the picture and fills Other: Other is what is looked at.
            const bool intoOther = std::string(handOver.Name) == "ResizeTo";
            TCVBitmap picture;
            TCVBitmap other;
            const auto prepare = [&] {
                picture.FreeImage(true);
                other.FreeImage(true);
                for (TCVBitmap* b : {&picture, &other}) {
                    b->SetLocation(cvMemory);
                    b->SetBitAlignment(32);
                }
                Fill(picture, 13, 7, format, 5);
                Fill(other, 11, 9, format, 77);
            };
            prepare();
            TAllocationAccount counting;
            bool done = false;
            {
                const TAllocationScope scope(&counting);
                done = handOver.Call(picture, other);
            }
            ASSERT_TRUE(done) << handOver.Name << " " << FormatName(format);
            const TSeen whole = SeenOf(intoOther ? other : picture);
            if (handOver.MovesStorage)
                EXPECT_EQ(counting.Charges(), 0) << handOver.Name << " " << FormatName(format);
            else
                ASSERT_GT(counting.Charges(), 0) << handOver.Name;
            for (int64_t n = 1; n <= counting.Charges(); ++n) {
                prepare();
                const TSeen before = SeenOf(intoOther ? other : picture);
                TAllocationAccount account;
                account.FailCharge(n);
                {
                    const TAllocationScope scope(&account);
                    done = handOver.Call(picture, other);
                }
                const TSeen after = SeenOf(intoOther ? other : picture);
                const std::string what = std::string(handOver.Name) + " " + FormatName(format) + ", allocation " +
                                         std::to_string(n) + " refused";
                if (done)
                    EXPECT_TRUE(after == whole) << what;
                else
                    EXPECT_TRUE(after == before) << what;
            }
        }
}

// The storage moves and the alpha channels stay where they were: the picture keeps its own, and the result's is
// left for the caller that made one with it to take (a soft shadow's is its shadow).
TEST(BitmapHandOver, AMoveLeavesEachAlphaChannelWhereItWas)
{
    TCVBitmap picture;
    TCVBitmap result;
    Fill(picture, 13, 7, cv24RGB, 5);
    Fill(result, 11, 9, cv24RGB, 77);
    const std::vector<uint8_t> pictureAlpha = RowBytes(*picture.GetAlphaChannel());
    const std::vector<uint8_t> resultAlpha = RowBytes(*result.GetAlphaChannel());
    const std::vector<uint8_t> resultPixels = RowBytes(result);
    ASSERT_TRUE(picture.MoveImageFrom(result));
    EXPECT_EQ(RowBytes(picture), resultPixels);
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_EQ(RowBytes(*picture.GetAlphaChannel()), pictureAlpha);
    ASSERT_TRUE(result.GetHasAlphaChannel());
    EXPECT_EQ(RowBytes(*result.GetAlphaChannel()), resultAlpha);
}

} // namespace
} // namespace qm::test

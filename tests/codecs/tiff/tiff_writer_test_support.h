// Pictures, writes, reads and directory look-ups for the TIFF writer and page editor tests.
#pragma once

#include "codecs/common/tiff_tags.h"
#include "codecs/compression/ccitt_tables.h"
#include "codecs/compression/tiff_lzw.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "tests/codecs/pnm/pnm_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qm::test {

// Returns everything in the stream, whatever its position was on entry, and leaves the position
// moved by the read.
inline TBytes StreamBytes(TStream& Stream)
{
    TBytes out(static_cast<size_t>(Stream.GetSize()));
    Stream.SetPosition(0);
    // An empty stream gives an empty vector, whose data() may be null, so the read is skipped.
    if (!out.empty())
        Stream.Read(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

// A picture of Format with every pixel byte drawn from Seed; palettes of cv8p pictures are colourful.
inline std::unique_ptr<TCVBitmap> MakeTestPicture(TCVPixelFormat Format, int32_t Width, int32_t Height, uint32_t Seed)
{
    auto bitmap = std::make_unique<TCVBitmap>(Width, Height, Format);
    // The standard fixes the output of mt19937, so the same seed gives the same picture on every
    // platform and a failure can be repeated.
    std::mt19937 random(Seed);
    // Rounded up to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2. The unused low bits of
    // that last byte are random too, which is why ExpectSamePixels masks them.
    const int64_t bytes = (int64_t{Width} * CVPixelFormatBitCount[Format] + 7) / 8;
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* row = bitmap->GetScanLine(y);
        for (int64_t i = 0; i < bytes; ++i)
            row[i] = static_cast<uint8_t>(random());
    }
    // The third component wraps at 256, so entry 37 gets 37, 218 and 259 - 256 = 3.
    if (Format == cv8p)
        for (int32_t i = 0; i < 256; ++i)
            bitmap->SetPalette(
                i, TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    return bitmap;
}

// Black and white in a cv24RGB picture.
inline std::unique_ptr<TCVBitmap> MakeTwoColourPicture(int32_t Width, int32_t Height)
{
    auto bitmap = std::make_unique<TCVBitmap>(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            // Black falls on every third diagonal: x = 0, 3, 6 in row 0, then x = 2, 5, 8 in row
            // 1.
            const uint8_t v = (x + y) % 3 == 0 ? 0 : 255;
            bitmap->SetPixels_cv24RGB(x, y, TRGB{v, v, v});
        }
    return bitmap;
}

inline TBytes WriteTiff(TCVBitmap& Bitmap, TCodecCall& Call)
{
    CVInstallTIFFLZW();
    TMemoryStream stream;
    TIFFWriteStream(&stream, false, &Bitmap, Call.Params, Call.Progress);
    return StreamBytes(stream);
}

struct TTiffReadBack
{
    TCVBitmap Bitmap;
    TCodecCall Call;
    std::unique_ptr<TCVMask> Mask;
    int32_t Pages = 0;
};

// Page of File read in the file's own pixel format.
inline std::unique_ptr<TTiffReadBack> ReadTiffNative(const TBytes& File, int32_t Page = 0)
{
    CVInitialize_tifccitt();
    CVInstallTIFFLZW();
    auto r = std::make_unique<TTiffReadBack>();
    // The page is chosen through the parameters, so it has to be set before TIFFReadStream is
    // called.
    r->Call.Params.TIFF_ImageIndex = Page;
    r->Call.Params.IsNativePixelFormat = true;
    TCVMemStream stream(File.data(), static_cast<int32_t>(File.size()));
    TIFFReadStream(&r->Bitmap, &stream, r->Pages, &r->Call.Params, r->Call.Progress, false, r->Mask, true, false,
                   false);
    return r;
}

// The pixel bytes of each row (not the alignment), the bits past the width of a cv1g row masked.
inline void ExpectSamePixels(TCVBitmap& Expected, TCVBitmap& Actual)
{
    // Size and format must match before any row is touched, as the loop uses Expected's dimensions
    // on both pictures. A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_EQ(Actual.GetWidth(), Expected.GetWidth());
    ASSERT_EQ(Actual.GetHeight(), Expected.GetHeight());
    ASSERT_EQ(Actual.GetPixelFormat(), Expected.GetPixelFormat());
    const int32_t width = Expected.GetWidth();
    // A 10 pixel row of 1 bit has bits = 10, so bytes = 1 is compared whole and rest = 2 bits are
    // left for the mask.
    const int64_t bits = int64_t{width} * CVPixelFormatBitCount[Expected.GetPixelFormat()];
    const auto bytes = static_cast<size_t>(bits / 8);
    const int32_t rest = static_cast<int32_t>(bits % 8);
    for (int32_t y = 0; y < Expected.GetHeight(); ++y) {
        const uint8_t* e = Expected.GetScanLine(y);
        const uint8_t* a = Actual.GetScanLine(y);
        ASSERT_EQ(TBytes(a, a + bytes), TBytes(e, e + bytes)) << "row " << y;
        if (rest != 0) {
            // Keeps the top rest bits of the byte: for rest = 2, 0xFF00 >> 2 is 0x3FC0, cut to
            // 0xC0.
            const auto mask = static_cast<uint8_t>(0xFF00 >> rest);
            ASSERT_EQ(a[bytes] & mask, e[bytes] & mask) << "row " << y;
        }
    }
}

// The directory of one page, read with the reader's own tag functions.
class TPageTags
{
public:
    // Keeps its own copy of File, so a temporary may be passed. A directory that fails to load is
    // recorded as a non-fatal failure and the object still exists; check Loaded() before relying
    // on the look-ups.
    explicit TPageTags(const TBytes& File, int32_t Page = 0)
        : FFile(File), FStream(FFile.data(), static_cast<int32_t>(FFile.size()))
    {
        int32_t count = 0;
        FLoaded = TIFFLoadTags(&FStream, count, Page, FEnv);
        EXPECT_TRUE(FLoaded) << "page " << Page << " has a directory";
    }
    bool Loaded() const { return FLoaded; }
    // The first value; -1 when the tag is missing.
    int64_t Value(uint16_t Tag) const { return TIFFFindTAG(Tag, FEnv) < 0 ? -1 : TIFFReadIndexValN(FEnv, Tag, 0); }
    std::vector<int64_t> Values(uint16_t Tag) const { return TIFFReadArrayIntegers(FEnv, Tag); }
    uint32_t Count(uint16_t Tag) const { return TIFFGetDataLength(FEnv, Tag); }
    uint16_t Type(uint16_t Tag) const
    {
        const int32_t i = TIFFFindTAG(Tag, FEnv);
        // 0 stands for a missing tag, as TIFF field types start at 1.
        return i < 0 ? 0 : FEnv.Tags[static_cast<size_t>(i)].Type;
    }
    double Rational(uint16_t Tag, uint32_t Index = 0) const { return TIFFReadRationalIndex(FEnv, Tag, Index); }
    // The entry's bytes (count x type size), inline or at their offset.
    TBytes Raw(uint16_t Tag) const
    {
        // A missing tag and a failed read both give an empty result.
        const int32_t i = TIFFFindTAG(Tag, FEnv);
        if (i < 0)
            return {};
        const TTIFFTAG& e = FEnv.Tags[static_cast<size_t>(i)];
        // Multiplied in 64 bits, since a large count times the type size can exceed 32 bits.
        const int64_t size = int64_t{e.Count} * TIFFTagTypeSize(e.Type);
        TBytes out(static_cast<size_t>(size));
        // Up to 4 bytes sit in the entry's value field itself; beyond that the field is an offset.
        // Two 2-byte values are inline, three (6 bytes) are read from the file.
        if (size <= 4)
            std::memcpy(out.data(), &e.Value, static_cast<size_t>(size));
        else if (!TIFFReadAt(FEnv, e.Value, out.data(), size))
            return {};
        return out;
    }
    std::string Text(uint16_t Tag) const
    {
        const TBytes raw = Raw(Tag);
        std::string text(raw.begin(), raw.end());
        // TIFF text is stored with a closing NUL. Only trailing NULs go; those between several
        // strings in one tag stay.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }
    std::vector<uint16_t> Tags() const
    {
        std::vector<uint16_t> tags;
        for (const TTIFFTAG& e : FEnv.Tags)
            tags.push_back(e.Tag);
        return tags;
    }
    // The directory's next pointer.
    uint32_t Next() const
    {
        // Bytes 4 to 7 of the header hold the offset of the first directory.
        uint32_t first = 0;
        std::memcpy(&first, FFile.data() + 4, 4);
        // A directory is a 2-byte entry count, 12 bytes per entry, then the pointer: with first =
        // 8 and 10 tags it lies at 8 + 2 + 120 = 130.
        const size_t at = first + 2 + 12 * FEnv.Tags.size();
        uint32_t next = 0;
        // A pointer that would run past the end of the file gives 0, the same value that marks the
        // last directory.
        if (at + 4 <= FFile.size())
            std::memcpy(&next, FFile.data() + at, 4);
        return next;
    }
    const TTIFFEnv& Env() const { return FEnv; }

private:
    // Must stay declared before FStream: members are initialised in this order, and FStream is
    // built from FFile's data.
    TBytes FFile;
    TCVMemStream FStream;
    TTIFFEnv FEnv;
    bool FLoaded = false;
};

} // namespace qm::test

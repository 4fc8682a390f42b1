// The raw bitmap block: its layout to the byte, round trips of every format through buffers and streams in every
// storage place and receiver alignment, stream growth, and corrupt or truncated blocks.
#include "tests/core/bitmap_test_util.h"

#include "core/base/streams.h"
#include "core/bitmap/raw_block.h"
#include "platform/base/streams.h"
#include "platform/base/system_info.h"
#include "support/limited_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace qm::test {
namespace {

using TBytes = std::vector<uint8_t>;

enum class TCarrier
{
    Buffer,
    MemoryStream,
    FileStream
};
constexpr TCarrier kCarriers[] = {TCarrier::Buffer, TCarrier::MemoryStream, TCarrier::FileStream};

const char* CarrierName(TCarrier c)
{
    return c == TCarrier::Buffer ? "buffer" : c == TCarrier::MemoryStream ? "memory stream" : "file stream";
}

// A palette that is no grey ramp, so that a wrapped class-library bitmap keeps it as cv8p.
TRGB PaletteEntry(int32_t i)
{
    return TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)};
}

// Settings away from their defaults, so that every stored field is seen to travel.
void SetSettings(TCVBitmap& b)
{
    b.SetFull(true);
    b.SetPaletteColors(17);
    b.SetRenderBlack(-1.5);
    b.SetRenderWhite(250.25);
    b.SetChannelOffset(0, 3);
    b.SetChannelOffset(1, -4);
    b.SetChannelOffset(3, 70000);
    b.SetRenderContrast(-12);
}

// A picture in a place with the row pattern 11, the settings above, a palette for cv8p and, when asked, an alpha
// channel with the pattern 77 and Full false.
void MakePicture(TCVBitmap& b, TPlace place, TCVPixelFormat format, bool alpha, int32_t width = 5, int32_t height = 3)
{
    AllocateIn(b, place, width, height, format);
    WritePattern(b, 11);
    if (format == cv8p)
        for (int32_t i = 0; i < 256; ++i)
            b.SetPalette(i, PaletteEntry(i));
    SetSettings(b);
    if (alpha) {
        TCVBitmap* a = b.GetAlphaChannel();
        WritePattern(*a, 77);
        a->SetFull(false);
    }
}

TBytes SaveToBuffer(TCVBitmap& b)
{
    TBytes bytes(static_cast<size_t>(b.CalcRAWSize()));
    EXPECT_TRUE(b.SaveRAWToBufferOrStream(bytes, nullptr));
    return bytes;
}

TBytes StreamBytes(const TCustomMemoryStream& s)
{
    const uint8_t* p = s.GetMemory();
    return p == nullptr ? TBytes{} : TBytes(p, p + const_cast<TCustomMemoryStream&>(s).GetSize());
}

TBytes FileBytes(const std::string& name)
{
    TMemoryStream s;
    s.LoadFromFile(name);
    return StreamBytes(s);
}

// The row bytes of a picture that hold pixels (no alignment bytes).
int64_t PixelBytes(int32_t width, TCVPixelFormat format)
{
    return CVBitmapRowLen(width, qm::BitCountOf(format), 8);
}

// A stream that says it holds more than it does, as a damaged or foreign stream may.
class TOverstatedStream : public TMemoryStream
{
public:
    explicit TOverstatedStream(int64_t extra) : FExtra(extra) {}
    int64_t GetSize() override { return TMemoryStream::GetSize() + FExtra; }

private:
    int64_t FExtra;
};

using qm::test::TLimitedStream;

class RawBlock : public BitmapTest
{
protected:
    std::string FileName(const char* name) const { return FFolder.Prefix() + name; }

    TBytes Save(TCVBitmap& b, TCarrier carrier)
    {
        switch (carrier) {
        case TCarrier::Buffer:
            return SaveToBuffer(b);
        case TCarrier::MemoryStream: {
            TMemoryStream s;
            EXPECT_TRUE(b.SaveRAWToBufferOrStream({}, &s));
            EXPECT_EQ(s.GetPosition(), s.GetSize());
            return StreamBytes(s);
        }
        default: {
            const std::string name = FileName("saved.raw");
            {
                TFileStream s(name, fmCreate);
                EXPECT_TRUE(b.SaveRAWToBufferOrStream({}, &s));
            }
            return FileBytes(name);
        }
        }
    }

    // Reads a block; a stream reader must stop right behind the block, before the byte that follows it.
    bool Load(TCVBitmap& b, const TBytes& block, TCarrier carrier)
    {
        if (carrier == TCarrier::Buffer)
            return b.LoadRAWFromBufferOrStream(block, nullptr);
        TBytes bytes = block;
        bytes.push_back(0xEE);
        const auto finish = [&](TStream& s, bool read) {
            if (read) {
                EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(block.size())) << CarrierName(carrier);
            }
            return read;
        };
        if (carrier == TCarrier::MemoryStream) {
            TCVMemStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
            return finish(s, b.LoadRAWFromBufferOrStream({}, &s));
        }
        const std::string name = FileName("load.raw");
        {
            TFileStream out(name, fmCreate);
            out.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        }
        TFileStream s(name, fmOpenRead);
        return finish(s, b.LoadRAWFromBufferOrStream({}, &s));
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The layout, to the byte.

TEST_F(RawBlock, A2x2RgbPictureIs92BytesWithEveryFieldAtItsOffset)
{
    TCVBitmap b;
    MakePicture(b, TPlace::Memory, cv24RGB, false, 2, 2);
    EXPECT_EQ(b.CalcRAWSize(), 92);
    const TBytes block = SaveToBuffer(b);
    ASSERT_EQ(block.size(), 92u);

    const TBytes header{
        'T',     'C',  'V',  'B',  'I',  'T',  'M',  'A',  'P', 'R', 'A', 'W', //
        0,       0,    0,    0,                                                // version 0
        0,       0,    0,    0,                                                // no palette
        2,       0,    0,    0,    2,    0,    0,    0,                        // width, height
        cv24RGB, 1,                                                            // format, Full
        17,      0,    0,    0,                                                // PaletteColors
        0,       0,    0,    0,    0,    0,    0xF8, 0xBF,                     // RenderBlack -1.5
        0,       0,    0,    0,    0,    0x48, 0x6F, 0x40,                     // RenderWhite 250.25
        3,       0,    0,    0,    0xFC, 0xFF, 0xFF, 0xFF, 0,   0,   0,   0,
        0x70,    0x11, 0x01, 0,    // ChannelOffset 3, -4, 0, 70000
        1,                         // ChannelOffsetActive
        0xF4,    0xFF, 0xFF, 0xFF, // RenderContrast -12
        32,      0,    0,    0,    // BitAlignment
    };
    ASSERT_EQ(header.size(), 75u);
    EXPECT_EQ(TBytes(block.begin(), block.begin() + 75), header);
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(block.data() + 75 + 8 * y, b.GetScanLine(y), 8), 0)
            << "row " << y << ", 6 pixel and 2 alignment bytes";
    EXPECT_EQ(block[91], 0) << "no alpha channel";
}

TEST_F(RawBlock, A1x1PalettePictureIs848BytesWithItsRowAt843)
{
    TCVBitmap b;
    MakePicture(b, TPlace::Memory, cv8p, false, 1, 1);
    EXPECT_EQ(b.CalcRAWSize(), 848);
    const TBytes block = SaveToBuffer(b);
    ASSERT_EQ(block.size(), 848u);
    EXPECT_EQ(block[16], 0);
    EXPECT_EQ(block[17], 1) << "256 palette entries";
    for (int32_t i : {0, 1, 200, 255}) {
        const TRGB c = PaletteEntry(i);
        const auto entry = block.begin() + 20 + 3 * i;
        EXPECT_EQ(TBytes(entry, entry + 3), (TBytes{c.b, c.g, c.r})) << "entry " << i;
    }
    EXPECT_EQ(block[20 + 768], 1) << "width after the palette";
    EXPECT_EQ(block[28 + 768], cv8p);
    EXPECT_EQ(std::memcmp(block.data() + 843, b.GetScanLine(0), 4), 0);
    EXPECT_EQ(block[847], 0);
}

TEST_F(RawBlock, AnAlphaChannelAddsItsRowsAndEndsWithItsFull)
{
    TCVBitmap b;
    MakePicture(b, TPlace::Memory, cv24RGB, true, 3, 2);
    // 76 + 12 x 2 without alpha; then 4 alpha bytes per row (3 rounded to 32 bits) and the alpha Full.
    EXPECT_EQ(b.CalcRAWSize(), 100 + 4 * 2 + 1);
    const TBytes block = SaveToBuffer(b);
    ASSERT_EQ(block.size(), 109u);
    EXPECT_EQ(block[99], 1) << "alpha flag";
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(block.data() + 100 + 4 * y, b.GetAlphaChannel()->GetScanLine(y), 4), 0)
            << "alpha row " << y;
    EXPECT_EQ(block[108], 0) << "the alpha channel's Full";
    b.GetAlphaChannel()->SetFull(true);
    EXPECT_EQ(SaveToBuffer(b)[108], 1);
}

TEST_F(RawBlock, SizesPastFourGigabytesAreCounted)
{
    uint8_t unused = 0;
    TCVBitmap b;
    // A picture over memory it does not own claims its size without any row being touched.
    b.EncapsulateMemory(&unused, 65536, 65536, cv24RGB, true);
    EXPECT_EQ(b.CalcRAWSize(), 76 + int64_t{196608} * 65536);
}

// ---------------------------------------------------------------------------------------------------------------
// Round trips: every format, with and without alpha, from every place, into every place, through every carrier.

using FormatAlpha = std::tuple<TCVPixelFormat, bool>;

class RawBlockFormats : public RawBlock, public testing::WithParamInterface<FormatAlpha>
{
protected:
    TCVPixelFormat Format() const { return std::get<0>(GetParam()); }
    bool Alpha() const { return std::get<1>(GetParam()); }
};

TEST_P(RawBlockFormats, ReadBackAndWriteAgainByteForByteFromAndIntoEveryPlace)
{
    const int64_t rowLen = CVBitmapRowLen(5, qm::BitCountOf(Format()), 32);
    const int64_t size = 76 + (Format() == cv8p ? 768 : 0) + rowLen * 3 + (Alpha() ? 8 * 3 + 1 : 0);
    for (TPlace source : {TPlace::Memory, TPlace::Fragments, TPlace::File, TPlace::Wrapped}) {
        if (source == TPlace::Wrapped && !WrappedHolds(Format()))
            continue;
        SCOPED_TRACE(std::string("from ") + PlaceName(source));
        TCVBitmap picture;
        MakePicture(picture, source, Format(), Alpha());
        ASSERT_TRUE(IsIn(picture, source));
        const TBytes block = Save(picture, TCarrier::Buffer);
        ASSERT_EQ(static_cast<int64_t>(block.size()), size);
        EXPECT_EQ(Save(picture, TCarrier::MemoryStream), block);
        EXPECT_EQ(Save(picture, TCarrier::FileStream), block);

        for (TPlace target : {TPlace::Memory, TPlace::File, TPlace::Wrapped}) {
            if (target == TPlace::Wrapped && !WrappedHolds(Format()))
                continue;
            for (TCarrier carrier : kCarriers) {
                SCOPED_TRACE(std::string("into ") + PlaceName(target) + " through a " + CarrierName(carrier));
                TCVBitmap back;
                AllocateIn(back, target, 1, 1, cv8g);
                ASSERT_TRUE(Load(back, block, carrier));
                EXPECT_TRUE(IsIn(back, target));
                EXPECT_EQ(back.GetPixelFormat(), Format());
                EXPECT_EQ(back.GetWidth(), 5);
                EXPECT_TRUE(HasPattern(back, 11));
                EXPECT_EQ(back.GetPaletteColors(), 17);
                EXPECT_EQ(back.GetChannelOffset(3), 70000);
                EXPECT_TRUE(back.GetFull());
                ASSERT_EQ(back.GetHasAlphaChannel(), Alpha());
                if (Alpha()) {
                    EXPECT_TRUE(HasPattern(*back.GetAlphaChannel(), 77));
                    EXPECT_FALSE(back.GetAlphaChannel()->GetFull());
                }
                if (Format() == cv8p) {
                    EXPECT_EQ(back.GetPalette(200).r, PaletteEntry(200).r);
                }
                EXPECT_EQ(Save(back, TCarrier::Buffer), block) << "written again, the block is the same";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RawBlockFormats,
                         testing::Combine(testing::ValuesIn(kAllFormats), testing::Bool()),
                         [](const testing::TestParamInfo<FormatAlpha>& info) {
                             return FormatName(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_alpha" : "");
                         });

// ---------------------------------------------------------------------------------------------------------------
// Alignments: rows are read at the stored length, whatever the receiver's own.

using AlignmentPlace = std::tuple<int32_t, TPlace>;

class RawBlockAlignments : public RawBlock, public testing::WithParamInterface<AlignmentPlace>
{
protected:
    int32_t Alignment() const { return std::get<0>(GetParam()); }
    TPlace Target() const { return std::get<1>(GetParam()); }
};

TEST_P(RawBlockAlignments, RowsKeepEveryPixelWhateverTheReceiversAlignment)
{
    for (TCVPixelFormat format : {cv1g, cv24RGB, cv32RGB, cv48RGB}) {
        if (Target() == TPlace::Wrapped && !WrappedHolds(format))
            continue;
        SCOPED_TRACE(FormatName(format));
        TCVBitmap picture;
        AllocateIn(picture, TPlace::Memory, 13, 3, format);
        picture.SetBitAlignment(Alignment());
        ASSERT_EQ(picture.GetBitAlignment(), Alignment());
        WritePattern(picture, 3);
        picture.GetAlphaChannel()->SetAlpha(12, 2, 40);
        const TBytes block = SaveToBuffer(picture);
        const int64_t stored = CVBitmapRowLen(13, qm::BitCountOf(format), Alignment());
        ASSERT_EQ(static_cast<int64_t>(block.size()), 76 + stored * 3 + 16 * 3 + 1);
        EXPECT_EQ(block[71], Alignment());

        TCVBitmap back;
        AllocateIn(back, Target(), 2, 2, cv8g);
        ASSERT_TRUE(back.LoadRAWFromBufferOrStream(block, nullptr));
        const bool taken = Target() == TPlace::Memory; // the alignment takes effect in memory only
        EXPECT_EQ(back.GetBitAlignment(), taken ? Alignment() : 32);
        const int64_t pixels = PixelBytes(13, format);
        for (int32_t y = 0; y < 3; ++y) {
            const uint8_t* row = back.GetScanLine(y);
            EXPECT_EQ(std::memcmp(row, picture.GetScanLine(y), static_cast<size_t>(pixels)), 0) << "row " << y;
            // The receiver's alignment bytes: the stored row's where it has them, else cleared.
            const uint8_t* storedRow = block.data() + 75 + stored * y;
            for (int64_t i = pixels; i < back.GetRowLen(); ++i)
                EXPECT_EQ(row[i], i < stored ? storedRow[i] : 0) << "row " << y << " byte " << i;
        }
        EXPECT_EQ(back.GetAlpha(12, 2), 40);
        if (taken) {
            EXPECT_EQ(SaveToBuffer(back), block);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StoredAlignments, RawBlockAlignments,
                         testing::Combine(testing::Values(8, 16, 64),
                                          testing::Values(TPlace::Memory, TPlace::File, TPlace::Wrapped)),
                         [](const testing::TestParamInfo<AlignmentPlace>& info) {
                             return std::to_string(std::get<0>(info.param)) + "_into_" +
                                    PlaceName(std::get<1>(info.param));
                         });

TEST_F(RawBlock, AWrappedPictureStoresRowsAtTheAlignmentItsBlockNames)
{
    // A wrapped class-library bitmap's rows have 32-bit alignment while BitAlignment keeps what it was in memory.
    TCVBitmap picture;
    AllocateIn(picture, TPlace::Memory, 5, 2, cv24RGB);
    picture.SetBitAlignment(8);
    WritePattern(picture, 4);
    MoveTo(picture, TPlace::Wrapped);
    ASSERT_EQ(picture.GetBitAlignment(), 8);
    ASSERT_EQ(picture.GetRowLen(), 16);
    const TBytes block = SaveToBuffer(picture);
    ASSERT_EQ(block.size(), 76u + 15 * 2) << "rows of 15 bytes, as alignment 8 makes them";

    TCVBitmap back;
    AllocateIn(back, TPlace::Memory, 1, 1, cv8g);
    ASSERT_TRUE(back.LoadRAWFromBufferOrStream(block, nullptr));
    EXPECT_EQ(back.GetRowLen(), 15);
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(back.GetScanLine(y), picture.GetScanLine(y), 15), 0) << "row " << y;
}

// ---------------------------------------------------------------------------------------------------------------
// What the receiver keeps or cannot hold.

TEST_F(RawBlock, GreyOf16BitsGoesIntoAWrappedBitmapAsItsHighBytes)
{
    TCVBitmap picture;
    MakePicture(picture, TPlace::Memory, cv16g, false, 3, 2);
    const TBytes block = SaveToBuffer(picture);
    TCVBitmap back;
    AllocateIn(back, TPlace::Wrapped, 1, 1, cv8g);
    ASSERT_TRUE(back.LoadRAWFromBufferOrStream(block, nullptr));
    EXPECT_EQ(back.GetPixelFormat(), cv8g);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(back.GetPixels_cv8(x, y), picture.GetScanLine(y)[2 * x + 1]) << x << ", " << y;
}

TEST_F(RawBlock, AFailedAllocationIsAFailureAndReadsNoFurther)
{
    // A wrapped class-library bitmap cannot hold these formats, so the allocation fails. The first row byte is 1:
    // a reader that went on would take it for the alpha flag.
    for (TCVPixelFormat format : {cv32f, cvCMYK, cv48RGB, cvCIELab}) {
        TCVBitmap picture;
        AllocateIn(picture, TPlace::Memory, 2, 2, format);
        WritePattern(picture, 0);
        picture.GetScanLine(0)[0] = 1;
        const TBytes block = SaveToBuffer(picture);
        TCVBitmap back;
        AllocateIn(back, TPlace::Wrapped, 2, 2, cv24RGB);
        back.GetAlphaChannel();
        EXPECT_FALSE(back.LoadRAWFromBufferOrStream(block, nullptr)) << FormatName(format);
        EXPECT_TRUE(back.IsEmpty());
        EXPECT_FALSE(back.GetHasAlphaChannel());
    }
}

TEST_F(RawBlock, ABlockWithoutAlphaKeepsTheAlphaChannelOnlyWhenNothingIsReallocated)
{
    TCVBitmap picture;
    MakePicture(picture, TPlace::Memory, cv8g, false, 4, 4);
    const TBytes block = SaveToBuffer(picture);

    TCVBitmap same;
    MakePicture(same, TPlace::Memory, cv8g, true, 4, 4);
    ASSERT_FALSE(same.GetReallocPending());
    ASSERT_TRUE(same.LoadRAWFromBufferOrStream(block, nullptr));
    ASSERT_TRUE(same.GetHasAlphaChannel()) << "same size and format: the allocation keeps it";
    EXPECT_TRUE(HasPattern(*same.GetAlphaChannel(), 77));

    for (auto [width, format] : {std::pair{3, cv8g}, std::pair{4, cv24RGB}}) {
        TCVBitmap other;
        MakePicture(other, TPlace::Memory, format, true, width, 4);
        ASSERT_TRUE(other.LoadRAWFromBufferOrStream(block, nullptr));
        EXPECT_FALSE(other.GetHasAlphaChannel()) << "the reallocation released it";
    }
}

TEST_F(RawBlock, AnAlphaChannelOfAnotherSizeIsStoredAtThePicturesSizeWithOpaqueFill)
{
    TCVBitmap picture;
    MakePicture(picture, TPlace::Memory, cv8g, true, 2, 2);
    TCVBitmap larger;
    MakePicture(larger, TPlace::Memory, cv8g, false, 4, 3);
    picture.AssignImage(larger);
    ASSERT_EQ(picture.GetAlphaChannel()->GetWidth(), 2) << "AssignImage keeps the alpha channel as it was";
    const TBytes block = SaveToBuffer(picture);
    EXPECT_EQ(block.size(), 76u + 4 * 3 + 4 * 3 + 1);

    TCVBitmap back;
    ASSERT_TRUE(back.LoadRAWFromBufferOrStream(block, nullptr));
    TCVBitmap* alpha = back.GetAlphaChannel();
    ASSERT_EQ(alpha->GetWidth(), 4);
    ASSERT_EQ(alpha->GetHeight(), 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(back.GetAlpha(x, y), x < 2 && y < 2 ? PatternByte(y, x, 77) : 255) << x << ", " << y;

    // And a kept channel of another size is brought to the picture's size before rows are read into it.
    TCVBitmap kept;
    MakePicture(kept, TPlace::Memory, cv8g, false, 4, 3);
    kept.SetAlphaChannel(std::make_unique<TCVBitmap>(2, 2, cvMemory));
    ASSERT_FALSE(kept.GetReallocPending()) << "the reader's allocation keeps the channel";
    ASSERT_TRUE(kept.LoadRAWFromBufferOrStream(block, nullptr));
    EXPECT_EQ(kept.GetAlphaChannel()->GetHeight(), 3);
    EXPECT_EQ(kept.GetAlpha(3, 2), 255);
}

TEST_F(RawBlock, AnAlphaChannelCannotReceiveAnAlphaChannelOfItsOwn)
{
    TCVBitmap picture;
    MakePicture(picture, TPlace::Memory, cv8g, true, 3, 2);
    TCVBitmap alpha(3, 2, cvMemory);
    ASSERT_TRUE(alpha.GetServesAsAlpha());
    EXPECT_FALSE(alpha.LoadRAWFromBufferOrStream(SaveToBuffer(picture), nullptr));
    EXPECT_TRUE(alpha.IsEmpty());
}

// ---------------------------------------------------------------------------------------------------------------
// Writing: buffers, stream growth, short writes.

TEST_F(RawBlock, ABufferTooSmallForTheBlockGetsNothing)
{
    TCVBitmap picture;
    MakePicture(picture, TPlace::Memory, cv24RGB, true, 3, 2);
    const int64_t size = picture.CalcRAWSize();
    TBytes small(static_cast<size_t>(size - 1), 0xAA);
    EXPECT_FALSE(picture.SaveRAWToBufferOrStream(small, nullptr));
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t v) { return v == 0xAA; }));

    TBytes large(static_cast<size_t>(size + 3), 0xAA);
    EXPECT_TRUE(picture.SaveRAWToBufferOrStream(large, nullptr));
    EXPECT_EQ(TBytes(large.begin(), large.begin() + size), SaveToBuffer(picture));
    EXPECT_EQ(large.back(), 0xAA) << "nothing past the block";

    EXPECT_FALSE(picture.SaveRAWToBufferOrStream({}, nullptr)) << "neither buffer nor stream";
    EXPECT_FALSE(picture.LoadRAWFromBufferOrStream({}, nullptr));
}

TEST_F(RawBlock, AStreamThatTakesLessIsAFailedWrite)
{
    TCVBitmap picture;
    MakePicture(picture, TPlace::Memory, cv24RGB, true, 3, 2);
    for (int64_t limit : {0, 40, 80, 99, 100, 108}) { // in the header, the rows, at the flag, in the alpha, its Full
        TLimitedStream s(limit);
        EXPECT_FALSE(picture.SaveRAWToBufferOrStream({}, &s)) << limit;
    }
    TLimitedStream whole(109);
    EXPECT_TRUE(picture.SaveRAWToBufferOrStream({}, &whole));
    const uint8_t fixed[1] = {0};
    TCVMemStream readOnly(fixed, 1);
    EXPECT_FALSE(picture.SaveRAWToBufferOrStream({}, &readOnly));
}

TEST_F(RawBlock, AStreamGrowsByTheRowsBeyondItsOldSizeWhenMemoryAllowsIt)
{
    TCVBitmap picture;
    MakePicture(picture, TPlace::Memory, cv24RGB, false, 2, 2);
    TMemoryStream s;
    s.SetSize(1000);
    s.SetPosition(0);
    ASSERT_TRUE(picture.SaveRAWToBufferOrStream({}, &s));
    EXPECT_EQ(s.GetSize(), 1000 + 8 * 2);
    EXPECT_EQ(s.GetPosition(), 92);

    picture.GetAlphaChannel();
    TMemoryStream withAlpha;
    withAlpha.SetSize(1000);
    withAlpha.SetPosition(0);
    ASSERT_TRUE(picture.SaveRAWToBufferOrStream({}, &withAlpha));
    EXPECT_EQ(withAlpha.GetSize(), 1000 + 8 * 2 + 4 * 2) << "the alpha rows grow it once more";

    // With less memory available than the grown size, the stream keeps its size.
    qm::SetMemoryStatusQuery([] { return std::optional(qm::TMemoryStatus{uint64_t{1} << 30, 1016}); });
    TMemoryStream tight;
    tight.SetSize(1000);
    tight.SetPosition(0);
    picture.RemoveAlphaChannel(false, 0);
    ASSERT_TRUE(picture.SaveRAWToBufferOrStream({}, &tight));
    EXPECT_EQ(tight.GetSize(), 1000);
}

TEST_F(RawBlock, AFileStreamGetsTheRowsWhereTheyBelong)
{
    // A file stream's SetSize moves its position to the new end; growing it must not move the rows there.
    TCVBitmap picture;
    MakePicture(picture, TPlace::Memory, cv8p, true, 3, 2);
    const TBytes block = SaveToBuffer(picture);
    const std::string name = FileName("layers.bin");
    {
        TFileStream s(name, fmCreate);
        const uint8_t before[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        s.WriteBuffer(before, 10);
        ASSERT_TRUE(picture.SaveRAWToBufferOrStream({}, &s));
        EXPECT_EQ(s.GetPosition(), 10 + static_cast<int64_t>(block.size()));
    }
    const TBytes file = FileBytes(name);
    ASSERT_EQ(file.size(), 10 + block.size());
    EXPECT_EQ(TBytes(file.begin() + 10, file.end()), block);

    TFileStream in(name, fmOpenRead);
    in.SetPosition(10);
    TCVBitmap back;
    ASSERT_TRUE(back.LoadRAWFromBufferOrStream({}, &in));
    EXPECT_EQ(SaveToBuffer(back), block);
}

// ---------------------------------------------------------------------------------------------------------------
// Corrupt and truncated blocks.

namespace {

enum class TBase
{
    Rgb,
    Palette
}; // 3 x 2 cv24RGB without alpha (100 bytes); 3 x 2 cv8p with alpha (861 bytes)
enum class TEdit
{
    Int32,
    Byte,
    Cut
};
enum class TOutcome
{
    Reads,
    Unchanged,
    Emptied
};

struct CorruptCase
{
    TBase base;
    TEdit edit;
    int64_t offset; // Cut: the number of bytes kept
    int64_t value;
    TOutcome outcome;
};

constexpr int64_t P = 768; // the palette's bytes, before every later field of the palette block

const CorruptCase kCorruptCases[] = {
    {TBase::Rgb, TEdit::Cut, 0, 0, TOutcome::Unchanged},                     // no bytes at all
    {TBase::Rgb, TEdit::Cut, 5, 0, TOutcome::Unchanged},                     // ends inside the magic
    {TBase::Rgb, TEdit::Byte, 11, 'X', TOutcome::Unchanged},                 // magic "TCVBITMAPRAX"
    {TBase::Rgb, TEdit::Int32, 12, -1, TOutcome::Unchanged},                 // negative version
    {TBase::Rgb, TEdit::Int32, 12, 7, TOutcome::Reads},                      // version 7 reads like version 0
    {TBase::Rgb, TEdit::Cut, 18, 0, TOutcome::Unchanged},                    // ends inside the palette count
    {TBase::Rgb, TEdit::Int32, 16, -1, TOutcome::Unchanged},                 // negative palette count
    {TBase::Rgb, TEdit::Int32, 16, 257, TOutcome::Unchanged},                // more entries than a palette has
    {TBase::Rgb, TEdit::Byte, 28, cv8p, TOutcome::Unchanged},                // cv8p without its palette
    {TBase::Palette, TEdit::Byte, 28 + P, cv8g, TOutcome::Unchanged},        // a palette stored for cv8g
    {TBase::Palette, TEdit::Cut, 500, 0, TOutcome::Unchanged},               // ends inside the palette
    {TBase::Rgb, TEdit::Int32, 20, 0, TOutcome::Unchanged},                  // width 0
    {TBase::Rgb, TEdit::Int32, 24, -2, TOutcome::Unchanged},                 // negative height
    {TBase::Rgb, TEdit::Int32, 20, 0x7FFFFFFF, TOutcome::Unchanged},         // rows far longer than the block
    {TBase::Palette, TEdit::Int32, 24 + P, 0x7FFFFFFF, TOutcome::Unchanged}, // more rows than the block holds
    {TBase::Rgb, TEdit::Byte, 28, cvnull, TOutcome::Unchanged},              // format cvnull
    {TBase::Rgb, TEdit::Byte, 28, kCVPixelFormatCount, TOutcome::Unchanged}, // format one past cv32RGB
    {TBase::Rgb, TEdit::Byte, 28, 255, TOutcome::Unchanged},                 // format far outside the enumeration
    {TBase::Rgb, TEdit::Byte, 29, 2, TOutcome::Unchanged},                   // Full neither 0 nor 1
    {TBase::Rgb, TEdit::Byte, 66, 2, TOutcome::Unchanged},                   // ChannelOffsetActive neither 0 nor 1
    {TBase::Rgb, TEdit::Int32, 71, 0, TOutcome::Unchanged},                  // alignment 0
    {TBase::Rgb, TEdit::Int32, 71, 4, TOutcome::Unchanged},                  // alignment below a byte: rows of 0 bytes
    {TBase::Rgb, TEdit::Int32, 71, 12, TOutcome::Unchanged},                 // alignment of no whole number of bytes
    {TBase::Rgb, TEdit::Int32, 71, -32, TOutcome::Unchanged},                // negative alignment
    {TBase::Rgb, TEdit::Int32, 71, 1 << 30, TOutcome::Unchanged},            // rows of 128 MB in a 100-byte block
    {TBase::Rgb, TEdit::Cut, 74, 0, TOutcome::Unchanged},                    // ends inside the alignment
    {TBase::Rgb, TEdit::Cut, 90, 0, TOutcome::Unchanged},                    // ends inside the rows
    {TBase::Rgb, TEdit::Cut, 99, 0, TOutcome::Unchanged},                    // ends before the alpha flag
    {TBase::Rgb, TEdit::Byte, 99, 2, TOutcome::Emptied},                     // alpha flag neither 0 nor 1
    {TBase::Rgb, TEdit::Byte, 99, 1, TOutcome::Emptied},                     // alpha flag with no alpha rows behind it
    {TBase::Palette, TEdit::Cut, 855, 0, TOutcome::Emptied},                 // ends inside the alpha rows
    {TBase::Palette, TEdit::Cut, 860, 0, TOutcome::Emptied},                 // ends before the alpha channel's Full
    {TBase::Palette, TEdit::Byte, 860, 2, TOutcome::Emptied},                // alpha Full neither 0 nor 1
};

void PutInt32(TBytes& bytes, int64_t offset, int64_t value)
{
    const auto v = static_cast<uint32_t>(static_cast<int32_t>(value));
    for (int32_t i = 0; i < 4; ++i)
        bytes.at(static_cast<size_t>(offset + i)) = static_cast<uint8_t>(v >> (8 * i));
}

TBytes Edited(TBytes bytes, const CorruptCase& c)
{
    switch (c.edit) {
    case TEdit::Int32:
        PutInt32(bytes, c.offset, c.value);
        break;
    case TEdit::Byte:
        bytes.at(static_cast<size_t>(c.offset)) = static_cast<uint8_t>(c.value);
        break;
    case TEdit::Cut:
        bytes.resize(static_cast<size_t>(c.offset));
        break;
    }
    return bytes;
}

} // namespace

TEST_F(RawBlock, CorruptAndTruncatedBlocksFailCleanly)
{
    TCVBitmap rgb;
    MakePicture(rgb, TPlace::Memory, cv24RGB, false, 3, 2);
    TCVBitmap palette;
    MakePicture(palette, TPlace::Memory, cv8p, true, 3, 2);
    const TBytes rgbBlock = SaveToBuffer(rgb);
    const TBytes paletteBlock = SaveToBuffer(palette);
    ASSERT_EQ(rgbBlock.size(), 100u);
    ASSERT_EQ(paletteBlock.size(), 861u);

    for (const CorruptCase& c : kCorruptCases) {
        const TBytes& base = c.base == TBase::Rgb ? rgbBlock : paletteBlock;
        const TBytes block = Edited(base, c);
        for (int32_t carrier = 0; carrier < 3; ++carrier) {
            SCOPED_TRACE(testing::Message() << "case at " << c.offset << " = " << c.value << ", carrier " << carrier);
            // The receiver holds a picture of its own, so that what a failure leaves of it shows.
            TCVBitmap b;
            MakePicture(b, TPlace::Memory, cv8g, true, 4, 4);
            bool read = false;
            if (carrier == 0) {
                read = b.LoadRAWFromBufferOrStream(block, nullptr);
            } else if (carrier == 1) {
                TCVMemStream s(block.data(), static_cast<int32_t>(block.size()));
                read = b.LoadRAWFromBufferOrStream({}, &s);
            } else {
                // A stream that claims the bytes the block was cut short of: the short read itself is caught.
                TOverstatedStream s(static_cast<int64_t>(base.size() - block.size()));
                s.WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
                s.SetPosition(0);
                read = b.LoadRAWFromBufferOrStream({}, &s);
            }
            // A stream that claims the missing bytes passes the size check; cut inside the rows or the alpha flag, the
            // picture is allocated before the short read shows.
            const int64_t rowsStart = c.base == TBase::Rgb ? 75 : 75 + P;
            const TOutcome outcome =
                carrier == 2 && c.edit == TEdit::Cut && c.offset >= rowsStart ? TOutcome::Emptied : c.outcome;
            switch (outcome) {
            case TOutcome::Reads: {
                ASSERT_TRUE(read);
                EXPECT_EQ(SaveToBuffer(b), base) << "read as the block it was made from";
                break;
            }
            case TOutcome::Unchanged:
                EXPECT_FALSE(read);
                EXPECT_EQ(b.GetWidth(), 4);
                EXPECT_EQ(b.GetPixelFormat(), cv8g);
                EXPECT_TRUE(HasPattern(b, 11));
                EXPECT_TRUE(b.GetHasAlphaChannel());
                break;
            case TOutcome::Emptied:
                EXPECT_FALSE(read);
                EXPECT_TRUE(b.IsEmpty());
                EXPECT_FALSE(b.GetHasAlphaChannel());
                break;
            }
        }
    }
}

TEST_F(RawBlock, AStreamThatEndsInsideTheRowsIsCaughtEvenWhenItsSizeSaysOtherwise)
{
    TCVBitmap picture;
    MakePicture(picture, TPlace::Memory, cv24RGB, false, 3, 2);
    const TBytes block = SaveToBuffer(picture);
    TOverstatedStream s(100);
    s.WriteBuffer(block.data(), 90);
    s.SetPosition(0);
    TCVBitmap b;
    EXPECT_FALSE(b.LoadRAWFromBufferOrStream({}, &s));
    EXPECT_TRUE(b.IsEmpty());
}

} // namespace qm::test

// Headerless pixel data: ImageMagick's raw files in each layout it writes, the pinned small layouts, a
// byte-identical round trip of every layout, bad layouts and short writes; and the metafile signature tests on
// headers written here from the metafile layouts.
#include "codecs/metafile/metafile_tests.h"
#include "codecs/raw_pixels/raw_pixels.h"
#include "support/limited_stream.h"
#include "tests/codecs/pnm/pnm_test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace qm::test {
namespace {

TBytes RawFile(const std::string& Name)
{
    return DataFile("raw_pixels", Name);
}

struct TLayoutParams
{
    TIOBMPRAWChannelOrder Order = coRGB;
    TIOBMPRAWPlanes Planes = plInterleaved;
    int32_t Align = 8;
    int32_t HeaderSize = 0;
};

void Apply(TCodecCall& Call, const TLayoutParams& L)
{
    Call.Params.BMPRAW_ChannelOrder = L.Order;
    Call.Params.BMPRAW_Planes = L.Planes;
    Call.Params.BMPRAW_RowAlign = L.Align;
    Call.Params.BMPRAW_HeaderSize = L.HeaderSize;
}

// Reads Bytes into a cleared picture of the size and format given.
void ReadRaw(const TBytes& Bytes, TCVBitmap& Picture, int32_t Width, int32_t Height, TCVPixelFormat Format,
             TCodecCall& Call, const TLayoutParams& L)
{
    ASSERT_TRUE(Picture.Allocate(Width, Height, Format));
    Picture.Fill(0);
    Apply(Call, L);
    ReadBytes(Bytes, Picture, Call, &CVRealRAWReadStream);
}

TBytes WriteRaw(TCVBitmap& Picture, const TLayoutParams& L)
{
    TCodecCall call;
    Apply(call, L);
    TBytes out = WriteBytes(Picture, call, &CVRealRAWWriteStream);
    EXPECT_FALSE(call.Aborting);
    return out;
}

// The pixels of a picture's rows without their padding.
TBytes PixelBytes(TCVBitmap& Picture)
{
    const auto length = static_cast<size_t>((int64_t{Picture.GetWidth()} * Picture.GetBitCount() + 7) / 8);
    TBytes out;
    for (int32_t y = 0; y < Picture.GetHeight(); ++y)
        out.insert(out.end(), Picture.GetScanLine(y), Picture.GetScanLine(y) + length);
    return out;
}

// 8-bit samples as the little-endian 16-bit samples ImageMagick makes of them (v x 257).
TBytes Widened(const TBytes& Samples)
{
    TBytes out;
    for (const uint8_t v : Samples)
        out.insert(out.end(), {v, v});
    return out;
}

TEST(RawPixels, ImageMagicksRawFilesLoadWithTheirPixelsAndWriteBackTheSameBytes)
{
    const TBytes rgb = RawFile("rose.rgb");
    const TBytes grey = RawFile("rose.gray");
    // Red, green, blue words as cv48RGB keeps them, each little-endian.
    const TBytes rgb16 = Widened(rgb);
    TBytes bgr;
    for (size_t i = 0; i < rgb.size(); i += 3)
        bgr.insert(bgr.end(), {rgb[i + 2], rgb[i + 1], rgb[i]});
    const struct
    {
        const char* File;
        TCVPixelFormat Format;
        TLayoutParams Layout;
        TBytes Held; // the picture's pixel bytes as the bitmap keeps them
    } cases[] = {
        {"rose.rgb", cv24RGB, {coRGB, plInterleaved}, bgr},
        {"rose.bgr", cv24RGB, {coBGR, plInterleaved}, bgr},
        {"rose-planes.rgb", cv24RGB, {coRGB, plPlanar}, bgr},
        {"rose.gray", cv8g, {}, grey},
        {"rose16.rgb", cv48RGB, {coRGB, plInterleaved}, rgb16},
        {"rose16-planes.rgb", cv48RGB, {coRGB, plPlanar}, rgb16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const TBytes file = RawFile(c.File);
        TCVBitmap picture;
        TCodecCall call;
        ReadRaw(file, picture, 19, 11, c.Format, call, c.Layout);
        ASSERT_FALSE(call.Aborting);
        EXPECT_EQ(PixelBytes(picture), c.Held);
        EXPECT_EQ(WriteRaw(picture, c.Layout), file);
    }

    // ImageMagick's 16-bit grey is its own, finer than the 8-bit one: the samples read as little-endian words
    // whose high bytes are the 8-bit grey within one step, and the bytes write back as they were.
    const TBytes file = RawFile("rose16.gray");
    TCVBitmap picture;
    TCodecCall call;
    ReadRaw(file, picture, 19, 11, cv16g, call, {});
    ASSERT_FALSE(call.Aborting);
    const auto* words = reinterpret_cast<const uint16_t*>(picture.GetScanLine(0));
    EXPECT_EQ(words[0], file[0] | (file[1] << 8));
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 19; ++x) {
            const int32_t high = reinterpret_cast<const uint16_t*>(picture.GetScanLine(y))[x] >> 8;
            EXPECT_NEAR(high, grey[static_cast<size_t>(y * 19 + x)], 1);
        }
    EXPECT_EQ(WriteRaw(picture, {}), file);
}

TEST(RawPixels, SmallLayoutsReadAsPinned)
{
    const TBytes twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    TCVBitmap picture;
    TCodecCall call;
    ReadRaw(twelve, picture, 2, 2, cv24RGB, call, {coRGB});
    EXPECT_EQ(picture.GetPixels_cv24RGB(0, 0).r, 1);
    EXPECT_EQ(picture.GetPixels_cv24RGB(1, 1).b, 12);
    ReadRaw(twelve, picture, 2, 2, cv24RGB, call, {coBGR});
    EXPECT_EQ(picture.GetPixels_cv24RGB(0, 0).b, 1);

    // Alignment 32: rows of 8 bytes, 6 of pixels and 2 skipped.
    const TBytes sixteen = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    ReadRaw(sixteen, picture, 2, 2, cv24RGB, call, {coBGR, plInterleaved, 32});
    EXPECT_EQ(PixelBytes(picture), twelve);

    // 128 header bytes are skipped before the first row.
    TBytes headed(128, 0xEE);
    headed.reserve(headed.size() + twelve.size());
    headed.insert(headed.end(), twelve.begin(), twelve.end());
    ReadRaw(headed, picture, 2, 2, cv24RGB, call, {coBGR, plInterleaved, 8, 128});
    EXPECT_EQ(PixelBytes(picture), twelve);

    // Planar with red first: the first plane is red.
    ReadRaw(twelve, picture, 2, 2, cv24RGB, call, {coRGB, plPlanar});
    EXPECT_EQ(picture.GetPixels_cv24RGB(0, 0).r, 1);
    EXPECT_EQ(picture.GetPixels_cv24RGB(0, 0).g, 5);
    EXPECT_EQ(picture.GetPixels_cv24RGB(0, 0).b, 9);

    // A cv1g picture 10 pixels wide at alignment 8: 2 bytes a row, read and written.
    const TBytes bits = {0xAA, 0xC0, 0x55, 0x40};
    ReadRaw(bits, picture, 10, 2, cv1g, call, {});
    EXPECT_TRUE(picture.GetPixels_cv1g(0, 0));
    EXPECT_TRUE(picture.GetPixels_cv1g(9, 1));
    EXPECT_EQ(WriteRaw(picture, {}), bits);
    ASSERT_FALSE(call.Aborting);
}

// Random pixels in every format and layout: written (rows padded with zeros, the last row's too), read into a
// prepared picture, written again: the same pixels and the same bytes.
TEST(RawPixels, EveryLayoutRoundTripsByteIdentical)
{
    std::mt19937 random(11);
    const int32_t width = 7;
    const int32_t height = 3;
    for (const TCVPixelFormat format : {cv1g, cv8p, cv8g, cv16g, cv32f, cv24RGB, cv48RGB, cvCMYK}) {
        const bool channels = format == cv24RGB || format == cv48RGB || format == cvCMYK;
        for (const int32_t align : {8, 16, 32}) {
            for (const TIOBMPRAWChannelOrder order : {coRGB, coBGR}) {
                for (const TIOBMPRAWPlanes planes : {plInterleaved, plPlanar}) {
                    SCOPED_TRACE(testing::Message() << "format " << int(format) << " align " << align << " order "
                                                    << int(order) << " planes " << int(planes));
                    TCVBitmap source(width, height, format);
                    source.Fill(0);
                    const size_t length = PixelBytes(source).size() / height;
                    for (int32_t y = 0; y < height; ++y)
                        for (size_t i = 0; i < length; ++i)
                            source.GetScanLine(y)[i] = static_cast<uint8_t>(random());
                    const TBytes before = PixelBytes(source);
                    const TLayoutParams layout{order, planes, align};
                    const TBytes stored = WriteRaw(source, layout);
                    EXPECT_EQ(PixelBytes(source), before) << "the writer changed the picture";

                    const int32_t planeCount = channels && planes == plPlanar ? (format == cvCMYK ? 4 : 3) : 1;
                    const int32_t planeBits = planeCount > 1 ? (format == cv48RGB ? 16 : 8) : source.GetBitCount();
                    const int64_t row = (int64_t{width} * planeBits + align - 1) / align * (align / 8);
                    EXPECT_EQ(static_cast<int64_t>(stored.size()), row * height * planeCount);

                    TCVBitmap back;
                    TCodecCall call;
                    ReadRaw(stored, back, width, height, format, call, layout);
                    ASSERT_FALSE(call.Aborting);
                    EXPECT_EQ(PixelBytes(back), before);
                    EXPECT_EQ(WriteRaw(back, layout), stored);
                }
            }
        }
    }
}

TEST(RawPixels, BadLayoutsSetTheAbortFlag)
{
    const TBytes data(64, 0x11);
    const struct
    {
        const char* Name;
        int32_t Width;
        TCVPixelFormat Format;
        TLayoutParams Layout;
    } cases[] = {
        {"an empty picture", 0, cv24RGB, {}},
        {"a format the layout cannot hold", 2, cvCIELab, {}},
        {"a 32-bit colour picture", 2, cv32RGB, {}},
        {"an alignment below a byte", 2, cv24RGB, {coRGB, plInterleaved, 0}},
        {"an alignment of part of a byte", 2, cv24RGB, {coRGB, plInterleaved, 12}},
        {"header bytes past the end", 2, cv24RGB, {coRGB, plInterleaved, 8, 65}},
        {"a negative header size", 2, cv24RGB, {coRGB, plInterleaved, 8, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCVBitmap picture;
        TCodecCall call;
        if (c.Width > 0) {
            ReadRaw(data, picture, c.Width, 2, c.Format, call, c.Layout);
        } else {
            Apply(call, c.Layout);
            ReadBytes(data, picture, call, &CVRealRAWReadStream);
        }
        EXPECT_TRUE(call.Aborting);
        if (c.Layout.HeaderSize == 0) {
            TCodecCall write;
            Apply(write, c.Layout);
            EXPECT_TRUE(WriteBytes(picture, write, &CVRealRAWWriteStream).empty());
            EXPECT_TRUE(write.Aborting);
        }
    }
    // Cut data are no failure: the rows the stream lacks stay zero.
    TCVBitmap cut;
    TCodecCall call;
    ReadRaw({9, 9, 9}, cut, 2, 2, cv24RGB, call, {coBGR});
    EXPECT_FALSE(call.Aborting);
    EXPECT_EQ(PixelBytes(cut), (TBytes{9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(RawPixels, AShortWriteSetsTheAbortFlagAndStops)
{
    TCVBitmap picture(30, 10, cv24RGB);
    picture.Fill(0);
    for (const TIOBMPRAWPlanes planes : {plInterleaved, plPlanar}) {
        TLimitedStream stream(100);
        TCodecCall call;
        call.Params.BMPRAW_Planes = planes;
        CVRealRAWWriteStream(&stream, picture, call.Params, call.Progress);
        EXPECT_TRUE(call.Aborting);
        EXPECT_EQ(stream.GetSize(), 100);
    }
}

// Metafile signatures ------------------------------------------------------------------------------------------

void PutU16(TBytes& Bytes, size_t At, uint16_t V)
{
    Bytes[At] = static_cast<uint8_t>(V & 0xFF);
    Bytes[At + 1] = static_cast<uint8_t>(V >> 8);
}

void PutU32(TBytes& Bytes, size_t At, uint32_t V)
{
    PutU16(Bytes, At, static_cast<uint16_t>(V & 0xFFFF));
    PutU16(Bytes, At + 2, static_cast<uint16_t>(V >> 16));
}

// An enhanced metafile's header record: type 1, size, bounds and frame, then the " EMF" signature at 40.
TBytes EmfHeader(uint32_t Type, uint32_t Signature)
{
    TBytes head(108, 0);
    PutU32(head, 0, Type);
    PutU32(head, 4, 108);
    PutU32(head, 40, Signature);
    PutU32(head, 44, 0x10000); // version
    return head;
}

// A metafile header (type, header size in words, version, size, object count, largest record, a zero word),
// after the 22-byte placeable header (key, handle, bounds, units per inch, reserved, checksum) when asked.
TBytes WmfHeader(bool Placeable, uint16_t Type, uint16_t HeaderWords, uint16_t Zero)
{
    TBytes head(Placeable ? 22 : 0, 0);
    if (Placeable) {
        PutU32(head, 0, 0x9AC6CDD7);
        PutU16(head, 14, 1440);
    }
    TBytes header(18, 0);
    PutU16(header, 0, Type);
    PutU16(header, 2, HeaderWords);
    PutU16(header, 4, 0x0300);
    PutU32(header, 6, 100);
    PutU16(header, 10, 1);
    PutU32(header, 12, 20);
    PutU16(header, 16, Zero);
    TBytes all = Concat({head, header});
    all.resize(all.size() + 40, 0); // the first records
    return all;
}

template <typename Test>
bool Try(const TBytes& Bytes, Test&& T)
{
    TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    const bool found = T(&stream);
    EXPECT_EQ(stream.GetPosition(), 0);
    return found;
}

TEST(MetafileTests, SignaturesOfHeadersWrittenFromTheLayouts)
{
    EXPECT_TRUE(Try(EmfHeader(1, 0x464D4520), &CVEMFTryStream));
    EXPECT_FALSE(Try(EmfHeader(2, 0x464D4520), &CVEMFTryStream));
    EXPECT_FALSE(Try(EmfHeader(1, 0x464D4521), &CVEMFTryStream));
    TBytes cut = EmfHeader(1, 0x464D4520);
    cut.resize(60);
    EXPECT_FALSE(Try(cut, &CVEMFTryStream)) << "shorter than the 100 bytes the test reads";

    EXPECT_TRUE(Try(WmfHeader(true, 1, 9, 0), &CVWMFTryStream));
    EXPECT_TRUE(Try(WmfHeader(false, 1, 9, 0), &CVWMFTryStream));
    EXPECT_FALSE(Try(WmfHeader(false, 2, 9, 0), &CVWMFTryStream)) << "a disk metafile";
    EXPECT_FALSE(Try(WmfHeader(true, 1, 8, 0), &CVWMFTryStream));
    EXPECT_FALSE(Try(WmfHeader(true, 1, 9, 5), &CVWMFTryStream));
    EXPECT_FALSE(Try(TBytes(10, 0), &CVWMFTryStream));
}

} // namespace
} // namespace qm::test

// The EXIF block of a JPEG made from the fields: its "Exif" head, the one-page TIFF of fields, the thumbnail as an
// old-style JPEG second page, and the fields and maker note as they stand in the directories.
#include "codecs/exif/exif_buffer.h"
#include "codecs/jpeg/jpeg.h"
#include "tests/codecs/tiff/tiff_writer_test_support.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

TBytes TiffOf(const TBytes& Buffer)
{
    return TBytes(Buffer.begin() + 6, Buffer.end());
}

TEST(ExifBuffer, FieldsMakeOnePageAndAThumbnailASecondInOldStyleJpeg)
{
    TCodecCall call;
    call.Params.EXIF_HasEXIF = true;
    call.Params.EXIF_Model = "Model Five";
    call.Params.SetTIFF_Orientation(6);
    TBytes buffer;
    SaveEXIFToStandardBuffer(call.Params, buffer);
    ASSERT_GT(buffer.size(), 14u);
    EXPECT_EQ(TBytes(buffer.begin(), buffer.begin() + 6), (TBytes{'E', 'x', 'i', 'f', 0, 0}));
    TBytes tiff = TiffOf(buffer);
    {
        TPageTags page(tiff);
        EXPECT_EQ(page.Text(272), "Model Five");
        EXPECT_EQ(page.Value(274), 6);
        EXPECT_EQ(page.Value(256), -1) << "no picture on the fields' page";
        EXPECT_EQ(page.Next(), 0u);
    }

    call.Params.EXIF_Bitmap = MakeTestPicture(cv24RGB, 24, 16, 3);
    SaveEXIFToStandardBuffer(call.Params, buffer);
    tiff = TiffOf(buffer);
    TPageTags fields(tiff);
    EXPECT_NE(fields.Next(), 0u);
    TPageTags thumbnail(tiff, 1);
    EXPECT_EQ(thumbnail.Value(259), 6);
    EXPECT_EQ(thumbnail.Value(256), 24);
    EXPECT_EQ(thumbnail.Value(257), 16);
    // The interchange block is a whole JPEG that decodes to the thumbnail's size; the strip is its scan.
    const int64_t at = thumbnail.Value(513), length = thumbnail.Value(514);
    ASSERT_LE(static_cast<size_t>(at + length), tiff.size());
    EXPECT_EQ(tiff[static_cast<size_t>(at)], 0xFF);
    EXPECT_EQ(tiff[static_cast<size_t>(at) + 1], 0xD8);
    const int64_t strip = thumbnail.Value(273);
    EXPECT_EQ(tiff[static_cast<size_t>(strip)], 0xFF);
    EXPECT_EQ(tiff[static_cast<size_t>(strip) + 1], 0xDA);
    EXPECT_EQ(strip + thumbnail.Value(279), at + length);
    TCVMemStream jpeg(tiff.data() + at, static_cast<int32_t>(length));
    TCVBitmap decoded;
    TCodecCall read;
    ReadJPegStream(&jpeg, nullptr, decoded, read.Params, read.Progress, {});
    EXPECT_FALSE(read.Aborting.load());
    EXPECT_EQ(decoded.GetWidth(), 24);
    EXPECT_EQ(decoded.GetHeight(), 16);
}

TEST(ExifBuffer, TheExifAndGpsDirectoriesHoldTheFields)
{
    TCodecCall call;
    TIOParamsVals& p = call.Params;
    p.EXIF_HasEXIF = true;
    p.EXIF_FNumber = 2.8;
    p.EXIF_ExifVersion = "0220";
    p.EXIF_Flash = 16;
    p.EXIF_WhiteBalance = -1;
    p.EXIF_Contrast = 2;
    p.EXIF_GPSVersionID = "2.x.1";
    p.EXIF_GPSAltitudeRef = "1";
    p.EXIF_GPSMapDatum = "WGS-84";
    TBytes buffer;
    SaveEXIFToStandardBuffer(p, buffer);
    const TBytes tiff = TiffOf(buffer);
    TPageTags page(tiff);
    int32_t count = 0;
    TTIFFEnv exif = page.Env();
    ASSERT_TRUE(TIFFReadIFD(0, page.Value(34665), exif, count));
    EXPECT_DOUBLE_EQ(TIFFReadSingleRational(exif, 33437), 2.8);
    EXPECT_EQ(TIFFReadMiniString(exif, 36864), "0220");
    EXPECT_EQ(TIFFReadSingleValDef(exif, 37385, -1), 16);
    EXPECT_EQ(TIFFFindTAG(41987, exif), -1) << "a field at -1 is not written";
    EXPECT_EQ(TIFFReadSingleValDef(exif, 41992, -1), 2);
    TTIFFEnv gps = page.Env();
    ASSERT_TRUE(TIFFReadIFD(0, page.Value(34853), gps, count));
    // The version bytes sit in the entry; a part that is not a number is 0.
    const int32_t version = TIFFFindTAG(0, gps);
    ASSERT_GE(version, 0);
    EXPECT_EQ(gps.Tags[static_cast<size_t>(version)].Count, 3u);
    EXPECT_EQ(gps.Tags[static_cast<size_t>(version)].Value, 0x010002u);
    EXPECT_EQ(TIFFReadSingleValDef(gps, 5, -1), 1);
    EXPECT_EQ(TIFFReadString(gps, 18), "WGS-84");
    EXPECT_EQ(TIFFGetDataLength(gps, 1), 0u) << "references are written even when empty";
    EXPECT_GE(TIFFFindTAG(1, gps), 0);
}

TEST(ExifBuffer, TheMakerNoteKeepsItsEntriesOfKnownTypeAndModestSize)
{
    TCodecCall call;
    call.Params.EXIF_HasEXIF = true;
    // A little-endian table of four entries: a SHORT inline, 6 ASCII bytes at offset 50, an entry of unknown
    // type and one of 1,024 bytes.
    TBytes table;
    auto put16 = [&](uint32_t v) {
        table.insert(table.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(4);
    put16(1);
    put16(3);
    put32(1);
    put32(77);
    put16(2);
    put16(2);
    put32(6);
    put32(50);
    put16(3);
    put16(99);
    put32(1);
    put32(0);
    put16(4);
    put16(1);
    put32(1024);
    put32(56);
    while (table.size() < 50)
        table.push_back(0);
    for (char c : std::string("hello"))
        table.push_back(static_cast<uint8_t>(c));
    table.push_back(0);
    table.resize(56 + 1024, 0);
    call.Params.EXIF_MakerNote.GetData()->WriteBuffer(table.data(), static_cast<int32_t>(table.size()));
    TBytes buffer;
    SaveEXIFToStandardBuffer(call.Params, buffer);
    const TBytes tiff = TiffOf(buffer);
    TPageTags page(tiff);
    int32_t count = 0;
    TTIFFEnv exif = page.Env();
    ASSERT_TRUE(TIFFReadIFD(0, page.Value(34665), exif, count));
    const std::vector<uint8_t> note = TIFFReadRawData(exif, 37500);
    ASSERT_GE(note.size(), 2u + 24u);
    // The rebuilt table read as a directory at its place in the file.
    const int32_t i = TIFFFindTAG(37500, exif);
    TTIFFEnv maker = page.Env();
    ASSERT_TRUE(TIFFReadIFD(0, exif.Tags[static_cast<size_t>(i)].Value, maker, count));
    EXPECT_EQ(maker.Tags.size(), 2u);
    EXPECT_EQ(TIFFReadSingleValDef(maker, 1, 0), 77);
    EXPECT_EQ(TIFFReadString(maker, 2), "hello");
}

} // namespace
} // namespace qm::test

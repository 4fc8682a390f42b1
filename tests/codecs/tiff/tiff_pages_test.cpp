// The TIFF page editor: deletion, extraction and insertion over files we write and a multi-page file tiffcp
// made, the Exif and GPS directories carried along, sources that lie about their data, and cyclic chains.
#include "codecs/tiff/tiff_writer.h"
#include "support/byte_fixtures.h"
#include "support/test_paths.h"
#include "tiff_writer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace qm::test {
namespace {

const std::string kTiffData = TestDataDir() + "/tiff/";

// Pages of distinct pictures, each page i a picture drawn from seed i (RGB, LZW).
struct TPagedFile
{
    std::vector<std::unique_ptr<TCVBitmap>> Pictures;
    TBytes File;
};

TPagedFile MakePagedFile(int32_t Pages)
{
    TPagedFile paged;
    TMemoryStream stream;
    for (int32_t i = 0; i < Pages; ++i) {
        paged.Pictures.push_back(MakeTestPicture(cv24RGB, 10 + i, 6 + i, static_cast<uint32_t>(i)));
        TCodecCall call;
        call.Params.TIFF_ImageIndex = i;
        call.Params.TIFF_Compression = ioTIFF_LZW;
        stream.SetPosition(0);
        TIFFWriteStream(&stream, i > 0, paged.Pictures.back().get(), call.Params, call.Progress);
    }
    paged.File = StreamBytes(stream);
    return paged;
}

TBytes Delete(const TBytes& File, std::vector<int32_t> Indexes, int32_t& Kept)
{
    TMemoryStream stream;
    stream.WriteBuffer(File.data(), static_cast<int32_t>(File.size()));
    stream.SetPosition(0);
    Kept = _DeleteTIFFImStreamGroup(&stream, Indexes);
    return StreamBytes(stream);
}

TEST(TiffPages, DeletingPagesKeepsTheOthersWithTheirStrips)
{
    const TPagedFile paged = MakePagedFile(5);
    int32_t kept = 0;
    const TBytes file = Delete(paged.File, {1, 3}, kept);
    EXPECT_EQ(kept, 3);
    const int32_t remaining[] = {0, 2, 4};
    for (int32_t i = 0; i < 3; ++i) {
        auto back = ReadTiffNative(file, i);
        ASSERT_FALSE(back->Call.Aborting.load()) << i;
        EXPECT_EQ(back->Pages, 3);
        ExpectSamePixels(*paged.Pictures[static_cast<size_t>(remaining[i])], back->Bitmap);
    }
}

TEST(TiffPages, ExtractionMakesAOnePageFile)
{
    const TPagedFile paged = MakePagedFile(3);
    TCVMemStream source(paged.File.data(), static_cast<int32_t>(paged.File.size()));
    TMemoryStream out;
    ASSERT_TRUE(_ExtractTIFFImStream(&source, 2, &out));
    const TBytes file = StreamBytes(out);
    auto back = ReadTiffNative(file);
    EXPECT_EQ(back->Pages, 1);
    ExpectSamePixels(*paged.Pictures[2], back->Bitmap);
    TMemoryStream none;
    EXPECT_FALSE(_ExtractTIFFImStream(&source, 3, &none));
    EXPECT_EQ(none.GetSize(), 0);
}

TEST(TiffPages, InsertionPlacesEveryInsertedPageAndMarksThePages)
{
    const TPagedFile source = MakePagedFile(3);
    const TPagedFile inserted = MakePagedFile(2);
    for (int32_t index : {0, 2, 3, 7}) {
        SCOPED_TRACE(index);
        TCVMemStream s(source.File.data(), static_cast<int32_t>(source.File.size()));
        TCVMemStream i(inserted.File.data(), static_cast<int32_t>(inserted.File.size()));
        TMemoryStream out;
        EXPECT_EQ(_InsertTIFFImStream(&s, &i, index, &out), 5);
        const TBytes file = StreamBytes(out);
        const int32_t at = std::min(index, 3);
        std::vector<TCVBitmap*> expected;
        for (int32_t p = 0; p < at; ++p)
            expected.push_back(source.Pictures[static_cast<size_t>(p)].get());
        for (const auto& picture : inserted.Pictures)
            expected.push_back(picture.get());
        for (int32_t p = at; p < 3; ++p)
            expected.push_back(source.Pictures[static_cast<size_t>(p)].get());
        for (int32_t p = 0; p < 5; ++p) {
            auto back = ReadTiffNative(file, p);
            ASSERT_FALSE(back->Call.Aborting.load()) << p;
            EXPECT_EQ(back->Pages, 5);
            ExpectSamePixels(*expected[static_cast<size_t>(p)], back->Bitmap);
            EXPECT_EQ(TPageTags(file, p).Value(254), 2) << "a page of a multi-page file";
        }
    }
}

TEST(TiffPages, InsertingPagesOfTheOtherByteOrderIsRefused)
{
    const TPagedFile source = MakePagedFile(1);
    const TBytes bigEndian = ReadFileBytes(kTiffData + "rgb-mm.tif");
    ASSERT_FALSE(bigEndian.empty());
    TCVMemStream s(source.File.data(), static_cast<int32_t>(source.File.size()));
    TCVMemStream i(bigEndian.data(), static_cast<int32_t>(bigEndian.size()));
    TMemoryStream out;
    EXPECT_EQ(_InsertTIFFImStream(&s, &i, 0, &out), 0);
    EXPECT_EQ(out.GetSize(), 0);
}

TEST(TiffPages, EditsOfAFileTiffcpMadeKeepItsPixels)
{
    // pages.tif: grey, 4-bit grey and palette pages, deflate, little-endian.
    const TBytes pages = ReadFileBytes(kTiffData + "pages.tif");
    ASSERT_FALSE(pages.empty());
    auto before = [&](int32_t page) { return ReadTiffNative(pages, page); };
    int32_t kept = 0;
    const TBytes file = Delete(pages, {1}, kept);
    EXPECT_EQ(kept, 2);
    ExpectSamePixels(before(0)->Bitmap, ReadTiffNative(file, 0)->Bitmap);
    ExpectSamePixels(before(2)->Bitmap, ReadTiffNative(file, 1)->Bitmap);
    EXPECT_EQ(ReadTiffNative(file, 1)->Call.Params.ColorMap.size(), before(2)->Call.Params.ColorMap.size());
    // The same pages of a big-endian file.
    const TBytes mm = ReadFileBytes(kTiffData + "rgb-mm.tif");
    TCVMemStream source(mm.data(), static_cast<int32_t>(mm.size()));
    TMemoryStream out;
    ASSERT_TRUE(_ExtractTIFFImStream(&source, 0, &out));
    const TBytes extracted = StreamBytes(out);
    EXPECT_EQ(extracted[0], 'M');
    ExpectSamePixels(ReadTiffNative(mm)->Bitmap, ReadTiffNative(extracted)->Bitmap);
}

TEST(TiffPages, ExifAndGpsDirectoriesFollowTheirPage)
{
    TMemoryStream stream;
    auto first = MakeTestPicture(cv24RGB, 8, 8, 1);
    auto second = MakeTestPicture(cv24RGB, 9, 7, 2);
    TCodecCall plain;
    TIFFWriteStream(&stream, false, first.get(), plain.Params, plain.Progress);
    TCodecCall exif;
    exif.Params.EXIF_HasEXIF = true;
    exif.Params.EXIF_Make = "Maker";
    exif.Params.EXIF_ExposureTime = 0.125;
    exif.Params.EXIF_GPSVersionID = "2.2.0.0";
    exif.Params.EXIF_GPSLatitudeRef = "N";
    exif.Params.EXIF_GPSLatitudeDegrees = 48;
    exif.Params.TIFF_ImageIndex = 1;
    stream.SetPosition(0);
    TIFFWriteStream(&stream, true, second.get(), exif.Params, exif.Progress);
    int32_t kept = 0;
    const TBytes file = Delete(StreamBytes(stream), {0}, kept);
    ASSERT_EQ(kept, 1);
    TPageTags page(file);
    EXPECT_EQ(page.Text(271), "Maker");
    TTIFFEnv sub = page.Env();
    int32_t count = 0;
    ASSERT_TRUE(TIFFReadIFD(0, page.Value(34665), sub, count));
    EXPECT_EQ(TIFFReadSingleRational(sub, 33434), 0.125);
    sub = page.Env();
    ASSERT_TRUE(TIFFReadIFD(0, page.Value(34853), sub, count));
    EXPECT_EQ(TIFFReadMiniString(sub, 1), "N");
    EXPECT_EQ(TIFFReadRationalIndex(sub, 2, 0), 48.0);
    ExpectSamePixels(*second, ReadTiffNative(file)->Bitmap);
}

// Pages that point at one Exif directory keep pointing at one copy of it: deleting a page of 64 that share 16 KB
// makes the file smaller, where a copy for each page would make it 64 times the directory.
TEST(TiffPages, ADirectoryPagesShareIsCopiedOnce)
{
    const TBytes original = ReadFileBytes(TestDataDir() + "/shared_pages/tiff-shared-exif.tif");
    int32_t kept = 0;
    const TBytes file = Delete(original, {0}, kept);
    ASSERT_EQ(kept, 63);
    EXPECT_LT(file.size(), original.size());
    const int64_t exif = TPageTags(file, 0).Value(34665);
    for (int32_t page : {1, 62}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(TPageTags(file, page).Value(34665), exif);
    }
    TPageTags first(file, 0);
    TTIFFEnv sub = first.Env();
    int32_t count = 0;
    ASSERT_TRUE(TIFFReadIFD(0, exif, sub, count));
    EXPECT_EQ(TIFFGetDataLength(sub, 37510), 16384u);
}

// Pages that name one XMP packet keep naming one copy of it: deleting a page makes the file smaller, where a copy
// for each page would make it hundreds of times the packet.
TEST(TiffPages, ABlockPagesNameIsCopiedOnce)
{
    const TBytes original = ReadFileBytes(TestDataDir() + "/shared_pages/tiff-shared-xmp.tif");
    int32_t kept = 0;
    const TBytes file = Delete(original, {0}, kept);
    ASSERT_EQ(kept, 465);
    EXPECT_LT(file.size(), original.size());
    const auto offset = [&file](int32_t Page) {
        const TPageTags page(file, Page);
        const int32_t at = TIFFFindTAG(700, page.Env());
        return at < 0 ? 0u : page.Env().Tags[static_cast<size_t>(at)].Value;
    };
    EXPECT_NE(offset(0), 0u);
    EXPECT_EQ(offset(464), offset(0));
}

// A hand-made one-page file: 4 x 2 grey at 8 bits, one strip of 8 bytes at offset 8, the directory at 16.
// Extra entries (tag, type, count, value) join it in tag order.
TBytes HandMadePage(bool WithCounts, uint32_t StripCount, uint16_t ExtraType,
                    const std::vector<std::array<uint32_t, 4>>& Extra = {})
{
    TBytes f = {'I', 'I', 42, 0, 16, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<std::array<uint32_t, 4>> entries = {{256, 4, 1, 4}, {257, 4, 1, 2}, {258, 3, 1, 8},
                                                    {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, 8}};
    if (ExtraType != 0)
        entries.push_back({277, ExtraType, 1, 1});
    if (WithCounts)
        entries.push_back({279, 4, 1, StripCount});
    entries.insert(entries.end(), Extra.begin(), Extra.end());
    std::sort(entries.begin(), entries.end());
    auto put16 = [&](uint32_t v) { f.insert(f.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) {
        put16(e[0]);
        put16(e[1]);
        put32(e[2]);
        put32(e[3]);
    }
    put32(0);
    return f;
}

TEST(TiffPages, StripsAreCopiedOnlyAsFarAsTheSourceHoldsThem)
{
    struct TCase
    {
        const char* What;
        bool WithCounts;
        uint32_t Count;
        uint16_t ExtraType;
        int64_t CopiedCount; // the strip's byte count afterwards
        size_t CopiedBytes;
    };
    const size_t wholeFile = HandMadePage(false, 0, 0).size() - 8;
    const TCase cases[] = {
        {"counts as stored", true, 8, 0, 8, 8},
        {"a count past the end of the file", true, 0x7FFFFFF0, 0, -2, 0},
        {"no counts: to the end of the source, and stated", false, 0, 0, static_cast<int64_t>(wholeFile), wholeFile},
        {"an entry of unknown type is dropped", true, 8, 99, 8, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TBytes page = HandMadePage(c.WithCounts, c.Count, c.ExtraType);
        TCVMemStream source(page.data(), static_cast<int32_t>(page.size()));
        TMemoryStream out;
        ASSERT_TRUE(_ExtractTIFFImStream(&source, 0, &out));
        const TBytes file = StreamBytes(out);
        TPageTags tags(file);
        EXPECT_EQ(tags.Value(277), -1);
        const int64_t count = tags.Value(279);
        if (c.CopiedCount == -2) {
            // Everything the source held after the strip's offset, and the count says so.
            EXPECT_EQ(count, static_cast<int64_t>(page.size()) - 8);
            EXPECT_LE(static_cast<size_t>(tags.Value(273) + count), file.size());
            continue;
        }
        EXPECT_EQ(count, c.CopiedCount);
        const auto strip = static_cast<size_t>(tags.Value(273));
        ASSERT_LE(strip + c.CopiedBytes, file.size());
        EXPECT_EQ(TBytes(file.begin() + static_cast<ptrdiff_t>(strip),
                         file.begin() + static_cast<ptrdiff_t>(strip + c.CopiedBytes)),
                  TBytes(page.begin() + 8, page.begin() + 8 + static_cast<ptrdiff_t>(c.CopiedBytes)));
    }
}

// Strips without counts end where the next one starts (the last at the end of the source), and the copy
// states the counts, so that rebuilding it again copies the same bytes; strips that would copy the source many
// times over refuse the edit.
TEST(TiffPages, StripsWithoutCountsEndAtTheNextStripAndGainCounts)
{
    // A 4 x 2 page of two one-row strips, at 8 and 12, and two bytes after them.
    TBytes page = {'I', 'I', 42, 0, 16, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<std::array<uint32_t, 4>> entries = {{256, 4, 1, 4}, {257, 4, 1, 2}, {258, 3, 1, 8},
                                                          {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 3, 2, 8 | 12 << 16},
                                                          {278, 3, 1, 1}};
    auto put16 = [](TBytes& f, uint32_t v) {
        f.insert(f.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    };
    put16(page, static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) {
        put16(page, e[0]);
        put16(page, e[1]);
        put16(page, e[2] & 0xFFFF);
        put16(page, e[2] >> 16);
        put16(page, e[3] & 0xFFFF);
        put16(page, e[3] >> 16);
    }
    page.insert(page.end(), {0, 0, 0, 0, 9, 9});
    TCVMemStream source(page.data(), static_cast<int32_t>(page.size()));
    TMemoryStream out;
    ASSERT_TRUE(_ExtractTIFFImStream(&source, 0, &out));
    const TBytes extracted = StreamBytes(out);
    TPageTags tags(extracted);
    EXPECT_EQ(tags.Values(279), (std::vector<int64_t>{4, static_cast<int64_t>(page.size()) - 12}));
    auto back = ReadTiffNative(extracted);
    ASSERT_FALSE(back->Call.Aborting.load());
    EXPECT_EQ(TBytes(back->Bitmap.GetScanLine(1), back->Bitmap.GetScanLine(1) + 4), (TBytes{5, 6, 7, 8}));
    // Rebuilding the copy keeps its size.
    int32_t kept = 0;
    const TBytes again = Delete(extracted, {}, kept);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(again.size(), extracted.size());

    // 4,000 strips at one offset of a 40 KB file without counts: each would take the whole file.
    TBytes crowded = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const uint32_t offsetsAt = 8 + 2 + 6 * 12 + 4;
    const std::vector<std::array<uint32_t, 4>> many = {{256, 4, 1, 8}, {257, 4, 1, 8}, {258, 3, 1, 8},
                                                       {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 4000, offsetsAt}};
    put16(crowded, static_cast<uint32_t>(many.size()));
    for (const auto& e : many)
        for (const uint32_t v : {e[0], e[1], e[2] & 0xFFFF, e[2] >> 16, e[3] & 0xFFFF, e[3] >> 16})
            put16(crowded, v);
    crowded.insert(crowded.end(), {0, 0, 0, 0});
    for (int32_t i = 0; i < 4000; ++i)
        crowded.insert(crowded.end(), {8, 0, 0, 0});
    crowded.resize(40000, 0);
    TCVMemStream crowdedSource(crowded.data(), static_cast<int32_t>(crowded.size()));
    TMemoryStream refused;
    EXPECT_FALSE(_ExtractTIFFImStream(&crowdedSource, 0, &refused));
    EXPECT_EQ(refused.GetSize(), 0);
}

TEST(TiffPages, ACyclicChainRefusesEveryEdit)
{
    TPagedFile paged = MakePagedFile(3);
    TBytes cyclic = paged.File;
    // The last page's next pointer leads back to the second page.
    uint32_t first = 0;
    std::memcpy(&first, cyclic.data() + 4, 4);
    const uint32_t firstCount = cyclic[first] | cyclic[first + 1] << 8;
    uint32_t secondAt = 0;
    std::memcpy(&secondAt, cyclic.data() + first + 2 + 12 * firstCount, 4);
    uint32_t at = first;
    for (int32_t i = 0; i < 2; ++i) {
        const uint32_t n = cyclic[at] | cyclic[at + 1] << 8;
        std::memcpy(&at, cyclic.data() + at + 2 + 12 * n, 4);
    }
    const uint32_t lastCount = cyclic[at] | cyclic[at + 1] << 8;
    std::memcpy(cyclic.data() + at + 2 + 12 * lastCount, &secondAt, 4);

    int32_t kept = -1;
    EXPECT_EQ(Delete(cyclic, {0}, kept), cyclic);
    EXPECT_EQ(kept, 0);
    TCVMemStream source(cyclic.data(), static_cast<int32_t>(cyclic.size()));
    TMemoryStream out;
    EXPECT_FALSE(_ExtractTIFFImStream(&source, 0, &out));
    TCVMemStream good(paged.File.data(), static_cast<int32_t>(paged.File.size()));
    EXPECT_EQ(_InsertTIFFImStream(&good, &source, 1, &out), 0);
    EXPECT_EQ(_InsertTIFFImStream(&source, &good, 1, &out), 0);
    EXPECT_EQ(out.GetSize(), 0);
}

// An entry whose values point at bytes no copy follows (the global parameters directory, an entry of the
// directory type of another tag, old-style JPEG tables) would point at the wrong bytes in the copy: every edit
// is refused and the file left as it was.
TEST(TiffPages, APagePointingAtBytesNoCopyFollowsRefusesEveryEdit)
{
    // The global parameters directory, a directory of a tag no copy knows, old-style JPEG tables, Kodak's KDC
    // directory, private data stored as a pointer, and an interchange block of no length or of two offsets.
    const std::array<uint32_t, 4> pointers[] = {{400, 4, 1, 8},   {50000, 13, 1, 8}, {519, 4, 1, 8}, {65024, 4, 1, 8},
                                                {50740, 4, 1, 8}, {513, 4, 1, 8},    {514, 4, 1, 8}, {513, 3, 2, 8}};
    for (const auto& pointer : pointers) {
        SCOPED_TRACE(pointer[0]);
        const TBytes file = HandMadePage(true, 8, 0, {pointer});
        int32_t kept = -1;
        EXPECT_EQ(Delete(file, {}, kept), file);
        EXPECT_EQ(kept, 0);
        TCVMemStream source(file.data(), static_cast<int32_t>(file.size()));
        TMemoryStream out;
        EXPECT_FALSE(_ExtractTIFFImStream(&source, 0, &out));
        EXPECT_EQ(_InsertTIFFImStream(&source, &source, 1, &out), 0);
        EXPECT_EQ(out.GetSize(), 0);
    }
}

} // namespace
} // namespace qm::test

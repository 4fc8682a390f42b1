// The fax and LZW codecs against independent tools: strips that libtiff's tools coded decode to the rows its
// own decoder gives, and what our encoders write reads back through fax2tiff and tiffcp to the same pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "codecs/compression/ccitt_fax.h"
#include "codecs/compression/tiff_lzw.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "tests/codecs/compression/ccitt_support.h"
#include "tests/codecs/compression/tiff_lzw_support.h"
#include "tests/codecs/tiff/mini_tiff.h"

namespace {

using qm::test::TBytes;
using qm::test::TCoding;
using qm::test::TRows;

// These tests check the codecs in both directions, so that a mistake shared by our encoder and
// decoder cannot hide. Stored strips go through ReadMiniTiff and our decoders and are compared
// with the netpbm picture saved beside each file. Generated pictures go through our encoders into
// a TIFF, built by fax2tiff or WriteMiniTiff, and come back through RowsByLibtiff. Fax rows from
// our decoders have the opposite polarity to netpbm rows and need inverting before a comparison;
// LZW rows do not.
const std::string kTiffCodecsToolsData = qm::test::TestDataDir() + "/tiff_codecs/";

// The coding a TIFF page's compression and options name.
TCoding CodingOf(const qm::test::TMiniTiff& Tiff)
{
    if (Tiff.Compression == 4)
        return TCoding::Group4;
    // Bit 0 of T4Options selects two-dimensional coding and the other bits are ignored: 5 gives
    // Group3TwoD, 4 gives Group3. Any compression other than 3 or 4 ends up as ModifiedHuffman, so
    // only fax pages belong here.
    if (Tiff.Compression == 3)
        return (Tiff.T4Options & 1U) != 0 ? TCoding::Group3TwoD : TCoding::Group3;
    return TCoding::ModifiedHuffman;
}

TEST(TiffCodecTools, FaxStripsFromLibtiffDecodeToItsRows)
{
    for (const char* name :
         {"text-g3", "text-g3-2d", "text-g4", "text-g3-fill", "dither-g3", "dither-g3-2d", "dither-g3-2d-fill",
          "dither-g3-2d-lsb", "dither-g4", "dither-g4-lsb", "narrow-g3", "narrow-g3-2d", "narrow-g4"}) {
        const auto tiff = qm::test::ReadMiniTiff(qm::test::ReadFileBytes(kTiffCodecsToolsData + name + ".tif"));
        const auto reference = qm::test::ReadNetpbm(qm::test::ReadFileBytes(kTiffCodecsToolsData + name + ".ref.pnm"));
        // Only Strips[0] is decoded, with the height of the whole page, so the page must be a
        // single strip.
        ASSERT_EQ(tiff.Strips.size(), 1U) << name;
        ASSERT_EQ(tiff.Width, reference.Width) << name;
        const TRows rows =
            qm::test::DecodeStrip(CodingOf(tiff), tiff.Strips[0], tiff.Width, tiff.Height, tiff.FillOrder);
        EXPECT_EQ(rows, qm::test::InvertedPicture(reference.Rows, tiff.Width)) << name;
    }
}

TEST(TiffCodecTools, LzwStripsFromLibtiffDecodeToItsRows)
{
    for (const char* name : {"dither-lzw", "ramp-lzw", "ramp-lzw-lsb"}) {
        const auto tiff = qm::test::ReadMiniTiff(qm::test::ReadFileBytes(kTiffCodecsToolsData + name + ".tif"));
        const auto reference = qm::test::ReadNetpbm(qm::test::ReadFileBytes(kTiffCodecsToolsData + name + ".ref.pnm"));
        ASSERT_EQ(tiff.Strips.size(), 1U) << name;
        // Rounds up to whole bytes for one sample per pixel: 333 pixels of 1 bit take 42 bytes,
        // 400 pixels of 8 bits take 400.
        const int32_t rowLength = (tiff.Width * tiff.BitsPerSample + 7) / 8;
        const TBytes rows =
            qm::test::LzwDecodeRows(tiff.Strips[0], rowLength, static_cast<size_t>(tiff.Height), tiff.FillOrder);
        TBytes expected;
        for (const auto& row : reference.Rows)
            expected.insert(expected.end(), row.begin(), row.end());
        EXPECT_EQ(rows, expected) << name;
    }
}

// The PBM or PGM rows of a TIFF file, through tiffcp -c none and tifftopnm.
qm::test::TNetpbm RowsByLibtiff(const qm::test::TScratchFolder& Folder, const std::string& Tiff)
{
    // The name is fixed, so each call replaces the previous result, and Tiff must not itself be
    // this path.
    const std::string plain = Folder.Prefix() + "plain.tif";
    qm::test::CommandOutput("tiffcp -c none '" + Tiff + "' '" + plain + "'", "libtiff-tools");
    return qm::test::ReadNetpbm(qm::test::CommandOutput("tifftopnm '" + plain + "' 2>/dev/null", "netpbm"));
}

TEST(TiffCodecTools, OurFaxDataReadsBackThroughFax2tiff)
{
    const qm::test::TScratchFolder folder;
    // Widths 1, 7 and 63 leave padding bits in the last byte, while 200 and 1728 fill it.
    for (const int32_t width : {1, 7, 63, 200, 1728}) {
        const TRows picture = qm::test::MakePicture(qm::test::TPattern::Diagonal, width, 17, 0);
        for (const auto& [coding, options] :
             {std::pair{TCoding::Group3TwoD, std::string("-3 -2")}, std::pair{TCoding::Group4, std::string("-4")}}) {
            const std::string raw = folder.Prefix() + "rows.fax";
            const std::string tiff = folder.Prefix() + "rows.tif";
            qm::test::WriteFileBytes(raw, qm::test::EncodeStrip(coding, picture, width, 1));
            // Raw fax data has no header, so bit order (-M) and width (-X) must be given on the
            // command line.
            qm::test::CommandOutput("fax2tiff " + options + " -M -X " + std::to_string(width) + " -o '" + tiff + "' '" +
                                        raw + "' 2>/dev/null",
                                    "libtiff-tools");
            const auto back = RowsByLibtiff(folder, tiff);
            EXPECT_EQ(back.Width, width) << options;
            // fax2tiff counts one white row more than the data holds, with libtiff's own strips as well.
            ASSERT_GE(back.Rows.size(), picture.size());
            ASSERT_LE(back.Rows.size(), picture.size() + 1);
            // The lower bound asserted above keeps this end iterator inside back.Rows; of 18 rows
            // returned, the first 17 are compared.
            const TRows rows(back.Rows.begin(), back.Rows.begin() + static_cast<std::ptrdiff_t>(picture.size()));
            EXPECT_EQ(rows, picture) << options << " width " << width;
            if (back.Rows.size() > picture.size()) {
                EXPECT_EQ(back.Rows.back(), TBytes(picture[0].size(), 0));
            }
        }
    }
}

TEST(TiffCodecTools, OurModifiedHuffmanAndLzwStripsReadBackThroughTiffcp)
{
    const qm::test::TScratchFolder folder;
    const std::string tiff = folder.Prefix() + "strip.tif";
    for (const int32_t width : {5, 64, 333}) {
        const TRows picture = qm::test::MakePicture(qm::test::TPattern::Random, width, 11, 9);
        TBytes huffman;
        for (const auto& row : picture) {
            // Modified Huffman rows each start on a byte boundary, and coding every row as its own
            // strip gives that alignment when the pieces are joined.
            const TBytes coded = qm::test::EncodeStrip(TCoding::ModifiedHuffman, {row}, width, 1);
            huffman.insert(huffman.end(), coded.begin(), coded.end());
        }
        qm::test::WriteFileBytes(tiff, qm::test::WriteMiniTiff(huffman, width, 11, 1, 2));
        EXPECT_EQ(RowsByLibtiff(folder, tiff).Rows, picture) << "modified Huffman, width " << width;

        TBytes packed;
        for (const auto& row : picture)
            packed.insert(packed.end(), row.begin(), row.end());
        const TBytes lzw = qm::test::LzwEncodeRows(packed, picture[0].size());
        qm::test::WriteFileBytes(tiff, qm::test::WriteMiniTiff(lzw, width, 11, 1, 5));
        EXPECT_EQ(RowsByLibtiff(folder, tiff).Rows, picture) << "LZW, width " << width;
    }
    // Grey rows long enough for the code table to clear several times.
    TBytes grey(400 * 300);
    // The multiplier scatters the values (0, then 187), so repeats are rare and the 120000 bytes
    // fill the 12-bit code table quickly.
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>((i * 2654435761U) >> 13);
    qm::test::WriteFileBytes(tiff, qm::test::WriteMiniTiff(qm::test::LzwEncodeRows(grey, 400), 400, 300, 8, 5));
    TBytes back;
    // Rows is a member of the returned temporary, so the loop's reference keeps the whole object
    // alive until the loop ends.
    for (const auto& row : RowsByLibtiff(folder, tiff).Rows)
        back.insert(back.end(), row.begin(), row.end());
    EXPECT_EQ(back, grey);
}

} // namespace

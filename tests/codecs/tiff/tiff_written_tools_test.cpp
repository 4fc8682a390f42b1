// What the TIFF writer and the page editor write, read by independent tools: tiffinfo and tiffdump read every
// page and tag, tifftopnm gives our pixels, exiftool reads our EXIF, GPS, IPTC and XMP fields, also after page
// edits; and the committed files of tests/data/tiff_written/ are still what the writer makes.
#include "codecs/exif/exif_buffer.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/tiff/tiff_writer.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "tiff_writer_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qm::test {
namespace {

const std::string kWrittenTiffs = TestDataDir() + "/tiff_written/";

std::string Text(const TBytes& Bytes)
{
    return std::string(Bytes.begin(), Bytes.end());
}

// A PPM or PGM of 8-bit samples as red, green, blue bytes a pixel.
TBytes PnmRgb(const TBytes& File, int32_t& Width, int32_t& Height)
{
    std::vector<int32_t> numbers;
    // Starts behind the two magic bytes, or the digit of "P5" or "P6" would count as the width.
    // The three numbers are the width, the height and the largest sample value. Every other byte
    // up to the third number is skipped.
    size_t at = 2;
    while (numbers.size() < 3 && at < File.size()) {
        if (File[at] >= '0' && File[at] <= '9') {
            int32_t n = 0;
            while (at < File.size() && File[at] >= '0' && File[at] <= '9')
                n = n * 10 + (File[at++] - '0');
            numbers.push_back(n);
            continue;
        }
        ++at;
    }
    // Exactly one whitespace byte parts the header from the samples. Skipping more would eat
    // samples that happen to have the value of a space or newline.
    ++at;
    // A tool that failed gives too few numbers. Width and Height then keep the caller's values,
    // which is why callers start them at 0, and File[1] below is not read from an empty result.
    if (numbers.size() < 3)
        return {};
    Width = numbers[0];
    Height = numbers[1];
    // A grey sample is pushed three times, so grey and colour files both compare with BitmapRgb
    // index by index.
    const bool colour = File[1] == '6';
    TBytes rgb;
    for (size_t i = at; i < File.size(); ++i)
        for (int32_t k = 0; k < (colour ? 1 : 3); ++k)
            rgb.push_back(File[i]);
    return rgb;
}

// Red, green, blue bytes a pixel, each sample cut to its Bits high bits and scaled back to 8 bits.
TBytes BitmapRgb(TCVBitmap& Bitmap, int32_t Bits)
{
    const int32_t kept = std::min(Bits, 8);
    // With Bits 4, 183 becomes 183 >> 4 = 11 and then 11 * 255 / 15 = 187. With 8 or more bits the
    // value comes back unchanged, so a 16-bit page is compared by 8-bit values.
    auto cut = [kept](uint8_t v) { return static_cast<uint8_t>((v >> (8 - kept)) * 255 / ((1 << kept) - 1)); };
    TBytes rgb;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
            const TRGB c = Bitmap.GetPixels(x, y);
            rgb.insert(rgb.end(), {cut(c.r), cut(c.g), cut(c.b)});
        }
    return rgb;
}

// One page to write and how closely the tools must reproduce it. Samples and Bits go to the
// writer, and Bits also tells BitmapRgb how much precision the file has kept.
struct TToolCase
{
    const char* Name;
    TCVPixelFormat Format;
    TIOTIFFCompression Compression;
    int32_t Samples, Bits;
    int32_t Tolerance; // largest sample difference tifftopnm may show (JPEG)
};

// Each row is written to a file, listed by tiffinfo and tiffdump, decoded by the tools to a PNM,
// and compared sample by sample with the picture it was written from.
TEST(TiffWrittenTools, LibtiffReadsEveryCompressionWithOurPixels)
{
    const TToolCase cases[] = {
        {"rgb", cv24RGB, ioTIFF_UNCOMPRESSED, 3, 8, 0},
        {"rgb-lzw", cv24RGB, ioTIFF_LZW, 3, 8, 0},
        {"rgb-packbits", cv24RGB, ioTIFF_PACKBITS, 3, 8, 0},
        {"rgb-zip", cv24RGB, ioTIFF_ZIP, 3, 8, 0},
        {"rgb-jpeg", cv24RGB, ioTIFF_JPEG, 3, 8, 40},
        {"grey-lzw", cv8g, ioTIFF_LZW, 1, 8, 0},
        {"grey4", cv8g, ioTIFF_UNCOMPRESSED, 1, 4, 0},
        {"palette-packbits", cv8p, ioTIFF_PACKBITS, 1, 8, 0},
        {"bilevel-g3", cv1g, ioTIFF_G3FAX1D, 1, 1, 0},
        {"bilevel-g3-2d", cv1g, ioTIFF_G3FAX2D, 1, 1, 0},
        {"bilevel-g4", cv1g, ioTIFF_G4FAX, 1, 1, 0},
        {"bilevel-huffman", cv1g, ioTIFF_CCITT1D, 1, 1, 0},
        {"bilevel-zip", cv1g, ioTIFF_ZIP, 1, 1, 0},
        {"rgb48", cv48RGB, ioTIFF_LZW, 3, 16, 1}, // pamdepth rounds where our high byte truncates
    };
    const TScratchFolder folder;
    for (const TToolCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto picture = c.Format == cv1g ? MakeTestPicture(cv1g, 45, 21, 4) : MakeTestPicture(c.Format, 45, 21, 4);
        // The largest values are 44 * 5 = 220 and 20 * 10 = 200, so the casts never wrap and the
        // gradients have no sudden jump.
        if (c.Tolerance > 0) // a smooth picture, so that JPEG keeps it close
            for (int32_t y = 0; y < 21; ++y)
                for (int32_t x = 0; x < 45; ++x)
                    picture->SetPixels_cv24RGB(x, y,
                                               TRGB{static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 10), 90});
        TCodecCall call;
        call.Params.TIFF_Compression = c.Compression;
        call.Params.SamplesPerPixel = c.Samples;
        call.Params.BitsPerSample = c.Bits;
        const std::string file = folder.Prefix() + c.Name + ".tif";
        WriteFileBytes(file, WriteTiff(*picture, call));
        // With -D tiffinfo also decompresses the image data, so broken strips show up and not just
        // broken tags. Its messages go to stderr, hence the redirection into the text searched
        // here.
        const std::string info = Text(CommandOutput("tiffinfo -D '" + file + "' 2>&1", "libtiff-tools"));
        // Leaving out the first letter matches both "Error" and "error".
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
        EXPECT_NE(Text(CommandOutput("tiffdump '" + file + "'", "libtiff-tools")).find("ImageWidth (256)"),
                  std::string::npos);
        // 16-bit samples are compared by their high byte; tifftopnm leaves YCbCr pages to tiff2rgba.
        std::string decode = "tifftopnm '" + file + "'";
        if (c.Compression == ioTIFF_JPEG)
            decode = "tiff2rgba '" + file + "' '" + file + ".rgba' && tifftopnm '" + file + ".rgba'";
        // The parentheses make the redirection and the pipe apply to both commands of the JPEG
        // case. pamdepth brings 1, 4 and 16-bit samples to one byte each, the only sample size
        // PnmRgb reads.
        const TBytes pnm = CommandOutput("(" + decode + ") 2>/dev/null | pamdepth 255", "libtiff-tools, netpbm");
        int32_t width = 0, height = 0;
        const TBytes theirs = PnmRgb(pnm, width, height);
        EXPECT_EQ(width, 45);
        EXPECT_EQ(height, 21);
        // The picture gets the same loss of precision as the file: a 4-bit grey page is compared
        // with samples cut to 4 bits. Bilevel pixels are taken just as GetPixels gives them.
        const TBytes ours = BitmapRgb(*picture, c.Format == cv1g ? 8 : c.Bits);
        // Must stop the test on a mismatch, since the loop below indexes both buffers by the size
        // of one.
        ASSERT_EQ(theirs.size(), ours.size());
        // Keeping only the worst difference gives one failure for a bad page instead of one for
        // each sample.
        int32_t worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(theirs[i] - ours[i]));
        EXPECT_LE(worst, c.Tolerance);
    }
}

// Pages libtiff once warned about or refused: a bilevel page asked for JPEG (a grey JPEG page now), a deflate
// page with alpha (ExtraSamples), fax pages (each with its own options tag only). tiffinfo reads each without
// an error or warning, and tiff2rgba decodes the pixels and the alpha.
TEST(TiffWrittenTools, LibtiffTakesJpegBilevelDeflateAlphaAndFaxOptions)
{
    for (const char* tool : {"tiffinfo", "tiff2rgba", "tifftopnm", "pamdepth"})
        if (!ToolInstalled(tool))
            GTEST_SKIP() << "libtiff-tools and netpbm are not installed";
    const TScratchFolder folder;
    auto bilevel = MakeTestPicture(cv1g, 40, 16, 2);
    // Two flat halves that meet at x = 20. JPEG works in blocks of 8 pixels, so only the block of
    // columns 16 to 23 holds the edge; the columns compared below, 1 and 38, lie in flat blocks.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 40; ++x)
            bilevel->SetPixels_cv1g(x, y, x >= 20);
    auto withAlpha = MakeTestPicture(cv24RGB, 13, 7, 5);
    withAlpha->GetAlphaChannel();
    // One pixel differs from the rest of the mask, so an alpha channel that is lost, inverted or
    // shifted is noticed by the check at the end.
    withAlpha->SetAlpha(4, 3, 0);
    const struct
    {
        const char* Name;
        // Borrowed from the pictures above, which outlive the table. The alpha check further down
        // finds its row by comparing this pointer.
        TCVBitmap* Picture;
        TIOTIFFCompression Compression;
        int32_t Samples, Bits;
        const char* Shows; // a line tiffinfo must show
    } cases[] = {
        {"bilevel-jpeg", bilevel.get(), ioTIFF_JPEG, 1, 1, "Photometric Interpretation: min-is-black"},
        {"alpha-zip", withAlpha.get(), ioTIFF_ZIP, 3, 8, "Extra Samples: 1<unassoc-alpha>"},
        {"bilevel-g3", bilevel.get(), ioTIFF_G3FAX2D, 1, 1, "Group 3 Options: 2-d encoding"},
        {"bilevel-g4", bilevel.get(), ioTIFF_G4FAX, 1, 1, "Compression Scheme: CCITT Group 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCodecCall call;
        call.Params.TIFF_Compression = c.Compression;
        call.Params.SamplesPerPixel = c.Samples;
        call.Params.BitsPerSample = c.Bits;
        const std::string file = folder.Prefix() + c.Name + ".tif";
        WriteFileBytes(file, WriteTiff(*c.Picture, call));
        const std::string info = Text(CommandOutput("tiffinfo '" + file + "' 2>&1", "libtiff-tools"));
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
        EXPECT_EQ(info.find("arning"), std::string::npos) << info;
        EXPECT_NE(info.find(c.Shows), std::string::npos) << info;
        // tiff2rgba keeps the alpha; tifftopnm -alphaout writes it apart.
        const std::string rgba = file + ".rgba.tif", alpha = file + ".alpha.pgm";
        // tiff2rgba has to finish first because tifftopnm reads its output. Only the colour
        // samples go through the pipe; the alpha lands in a file of its own that is read
        // separately.
        const TBytes pnm = CommandOutput("tiff2rgba '" + file + "' '" + rgba + "' && tifftopnm -alphaout='" + alpha +
                                             "' '" + rgba + "' 2>/dev/null | pamdepth 255",
                                         "libtiff-tools, netpbm");
        int32_t width = 0, height = 0;
        const TBytes theirs = PnmRgb(pnm, width, height);
        // The width is used to index both buffers below, so a wrong one has to end the test here.
        ASSERT_EQ(width, c.Picture->GetWidth());
        const TBytes ours = BitmapRgb(*c.Picture, 8);
        ASSERT_EQ(theirs.size(), ours.size());
        // JPEG keeps the halves' colours away from their edge.
        const int32_t tolerance = c.Compression == ioTIFF_JPEG ? 12 : 0;
        for (int32_t y = 0; y < height; ++y)
            for (const int32_t x : {1, width - 2}) {
                // Only the red sample of each pixel is compared. For width 40, pixel (38, 2) is at
                // (2 * 40 + 38) * 3 = 354. In the 13 pixel wide alpha picture the columns are 1
                // and 11, so the transparent pixel in column 4 is left out.
                const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
                EXPECT_LE(std::abs(theirs[at] - ours[at]), tolerance) << x << "," << y;
            }
        if (c.Picture == withAlpha.get()) {
            const TBytes mask = ReadFileBytes(alpha);
            int32_t w = 0, h = 0;
            // The mask is a grey file, so PnmRgb repeats each alpha three times. Pixel (4, 3) is
            // number 3 * 13 + 4 = 43 and starts at byte 129.
            const TBytes alphas = PnmRgb(mask, w, h);
            ASSERT_EQ(alphas.size(), size_t{13 * 7 * 3});
            EXPECT_EQ(alphas[(3 * 13 + 4) * 3], 0);
            EXPECT_EQ(alphas[0], 255);
        }
    }
}

// A page with every kind of metadata exiftool reads.
void SetMetadata(TIOParamsVals& P)
{
    // The values here and the expected strings below describe the same fields and have to change
    // together. For example, 0.004 seconds is expected back as 1/250.
    P.EXIF_HasEXIF = true;
    P.EXIF_Make = "Quillmere Optics";
    P.EXIF_Model = "QM-1";
    P.EXIF_Artist = "A. Person";
    P.EXIF_DateTime = "2026:12:12 10:20:30";
    P.EXIF_ExposureTime = 0.004;
    P.EXIF_FNumber = 5.6;
    // Only the first rating is set, yet two are expected back, "400, 0".
    P.SetEXIF_ISOSpeedRatings(0, 400);
    P.EXIF_ExifVersion = "0230";
    P.EXIF_FocalLength = 35;
    P.EXIF_ExposureBiasValue = -0.5;
    // The length is given because a string made from the bare literal would end at its first zero
    // byte and keep five of the eight bytes.
    P.EXIF_UserCommentCode = std::string("ASCII\0\0\0", 8);
    P.EXIF_UserComment = "hello";
    P.EXIF_XPTitle = u"Title";
    P.EXIF_GPSVersionID = "2.2.0.0";
    P.EXIF_GPSLatitudeRef = "N";
    // 48 degrees and 30 minutes make 48 + 30 / 60 = 48.5. The longitude below is 2 + 15 / 60 =
    // 2.25, shown as negative because its reference is west.
    P.EXIF_GPSLatitudeDegrees = 48;
    P.EXIF_GPSLatitudeMinutes = 30;
    P.EXIF_GPSLatitudeSeconds = 0;
    P.EXIF_GPSLongitudeRef = "W";
    P.EXIF_GPSLongitudeDegrees = 2;
    P.EXIF_GPSLongitudeMinutes = 15;
    P.EXIF_GPSAltitudeRef = "0";
    P.EXIF_GPSAltitude = 120.5;
    // Record 2, dataset 120 is the IPTC caption, which exiftool prints as Caption-Abstract.
    P.IPTC_Info.AddStringItem(2, 120, "A caption");
    P.XMP_Info = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                 "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                 "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/tiff</dc:format>"
                 "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// As exiftool shows them: the exposure as a fraction, both ISO ratings, a western longitude negative.
const std::string kExifFields = "Quillmere Optics\tQM-1\tA. Person\t2026:12:12 10:20:30\t1/250\t5.6\t400, 0\t0230\t"
                                "35.0 mm\t-1/2\thello\tTitle\t2.2.0.0\tNorth\t48.5\tWest\t-2.25\t120.5";
// The last two columns are kept apart from kExifFields because the JPEG test expects a dash in
// both of them.
const std::string kExpectedFields = kExifFields + "\tA caption\timage/tiff\n";

// With -T exiftool prints one line of values parted by tabs, in the order of the options, with a
// dash for a missing field. The option order must therefore match the expected strings. The #
// after a tag asks for the plain number, 48.5 instead of degrees and minutes.
std::string ExifFields(const std::string& File)
{
    return Text(CommandOutput("exiftool -T -Make -Model -Artist "
                              "-ModifyDate -ExposureTime -FNumber -ISO -ExifVersion -FocalLength "
                              "-ExposureCompensation -UserComment -XPTitle -GPSVersionID -GPSLatitudeRef "
                              "-GPSLatitude# -GPSLongitudeRef -GPSLongitude# -GPSAltitude# -Caption-Abstract "
                              "-XMP-dc:Format '" +
                                  File + "'",
                              "libimage-exiftool-perl"));
}

// The page with metadata is read back four ways: alone, extracted, left over after a deletion,
// and, for its structure only, inside a merged file. An edit that moves a page without its EXIF,
// GPS, IPTC or XMP data changes the line exiftool prints.
TEST(TiffWrittenTools, ExiftoolReadsOurFieldsAlsoAfterPageEdits)
{
    const TScratchFolder folder;
    auto first = MakeTestPicture(cv24RGB, 12, 9, 1);
    auto second = MakeTestPicture(cv24RGB, 7, 5, 2);
    TMemoryStream stream;
    TCodecCall page0;
    SetMetadata(page0.Params);
    TIFFWriteStream(&stream, false, first.get(), page0.Params, page0.Progress);
    const std::string single = folder.Prefix() + "exif.tif";
    WriteFileBytes(single, StreamBytes(stream));
    EXPECT_EQ(ExifFields(single), kExpectedFields);

    // A page inserted before it, then deleted again; and the page extracted from the two-page file.
    TCodecCall page1;
    // Index 0 puts the new page in front, so the page with the metadata becomes page 1, the one
    // extracted below.
    page1.Params.TIFF_ImageIndex = 0;
    stream.SetPosition(0);
    ASSERT_EQ(TIFFWriteStream(&stream, true, second.get(), page1.Params, page1.Progress), 2);
    // Taken before the deletion changes the stream in place, so that the extraction and the merge
    // both work from the two-page file.
    const TBytes twoPages = StreamBytes(stream);
    TCVMemStream source(twoPages.data(), static_cast<int32_t>(twoPages.size()));
    TMemoryStream extracted;
    ASSERT_TRUE(_ExtractTIFFImStream(&source, 1, &extracted));
    WriteFileBytes(folder.Prefix() + "extracted.tif", StreamBytes(extracted));
    EXPECT_EQ(ExifFields(folder.Prefix() + "extracted.tif"), kExpectedFields);

    stream.SetPosition(0);
    // Deleting the inserted page leaves one, and that has to be the page with the metadata.
    ASSERT_EQ(_DeleteTIFFImStream(&stream, 0), 1);
    WriteFileBytes(folder.Prefix() + "deleted.tif", StreamBytes(stream));
    EXPECT_EQ(ExifFields(folder.Prefix() + "deleted.tif"), kExpectedFields);

    TCVMemStream one(twoPages.data(), static_cast<int32_t>(twoPages.size()));
    TMemoryStream other;
    TCodecCall plain;
    TIFFWriteStream(&other, false, second.get(), plain.Params, plain.Progress);
    const TBytes otherBytes = StreamBytes(other);
    TCVMemStream inserted(otherBytes.data(), static_cast<int32_t>(otherBytes.size()));
    TMemoryStream merged;
    // A plain single-page file goes in at index 1 of the two-page file, which makes three pages.
    ASSERT_EQ(_InsertTIFFImStream(&inserted, &one, 1, &merged), 3);
    const std::string mergedFile = folder.Prefix() + "merged.tif";
    WriteFileBytes(mergedFile, StreamBytes(merged));
    const std::string info = Text(CommandOutput("tiffinfo '" + mergedFile + "' 2>&1", "libtiff-tools"));
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    // tiffinfo prints one such heading for each page it reaches, so a broken link between pages
    // gives a smaller count.
    size_t directories = 0;
    for (size_t at = info.find("=== TIFF directory"); at != std::string::npos;
         at = info.find("=== TIFF directory", at + 1))
        ++directories;
    EXPECT_EQ(directories, 3u);
}

// Page N of a file as tifftopnm decodes it (tiffcp picks the page first).
TBytes PageByLibtiff(const TScratchFolder& Folder, const std::string& File, int32_t Page)
{
    const std::string one = Folder.Prefix() + "one.tif";
    // The number after the comma picks the page, counted from 0. With -c none the copy is
    // uncompressed, and each call overwrites it.
    CommandOutput("tiffcp -c none '" + File + "," + std::to_string(Page) + "' '" + one + "'", "libtiff-tools");
    return CommandOutput("tifftopnm '" + one + "' 2>/dev/null", "netpbm");
}

size_t PagesByTiffinfo(const std::string& File)
{
    const std::string info = Text(CommandOutput("tiffinfo '" + File + "' 2>&1", "libtiff-tools"));
    size_t pages = 0;
    for (size_t at = info.find("=== TIFF directory"); at != std::string::npos;
         at = info.find("=== TIFF directory", at + 1))
        ++pages;
    return pages;
}

TEST(TiffWrittenTools, EditsOfAFileTiffcpMadeShowTheirPagesInLibtiff)
{
    // pages.tif (tests/data/tiff/MAKE.txt): grey, 4-bit grey and palette pages that tiffcp put together.
    const std::string pages = TestDataDir() + "/tiff/pages.tif";
    const TScratchFolder folder;
    const TBytes original = ReadFileBytes(pages);
    TMemoryStream edited;
    edited.WriteBuffer(original.data(), static_cast<int32_t>(original.size()));
    edited.SetPosition(0);
    // Removing the middle one of three pages leaves old pages 0 and 2, so new page 1 is compared
    // with old page 2.
    ASSERT_EQ(_DeleteTIFFImStream(&edited, 1), 2);
    const std::string deleted = folder.Prefix() + "deleted.tif";
    WriteFileBytes(deleted, StreamBytes(edited));
    EXPECT_EQ(PagesByTiffinfo(deleted), 2u);
    EXPECT_EQ(PageByLibtiff(folder, deleted, 0), PageByLibtiff(folder, pages, 0));
    EXPECT_EQ(PageByLibtiff(folder, deleted, 1), PageByLibtiff(folder, pages, 2));

    TCVMemStream source(original.data(), static_cast<int32_t>(original.size()));
    TMemoryStream merged;
    // The same stream serves as both the inserted file and the target. All three of its pages go
    // in at index 1, giving 3 + 3 = 6.
    ASSERT_EQ(_InsertTIFFImStream(&source, &source, 1, &merged), 6);
    const std::string mergedFile = folder.Prefix() + "merged.tif";
    WriteFileBytes(mergedFile, StreamBytes(merged));
    EXPECT_EQ(PagesByTiffinfo(mergedFile), 6u);
    // The original page for each merged page: old page 0, then the inserted 0, 1 and 2, then the
    // old pages 1 and 2 that were pushed back.
    const int32_t from[] = {0, 0, 1, 2, 1, 2};
    for (int32_t page = 0; page < 6; ++page)
        EXPECT_EQ(PageByLibtiff(folder, mergedFile, page), PageByLibtiff(folder, pages, from[page])) << page;
}

TEST(TiffWrittenTools, TheWriterStillMakesTheCommittedFiles)
{
    // tests/data/tiff_written/MAKE.txt: each file is what these calls wrote when the tools' readings beside it
    // were taken.
    struct TCase
    {
        const char* File;
        TCVPixelFormat Format;
        TIOTIFFCompression Compression;
        int32_t Samples, Bits;
        bool Metadata;
    };
    const TCase cases[] = {
        {"rgb-lzw.tif", cv24RGB, ioTIFF_LZW, 3, 8, false},
        {"palette-packbits.tif", cv8p, ioTIFF_PACKBITS, 1, 8, false},
        {"bilevel-g4.tif", cv1g, ioTIFF_G4FAX, 1, 1, false},
        {"grey4.tif", cv8g, ioTIFF_UNCOMPRESSED, 1, 4, false},
        {"exif.tif", cv24RGB, ioTIFF_ZIP, 3, 8, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        // Size and last argument are part of what the committed files hold; changing them changes
        // the bytes written and fails every row.
        auto picture = MakeTestPicture(c.Format, 30, 20, 11);
        TCodecCall call;
        call.Params.TIFF_Compression = c.Compression;
        call.Params.SamplesPerPixel = c.Samples;
        call.Params.BitsPerSample = c.Bits;
        if (c.Metadata)
            SetMetadata(call.Params);
        const TBytes written = WriteTiff(*picture, call);
        // QM_WRITE_TIFF_FIXTURES=1 writes the files anew, for a change of the writer that MAKE.txt then records.
        if (getenv("QM_WRITE_TIFF_FIXTURES") != nullptr)
            WriteFileBytes(kWrittenTiffs + c.File, written);
        // Whole files are compared byte for byte, so even a harmless change in tag order or
        // compression shows. When the variable above is set, this reads back what was just
        // written.
        EXPECT_EQ(written, ReadFileBytes(kWrittenTiffs + c.File));
    }
}

TEST(TiffWrittenTools, AJpegsExifBlockShowsItsFieldsAndThumbnail)
{
    const TScratchFolder folder;
    auto picture = MakeTestPicture(cv24RGB, 64, 48, 3);
    TCodecCall call;
    SetMetadata(call.Params);
    // Its size differs from the main picture's 64 by 48, so the check at the end can tell the
    // thumbnail from the picture.
    call.Params.EXIF_Bitmap = MakeTestPicture(cv24RGB, 16, 12, 5);
    std::vector<uint8_t> payload;
    SaveEXIFToStandardBuffer(call.Params, payload);
    // 0xE1 is the APP1 marker, where JPEG files carry EXIF. It must be in the list before the
    // picture is written. A marker's 16-bit length counts its own two bytes, so the payload may
    // have at most 65533.
    call.Params.JPEG_MarkerList.AddMarker(0xE1, payload.data(), static_cast<uint16_t>(payload.size()));
    TMemoryStream jpeg;
    WriteJPegStream(&jpeg, *picture, call.Params, call.Progress);
    const std::string file = folder.Prefix() + "exif.jpg";
    WriteFileBytes(file, StreamBytes(jpeg));
    // The IPTC and XMP fields travel in markers of their own, not in the EXIF block.
    EXPECT_EQ(ExifFields(file), kExifFields + "\t-\t-\n");
    // djpeg has to decode the extracted bytes, which shows that the thumbnail is a whole JPEG.
    // Only its size is checked; with none, both numbers stay 0.
    const TBytes thumbnail =
        CommandOutput("exiftool -b -ThumbnailImage '" + file + "' | djpeg -pnm", "exiftool, djpeg");
    int32_t width = 0, height = 0;
    PnmRgb(thumbnail, width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 12);
}

} // namespace
} // namespace qm::test

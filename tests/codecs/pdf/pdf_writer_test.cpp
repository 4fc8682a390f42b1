// The PDF writer: the worked one-page document byte for byte, each compression's image dictionary and data, the
// picture's place on the paper, the information dictionary, several pages, documents written after other bytes
// of a stream, and pages refused.
#include "codecs/pdf/pdf_writer.h"

#include "codecs/compression/tiff_lzw.h"
#include "codecs/params/io_params.h"
#include "codecs/pdf/text_encoders.h"
#include "document_test_support.h"
#include "support/limited_stream.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace qm::test {
namespace {

// Writes small documents into memory and compares their objects with expected text. OnePagePdf
// covers the single-call route and returns the whole file, from which PdfObject cuts an object by
// number; other tests go through create, save for each page, and close. The parameters are passed
// by reference and the writer may change them, which several tests check. ExpectTableMatches
// follows the cross-reference table back to the objects, so it serves documents whose full bytes
// are not spelled out.
std::string OnePagePdf(TCVBitmap& Picture, TIOParamsVals& Params)
{
    TProgressRec progress;
    TMemoryStream stream;
    CVPDFSaveOneStep(&stream, Picture, Params, progress);
    return Text(stream);
}

// Checks that every entry of the cross-reference table points at its object and "startxref" at the table,
// counting from Start.
void ExpectTableMatches(const std::string& File, size_t Start = 0)
{
    const std::string document = File.substr(Start);
    // Searched from the end, since image data may hold the same bytes by chance. The leading line
    // end keeps "startxref" from matching; line + 1 is then the table's first byte.
    const size_t line = document.rfind("\nxref\n");
    ASSERT_NE(line, std::string::npos);
    const size_t xref = line + 1;
    EXPECT_NE(document.find("startxref\n" + std::to_string(xref) + "\n%%EOF\n"), std::string::npos);
    // Skips "xref", its line end and "0 " (7 bytes) to read the table's size, then takes off the
    // free entry: size 8 means 7 objects.
    const int32_t count = std::stoi(document.substr(xref + 7)) - 1;
    for (int32_t i = 1; i <= count; ++i) {
        // Past "xref" and its line end (5 bytes) comes the line "0 N", which is the digits of N
        // and 3 more bytes; entries take 20 bytes each. With N = 8, object 1's entry is at xref +
        // 5 + 1 + 3 + 20 = xref + 29. With N = 11 the extra digit moves it to xref + 30.
        const size_t entry = xref + 5 + std::to_string(count + 1).size() + 3 + 20 * static_cast<size_t>(i);
        const size_t offset = std::stoul(document.substr(entry, 10));
        EXPECT_EQ(document.substr(offset, std::to_string(i).size() + 6), std::to_string(i) + " 0 obj") << i;
    }
}

TEST(PdfWriter, TheWorkedOnePageDocumentByteForByte)
{
    // The creation date is part of the compared bytes, so the clock has to stand still.
    const TFixedClock clock;
    auto picture = BlockPicture(cv1g, 100, 50);
    // Nothing is set here, so the document also pins the defaults: G4 compression and paper of 595
    // × 842.
    TIOParamsVals params(nullptr);
    const std::string file = OnePagePdf(*picture, params);

    // The picture's G4 strip as libtiff codes it: the picture's bits (1 where it is white, which the document
    // declares BlackIs1) as a PBM, then `pnmtotiff -miniswhite block.pbm > bits.tif`,
    // `tiffcp -r 100000 -c g4 bits.tif g4.tif` and the strip `tiffinfo -d -r g4.tif` dumps.
    const unsigned char g4[] = {
        0x26, 0xa0, 0x60, 0x8b, 0x81, 0x8f, 0xff, 0xff, 0xff, 0xe4, 0x34, 0x48, 0x0e, 0x47, 0x0f, 0x29, 0x05, 0x07,
        0x14, 0x28, 0x45, 0x7f, 0xff, 0xc9, 0xa8, 0x3c, 0xa2, 0x0a, 0x20, 0x87, 0x1c, 0x87, 0x20, 0xa4, 0x50, 0x8a,
        0x14, 0x3f, 0xff, 0xff, 0x12, 0x38, 0x52, 0x38, 0x24, 0xa2, 0x0a, 0x20, 0x87, 0x1e, 0x85, 0x08, 0xa1, 0xff,
        0xff, 0xca, 0x41, 0x41, 0x90, 0xa3, 0x90, 0x44, 0x14, 0x41, 0x48, 0x11, 0x42, 0x84, 0x7f, 0xff, 0xc9, 0xa8,
        0x21, 0x1c, 0x3c, 0xa4, 0x14, 0x19, 0x0a, 0x39, 0x04, 0x44, 0x50, 0x8a, 0x15, 0xff, 0xff, 0xf2, 0x1a, 0x24,
        0x07, 0x23, 0x87, 0x94, 0x82, 0x83, 0x8a, 0x14, 0x22, 0xbf, 0xff, 0xe4, 0xd4, 0x1e, 0x51, 0x05, 0x10, 0x43,
        0x8e, 0x43, 0x90, 0x52, 0x28, 0x45, 0x0a, 0x1f, 0xff, 0xff, 0x80, 0x08, 0x00, 0x80,
    };
    const std::string data(std::begin(g4), std::end(g4));
    // Entry i is object i + 1: catalog, resources, image, page contents, page, page tree,
    // information. The contents' Length of 32 is 2 + 21 + 8 + 1 bytes from "q" to "Q"; the line
    // end before "endstream" is not counted.
    const std::string objects[] = {
        "<< /Type /Catalog\n/Pages 6 0 R\n>>",
        "<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n>>\n>>",
        "<< /Type /XObject\n/Subtype /Image\n/Length " + std::to_string(data.size()) +
            "\n/Filter /CCITTFaxDecode\n/DecodeParms << /K -1\n/BlackIs1 true\n/Columns 100\n/Rows 50\n"
            "/EndOfLine false\n/Uncompressed true\n/EncodedByteAlign false\n/EndOfBlock false\n>>\n"
            "/ColorSpace /DeviceGray\n/BitsPerComponent 1\n/Width 100\n/Height 50\n>>\nstream\n" +
            data + "\nendstream",
        "<< /Length 32\n>>\nstream\nq\n595 0 0 297 0 545 cm\n/lm1 Do\nQ\nendstream",
        "<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 595 842 ]\n/Contents 4 0 R\n/Parent 6 0 R\n>>",
        "<< /Type /Pages\n/Kids [5 0 R ]\n/Count 1\n>>",
        "<< /CreationDate (D:20261213090507)\n>>",
    };
    std::string expected = "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n";
    std::string table = "xref\n0 8\n0000000000 65535 f \n";
    for (int i = 0; i < 7; ++i) {
        // The text built so far ends where the next object begins, so its size is that object's
        // offset. It must be taken before the object is appended.
        const std::string offset = std::to_string(expected.size());
        table += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
        expected += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The right side is evaluated before the append, so expected.size() is still the length
    // without the table, which is where "xref" starts.
    expected += table + "trailer\n<< /Size 8\n/Root 1 0 R\n/Info 7 0 R\n>>\nstartxref\n" +
                std::to_string(expected.size()) + "\n%%EOF\n";
    EXPECT_EQ(file, expected);
    // Saving also reports the picture's sample layout back in the parameters.
    EXPECT_EQ(params.BitsPerSample, 1);
    EXPECT_EQ(params.SamplesPerPixel, 1);
}

TEST(PdfWriter, EachCompressionGivesItsImageDictionaryAndData)
{
    struct TCase
    {
        const char* What;
        TCVPixelFormat Format;
        // What is asked for. The coding used can differ: one-bit JPEG becomes G3-2D, the fax and
        // run-length codings do not apply to colour, and LZW needs an encoder function.
        TIOPDFCompression Compression;
        bool NoEncoder;
        TIOJPEGColorspace Jpeg;
        std::string Dictionary; // from Length's value on to ColorSpace
        // One-bit rows take whole bytes without further padding: 100 pixels need 13 bytes, so 50
        // rows give 650. Colour takes 100 × 50 × 3 = 15000.
        int64_t PlainLength;    // the data's length when the rows are written as they are, else -1
        // The setting left in the parameters. Falling back to uncompressed leaves the request as
        // it was, while one-bit JPEG is replaced by G3-2D and so affects pages saved later with
        // the same parameters.
        TIOPDFCompression After;
    } const cases[] = {
        {"one bit uncompressed", cv1g, ioPDF_UNCOMPRESSED, false, ioJPEG_YCbCr, "\n/ColorSpace /DeviceGray\n", 50 * 13,
         ioPDF_UNCOMPRESSED},
        {"one bit run-length, the filter an array", cv1g, ioPDF_RLE, false, ioJPEG_YCbCr,
         "\n/Filter [/RunLengthDecode ]\n/ColorSpace /DeviceGray\n", -1, ioPDF_RLE},
        {"one bit G3-2D", cv1g, ioPDF_G3FAX2D, false, ioJPEG_YCbCr, "\n/Filter /CCITTFaxDecode\n/DecodeParms << /K 1\n",
         -1, ioPDF_G3FAX2D},
        {"one bit asked for JPEG is G3-2D, and stays so", cv1g, ioPDF_JPEG, false, ioJPEG_YCbCr,
         "\n/Filter /CCITTFaxDecode\n/DecodeParms << /K 1\n", -1, ioPDF_G3FAX2D},
        {"one bit LZW", cv1g, ioPDF_LZW, false, ioJPEG_YCbCr, "\n/Filter /LZWDecode\n/ColorSpace /DeviceGray\n", -1,
         ioPDF_LZW},
        {"one bit LZW without an encoder is uncompressed", cv1g, ioPDF_LZW, true, ioJPEG_YCbCr,
         "\n/ColorSpace /DeviceGray\n", 50 * 13, ioPDF_LZW},
        {"colour uncompressed", cv24RGB, ioPDF_UNCOMPRESSED, false, ioJPEG_YCbCr,
         "\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n", 100 * 50 * 3, ioPDF_UNCOMPRESSED},
        {"colour run-length is uncompressed", cv24RGB, ioPDF_RLE, false, ioJPEG_YCbCr, "\n/ColorSpace /DeviceRGB\n",
         100 * 50 * 3, ioPDF_RLE},
        {"colour G4 is uncompressed", cv24RGB, ioPDF_G4FAX, false, ioJPEG_YCbCr, "\n/ColorSpace /DeviceRGB\n",
         100 * 50 * 3, ioPDF_G4FAX},
        {"colour G3-2D is uncompressed", cv24RGB, ioPDF_G3FAX2D, false, ioJPEG_YCbCr, "\n/ColorSpace /DeviceRGB\n",
         100 * 50 * 3, ioPDF_G3FAX2D},
        {"colour LZW", cv24RGB, ioPDF_LZW, false, ioJPEG_YCbCr, "\n/Filter /LZWDecode\n/ColorSpace /DeviceRGB\n", -1,
         ioPDF_LZW},
        {"colour LZW without an encoder", cv24RGB, ioPDF_LZW, true, ioJPEG_YCbCr, "\n/ColorSpace /DeviceRGB\n",
         100 * 50 * 3, ioPDF_LZW},
        {"colour JPEG", cv24RGB, ioPDF_JPEG, false, ioJPEG_YCbCr, "\n/Filter /DCTDecode\n/ColorSpace /DeviceRGB\n", -1,
         ioPDF_JPEG},
        {"grey JPEG", cv24RGB, ioPDF_JPEG, false, ioJPEG_GRAYLEV, "\n/Filter /DCTDecode\n/ColorSpace /DeviceGray\n", -1,
         ioPDF_JPEG},
        {"CMYK JPEG", cv24RGB, ioPDF_JPEG, false, ioJPEG_CMYK,
         "\n/Filter /DCTDecode\n/ColorSpace /DeviceCMYK\n/Decode [1 0 1 0 1 0 1 0 ]\n/BitsPerComponent 8\n", -1,
         ioPDF_JPEG},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto picture = BlockPicture(c.Format, 100, 50);
        TIOParamsVals params(nullptr);
        params.PDF_Compression = c.Compression;
        params.JPEG_ColorSpace = c.Jpeg;
        params.TIFF_LZWCompFunc = c.NoEncoder ? nullptr : &TIFFLZWCompress; // the I/O unit installs it in the program
        // In a one-page document object 3 is the image, after the catalog and the shared
        // resources.
        const std::string image = PdfObject(OnePagePdf(*picture, params), 3);
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(image.rfind("<< /Type /XObject\n/Subtype /Image\n/Length ", 0), 0u) << image.substr(0, 200);
        EXPECT_NE(image.find(c.Dictionary), std::string::npos) << image.substr(0, 300);
        // A missing filter has to be checked by itself: for the uncompressed cases the expected
        // fragment would not show that a Filter entry stands elsewhere.
        EXPECT_EQ(image.find("/Filter") != std::string::npos, c.Dictionary.find("/Filter") != std::string::npos);
        const std::string bits = c.Format == cv1g ? "/BitsPerComponent 1\n" : "/BitsPerComponent 8\n";
        EXPECT_NE(image.find(bits + "/Width 100\n/Height 50\n>>\nstream\n"), std::string::npos);
        if (c.PlainLength >= 0) {
            EXPECT_NE(image.find("/Length " + std::to_string(c.PlainLength) + "\n"), std::string::npos);
        }
        EXPECT_EQ(params.PDF_Compression, c.After);
    }
}

TEST(PdfWriter, UncompressedRowsAreThePicturesBitsAndRedGreenBlue)
{
    auto oneBit = BlockPicture(cv1g, 10, 2);
    auto colour = BlockPicture(cv24RGB, 2, 1);
    TIOParamsVals params(nullptr);
    params.PDF_Compression = ioPDF_UNCOMPRESSED;
    const std::string bits = PdfObject(OnePagePdf(*oneBit, params), 3);
    // Ten one-bit pixels fill two bytes. The rows are fetched separately, as they need not be
    // adjacent in the bitmap, but in the PDF the second must follow the first directly and
    // "endstream" the second.
    const std::string rows(reinterpret_cast<const char*>(oneBit->GetScanLine(0)), 2);
    const std::string second(reinterpret_cast<const char*>(oneBit->GetScanLine(1)), 2);
    EXPECT_NE(bits.find("stream\n" + rows + second + "\nendstream"), std::string::npos);
    const TRGB a = colour->GetPixels_cv24RGB(0, 0), b = colour->GetPixels_cv24RGB(1, 0);
    // TRGB holds blue first, while the PDF wants red first. The two pixels have red 10 and 138,
    // green 10 and blue 11, so the data must be 10, 10, 11, 138, 10, 11; swapped channels would
    // show.
    const std::string rgb = {char(a.r), char(a.g), char(a.b), char(b.r), char(b.g), char(b.b)};
    EXPECT_NE(PdfObject(OnePagePdf(*colour, params), 3).find("stream\n" + rgb + "\nendstream"), std::string::npos);
}

TEST(PdfWriter, ThePictureIsFittedToTheTopLeftOfThePaper)
{
    // The picture grows or shrinks until one side fills the paper, with fractions cut off: 100 ×
    // 50 on 595 × 842 becomes 595 × 297, and 1000 × 3000 becomes 280 × 842. PDF counts y from the
    // bottom, so the picture's lower edge is the paper's height less the picture's: 842 - 297 =
    // 545.
    struct TCase
    {
        int32_t Width, Height, PaperWidth, PaperHeight;
        const char* Place;
    } const cases[] = {
        {100, 50, 595, 842, "595 0 0 297 0 545 cm"},
        {10, 10, 595, 842, "595 0 0 595 0 247 cm"}, // small pictures grow
        {56, 56, 560, 560, "560 0 0 560 0 0 cm"},
        {1000, 3000, 595, 842, "280 0 0 842 0 0 cm"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Place);
        auto picture = BlockPicture(cv1g, c.Width, c.Height);
        TIOParamsVals params(nullptr);
        params.PDF_PaperWidth = c.PaperWidth;
        params.PDF_PaperHeight = c.PaperHeight;
        const std::string file = OnePagePdf(*picture, params);
        EXPECT_NE(PdfObject(file, 4).find("stream\nq\n" + std::string(c.Place) + "\n/lm1 Do\nQ\nendstream"),
                  std::string::npos);
        // The media box is the paper as given, whatever part of it the picture covers.
        EXPECT_NE(PdfObject(file, 5).find("/MediaBox [0 0 " + std::to_string(c.PaperWidth) + " " +
                                          std::to_string(c.PaperHeight) + " ]\n"),
                  std::string::npos);
    }
}

TEST(PdfWriter, TheInformationDictionaryHoldsTheGivenStringsAndTheDate)
{
    const TFixedClock clock;
    TIOParamsVals params(nullptr);
    params.PDF_Title = "A (title)";
    params.PDF_Author = "Ann";
    params.PDF_Keywords = "k";
    params.PDF_Producer = "Quillmere";
    TMemoryStream stream;
    TCVPDFHandle handle = CVPDFCreate(params);
    // Closing without a page still writes a complete document, and it empties the handle.
    CVPDFClose(handle, &stream, params);
    EXPECT_EQ(handle, nullptr);
    const std::string file = Text(stream);
    // No pages: objects 1 and 2, the page tree 3 and the information 4.
    EXPECT_EQ(PdfObject(file, 3), "<< /Type /Pages\n/Kids []\n/Count 0\n>>");
    EXPECT_EQ(PdfObject(file, 4), "<< /Title (A \\(title\\))\n/Author (Ann)\n/Keywords (k)\n/Producer (Quillmere)\n"
                                  "/CreationDate (D:20261213090507)\n>>");
    ExpectTableMatches(file);
    TCVPDFHandle none;
    CVPDFClose(none, &stream, params); // nothing happens
    // The stream already holds a document, so a second one written for the empty handle would show
    // here.
    EXPECT_EQ(Text(stream), file);
}

TEST(PdfWriter, PagesAreNumberedInThreesAndShareTheResources)
{
    // Different formats and sizes, so that each page's image object can be told from the other's.
    auto oneBit = BlockPicture(cv1g, 20, 20);
    auto colour = BlockPicture(cv24RGB, 20, 10);
    TIOParamsVals params(nullptr);
    params.PDF_Compression = ioPDF_JPEG; // the one-bit page turns it into G3-2D for the colour page too
    TProgressRec progress;
    TMemoryStream stream;
    TCVPDFHandle handle = CVPDFCreate(params);
    CVPDFSave(handle.get(), *oneBit, params, progress);
    CVPDFSave(handle.get(), *colour, params, progress);
    CVPDFClose(handle, &stream, params);
    const std::string file = Text(stream);
    // Page k, counted from 1, takes objects 3k (image), 3k + 1 (contents) and 3k + 2 (page). Both
    // images are named in the one resources object, number 2, which is completed as pages are
    // added.
    EXPECT_EQ(PdfObject(file, 2), "<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n/lm2 6 0 R\n>>\n>>");
    EXPECT_NE(PdfObject(file, 7).find("/lm2 Do"), std::string::npos);
    EXPECT_NE(PdfObject(file, 5).find("/Contents 4 0 R\n/Parent 9 0 R\n"), std::string::npos);
    EXPECT_NE(PdfObject(file, 8).find("/Contents 7 0 R\n/Parent 9 0 R\n"), std::string::npos);
    // With two pages the numbers up to 8 are used, so the tree is 9 and the information 10. The
    // table then has 11 entries, which takes ExpectTableMatches through a two-digit size.
    EXPECT_EQ(PdfObject(file, 9), "<< /Type /Pages\n/Kids [5 0 R 8 0 R ]\n/Count 2\n>>");
    EXPECT_EQ(PdfObject(file, 6).find("/Filter"), std::string::npos); // colour page after the change: uncompressed
    EXPECT_NE(file.find("/Info 10 0 R\n"), std::string::npos);
    ExpectTableMatches(file);
}

TEST(PdfWriter, ADocumentAfterOtherBytesCountsItsOffsetsFromItsOwnStart)
{
    auto picture = BlockPicture(cv24RGB, 16, 16);
    TIOParamsVals params(nullptr);
    TProgressRec progress;
    TMemoryStream stream;
    const std::string before = "some other bytes first\n";
    // Leaves the stream's position after these 23 bytes, so the document begins there and not at
    // the stream's start.
    stream.WriteBuffer(before.data(), static_cast<int32_t>(before.size()));
    CVPDFSaveOneStep(&stream, *picture, params, progress);
    const std::string file = Text(stream);
    EXPECT_EQ(file.substr(before.size(), 8), "%PDF-1.4");
    ExpectTableMatches(file, before.size());
}

TEST(PdfWriter, AClosingThatFailedWritesTheSameDocumentWhenTriedAgain)
{
    // The documents are compared byte for byte, so they need the same creation date.
    const TFixedClock clock;
    auto picture = BlockPicture(cv1g, 20, 20);
    TIOParamsVals params(nullptr);
    TProgressRec progress;
    // Builds a new open document on each call, so the undisturbed closing and the interrupted one
    // start from equal contents.
    const auto twoPages = [&] {
        TCVPDFHandle handle = CVPDFCreate(params);
        CVPDFSave(handle.get(), *picture, params, progress);
        CVPDFSave(handle.get(), *picture, params, progress);
        return handle;
    };
    TMemoryStream once;
    TCVPDFHandle first = twoPages();
    CVPDFClose(first, &once, params);
    const std::string expected = Text(once);

    TCVPDFHandle handle = twoPages();
    TLimitedStream full(100); // takes the first objects only
    EXPECT_THROW(CVPDFClose(handle, &full, params), EWriteError);
    // A closing that fails must leave the handle in place, or the pages would be lost and there
    // would be nothing to try again with.
    ASSERT_NE(handle, nullptr);
    TMemoryStream retry;
    CVPDFClose(handle, &retry, params);
    const std::string file = Text(retry);
    EXPECT_EQ(file, expected);
    EXPECT_NE(PdfObject(file, 5).find("/Parent 9 0 R\n>>"), std::string::npos);
    // Finding the first and the last Parent at the same place proves there is one. Dictionaries
    // keep duplicate keys, so a retry that linked the pages again would add a second entry.
    EXPECT_EQ(PdfObject(file, 5).find("/Parent"), PdfObject(file, 5).rfind("/Parent"));
    // The tree is still object 9: the failed attempt's tree is not followed by another, and the
    // catalog has a single Pages entry.
    EXPECT_EQ(PdfObject(file, 1), "<< /Type /Catalog\n/Pages 9 0 R\n>>");
}

// A picture without pixels gives an image poppler refuses ("Bad image parameters"), paper without a side a media
// box Ghostscript refuses: both are refused through the abort flag, with nothing written or added.
TEST(PdfWriter, APageNoReaderCanDrawIsRefusedAndNothingWritten)
{
    for (const TCVPixelFormat format : {cv1g, cv24RGB})
        for (const TUndrawablePage& c : kUndrawablePages) {
            SCOPED_TRACE(c.Name);
            TCVBitmap picture;
            picture.Allocate(c.Width, c.Height, format);
            TIOParamsVals params(nullptr);
            params.PDF_PaperWidth = c.PaperWidth;
            params.PDF_PaperHeight = c.PaperHeight;
            TFlaggedProgress oneStep;
            TMemoryStream stream;
            CVPDFSaveOneStep(&stream, picture, params, oneStep.Progress);
            EXPECT_TRUE(oneStep.Aborting);
            // Not even the header may be there, so the refusal has to come before the first write.
            EXPECT_EQ(stream.GetSize(), 0);
            // Into an open document: no page.
            TFlaggedProgress added;
            TCVPDFHandle handle = CVPDFCreate(params);
            CVPDFSave(handle.get(), picture, params, added.Progress);
            EXPECT_TRUE(added.Aborting);
            EXPECT_TRUE(handle->Pages.empty());
        }
}

} // namespace
} // namespace qm::test

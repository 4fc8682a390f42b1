// The PostScript writer: the worked one-page document byte for byte, the page count rewritten in place, each
// coding's operator lines and data, progress, pages placed after earlier ones beyond 2 GiB, pages refused, the
// title's comment line, and Encapsulated PostScript.
#include "codecs/pdf/ps_writer.h"

#include "codecs/params/io_params.h"
#include "codecs/pdf/page_pictures.h"
#include "codecs/pdf/text_encoders.h"
#include "document_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// Runs the PostScript writer into memory streams and compares the bytes left there with text that
// is built, or searched for, in the tests. Many tests go through this helper, which hands a
// picture, its parameters and a progress record to the one-step call and returns the whole stream
// as a string. The tests of open documents create a handle, save pages through it and then close
// it, in that order. The writer changes the parameters it is given, so the tables of cases make a
// fresh set for each picture.
std::string OnePagePs(TCVBitmap& Picture, TIOParamsVals& Params, TProgressRec& Progress)
{
    TMemoryStream stream;
    CVPostScriptSaveOneStep(&stream, Picture, Params, Progress);
    return Text(stream);
}

// For tests that look at the file alone: the progress record lives only for this call and has no
// handler set on it.
std::string OnePagePs(TCVBitmap& Picture, TIOParamsVals& Params)
{
    TProgressRec progress;
    return OnePagePs(Picture, Params, progress);
}

// The search resumes one character after the last match, not behind it, so overlapping matches
// would count too. What must not be empty, because an empty string is found at each position.
size_t Occurrences(const std::string& Text, const std::string& What)
{
    size_t count = 0;
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1))
        ++count;
    return count;
}

// Adds CR LF behind each line, the last one included, so the result can be joined directly to data
// or to another block of lines.
std::string Lines(std::initializer_list<std::string> Lines)
{
    std::string text;
    for (const std::string& line : Lines)
        text += line + "\r\n";
    return text;
}

TEST(PsWriter, TheWorkedOnePageDocumentByteForByte)
{
    // The %%CreationDate line is part of the comparison, so the clock has to be fixed before the
    // writer runs.
    const TFixedClock clock;
    auto picture = BlockPicture(cv24RGB, 100, 50);
    TIOParamsVals params(nullptr); // G4 by default: a colour page is run-length coded
    const std::string file = OnePagePs(*picture, params);

    // The expected data is built with the project's own encoders, which have tests of their own.
    // What is checked here is how the writer feeds them: one run-length block and one base-85 text
    // for each channel of each row.
    qm::TByteBuffer data, coded;
    std::vector<uint8_t> channel(100);
    // Carried through all 150 encoder calls without a reset, because %%BeginData states one total
    // for the page.
    int64_t characters = 0;
    for (int32_t y = 0; y < 50; ++y)
        for (const int32_t c : {2, 1, 0}) {
            // The picture stores blue, green, red, so offset 2 is red. Taking the offsets as 2, 1,
            // 0 gives the order in which the rstr, gstr and bstr procedures read their strings.
            for (int32_t x = 0; x < 100; ++x)
                channel[static_cast<size_t>(x)] = picture->GetScanLine(y)[x * 3 + c];
            // The run-length bytes are cleared for each channel while the base-85 text keeps
            // growing, so each channel ends with its own end marker and can be decoded by a filter
            // opened just for it.
            coded.Clear();
            qm::AppendRunLength(coded, channel.data(), 100);
            qm::AppendASCII85(data, coded.Data(), static_cast<int64_t>(coded.Size()), characters);
        }
    // The picture is fitted to the width of 595 points, which makes its height 595 * 50 / 100 =
    // 297.5, cut to 297. The count after %%Pages is padded to six characters.
    const std::string expected =
        Lines({"%!PS-Adobe-3.0",
               "%%Creator: Corvane by Quenlor",
               "%%Title: No Title",
               "%%CreationDate: Sun Dec 13 09:05:07 2026",
               "%%DocumentData: Clean7Bit",
               "%%LanguageLevel: 2",
               "%%Pages: 1     ",
               "%%BoundingBox: 0 0 595 842",
               "%%EndComments",
               "%%BeginProlog",
               "10 dict begin",
               "%%EndProlog",
               "%%Page: 1 1",
               "0 842 translate",
               "595 -297 scale",
               "100 50 8",
               "[ 100 0 0 50 0 0 ]",
               "/rstr 100 string def",
               "/gstr 100 string def",
               "/bstr 100 string def",
               "{currentfile /ASCII85Decode filter /RunLengthDecode filter rstr readstring pop}",
               "{currentfile /ASCII85Decode filter /RunLengthDecode filter gstr readstring pop}",
               "{currentfile /ASCII85Decode filter /RunLengthDecode filter bstr readstring pop}",
               "true 3",
               "%%BeginData:      " + std::to_string(characters) + " ASCII Bytes",
               "colorimage"}) +
        std::string(reinterpret_cast<const char*>(data.Data()), data.Size()) +
        Lines({"%%EndData", "showpage", "%%Trailer", "end", "%%EOF"});
    EXPECT_EQ(file, expected);
    // 50 rows of three channels, each closed by its own end marker, give 150 texts.
    EXPECT_EQ(Occurrences(file, "~>\r\n"), 150u);
    // The writer reports the page's sample layout back through the parameters.
    EXPECT_EQ(params.BitsPerSample, 8);
    EXPECT_EQ(params.SamplesPerPixel, 3);
}

// The header is written once with a count of 0, and each saved page then overwrites the count in a
// field of fixed width. If the field changed its length, the lines after it would be overwritten
// or shifted.
TEST(PsWriter, ThePageCountIsRewrittenInPlace)
{
    auto picture = BlockPicture(cv1g, 8, 8);
    TIOParamsVals params(nullptr);
    TProgressRec progress;
    TMemoryStream stream;
    // One handle carries the document's state from page to page, so the same one must go to each
    // save and finally to the close.
    TCVPSHandle handle = CVPostScriptCreate(&stream, params);
    const std::string header = Text(stream);
    EXPECT_NE(header.find("\r\n%%Pages: 0     \r\n%%BoundingBox"), std::string::npos);
    // Ten pages take the count from one digit to two, the point at which a field without padding
    // would grow.
    for (int page = 1; page <= 10; ++page) {
        CVPostScriptSave(handle.get(), &stream, *picture, params, progress);
        const std::string file = Text(stream);
        // An unmoved %%BoundingBox line shows that rewriting the count left the rest of the header
        // where it was.
        EXPECT_EQ(file.substr(0, header.size()).find("%%BoundingBox"), header.find("%%BoundingBox"));
        const std::string count = std::to_string(page);
        // The field is always six characters: "9" is followed by five blanks, "10" by four.
        EXPECT_NE(file.find("\r\n%%Pages: " + count + std::string(6 - count.size(), ' ') + "\r\n"), std::string::npos);
        EXPECT_NE(file.find("\r\n%%Page: " + count + " " + count + "\r\n"), std::string::npos);
    }
    CVPostScriptClose(handle, &stream);
    // Closing writes the trailer and also resets the caller's handle.
    EXPECT_EQ(handle, nullptr);
    const std::string file = Text(stream);
    EXPECT_EQ(Occurrences(file, "showpage\r\n"), 10u);
    // The ending is 10 + 11 + 5 + 7 = 33 characters, counting the CR LF of each of its four lines.
    EXPECT_EQ(file.substr(file.size() - 33), "showpage\r\n%%Trailer\r\nend\r\n%%EOF\r\n");
    TCVPSHandle none;
    CVPostScriptClose(none, &stream); // nothing happens
    EXPECT_EQ(Text(stream), file);
}

// A case names a pixel format and the coding asked for, and the expected text shows the coding
// really used. Fax codings apply to one-bit pictures only and JPEG to colour only; other
// combinations fall back to run-length coding.
TEST(PsWriter, EachCodingHasItsOperatorLinesAndData)
{
    // Shared by both fax codings, which differ only in the /K value put before it: -1 for G4, 1
    // for two-dimensional G3. Columns and Rows repeat the size of the test picture, 30 by 20.
    const std::string fax = " /BlackIs1 true /Columns 30 /Rows 20 /EndOfLine false /Uncompressed true "
                            "/EncodedByteAlign false /EndOfBlock false >> /CCITTFaxDecode filter\r\n%%BeginData:      ";
    // Only the first of the string procedures is compared; its length of 30 is one byte per pixel
    // of one channel.
    const std::string procedures = "/rstr 30 string def\r\n";
    struct TCase
    {
        const char* What;
        TCVPixelFormat Format;
        TIOPSCompression Compression;
        TIOJPEGColorspace Jpeg;
        // Width, height and bits per sample, as the image operator takes them from the stack.
        std::string Operands;
        // The text that must follow the matrix line at once.
        std::string Lines;
        // Run-length colour gives 20 rows * 3 channels = 60 texts; a page coded as a single stream
        // gives one.
        size_t Texts; // base-85 texts on the page
    } const cases[] = {
        {"one bit run-length", cv1g, ioPS_RLE, ioJPEG_YCbCr, "30 20 1",
         "currentfile /ASCII85Decode filter /RunLengthDecode filter\r\n%%BeginData:      ", 1},
        {"one bit G4", cv1g, ioPS_G4FAX, ioJPEG_YCbCr, "30 20 1", "currentfile /ASCII85Decode filter << /K -1" + fax,
         1},
        {"one bit G3-2D", cv1g, ioPS_G3FAX2D, ioJPEG_YCbCr, "30 20 1",
         "currentfile /ASCII85Decode filter << /K 1" + fax, 1},
        {"one bit asked for JPEG is run-length", cv1g, ioPS_JPEG, ioJPEG_YCbCr, "30 20 1",
         "currentfile /ASCII85Decode filter /RunLengthDecode filter\r\n%%BeginData:      ", 1},
        {"colour run-length", cv24RGB, ioPS_RLE, ioJPEG_YCbCr, "30 20 8", procedures, 60},
        {"colour G4 is run-length", cv24RGB, ioPS_G4FAX, ioJPEG_YCbCr, "30 20 8", procedures, 60},
        {"colour G3-2D is run-length", cv24RGB, ioPS_G3FAX2D, ioJPEG_YCbCr, "30 20 8", procedures, 60},
        {"colour JPEG", cv24RGB, ioPS_JPEG, ioJPEG_YCbCr, "30 20 8",
         "currentfile /ASCII85Decode filter << >> /DCTDecode filter\r\nfalse 3\r\n", 1},
        {"grey JPEG declares one component", cv24RGB, ioPS_JPEG, ioJPEG_GRAYLEV, "30 20 8",
         "currentfile /ASCII85Decode filter << >> /DCTDecode filter\r\nfalse 1\r\n%%BeginData:", 1},
        {"CMYK JPEG draws its four inverted components through an image dictionary", cv24RGB, ioPS_JPEG, ioJPEG_CMYK,
         "30 20 8", "/DeviceCMYK setcolorspace\r\n/cmykimage 8 dict def", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto picture = BlockPicture(c.Format, 30, 20);
        TIOParamsVals params(nullptr);
        params.PS_Compression = c.Compression;
        params.JPEG_ColorSpace = c.Jpeg;
        const std::string file = OnePagePs(*picture, params);
        // Operands, matrix and coding lines are searched for as one string, so a line slipped in
        // between them fails the test as well. On failure the head of the file is printed, without
        // the bulk of the data.
        EXPECT_NE(file.find("\r\n" + c.Operands + "\r\n[ 30 0 0 20 0 0 ]\r\n" + c.Lines), std::string::npos)
            << file.substr(0, 900);
        EXPECT_EQ(Occurrences(file, "~>\r\n"), c.Texts);
        // Colour and grey JPEG pages are drawn by colorimage, even with one component. One-bit
        // pages and the CMYK dictionary use image.
        EXPECT_NE(file.find(c.Format == cv1g || c.Jpeg == ioJPEG_CMYK ? "image\r\n" : "\r\ncolorimage\r\n"),
                  std::string::npos);
    }
}

// Finds the data by its surrounding lines, counts its characters independently and compares the
// result with the number the file declares. Line breaks and the end marker are left out of that
// number.
TEST(PsWriter, TheBeginDataLineCountsTheBase85CharactersOnly)
{
    auto picture = BlockPicture(cv1g, 200, 40); // a text of several lines
    TIOParamsVals params(nullptr);
    params.PS_Compression = ioPS_RLE;
    const std::string file = OnePagePs(*picture, params);
    const size_t begin = file.find("%%BeginData:      ");
    // The data starts behind "image" and its CR LF, seven characters in all.
    const size_t data = file.find("image\r\n", begin) + 7;
    const std::string text = file.substr(data, file.find("~>\r\n", data) - data);
    size_t characters = 0;
    for (const char c : text)
        characters += c != '\r' && c != '\n';
    // Without a break inside the text, the test could not tell whether breaks are counted.
    EXPECT_GT(Occurrences(text, "\r\n"), 0u);
    // The number starts behind the 18 characters of the searched prefix and ends at the blank
    // before "ASCII".
    EXPECT_EQ(file.substr(begin + 18, file.find(' ', begin + 18) - begin - 18), std::to_string(characters));
}

// The picture keeps its proportions and grows until it meets the first side of the paper. The
// origin moves to the paper's top and the height is negative, so rows run downwards from there.
TEST(PsWriter, ThePictureIsFittedToThePaper)
{
    struct TCase
    {
        int32_t Width, Height, PaperWidth, PaperHeight;
        // For 10 by 10 on 595 by 842 the width is the tighter side, 59.5 points per pixel against
        // 84.2, so the page is scaled to 595 by 595.
        std::string Lines;
    } const cases[] = {
        {10, 10, 595, 842, "0 842 translate\r\n595 -595 scale\r\n"},
        {100, 50, 595, 842, "0 842 translate\r\n595 -297 scale\r\n"},
        {56, 56, 560, 560, "0 560 translate\r\n560 -560 scale\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lines);
        auto picture = BlockPicture(cv1g, c.Width, c.Height);
        TIOParamsVals params(nullptr);
        params.PS_PaperWidth = c.PaperWidth;
        params.PS_PaperHeight = c.PaperHeight;
        const std::string file = OnePagePs(*picture, params);
        EXPECT_NE(file.find("%%Page: 1 1\r\n" + c.Lines), std::string::npos);
        // The box reaches the paper's far edges: the last points drawn lie before them.
        EXPECT_NE(file.find("%%BoundingBox: 0 0 " + std::to_string(c.PaperWidth) + " " + std::to_string(c.PaperHeight) +
                            "\r\n"),
                  std::string::npos);
    }
}

// A report comes before each row is counted as done, so the values start at 0 and never reach 100.
// A colour row reports once, not once for each of its channels.
TEST(PsWriter, RunLengthPagesReportEachRow)
{
    struct TCase
    {
        TCVPixelFormat Format;
        int32_t Height;
        // The percentage is cut to a whole number: with three rows, row 2 reports 2 * 100 / 3 =
        // 66.
        std::vector<int32_t> Reports;
    } const cases[] = {
        {cv1g, 1, {0}},
        {cv24RGB, 1, {0}},
        {cv1g, 3, {0, 33, 66}},
        {cv24RGB, 4, {0, 25, 50, 75}},
    };
    for (const TCase& c : cases) {
        auto picture = BlockPicture(c.Format, 5, c.Height);
        TIOParamsVals params(nullptr);
        params.PS_Compression = ioPS_RLE;
        std::vector<int32_t> reports;
        TProgressRec progress;
        progress.OnProgress = [&](TObject*, int32_t Percent) { reports.push_back(Percent); };
        OnePagePs(*picture, params, progress);
        EXPECT_EQ(reports, c.Reports);
        // The factor is the share of one row, for example 25 for four rows, and stays in the
        // record after the call.
        EXPECT_DOUBLE_EQ(progress.PercentFactor, 100.0 / c.Height);
    }
}

// A memory stream whose positions start at 3 GiB, as a file past its first pages would.
class TFarStream : public TMemoryStream
{
public:
    // 3 GiB is 3221225472, more than a signed 32-bit integer can hold. The shift is done on a
    // 64-bit value for the same reason.
    static constexpr int64_t kBase = int64_t{3} << 30;
    // Only an absolute offset carries the base, so only there is it taken off; relative ones pass
    // unchanged. The result has the base added in each case, so a returned position can be passed
    // back later: base + 10 goes to byte 10 in memory and returns base + 10. A position cut to 32
    // bits on the way would miss its place.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        return TMemoryStream::Seek(Origin == soBeginning ? Offset - kBase : Offset, Origin) + kBase;
    }
};

TEST(PsWriter, PagesPast2GiBFollowTheEarlierOnes)
{
    auto picture = BlockPicture(cv1g, 8, 8);
    TIOParamsVals params(nullptr);
    TProgressRec progress;
    TFarStream far;
    TMemoryStream near;
    // The same calls go to a far and a near stream, and the near one supplies the expected text.
    // The cast gives both list elements the same pointer type.
    for (TMemoryStream* stream : {static_cast<TMemoryStream*>(&far), &near}) {
        TCVPSHandle handle = CVPostScriptCreate(stream, params);
        CVPostScriptSave(handle.get(), stream, *picture, params, progress);
        CVPostScriptSave(handle.get(), stream, *picture, params, progress);
        // The handle remembers where the next page goes as a full 64-bit stream position, here
        // beyond the base.
        EXPECT_GT(handle->Next, stream == &far ? TFarStream::kBase : 0);
        CVPostScriptClose(handle, stream);
    }
    const std::string file = Text(far);
    EXPECT_EQ(file, Text(near));
    EXPECT_NE(file.find("%%Pages: 2     "), std::string::npos);
    EXPECT_LT(file.find("%%Page: 1 1"), file.find("%%Page: 2 2"));
}

// A picture without pixels, or paper without a side, gives a page no reader can draw (Ghostscript took the empty
// picture's data for program text): refused through the abort flag, with nothing written, in every form.
TEST(PsWriter, APageNoReaderCanDrawIsRefusedAndNothingWritten)
{
    using TWrite = void (*)(TStream*, TCVBitmap&, TIOParamsVals&, TProgressRec&);
    // Both one-call writers share this signature, so one loop covers them with each pixel format
    // and each undrawable size.
    for (const TWrite write : {TWrite{CVPostScriptSaveOneStep}, TWrite{CVEncapsulatedPostScriptSave}})
        for (const TCVPixelFormat format : {cv1g, cv24RGB})
            for (const TUndrawablePage& c : kUndrawablePages) {
                SCOPED_TRACE(c.Name);
                TCVBitmap picture;
                picture.Allocate(c.Width, c.Height, format);
                TIOParamsVals params(nullptr);
                params.PS_PaperWidth = c.PaperWidth;
                params.PS_PaperHeight = c.PaperHeight;
                // A fresh record for each case, so that an abort flag set by an earlier case
                // cannot make this one pass.
                TFlaggedProgress progress;
                TMemoryStream stream;
                write(&stream, picture, params, progress.Progress);
                // These writers return nothing, so the flag is how a caller learns of the refusal.
                EXPECT_TRUE(progress.Aborting);
                EXPECT_EQ(stream.GetSize(), 0);
            }
    // Into an open document: no page is added, the count stays.
    TIOParamsVals params(nullptr);
    TMemoryStream stream;
    TCVPSHandle handle = CVPostScriptCreate(&stream, params);
    // Taken before the refused page. The later comparison of the whole text therefore covers the
    // page count in the header as well as the absence of page data.
    const std::string header = Text(stream);
    TCVBitmap empty;
    empty.Allocate(0, 0, cv24RGB);
    TFlaggedProgress progress;
    CVPostScriptSave(handle.get(), &stream, empty, params, progress.Progress);
    EXPECT_TRUE(progress.Aborting);
    EXPECT_EQ(Text(stream), header);
}

// A title is one comment line of 7-bit text: a line break would start PostScript of its own in the header, and
// bytes above 127 would break the Clean7Bit the header claims.
TEST(PsWriter, TheTitleStaysOneCleanCommentLine)
{
    // Control characters, 0x7F included, each become one blank, so CR LF leaves two. Parentheses
    // and backslashes stay as they are in a plain title. A byte above 127 turns the whole title
    // into a PostScript string: 0xE9 is written as octal 351, and the parentheses inside get
    // backslashes.
    const struct
    {
        std::string Title;
        std::string Line;
    } cases[] = {
        {"Plain (and) \\ kept", "%%Title: Plain (and) \\ kept"},
        {"Two\r\nlines\tand\x7f", "%%Title: Two  lines and "},
        {"Caf\xe9 (1)\n", "%%Title: (Caf\\351 \\(1\\) )"},
    };
    for (const auto& c : cases) {
        auto picture = BlockPicture(cv1g, 8, 8);
        TIOParamsVals params(nullptr);
        params.PS_Title = c.Title;
        const std::string file = OnePagePs(*picture, params);
        const size_t title = file.find("%%Title: ");
        ASSERT_NE(title, std::string::npos);
        EXPECT_EQ(file.substr(title, file.find("\r\n", title) - title), c.Line);
        // The next header line must follow the title directly on a line of its own.
        EXPECT_NE(file.find("\r\n%%CreationDate: ", title), std::string::npos);
        // The cast matters where char is signed: 0xE9 would be negative there and would pass the
        // comparison.
        EXPECT_TRUE(std::all_of(file.begin(), file.end(), [](char b) { return static_cast<unsigned char>(b) < 128; }));
    }
}

// Encapsulated PostScript: the one page under the EPSF version line, its bounding boxes the picture's place.
TEST(PsWriter, EncapsulatedPostScriptBoundsThePictureAsPlaced)
{
    const TFixedClock clock;
    struct TCase
    {
        int32_t Width, Height, PaperWidth, PaperHeight;
        // Left, bottom, right and top in points from the paper's lower left corner. The picture
        // hangs from the top, so the bottom is the paper height less the drawn height: 842 - 297 =
        // 545.
        std::string Box;
    } const cases[] = {
        {100, 50, 595, 842, "0 545 595 842"}, // 595 x 297 at the paper's top
        {40, 120, 595, 842, "0 0 280 842"},   // 280 x 842, as high as the paper
        {56, 56, 560, 560, "0 0 560 560"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Box);
        auto picture = BlockPicture(cv24RGB, c.Width, c.Height);
        TIOParamsVals params(nullptr);
        params.PS_PaperWidth = c.PaperWidth;
        params.PS_PaperHeight = c.PaperHeight;
        TProgressRec progress;
        TMemoryStream stream;
        CVEncapsulatedPostScriptSave(&stream, *picture, params, progress);
        const std::string eps = Text(stream);
        // The same page as the one-page document's, under another header.
        const std::string ps = OnePagePs(*picture, params);
        EXPECT_TRUE(eps.starts_with(Lines({"%!PS-Adobe-3.0 EPSF-3.0", "%%Creator: Corvane by Quenlor"})));
        // The count has no padding here, unlike in a document of many pages, and the
        // high-resolution box repeats the same whole numbers.
        EXPECT_NE(eps.find(Lines({"%%LanguageLevel: 2", "%%Pages: 1", "%%BoundingBox: " + c.Box,
                                  "%%HiResBoundingBox: " + c.Box, "%%EndComments"})),
                  std::string::npos);
        // Everything from the page line to the end of the file is compared, trailer included; only
        // the headers may differ.
        EXPECT_EQ(eps.substr(eps.find("%%Page: 1 1")), ps.substr(ps.find("%%Page: 1 1")));
        // The colon in the search text keeps the %%Pages line of the header from being counted.
        EXPECT_EQ(Occurrences(eps, "%%Page: "), 1u);
    }
}

} // namespace
} // namespace qm::test

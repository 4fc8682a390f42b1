// What the PDF and PostScript writers write, read by independent tools: qpdf checks each PDF's structure,
// pdfimages lists its images and extracts our pixels, pdftoppm and Ghostscript render the pictures where the
// writer places them; Ghostscript renders each PostScript document and ps2pdf accepts it. The files are kept in
// tests/data/pdf_written/ (MAKE.txt), and each is still what the writer makes.
#include "codecs/compression/tiff_lzw.h"
#include "codecs/params/io_params.h"
#include "codecs/pdf/pdf_writer.h"
#include "codecs/pdf/ps_writer.h"
#include "core/base/numeric.h"
#include "document_test_support.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/netpbm.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {
namespace {

using TBytes = std::vector<uint8_t>;

const std::string kWrittenPdfs = TestDataDir() + "/pdf_written/";

std::string AsText(const TBytes& Bytes)
{
    return std::string(Bytes.begin(), Bytes.end());
}

// A PBM, PGM or PPM file (8-bit samples) as red, green, blue bytes a pixel; Width 0 when it is not one.
struct TRendered
{
    int32_t Width = 0, Height = 0;
    TBytes Rgb;
    TRGB At(int32_t X, int32_t Y) const
    {
        const size_t i = (static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)) * 3;
        return TRGB{Rgb[i + 2], Rgb[i + 1], Rgb[i]};
    }
};

// A tool's picture as red, green and blue bytes, whatever kind of Netpbm file it wrote.
TRendered ReadPnm(const TBytes& File)
{
    const TNetpbm pnm = ReadNetpbm(File);
    TRendered out;
    out.Width = pnm.Width;
    out.Height = static_cast<int32_t>(pnm.Rows.size());
    for (const TBytes& row : pnm.Rows)
        for (int32_t x = 0; x < out.Width; ++x) {
            const auto i = static_cast<size_t>(x);
            if (pnm.Kind == '6') {
                out.Rgb.insert(out.Rgb.end(), {row[i * 3], row[i * 3 + 1], row[i * 3 + 2]});
                continue;
            }
            // PBM: 1 is black.
            const uint8_t level = pnm.Kind == '4' ? ((row[i / 8] >> (7 - x % 8)) & 1 ? 0 : 255) : row[i];
            out.Rgb.insert(out.Rgb.end(), {level, level, level});
        }
    return out;
}

int32_t Difference(TRGB A, TRGB B)
{
    return std::max({std::abs(A.r - B.r), std::abs(A.g - B.g), std::abs(A.b - B.b)});
}

// One document the tests write: its file name, whether it is a PDF, how it is made, what it holds.
struct TDocument
{
    std::string Name;
    bool Pdf;
    TCVPixelFormat Format; // of every page
    int32_t Compression;   // TIOPDFCompression or TIOPSCompression
    TIOJPEGColorspace Jpeg = ioJPEG_YCbCr;
    // Pictures of the pages; on 560 × 560 paper when there is one, so that each pixel covers 10 × 10 points.
    std::vector<std::pair<int32_t, int32_t>> Sizes = {{56, 56}};
    bool AfterOtherBytes = false;
    const char* ListedAs = ""; // pdfimages' encoding column
    bool Lossless() const { return Pdf ? Compression != ioPDF_JPEG || Format == cv1g : Compression != ioPS_JPEG; }
    int32_t Paper() const { return Sizes.size() == 1 ? 560 : 0; } // 0: the default A4 paper
};

const std::vector<TDocument>& Documents()
{
    static const std::vector<TDocument> documents = {
        {"bits-uncompressed.pdf", true, cv1g, ioPDF_UNCOMPRESSED, ioJPEG_YCbCr, {{56, 56}}, false, "image"},
        {"bits-rle.pdf", true, cv1g, ioPDF_RLE, ioJPEG_YCbCr, {{56, 56}}, false, "image"},
        {"bits-g4.pdf", true, cv1g, ioPDF_G4FAX, ioJPEG_YCbCr, {{56, 56}}, false, "ccitt"},
        {"bits-g3-2d.pdf", true, cv1g, ioPDF_G3FAX2D, ioJPEG_YCbCr, {{56, 56}}, false, "ccitt"},
        {"bits-lzw.pdf", true, cv1g, ioPDF_LZW, ioJPEG_YCbCr, {{56, 56}}, false, "image"},
        {"rgb-uncompressed.pdf", true, cv24RGB, ioPDF_UNCOMPRESSED, ioJPEG_YCbCr, {{56, 56}}, false, "image"},
        {"rgb-lzw.pdf", true, cv24RGB, ioPDF_LZW, ioJPEG_YCbCr, {{56, 56}}, false, "image"},
        {"rgb-jpeg.pdf", true, cv24RGB, ioPDF_JPEG, ioJPEG_YCbCr, {{56, 56}}, false, "jpeg"},
        {"grey-jpeg.pdf", true, cv24RGB, ioPDF_JPEG, ioJPEG_GRAYLEV, {{56, 56}}, false, "jpeg"},
        {"cmyk-jpeg.pdf", true, cv24RGB, ioPDF_JPEG, ioJPEG_CMYK, {{56, 56}}, false, "jpeg"},
        {"pages.pdf", true, cv1g, ioPDF_G4FAX, ioJPEG_YCbCr, {{56, 56}, {100, 50}, {40, 120}}, false, "ccitt"},
        {"after-bytes.pdf", true, cv24RGB, ioPDF_LZW, ioJPEG_YCbCr, {{56, 56}}, true, "image"},
        {"bits-rle.ps", false, cv1g, ioPS_RLE},
        {"bits-g4.ps", false, cv1g, ioPS_G4FAX},
        {"bits-g3-2d.ps", false, cv1g, ioPS_G3FAX2D},
        {"rgb-rle.ps", false, cv24RGB, ioPS_RLE},
        {"rgb-jpeg.ps", false, cv24RGB, ioPS_JPEG},
        {"grey-jpeg.ps", false, cv24RGB, ioPS_JPEG, ioJPEG_GRAYLEV},
        {"cmyk-jpeg.ps", false, cv24RGB, ioPS_JPEG, ioJPEG_CMYK},
        {"pages.ps", false, cv24RGB, ioPS_RLE, ioJPEG_YCbCr, {{56, 56}, {100, 50}, {40, 120}}},
    };
    return documents;
}

TBytes Write(const TDocument& D)
{
    const TFixedClock clock;
    TIOParamsVals params(nullptr);
    params.TIFF_LZWCompFunc = &TIFFLZWCompress;
    params.JPEG_ColorSpace = D.Jpeg;
    params.JPEG_Quality = 90;
    if (D.Paper() != 0) {
        params.PDF_PaperWidth = params.PDF_PaperHeight = D.Paper();
        params.PS_PaperWidth = params.PS_PaperHeight = D.Paper();
    }
    TProgressRec progress;
    TMemoryStream stream;
    if (D.AfterOtherBytes)
        stream.WriteBuffer("other bytes\n", 12);
    std::vector<std::unique_ptr<TCVBitmap>> pictures;
    for (const auto& [w, h] : D.Sizes)
        pictures.push_back(BlockPicture(D.Format, w, h));
    if (D.Pdf) {
        params.PDF_Compression = static_cast<TIOPDFCompression>(D.Compression);
        TCVPDFHandle handle = CVPDFCreate(params);
        for (auto& picture : pictures)
            CVPDFSave(handle.get(), *picture, params, progress);
        CVPDFClose(handle, &stream, params);
    } else {
        params.PS_Compression = static_cast<TIOPSCompression>(D.Compression);
        TCVPSHandle handle = CVPostScriptCreate(&stream, params);
        for (auto& picture : pictures)
            CVPostScriptSave(handle.get(), &stream, *picture, params, progress);
        CVPostScriptClose(handle, &stream);
    }
    return StreamBytes(stream);
}

// The place of page Page's picture on the rendered page (top left, size) in 72-dpi pixels.
struct TPlace
{
    int32_t X, Y, Width, Height;
};

TPlace PlaceOf(const TDocument& D, size_t Page, int32_t RenderedHeight)
{
    const int32_t paper = D.Paper();
    const auto [w, h] = D.Sizes[Page];
    int32_t dw = 0, dh = 0;
    CVFitResample(w, h, paper != 0 ? paper : 595, paper != 0 ? paper : 842, dw, dh);
    // The picture hangs from the paper's top edge; a PostScript page on square paper is rendered on A4.
    const int32_t top = D.Pdf || paper == 0 ? 0 : RenderedHeight - paper;
    return {0, top, dw, dh};
}

bool Grey(const TDocument& D)
{
    return D.Jpeg == ioJPEG_GRAYLEV;
}

TRGB Expected(const TDocument& D, int32_t Bx, int32_t By)
{
    if (D.Format == cv1g) {
        const uint8_t v = BlockWhite(Bx, By) ? 255 : 0;
        return TRGB{v, v, v};
    }
    const TRGB c = BlockColour(Bx, By);
    if (!Grey(D))
        return c;
    const auto g = static_cast<uint8_t>((21 * c.r + 71 * c.g + 8 * c.b) / 100);
    return TRGB{g, g, g};
}

// The centre of every block of the page's picture: the colour it has, within Tolerance.
void ExpectBlockCentres(const TDocument& D, size_t Page, const TRendered& R, int32_t Tolerance)
{
    const TPlace place = PlaceOf(D, Page, R.Height);
    int32_t worst = 0;
    for (int32_t by = 0; by < 8; ++by)
        for (int32_t bx = 0; bx < 8; ++bx) {
            const int32_t x = place.X + (2 * bx + 1) * place.Width / 16;
            const int32_t y = place.Y + (2 * by + 1) * place.Height / 16;
            ASSERT_LT(x, R.Width);
            ASSERT_LT(y, R.Height);
            const TRGB got = R.At(x, y);
            worst = std::max(worst, Difference(got, Expected(D, bx, by)));
            if (Grey(D)) {
                EXPECT_LE(std::max({got.r, got.g, got.b}) - std::min({got.r, got.g, got.b}), 2) << bx << "," << by;
            }
        }
    EXPECT_LE(worst, Tolerance) << "page " << Page + 1;
}

// Every pixel of a one-page rendering on 560 × 560 paper: the picture's pixel it lies in, white elsewhere.
void ExpectPixelForPixel(const TDocument& D, const TRendered& R)
{
    const TPlace place = PlaceOf(D, 0, R.Height);
    const auto [w, h] = D.Sizes[0];
    int64_t wrong = 0;
    for (int32_t y = 0; y < R.Height; ++y)
        for (int32_t x = 0; x < R.Width; ++x) {
            const bool inside = x < place.Width && y >= place.Y && y < place.Y + place.Height;
            const TRGB want =
                inside ? PicturePixel(D.Format == cv1g, x * w / place.Width, (y - place.Y) * h / place.Height, w, h)
                       : TRGB{255, 255, 255};
            wrong += Difference(R.At(x, y), want) > 0;
        }
    EXPECT_EQ(wrong, 0);
}

// How far a rendered block centre may lie from the picture: Lossless for the lossless codings; JPEG loses a
// little; CMYK pages are made through the colour-managed press profile and drawn back by the renderers' plain
// CMYK formulas, which differ by up to about 90 but stay far from an inverted page (about 240).
int32_t Tolerance(const TDocument& D, int32_t Lossless)
{
    return D.Lossless() ? Lossless : D.Jpeg == ioJPEG_CMYK ? 100 : 40;
}

bool ToolsInstalled()
{
    for (const char* tool : {"qpdf", "pdfimages", "pdftoppm", "gs", "ps2pdf", "pngtopnm"})
        if (!ToolInstalled(tool))
            return false;
    return true;
}

TEST(DocumentTools, TheKeptDocumentsAreWhatTheWritersMake)
{
    const bool rewrite = std::getenv("QM_WRITE_PDF_FIXTURES") != nullptr;
    for (const TDocument& d : Documents()) {
        SCOPED_TRACE(d.Name);
        if (rewrite)
            WriteFileBytes(kWrittenPdfs + d.Name, Write(d));
        EXPECT_EQ(ReadFileBytes(kWrittenPdfs + d.Name), Write(d));
    }
}

// Runs Check on every document, a few at a time: the tools' start-up is most of the time these tests take.
void ForEachDocumentAtOnce(const std::function<void(const TDocument&)>& Check)
{
    const std::vector<TDocument>& documents = Documents();
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < documents.size(); i = next++)
            Check(documents[i]);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(worker);
    for (std::thread& t : threads)
        t.join();
}

// pdfimages -list: page, num, type, width, height, color, comp, bpc, enc, ... for each page's image.
void ExpectListed(const TDocument& D, const std::string& List)
{
    for (size_t page = 0; page < D.Sizes.size(); ++page) {
        const auto [w, h] = D.Sizes[page];
        const std::string colour = D.Format == cv1g || Grey(D) ? "gray" : D.Jpeg == ioJPEG_CMYK ? "cmyk" : "rgb";
        const std::string components = colour == "gray" ? "1" : colour == "cmyk" ? "4" : "3";
        const std::string row = "^ *" + std::to_string(page + 1) + " +" + std::to_string(page) + " +image +" +
                                std::to_string(w) + " +" + std::to_string(h) + " +" + colour + " +" + components +
                                " +" + (D.Format == cv1g ? "1" : "8") + " +" + D.ListedAs + " ";
        const std::regex pattern(row);
        std::istringstream lines(List);
        bool found = false;
        for (std::string line; std::getline(lines, line);)
            found = found || std::regex_search(line, pattern);
        EXPECT_TRUE(found) << row << "\n" << List;
    }
}

// pdfimages gives exactly our pixels.
void ExpectExtractedPixels(const TDocument& D, const std::string& File, const std::string& Prefix)
{
    CommandOutput("pdfimages '" + File + "' '" + Prefix + "'", "poppler-utils");
    for (size_t page = 0; page < D.Sizes.size(); ++page) {
        const auto [w, h] = D.Sizes[page];
        const std::string number = std::to_string(page);
        const std::string image =
            Prefix + "-" + std::string(3 - number.size(), '0') + number + (D.Format == cv1g ? ".pbm" : ".ppm");
        const TRendered extracted = ReadPnm(ReadFileBytes(image));
        ASSERT_EQ(extracted.Width, w);
        ASSERT_EQ(extracted.Height, h);
        int64_t wrong = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                wrong += Difference(extracted.At(x, y), PicturePixel(D.Format == cv1g, x, y, w, h)) > 0;
        EXPECT_EQ(wrong, 0) << "page " << page + 1;
    }
}

TEST(DocumentTools, QpdfAndPopplerReadEveryPdfWithOurPictures)
{
    if (!ToolsInstalled())
        GTEST_SKIP() << "qpdf, poppler-utils, ghostscript or netpbm is missing (scripts/install-deps.sh installs them)";
    const TScratchFolder folder;
    ForEachDocumentAtOnce([&](const TDocument& d) {
        if (!d.Pdf)
            return;
        SCOPED_TRACE(d.Name);
        const std::string file = kWrittenPdfs + d.Name;
        const std::string check = AsText(CommandOutput("qpdf --check '" + file + "' 2>&1", "qpdf"));
        EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
        EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
        ExpectListed(d, AsText(CommandOutput("pdfimages -list '" + file + "'", "poppler-utils")));
        if (d.Lossless())
            ExpectExtractedPixels(d, file, folder.Prefix() + d.Name);
        // pdftoppm draws each picture where the writer placed it.
        const std::string rendered = folder.Prefix() + "poppler-" + d.Name;
        CommandOutput("pdftoppm -r 72 '" + file + "' '" + rendered + "'", "poppler-utils");
        for (size_t page = 0; page < d.Sizes.size(); ++page) {
            const std::string name = rendered + "-" + std::to_string(page + 1) + ".ppm";
            ExpectBlockCentres(d, page, ReadPnm(ReadFileBytes(name)), Tolerance(d, 2));
        }
    });
}

// Ghostscript draws each one-page document on square paper pixel for pixel (the lossless codings, one-bit
// polarity included) and the JPEG pages close to the picture; for PostScript ps2pdf takes every document.
TEST(DocumentTools, GhostscriptRendersEveryDocument)
{
    if (!ToolsInstalled())
        GTEST_SKIP() << "qpdf, poppler-utils, ghostscript or netpbm is missing (scripts/install-deps.sh installs them)";
    const TScratchFolder folder;
    ForEachDocumentAtOnce([&](const TDocument& d) {
        SCOPED_TRACE(d.Name);
        const std::string file = kWrittenPdfs + d.Name;
        const std::string pages = folder.Prefix() + "gs-" + d.Name + "-%d" + (d.Pdf ? ".ppm" : ".png");
        CommandOutput(std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -r72 ") +
                          (d.Pdf ? "-sDEVICE=ppmraw" : "-sDEVICE=png16m -sPAPERSIZE=a4") + " -o '" + pages + "' '" +
                          file + "' 2>&1",
                      "ghostscript");
        for (size_t page = 0; page < d.Sizes.size(); ++page) {
            std::string name = pages;
            name.replace(name.find("%d"), 2, std::to_string(page + 1));
            const TRendered rendered =
                ReadPnm(d.Pdf ? ReadFileBytes(name) : CommandOutput("pngtopnm '" + name + "'", "netpbm"));
            ASSERT_GT(rendered.Width, 0);
            if (d.Lossless() && d.Sizes.size() == 1)
                ExpectPixelForPixel(d, rendered);
            else
                ExpectBlockCentres(d, page, rendered, Tolerance(d, 0));
        }
        if (!d.Pdf) {
            const std::string pdf = folder.Prefix() + d.Name + ".pdf";
            CommandOutput("ps2pdf '" + file + "' '" + pdf + "' 2>&1", "ghostscript");
            EXPECT_GT(ReadFileBytes(pdf).size(), 0u);
        }
    });
}

} // namespace
} // namespace qm::test

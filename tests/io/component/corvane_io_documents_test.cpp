// PostScript and PDF documents written by the I/O component: the one-page saves by name, extension and code,
// documents of many pages opened, added to and closed, and what the tools read of them (pdfinfo's page count,
// qpdf's check, the pages rendered by pdftoppm and Ghostscript).
#include "io/io_test_support.h"
#include "io/page_test_support.h"

#include "support/command_output.h"
#include "support/file_size_limit.h"
#include "support/fixed_clock.h"
#include "support/netpbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace qm::test {
namespace {

using TBytes = std::vector<uint8_t>;

// Four colours far apart, one a quadrant; page Page turns them by Page places, so that each page of a document
// shows which picture it holds.
constexpr std::array<TRGB, 4> kQuadrantColours = {TRGB{0, 0, 220}, TRGB{0, 200, 0}, TRGB{230, 30, 0},
                                                  TRGB{255, 255, 255}};

TRGB QuadrantColour(int32_t Page, int32_t Quadrant)
{
    return kQuadrantColours[static_cast<size_t>((Quadrant + Page) % 4)];
}

void PaintPage(TCVBitmap& Picture, int32_t Page)
{
    ASSERT_TRUE(Picture.Allocate(40, 40, cv24RGB));
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            Picture.SetPixels_cv24RGB(x, y, QuadrantColour(Page, (y / 20) * 2 + x / 20));
}

std::string Text(const TBytes& Bytes)
{
    return {Bytes.begin(), Bytes.end()};
}

bool EndsWith(const TBytes& Bytes, const std::string& End)
{
    return Text(Bytes).ends_with(End);
}

// A component with its own picture, page 0 painted.
TComponentPtr<TCorvaneIO> PaintedIO()
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    PaintPage(*io->GetCVBitmap(), 0);
    return io;
}

void SaveThroughStream(const std::string& File, const std::function<void(TMemoryStream&)>& Save)
{
    TMemoryStream stream;
    Save(stream);
    WriteFileBytes(File, {stream.GetMemory(), stream.GetMemory() + stream.GetSize()});
}

// Pages 0 to Pages - 1 added to the open document.
void AddPages(TCorvaneIO& IO, bool Pdf, int32_t Pages)
{
    for (int32_t page = 0; page < Pages; ++page) {
        PaintPage(*IO.GetCVBitmap(), page);
        if (Pdf)
            IO.SaveToPDF();
        else
            IO.SaveToPS();
    }
}

using TWrite = std::function<void(TCorvaneIO&, const std::string&)>;

// The generic saves by extension and by code, and the named stream saves, write what the named file save writes.
TEST(DocumentOutput, EveryRouteToAWriterWritesTheSameDocument)
{
    // The documents carry the time they were made: held still, the same picture gives the same bytes.
    const TFixedClock clock;
    TTempFolder folder;
    auto write = [&](const std::string& Name, const TWrite& Write) {
        auto io = PaintedIO();
        const std::string file = folder.File(Name);
        Write(*io, file);
        EXPECT_FALSE(io->GetAborting()) << Name;
        return ReadFileBytes(file);
    };
    const TBytes pdf = write("named.pdf", [](TCorvaneIO& io, const std::string& f) { io.SaveToFilePDF(f); });
    const TBytes ps = write("named.ps", [](TCorvaneIO& io, const std::string& f) { io.SaveToFilePS(f); });
    EXPECT_TRUE(Text(pdf).starts_with("%PDF-"));
    EXPECT_TRUE(Text(ps).starts_with("%!PS-Adobe-"));
    const std::tuple<const char*, bool, TWrite> routes[] = {
        {"by-extension.pdf", true, [](TCorvaneIO& io, const std::string& f) { io.SaveToFile(f); }},
        {"by-extension.ps", false, [](TCorvaneIO& io, const std::string& f) { io.SaveToFile(f); }},
        {"code-18", true,
         [](TCorvaneIO& io, const std::string& f) {
             SaveThroughStream(f, [&](TMemoryStream& s) { io.SaveToStream(&s, ioPDF); });
         }},
        {"code-17", false,
         [](TCorvaneIO& io, const std::string& f) {
             SaveThroughStream(f, [&](TMemoryStream& s) { io.SaveToStream(&s, ioPS); });
         }},
        {"named-stream-pdf", true,
         [](TCorvaneIO& io, const std::string& f) {
             SaveThroughStream(f, [&](TMemoryStream& s) { io.SaveToStreamPDF(&s); });
         }},
        {"named-stream-ps", false,
         [](TCorvaneIO& io, const std::string& f) {
             SaveThroughStream(f, [&](TMemoryStream& s) { io.SaveToStreamPS(&s); });
         }},
    };
    for (const auto& [name, isPdf, route] : routes)
        EXPECT_TRUE(write(name, route) == (isPdf ? pdf : ps)) << name;
}

// One document the tools read: how the component writes it and how many pages it has (page N painted as N).
struct TDocumentCase
{
    const char* Name;
    bool Pdf;
    int32_t Pages;
    TWrite Write;
    bool Rendered = true;
};

const TDocumentCase kDocuments[] = {
    {"one-page.pdf", true, 1, [](TCorvaneIO& io, const std::string& f) { io.SaveToFilePDF(f); }},
    {"one-page.ps", false, 1, [](TCorvaneIO& io, const std::string& f) { io.SaveToFilePS(f); }},
    {"three-pages.pdf", true, 3,
     [](TCorvaneIO& io, const std::string& f) {
         io.CreatePDFFile(f);
         AddPages(io, true, 3);
         io.ClosePDFFile();
     }},
    {"two-pages.ps", false, 2,
     [](TCorvaneIO& io, const std::string& f) {
         io.CreatePSFile(f);
         AddPages(io, false, 2);
         io.ClosePSFile();
     }},
    // Left open: the component completes the document when it goes, right after.
    {"closed-by-destruction.pdf", true, 2,
     [](TCorvaneIO& io, const std::string& f) {
         io.CreatePDFFile(f);
         AddPages(io, true, 2);
     },
     false},
};

// The picture fills the width of the rendering from its top edge: the centre of each quadrant has its colour.
void ExpectQuadrantCentres(const TNetpbm& Pnm, int32_t Page, const std::string& Rendered)
{
    for (int32_t quadrant = 0; quadrant < 4; ++quadrant) {
        const int32_t x = (quadrant % 2 * 2 + 1) * Pnm.Width / 4;
        const int32_t y = (quadrant / 2 * 2 + 1) * Pnm.Width / 4;
        const uint8_t* p = &Pnm.Rows[static_cast<size_t>(y)][static_cast<size_t>(x) * 3];
        const TRGB want = QuadrantColour(Page, quadrant);
        // The pages are coded without loss; a renderer may round a level.
        EXPECT_LE(std::max({std::abs(p[0] - want.r), std::abs(p[1] - want.g), std::abs(p[2] - want.b)}), 2)
            << Rendered << " quadrant " << quadrant;
    }
}

// An upright A4 page with the picture across its width from the top.
void ExpectQuadrants(const std::string& Rendered, int32_t Page)
{
    const TNetpbm pnm = ReadNetpbm(ReadFileBytes(Rendered));
    ASSERT_EQ(pnm.Kind, '6') << Rendered;
    ASSERT_GT(pnm.Height, pnm.Width) << "an upright A4 page";
    ExpectQuadrantCentres(pnm, Page, Rendered);
}

// pdfinfo counts the pages (of the PDF ps2pdf makes of a PostScript document), qpdf checks each PDF, and the
// pages are rendered: PDF by pdftoppm, PostScript by Ghostscript.
void CheckWithTheTools(const TDocumentCase& D, const std::string& File)
{
    SCOPED_TRACE(D.Name);
    std::string pdf = File;
    std::string rendered;
    if (D.Pdf) {
        const std::string check = Text(CommandOutput("qpdf --check '" + File + "' 2>&1", "qpdf"));
        EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
        EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
        if (D.Rendered)
            CommandOutput("pdftoppm -r 72 '" + File + "' '" + File + "'", "poppler-utils");
        rendered = File + "-%d.ppm";
    } else {
        pdf = File + ".pdf";
        CommandOutput("ps2pdf '" + File + "' '" + pdf + "' 2>&1", "ghostscript");
        rendered = File + "-gs-%d.ppm";
        if (D.Rendered)
            CommandOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -sPAPERSIZE=a4 -o '" + rendered +
                              "' '" + File + "' 2>&1",
                          "ghostscript");
    }
    EXPECT_EQ(PdfPages(pdf), D.Pages);
    for (int32_t page = 0; D.Rendered && page < D.Pages; ++page) {
        std::string name = rendered;
        ExpectQuadrants(name.replace(name.find("%d"), 2, std::to_string(page + 1)), page);
    }
}

TEST(DocumentOutput, TheToolsReadEveryPageOfOurDocuments)
{
    for (const char* tool : {"pdfinfo", "qpdf", "pdftoppm", "gs", "ps2pdf"})
        if (!ToolInstalled(tool))
            GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
    TTempFolder folder;
    for (const TDocumentCase& d : kDocuments) {
        auto io = PaintedIO();
        d.Write(*io, folder.File(d.Name));
        EXPECT_FALSE(io->GetAborting()) << d.Name;
    }
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < std::size(kDocuments); i = next++)
            CheckWithTheTools(kDocuments[i], folder.File(kDocuments[i].Name));
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back(worker);
    for (std::thread& t : threads)
        t.join();
}

// A file named ".eps", by extension or named save, is Encapsulated PostScript whose box is the picture as placed:
// Ghostscript, cropping to that box, renders the picture and nothing of the paper around it. A stream save (no
// name) stays the PostScript document.
TEST(DocumentOutput, AnEpsFileRendersAsThePictureWhereItIsPlaced)
{
    const TFixedClock clock;
    TTempFolder folder;
    const std::pair<const char*, TWrite> routes[] = {
        {"by-extension.eps", [](TCorvaneIO& io, const std::string& f) { io.SaveToFile(f); }},
        {"named.EPS", [](TCorvaneIO& io, const std::string& f) { io.SaveToFilePS(f); }},
    };
    TBytes first;
    for (const auto& [name, write] : routes) {
        SCOPED_TRACE(name);
        auto io = PaintedIO();
        const std::string file = folder.File(name);
        write(*io, file);
        EXPECT_FALSE(io->GetAborting());
        const TBytes eps = ReadFileBytes(file);
        // 40 x 40 fitted to A4's width: 595 x 595 points from the paper's top.
        EXPECT_TRUE(Text(eps).starts_with("%!PS-Adobe-3.0 EPSF-3.0\r\n"));
        EXPECT_NE(Text(eps).find("\r\n%%BoundingBox: 0 247 595 842\r\n%%HiResBoundingBox: 0 247 595 842\r\n"),
                  std::string::npos);
        if (first.empty())
            first = eps;
        EXPECT_TRUE(eps == first);
        if (!ToolInstalled("gs"))
            continue;
        const std::string rendered = file + ".ppm";
        CommandOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -dEPSCrop -sDEVICE=ppmraw -r72 -o '" + rendered + "' '" + file +
                          "' 2>&1",
                      "ghostscript");
        const TNetpbm pnm = ReadNetpbm(ReadFileBytes(rendered));
        ASSERT_EQ(pnm.Kind, '6');
        ASSERT_EQ(pnm.Width, 595);
        ASSERT_EQ(pnm.Height, 595);
        ExpectQuadrantCentres(pnm, 0, rendered);
    }
    auto io = PaintedIO();
    TMemoryStream stream;
    io->SaveToStreamPS(&stream);
    EXPECT_TRUE(
        Text(TBytes(stream.GetMemory(), stream.GetMemory() + stream.GetSize())).starts_with("%!PS-Adobe-3.0\r\n"));
}

// Both documents take their file's place whole when they are closed, the PDF written at the close, the
// PostScript pages as each is added; until then no file of the name is there. Neither raises a finish event.
TEST(DocumentOutput, PagesReachTheFileAsEachWriterWritesThem)
{
    TTempFolder folder;
    auto io = PaintedIO();
    TEventLog events(*io);
    const std::string pdf = folder.File("pages.pdf");
    const std::string ps = folder.File("pages.ps");
    io->CreatePDFFile(pdf);
    io->CreatePSFile(ps);
    for (int32_t page = 1; page <= 2; ++page) {
        io->SaveToPDF();
        io->SaveToPS();
        EXPECT_FALSE(io->GetAborting());
        EXPECT_FALSE(std::filesystem::exists(pdf));
        EXPECT_FALSE(std::filesystem::exists(ps));
    }
    io->ClosePDFFile();
    io->ClosePSFile();
    const std::string psText = Text(ReadFileBytes(ps));
    for (const char* marker : {"%%Pages:", "%%Page: 1 1", "%%Page: 2 2", "%%Trailer"})
        EXPECT_NE(psText.find(marker), std::string::npos) << marker;
    const TBytes written = ReadFileBytes(pdf);
    EXPECT_EQ(Text(written).substr(0, 5), "%PDF-");
    EXPECT_TRUE(EndsWith(written, "%%EOF\n")) << Text(written).substr(written.size() - 20);
    EXPECT_NE(Text(ReadFileBytes(ps)).find("%%Trailer"), std::string::npos);
    EXPECT_EQ(events.FinishCount(), 0);

    // Closed documents stay as they are: closing again and adding pages change no file.
    io->ClosePDFFile();
    io->ClosePSFile();
    io->SaveToPDF();
    EXPECT_TRUE(io->GetAborting()) << "a page without an open document";
    io->SaveToPS();
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(ReadFileBytes(pdf), written);
    EXPECT_TRUE(EndsWith(ReadFileBytes(ps), "%%EOF\r\n"));
}

// Destroying the component completes both documents; creating a second document of a kind completes the first.
TEST(DocumentOutput, OpenDocumentsAreCompletedNotLost)
{
    TTempFolder folder;
    {
        auto io = PaintedIO();
        io->CreatePDFFile(folder.File("destroyed.pdf"));
        io->CreatePSFile(folder.File("destroyed.ps"));
        io->SaveToPDF();
        io->SaveToPS();
    }
    EXPECT_TRUE(EndsWith(ReadFileBytes(folder.File("destroyed.pdf")), "%%EOF\n"));
    EXPECT_TRUE(EndsWith(ReadFileBytes(folder.File("destroyed.ps")), "%%EOF\r\n"));

    auto io = PaintedIO();
    io->CreatePDFFile(folder.File("first.pdf"));
    io->SaveToPDF();
    io->CreatePDFFile(folder.File("second.pdf"));
    EXPECT_TRUE(EndsWith(ReadFileBytes(folder.File("first.pdf")), "%%EOF\n"));
    EXPECT_FALSE(std::filesystem::exists(folder.File("second.pdf"))) << "an open document is written at its close";
}

// A page is written from cv24RGB or cv1g: any other picture of the component is converted in place.
TEST(DocumentOutput, AddingAPageConvertsTheComponentsPicture)
{
    const std::pair<TCVPixelFormat, TCVPixelFormat> cases[] = {
        {cv8g, cv24RGB}, {cv1g, cv1g}, {cv48RGB, cv24RGB}, {cv24RGB, cv24RGB}};
    TTempFolder folder;
    for (const bool pdf : {false, true})
        for (const auto& [before, after] : cases) {
            SCOPED_TRACE(std::string(pdf ? "PDF " : "PS ") + std::to_string(static_cast<int>(before)));
            auto io = MakeComponent<TCorvaneIO>(nullptr);
            ASSERT_TRUE(io->GetCVBitmap()->Allocate(6, 4, before));
            const std::string file = folder.File(pdf ? "convert.pdf" : "convert.ps");
            if (pdf) {
                io->CreatePDFFile(file);
                io->SaveToPDF();
            } else {
                io->CreatePSFile(file);
                io->SaveToPS();
            }
            EXPECT_FALSE(io->GetAborting());
            EXPECT_EQ(io->GetCVBitmap()->GetPixelFormat(), after);
        }
}

TEST(DocumentOutput, AFileThatCannotBeCreatedRaisesAndOpensNoDocument)
{
    TTempFolder folder;
    const std::string missing = folder.File("no-such-folder/out");
    auto io = PaintedIO();
    TEventLog events(*io);
    EXPECT_THROW(io->CreatePDFFile(missing + ".pdf"), EFCreateError);
    EXPECT_THROW(io->CreatePSFile(missing + ".ps"), EFCreateError);
    io->SaveToPDF();
    EXPECT_TRUE(io->GetAborting());
    io->SetAborting(false);
    io->SaveToPS();
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(events.FinishCount(), 0);
    // The one-step saves fail as a save whose write fails does: after their finish step.
    EXPECT_THROW(io->SaveToFilePDF(missing + ".pdf"), EFCreateError);
    EXPECT_THROW(io->SaveToFilePS(missing + ".ps"), EFCreateError);
    EXPECT_EQ(events.FinishCount(), 2);
}

// A full disk: the one-step saves fail through Aborting with one finish step, raising the system's reason, and a
// document whose close cannot be written is closed all the same, failed through Aborting and the reason.
TEST(DocumentOutput, AWriterThatCannotWriteFailsWithTheSystemsReason)
{
    TTempFolder folder;
    const std::string full = folder.File("full");
    auto io = PaintedIO();
    TEventLog events(*io);
    {
        const qm::test::TFileSizeLimit limit(0);
        EXPECT_TRUE(RaisesTheLimitsReason([&] { io->SaveToFilePDF(full); }));
        EXPECT_TRUE(io->GetAborting());
        EXPECT_TRUE(RaisesTheLimitsReason([&] { io->SaveToFilePS(full); }));
        EXPECT_TRUE(io->GetAborting());
    }
    EXPECT_EQ(events.FinishCount(), 2);

    io->CreatePDFFile(full);
    io->SaveToPDF();
    EXPECT_FALSE(io->GetAborting()) << "the pages stay in memory until the close";
    {
        const qm::test::TFileSizeLimit limit(0);
        EXPECT_TRUE(RaisesTheLimitsReason([&] { io->ClosePDFFile(); }));
    }
    EXPECT_TRUE(io->GetAborting());
    io->SetAborting(false);
    io->SaveToPDF();
    EXPECT_TRUE(io->GetAborting()) << "no document is open after the failed close";
    EXPECT_EQ(events.FinishCount(), 2);
}

// Creating a document on a full disk: a PostScript header that cannot be written opens no document and says why,
// and a document left open whose close fails is reported by the create that closes it, through Aborting alone.
TEST(DocumentOutput, ACreateThatCannotWriteFailsThroughAborting)
{
    TTempFolder folder;
    const std::string full = folder.File("full");
    auto io = PaintedIO();
    {
        const qm::test::TFileSizeLimit limit(0);
        EXPECT_TRUE(RaisesTheLimitsReason([&] { io->CreatePSFile(full); }));
    }
    EXPECT_TRUE(io->GetAborting());
    io->SetAborting(false);
    io->SaveToPS();
    EXPECT_TRUE(io->GetAborting()) << "no document is open after the failed header";

    io->CreatePDFFile(full);
    io->SaveToPDF();
    ASSERT_FALSE(io->GetAborting());
    const std::string next = folder.File("next.pdf");
    {
        const qm::test::TFileSizeLimit limit(0);
        EXPECT_NO_THROW(io->CreatePDFFile(next));
    }
    EXPECT_TRUE(io->GetAborting()) << "the document left open could not be completed";
    io->SaveToPDF();
    EXPECT_FALSE(io->GetAborting()) << "the new document is open";
    io->ClosePDFFile();
    EXPECT_TRUE(EndsWith(ReadFileBytes(next), "%%EOF\n"));
}

// A one-step save that finds no picture leaves an existing file's bytes, sets Aborting and finishes once.
TEST(DocumentOutput, ASaveWithoutAPictureLeavesAnExistingFileUntouched)
{
    TTempFolder folder;
    const TBytes original = {'o', 'l', 'd'};
    const std::pair<const char*, std::function<void(TCorvaneIO&, const std::string&)>> saves[] = {
        {"a.pdf", [](TCorvaneIO& io, const std::string& f) { io.SaveToFilePDF(f); }},
        {"a.ps", [](TCorvaneIO& io, const std::string& f) { io.SaveToFilePS(f); }},
        {"b.pdf", [](TCorvaneIO& io, const std::string& f) { io.SaveToFile(f); }},
        {"b.eps", [](TCorvaneIO& io, const std::string& f) { io.SaveToFile(f); }},
    };
    for (const auto& [name, save] : saves) {
        SCOPED_TRACE(name);
        const std::string file = folder.Write(name, original);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        TEventLog events(*io);
        io->GetCVBitmap()->FreeImage(true);
        save(*io, file);
        EXPECT_TRUE(io->GetAborting());
        EXPECT_EQ(events.FinishCount(), 1);
        EXPECT_EQ(ReadFileBytes(file), original);
    }
}

// With a view attached in AsyncMode the one-step save runs on a worker, and its finish reaches the view.
TEST(DocumentOutput, AnAsynchronousSaveWritesFromAWorkerAndFinishesThroughTheView)
{
    TTempFolder folder;
    auto view = MakeComponent<TIOViewDouble>(nullptr);
    PaintPage(*view->Picture, 1);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    int finishes = 0;
    view->OnFinishWork = [&](TObject*) { ++finishes; };
    io->OnFinishWork = [](TObject*) {};
    io->SetAttachedCorvane(view.get());
    io->SetAsyncMode(true);
    const std::string file = folder.File("async.pdf");
    io->SaveToFilePDF(file);
    io->WaitThreads(false);
    const auto posted = view->DeliverPosted();
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(std::ranges::any_of(posted, [](const TIOViewDouble::TPosted& m) {
        return m.Msg == CVM_FINISHWORK && m.PostedFrom != std::this_thread::get_id();
    }));
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(io->Params().FileName, file);
    EXPECT_EQ(io->Params().FileType, ioPDF);
    EXPECT_TRUE(EndsWith(ReadFileBytes(file), "%%EOF\n"));
}

} // namespace
} // namespace qm::test

// Every print call of the I/O components, read from their headers, held to the paper as the print forms hold
// their margins: a call that cannot print prints nothing and sets Aborting, and one that can prints and clears it.
#include "../multi/mio_test_support.h"
#include "print_test_support.h"

#include "core/base/allocation_account.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/dib.h"
#include "platform/ui/printing/printer.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace qm::test {
namespace {

// The print calls a header declares: each "void Print...(" or "void PreviewPrint...(", named Class::Name.
std::set<std::string> PrintCallsDeclaredIn(const std::string& Header, const std::string& Class)
{
    std::ifstream file(SourceDir() + "/" + Header);
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = std::regex_replace(text.str(), std::regex("//[^\n]*"), "");
    std::set<std::string> calls;
    const std::regex call(R"(\bvoid\s+((Preview)?Print\w*)\s*\()");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), call); it != std::sregex_iterator(); ++it)
        calls.insert(Class + "::" + (*it)[1].str());
    return calls;
}

// Margins on the letter page (8.5 x 11 inches); a call that takes a rectangle is given the area between them.
struct TMargins
{
    double Left, Top, Right, Bottom;

    TPrintRect Area() const { return {Left, Top, 8.5 - (Left + Right), 11 - (Top + Bottom)}; }
};

// What a call left: the picture's pixels on the page it printed on, the pixels of anything else, and Aborting.
struct TPrinted
{
    int32_t Picture = 0;
    int32_t Other = 0;
    bool Aborting = false;
};

TPrinted Count(TCanvas& Canvas, bool Aborting)
{
    TPrinted printed{0, 0, Aborting};
    const TPixelSurface s = Canvas.GetSurface();
    for (int32_t y = 0; y < s.Height; ++y)
        for (int32_t x = 0; x < s.Width; ++x) {
            const TRGBQuad q = DecodeTBitmapPixel(s.Row(y), x, s.Format, s.Colors.data());
            const TColor c = static_cast<TColor>(q.rgbRed | (q.rgbGreen << 8) | (q.rgbBlue << 16));
            // A preview's dashed margins invert what lies under them.
            const bool picture = c == kPictureRedColor || c == (kPictureRedColor ^ 0xFFFFFF);
            printed.Picture += picture ? 1 : 0;
            printed.Other += !picture && c != clWhite ? 1 : 0;
        }
    return printed;
}

// A low resolution keeps each page to a few thousand pixels; a tenth of an inch is still two of them, and the
// square picture fitted into the least room keeps a pixel each way.
constexpr int32_t kDpi = 20;

TEST(PrintCalls, EveryCallIsHeldToThePaperAndSaysWhenItCannotPrint)
{
    TPrinterToFile printer(kDpi);
    ASSERT_TRUE(Printer()->BeginDoc());
    auto io = RedPictureIO(60, 60, 300);
    TMioView v;
    v.View->InsertImageEx(0);
    v.View->SetCVBitmapEx(0, io->GetCVBitmap());
    std::unique_ptr<TBitmap> page;
    // A white letter page for a call that takes a canvas.
    const auto blank = [&]() -> TCanvas* {
        page = WhitePage(170, 220, kDpi);
        return page->GetCanvas();
    };
    const auto onPage = [&](bool Aborting) { return Count(*page->GetCanvas(), Aborting); };
    const TCVVerticalPos middle = cvvpCENTER;
    const TCVHorizontalPos centre = cvhpCENTER;
    const TCVSize fit = cvsFITTOPAGE;

    // Whether a call takes margins, or a rectangle on the page.
    enum class TTakes : uint8_t
    {
        Margins,
        Rectangle
    };
    struct TCall
    {
        TTakes Takes;
        std::function<TPrinted(const TMargins&)> Print;
    };
    const std::map<std::string, TCall> calls = {
        {"TCorvaneIO::PrintImagePosEx",
         {TTakes::Rectangle,
          [&](const TMargins& m) {
              const TPrintRect r = m.Area();
              io->PrintImagePosEx(blank(), kDpi, kDpi, r.X, r.Y, r.Width, r.Height, 1.0);
              return onPage(io->GetAborting());
          }}},
        {"TCorvaneIO::PrintImagePos",
         {TTakes::Rectangle,
          [&](const TMargins& m) {
              const TPrintRect r = m.Area();
              io->PrintImagePos(blank(), r.X, r.Y, r.Width, r.Height, 1.0);
              return onPage(io->GetAborting());
          }}},
        {"TCorvaneIO::PrintImageEx",
         {TTakes::Margins,
          [&](const TMargins& m) {
              io->PrintImageEx(blank(), kDpi, kDpi, 8.5, 11, m.Left, m.Top, m.Right, m.Bottom, middle, centre, fit, 0,
                               0, 1.0);
              return onPage(io->GetAborting());
          }}},
        {"TCorvaneIO::PrintImage",
         {TTakes::Margins,
          [&](const TMargins& m) {
              io->PrintImage(blank(), m.Left, m.Top, m.Right, m.Bottom, middle, centre, fit, 0, 0, 1.0);
              return onPage(io->GetAborting());
          }}},
        {"TCorvaneIO::PreviewPrintImage",
         {TTakes::Margins,
          [&](const TMargins& m) {
              // Room for the whole page: the preview is the printer's page at its own resolution. The dashed
              // margins are the other pixels a page that prints shows.
              TBitmap preview;
              io->PreviewPrintImage(&preview, 1000, 1000, nullptr, m.Left, m.Top, m.Right, m.Bottom, middle, centre,
                                    fit, 0, 0, 1.0);
              EXPECT_EQ(preview.GetWidth(), 170);
              return Count(*preview.GetCanvas(), io->GetAborting());
          }}},
        {"TCorvaneMIO::PrintImagePos",
         {TTakes::Rectangle,
          [&](const TMargins& m) {
              const TPrintRect r = m.Area();
              v.MIO->PrintImagePos(0, blank(), r.X, r.Y, r.Width, r.Height, 1.0);
              return onPage(v.MIO->GetAborting());
          }}},
        {"TCorvaneMIO::PrintImage",
         {TTakes::Margins,
          [&](const TMargins& m) {
              v.MIO->PrintImage(0, blank(), m.Left, m.Top, m.Right, m.Bottom, middle, centre, fit, 0, 0, 1.0);
              return onPage(v.MIO->GetAborting());
          }}},
        {"TCorvaneMIO::PrintImages",
         {TTakes::Margins,
          [&](const TMargins& m) {
              Printer()->NewPage();
              v.MIO->PrintImages(1, 1, 0, 0, false, m.Left, m.Top, m.Right, m.Bottom, false, false, false);
              return Count(*Printer()->GetCanvas(), v.MIO->GetAborting());
          }}},
    };

    std::set<std::string> declared = PrintCallsDeclaredIn("io/component/corvane_io.h", "TCorvaneIO");
    declared.merge(PrintCallsDeclaredIn("io/multi/corvane_mio.h", "TCorvaneMIO"));
    std::set<std::string> listed;
    for (const auto& [name, call] : calls)
        listed.insert(name);
    EXPECT_EQ(listed, declared) << "each print call of the headers has its row, and each row its call";

    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct TCase
    {
        const char* Name;
        TMargins Margins;
        bool MarginsPrint;   // a call that takes margins prints
        bool RectanglePrint; // a call given the area between them prints
    };
    // After each case that prints nothing comes one that prints: Aborting is cleared again.
    const TCase cases[] = {
        {"an inch each way", {1, 1, 1, 1}, true, true},
        {"larger than the paper", {1, 12, 1, 1}, false, false},
        {"none: the area reaches each edge", {0, 0, 0, 0}, true, true},
        {"negative: the area runs off the page", {-0.5, 1, 1, 1}, false, false},
        {"exactly the least room down the page", {1, 1, 1, 9.9}, true, true},
        {"a hundredth less room: a rectangle that small still prints", {1, 1, 1, 9.91}, false, true},
        {"exactly the least room across", {0.4, 1, 8, 1}, true, true},
        {"a hundredth past the right edge", {1, 1, -0.01, 1}, false, false},
        {"a margin that is not a number", {1, kNaN, 1, 1}, false, false},
    };
    for (const auto& [name, call] : calls)
        for (const TCase& c : cases) {
            const bool prints = call.Takes == TTakes::Margins ? c.MarginsPrint : c.RectanglePrint;
            const TPrinted printed = call.Print(c.Margins);
            if (prints) {
                EXPECT_GT(printed.Picture, 0) << name << ", " << c.Name;
                EXPECT_FALSE(printed.Aborting) << name << ", " << c.Name;
            } else {
                EXPECT_EQ(printed.Picture + printed.Other, 0) << name << ", " << c.Name << ": nothing printed";
                EXPECT_TRUE(printed.Aborting) << name << ", " << c.Name;
            }
        }
}

// A print that finds no memory (for a log line, the DIB, the resized picture or a strip) is a print that failed:
// each allocation of the call refused in turn, the call either prints the whole picture or sets Aborting, and
// nothing leaves it.
TEST(PrintCalls, APrintThatFindsNoMemorySaysSo)
{
    auto io = RedPictureIO(60, 60, 300);
    // Half an inch at 20 dpi, the picture printed smaller than its pixels (so that a filter resizes it), by
    // position and laid out between margins.
    const std::map<std::string, std::function<void(TCanvas*)>> calls = {
        {"PrintImagePosEx", [&](TCanvas* c) { io->PrintImagePosEx(c, kDpi, kDpi, 1, 1, 0.5, 0.5, 1.0); }},
        {"PrintImageEx",
         [&](TCanvas* c) {
             io->PrintImageEx(c, kDpi, kDpi, 8.5, 11, 1, 1, 1, 1, cvvpTOP, cvhpLEFT, cvsSPECIFIEDSIZE, 0.5, 0.5, 1.0);
         }},
    };
    for (const auto& [name, call] : calls)
        for (const TResampleFilter filter : {rfNone, rfTriangle}) {
            io->SetPrintSubsamplingFilter(filter);
            const auto print = [&, &call = call](TAllocationAccount* Account) {
                const std::unique_ptr<TBitmap> page = WhitePage(170, 220, kDpi);
                {
                    const TAllocationScope scope(Account);
                    call(page->GetCanvas());
                }
                return Count(*page->GetCanvas(), io->GetAborting());
            };
            const TPrinted whole = print(nullptr);
            ASSERT_EQ(whole.Picture, 100) << name << ", filter " << filter;
            ASSERT_FALSE(whole.Aborting) << name;
            for (int64_t n = 1;; ++n) {
                TAllocationAccount account;
                account.FailCharge(n);
                const TPrinted printed = print(&account);
                if (!account.Refused())
                    break;
                if (!printed.Aborting) {
                    EXPECT_EQ(printed.Picture, whole.Picture)
                        << name << ", filter " << filter << ", allocation " << n << " refused: reported as printed";
                }
            }
        }
}

} // namespace
} // namespace qm::test

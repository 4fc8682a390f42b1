// What the printing tests share: the program's printer printing into a PDF file for one test, the tools' reading
// of that file (page count, pages rendered at 72 dpi), the print log's lines, and a print-preview form double.
#pragma once

#include "core/base/component_hooks.h"
#include "core/base/pixel_routines.h"
#include "core/base/print_log.h"
#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "io/print/print_forms.h"
#include "platform/base/component.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/ui/printing/printer.h"
#include "support/command_output.h"
#include "support/netpbm.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qm::test {

// The printer on letter paper, portrait, at Resolution, printing into <folder>/print.pdf; put back as it was.
class TPrinterToFile
{
public:
    explicit TPrinterToFile(int32_t Resolution = 300)
        : FSavedMode(Printer()->DeviceMode()), FSavedResolution(Printer()->GetResolution())
    {
        Printer()->DeviceMode().PaperSize = DMPAPER_LETTER;
        Printer()->SetOrientation(poPortrait);
        Printer()->SetResolution(Resolution);
        Printer()->SetOutputFileName(File());
    }
    ~TPrinterToFile()
    {
        Printer()->Abort();
        Printer()->SetOutputFileName("");
        Printer()->SetResolution(FSavedResolution);
        Printer()->DeviceMode() = FSavedMode;
    }
    TPrinterToFile(const TPrinterToFile&) = delete;
    TPrinterToFile& operator=(const TPrinterToFile&) = delete;

    std::string File() const { return FFolder.Prefix() + "print.pdf"; }
    const TScratchFolder& Folder() const { return FFolder; }

private:
    TScratchFolder FFolder;
    TDeviceMode FSavedMode;
    int32_t FSavedResolution;
};

inline constexpr TRGB kPictureRed{30, 40, 200}; // blue, green, red: red 200, green 40, blue 30
inline const TColor kPictureRedColor = TRGB2TColor(kPictureRed);

// A component holding a Width x Height red picture at Dpi pixels per inch.
inline TComponentPtr<TCorvaneIO> RedPictureIO(int32_t Width, int32_t Height, int32_t Dpi)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->GetCVBitmap()->Allocate(Width, Height, cv24RGB);
    io->GetCVBitmap()->Fill(kPictureRedColor);
    io->Params().SetDpiX(Dpi);
    io->Params().SetDpiY(Dpi);
    return io;
}

// A white 24-bit bitmap whose canvas has the given resolution.
inline std::unique_ptr<TBitmap> WhitePage(int32_t Width, int32_t Height, int32_t Dpi)
{
    auto page = std::make_unique<TBitmap>();
    page->SetPixelFormat(pf24bit);
    page->SetSize(Width, Height);
    TCanvas& canvas = *page->GetCanvas();
    canvas.GetBrush()->SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, Width, Height));
    canvas.SetPixelsPerInch(Dpi, Dpi);
    return page;
}

inline bool PdfToolsInstalled()
{
    return ToolInstalled("pdfinfo") && ToolInstalled("pdftoppm");
}

inline int32_t PdfPageCount(const std::string& File)
{
    const std::vector<uint8_t> out = CommandOutput("pdfinfo '" + File + "'", "poppler-utils");
    const std::string info(out.begin(), out.end());
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The first page's size in points, as pdfinfo reads it from the file ({-1, -1} where it names none): far cheaper
// than rendering the page where only its paper matters.
struct TPageSizePt
{
    double Width = -1, Height = -1;
};

inline TPageSizePt PdfFirstPageSize(const std::string& File)
{
    const std::vector<uint8_t> out = CommandOutput("pdfinfo '" + File + "'", "poppler-utils");
    const std::string info(out.begin(), out.end());
    const size_t at = info.find("Page size:");
    TPageSizePt size;
    if (at == std::string::npos || std::sscanf(info.c_str() + at + 10, "%lf x %lf", &size.Width, &size.Height) != 2)
        return {};
    return size;
}

// Page Page (from 1) rendered by pdftoppm at 72 dpi: one pixel a point.
inline TNetpbm PdfPageAt72(const std::string& File, int32_t Page)
{
    const std::string n = std::to_string(Page);
    return ReadNetpbm(CommandOutput("pdftoppm -r 72 -f " + n + " -l " + n + " '" + File + "'", "poppler-utils"));
}

struct TRgb8
{
    int32_t R = 0, G = 0, B = 0;
};

inline TRgb8 PixelAt(const TNetpbm& Page, int32_t X, int32_t Y)
{
    const auto& row = Page.Rows.at(static_cast<size_t>(Y));
    const auto at = static_cast<size_t>(X) * 3;
    return {row.at(at), row.at(at + 1), row.at(at + 2)};
}

inline std::ostream& operator<<(std::ostream& Out, TRgb8 C)
{
    return Out << "(" << C.R << ", " << C.G << ", " << C.B << ")";
}

// Within 2 of each channel: the pages are stored without loss, the renderer may round.
inline bool Near(TRgb8 A, TRgb8 B)
{
    constexpr int32_t kTolerance = 2;
    return std::abs(A.R - B.R) <= kTolerance && std::abs(A.G - B.G) <= kTolerance && std::abs(A.B - B.B) <= kTolerance;
}

// The print log in a file of the scratch folder for one test: the messages of its lines, without date and time.
class TPrintLog
{
public:
    TPrintLog() { cvgPrintLogFileName = File(); }
    ~TPrintLog() { cvgPrintLogFileName.clear(); }
    TPrintLog(const TPrintLog&) = delete;
    TPrintLog& operator=(const TPrintLog&) = delete;

    std::string File() const { return FFolder.Prefix() + "print.log"; }
    std::vector<std::string> Messages() const
    {
        std::ifstream in(File(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> out;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            const size_t at = line.find(" : ");
            out.push_back(at == std::string::npos ? line : line.substr(at + 3));
            start = end + 2;
        }
        return out;
    }

private:
    TScratchFolder FFolder;
};

// What a print-preview form was given, recorded by the double.
struct TFormRecord
{
    int32_t Made = 0;
    TCVPrintFormKind Kind = TCVPrintFormKind::Grouped;
    TComponent* Owner = nullptr;
    TCorvaneIO* IO = nullptr;
    TCorvaneMIO* MIO = nullptr;
    TCVDialogsMeasureUnit MeasureUnit = cvduInches;
    TMsgLanguage Language = msSystem;
    std::string FontName;
    std::string TaskName;
    TIOPrintPreviewParams* PrintPreviewParams = nullptr;
    bool PrintAnnotations = false;
    std::string Caption;
    bool Placed = false;
    int32_t Left = -1, Top = -1;
    int32_t Shown = 0;
    // The printer's paper size when the form was shown: tells whether the printer was reset before.
    int32_t PaperSizeWhenShown = 0;
    TModalResult Answer = mrOk;
};

inline TFormRecord gFormRecord;

// The double: records what it was given and answers with gFormRecord.Answer.
class TFormDouble : public TCVPrintPreviewForm
{
public:
    void SetLanguage(TMsgLanguage Language) override { gFormRecord.Language = Language; }
    void SetFont(const TFont& Font) override { gFormRecord.FontName = Font.GetName(); }
    void SetPosition(int32_t Left, int32_t Top) override
    {
        gFormRecord.Placed = true;
        gFormRecord.Left = Left;
        gFormRecord.Top = Top;
    }
    TModalResult ShowModal() override
    {
        TFormRecord& r = gFormRecord;
        ++r.Shown;
        r.IO = IO;
        r.MIO = MIO;
        r.MeasureUnit = MeasureUnit;
        r.TaskName = TaskName;
        r.PrintPreviewParams = PrintPreviewParams;
        r.PrintAnnotations = PrintAnnotations;
        r.Caption = Caption;
        r.PaperSizeWhenShown = Printer()->DeviceMode().PaperSize;
        return r.Answer;
    }
};

inline std::unique_ptr<TCVPrintPreviewForm> MakeFormDouble(TCVPrintFormKind Kind, TComponent& Owner)
{
    ++gFormRecord.Made;
    gFormRecord.Kind = Kind;
    gFormRecord.Owner = &Owner;
    return std::make_unique<TFormDouble>();
}

// The double as the forms' creator for one test, answering Answer; the creator before is put back afterwards.
class TFormDoubleInstalled
{
public:
    explicit TFormDoubleInstalled(TModalResult Answer) : FSaved(ComponentHooks().PrintForm)
    {
        gFormRecord = {};
        gFormRecord.Answer = Answer;
        SetComponentHook(&TComponentHooks::PrintForm, &MakeFormDouble);
    }
    ~TFormDoubleInstalled() { SetComponentHook(&TComponentHooks::PrintForm, FSaved); }
    TFormDoubleInstalled(const TFormDoubleInstalled&) = delete;
    TFormDoubleInstalled& operator=(const TFormDoubleInstalled&) = delete;

private:
    // The registered creator, put back afterwards.
    TCVPrintFormCreator FSaved;
};

} // namespace qm::test

// The program's printer: which printer is selected, its device mode (the job settings its driver keeps), the
// job title, and the print job the program draws its pages in.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/printing/print_document.h"

#include <cstdint>
#include <optional>
#include <string>

// The job settings a printer's driver keeps. A fresh one holds the printer's defaults.
struct TDeviceMode
{
    int32_t Copies = 1;
    TPrinterOrientation Orientation = poPortrait;
    int32_t PaperSize = DMPAPER_A4;
    // A DMPAPER_USER paper's width and length in tenths of a millimetre.
    int32_t PaperWidth = 0;
    int32_t PaperLength = 0;
    bool Color = true;
    // The blank edges round the page the program draws on, as chosen in the printer setup; none: the printer's own
    // (none on a PDF file's page).
    std::optional<qm::TPageMargins> Margins;

    qm::TPaper Paper() const { return {PaperSize, PaperWidth, PaperLength}; }
    void SetPaper(const qm::TPaper& Value)
    {
        PaperSize = Value.Size;
        PaperWidth = Value.Width;
        PaperLength = Value.Length;
    }
};

class TPrinter : public TObject
{
public:
    TPrinter();

    // The selected printer's device (its name), driver and port names, and its device mode.
    void GetPrinter(std::string& Device, std::string& Driver, std::string& Port, TDeviceMode& DeviceMode) const;
    // Selects a printer; without a device mode (nullptr) it takes a fresh one with the printer's defaults.
    void SetPrinter(const std::string& Device, const std::string& Driver, const std::string& Port,
                    const TDeviceMode* DeviceMode);

    int32_t GetCopies() const { return FDeviceMode.Copies; }
    void SetCopies(int32_t Value) { FDeviceMode.Copies = Value; }
    TPrinterOrientation GetOrientation() const { return FDeviceMode.Orientation; }
    void SetOrientation(TPrinterOrientation Value) { FDeviceMode.Orientation = Value; }
    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    TDeviceMode& DeviceMode() { return FDeviceMode; }
    // The margins the pages keep: the device mode's, else the printer's own.
    qm::TPageMargins GetPageMargins();

    // The print job, on the selected printer with the device mode's paper size, orientation and margins and the
    // title as they are when BeginDoc is called; into a PDF file instead while an output file name is set (the pages
    // then cover the whole paper inside the device mode's margins). See qm::TPrintDocument.
    bool BeginDoc();
    void NewPage() { FDocument.NewPage(); }
    bool EndDoc() { return FDocument.EndDoc(); }
    void Abort() { FDocument.Abort(); }
    bool GetPrinting() const { return FDocument.GetPrinting(); }
    // The page's canvas while printing, else nullptr.
    TCanvas* GetCanvas() { return FDocument.GetCanvas(); }
    // The page's size in pixels, also while no document is open (then from the current settings).
    int32_t GetPageWidth();
    int32_t GetPageHeight();
    int32_t GetPageNumber() const { return FDocument.GetPageNumber(); }
    // Pixels per inch of the page, 300 at first.
    int32_t GetResolution() const { return FDocument.GetResolution(); }
    void SetResolution(int32_t Value) { FDocument.SetResolution(Value); }
    // Empty: the pages go to the selected printer.
    void SetOutputFileName(const std::string& Value) { FDocument.SetOutputFileName(Value); }
    const std::string& GetOutputFileName() const { return FDocument.GetOutputFileName(); }

private:
    // Hands the selected printer, the device mode and the title to the job.
    void ConfigureDocument();

    std::string FDevice;
    std::string FDriver;
    std::string FPort;
    TDeviceMode FDeviceMode;
    std::string FTitle;
    qm::TPrintDocument FDocument;
};

// The program's printer, made on first use with the system's default printer selected.
TPrinter* Printer();

// A print job: pages drawn on a canvas at the job's resolution and sent to a printer or into a PDF file.
#pragma once

#include "platform/gfx/canvas.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

enum TPrinterOrientation : uint8_t
{
    poPortrait,
    poLandscape
};

// Paper sizes under the system's numbers.
inline constexpr int32_t DMPAPER_LETTER = 1;
inline constexpr int32_t DMPAPER_A3 = 8;
inline constexpr int32_t DMPAPER_A4 = 9;
// A paper without a number of its own: its width and length go with it.
inline constexpr int32_t DMPAPER_USER = 256;

class QPageSize;

namespace qm {

// The blank edges kept round a page's printable area, in millimetres.
struct TPageMargins
{
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    bool operator==(const TPageMargins&) const = default;
};

// A paper as the system's device mode keeps it: its DMPAPER number, and for DMPAPER_USER its width and length in
// tenths of a millimetre, before the orientation turns it.
struct TPaper
{
    int32_t Size = DMPAPER_A4;
    int32_t Width = 0;
    int32_t Length = 0;
    bool operator==(const TPaper&) const = default;
};

// The toolkit's page size of a paper; an unknown number, or a user paper without a size, is A4.
QPageSize PageSizeOfPaper(const TPaper& Paper);
// The paper of a page size: its DMPAPER number where it has one, else DMPAPER_USER with its size.
TPaper PaperOfPageSize(const QPageSize& Size);

// True when Margins leave some of the paper between them: each finite and not negative, left and right together
// narrower than the paper as Orientation turns it, top and bottom together lower.
bool MarginsFitPaper(const TPageMargins& Margins, const TPaper& Paper, TPrinterOrientation Orientation);

// One document at a time. Each page is a white 24-bit bitmap of the page at the job's resolution, drawn on through
// GetCanvas and sent to the output when the next page starts or the document ends. The page is the paper inside its
// margins: those chosen (SetMargins), else the device's own (a PDF file has none, so its page is the whole paper; a
// printer's is its printable area).
class TPrintDocument
{
public:
    TPrintDocument();
    ~TPrintDocument(); // a document still open is abandoned
    TPrintDocument(const TPrintDocument&) = delete;
    TPrintDocument& operator=(const TPrintDocument&) = delete;

    // Where the pages go: a PDF file when a file name is set, else the named printer (empty: the system's
    // default printer). Settings made while printing apply to the next document.
    void SetOutputFileName(const std::string& Value) { FOutputFileName = Value; }
    const std::string& GetOutputFileName() const { return FOutputFileName; }
    void SetPrinterName(const std::string& Value) { FPrinterName = Value; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    // The paper (an unknown one is A4) and its orientation.
    void SetPaper(const TPaper& Paper, TPrinterOrientation Orientation);
    // The margins round the page; none: the device's own.
    void SetMargins(const std::optional<TPageMargins>& Value) { FMargins = Value; }
    // The margins the next document's pages keep: those set, else the device's own.
    TPageMargins GetMargins() const;
    // Pixels per inch of the page canvas, 300 at first; values below 1 are taken as 1.
    void SetResolution(int32_t Value) { FResolution = Value < 1 ? 1 : Value; }
    int32_t GetResolution() const { return FResolution; }

    // Opens the output and the first page; false (nothing open) when the margins set leave no page
    // (MarginsFitPaper), the output cannot be opened, the page cannot be had, or a document is already open. A PDF
    // file is written beside any file of its name and takes its place only when EndDoc succeeds, so an aborted or
    // failed job leaves that file as it was; an existing file in a folder that takes no new file cannot be printed to
    // (false). A device or a pipe, which cannot be replaced, is written directly, and there an aborted or failed job
    // leaves what was written so far.
    bool BeginDoc();
    // Sends the page and starts a blank one. A failure shows at EndDoc.
    void NewPage();
    // Sends the last page and closes the output; false when no document is open, a page could not be sent or
    // started, or the output failed; a write the system refused (a full disk) raises EWriteError with its reason.
    bool EndDoc();
    // Closes the output without sending the page.
    void Abort();

    bool GetPrinting() const;
    // The page's canvas while printing (its pixels per inch the job's resolution), else nullptr.
    TCanvas* GetCanvas();
    // The page's size in pixels: the open page's, else the one the settings would give (0 when the printer
    // cannot say).
    int32_t GetPageWidth() const;
    int32_t GetPageHeight() const;
    int32_t GetPageNumber() const { return FPageNumber; }

private:
    struct TJob;

    bool SendPage();
    bool StartPage();
    struct TPageSize
    {
        int32_t Width = 0;
        int32_t Height = 0;
    };
    TPageSize SettingsPageSize() const;

    std::string FOutputFileName;
    std::string FPrinterName;
    std::string FTitle;
    TPaper FPaper;
    TPrinterOrientation FOrientation = poPortrait;
    std::optional<TPageMargins> FMargins;
    int32_t FResolution = 300;
    int32_t FPageNumber = 0;
    std::unique_ptr<TJob> FJob;
};

} // namespace qm

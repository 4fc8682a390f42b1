// One open scanner: its options with their constraints, its scan parameters and its pages. Pages are read in
// strips as the backend hands them over and come back whole, top row first, samples interleaved.
#pragma once

#include "platform/devices/scanner/sane_library.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::scanner {

enum class TOptionType
{
    Bool,
    Int,
    Fixed,
    String,
    Button,
    Group
};
enum class TOptionConstraint
{
    None,
    Range,
    WordList,
    StringList
};

// An option as the backend describes it. Numbers of fixed-point options are given as doubles.
struct TScanOption
{
    std::string Name;
    std::string Title;
    TOptionType Type = TOptionType::Group;
    int Unit = 0; // SANE_Unit: kUnitPixel, kUnitMm or another
    bool Active = false;
    bool Settable = false;
    TOptionConstraint Constraint = TOptionConstraint::None;
    double Min = 0;
    double Max = 0;
    double Quant = 0;
    std::vector<double> Words;
    std::vector<std::string> Strings;
};

// The units of the scan area's options (as SANE numbers them), and a millimetre's share of an inch.
inline constexpr int kUnitPixel = 1;
inline constexpr int kUnitMm = 3;
inline constexpr double kMillimetresPerInch = 25.4;
// How many of the option's units make an inch: Dpi pixels or 25.4 millimetres; empty for other units and for
// pixels without a resolution.
std::optional<double> UnitsPerInch(const TScanOption& Option, double Dpi);

// What setting an option reported.
struct TOptionSetResult
{
    TScanStatus Status = kScanGood;
    bool Inexact = false;       // the backend rounded the value
    bool ReloadOptions = false; // other options changed (active, constraints)
    bool ReloadParams = false;  // the scan parameters changed

    bool Ok() const { return Status == kScanGood; }
};

enum class TFrameKind
{
    Grey,
    RGB,
    Red,
    Green,
    Blue
};

struct TScanParameters
{
    TFrameKind Frame = TFrameKind::Grey;
    bool LastFrame = true;
    int BytesPerLine = 0;
    int PixelsPerLine = 0;
    int Lines = 0; // -1 while the length is known only at the end
    int Depth = 0; // 1, 8 or 16 bits per sample
};

// Samples per pixel of the page frames of this kind make: colour has three, whether sent in one frame or in three.
int PageChannels(TFrameKind Frame);
// Bytes in one row of the page such frames make, without the backend's line padding.
int64_t PageRowBytes(const TScanParameters& Params);

// A page: Height rows of RowBytes bytes, top row first. Channels 1 (grey; at depth 1 a set bit is black) or 3
// (red, green, blue interleaved). 16-bit samples are in the machine's byte order. Padding the backend put at the
// end of its lines is dropped.
struct TScannedPage
{
    int Width = 0;
    int Height = 0;
    int Depth = 0;
    int Channels = 0;
    int RowBytes = 0;
    std::vector<uint8_t> Rows;
};

// The end of a page read: Status is kScanGood with a page, or what ended it (no documents left, jammed, I/O
// error, cancelled) with its text.
struct TPageResult
{
    TScanStatus Status = kScanGood;
    std::string StatusText;
    TScannedPage Page;

    bool Ok() const { return Status == kScanGood; }
    bool NoMoreDocuments() const;
    bool Jammed() const;
};

class TScanner
{
public:
    // Opens the device by its SANE name; null when SANE cannot start or the device does not open.
    static std::unique_ptr<TScanner> Open(const std::string& Name, TScanStatus* Status = nullptr);
    ~TScanner();
    TScanner(const TScanner&) = delete;
    TScanner& operator=(const TScanner&) = delete;

    const std::string& Name() const { return FName; }

    std::vector<TScanOption> Options() const;
    std::optional<TScanOption> FindOption(const std::string& Name) const;
    // Bool, Int and Fixed options as numbers (a bool is 0 or 1); empty for other types or an inactive option.
    std::optional<double> GetNumber(const std::string& Name) const;
    std::optional<std::string> GetText(const std::string& Name) const;
    TOptionSetResult SetNumber(const std::string& Name, double Value);
    TOptionSetResult SetText(const std::string& Name, const std::string& Value);

    // The parameters of the next frame, or of the frame being read.
    std::optional<TScanParameters> Parameters() const;

    // Scans one page: all its frames, strip by strip. A backend whose feeder is empty ends with
    // NoMoreDocuments(); a status other than good or end of file ends the page as failed.
    TPageResult ReadPage();
    // Ends the scan under way, or the batch of feeder pages; the next ReadPage starts afresh. Returns once the
    // backend has ended its reader.
    void Cancel();
    // Hands a page's rows back once they are used: the next page is read into their storage. Fresh memory of a
    // page's size costs more than reading the page.
    void Recycle(std::vector<uint8_t>&& Rows);

private:
    TScanner(void* Handle, std::string Name);
    int FindIndex(const std::string& Name) const;
    TOptionSetResult SetRaw(int Index, void* Value);

    void* FHandle;
    std::string FName;
    std::vector<uint8_t> FSpare;
    // A scan was started and not cancelled since; the threads of the process before it started, so that the
    // backend's reader among the threads after can be told apart.
    bool FScanning = false;
    std::vector<int> FThreadsBeforeStart;
};

} // namespace qm::scanner

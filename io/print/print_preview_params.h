// The print layout of one picture that the print-preview forms edit in place: margins, position, size mode,
// specified size (all in inches) and the print's gamma, with its 58-byte record, files and keys.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <string_view>

class TStream;

// Where the picture sits inside the margins.
enum TIOPrintPreviewPosition : uint8_t
{
    ppTopLeft,
    ppTop,
    ppTopRight,
    ppLeft,
    ppCenter,
    ppRight,
    ppBottomLeft,
    ppBottom,
    ppBottomRight,
};

// How big the picture is printed: its own size, fitted, stretched to the page, or Width x Height.
enum TIOPrintPreviewSize : uint8_t
{
    psNormal,
    psFitToPage,
    psStretchToPage,
    psSpecifiedSize
};

namespace qm {

// The largest length in inches a layout takes (about 2.5 km). Lengths are later multiplied by a device's pixels
// per inch and truncated to 32-bit pixels, so anything larger, like a value that is not finite, is refused.
inline constexpr double kLargestPrintInches = 100000.0;

// True for a length the layout may hold.
bool IsPrintableLength(double Inches);

// The largest gamma a layout takes; gamma is a power applied to every channel, and larger ones give no picture.
inline constexpr double kLargestPrintGamma = 100.0;

// True for a gamma the layout may hold: finite, above 0 and at most kLargestPrintGamma.
bool IsPrintableGamma(double Gamma);

} // namespace qm

class TIOPrintPreviewParams : public TObject
{
public:
    double MarginTop = 1.0;
    double MarginLeft = 1.0;
    double MarginRight = 1.0;
    double MarginBottom = 1.0;
    TIOPrintPreviewPosition Position = ppCenter;
    TIOPrintPreviewSize Size = psFitToPage;
    double Width = -1.0;  // for psSpecifiedSize
    double Height = -1.0; // for psSpecifiedSize
    double Gamma = 1.0;

    // The record, 58 bytes at the stream's position without header or version: the four margins (top, left,
    // right, bottom), Position and Size as one byte each, Width, Height and Gamma; doubles little-endian. A
    // stream that ends early raises EReadError and changes nothing; a length that is not printable, a gamma
    // that is not printable or a Position or Size outside its enumeration keeps the field as it was, the others
    // are read.
    static constexpr int32_t kRecordSize = 58;
    void SaveToStream(TStream* Stream) const;
    void LoadFromStream(TStream* Stream);
    // The record in a file (UTF-8 name), replaced when it exists; read while others may read but not write. File
    // errors raise the file stream's exceptions.
    void SaveToFile(const std::string& FileName) const;
    void LoadFromFile(const std::string& FileName);

    // Key access: a field's name in upper case ("MARGINTOP", "POSITION", ...; control characters removed, letters
    // folded). Lengths and gamma read with "." as separator and are read back with "." or ","; a value that is
    // not a number sets 0, one that is not a printable length (or gamma) is refused. POSITION and SIZE take an
    // integer (0 when not a number) within their enumeration; others are refused. Another key reads empty and is
    // ignored when set.
    std::string GetProperty(std::string_view Key) const;
    void SetProperty(std::string_view Key, std::string_view Value);
};

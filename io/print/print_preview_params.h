// The print layout of one picture that the print-preview forms edit in place: margins, position, size mode,
// specified size (all in inches) and the print's gamma.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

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

// The layout's fields with their defaults. Nothing stores the layout or reads it by key, so it has no stored form.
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
};

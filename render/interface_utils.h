// Drawing and system routines the library's components share: drop shadows, 3D frames, hint boxes, dialog
// backgrounds, font styles, session and mouse-button questions, and clipboard formats by name.
#pragma once

#include "platform/base/lists.h"
#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"

#include <cstdint>
#include <memory>
#include <string>

class TCVCanvas;

enum TCVShadowType : uint8_t
{
    cvstNone,
    cvstSolid,
    cvstSmooth1,
    cvstSmooth2,
};

// A shadow band in the inclusive rectangle (x1, y1)-(x2, y2), to the right of a box (CVRightShadow) or below
// one (CVBottomShadow): cvstSolid fills part of it with the canvas's brush, cvstSmooth1 darkens what is there
// (inside Bitmap's rows where Bitmap is a 24-bit bitmap that holds the pixel, else through the canvas), and
// cvstSmooth2 paints grey levels through the canvas. Nothing is drawn outside the rectangle. Color is not used.
void CVRightShadow(TCanvas& Canvas, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   TCVShadowType ShadowType, TColor Color);
void CVBottomShadow(TCanvas& Canvas, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    TCVShadowType ShadowType, TColor Color);

// Darkens a 24-bit bitmap around the inclusive rectangle (x1, y1)-(x2, y2) by a blurred mask of it, within 5
// pixels; pixels with x1 <= x < x2 and y1 <= y < y2 stay as they are. Other formats are left alone. Color is not
// used.
void CVRectShadow(TBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor Color);

// A one-pixel frame in the canvas's pen (mode copy, solid, width 1): the left and top sides in Color1, the bottom
// and right sides in Color2, by the canvas's line rule (the far end of a line is not drawn, so (x2, y1) stays).
void CVDraw3DRect(TCanvas& Canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor Color1, TColor Color2);
// The same lines through a drawing canvas (pen mode copy, style solid, the pen's width kept).
void CVDraw3DRect2(TCVCanvas& Canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor Color1, TColor Color2);

// A hint box with Text in Font on Brush, framed in Color1 and Color2, kept inside a Width x Height area: X and Y
// come back where the box went. Bitmap (made when empty) receives a 24-bit copy of the canvas area the box
// covers, so that the caller can restore it.
void CVDrawHint(TCanvas& Canvas, int32_t& X, int32_t& Y, const std::string& Text, const TFont& Font,
                const TBrush& Brush, std::unique_ptr<TBitmap>& Bitmap, int32_t Width, int32_t Height, TColor Color1,
                TColor Color2);

// A half-transparent light-yellow hint box with Text1 (Text2 only widens the box); X and Y are raised to 0 and
// come back.
void CVDrawHint2(TCanvas& Canvas, int32_t& X, int32_t& Y, const std::string& Text1, const std::string& Text2);

// Dialog backgrounds: Bitmap becomes width x height, 24 bits per pixel, with grey stripes (paper) or a brushed
// texture (metal, the same pixels at every call).
void CVCreateOSXBackgroundPaper(TBitmap& Bitmap, int32_t width, int32_t height);
void CVCreateOSXBackgroundMetal(TBitmap& Bitmap, int32_t width, int32_t height);

// The font styles a logical font record asks for; the empty set for nullptr.
TFontStyles CVExtractStylesFromLogFont(const LOGFONTA* LogFont);

bool CVIsRemoteSession();
// Whether the primary mouse button is down: the physical right button when the buttons are swapped.
bool CVIsLeftMouseButtonPressed();

// With the clipboard open: one item per format on it that has a registered name, the format number as the item's
// object (read it back with CVClipboardFormatOf).
std::unique_ptr<TStringList> CVEnumClipboardNames();
// With the clipboard open: the number of the format on it named Name (ASCII case ignored); 0 when there is none.
uint32_t CVGetClipboardDataByName(const std::string& Name);
// Up to 10 attempts to open the clipboard for the program, 20 ms apart; false when all failed.
bool CVOpenClipboard();

namespace qm {

// The format number an item of CVEnumClipboardNames carries as its object.
uint32_t CVClipboardFormatOf(const TObject* Item);

} // namespace qm

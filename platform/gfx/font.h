// Fonts and text on a canvas: the font object, the system's logical-font record, measuring and writing text.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/canvas.h"

#include <cstdint>
#include <string>

class QFont;
class QString;

enum TFontStyle : uint8_t
{
    fsBold,
    fsItalic,
    fsUnderline,
    fsStrikeOut
};
QM_SET_ORDINALS(TFontStyle, 4)
using TFontStyles = TSet<TFontStyle>;

// How a font's glyphs are spaced, as stored with it; the face decides what is drawn.
enum TFontPitch : uint8_t
{
    fpDefault,
    fpVariable,
    fpFixed
};
using TFontCharset = uint8_t;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;

inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;

// The system's logical font record, field for field, with an 8-bit face name ending in a zero byte.
struct LOGFONTA
{
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};

// A font by face name, size in points (at 96 pixels per inch), colour and style. Face names of the system this
// layer stands in for ("MS Sans Serif", "Arial") map to an installed face.
class TFont : public TObject
{
public:
    const std::string& GetName() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    int32_t GetSize() const { return FSize; }
    void SetSize(int32_t Value) { FSize = Value; }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TFontStyles Value) { FStyle = Value; }

    // The character height in pixels: the size in points at 96 pixels per inch, halves rounded up.
    int32_t PixelHeight() const;
    // The class library's height: minus the character height in pixels. Setting it sets the size in points
    // (a positive cell height is taken as a character height of that many pixels).
    int32_t GetHeight() const { return -PixelHeight(); }
    void SetHeight(int32_t Value);
    // Kept for whoever stores the font; glyphs come from the face alone.
    TFontCharset GetCharset() const { return FCharset; }
    void SetCharset(TFontCharset Value) { FCharset = Value; }
    TFontPitch GetPitch() const { return FPitch; }
    void SetPitch(TFontPitch Value) { FPitch = Value; }

private:
    std::string FName = "MS Sans Serif";
    int32_t FSize = 8;
    TColor FColor = clBlack;
    TFontStyles FStyle;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
};

// Where TextOut's Y lies on the text: the cell's top (TA_TOP) or the font's baseline (TA_BASELINE), as the
// system's text-alignment flags of a device context say.
inline constexpr uint32_t TA_TOP = 0;
inline constexpr uint32_t TA_BASELINE = 24;

// The line metrics of a font, in pixels, as the system reports them for a device context's font: the cell height
// (ascent plus descent), the part of it above the baseline, the part below, and the internal leading (the room
// for accents inside the cell: the cell height less the character height).
struct TTextMetric
{
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
};

namespace qm {

// The line metrics of the font as drawn by TextOut.
TTextMetric GetTextMetrics(const TFont& Font);

// The advance width and the cell height (ascent plus descent) of a line of UTF-8 text.
TSize TextExtent(const TFont& Font, const std::string& Text);

// Writes one line of text at (X, Y), in the font's colour and without smoothing: Y is the cell's top, or with
// TA_BASELINE in Align the font's baseline. A brush that is not clear first fills the cell (the text's extent)
// with its colour, as the canvas's opaque background mode does. With a Clip rectangle nothing is drawn outside it.
void TextOut(TCanvas& Canvas, const TFont& Font, int32_t X, int32_t Y, const std::string& Text,
             const TRect* Clip = nullptr, uint32_t Align = TA_TOP);

// The Qt font of the given family at the font's pixel height (at least 1) and in its styles.
QFont QtFontStyled(const TFont& Font, const QString& Family);

} // namespace qm

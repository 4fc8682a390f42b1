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
inline constexpr TFontCharset GREEK_CHARSET = 161;

// The quality byte of a logical font: how its glyphs are rendered. The antialiased and ClearType qualities smooth
// the glyphs' edges into the background; every other quality draws each pixel or leaves it.
inline constexpr uint8_t DEFAULT_QUALITY = 0;
inline constexpr uint8_t DRAFT_QUALITY = 1;
inline constexpr uint8_t PROOF_QUALITY = 2;
inline constexpr uint8_t NONANTIALIASED_QUALITY = 3;
inline constexpr uint8_t ANTIALIASED_QUALITY = 4;
inline constexpr uint8_t CLEARTYPE_QUALITY = 5;
inline constexpr uint8_t CLEARTYPE_NATURAL_QUALITY = 6;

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
// layer stands in for ("MS Sans Serif", "Arial") map to an installed face. Every setter that changes the font calls
// OnChange: a control repaints in its new font that way. A copy takes the attributes only, never the owner's
// OnChange; assigning one font to another changes the attributes (and tells the target's owner).
class TFont : public TObject
{
public:
    TFont() = default;
    TFont(const TFont& Other) : TObject(Other) { CopyAttributes(Other); }
    TFont& operator=(const TFont& Other);
    ~TFont() override = default;

    const std::string& GetName() const { return FName; }
    void SetName(const std::string& Value) { Set(FName, Value); }
    int32_t GetSize() const { return FSize; }
    void SetSize(int32_t Value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { Set(FColor, Value); }
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TFontStyles Value) { Set(FStyle, Value); }

    // The character height in pixels: the height last set, else the size in points at 96 pixels per inch, halves
    // rounded up.
    int32_t PixelHeight() const;
    // The class library's height: minus the character height in pixels. Setting it keeps that many pixels and sets
    // the size in points that comes nearest (a positive cell height is taken as a character height of that many
    // pixels); setting the size drops the kept height.
    int32_t GetHeight() const { return -PixelHeight(); }
    void SetHeight(int32_t Value);
    // The angle of the text's baseline in tenths of a degree, counter-clockwise on screen: text is written turned
    // about its reference point.
    int32_t GetOrientation() const { return FOrientation; }
    void SetOrientation(int32_t Value) { Set(FOrientation, Value); }
    // The logical font's quality byte (DEFAULT_QUALITY .. CLEARTYPE_NATURAL_QUALITY).
    uint8_t GetQuality() const { return FQuality; }
    void SetQuality(uint8_t Value) { Set(FQuality, Value); }
    // Kept for whoever stores the font; glyphs come from the face alone.
    TFontCharset GetCharset() const { return FCharset; }
    void SetCharset(TFontCharset Value) { Set(FCharset, Value); }
    TFontPitch GetPitch() const { return FPitch; }
    void SetPitch(TFontPitch Value) { Set(FPitch, Value); }

    // Told after every change; empty for a font nobody owns.
    TNotifyEvent OnChange;

private:
    template <class T>
    void Set(T& Field, const T& Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Changed();
    }
    void Changed();
    void CopyAttributes(const TFont& Other);

    std::string FName = "MS Sans Serif";
    int32_t FSize = 8;
    // The character height in pixels as last set through SetHeight; -1 while the size in points decides it.
    int32_t FPixelHeight = -1;
    int32_t FOrientation = 0;
    uint8_t FQuality = DEFAULT_QUALITY;
    TColor FColor = clBlack;
    TFontStyles FStyle;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
};

// The system's text-alignment flags of a device context. Where TextOut's Y lies on the text: the cell's top
// (TA_TOP), its bottom (TA_BOTTOM) or the font's baseline (TA_BASELINE); where its X lies: the text's start
// (TA_LEFT), end (TA_RIGHT) or middle (TA_CENTER), along the baseline. TA_UPDATECP writes from the current
// position instead (metafiles only).
inline constexpr uint32_t TA_TOP = 0;
inline constexpr uint32_t TA_LEFT = 0;
inline constexpr uint32_t TA_UPDATECP = 1;
inline constexpr uint32_t TA_RIGHT = 2;
inline constexpr uint32_t TA_CENTER = 6;
inline constexpr uint32_t TA_BOTTOM = 8;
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

// Whether words a control shows mark their access key: "&" before its letter, which is drawn underlined ("&&"
// shows one "&"), or every character shown as it is (a list's items).
enum class TAccessKeys
{
    Marked,
    None
};

// Words whose advances reach this far are measured by their advances alone: no control on a screen is as wide, and
// measuring their ink would draw them whole (a runaway caption of a user's word file).
inline constexpr int32_t kWidestInkMeasured = 8192;

// The width a line of words takes as the toolkit draws it in a control, in Font: the larger of their advances and
// their ink drawn in either direction. Glyphs may reach beyond their advances, and an access key's underline ends
// the joining of letters that join (Arabic, Farsi), which then take their wider unjoined forms.
int32_t DrawnTextWidth(const TFont& Font, const std::string& Text, TAccessKeys Keys);

// The box of a line of text's ink together with its cell (TextExtent's), relative to the cell's top-left corner,
// unturned. Glyphs may reach past their advances and the font's line (the dots and tails of Arabic letters, accents
// over capitals); TextOut draws all of their ink, so a box that shows the text whole holds this one. Words as wide
// as kWidestInkMeasured have their cell alone.
TRect TextInkBox(const TFont& Font, const std::string& Text);

// Writes one line of text at the reference point (X, Y), in the font's colour, placed on the point by Align and
// turned about it by the font's orientation; the glyphs' ink is drawn whole, also where it reaches past the cell. The
// glyphs' edges are smoothed into what lies below only for the antialiased and ClearType qualities; otherwise a
// pixel is drawn or left. A brush that is not clear first fills
// the cell (the text's extent, turned with it) with its colour, as the canvas's opaque background mode does. With a
// Clip rectangle nothing is drawn outside it.
void TextOut(TCanvas& Canvas, const TFont& Font, int32_t X, int32_t Y, const std::string& Text,
             const TRect* Clip = nullptr, uint32_t Align = TA_TOP);

// The black box of one character (UTF-8) in the font, unturned: the width and height of the smallest rectangle
// holding its ink; 1 x 1 for a character without ink, as the system reports it.
TSize GlyphBlackBox(const TFont& Font, const std::string& Character);

// The Qt font of the given family at the font's pixel height (at least 1) and in its styles.
QFont QtFontStyled(const TFont& Font, const QString& Family);

} // namespace qm

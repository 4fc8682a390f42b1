// A thumbnail's caption: its defaults, how it widens the caption strips, and its stream form.
#include "view/thumbnails/thumbnail_text.h"

#include "core/base/stream_fields.h"
#include "core/base/streams.h"
#include "platform/base/exceptions.h"
#include "platform/base/strings.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>

namespace {

using qm::ReadStreamI32;
using qm::ReadStreamU8;
using qm::WriteStreamI32;
using qm::WriteStreamU8;

// A stored choice, refused before the cast when it names no value of its enumeration.
template <class E>
E ReadChoice(TStream* Stream, uint8_t Last)
{
    const uint8_t value = ReadStreamU8(Stream);
    if (value > Last)
        throw EReadError("Stream read error");
    return static_cast<E>(value);
}

constexpr uint8_t kBold = 1;
constexpr uint8_t kItalic = 2;
constexpr uint8_t kUnderline = 4;
constexpr uint8_t kStrikeOut = 8;

uint8_t StyleBits(TFontStyles Style)
{
    return static_cast<uint8_t>((Style.Contains(fsBold) ? kBold : 0) | (Style.Contains(fsItalic) ? kItalic : 0) |
                                (Style.Contains(fsUnderline) ? kUnderline : 0) |
                                (Style.Contains(fsStrikeOut) ? kStrikeOut : 0));
}

TFontStyles StyleOf(uint8_t Bits)
{
    TFontStyles style;
    if (Bits & kBold)
        style.Include(fsBold);
    if (Bits & kItalic)
        style.Include(fsItalic);
    if (Bits & kUnderline)
        style.Include(fsUnderline);
    if (Bits & kStrikeOut)
        style.Include(fsStrikeOut);
    return style;
}

} // namespace

TCVMText::TCVMText(TComponent* AOwner, TCVMTextPos APosition) : FOwner(AOwner), FPosition(APosition)
{
    if (auto* view = dynamic_cast<TCorvaneMView*>(AOwner)) {
        FBackground = view->GetBackground();
        FFont = *view->GetFont();
    } else {
        FBackground = clBtnFace;
    }
}

void TCVMText::SetCaption(const std::u16string& Text)
{
    if (auto* view = dynamic_cast<TCorvaneMView*>(FOwner)) {
        // A caption no taller than a cell may be: a font of any size read from a snapshot keeps the gaps bounded.
        const int32_t h = std::min(qm::TextExtent(FFont, Utf16ToUtf8(Text)).cy, kMaxThumbSize - 4);
        if (FPosition == cvmtpTop) {
            view->FUpperGap = std::max(view->FUpperGap, h + 2);
        } else if (FPosition == cvmtpBottom && view->FBottomGap < h + 2) {
            // The 3-D cell's frame takes two more pixels.
            view->FBottomGap = view->FStyle == cvmsACD ? h + 4 : h + 2;
        }
    }
    FCaption = Text;
}

void TCVMText::SaveToStream(TStream* Stream)
{
    WriteStreamU8(Stream, kStreamVersion);
    SaveStringToStreamW(Stream, FCaption);
    WriteStreamU8(Stream, FFont.GetCharset());
    WriteStreamI32(Stream, FFont.GetColor());
    WriteStreamI32(Stream, FFont.GetHeight());
    SaveStringToStream(Stream, FFont.GetName());
    WriteStreamU8(Stream, FFont.GetPitch());
    WriteStreamU8(Stream, StyleBits(FFont.GetStyle()));
    WriteStreamI32(Stream, FBackground);
    WriteStreamU8(Stream, FBackgroundStyle);
    WriteStreamU8(Stream, FPosition);
    WriteStreamU8(Stream, FTruncSide);
}

void TCVMText::LoadFromStream(TStream* Stream)
{
    // Everything is read into locals first (the string readers check each length against the bytes left
    // before taking memory), so a damaged block changes nothing.
    ReadStreamU8(Stream); // version: every version has this layout
    std::u16string caption;
    LoadStringFromStreamW(Stream, caption);
    const TFontCharset charset = ReadStreamU8(Stream);
    const TColor color = ReadStreamI32(Stream);
    const int32_t height = ReadStreamI32(Stream);
    std::string name;
    LoadStringFromStream(Stream, name);
    const auto pitch = ReadChoice<TFontPitch>(Stream, fpFixed);
    const uint8_t style = ReadStreamU8(Stream);
    if (style > (kBold | kItalic | kUnderline | kStrikeOut))
        throw EReadError("Stream read error");
    const TColor background = ReadStreamI32(Stream);
    const auto brush = ReadChoice<TBrushStyle>(Stream, bsDiagCross);
    const auto position = ReadChoice<TCVMTextPos>(Stream, cvmtpInfo);
    const auto trunc = ReadChoice<TCVMTruncSide>(Stream, cvmtsRight);

    FCaption = std::move(caption);
    FFont.SetCharset(charset);
    FFont.SetColor(color);
    FFont.SetHeight(height);
    FFont.SetName(name);
    FFont.SetPitch(pitch);
    FFont.SetStyle(StyleOf(style));
    FBackground = background;
    FBackgroundStyle = brush;
    FPosition = position;
    FTruncSide = trunc;
}

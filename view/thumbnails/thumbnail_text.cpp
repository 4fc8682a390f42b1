// A thumbnail's caption: its defaults, how it widens the caption strips, and its stream form.
#include "view/thumbnails/thumbnail_text.h"

#include "core/base/streams.h"
#include "platform/base/exceptions.h"
#include "platform/base/strings.h"
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>

namespace {

void WriteByte(TStream* Stream, uint8_t Value)
{
    Stream->WriteBuffer(&Value, 1);
}

void WriteInt(TStream* Stream, int32_t Value)
{
    uint8_t bytes[4];
    const auto v = static_cast<uint32_t>(Value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    Stream->WriteBuffer(bytes, 4);
}

uint8_t ReadByte(TStream* Stream)
{
    uint8_t value = 0;
    Stream->ReadBuffer(&value, 1);
    return value;
}

int32_t ReadInt(TStream* Stream)
{
    uint8_t bytes[4];
    Stream->ReadBuffer(bytes, 4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes[i];
    return static_cast<int32_t>(v);
}

// A stored choice, refused before the cast when it names no value of its enumeration.
template <class E>
E ReadChoice(TStream* Stream, uint8_t Last)
{
    const uint8_t value = ReadByte(Stream);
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
        const int32_t h = qm::TextExtent(FFont, Utf16ToUtf8(Text)).cy;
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
    WriteByte(Stream, kStreamVersion);
    SaveStringToStreamW(Stream, FCaption);
    WriteByte(Stream, FFont.GetCharset());
    WriteInt(Stream, FFont.GetColor());
    WriteInt(Stream, FFont.GetHeight());
    SaveStringToStream(Stream, FFont.GetName());
    WriteByte(Stream, FFont.GetPitch());
    WriteByte(Stream, StyleBits(FFont.GetStyle()));
    WriteInt(Stream, FBackground);
    WriteByte(Stream, FBackgroundStyle);
    WriteByte(Stream, FPosition);
    WriteByte(Stream, FTruncSide);
}

void TCVMText::LoadFromStream(TStream* Stream)
{
    // Everything is read into locals first (the string readers check each length against the bytes left
    // before taking memory), so a damaged block changes nothing.
    ReadByte(Stream); // version: every version has this layout
    std::u16string caption;
    LoadStringFromStreamW(Stream, caption);
    const TFontCharset charset = ReadByte(Stream);
    const TColor color = ReadInt(Stream);
    const int32_t height = ReadInt(Stream);
    std::string name;
    LoadStringFromStream(Stream, name);
    const auto pitch = ReadChoice<TFontPitch>(Stream, fpFixed);
    const uint8_t style = ReadByte(Stream);
    if (style > (kBold | kItalic | kUnderline | kStrikeOut))
        throw EReadError("Stream read error");
    const TColor background = ReadInt(Stream);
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

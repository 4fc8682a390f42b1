// TCVMText: one caption of a thumbnail (above, below or over the picture) with its font and background, and its
// stream form.
#pragma once

#include "platform/base/component.h"
#include "platform/base/streams.h"
#include "platform/base/types.h"
#include "platform/gfx/font.h"
#include "platform/gfx/pen_brush.h"

#include <cstdint>
#include <string>

enum TCVMTextPos : uint8_t
{
    cvmtpTop,
    cvmtpBottom,
    cvmtpInfo
};
enum TCVMTruncSide : uint8_t
{
    cvmtsLeft,
    cvmtsRight
};

class TCVMText : public TObject
{
public:
    // The version byte the stream form starts with.
    static constexpr uint8_t kStreamVersion = 1;

    // Owned by a thumbnail view, the caption starts with the view's background and a copy of its font, and its
    // text widens the view's caption strips; otherwise its background is the button face.
    TCVMText(TComponent* AOwner, TCVMTextPos APosition);

    const std::u16string& GetCaption() const { return FCaption; }
    // A top or bottom caption of a thumbnail view raises the view's caption strip to hold the text (the gaps the
    // user set stay as they are, and nothing is repainted). Then the text is stored.
    void SetCaption(const std::u16string& Text);
    TFont& GetFont() { return FFont; }
    TColor GetBackground() const { return FBackground; }
    void SetBackground(TColor Value) { FBackground = Value; }
    TBrushStyle GetBackgroundStyle() const { return FBackgroundStyle; }
    void SetBackgroundStyle(TBrushStyle Value) { FBackgroundStyle = Value; }
    TComponent* GetOwner() const { return FOwner; }
    TCVMTextPos GetPosition() const { return FPosition; }
    TCVMTruncSide GetTruncSide() const { return FTruncSide; }
    void SetTruncSide(TCVMTruncSide Value) { FTruncSide = Value; }

    // Little-endian: the version byte, the caption (int32 count of UTF-16 units, then the units), the font's
    // character set (byte), colour and height (int32), name (int32 byte count, then the bytes), pitch and
    // style (bytes), the background (int32), its brush style, the position and the truncated side (bytes).
    void SaveToStream(TStream* Stream);
    // Reads what SaveToStream writes (the version is not looked at). Every length is checked against the bytes
    // left before anything is allocated, and every stored choice against its range; a block that is short or
    // damaged raises EReadError "Stream read error" and leaves the caption as it was.
    void LoadFromStream(TStream* Stream);

private:
    std::u16string FCaption;
    TFont FFont;
    TColor FBackground;
    TBrushStyle FBackgroundStyle = bsSolid;
    TComponent* FOwner;
    TCVMTextPos FPosition;
    TCVMTruncSide FTruncSide = cvmtsRight;
};

// The rich-text character format record (TCVCharInfo), its 280 stored bytes, and the private clipboard block that
// carries characters with their formats.
#pragma once

#include "platform/base/records.h"
#include "platform/base/types.h"
#include "platform/gfx/font.h"
#include "platform/gfx/pen_brush.h"
#include "processing/component/vector_kinds.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The format of a run of rich-text characters. The same 280 little-endian bytes are kept in memo objects, vector
// files and the clipboard, so every field keeps the bytes it was read with: the font name's bytes past its length,
// the reserved bytes, and brush style and alignment values the enumerations lack (the typed getters check those).
struct TCVCharInfo
{
    static constexpr size_t kSize = 280;

    // Number of characters that use this record.
    int32_t RefCount = 0;
    // Length byte, then up to 255 characters in the 8-bit code page.
    std::array<uint8_t, 256> FontName{};
    // As the font's Height: negative is the character height in pixels.
    int32_t FontHeight = 0;
    TFontStyles FontStyle;
    std::array<uint8_t, 3> Reserved1{};
    TColor FontColor = 0;
    TColor BackColor = 0;
    uint8_t BrushStyle = bsSolid;
    uint8_t Align = cvjLeft;
    std::array<uint8_t, 2> Reserved2{};

    std::string GetFontName() const;
    // Longer names are cut at 255 bytes.
    void SetFontName(std::string_view Name);
    // A stored value outside the enumeration reads as bsSolid.
    TBrushStyle GetBrushStyle() const;
    void SetBrushStyle(TBrushStyle Value) { BrushStyle = Value; }
    // A stored value outside the enumeration reads as cvjLeft.
    TCVAlignment GetAlign() const;
    void SetAlign(TCVAlignment Value) { Align = Value; }

    // The same format: every byte but the reference count equal.
    bool SameFormat(const TCVCharInfo& Other) const;

    void Write(qm::RecordWriter& Writer) const;
    // Reads 280 bytes; a short buffer fails the reader and gives what was there.
    static TCVCharInfo Read(qm::RecordReader& Reader);
};

// A memo's formats: each character's index array entry names its record here.
using TCVCharFormats = std::vector<TCVCharInfo>;

namespace qm {

// The private clipboard block: the characters as a zero-terminated 8-bit string, then one record per character.
std::vector<uint8_t> MakeTextMemoBlock(std::string_view Chars, std::span<const TCVCharInfo> Formats);

struct TTextMemoBlock
{
    std::string Chars;
    std::vector<TCVCharInfo> Formats;
};
// Nothing for a block without the string's terminating zero or with fewer records than characters: any program
// can put such a block on the clipboard.
std::optional<TTextMemoBlock> ParseTextMemoBlock(std::span<const uint8_t> Block);

} // namespace qm

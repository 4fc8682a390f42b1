// The character format record's bytes and the private clipboard block.
#include "vector/text/char_info.h"

#include <algorithm>
#include <cstring>

// Converts character format records to and from their fixed byte layout, and packs characters with
// a record apiece into a clipboard block. Write and Read go through the fields in the same order,
// so a change to one must be matched in the other or stored data is misread. Both pass the raw
// brush and alignment bytes unchanged; the typed getters check them on use. ParseTextMemoBlock
// checks the block's size before it reads a record.
std::string TCVCharInfo::GetFontName() const
{
    return std::string(FontName.begin() + 1, FontName.begin() + 1 + FontName[0]);
}

void TCVCharInfo::SetFontName(std::string_view Name)
{
    const size_t length = std::min<size_t>(Name.size(), FontName.size() - 1);
    // SameFormat compares the whole array, so bytes left from a longer old name would make two
    // records with equal names differ.
    FontName.fill(0);
    FontName[0] = static_cast<uint8_t>(length);
    std::memcpy(FontName.data() + 1, Name.data(), length);
}

TBrushStyle TCVCharInfo::GetBrushStyle() const
{
    return BrushStyle <= bsDiagCross ? static_cast<TBrushStyle>(BrushStyle) : bsSolid;
}

TCVAlignment TCVCharInfo::GetAlign() const
{
    return Align <= cvjJustify ? static_cast<TCVAlignment>(Align) : cvjLeft;
}

bool TCVCharInfo::SameFormat(const TCVCharInfo& Other) const
{
    return FontName == Other.FontName && FontHeight == Other.FontHeight && FontStyle == Other.FontStyle &&
           Reserved1 == Other.Reserved1 && FontColor == Other.FontColor && BackColor == Other.BackColor &&
           BrushStyle == Other.BrushStyle && Align == Other.Align && Reserved2 == Other.Reserved2;
}

void TCVCharInfo::Write(qm::RecordWriter& Writer) const
{
    // The fields add up to 4 + 256 + 4 + 1 + 3 + 4 + 4 + 1 + 1 + 2 = 280 bytes, kSize, with the
    // style set taking the single byte that Read expects.
    Writer.WriteI32(RefCount);
    Writer.WriteBytes(FontName.data(), FontName.size());
    Writer.WriteI32(FontHeight);
    Writer.WriteBytes(FontStyle.Bytes().data(), FontStyle.Bytes().size());
    Writer.WriteBytes(Reserved1.data(), Reserved1.size());
    Writer.WriteI32(FontColor);
    Writer.WriteI32(BackColor);
    Writer.WriteU8(BrushStyle);
    Writer.WriteU8(Align);
    Writer.WriteBytes(Reserved2.data(), Reserved2.size());
}

TCVCharInfo TCVCharInfo::Read(qm::RecordReader& Reader)
{
    TCVCharInfo r;
    r.RefCount = Reader.ReadI32();
    Reader.ReadBytes(r.FontName.data(), r.FontName.size());
    r.FontHeight = Reader.ReadI32();
    const uint8_t style = Reader.ReadU8();
    r.FontStyle = TFontStyles::FromBytes(&style);
    Reader.ReadBytes(r.Reserved1.data(), r.Reserved1.size());
    r.FontColor = Reader.ReadI32();
    r.BackColor = Reader.ReadI32();
    r.BrushStyle = Reader.ReadU8();
    r.Align = Reader.ReadU8();
    Reader.ReadBytes(r.Reserved2.data(), r.Reserved2.size());
    return r;
}

namespace qm {

std::vector<uint8_t> MakeTextMemoBlock(std::string_view Chars, std::span<const TCVCharInfo> Formats)
{
    RecordWriter writer;
    writer.WriteBytes(Chars.data(), Chars.size());
    writer.WriteU8(0);
    // The smaller count keeps first() inside the span. ParseTextMemoBlock accepts only a block
    // with a record per character.
    for (const TCVCharInfo& format : Formats.first(std::min(Chars.size(), Formats.size())))
        format.Write(writer);
    return writer.Take();
}

std::optional<TTextMemoBlock> ParseTextMemoBlock(std::span<const uint8_t> Block)
{
    const auto terminator = std::find(Block.begin(), Block.end(), uint8_t{0});
    if (terminator == Block.end())
        return std::nullopt;
    const size_t count = static_cast<size_t>(terminator - Block.begin());
    const std::span<const uint8_t> records = Block.subspan(count + 1);
    // Dividing avoids the overflow that count * kSize could have. For 3 characters, 839 bytes hold
    // 2 whole records and are refused, 840 pass, and bytes beyond those are ignored.
    if (records.size() / TCVCharInfo::kSize < count)
        return std::nullopt;
    TTextMemoBlock block;
    block.Chars.assign(Block.begin(), terminator);
    block.Formats.reserve(count);
    RecordReader reader(records);
    for (size_t i = 0; i < count; ++i)
        block.Formats.push_back(TCVCharInfo::Read(reader));
    return block;
}

} // namespace qm

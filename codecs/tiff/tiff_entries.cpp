// Directory entries of the TIFF writer and the directory they end in.
#include "codecs/tiff/tiff_entries.h"

#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace qm::tiff {

// Builds the entries of a little-endian TIFF directory while values too large for an entry go
// straight to the output. The Add methods turn values into bytes, then either pack them into the
// entry's 4-byte value or send them through WriteData, which aligns the output and returns the
// position to store. The directory itself is not written until WriteDirectory, so that call comes
// after the Add calls whose entries it should hold. Positions count from FBase throughout.
void PutLE16(std::vector<uint8_t>& Out, uint32_t Value)
{
    Out.push_back(static_cast<uint8_t>(Value));
    Out.push_back(static_cast<uint8_t>(Value >> 8));
}

void PutLE32(std::vector<uint8_t>& Out, uint32_t Value)
{
    PutLE16(Out, Value & 0xFFFF);
    PutLE16(Out, Value >> 16);
}

std::pair<int32_t, uint32_t> TIFFFloatToRational(double Value)
{
    if (!std::isfinite(Value))
        return {0, 1};
    // Large values would otherwise drive the denominator to zero; it stops at 1 and the numerator is held to
    // the 32-bit range instead.
    constexpr double kLimit = 2147483640.0;
    // For 0.5 the first denominator stands, giving 500000/1000000. For 3000 the product
    // 3,000,000,000 is over the limit, so one step down gives 300000000/100000.
    uint32_t denominator = 1000000;
    while (denominator > 1 && denominator * std::fabs(Value) > kLimit)
        denominator /= 10;
    const double numerator = std::nearbyint(denominator * Value);
    // Only a value still too large at denominator 1 is changed here: 5e9 becomes 2147483647/1.
    // Without the clamp the cast to 32 bits would be undefined.
    const double held =
        std::clamp(numerator, double{std::numeric_limits<int32_t>::min()}, double{std::numeric_limits<int32_t>::max()});
    return {static_cast<int32_t>(held), denominator};
}

void TTIFFEntryList::Align()
{
    // Evenness is measured from FBase, not from the start of the stream: with a base of 101 and
    // the stream at 104 the position is 3, so a zero byte is written.
    if (Position() % 2 != 0) {
        const uint8_t zero = 0;
        FOut.Write(&zero, 1);
    }
}

uint32_t TTIFFEntryList::Position() const
{
    return static_cast<uint32_t>(FOut.Stream()->GetPosition() - FBase);
}

uint32_t TTIFFEntryList::AlignedPosition()
{
    Align();
    return Position();
}

uint32_t TTIFFEntryList::WriteData(const void* Data, int64_t Size)
{
    const uint32_t at = AlignedPosition();
    FOut.Write(Data, Size);
    return at;
}

void TTIFFEntryList::AddInlineOrData(uint16_t Tag, uint16_t Type, uint32_t Count, const uint8_t* Bytes, size_t Size)
{
    TTIFFTAG entry{Tag, Type, Count, 0};
    if (Size <= 4) {
        std::array<uint8_t, 4> field{};
        if (Size > 0)
            std::memcpy(field.data(), Bytes, Size);
        // The first byte goes lowest, so that PutLE32 in WriteDirectory restores the order: the
        // shorts 100 and 200 make 0x00C80064 and leave as 64 00 C8 00. The cast on the last byte
        // keeps its top bit out of the sign of an int.
        entry.Value = field[0] | field[1] << 8 | field[2] << 16 | static_cast<uint32_t>(field[3]) << 24;
    } else {
        entry.Value = WriteData(Bytes, static_cast<int64_t>(Size));
    }
    FEntries.push_back(entry);
}

void TTIFFEntryList::AddLong(uint16_t Tag, uint32_t Value)
{
    FEntries.push_back({Tag, cvtLong, 1, Value});
}

void TTIFFEntryList::AddShort(uint16_t Tag, uint32_t Value)
{
    // The value sits in the low half, which a little-endian file stores first; the upper two bytes
    // stay zero.
    FEntries.push_back({Tag, cvtShort, 1, Value & 0xFFFF});
}

void TTIFFEntryList::AddByte(uint16_t Tag, uint32_t Value)
{
    FEntries.push_back({Tag, cvtByte, 1, Value & 0xFF});
}

void TTIFFEntryList::AddShorts(uint16_t Tag, std::span<const uint16_t> Values)
{
    std::vector<uint8_t> bytes;
    for (uint16_t v : Values)
        PutLE16(bytes, v);
    AddInlineOrData(Tag, cvtShort, static_cast<uint32_t>(Values.size()), bytes.data(), bytes.size());
}

void TTIFFEntryList::AddLongs(uint16_t Tag, std::span<const uint32_t> Values)
{
    std::vector<uint8_t> bytes;
    for (uint32_t v : Values)
        PutLE32(bytes, v);
    // Arrays always go out as data, even a single value.
    FEntries.push_back({Tag, cvtLong, static_cast<uint32_t>(Values.size()), WriteData(bytes.data(), bytes.size())});
}

void TTIFFEntryList::AddRational(uint16_t Tag, double Value)
{
    AddRationals(Tag, std::span<const double>(&Value, 1));
}

void TTIFFEntryList::AddRationals(uint16_t Tag, std::span<const double> Values)
{
    std::vector<uint8_t> bytes;
    for (double v : Values) {
        const auto [numerator, denominator] = TIFFFloatToRational(v);
        PutLE32(bytes, static_cast<uint32_t>(numerator));
        PutLE32(bytes, denominator);
    }
    FEntries.push_back({Tag, cvtRational, static_cast<uint32_t>(Values.size()), WriteData(bytes.data(), bytes.size())});
}

void TTIFFEntryList::AddString(uint16_t Tag, const std::string& Value)
{
    if (Value.empty())
        return;
    if (Value.size() <= 4) {
        AddMiniString(Tag, Value);
        return;
    }
    std::vector<uint8_t> bytes(Value.begin(), Value.end());
    // The NUL is part of the count, so "Hello" is stored with a count of 6.
    bytes.push_back(0);
    FEntries.push_back({Tag, cvtAscii, static_cast<uint32_t>(bytes.size()), WriteData(bytes.data(), bytes.size())});
}

void TTIFFEntryList::AddMiniString(uint16_t Tag, const std::string& Value)
{
    AddInlineOrData(Tag, cvtAscii, static_cast<uint32_t>(Value.size()), reinterpret_cast<const uint8_t*>(Value.data()),
                    Value.size());
}

void TTIFFEntryList::AddMiniBytes(uint16_t Tag, std::span<const uint8_t> Value)
{
    AddInlineOrData(Tag, cvtByte, static_cast<uint32_t>(Value.size()), Value.data(), Value.size());
}

void TTIFFEntryList::AddWideString(uint16_t Tag, const std::u16string& Value)
{
    if (Value.empty())
        return;
    std::vector<uint8_t> bytes;
    for (char16_t c : Value)
        PutLE16(bytes, c);
    PutLE16(bytes, 0);
    // The type is BYTE, so the count is in bytes: "abc" gives 8, the NUL character included.
    FEntries.push_back({Tag, cvtByte, static_cast<uint32_t>(bytes.size()), WriteData(bytes.data(), bytes.size())});
}

void TTIFFEntryList::AddBlock(uint16_t Tag, uint16_t Type, uint32_t Count, std::span<const uint8_t> Bytes)
{
    AddInlineOrData(Tag, Type, Count, Bytes.data(), Bytes.size());
}

uint32_t TTIFFEntryList::WriteDirectory(uint32_t Next)
{
    // TIFF wants ascending tags, so callers may add entries in whatever order suits them. Entries
    // with equal tags keep the order in which they were added.
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TTIFFTAG& a, const TTIFFTAG& b) { return a.Tag < b.Tag; });
    // The directory takes 2 bytes for the count, 12 for each entry and 4 for Next: 42 bytes for
    // three entries.
    std::vector<uint8_t> bytes;
    PutLE16(bytes, static_cast<uint32_t>(FEntries.size()));
    for (const TTIFFTAG& e : FEntries) {
        PutLE16(bytes, e.Tag);
        PutLE16(bytes, e.Type);
        PutLE32(bytes, e.Count);
        PutLE32(bytes, e.Value);
    }
    PutLE32(bytes, Next);
    return WriteData(bytes.data(), static_cast<int64_t>(bytes.size()));
}

} // namespace qm::tiff

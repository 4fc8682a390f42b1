// Building a little-endian TIFF directory while its data are written: the entry builders, the alignment of data
// blocks, the conversion of decimal values to rationals and the directory itself, written last.
#pragma once

#include "codecs/common/codec_io.h"
#include "codecs/common/tiff_tags.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qm::tiff {

// A value as numerator and denominator: the denominator starts at 1,000,000 and drops by tens while the
// product would pass 2,147,483,640, never below 1; the numerator is the rounded product, held to 32 bits.
std::pair<int32_t, uint32_t> TIFFFloatToRational(double Value);

// The entries of one directory. Values of 4 bytes or fewer sit in the entry; larger ones are written to the
// output at once, each block on an even position, and the entry keeps their position. Positions count from
// Base, the output position where the file's header starts, so a file written inside a larger stream reads
// back from there.
class TTIFFEntryList
{
public:
    TTIFFEntryList(TCodecWriter& Out, int64_t Base) : FOut(Out), FBase(Base) {}

    void AddLong(uint16_t Tag, uint32_t Value);
    void AddShort(uint16_t Tag, uint32_t Value);
    void AddByte(uint16_t Tag, uint32_t Value);
    // One or two values inline, more as data.
    void AddShorts(uint16_t Tag, std::span<const uint16_t> Values);
    void AddLongs(uint16_t Tag, std::span<const uint32_t> Values);
    void AddRational(uint16_t Tag, double Value);
    void AddRationals(uint16_t Tag, std::span<const double> Values);
    // Nothing for an empty text; up to 4 characters inline without a NUL, longer ones with a NUL as data.
    void AddString(uint16_t Tag, const std::string& Value);
    // The characters without a NUL, the first 4 inline (an empty text too).
    void AddMiniString(uint16_t Tag, const std::string& Value);
    void AddMiniBytes(uint16_t Tag, std::span<const uint8_t> Value);
    // Nothing for an empty text; else BYTE: the UTF-16 characters and a NUL character as data.
    void AddWideString(uint16_t Tag, const std::u16string& Value);
    // Count values of Type whose Bytes are written as one block (inline when 4 bytes or fewer).
    void AddBlock(uint16_t Tag, uint16_t Type, uint32_t Count, std::span<const uint8_t> Bytes);
    // An entry whose value was settled by the caller.
    void AddEntry(const TTIFFTAG& Entry) { FEntries.push_back(Entry); }

    // Writes a zero byte when the output stands on an odd position.
    void Align();
    // The output's position in the file (from Base).
    uint32_t Position() const;
    // The output's position in the file, aligned first.
    uint32_t AlignedPosition();
    // Aligns, then writes the entry count, the entries sorted by tag and Next; returns the directory's position.
    uint32_t WriteDirectory(uint32_t Next);

    bool Empty() const { return FEntries.empty(); }
    const std::vector<TTIFFTAG>& Entries() const { return FEntries; }
    TCodecWriter& Out() { return FOut; }
    int64_t Base() const { return FBase; }

private:
    uint32_t WriteData(const void* Data, int64_t Size);
    void AddInlineOrData(uint16_t Tag, uint16_t Type, uint32_t Count, const uint8_t* Bytes, size_t Size);

    TCodecWriter& FOut;
    int64_t FBase;
    std::vector<TTIFFTAG> FEntries;
};

// Little-endian stores into byte buffers.
void PutLE16(std::vector<uint8_t>& Out, uint32_t Value);
void PutLE32(std::vector<uint8_t>& Out, uint32_t Value);

} // namespace qm::tiff

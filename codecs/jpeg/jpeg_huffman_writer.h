// The entropy coding of a baseline scan: blocks of quantised coefficients coded with the scan's Huffman tables
// and written through the compressor's destination manager, with the stuffed zero the format puts after every
// 0xFF byte of coded data.
#pragma once

#include "codecs/jpeg/jpeg_library.h"

#include <array>
#include <cstdint>

namespace qm::jpeg {

// A table's code and code length for every symbol; length 0 where the table has no code for the symbol.
struct THuffmanCodes
{
    std::array<uint16_t, 256> Code{};
    std::array<uint8_t, 256> Length{};
};

// The canonical codes of a table's counts by length and its values; false when the counts overrun the code
// space or a value repeats.
bool MakeHuffmanCodes(const JHUFF_TBL& Table, THuffmanCodes& Codes);

// Bits gathered into bytes, written into the destination manager's buffer; the manager empties its buffer each
// time it is full, as the library's own writer has it do.
class TScanBitWriter
{
public:
    explicit TScanBitWriter(j_compress_ptr Info);
    ~TScanBitWriter() { Sync(); }
    TScanBitWriter(const TScanBitWriter&) = delete;
    TScanBitWriter& operator=(const TScanBitWriter&) = delete;

    // Appends the low Count bits of Bits, the first bit written the highest; Count at most 32.
    void Put(uint32_t Bits, int Count)
    {
        Pending = (Pending << Count) | Bits;
        PendingCount += Count;
        if (PendingCount >= 32) {
            PendingCount -= 32;
            WriteWord(static_cast<uint32_t>(Pending >> PendingCount));
        }
    }
    // Fills the last byte with one bits, as the format asks at the end of a scan.
    void FinishScan();
    // A marker (0xFF and Code) after the finished scan.
    void WriteMarker(uint8_t Code);

private:
    void WriteWord(uint32_t Word);
    void WriteByte(uint8_t Byte);
    void Sync();

    j_compress_ptr Info;
    JOCTET* Next;
    size_t Free;
    uint64_t Pending = 0;
    int PendingCount = 0;
};

// Codes one block of quantised coefficients in natural order against its component's DC predictor, which it
// then updates; false when a value has no code in the tables.
bool EncodeBlock(TScanBitWriter& Out, const int16_t* Block, int32_t& LastDc, const THuffmanCodes& Dc,
                 const THuffmanCodes& Ac);

} // namespace qm::jpeg

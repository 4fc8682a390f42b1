// The entropy coding of a baseline scan: blocks of quantised coefficients coded with the scan's Huffman tables
// and written through the compressor's destination manager, with the stuffed zero the format puts after every
// 0xFF byte of coded data.
#pragma once

#include "codecs/jpeg/jpeg_format.h"
#include "codecs/jpeg/jpeg_forward_dct.h"
#include "codecs/jpeg/jpeg_library.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qm::jpeg {

// A table's code for every symbol, made ready for the value bits that follow it (as many as a DC symbol says, or an
// AC symbol's low 4 bits): the low 5 bits hold the code's length plus that count, and above them sits the code
// shifted left by that count, so that the value bits fill the gap. 0 where the table has no code for the symbol.
struct THuffmanCodes
{
    std::array<uint32_t, 256> Entry{};
};

enum class THuffmanClass
{
    Dc,
    Ac
};

// The canonical codes of a table's counts by length and its values; false when the counts overrun the code
// space, a value repeats, or a value is one no baseline scan of 8-bit samples uses (such a table's scans are
// left to the library).
bool MakeHuffmanCodes(const JHUFF_TBL& Table, THuffmanClass Class, THuffmanCodes& Codes);

// True when the tables have a code for every symbol a baseline scan of 8-bit samples can need: DC differences of
// up to 11 bits, AC values of up to 10 bits after runs of up to 15 zeros, the run of 16 zeros and the end of block.
bool CodesEverySymbol(const THuffmanCodes& Dc, const THuffmanCodes& Ac);

// Bits gathered into bytes, written into the destination manager's buffer; the manager empties its buffer each
// time it is full, as the library's own writer has it do.
class TScanBitWriter
{
public:
    // The bits not yet written: the last 64 - Free bits of Buffer, the first of them the highest. The coder keeps a
    // copy of it in registers while it codes a block.
    struct TBits
    {
        uint64_t Buffer = 0;
        int Free = 64;
    };

    explicit TScanBitWriter(j_compress_ptr Info);
    ~TScanBitWriter() { Sync(); }
    TScanBitWriter(const TScanBitWriter&) = delete;
    TScanBitWriter& operator=(const TScanBitWriter&) = delete;

    // Appends Code's Size bits (1 to 31) to Bits, writing the 64 bits it fills when it fills.
    void Put(TBits& Bits, uint32_t Code, int Size)
    {
        Bits.Free -= Size;
        if (Bits.Free >= 0) {
            Bits.Buffer = (Bits.Buffer << Size) | Code;
            return;
        }
        const int spill = -Bits.Free;
        const uint64_t word = (Bits.Buffer << (Size - spill)) | (Code >> spill);
        Bits.Buffer = Code;
        Bits.Free += 64;
        if (Room > 8 && !HasFFByte(word)) [[likely]] {
            const uint64_t bigEndian = __builtin_bswap64(word);
            std::memcpy(Next, &bigEndian, 8);
            Next += 8;
            Room -= 8;
        } else {
            WriteWordSlowly(word);
        }
    }
    // Writes the bits left with the last byte filled by one bits, as the format asks at the end of a scan.
    void FinishScan(const TBits& Bits);
    // A marker (0xFF and Code) after the finished scan.
    void WriteMarker(uint8_t Code);
    // Hands the last bytes to the destination and ends it, as the library's finish does.
    void EndDestination();

private:
    // The word's bytes one by one, each 0xFF followed by a zero, the buffer emptied as it fills.
    void WriteWordSlowly(uint64_t Word);
    void WriteByte(uint8_t Byte);
    void WriteStuffed(uint8_t Byte);
    void Sync();

    j_compress_ptr Info;
    JOCTET* Next;
    size_t Room;
};

// Codes one block of quantised coefficients against its component's DC predictor, which it then updates; the
// tables code every symbol (CodesEverySymbol).
void EncodeBlock(TScanBitWriter& Out, TScanBitWriter::TBits& Bits, const TBlockCoefficients& Block, int32_t& LastDc,
                 const THuffmanCodes& Dc, const THuffmanCodes& Ac);

} // namespace qm::jpeg

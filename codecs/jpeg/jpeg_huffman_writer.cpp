/*
 * Turns blocks of quantised coefficients into the coded bytes of a baseline JPEG scan. A Huffman
 * table is first unpacked into one ready entry per symbol; each block is then coded into a bit
 * buffer the caller holds, and full 64-bit words go to the library's destination buffer. The
 * writer works on its own copy of that buffer's pointer and free count, so it hands them back
 * before the destination's methods run and reloads them after. The calls run in order: blocks,
 * FinishScan, WriteMarker, EndDestination.
 */
#include "codecs/jpeg/jpeg_huffman_writer.h"

#include "codecs/jpeg/jpeg_format.h"

#include <bit>

namespace qm::jpeg {

namespace {

constexpr uint8_t kEndOfBlock = 0x00;
constexpr uint8_t kSixteenZeros = 0xF0;

constexpr unsigned kMaxDcBits = 11;
constexpr unsigned kMaxAcBits = 10;

// The symbol's code (an Entry of the table) followed by its value bits, in one write.
void PutCoded(TScanBitWriter& Out, TScanBitWriter::TBits& Bits, uint32_t Entry, uint32_t ValueBits)
{
    Out.Put(Bits, (Entry >> 5) | ValueBits, static_cast<int>(Entry & 31));
}

} // namespace

bool MakeHuffmanCodes(const JHUFF_TBL& Table, THuffmanClass Class, THuffmanCodes& Codes)
{
    Codes = {};
    std::array<uint8_t, 256> lengths{};
    int count = 0;
    for (int length = 1; length <= 16; ++length)
        for (int i = 0; i < Table.bits[length]; ++i) {
            // A symbol is one byte, so more than 256 codes cannot be valid, and the next store
            // would run past lengths.
            if (count == 256)
                return false;
            lengths[count++] = static_cast<uint8_t>(length);
        }
    std::array<bool, 256> seen{};
    uint32_t code = 0;
    int length = 1;
    for (int p = 0; p < count; ++p) {
        while (lengths[p] > length) {
            code <<= 1;
            ++length;
        }
        const uint8_t symbol = Table.huffval[p];
        const unsigned valueBits = Class == THuffmanClass::Dc ? symbol : symbol & 15U;
        if (seen[symbol] || valueBits > (Class == THuffmanClass::Dc ? kMaxDcBits : kMaxAcBits))
            return false;
        seen[symbol] = true;
        // A 3-bit code 101 with 2 value bits becomes 10100 of length 5, so the entry is 20 << 5 |
        // 5 = 645. At most 16 + 11 code bits and 5 length bits just fit in 32.
        Codes.Entry[symbol] = (code++ << valueBits) << 5 | (static_cast<uint32_t>(length) + valueBits);
        // A length's all-ones code stays unused, so that no code is a run of ones.
        if (code >= (1U << length))
            return false;
    }
    return true;
}

TScanBitWriter::TScanBitWriter(j_compress_ptr Info)
    : Info(Info), Next(Info->dest->next_output_byte), Room(Info->dest->free_in_buffer)
{
}

void TScanBitWriter::Sync()
{
    Info->dest->next_output_byte = Next;
    Info->dest->free_in_buffer = Room;
}

void TScanBitWriter::WriteByte(uint8_t Byte)
{
    *Next++ = Byte;
    // Emptying at once keeps Room above zero between bytes; Put's 8-byte copy keeps this too, as
    // it asks for more than 8 free.
    if (--Room == 0) {
        Sync();
        (*Info->dest->empty_output_buffer)(Info);
        Next = Info->dest->next_output_byte;
        Room = Info->dest->free_in_buffer;
    }
}

void TScanBitWriter::WriteStuffed(uint8_t Byte)
{
    WriteByte(Byte);
    if (Byte == 0xFF)
        WriteByte(0);
}

void TScanBitWriter::WriteWordSlowly(uint64_t Word)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        WriteStuffed(static_cast<uint8_t>(Word >> shift));
}

void TScanBitWriter::FinishScan(const TBits& Bits)
{
    // With 13 bits held, pad is 3 and the bytes at shifts 8 and 0 go out; with none held, no byte
    // does.
    const int used = 64 - Bits.Free;
    const int pad = (8 - used % 8) % 8;
    const uint64_t padded = (Bits.Buffer << pad) | ((uint64_t{1} << pad) - 1);
    for (int shift = used + pad - 8; shift >= 0; shift -= 8)
        WriteStuffed(static_cast<uint8_t>(padded >> shift));
}

void TScanBitWriter::WriteMarker(uint8_t Code)
{
    // A marker's 0xFF must not get the stuffed zero, so both bytes bypass WriteStuffed.
    WriteByte(0xFF);
    WriteByte(Code);
    Sync();
}

void TScanBitWriter::EndDestination()
{
    Sync();
    (*Info->dest->term_destination)(Info);
    // The destination may have moved its buffer: what it holds now is where any later byte would go.
    Next = Info->dest->next_output_byte;
    Room = Info->dest->free_in_buffer;
}

bool CodesEverySymbol(const THuffmanCodes& Dc, const THuffmanCodes& Ac)
{
    for (size_t size = 0; size <= kMaxDcBits; ++size)
        if (Dc.Entry[size] == 0)
            return false;
    if (Ac.Entry[kEndOfBlock] == 0 || Ac.Entry[kSixteenZeros] == 0)
        return false;
    for (size_t run = 0; run < 16; ++run)
        for (size_t size = 1; size <= kMaxAcBits; ++size)
            if (Ac.Entry[run << 4 | size] == 0)
                return false;
    return true;
}

void EncodeBlock(TScanBitWriter& Out, TScanBitWriter::TBits& Bits, const TBlockCoefficients& Block, int32_t& LastDc,
                 const THuffmanCodes& Dc, const THuffmanCodes& Ac)
{
    // Kept in registers while the block is coded: no byte the writer stores can change it.
    TScanBitWriter::TBits bits = Bits;
    const TCodedValue dc = CodedValue(Block.Values[0] - LastDc);
    LastDc = Block.Values[0];
    PutCoded(Out, bits, Dc.Entry[static_cast<size_t>(dc.Size)], dc.Bits);
    // Only the coefficients that are not zero are visited, each after the run of zeros before it.
    uint64_t left = Block.NonZero & ~uint64_t{1};
    size_t previous = 0;
    while (left != 0) {
        const auto k = static_cast<size_t>(std::countr_zero(left));
        left &= left - 1;
        size_t run = k - previous - 1;
        previous = k;
        // A value at k = 20 after previous = 0 has run 19: one sixteen-zeros symbol, then the
        // value's own symbol with run 3.
        if (run > 15) [[unlikely]] {
            do {
                PutCoded(Out, bits, Ac.Entry[kSixteenZeros], 0);
                run -= 16;
            } while (run > 15);
        }
        const size_t at = kZigzag[k];
        PutCoded(Out, bits, Ac.Entry[run << 4 | Block.Size[at]], Block.Bits[at]);
    }
    // A value in the last place already ends the block, so no end-of-block symbol follows it.
    if (previous != 63)
        PutCoded(Out, bits, Ac.Entry[kEndOfBlock], 0);
    Bits = bits;
}

} // namespace qm::jpeg

#include "codecs/jpeg/jpeg_huffman_writer.h"

#include "codecs/jpeg/jpeg_format.h"

#include <bit>
#include <cstdlib>

namespace qm::jpeg {

namespace {

constexpr uint8_t kEndOfBlock = 0x00;
constexpr uint8_t kSixteenZeros = 0xF0;

// True when one of the word's four bytes is 0xFF (a zero byte of its complement).
constexpr bool HasFFByte(uint32_t Word)
{
    const uint32_t inverse = ~Word;
    return ((inverse - 0x01010101U) & ~inverse & 0x80808080U) != 0;
}

// A coefficient's magnitude category and the bits that follow its code: the value itself when positive, its
// one's complement when negative, in Size bits.
struct TMagnitude
{
    int Size;
    uint32_t Bits;
};

TMagnitude Magnitude(int32_t Value)
{
    const auto size = static_cast<int>(std::bit_width(static_cast<uint32_t>(std::abs(Value))));
    const int32_t bits = Value < 0 ? Value - 1 : Value;
    return {size, static_cast<uint32_t>(bits) & ((1U << size) - 1U)};
}

// The symbol's code followed by the magnitude's bits, in one write; false when the table has no such code.
bool PutCoded(TScanBitWriter& Out, const THuffmanCodes& Table, unsigned Symbol, const TMagnitude& M)
{
    const int length = Table.Length[Symbol];
    if (length == 0)
        return false;
    Out.Put((static_cast<uint32_t>(Table.Code[Symbol]) << M.Size) | M.Bits, length + M.Size);
    return true;
}

} // namespace

bool MakeHuffmanCodes(const JHUFF_TBL& Table, THuffmanCodes& Codes)
{
    Codes = {};
    std::array<uint8_t, 256> lengths{};
    int count = 0;
    for (int length = 1; length <= 16; ++length)
        for (int i = 0; i < Table.bits[length]; ++i) {
            if (count == 256)
                return false;
            lengths[count++] = static_cast<uint8_t>(length);
        }
    uint32_t code = 0;
    int length = 1;
    for (int p = 0; p < count; ++p) {
        while (lengths[p] > length) {
            code <<= 1;
            ++length;
        }
        const uint8_t symbol = Table.huffval[p];
        if (Codes.Length[symbol] != 0)
            return false;
        Codes.Code[symbol] = static_cast<uint16_t>(code++);
        Codes.Length[symbol] = static_cast<uint8_t>(length);
        // A length's all-ones code stays unused, so that no code is a run of ones.
        if (code >= (1U << length))
            return false;
    }
    return true;
}

TScanBitWriter::TScanBitWriter(j_compress_ptr Info)
    : Info(Info), Next(Info->dest->next_output_byte), Free(Info->dest->free_in_buffer)
{
}

void TScanBitWriter::Sync()
{
    Info->dest->next_output_byte = Next;
    Info->dest->free_in_buffer = Free;
}

void TScanBitWriter::WriteByte(uint8_t Byte)
{
    *Next++ = Byte;
    if (--Free == 0) {
        Sync();
        (*Info->dest->empty_output_buffer)(Info);
        Next = Info->dest->next_output_byte;
        Free = Info->dest->free_in_buffer;
    }
}

void TScanBitWriter::WriteWord(uint32_t Word)
{
    if (Free > 4 && !HasFFByte(Word)) {
        Next[0] = static_cast<JOCTET>(Word >> 24);
        Next[1] = static_cast<JOCTET>(Word >> 16);
        Next[2] = static_cast<JOCTET>(Word >> 8);
        Next[3] = static_cast<JOCTET>(Word);
        Next += 4;
        Free -= 4;
        return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<uint8_t>(Word >> shift);
        WriteByte(byte);
        if (byte == 0xFF)
            WriteByte(0);
    }
}

void TScanBitWriter::FinishScan()
{
    Put(0x7F, 7);
    while (PendingCount >= 8) {
        PendingCount -= 8;
        const auto byte = static_cast<uint8_t>(Pending >> PendingCount);
        WriteByte(byte);
        if (byte == 0xFF)
            WriteByte(0);
    }
    PendingCount = 0;
}

void TScanBitWriter::WriteMarker(uint8_t Code)
{
    WriteByte(0xFF);
    WriteByte(Code);
    Sync();
}

bool EncodeBlock(TScanBitWriter& Out, const int16_t* Block, int32_t& LastDc, const THuffmanCodes& Dc,
                 const THuffmanCodes& Ac)
{
    const TMagnitude dc = Magnitude(Block[0] - LastDc);
    LastDc = Block[0];
    if (!PutCoded(Out, Dc, static_cast<unsigned>(dc.Size), dc))
        return false;
    unsigned run = 0;
    for (int k = 1; k < 64; ++k) {
        const int32_t value = Block[kZigzag[k]];
        if (value == 0) {
            ++run;
            continue;
        }
        for (; run > 15; run -= 16)
            if (!PutCoded(Out, Ac, kSixteenZeros, {0, 0}))
                return false;
        const TMagnitude m = Magnitude(value);
        if (!PutCoded(Out, Ac, (run << 4) | static_cast<unsigned>(m.Size), m))
            return false;
        run = 0;
    }
    return run == 0 || PutCoded(Out, Ac, kEndOfBlock, {0, 0});
}

} // namespace qm::jpeg

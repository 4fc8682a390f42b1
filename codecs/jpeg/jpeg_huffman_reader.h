// The entropy decoding of a baseline scan: the data's bits read through the decompressor's source manager, with
// the stuffed zeros after 0xFF bytes removed and the marker that ends the data noticed, and each block's
// coefficients decoded with the scan's Huffman tables and multiplied by the quantisation table.
//
// The reading is strict where the library is lenient: a code no table has, a coefficient past the block's end, a
// bit wanted from beyond the data's end. The library decodes such data its own way (with a warning, or silently);
// here they only report that the scan is not clean, so that its caller can hand the scan back to the library.
#pragma once

#include "codecs/jpeg/jpeg_format.h"
#include "codecs/jpeg/jpeg_library.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qm::jpeg {

// Count bits of data (1 to 15) as a coefficient's value: the format keeps negatives in one's complement.
constexpr int32_t Extend(int32_t Bits, int Count)
{
    return Bits < (1 << (Count - 1)) ? Bits - (1 << Count) + 1 : Bits;
}

// A table ready for decoding. Codes short enough are found by one look-up of the next bits of data (kDcBits of them
// for a DC table, kAcBits for an AC table); longer ones by their lengths' ranges, as the format's canonical codes
// allow.
class THuffmanDecoder
{
public:
    static constexpr int kDcBits = 9;
    static constexpr int kAcBits = 12;

    // A look-up entry. The low 6 bits hold the bits to take first (0 where no code fits the look-up), so that a
    // shift of the buffer by the entry (which the processor takes modulo 64) takes them without masking.
    //
    // DC entries (32 bits): kWhole when the difference's value bits fit too (then the difference sits from
    // kDcValueShift); otherwise the code's symbol sits from kSymbolShift.
    //
    // AC entries: kWhole when a first coefficient fits whole: its run of zeros before it from kRunShift, its value
    // from kValueShift (the run of 16 zeros is a zero after a run of 15). Then, when the bits after it hold another
    // whole coefficient, kSecond with that one's bits (from kSecondLengthShift), run and value; or, when they hold
    // the end of block, kEndAfter with its bits. kEnd alone: the entry is the end of block (or any other symbol
    // without value bits but the run of 16, which the library takes for one). Neither: the code's symbol, its value
    // bits still to come.
    static constexpr uint64_t kLengthMask = 0x3F;
    static constexpr uint64_t kWhole = 1U << 6;
    static constexpr uint64_t kSecond = 1U << 7;
    static constexpr uint64_t kEndAfter = 1U << 8;
    static constexpr uint64_t kEnd = 1U << 9;
    static constexpr int kSecondLengthShift = 10;
    static constexpr int kSymbolShift = 16;
    static constexpr int kDcValueShift = 16;
    static constexpr int kRunShift = 16;
    static constexpr int kSecondRunShift = 20;
    static constexpr int kValueShift = 32;
    static constexpr int kSecondValueShift = 48;

    // Built from the library's table as the library builds it; false for a table the library refuses (counts past
    // 256 codes, codes overrunning their lengths, a DC symbol above 15).
    bool Build(const JHUFF_TBL& Table, bool Dc);

    uint32_t LookupDc(uint32_t Bits) const { return FDc[Bits]; }
    uint64_t LookupAc(uint32_t Bits) const { return FAc[Bits]; }
    // The symbol of a code longer than the look-up, from the next 16 bits of data (first bit highest), and its
    // length; length 0 when no code of up to 16 bits matches.
    uint8_t DecodeLong(uint32_t Next16, int& Length) const { return FirstSymbol(Next16, 16, Length); }

private:
    // The symbol whose code starts the Bits-bit window Window (first bit highest) and its length; length 0 when no
    // code of up to Bits bits does.
    uint8_t FirstSymbol(uint32_t Window, int Bits, int& Length) const
    {
        for (int l = 1; l <= Bits; ++l) {
            const auto code = static_cast<int32_t>(Window >> (Bits - l));
            if (code <= FMaxCode[static_cast<size_t>(l)]) {
                Length = l;
                return FValues[static_cast<size_t>(code + FOffset[static_cast<size_t>(l)])];
            }
        }
        Length = 0;
        return 0;
    }
    // The symbol whose code starts the low Bits bits of Window (no more than the look-up's), and its value when its
    // value bits fit in them too
    // (a DC symbol is the value's size; an AC symbol's low 4 bits are).
    struct TCoded
    {
        int CodeLength = 0; // 0: no code of up to Bits bits
        uint8_t Symbol = 0;
        bool Fits = false;
        int Length = 0; // code and value bits
        int32_t Value = 0;
    };
    TCoded FirstCoded(uint32_t Window, int Bits, bool Dc) const;
    uint32_t DcEntry(uint32_t Window) const;
    uint64_t AcEntry(uint32_t Window) const;

    std::vector<uint32_t> FDc;
    std::vector<uint64_t> FAc;
    std::vector<uint16_t> FFirst;       // while building: each look-up window's first code length and symbol
    std::array<int32_t, 18> FMaxCode{}; // the largest code of each length, -1 for none
    std::array<int32_t, 18> FOffset{};  // the index of a length's first value less its first code
    std::array<uint8_t, 256> FValues{};
};

// The next bits of a scan's data and where its bytes stand: a value type, so that a block's decoding keeps it in
// registers.
struct TBitWindow
{
    uint64_t Buffer = 0; // the first Bits bits are the data's next bits, the first of them highest
    int Bits = 0;
    const uint8_t* Next = nullptr;
    const uint8_t* End = nullptr;
    const uint8_t* QuickEnd = nullptr; // End, or where the data's marker was met: nothing after it is data

    // Tops the buffer up from 8 bytes of data when they hold no 0xFF; false when that cannot be done here.
    bool FillQuickly()
    {
        if (QuickEnd - Next < 8)
            return false;
        uint64_t word;
        std::memcpy(&word, Next, 8);
        word = __builtin_bswap64(word);
        if (HasFFByte(word))
            return false;
        // The whole bytes that fit are taken; the bits of the next byte that also land in the buffer are that
        // byte's own, so taking it later puts the same bits there again.
        Buffer |= word >> Bits;
        Next += (63 - Bits) >> 3;
        Bits |= 56;
        return true;
    }
    uint32_t Peek(int Count) const { return static_cast<uint32_t>(Buffer >> (64 - Count)); }
    void Skip(int Count)
    {
        Buffer <<= Count;
        Bits -= Count;
    }
    // Skips the bits a look-up entry's low 6 bits count.
    void SkipEntry(uint64_t Entry)
    {
        Buffer <<= Entry & 63;
        Bits -= static_cast<int>(Entry & 63);
    }
    // The next Count bits (1 to 15) as a coefficient's value.
    int32_t Value(int Count)
    {
        const auto bits = static_cast<int32_t>(Peek(Count));
        Skip(Count);
        return Extend(bits, Count);
    }
};

// The scan's data bits, read 64 at a time where the data allows. Bits past a marker read as zeros, counted, so
// that a decode which took any of them can be told from one that did not.
class TScanBitReader
{
public:
    explicit TScanBitReader(j_decompress_ptr Info);
    TScanBitReader(const TScanBitReader&) = delete;
    TScanBitReader& operator=(const TScanBitReader&) = delete;
    // Hands the unread bytes back to the source manager.
    ~TScanBitReader();

    // The window between blocks; a block's decoding works on a copy and puts it back.
    TBitWindow Window;

    // At least 32 bits ready in W.
    void Fill(TBitWindow& W)
    {
        if (W.Bits < 32 && !W.FillQuickly()) [[unlikely]]
            W = FillSlowly(W);
    }
    // True when the decoding has taken bits from past the data's end.
    bool Overrun() const { return Window.Bits < FZeroBits; }
    // At the end of an interval or of the scan: true when what is left of the data is the last byte's padding and
    // then a marker, whose code is then Code (fill bytes 0xFF before it are skipped); the reader then starts afresh
    // after it.
    bool EndAtMarker(uint8_t& Code);

private:
    TBitWindow FillSlowly(TBitWindow W);
    int NextByte(TBitWindow& W);
    static void Append(TBitWindow& W, uint8_t Byte);

    j_decompress_ptr Info;
    int FZeroBits = 0; // the zero bits after a marker at the end of the buffer's bits
    int FMarker = -1;  // the code of the marker that ended the data, -1 before it
};

struct TBlockTables
{
    const THuffmanDecoder* Dc;
    const THuffmanDecoder* Ac;
    const uint16_t* Steps; // the quantisation steps in zigzag order
};

enum class TBlockTerms
{
    NotClean, // the data is not clean (see above)
    DcOnly,   // only the DC term was coded
    AcTerms,  // AC terms were coded too
};

// One block's coefficients, decoded into the block (which must be all zeros) in natural order, each times its
// quantisation step in 16-bit arithmetic; Predictor is the component's last DC value.
using TBlockDecoder = TBlockTerms (*)(TScanBitReader& Reader, const TBlockTables& Tables, int32_t& Predictor,
                                      int16_t* Block);

// The block decoder for this processor: built twice, for the baseline processor and for one with BMI2's shifts
// (which shorten the chain from one code to the next), and chosen at run time.
// KeepAc false gives one that decodes the AC terms without keeping them (the block holds only its DC term), for
// blocks of which only that is used.
TBlockDecoder BlockDecoder(bool KeepAc = true);

} // namespace qm::jpeg

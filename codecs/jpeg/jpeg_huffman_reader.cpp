#include "codecs/jpeg/jpeg_huffman_reader.h"

#include "codecs/jpeg/jpeg_vector_kernels.h"
#include "platform/base/cpu_features.h"

#include <algorithm>

namespace qm::jpeg {

namespace {

// The lower 16 bits of Value times Step, as the library's vector loops multiply.
int16_t Dequantised(int32_t Value, uint16_t Step)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(Value) * Step));
}

} // namespace

bool THuffmanDecoder::Build(const JHUFF_TBL& Table, bool Dc)
{
    // The codes' lengths in symbol order, then the canonical codes themselves.
    std::array<uint8_t, 257> lengths{};
    std::array<uint32_t, 256> codes{};
    size_t count = 0;
    for (int l = 1; l <= 16; ++l) {
        const size_t n = Table.bits[l];
        if (count + n > 256)
            return false;
        for (size_t i = 0; i < n; ++i)
            lengths[count++] = static_cast<uint8_t>(l);
    }
    uint32_t code = 0;
    size_t p = 0;
    for (int l = lengths[0]; lengths[p] != 0; ++l) {
        while (lengths[p] == l)
            codes[p++] = code++;
        // A length's codes may not run past its space (the all-ones code is never a code).
        if (code >= (1U << l))
            return false;
        code <<= 1;
    }
    if (Dc)
        for (size_t i = 0; i < count; ++i)
            if (Table.huffval[i] > 15)
                return false;

    p = 0;
    for (int l = 1; l <= 16; ++l) {
        const size_t n = Table.bits[l];
        FMaxCode[static_cast<size_t>(l)] = -1;
        if (n != 0) {
            FOffset[static_cast<size_t>(l)] = static_cast<int32_t>(p) - static_cast<int32_t>(codes[p]);
            p += n;
            FMaxCode[static_cast<size_t>(l)] = static_cast<int32_t>(codes[p - 1]);
        }
    }
    std::memcpy(FValues.data(), Table.huffval, count);

    // Each window's first code and symbol, filled code by code; the look-ups are made from it.
    const int lookupBits = Dc ? kDcBits : kAcBits;
    FFirst.assign(1U << lookupBits, 0);
    for (size_t i = 0; i < count; ++i) {
        const int spare = lookupBits - lengths[i];
        if (spare < 0)
            continue;
        const uint16_t entry = static_cast<uint16_t>(lengths[i] << 8 | FValues[i]);
        std::fill_n(FFirst.begin() + (codes[i] << spare), 1U << spare, entry);
    }
    if (Dc) {
        FDc.resize(1U << kDcBits);
        for (uint32_t window = 0; window < FDc.size(); ++window)
            FDc[window] = DcEntry(window);
    } else {
        FAc.resize(1U << kAcBits);
        for (uint32_t window = 0; window < FAc.size(); ++window)
            FAc[window] = AcEntry(window);
    }
    FFirst.clear();
    return true;
}

THuffmanDecoder::TCoded THuffmanDecoder::FirstCoded(uint32_t Window, int Bits, bool Dc) const
{
    TCoded coded;
    const uint32_t bits = Window & ((1U << Bits) - 1);
    const int lookupBits = Dc ? kDcBits : kAcBits;
    const uint16_t first = FFirst[bits << (lookupBits - Bits)];
    coded.CodeLength = first >> 8 <= Bits ? first >> 8 : 0;
    coded.Symbol = static_cast<uint8_t>(first);
    const int size = Dc ? coded.Symbol : coded.Symbol & 15;
    coded.Fits = coded.CodeLength != 0 && coded.CodeLength + size <= Bits;
    if (coded.Fits) {
        coded.Length = coded.CodeLength + size;
        const int spare = Bits - coded.Length;
        coded.Value = size == 0 ? 0 : Extend(static_cast<int32_t>((bits >> spare) & ((1U << size) - 1)), size);
    }
    return coded;
}

uint32_t THuffmanDecoder::DcEntry(uint32_t Window) const
{
    const TCoded coded = FirstCoded(Window, kDcBits, true);
    if (coded.CodeLength == 0)
        return 0;
    if (!coded.Fits)
        return static_cast<uint32_t>(coded.CodeLength) | static_cast<uint32_t>(coded.Symbol) << kSymbolShift;
    return static_cast<uint32_t>(coded.Length) | static_cast<uint32_t>(kWhole) |
           static_cast<uint32_t>(static_cast<uint16_t>(coded.Value)) << kDcValueShift;
}

uint64_t THuffmanDecoder::AcEntry(uint32_t Window) const
{
    const TCoded first = FirstCoded(Window, kAcBits, false);
    if (first.CodeLength == 0)
        return 0;
    const auto ends = [](const TCoded& C) { return (C.Symbol & 15) == 0 && C.Symbol >> 4 != 15; };
    if (ends(first))
        return static_cast<uint64_t>(first.CodeLength) | kEnd;
    if (!first.Fits)
        return static_cast<uint64_t>(first.CodeLength) | static_cast<uint64_t>(first.Symbol) << kSymbolShift;
    // A whole coefficient (the run of 16 zeros being a zero after a run of 15), and what its bits leave room for.
    uint64_t entry = static_cast<uint64_t>(first.Length) | kWhole |
                     static_cast<uint64_t>(first.Symbol >> 4) << kRunShift |
                     static_cast<uint64_t>(static_cast<uint16_t>(first.Value)) << kValueShift;
    const int rest = kAcBits - first.Length;
    if (rest == 0)
        return entry;
    const TCoded second = FirstCoded(Window, rest, false);
    if (second.CodeLength == 0)
        return entry;
    if (ends(second))
        return entry | kEndAfter | static_cast<uint64_t>(second.CodeLength) << kSecondLengthShift;
    if (second.Fits)
        entry |= kSecond | static_cast<uint64_t>(second.Length) << kSecondLengthShift |
                 static_cast<uint64_t>(second.Symbol >> 4) << kSecondRunShift |
                 static_cast<uint64_t>(static_cast<uint16_t>(second.Value)) << kSecondValueShift;
    return entry;
}

// ---------------------------------------------------------------------------------------------- bit reader

TScanBitReader::TScanBitReader(j_decompress_ptr Info) : Info(Info)
{
    Window.Next = Info->src->next_input_byte;
    Window.End = Window.Next + Info->src->bytes_in_buffer;
    Window.QuickEnd = Window.End;
}

TScanBitReader::~TScanBitReader()
{
    Info->src->next_input_byte = Window.Next;
    Info->src->bytes_in_buffer = static_cast<size_t>(Window.End - Window.Next);
}

// The next byte of the source, -1 when the source has none.
int TScanBitReader::NextByte(TBitWindow& W)
{
    if (W.Next == W.End) {
        jpeg_source_mgr& src = *Info->src;
        src.next_input_byte = W.End;
        src.bytes_in_buffer = 0;
        if (!src.fill_input_buffer(Info) || src.bytes_in_buffer == 0)
            return -1;
        W.Next = src.next_input_byte;
        W.End = W.Next + src.bytes_in_buffer;
        W.QuickEnd = FMarker >= 0 ? W.Next : W.End;
    }
    return *W.Next++;
}

void TScanBitReader::Append(TBitWindow& W, uint8_t Byte)
{
    // Bits below the buffer's count may hold a look-ahead of this very byte; they are cleared first so that the
    // zeros after a marker are zeros.
    W.Buffer = (W.Buffer & ~(~0ULL >> W.Bits)) | static_cast<uint64_t>(Byte) << (56 - W.Bits);
    W.Bits += 8;
}

TBitWindow TScanBitReader::FillSlowly(TBitWindow W)
{
    while (W.Bits <= 56) {
        if (FMarker >= 0) {
            Append(W, 0);
            FZeroBits += 8;
            continue;
        }
        int byte = NextByte(W);
        if (byte == 0xFF) {
            // Fill bytes may stand before a marker. A zero after 0xFF makes it data; after fill bytes too it is
            // not the format's, and the library reads it one way or another depending on how much its buffer
            // holds, so the data counts as ending there (not clean).
            int fills = 0;
            for (byte = NextByte(W); byte == 0xFF; byte = NextByte(W))
                ++fills;
            if (byte == 0 && fills == 0) {
                Append(W, 0xFF);
                continue;
            }
            FMarker = byte <= 0 ? 0 : byte;
            W.QuickEnd = W.Next;
            continue;
        }
        if (byte < 0) {
            FMarker = 0; // the source ended: no marker a scan may end at
            W.QuickEnd = W.Next;
            continue;
        }
        Append(W, static_cast<uint8_t>(byte));
    }
    return W;
}

bool TScanBitReader::EndAtMarker(uint8_t& Code)
{
    TBitWindow& w = Window;
    const int realBits = w.Bits - (FMarker >= 0 ? FZeroBits : 0);
    if (realBits >= 8 || realBits < 0)
        return false;
    if (FMarker < 0) {
        // The data's next bytes: fill bytes and a marker, nothing else.
        int byte = NextByte(w);
        if (byte != 0xFF)
            return false;
        do
            byte = NextByte(w);
        while (byte == 0xFF);
        FMarker = byte <= 0 ? 0 : byte;
    }
    Code = static_cast<uint8_t>(FMarker);
    const bool marker = FMarker != 0;
    w.Buffer = 0;
    w.Bits = 0;
    w.QuickEnd = w.End;
    FZeroBits = 0;
    FMarker = -1;
    return marker;
}

// --------------------------------------------------------------------------------------------------- blocks

namespace {

// The coefficient of an entry's field at Shift (16-bit value) stored at K after its Run of zeros; false past the
// block's end.
template <bool KeepAc>
[[gnu::always_inline]] inline bool Store(int& K, int Run, uint64_t Value, const uint16_t* Steps, int16_t* Block)
{
    K += Run;
    // A run of 16 zeros past the end ends the block, as the library reads it; a coefficient there is not clean.
    if (K > 63)
        return static_cast<int16_t>(Value) == 0;
    if constexpr (KeepAc)
        Block[kZigzag[static_cast<size_t>(K)]] = Dequantised(static_cast<int16_t>(Value), Steps[K]);
    ++K;
    return true;
}

// KeepAc false decodes the AC terms without keeping them, for blocks of which only the DC term is used.
template <bool KeepAc>
[[gnu::always_inline]] inline TBlockTerms DecodeBlockBody(TScanBitReader& Reader, const TBlockTables& Tables,
                                                          int32_t& Predictor, int16_t* Block)
{
    using T = THuffmanDecoder;
    const uint16_t* steps = Tables.Steps;
    const THuffmanDecoder& ac = *Tables.Ac;
    TBitWindow w = Reader.Window;
    Reader.Fill(w);
    const uint32_t dc = Tables.Dc->LookupDc(w.Peek(T::kDcBits));
    int32_t difference = 0;
    if (dc & T::kWhole) {
        w.SkipEntry(dc);
        difference = static_cast<int16_t>(dc >> T::kDcValueShift);
    } else {
        int length = static_cast<int>(dc & T::kLengthMask);
        int size = static_cast<int>(dc >> T::kSymbolShift);
        if (length == 0) {
            size = Tables.Dc->DecodeLong(w.Peek(16), length);
            if (length == 0)
                return TBlockTerms::NotClean;
        }
        w.Skip(length);
        if (size != 0)
            difference = w.Value(size);
    }
    if (difference != 0) {
        Predictor += difference;
        // The library stops at a DC sum past the integer range; no sound file comes near it.
        if (Predictor > (1 << 30) || Predictor < -(1 << 30))
            return TBlockTerms::NotClean;
    }
    // A DC term whose product with its step leaves 16 bits is taken differently by the library's transforms of
    // different sizes; no sound file has one.
    const int32_t dcTerm = static_cast<int16_t>(Predictor) * steps[0];
    if (dcTerm != static_cast<int16_t>(dcTerm))
        return TBlockTerms::NotClean;
    Block[0] = static_cast<int16_t>(dcTerm);

    int k = 1;
    while (k < 64) {
        Reader.Fill(w);
        const uint64_t entry = ac.LookupAc(w.Peek(T::kAcBits));
        if (entry & T::kWhole) {
            w.SkipEntry(entry);
            if (!Store<KeepAc>(k, static_cast<int>(entry >> T::kRunShift) & 15, entry >> T::kValueShift, steps, Block))
                return TBlockTerms::NotClean;
            // What follows the coefficient in the look-up belongs to this block only while the block goes on.
            if (!(entry & (T::kSecond | T::kEndAfter)) || k > 63)
                continue;
            w.SkipEntry(entry >> T::kSecondLengthShift);
            if (entry & T::kEndAfter)
                break;
            if (!Store<KeepAc>(k, static_cast<int>(entry >> T::kSecondRunShift) & 15, entry >> T::kSecondValueShift,
                               steps, Block))
                return TBlockTerms::NotClean;
            continue;
        }
        int length = static_cast<int>(entry & T::kLengthMask);
        if (entry & T::kEnd) {
            w.Skip(length);
            break;
        }
        int symbol = static_cast<int>(entry >> T::kSymbolShift) & 0xFF;
        if (length == 0) {
            symbol = ac.DecodeLong(w.Peek(16), length);
            if (length == 0)
                return TBlockTerms::NotClean;
        }
        w.Skip(length);
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size == 0) {
            if (run != 15)
                break;
            k += 16;
            continue;
        }
        if (!Store<KeepAc>(k, run, static_cast<uint16_t>(w.Value(size)), steps, Block))
            return TBlockTerms::NotClean;
    }
    Reader.Window = w;
    return k > 1 ? TBlockTerms::AcTerms : TBlockTerms::DcOnly;
}

template <bool KeepAc>
TBlockTerms DecodeBlockPlain(TScanBitReader& Reader, const TBlockTables& Tables, int32_t& Predictor, int16_t* Block)
{
    return DecodeBlockBody<KeepAc>(Reader, Tables, Predictor, Block);
}

template <bool KeepAc>
[[gnu::target("bmi2")]] TBlockTerms DecodeBlockBmi2(TScanBitReader& Reader, const TBlockTables& Tables,
                                                    int32_t& Predictor, int16_t* Block)
{
    return DecodeBlockBody<KeepAc>(Reader, Tables, Predictor, Block);
}

} // namespace

TBlockDecoder BlockDecoder(bool KeepAc)
{
    if (UseVectorKernels() && CpuHasBmi2())
        return KeepAc ? DecodeBlockBmi2<true> : DecodeBlockBmi2<false>;
    return KeepAc ? DecodeBlockPlain<true> : DecodeBlockPlain<false>;
}

} // namespace qm::jpeg

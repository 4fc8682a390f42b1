#include "codecs/jpeg/jpeg_huffman_reader.h"

#include "codecs/jpeg/jpeg_vector_kernels.h"
#include "platform/base/cpu_features.h"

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

    FLookup.fill(0);
    for (size_t i = 0; i < count; ++i) {
        const int length = lengths[i];
        if (length > kLookupBits)
            continue;
        const uint8_t symbol = FValues[i];
        const int spare = kLookupBits - length;
        const uint32_t first = codes[i] << spare;
        for (uint32_t bits = 0; bits < (1U << spare); ++bits) {
            uint32_t entry = static_cast<uint32_t>(length) | static_cast<uint32_t>(symbol) << kSymbolShift;
            const int run = symbol >> 4;
            const int size = symbol & 15;
            if (Dc && length + size <= kLookupBits) {
                // A DC difference whole: its bits taken, its value ready.
                const int32_t value = size == 0 ? 0 : Extend(static_cast<int32_t>(bits >> (spare - size)), size);
                entry = static_cast<uint32_t>(length + size) | kWhole |
                        static_cast<uint32_t>(static_cast<uint16_t>(value)) << kValueShift;
            } else if (!Dc && size == 0) {
                // The run of 16 zeros is a whole entry writing a zero at the run's end; any other symbol without
                // value bits ends the block, as the library reads them.
                entry = run == 15 ? static_cast<uint32_t>(length) | kWhole | 15U << kSymbolShift
                                  : static_cast<uint32_t>(length) | kEnd;
            } else if (!Dc && length + size <= kLookupBits) {
                const auto valueBits = static_cast<int32_t>(bits >> (spare - size));
                const auto value = static_cast<uint16_t>(Extend(valueBits, size));
                entry = static_cast<uint32_t>(length + size) | kWhole | static_cast<uint32_t>(run) << kSymbolShift |
                        static_cast<uint32_t>(value) << kValueShift;
            }
            FLookup[first | bits] = entry;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------- bit reader

TScanBitReader::TScanBitReader(j_decompress_ptr Info) : Info(Info)
{
    Window.Next = Info->src->next_input_byte;
    Window.End = Window.Next + Info->src->bytes_in_buffer;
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
            // Fill bytes may stand before a marker; a zero after them makes the 0xFF data.
            do
                byte = NextByte(W);
            while (byte == 0xFF);
            if (byte == 0) {
                Append(W, 0xFF);
                continue;
            }
            FMarker = byte < 0 ? 0 : byte;
            continue;
        }
        if (byte < 0) {
            FMarker = 0; // the source ended: no marker a scan may end at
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
    FZeroBits = 0;
    FMarker = -1;
    return marker;
}

// --------------------------------------------------------------------------------------------------- blocks

namespace {

[[gnu::always_inline]] inline TBlockTerms DecodeBlockBody(TScanBitReader& Reader, const TBlockTables& Tables,
                                                          int32_t& Predictor, int16_t* Block)
{
    constexpr int lookupBits = THuffmanDecoder::kLookupBits;
    const uint16_t* steps = Tables.Steps;
    const THuffmanDecoder& acTable = *Tables.Ac;
    TBitWindow w = Reader.Window;
    Reader.Fill(w);
    uint32_t entry = Tables.Dc->Lookup(w.Peek(lookupBits));
    int length = static_cast<int>(entry & THuffmanDecoder::kLengthMask);
    int size = static_cast<int>(entry >> THuffmanDecoder::kSymbolShift) & 0xFF;
    int32_t difference = 0;
    if (entry & THuffmanDecoder::kWhole) {
        w.SkipEntry(entry);
        difference = static_cast<int16_t>(entry >> THuffmanDecoder::kValueShift);
    } else {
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
    Block[0] = Dequantised(static_cast<int16_t>(Predictor), Tables.Steps[0]);

    bool acTerms = false;
    for (int k = 1; k < 64;) {
        Reader.Fill(w);
        entry = acTable.Lookup(w.Peek(lookupBits));
        if (entry & THuffmanDecoder::kWhole) {
            w.SkipEntry(entry);
            k += static_cast<int>(entry >> THuffmanDecoder::kSymbolShift) & 0xFF;
            if (k > 63)
                return TBlockTerms::NotClean;
            acTerms = true;
            Block[kZigzag[static_cast<size_t>(k)]] =
                Dequantised(static_cast<int16_t>(entry >> THuffmanDecoder::kValueShift), steps[k]);
            ++k;
            continue;
        }
        length = static_cast<int>(entry & THuffmanDecoder::kLengthMask);
        if (entry & THuffmanDecoder::kEnd) {
            w.Skip(length);
            break;
        }
        int symbol = static_cast<int>(entry >> THuffmanDecoder::kSymbolShift) & 0xFF;
        if (length == 0) {
            symbol = acTable.DecodeLong(w.Peek(16), length);
            if (length == 0)
                return TBlockTerms::NotClean;
        }
        w.Skip(length);
        const int run = symbol >> 4;
        size = symbol & 15;
        if (size == 0) {
            if (run != 15)
                break;
            k += 16;
            continue;
        }
        k += run;
        if (k > 63)
            return TBlockTerms::NotClean;
        acTerms = true;
        Block[kZigzag[static_cast<size_t>(k)]] = Dequantised(w.Value(size), steps[k]);
        ++k;
    }
    Reader.Window = w;
    return acTerms ? TBlockTerms::AcTerms : TBlockTerms::DcOnly;
}

TBlockTerms DecodeBlockPlain(TScanBitReader& Reader, const TBlockTables& Tables, int32_t& Predictor, int16_t* Block)
{
    return DecodeBlockBody(Reader, Tables, Predictor, Block);
}

[[gnu::target("bmi2")]] TBlockTerms DecodeBlockBmi2(TScanBitReader& Reader, const TBlockTables& Tables,
                                                    int32_t& Predictor, int16_t* Block)
{
    return DecodeBlockBody(Reader, Tables, Predictor, Block);
}

} // namespace

TBlockDecoder BlockDecoder()
{
    return UseVectorKernels() && CpuHasBmi2() ? DecodeBlockBmi2 : DecodeBlockPlain;
}

} // namespace qm::jpeg

// Fuzzes the fax decoders and the TIFF LZW decoder with arbitrary data and row widths.
//
// Input: byte 0 chooses the decoder (bits 0-2: modified Huffman, Group 3 one-dimensional, two-dimensional with
// fill bits, two-dimensional without (Group 4), LZW), bit 3 fill order 2. Bytes 1 and 2 give the width in
// pixels (LZW: the row length in bytes), byte 3 the number of rows. The rest is the strip.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "codecs/compression/ccitt_fax.h"
#include "codecs/compression/tiff_lzw.h"
#include "fuzz/fuzz_support.h"

namespace {

void DecodeFax(int32_t Kind, std::span<const uint8_t> Strip, int32_t Width, int32_t Rows, int32_t FillOrder)
{
    const int32_t size = static_cast<int32_t>(Strip.size());
    // Exactly one row and one reference row, so that the sanitizers see any write past them.
    std::vector<uint8_t> row(static_cast<size_t>((Width + 7) / 8));
    std::vector<uint8_t> reference(row.size(), 0xFF);
    int64_t bit = 0;
    int32_t offset = 0;
    for (int32_t y = 0; y < Rows; ++y) {
        if (Kind == 0) {
            offset += CCITTHuffmanGetLine(row.data(), Strip.data() + offset, size - offset, Width, FillOrder);
            qm::fuzz::Require(offset >= 0 && offset <= size);
            continue;
        }
        const int64_t before = bit;
        if (Kind == 1)
            bit = CCITTHuffmanGetLineAt(row.data(), Strip.data(), size, Width, bit, FillOrder);
        else
            bit = CCITT3_2D_GetLine(row.data(), Strip.data(), size, Width, reference.data(), bit, FillOrder, Kind == 2);
        qm::fuzz::Require(bit >= before && bit <= int64_t{size} * 8);
    }
}

void DecodeLzw(std::span<const uint8_t> Strip, int32_t RowLength, int32_t Rows, int32_t FillOrder)
{
    // The decoder reads the strip in place; give it a copy of exactly the strip's size.
    std::vector<uint8_t> strip(Strip.begin(), Strip.end());
    uint8_t empty = 0;
    void* data = strip.empty() ? static_cast<void*>(&empty) : strip.data();
    void* id = nullptr;
    for (int32_t y = 0; y < Rows; ++y) {
        const auto* out = static_cast<const uint8_t*>(
            TIFFLZWDecompress(data, static_cast<int32_t>(strip.size()), RowLength, id, FillOrder));
        if (out == nullptr)
            break;
        // Touch the whole row, so that a row shorter than promised shows.
        volatile uint8_t sum = 0;
        for (int32_t i = 0; i < RowLength; ++i)
            sum = static_cast<uint8_t>(sum + out[i]);
    }
    TIFFLZWDecompress(nullptr, 0, 0, id, FillOrder);
    qm::fuzz::Require(id == nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CVInitialize_tifccitt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 4, size_t{1} << 16))
        return 0;
    CVInitialize_tifccitt();
    const int32_t kind = data[0] & 7;
    const int32_t fillOrder = (data[0] & 8) != 0 ? 2 : 1;
    const int32_t width = std::max(1, (data[1] << 8 | data[2]) & 0x3FFF);
    const int32_t rows = std::max(1, int32_t{data[3]});
    const std::span<const uint8_t> strip(data + 4, size - 4);
    if (kind <= 3)
        DecodeFax(kind, strip, width, rows, fillOrder);
    else
        DecodeLzw(strip, width, rows, fillOrder);
    return 0;
}

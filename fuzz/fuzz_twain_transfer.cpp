// Fuzzes what a TWAIN source hands over unchecked: capability containers read into value lists, and strips of a
// buffered transfer copied into a bitmap. Neither may read past the block or the buffer, nor write past the
// bitmap; a container read whole holds no more items than its block, and a list read from it holds them all.
//
// Input: records one after another; a record's first byte chooses its kind by its low bit.
// Container (0): ConType as 2 bytes little-endian, a byte whose low bit asks for a resolution, the block's length
// as 2 bytes and that many bytes (fewer where the input ends).
// Strip (1): a byte of flags (bit 1: native pixel format; bits 2-4: the depth, of 1, 8, 16, 24, 48, 4, 32 and 0;
// bit 5: a bitmap in another format than the depth calls for), the bitmap's width and height as a byte each,
// the record's Compression (2 bytes), BytesPerRow, Columns, Rows, XOffset, YOffset and BytesWritten (4 bytes
// each), then the buffer's length as 2 bytes and that many bytes.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "core/bitmap/bitmap.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/record_reader.h"
#include "io/acquire/twain_negotiation.h"
#include "io/acquire/twain_transfer.h"
#include "platform/base/movable_blocks.h"

namespace {

using qm::fuzz::Require;
using namespace qm::twain;

using TReader = qm::fuzz::TRecordReader;

// The fewest bytes a block holds for what was read from it: its fixed part and its items, at their width.
size_t LeastBlockSize(const TContainer& C)
{
    const size_t width = C.ItemType == TWTY_INT8 || C.ItemType == TWTY_UINT8                                ? 1
                         : C.ItemType == TWTY_INT16 || C.ItemType == TWTY_UINT16 || C.ItemType == TWTY_BOOL ? 2
                                                                                                            : 4;
    switch (C.ConType) {
    case TWON_ONEVALUE:
        return 2 + width;
    case TWON_ARRAY:
        return 6 + C.Items.size() * width;
    case TWON_ENUMERATION:
        return 14 + C.Items.size() * width;
    default:
        return 22;
    }
}

void ReadContainerRecord(TReader& In)
{
    const auto conType = static_cast<uint16_t>(In.Word(2));
    const bool resolution = (In.Byte() & 1) != 0;
    std::vector<uint8_t> bytes = In.Copy(In.Word(2));
    const size_t blockSize = bytes.size();
    const TCVTWContainer container(conType, qm::AdoptBlock(std::move(bytes)));
    const std::optional<TContainer> read = container.Read();
    if (read)
        Require(LeastBlockSize(*read) <= blockSize); // nothing read past the block
    Require(container.Text().size() <= blockSize);
    TCVIntegerList ints;
    TCVDoubleList doubles;
    const bool intsRead = CVTW_ContainerToIntegers(container, ints);
    const bool doublesRead = CVTW_ContainerToDoubles(container, resolution ? ICAP_XRESOLUTION : ICAP_CONTRAST, doubles);
    // The lists take exactly the containers that read whole (doubles no empty enumeration).
    Require(intsRead == read.has_value());
    Require(doublesRead == (read && !(read->ConType == TWON_ENUMERATION && read->Items.empty())));
    if (intsRead && (read->ConType == TWON_ARRAY || read->ConType == TWON_ENUMERATION))
        Require(static_cast<size_t>(ints.GetCount()) == read->Items.size());
}

void CopyStripRecord(TReader& In, uint8_t Kind)
{
    static constexpr int32_t kDepths[8] = {1, 8, 16, 24, 48, 4, 32, 0};
    const bool native = (Kind & 2) != 0;
    const int32_t depth = kDepths[(Kind >> 2) & 7];
    const bool otherFormat = (Kind & 0x20) != 0;
    const int32_t width = In.Byte();
    const int32_t height = In.Byte();
    TImageMemXfer strip;
    strip.Compression = static_cast<uint16_t>(In.Word(2));
    strip.BytesPerRow = In.Word(4);
    strip.Columns = In.Word(4);
    strip.Rows = In.Word(4);
    strip.XOffset = In.Word(4);
    strip.YOffset = In.Word(4);
    strip.BytesWritten = In.Word(4);
    const std::vector<uint8_t> memory = In.Copy(In.Word(2));
    const TCVPixelFormat format = depth == 1    ? cv1g
                                  : !native     ? cv24RGB
                                  : depth == 8  ? cv8g
                                  : depth == 16 ? cv16g
                                  : depth == 48 ? cv48RGB
                                                : cv24RGB;
    TCVBitmap bitmap;
    if (width == 0 || height == 0 || !bitmap.Allocate(width, height, otherFormat ? cv8g : format))
        return;
    CVTW_CopyStrip(native, depth, strip, memory, bitmap);
    Require(bitmap.GetWidth() == width && bitmap.GetHeight() == height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    TReader in(data, size);
    while (!in.AtEnd()) {
        const uint8_t kind = in.Byte();
        if ((kind & 1) == 0)
            ReadContainerRecord(in);
        else
            CopyStripRecord(in, kind);
    }
    return 0;
}

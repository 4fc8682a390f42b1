// Fuzzes the raw bitmap block reader with arbitrary bytes, from a buffer and from a stream over the same bytes.
// Both readers must agree, and what reads must write a block that reads back and writes again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/raw_block.h"
#include "fuzz/fuzz_support.h"

namespace {

using qm::fuzz::Require;

// The reader refuses rows the input does not hold, so no picture outgrows the input; the cap only keeps long
// runs with large inputs fast.
constexpr int64_t kMaxPixels = int64_t{1} << 20;

std::vector<uint8_t> Save(TCVBitmap& picture)
{
    std::vector<uint8_t> block(static_cast<size_t>(picture.CalcRAWSize()));
    Require(picture.SaveRAWToBufferOrStream(block, nullptr));
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    const std::span<const uint8_t> input(data, size);
    if (const auto header = qm::ReadRawBlockHeader(input);
        header && int64_t{header->Width} * header->Height > kMaxPixels)
        return 0;

    TCVBitmap fromBuffer;
    const bool read = fromBuffer.LoadRAWFromBufferOrStream(input, nullptr);
    TCVMemStream stream(data, static_cast<int32_t>(size));
    TCVBitmap fromStream;
    Require(fromStream.LoadRAWFromBufferOrStream({}, &stream) == read);
    if (!read) {
        Require(fromBuffer.IsEmpty() && fromStream.IsEmpty());
        return 0;
    }

    const std::vector<uint8_t> block = Save(fromBuffer);
    Require(Save(fromStream) == block);
    Require(stream.GetPosition() <= static_cast<int64_t>(size));
    TCVBitmap back;
    Require(back.LoadRAWFromBufferOrStream(block, nullptr));
    Require(Save(back) == block);
    return 0;
}

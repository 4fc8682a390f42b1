// Fuzzes the I/O parameters' stream reader with arbitrary bytes: it may only end with the stream's read error,
// never crash or read past its input, and whatever it reads must write back to a stream that reads again to the
// same bytes.
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/exceptions.h"

namespace {

using qm::fuzz::Require;

std::vector<uint8_t> Saved(TIOParamsVals& Params)
{
    TMemoryStream out;
    Params.SaveToStream(&out);
    const auto* p = static_cast<const uint8_t*>(out.GetMemory());
    return std::vector<uint8_t>(p, p + out.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    // An exactly sized copy, so that a read past the input is caught even when the fuzzer's buffer is larger.
    const std::vector<uint8_t> input(data, data + size);
    TCVMemStream stream(input.data(), static_cast<int32_t>(input.size()));
    TIOParamsVals params(nullptr);
    try {
        params.LoadFromStream(&stream);
    } catch (const EReadError&) {
        return 0;
    }
    Require(stream.GetPosition() <= stream.GetSize());

    const std::vector<uint8_t> first = Saved(params);
    TCVMemStream again(first.data(), static_cast<int32_t>(first.size()));
    TIOParamsVals reread(nullptr);
    reread.LoadFromStream(&again);
    Require(again.GetPosition() == again.GetSize());
    Require(Saved(reread) == first);
    return 0;
}

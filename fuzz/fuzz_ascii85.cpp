// Fuzzes the base-85 decoder on arbitrary text into exactly-sized and short destinations (the sanitizers catch
// any read or write outside them), and the encoder's text read back by the decoder.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/pdf/text_encoders.h"
#include "fuzz/fuzz_support.h"

namespace {

using qm::fuzz::Require;

// Decodes into a heap block of exactly Room bytes, so that a write past it is caught.
std::vector<uint8_t> Decode(const uint8_t* Data, size_t Size, size_t Room)
{
    std::vector<uint8_t> out(Room);
    const uint8_t* source = Data;
    uint8_t* destination = out.data();
    const int64_t written =
        CVASCII85DecodeBlock(source, static_cast<int64_t>(Size), destination, static_cast<int64_t>(Room));
    Require(written >= 0 && static_cast<size_t>(written) <= Room);
    Require(destination == out.data() + written);
    Require(source >= Data && source <= Data + Size);
    out.resize(static_cast<size_t>(written));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    // As text: a full destination gives a prefix of what a large one gets.
    const std::vector<uint8_t> whole = Decode(data, size, size);
    const std::vector<uint8_t> part = Decode(data, size, size / 3);
    Require(std::equal(part.begin(), part.end(), whole.begin()));
    // As bytes: the encoded text reads back to them.
    qm::TByteBuffer text;
    int64_t characters = 0;
    qm::AppendASCII85(text, data, static_cast<int64_t>(size), characters);
    Require(Decode(text.Data(), text.Size(), size) == std::vector<uint8_t>(data, data + size));
    return 0;
}

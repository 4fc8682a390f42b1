// Fuzzes Base64: arbitrary text through the strict reader, arbitrary bytes through the writer, both round trips.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/base64.h"
#include "fuzz/fuzz_support.h"

namespace {

using qm::fuzz::Require;

std::string Encode(const uint8_t* data, size_t size)
{
    TMemoryStream in, out;
    in.WriteBuffer(data, static_cast<int32_t>(size));
    in.SetPosition(0);
    CVencode64(in, out, 76);
    return std::string(reinterpret_cast<const char*>(out.GetMemory()), static_cast<size_t>(out.GetSize()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    // The input as text: whatever the reader accepts must survive writing and reading again.
    std::vector<uint8_t> decoded;
    if (qm::DecodeBase64(std::string_view(reinterpret_cast<const char*>(data), size), decoded)) {
        std::vector<uint8_t> again;
        Require(qm::DecodeBase64(Encode(decoded.data(), decoded.size()), again));
        Require(again == decoded);
    }
    // The input as bytes: the written text reads back to them, in lines of at most 76 characters.
    const std::string text = Encode(data, size);
    std::vector<uint8_t> back;
    Require(qm::DecodeBase64(text, back));
    Require(back == std::vector<uint8_t>(data, data + size));
    size_t lineStart = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", lineStart)) {
        Require(at - lineStart <= 76);
        lineStart = at + 2;
    }
    Require(lineStart == text.size());
    return 0;
}

// Helpers for the metadata record tests: byte buffers in and out of memory streams, and text as bytes.
#pragma once

#include "platform/base/streams.h"
#include "support/byte_fixtures.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

using TBytes = std::vector<uint8_t>;

inline TBytes Contents(TMemoryStream& s)
{
    return s.GetSize() == 0 ? TBytes{} : TBytes(s.GetMemory(), s.GetMemory() + s.GetSize());
}

inline std::unique_ptr<TMemoryStream> StreamOf(const TBytes& bytes)
{
    auto s = std::make_unique<TMemoryStream>();
    s->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    s->SetPosition(0);
    return s;
}

inline TBytes BytesOf(const std::string& text)
{
    return TBytes(text.begin(), text.end());
}

// An int32 as its four little-endian bytes.
inline TBytes Le32(int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

} // namespace qm::test

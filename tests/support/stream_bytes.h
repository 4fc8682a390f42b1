// The bytes a memory stream holds, for the tests that compare what a writer wrote, and a memory stream over bytes. One
// definition for every test file: two inline helpers of one name and different bodies in one executable break when the
// linker keeps either.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qm::test {

inline std::vector<uint8_t> StreamBytes(TMemoryStream& Stream)
{
    const uint8_t* data = Stream.GetMemory();
    return data == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(data, data + Stream.GetSize());
}

// A memory stream holding Bytes, at its start.
inline std::unique_ptr<TMemoryStream> MemoryStreamOf(const std::vector<uint8_t>& Bytes)
{
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    stream->SetPosition(0);
    return stream;
}

} // namespace qm::test

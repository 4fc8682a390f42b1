// The bytes a memory stream holds, for the tests that compare what a writer wrote. One definition for every test
// file: two inline helpers of one name and different bodies in one executable break when the linker keeps either.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <vector>

namespace qm::test {

inline std::vector<uint8_t> StreamBytes(TMemoryStream& Stream)
{
    const uint8_t* data = Stream.GetMemory();
    return data == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(data, data + Stream.GetSize());
}

} // namespace qm::test

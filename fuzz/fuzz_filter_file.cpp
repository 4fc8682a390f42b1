// Fuzzes the filter file reader: arbitrary bytes as a file, read into a marked record, then written and read back.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "processing/filters/filter_file.h"

namespace {

using qm::fuzz::Require;

constexpr TGraphFilter kMarker{{{0x5A5A5A5A, -1, 7}, {11, 13, 17}, {19, 23, 29}}, 31};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const qm::fuzz::TInputFile file(data, size);
    TGraphFilter filter = kMarker;
    const bool accepted = LoadFilterFromFile(file.Name(), filter);
    const bool header = size >= 3 && data[0] == 1 && data[1] == 3 && data[2] == 3;
    Require(accepted == header);
    // The record's bytes that the file holds replace the marker's, and no others.
    const auto before = qm::GraphFilterBytes(kMarker);
    const auto after = qm::GraphFilterBytes(filter);
    const size_t replaced = header ? std::min<size_t>(size - 3, qm::kGraphFilterRecordSize) : 0;
    Require(replaced == 0 || std::memcmp(after.data(), data + 3, replaced) == 0);
    Require(std::memcmp(after.data() + replaced, before.data() + replaced, after.size() - replaced) == 0);
    // Whatever was read is written as a 43-byte file that reads back to the same record.
    SaveFilterToFile(file.Name(), filter);
    TGraphFilter again{};
    Require(LoadFilterFromFile(file.Name(), again));
    Require(qm::GraphFilterBytes(again) == after);
    return 0;
}

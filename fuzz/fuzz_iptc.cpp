// Fuzzes the IPTC readers with arbitrary bytes: the standard IIM buffer (with or without the resource wrapper)
// and the stored list stream. Neither may crash or read past its input; what they read must write back and
// read again to the same datasets, and a stream that loads must write back to the bytes it was read from.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/streams.h"
#include "core/metadata/iptc.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/exceptions.h"

namespace {

using qm::fuzz::Require;

using TDataset = std::tuple<int32_t, int32_t, std::string>;

std::vector<TDataset> Datasets(const TCVIPTCInfoList& list, int32_t first = 0)
{
    std::vector<TDataset> out;
    for (int32_t i = first; i < list.GetCount(); ++i)
        out.emplace_back(list.GetRecordNumber(i), list.GetDataSet(i), list.GetStrings(i));
    return out;
}

// The datasets a standard buffer carries: the list's own record version and empty datasets are left out.
std::vector<TDataset> Written(const TCVIPTCInfoList& list)
{
    std::vector<TDataset> out;
    for (const TDataset& d : Datasets(list))
        if (!std::get<2>(d).empty() && !(std::get<0>(d) == 2 && std::get<1>(d) == 0))
            out.push_back(d);
    return out;
}

void CheckStandardBuffer(const uint8_t* data, int32_t size)
{
    TCVIPTCInfoList list;
    const bool read = list.LoadFromStandardBuffer(data, size);
    Require(read == (list.GetCount() > 0));
    Require(!read || !list.GetModified());

    std::vector<uint8_t> wrapped;
    list.SaveToStandardBuffer(wrapped, true);
    TCVIPTCInfoList fromWrapped;
    fromWrapped.LoadFromStandardBuffer(wrapped.data(), static_cast<int32_t>(wrapped.size()));

    // Without the wrapper the buffer opens with the record version, which reads back as the first dataset. (The
    // wrapped form is only read for safety: a size field holding the tag byte may mislead the reader.)
    std::vector<uint8_t> bare;
    list.SaveToStandardBuffer(bare, false);
    TCVIPTCInfoList fromBare;
    const bool readBack = fromBare.LoadFromStandardBuffer(bare.data(), static_cast<int32_t>(bare.size()));
    if (read) {
        Require(readBack);
        Require(Datasets(fromBare, 1) == Written(list));
    }
}

void CheckStream(const uint8_t* data, int32_t size)
{
    TCVMemStream stream(data, size);
    TCVIPTCInfoList list;
    try {
        list.LoadFromStream(&stream);
    } catch (const EReadError&) {
        Require(list.GetCount() == 0);
        return;
    }
    int32_t count = 0;
    std::memcpy(&count, data + 4, sizeof count);
    TMemoryStream saved;
    list.SaveToStream(&saved);
    if (count < 0)
        return;
    // The leading int32 is ignored on reading and written as 0; everything after it comes back byte for byte.
    Require(saved.GetSize() == stream.GetPosition());
    Require(std::memcmp(saved.GetMemory() + 4, data + 4, static_cast<size_t>(saved.GetSize() - 4)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    // Exactly sized copies, so that a read past the input is caught even when the fuzzer's buffer is larger.
    const std::vector<uint8_t> input(data, data + size);
    const auto length = static_cast<int32_t>(size);
    CheckStandardBuffer(input.empty() ? nullptr : input.data(), length);
    CheckStream(input.data(), length);
    return 0;
}

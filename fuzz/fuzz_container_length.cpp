// Fuzzes the container header walk that tells whether a Matroska or WebM file states its length: any bytes give one
// of its three answers, without reading past them and within the walk's bound on elements.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/devices/media/container_length.h"

using qm::media::StatedLengthOf;
using qm::media::TStatedLength;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    // A copy of its own size, so that a read past the bytes is one the sanitizer sees.
    const std::vector<uint8_t> bytes(data, data + size);
    const TStatedLength whole = StatedLengthOf(bytes.data(), bytes.size());
    qm::fuzz::Require(whole == TStatedLength::Container || whole == TStatedLength::Stated ||
                      whole == TStatedLength::NotStated);
    return 0;
}

// Fuzzes loading an ICC profile from memory and reading its texts, which must stay inside the bytes; the same
// bytes from a stream must give the same holder.
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/base/streams.h"
#include "core/colour/icc.h"
#include "fuzz/fuzz_support.h"

namespace {

using qm::fuzz::Require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    const auto length = static_cast<int32_t>(size);
    TCVICC profile;
    profile.LoadFromBuffer(data, length);
    Require(profile.GetProfileSize() == length);
    Require(profile.GetNoticeText().size() < 1000 && profile.GetDescriptionText().size() < 1000);

    // The same bytes from a stream give the same holder.
    TCVMemStream stream(data, length);
    TCVICC fromStream;
    fromStream.LoadFromStream(&stream, true);
    Require(fromStream.GetProfileBytes() == profile.GetProfileBytes());
    Require(fromStream.IsValid() == profile.IsValid());
    Require(fromStream.GetNoticeText() == profile.GetNoticeText());
    Require(fromStream.GetDescriptionText() == profile.GetDescriptionText());
    return 0;
}

// The GIF reader's checks on untrusted data.
#include "codecs/gif_read_checks.h"

#include "core/progress.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <limits>

namespace qm::gif {

// Both checks report failure twice, as a false result and through the abort flag in Progress; the
// first consumes stream bytes, the second only compares sizes.
bool ReadExact(TStream& Stream, void* Buffer, size_t Count, TProgressRec& Progress)
{
    auto* at = static_cast<uint8_t*>(Buffer);
    while (Count > 0) {
        const auto chunk = static_cast<int32_t>(std::min<size_t>(Count, std::numeric_limits<int32_t>::max()));
        const int32_t got = Stream.Read(at, chunk);
        // A short read just loops for the rest; on failure the bytes already read stay in Buffer
        // and the stream is not rewound.
        if (got <= 0) {
            SetAborted(Progress);
            return false;
        }
        at += got;
        Count -= static_cast<size_t>(got);
    }
    return true;
}

bool FrameFitsStream(TStream& Stream, int64_t Pixels, TProgressRec& Progress)
{
    constexpr int64_t kPixelsPerCode = 4096;
    constexpr int64_t kMinCodeBits = 3;
    const int64_t left = std::max<int64_t>(0, Stream.GetSize() - Stream.GetPosition());
    // Dividing first counts whole codes only: 10 bytes left give 80 / 3 = 26 codes, so at most
    // 106496 pixels.
    if (Pixels <= left * 8 / kMinCodeBits * kPixelsPerCode)
        return true;
    SetAborted(Progress);
    return false;
}

} // namespace qm::gif

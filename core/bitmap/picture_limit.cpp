// The picture limit shared by the readers and the operations.
#include "core/bitmap/picture_limit.h"

#include "core/base/bit_counts.h"

#include <atomic>
#include <limits>

namespace qm {

namespace {

constinit std::atomic<int64_t> gPictureLimit{int64_t{1} << 32};

constexpr int64_t kMaxDimension = std::numeric_limits<int32_t>::max();

} // namespace

int64_t GetPictureLimit()
{
    return gPictureLimit.load(std::memory_order_relaxed);
}

void SetPictureLimit(int64_t Bytes)
{
    gPictureLimit.store(Bytes, std::memory_order_relaxed);
}

int64_t PictureBytes(int64_t Width, int64_t Height, int32_t BitsPerPixel)
{
    if (Width < 1 || Height < 1 || Width > kMaxDimension || Height > kMaxDimension || BitsPerPixel < 1 ||
        BitsPerPixel > 256)
        return -1;
    // Below 2^31 x 256 bits, so the row length fits easily; the product with the height may not.
    const int64_t rowLen = CVBitmapRowLen(Width, BitsPerPixel, 32);
    if (rowLen > std::numeric_limits<int64_t>::max() / Height)
        return -1;
    return rowLen * Height;
}

} // namespace qm

// The frame check both AVI writers share.
#include "platform/devices/media/avi_writer.h"

#include "platform/devices/media/media_frame.h"

namespace qm::media {

// Decides whether a frame may be written, and returns the byte count its rows take.
std::optional<uint32_t> WritableFrameSize(const TAviFrameFormat& Format, const std::optional<TAviFrameFormat>& First,
                                          std::span<const uint8_t> Rows)
{
    if (Format.Height <= 0 || (Format.BitCount != 8 && Format.BitCount != 24 && Format.BitCount != 32))
        return std::nullopt;
    // The colour table is not compared, so 8-bit frames may each bring a different one.
    if (First && (First->Width != Format.Width || First->Height != Format.Height || First->BitCount != Format.BitCount))
        return std::nullopt;
    const std::optional<uint32_t> size = DibImageSize(Format.Width, Format.Height, Format.BitCount);
    // Longer Rows pass too; the result is still the computed size, not Rows.size().
    if (!size || Rows.size() < *size)
        return std::nullopt;
    return size;
}

} // namespace qm::media

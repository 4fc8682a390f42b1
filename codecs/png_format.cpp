// The PNG codec's shared glue: resolution units and the libpng structures.
#include "codecs/png_format.h"

#include "core/numeric.h"

#include <algorithm>

namespace qm::png {

namespace {

// libpng's warnings (an unknown chunk, a doubtful value) never interrupt a read or a write.
void IgnoreWarning(png_structp, png_const_charp) {}

constexpr double kCentimetresPerInch = 2.54;

} // namespace

int32_t DpiFromPixelsPerMetre(uint32_t PixelsPerMetre)
{
    return RoundToInt32(PixelsPerMetre * kCentimetresPerInch / 100.0);
}

uint32_t PixelsPerMetreFromDpi(int32_t Dpi)
{
    // pHYs holds 31-bit values; a negative resolution means none.
    const int64_t ppm = RoundToInt64(Dpi * 100.0 / kCentimetresPerInch);
    return static_cast<uint32_t>(std::clamp<int64_t>(ppm, 0, PNG_UINT_31_MAX));
}

TPngHandle::TPngHandle(TDirection Direction, void* ErrorPtr, png_error_ptr OnError) : FDirection(Direction)
{
    // The header's own version string: the library refuses one of another release series.
    FPng = Direction == ForReading
               ? png_create_read_struct(PNG_LIBPNG_VER_STRING, ErrorPtr, OnError, IgnoreWarning)
               : png_create_write_struct(PNG_LIBPNG_VER_STRING, ErrorPtr, OnError, IgnoreWarning);
    if (FPng != nullptr)
        FInfo = png_create_info_struct(FPng);
}

TPngHandle::~TPngHandle()
{
    if (FPng == nullptr)
        return;
    png_infopp info = FInfo != nullptr ? &FInfo : nullptr;
    if (FDirection == ForReading)
        png_destroy_read_struct(&FPng, info, nullptr);
    else
        png_destroy_write_struct(&FPng, info);
}

} // namespace qm::png

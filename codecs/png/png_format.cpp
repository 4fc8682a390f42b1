// The PNG codec's shared glue: resolution units and the libpng structures.
#include "codecs/png/png_format.h"

#include "core/base/numeric.h"

#include <algorithm>
#include <cstdlib>

namespace qm::png {

namespace {

// libpng's warnings (an unknown chunk, a doubtful value) never interrupt a read or a write.
void IgnoreWarning(png_structp, png_const_charp) {}

constexpr double kCentimetresPerInch = 2.54;

png_voidp LimitedMalloc(png_structp Png, png_alloc_size_t Size)
{
    const auto* limit = static_cast<const TPngMemoryLimit*>(png_get_mem_ptr(Png));
    return Size > limit->Bytes ? nullptr : std::malloc(Size);
}

void LimitedFree(png_structp, png_voidp Block)
{
    std::free(Block);
}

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

TPngHandle::TPngHandle(TDirection Direction, void* ErrorPtr, png_error_ptr OnError, TPngMemoryLimit* Limit)
    : FDirection(Direction)
{
    // The header's own version string: the library refuses one of another release series.
    TPngMemoryLimit* memory = Limit;
    const png_malloc_ptr allocate = Limit != nullptr ? LimitedMalloc : nullptr;
    const png_free_ptr release = Limit != nullptr ? LimitedFree : nullptr;
    FPng = Direction == ForReading ? png_create_read_struct_2(PNG_LIBPNG_VER_STRING, ErrorPtr, OnError, IgnoreWarning,
                                                              memory, allocate, release)
                                   : png_create_write_struct_2(PNG_LIBPNG_VER_STRING, ErrorPtr, OnError, IgnoreWarning,
                                                               memory, allocate, release);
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

// EXIF data in its stored form.
#include "core/metadata/exif.h"

#include <array>
#include <cstring>

namespace {

// "Exif" and the zero byte that ends it; the payload's second zero byte is padding and is not tested.
constexpr std::array<uint8_t, 5> kExifHead{'E', 'x', 'i', 'f', 0};

} // namespace

bool CheckEXIFFromStandardBuffer(const uint8_t* Buffer, int32_t Length)
{
    return Buffer != nullptr && Length >= static_cast<int32_t>(kExifHead.size()) &&
           std::memcmp(Buffer, kExifHead.data(), kExifHead.size()) == 0;
}

// Device-independent bitmap headers, the pixel memory a canvas draws on, and the DIB section that owns such memory.
#pragma once

#include "platform/gfx/bitmap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

// A device-independent bitmap's header, field for field. A positive height stores the rows bottom-up.
struct TBitmapInfoHeader
{
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// A header with the two-entry colour table of a 1-bit bitmap (other depths ignore the table).
struct TBitmapInfo
{
    TBitmapInfoHeader bmiHeader;
    std::array<TRGBQuad, 2> bmiColors{};
};

inline constexpr uint32_t BI_RGB = 0;
// The colour table holds colours (the only kind these calls take).
inline constexpr uint32_t DIB_RGB_COLORS = 0;

namespace qm {

// Pixel memory to draw on or read from: Height rows of Width pixels in Format, Stride bytes from each row to the
// one below it (negative when the rows are stored bottom-up), with the colour table of indexed formats.
struct TPixelSurface
{
    uint8_t* Bits = nullptr; // the top row
    int64_t Stride = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    TPixelFormat Format = pfDevice;
    std::array<TRGBQuad, 256> Colors{};
    uint32_t ColorCount = 0;

    bool IsEmpty() const { return Bits == nullptr || Width <= 0 || Height <= 0; }
    uint8_t* Row(int32_t Y) const { return Bits + Y * Stride; }
};

// The surface of a class-library bitmap as it is now (empty for a bitmap without pixels).
TPixelSurface SurfaceOf(TBitmap& Bitmap);

// The surface of a packed device-independent bitmap in memory: 1 bit (with the header's colour table) or
// 24 bits, uncompressed; empty for any other layout.
TPixelSurface SurfaceOf(const TBitmapInfo& Info, const void* Bits);

// The same for a header followed by a colour table of any length: 1, 4 and 8 bits take their colours from
// Colors, which must hold the table the header declares (biClrUsed entries, or 2^bits when that is 0, at most
// 2^bits); 24 bits ignore it. Empty for any other layout or a table too short.
TPixelSurface SurfaceOf(const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, const void* Bits);

} // namespace qm

// A device-independent bitmap section: zeroed pixel memory of the header's size and depth, rows 32-bit aligned
// and stored as the header says (bottom-up for a positive height), which a canvas can draw on.
class TDibSection
{
public:
    // A section for an uncompressed header of 1 or 24 bits with a non-zero size; nullptr for any other header
    // or when the memory cannot be had.
    static std::unique_ptr<TDibSection> Create(const TBitmapInfo& Info);

    uint8_t* GetBits() const { return FBits.get(); }
    const qm::TPixelSurface& GetSurface() const { return FSurface; }

private:
    struct FreeBits
    {
        void operator()(uint8_t* p) const noexcept;
    };

    TDibSection() = default;

    std::unique_ptr<uint8_t, FreeBits> FBits;
    qm::TPixelSurface FSurface;
};

// TLuaImage: what scripts reach of one 24-bit picture: pixels by coordinates (row 0 the bottom row), a scan
// cursor in memory order, the size, and four effects.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/component.h"
#include "processing/component/corvane_proc.h"

#include <cstdint>

// Where one picture's pixels and its scan cursor are, in a plain layout: the LuaJIT build's compiled picture
// methods read and change it in place through a pointer (lua_image_jit.cpp declares the same layout), so the C++
// methods and the compiled ones share one cursor and see the addresses an effect derives again.
struct TLuaImageView
{
    uint8_t* ScanPos = nullptr; // null once the scan has finished
    uint8_t* Origin = nullptr;  // the bottom row of the picture
    int64_t Stride = 0;         // from one row to the one above it; negative for top-down storage
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ScanX = 0;
    int32_t ScanY = 0;
};

// Why a picture cannot be handed to a script.
enum class TLuaImageFault : uint8_t
{
    None,
    NotRGB24,
    Scattered, // the rows do not lie in one block at one distance from each other
};

// The fault as the end of a sentence whose subject is the picture: "is not a cv24RGB picture".
const char* LuaImageFaultText(TLuaImageFault Fault);

// Pixel reads and writes go straight to memory through Origin and Stride, taken from the bitmap's own rows, so
// they hold for the bottom-up memory block and the top-down file mapping alike: pixel (x, y) lies at
// Origin + y * Stride + 3 * x, with y = 0 the bottom row of the picture as shown. Nothing outside the picture is
// ever addressed: a coordinate that one wrap does not bring inside, and the cursor after the scan finished,
// give false instead.
//
// The four effects run through a private processing component attached to the bitmap for the call only; they
// may reallocate the picture, so the addresses are derived again after each.
class TLuaImage
{
public:
    explicit TLuaImage(TCVBitmap& Bitmap);
    virtual ~TLuaImage() = default;
    TLuaImage(const TLuaImage&) = delete;
    TLuaImage& operator=(const TLuaImage&) = delete;

    TCVBitmap& GetBitmap() const { return FBitmap; }
    // None when scripts may use the picture; checked by the script runner before a run.
    TLuaImageFault GetFault() const { return FFault; }
    // Two pictures over one bitmap: an effect through either derives the addresses of both again.
    void ShareBitmapWith(TLuaImage& Other);

    int64_t GetStride() const { return FView.Stride; }
    int64_t GetRowGap() const { return FRowGap; }

    // The address of pixel (X, Y) after one wrap by width - 1 and height - 1; null when that lies outside.
    uint8_t* PixelAddress(int32_t X, int32_t Y) const
    {
        int64_t x = X;
        int64_t y = Y;
        const int64_t lastX = int64_t{FView.Width} - 1;
        const int64_t lastY = int64_t{FView.Height} - 1;
        if (x < 0)
            x += lastX;
        if (y < 0)
            y += lastY;
        if (x > lastX)
            x -= lastX;
        if (y > lastY)
            y -= lastY;
        if (x < 0 || x > lastX || y < 0 || y > lastY)
            return nullptr;
        return FView.Origin + y * FView.Stride + 3 * x;
    }

    // By coordinates; each is false, touching nothing, when the point lies outside the picture.
    bool GetImageBGR(int32_t X, int32_t Y, TRGB& Pixel) const { return ReadBGR(PixelAddress(X, Y), Pixel); }
    bool SetImageBGR(int32_t X, int32_t Y, TRGB Pixel) { return WriteBGR(PixelAddress(X, Y), Pixel); }
    bool GetImageLuminance(int32_t X, int32_t Y, double& Luminance) const
    {
        return ReadLuminance(PixelAddress(X, Y), Luminance);
    }
    bool GetImageHSV(int32_t X, int32_t Y, int32_t& Hue, int32_t& Saturation, int32_t& Value) const;
    bool SetImageHSV(int32_t X, int32_t Y, int32_t Hue, int32_t Saturation, int32_t Value);

    // The scan cursor.
    void ResetScan();
    // Moves to the next pixel in memory order; true (finished) once it has passed the last one.
    bool ScanNext()
    {
        TLuaImageView& v = FView;
        if (v.ScanY >= v.Height)
            return true;
        if (++v.ScanX < v.Width) {
            v.ScanPos += 3;
            return false;
        }
        v.ScanX = 0;
        if (++v.ScanY >= v.Height) {
            v.ScanPos = nullptr;
            return true;
        }
        v.ScanPos = v.Origin + v.ScanY * v.Stride;
        return false;
    }
    int32_t GetScanX() const { return FView.ScanX; }
    int32_t GetScanY() const { return FView.ScanY; }
    // At the cursor; each is false, touching nothing, once the scan has finished.
    bool GetScanBGR(TRGB& Pixel) const { return ReadBGR(FView.ScanPos, Pixel); }
    bool SetScanBGR(TRGB Pixel) { return WriteBGR(FView.ScanPos, Pixel); }
    bool GetScanLuminance(double& Luminance) const { return ReadLuminance(FView.ScanPos, Luminance); }
    bool GetScanHSV(int32_t& Hue, int32_t& Saturation, int32_t& Value) const;
    bool SetScanHSV(int32_t Hue, int32_t Saturation, int32_t Value);

    void GetImageSize(int32_t& Width, int32_t& Height) const
    {
        Width = FView.Width;
        Height = FView.Height;
    }

    // The addresses and the cursor, for the compiled methods; the view stays at this address for the picture's
    // life, effects only change what it holds.
    TLuaImageView& GetView() { return FView; }

    // The effects, over the whole picture; each gives the picture's fault after it (None when usable).
    TLuaImageFault AdjustTint(int32_t Amount);
    TLuaImageFault BumpMap(int32_t A1, int32_t A2, int32_t A3, int32_t A4, int32_t A5, TRGB Color);
    TLuaImageFault Lens(int32_t A1, int32_t A2, int32_t A3, int32_t A4, double R);
    TLuaImageFault ShiftChannel(int32_t A1, int32_t A2, int32_t A3, int32_t A4);

    // The colour conversions at an address (null gives false), shared with the compiled methods.
    static bool ReadHSV(const uint8_t* At, int32_t& Hue, int32_t& Saturation, int32_t& Value);
    static bool WriteHSV(uint8_t* At, int32_t Hue, int32_t Saturation, int32_t Value);

private:
    static bool ReadBGR(const uint8_t* At, TRGB& Pixel)
    {
        if (At == nullptr)
            return false;
        Pixel = TRGB{At[0], At[1], At[2]};
        return true;
    }
    static bool WriteBGR(uint8_t* At, TRGB Pixel)
    {
        if (At == nullptr)
            return false;
        At[0] = Pixel.b;
        At[1] = Pixel.g;
        At[2] = Pixel.r;
        return true;
    }
    static bool ReadLuminance(const uint8_t* At, double& Luminance)
    {
        if (At == nullptr)
            return false;
        Luminance = (0.11 * At[0] + 0.59 * At[1] + 0.3 * At[2]) * (1.0 / 255);
        return true;
    }

    // Origin, Stride, RowGap, the size and the cursor's address from the bitmap as it is now; sets the fault.
    void DeriveAddresses();
    TLuaImageFault AfterEffect();
    // Attaches Proc to the bitmap, runs one of its effects and detaches it again.
    template <typename Effect>
    TLuaImageFault RunEffect(Effect&& effect);

    TCVBitmap& FBitmap;
    TComponentPtr<TCorvaneProc> FProc;
    TLuaImage* FSibling = nullptr;
    TLuaImageFault FFault = TLuaImageFault::None;
    TLuaImageView FView;
    int64_t FRowGap = 0; // bytes after the last pixel of each row
};

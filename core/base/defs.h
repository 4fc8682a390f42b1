// Shared definitions of the image library: colour records, pixel formats, the progress record, grey weights.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/types.h"

// Pixel rows are read and written in place, so the records below must have their stored byte layout in memory.
static_assert(std::endian::native == std::endian::little, "pixel records assume a little-endian host");

// One pixel of cv24RGB rows and one palette entry: blue first.
struct TRGB
{
    uint8_t b;
    uint8_t g;
    uint8_t r;
};

// A pixel with alpha, as the blend routines use it.
struct TRGBA
{
    uint8_t b;
    uint8_t g;
    uint8_t r;
    uint8_t a;
};

// One pixel of cv48RGB rows: 16-bit words, red first (the reverse of TRGB).
struct TRGB48
{
    uint16_t r;
    uint16_t g;
    uint16_t b;
};

// One pixel of cvCMYK rows; each byte is stored inverted: 255 is no ink, 0 full ink.
struct TCMYK
{
    uint8_t c;
    uint8_t m;
    uint8_t y;
    uint8_t k;
};

// One pixel of cvCIELab rows.
struct TCIELab
{
    uint8_t l;
    int8_t a;
    int8_t b;
};

static_assert(sizeof(TRGB) == 3 && alignof(TRGB) == 1);
static_assert(sizeof(TRGBA) == 4 && alignof(TRGBA) == 1);
static_assert(sizeof(TRGB48) == 6);
static_assert(sizeof(TCMYK) == 4 && alignof(TCMYK) == 1);
static_assert(sizeof(TCIELab) == 3 && alignof(TCIELab) == 1);

enum TCVPixelFormat : uint8_t
{
    cvnull,
    cv1g,
    cv8p,
    cv8g,
    cv16g,
    cv24RGB,
    cv32f,
    cvCMYK,
    cv48RGB,
    cvCIELab,
    cv32RGB,
};

inline constexpr int32_t kCVPixelFormatCount = 11;
QM_SET_ORDINALS(TCVPixelFormat, kCVPixelFormatCount)

using TCVPixelFormatSet = TSet<TCVPixelFormat>;
static_assert(sizeof(TCVPixelFormatSet) == 2);

// Bits per pixel and channels of each format, indexed by the format value.
inline constexpr std::array<int32_t, kCVPixelFormatCount> CVPixelFormatBitCount{0, 1, 8, 8, 16, 24, 32, 32, 48, 24, 32};
inline constexpr std::array<int32_t, kCVPixelFormatCount> CVPixelFormatChannels{0, 1, 1, 1, 1, 3, 1, 4, 3, 3, 4};

// Where a TCVBitmap keeps its pixels.
enum TCVLocation : uint8_t
{
    cvMemory,
    cvFile,
    cvTBitmap,
};

enum TResampleFilter : uint8_t
{
    rfNone,
    rfTriangle,
    rfHermite,
    rfBell,
    rfBSpline,
    rfLanczos3,
    rfMitchell,
    rfNearest,
    rfLinear,
    rfFastLinear,
    rfBilinear,
    rfBicubic,
    rfProjectBW,
    rfProjectWB,
};

enum TCVDialogsBackground : uint8_t
{
    cvdbDefault,
    cvdbPaper,
    cvdbMetal,
};

// per: a percentage from 0 to 100.
using TCVProgressEvent = std::function<void(TObject* Sender, int32_t per)>;
using TCVBitmapChangeEvent = std::function<void(TObject* Sender, bool destroying)>;

// The record an owner hands to work that reports progress and may be cancelled; core/base/progress.h drives it.
struct TProgressRec
{
    TCVProgressEvent OnProgress;            // empty: nobody listens
    TObject* Sender = nullptr;              // first argument of OnProgress
    int32_t Done = 0;                       // units finished, for work spanning several calls
    int32_t Passes = 0;                     // passes a multi-pass job makes over the data
    double PercentFactor = 0.0;             // 100 / number of units of work
    std::atomic<bool>* AbortFlag = nullptr; // the owner's abort flag; may be absent
};

// Weights of the library grey, read at every conversion so that a program may change them.
extern constinit int32_t gRedToGrayCoef;
extern constinit int32_t gGreenToGrayCoef;
extern constinit int32_t gBlueToGrayCoef;

extern constinit TCVDialogsBackground cvgDialogsBackground;

// Library version shown by the views.
inline constexpr std::string_view CVMAINVERSION = "3.0.2";

// Byte size of the TIFF field types 1 to 12: entry [t - 1] belongs to type t.
inline constexpr std::array<int16_t, 12> CVTAGSIZE{1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// Set once the system's video-file library was initialised, so that shut-down releases it.
extern constinit bool gAVIFILEinit;

void CVInitialize_qucvdefs();
void CVFinalize_qucvdefs();

namespace qm {

// Bits per pixel and channel count of a format; 0 for a value outside the enumeration.
constexpr int32_t BitCountOf(TCVPixelFormat format)
{
    return format < kCVPixelFormatCount ? CVPixelFormatBitCount[format] : 0;
}

constexpr int32_t ChannelCountOf(TCVPixelFormat format)
{
    return format < kCVPixelFormatCount ? CVPixelFormatChannels[format] : 0;
}

// Byte size of a TIFF field type read from a file; 0 for a type outside 1..12.
constexpr int32_t TagSizeOf(int32_t fieldType)
{
    return fieldType >= 1 && fieldType <= 12 ? CVTAGSIZE[static_cast<size_t>(fieldType - 1)] : 0;
}

// The library grey of a colour with the current weights: (r*wr + g*wg + b*wb) div 100.
int32_t LibraryGrey(int32_t r, int32_t g, int32_t b);

inline int32_t LibraryGrey(const TRGB& c)
{
    return LibraryGrey(c.r, c.g, c.b);
}

} // namespace qm

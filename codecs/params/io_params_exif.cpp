// The EXIF part of the I/O parameters: the reset, the resolution setters, the array accessors and the thumbnail.
#include "codecs/params/io_params.h"

#include "core/base/numeric.h"
#include "core/metadata/exif.h"
#include "processing/resample/resample.h"

#include <algorithm>
#include <limits>

namespace {

// Resets the EXIF values, keeps the resolutions in step, guards the small arrays and builds the
// thumbnail. The reset replaces the whole field struct, then deals with what lives outside it: the
// bitmap, the maker note and the marker in the JPEG list. The array accessors all go through
// Element, which checks the index before touching the array.
constexpr uint8_t kApp1 = 0xE1;
constexpr int32_t kThumbnailWidth = 160;

// Returns a reference, so the setters can assign through it. N comes from the array's type, so the
// bound follows the field's declared size.
template <typename T, size_t N>
T& Element(std::array<T, N>& values, int32_t Index)
{
    qm::CheckListIndex(Index, static_cast<int32_t>(N));
    return values[static_cast<size_t>(Index)];
}

template <typename T, size_t N>
T Element(const std::array<T, N>& values, int32_t Index)
{
    qm::CheckListIndex(Index, static_cast<int32_t>(N));
    return values[static_cast<size_t>(Index)];
}

} // namespace

// A field added to the EXIF struct is reset here through its default initializer; an object held
// outside the struct needs its own line.
void TIOParamsVals::ResetEXIF()
{
    static_cast<TIOParamsEXIFFields&>(*this) = TIOParamsEXIFFields{};
    EXIF_Bitmap.reset();
    ClearMakerNote();
    RemoveFirstExifMarker();
}

void TIOParamsVals::ClearMakerNote()
{
    EXIF_MakerNote.Clear();
}

// The marker type alone is not enough, since APP1 also carries XMP, so the content is checked too.
// Returning right after the deletion also means the shifted indexes are never used.
void TIOParamsVals::RemoveFirstExifMarker()
{
    for (int32_t i = 0; i < JPEG_MarkerList.GetCount(); ++i)
        if (JPEG_MarkerList.GetMarkerType(i) == kApp1 &&
            CheckEXIFFromStandardBuffer(JPEG_MarkerList.GetMarkerData(i), JPEG_MarkerList.GetMarkerLength(i))) {
            JPEG_MarkerList.DeleteMarker(i);
            return;
        }
}

void TIOParamsVals::SetEXIF_XResolution(double Value)
{
    // SetDpiX also stores the truncated number as the EXIF resolution, so the exact value must be
    // written after it. With 72.5, DpiX and the attached view get 72 and the EXIF field ends at
    // 72.5.
    SetDpiX(qm::TruncToInt32(Value));
    FEXIF_XResolution = Value;
}

void TIOParamsVals::SetEXIF_YResolution(double Value)
{
    SetDpiY(qm::TruncToInt32(Value));
    FEXIF_YResolution = Value;
}

// ---------------------------------------------------------------------------------------------- arrays

int32_t TIOParamsVals::GetEXIF_ISOSpeedRatings(int32_t Index) const
{
    return Element(FEXIF_ISOSpeedRatings, Index);
}

void TIOParamsVals::SetEXIF_ISOSpeedRatings(int32_t Index, int32_t Value)
{
    Element(FEXIF_ISOSpeedRatings, Index) = Value;
}

double TIOParamsVals::GetEXIF_WhitePoint(int32_t Index) const
{
    return Element(FEXIF_WhitePoint, Index);
}

void TIOParamsVals::SetEXIF_WhitePoint(int32_t Index, double Value)
{
    Element(FEXIF_WhitePoint, Index) = Value;
}

double TIOParamsVals::GetEXIF_PrimaryChromaticities(int32_t Index) const
{
    return Element(FEXIF_PrimaryChromaticities, Index);
}

void TIOParamsVals::SetEXIF_PrimaryChromaticities(int32_t Index, double Value)
{
    Element(FEXIF_PrimaryChromaticities, Index) = Value;
}

double TIOParamsVals::GetEXIF_YCbCrCoefficients(int32_t Index) const
{
    return Element(FEXIF_YCbCrCoefficients, Index);
}

void TIOParamsVals::SetEXIF_YCbCrCoefficients(int32_t Index, double Value)
{
    Element(FEXIF_YCbCrCoefficients, Index) = Value;
}

double TIOParamsVals::GetEXIF_ReferenceBlackWhite(int32_t Index) const
{
    return Element(FEXIF_ReferenceBlackWhite, Index);
}

void TIOParamsVals::SetEXIF_ReferenceBlackWhite(int32_t Index, double Value)
{
    Element(FEXIF_ReferenceBlackWhite, Index) = Value;
}

// ---------------------------------------------------------------------------------------------- thumbnail

// The proportional height is the resampler's rule for a height of -1: picture height x width div picture width,
// at least 1 (in 64 bits here, so a tall narrow picture cannot overflow it).
void TIOParamsVals::UpdateEXIFThumbnail()
{
    TCVBitmap* picture = FOwner != nullptr ? FOwner->GetCVBitmap() : nullptr;
    // Also keeps the division below from meeting a zero width.
    if (picture == nullptr || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return;
    // A 4000 x 3000 picture gives 3000 * 160 / 4000 = 120. One of 1000 x 2 gives 0, which the
    // clamp raises to 1.
    const int64_t height = int64_t{picture->GetHeight()} * kThumbnailWidth / picture->GetWidth();
    const auto thumbHeight = static_cast<int32_t>(std::clamp<int64_t>(height, 1, std::numeric_limits<int32_t>::max()));
    if (EXIF_Bitmap == nullptr)
        EXIF_Bitmap = std::make_unique<TCVBitmap>();
    // The resampler is passed no size, so the target bitmap must have its dimensions and pixel
    // format first.
    if (!EXIF_Bitmap->Allocate(kThumbnailWidth, thumbHeight, picture->GetPixelFormat()))
        return;
    _CVResampleCVBitmap(*picture, *EXIF_Bitmap, rfTriangle);
}

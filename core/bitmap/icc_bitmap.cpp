// TCVICC's conversions of whole pictures, row by row: they live beside the pixel container they convert.
#include "core/colour/icc.h"

#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <optional>

namespace {

// The colour space of a run of pixels of a picture format, for the formats a profile can convert.
std::optional<int32_t> ColorSpaceOfFormat(TCVPixelFormat format)
{
    switch (format) {
    case cv8g:
        return cvcmsGray8;
    case cv24RGB:
        return cvcmsBGR;
    case cvCMYK:
        return cvcmsCMYK;
    case cv48RGB:
        return cvcmsRGB48;
    case cvCIELab:
        return cvcmsCIELab;
    default:
        return std::nullopt;
    }
}

} // namespace

bool TCVICC::ApplyRows(TCVBitmap& Source, int32_t InFormat, TCVBitmap& Target, int32_t OutFormat, TCVICC* Dest,
                       int32_t Key1, int32_t Key2)
{
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    const int64_t inBytes = qm::ColorSpacePixelBytes(InFormat);
    const int64_t outBytes = qm::ColorSpacePixelBytes(OutFormat);
    if (Source.IsEmpty() || Target.IsEmpty() || Target.GetWidth() != width || Target.GetHeight() != height ||
        inBytes == 0 || outBytes == 0)
        return false;
    // A row converted onto itself must hold the larger of the two pixel runs.
    const bool inPlace = &Source == &Target;
    if (Source.GetRowLen() < width * (inPlace ? std::max(inBytes, outBytes) : inBytes) ||
        Target.GetRowLen() < width * outBytes)
        return false;
    bool converted = false;
    for (int32_t y = 0; y < height; ++y) {
        converted =
            Transform(Dest, InFormat, OutFormat, Key1, Key2, Source.GetScanLine(y), Target.GetScanLine(y), width);
        if (!converted)
            break;
    }
    return converted;
}

bool TCVICC::Apply(TCVBitmap& Source, int32_t InFormat, TCVBitmap& Target, int32_t OutFormat, TCVICC* Dest,
                   int32_t Key1, int32_t Key2)
{
    if (&Source != &Target) {
        Target.SetWidth(Source.GetWidth());
        Target.SetHeight(Source.GetHeight());
    }
    return ApplyRows(Source, InFormat, Target, OutFormat, Dest, Key1, Key2);
}

bool TCVICC::Apply2(TCVBitmap& Bitmap, int32_t InFormat, int32_t OutFormat, TCVICC* Dest, int32_t Key1, int32_t Key2)
{
    return ApplyRows(Bitmap, InFormat, Bitmap, OutFormat, Dest, Key1, Key2);
}

bool TCVICC::ConvertBitmap(TCVBitmap& Bitmap, TCVPixelFormat PixelFormat, TCVICC* Dest)
{
    const std::optional<int32_t> in = ColorSpaceOfFormat(Bitmap.GetPixelFormat());
    const std::optional<int32_t> out = ColorSpaceOfFormat(PixelFormat);
    if (!in || !out || Bitmap.IsEmpty())
        return false;
    TCVBitmap converted(Bitmap.GetWidth(), Bitmap.GetHeight(), PixelFormat);
    const bool complete = ApplyRows(Bitmap, *in, converted, *out, Dest, 0, 0);
    FreeTransform();
    // A row that did not convert leaves the picture as it was: the new bitmap's other rows are not pixels of it.
    if (!complete)
        return false;
    return Bitmap.MoveImageFrom(converted) && Bitmap.GetPixelFormat() == PixelFormat;
}

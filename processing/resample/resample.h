// Resampling: the dispatcher every caller uses, and the routing by filter and pixel format.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

// Resamples Source into Dest, allocated by the caller at the target size in Source's format. Fully transparent
// pixels of a 24-bit Source with an alpha channel first become grey (128, 128, 128), in Source itself, so that
// no filter spreads the colours hidden under them. rfNone stretches (every format); a cv1g Source becomes a
// cv24RGB grey Dest, or stays cv1g under the projection filters; other formats go to _ResampleEx. A format
// without a path for the filter is resampled through a copy in cv24RGB (cv8g for grey formats) and converted
// back; a picture too small for the kernel (1 x 1) is stretched, so a single pixel fills Dest. Dest is always
// written, or std::bad_alloc raised where a copy, a format change or Dest's alpha channel finds no memory (Dest's
// pixels are then unspecified). Source's alpha channel is resampled into Dest's with the same filter.
void _CVResampleCVBitmap(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter,
                         const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// Resamples Bitmap in place to NewWidth x NewHeight, as _CVResampleCVBitmap does. An empty picture, or a size
// below 1 x 1, is left unchanged.
void _CVResampleCVBitmap2(TCVBitmap& Bitmap, TResampleFilter Filter, int32_t NewWidth, int32_t NewHeight,
                          const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// Paints the pixels of a cv24RGB picture whose alpha is 0 with Color; other formats are left alone.
void _CVSetAlpha0Color(TCVBitmap& Bitmap, TRGB Color);

// The path by filter and Source's format: area interpolation for rfBilinear and rfBicubic (8-, 16-, 24- and
// 48-bit), the one-channel resampler for other filters on cv8g, and on cv24RGB fast linear, projection or the
// two-pass kernel resampler. Every other combination writes nothing. Never given rfNone.
void _ResampleEx(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, TResampleFilter Filter,
                 const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// One byte a pixel (cv8g, alpha channels), no progress: the linear path for rfFastLinear, rfBilinear,
// rfBicubic and the projection filters, the kernel resampler for the others.
void _Resamplecv8g(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter);

// cv1g Source, no progress: linear interpolation into a cv24RGB grey Dest for rfFastLinear, rfBilinear and
// rfBicubic; projection into cv1g for rfProjectBW and rfProjectWB; otherwise the one-channel kernel resampler,
// each value written into all three bytes of the cv24RGB Dest.
void _Resample1bitEx(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter);

// The filters that project a picture onto one bit a pixel rather than resample it.
inline bool IsProjectionFilter(TResampleFilter Filter)
{
    return Filter == rfProjectBW || Filter == rfProjectWB;
}

namespace qm {

// Whether resampling a picture of Format with Filter writes the destination: every format under rfNone and
// cv1g, cv8g and cv24RGB under every filter; cv16g and cv48RGB under rfBilinear and rfBicubic only.
bool HasResamplePath(TCVPixelFormat Format, TResampleFilter Filter);

// Whether a Width x Height picture of Format has a path of its own for Filter: there is one, and it is not a
// kernel filter on a picture too small for the kernel resampler (1 x 1). The dispatcher finds another way for
// the rest.
bool ResampleWritesDest(TCVPixelFormat Format, TResampleFilter Filter, int32_t Width, int32_t Height);

} // namespace qm

// Resampling: the dispatcher, the in-place form, and the routing of each filter and pixel format to its path.
#include "processing/resample.h"

#include <algorithm>
#include <cstring>

#include "processing/resample_area.h"
#include "processing/resample_kernel.h"
#include "processing/resample_linear.h"
#include "processing/stretch.h"

namespace {

bool IsProjection(TResampleFilter filter)
{
    return filter == rfProjectBW || filter == rfProjectWB;
}

bool IsAreaFilter(TResampleFilter filter)
{
    return filter == rfBilinear || filter == rfBicubic;
}

// The filters that one-byte pictures (alpha channels) take through the linear path.
bool TakesLinearPath(TResampleFilter filter)
{
    return filter == rfFastLinear || IsAreaFilter(filter) || IsProjection(filter);
}

// The answer depends on the source's format and size alone, so it can be had before Dest is sized
// or given a format.
bool WritesDest(TCVBitmap& source, TResampleFilter filter)
{
    return qm::ResampleWritesDest(source.GetPixelFormat(), filter, source.GetWidth(), source.GetHeight());
}

void ClearRows(TCVBitmap& bitmap)
{
    const auto rowLen = static_cast<size_t>(bitmap.GetRowLen());
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        std::memset(bitmap.GetScanLine(y), 0, rowLen);
}

} // namespace

namespace qm {

// Mirrors the routing in _ResampleEx and _Resample1bitEx, so a path added or dropped there has to
// be matched here. For example, cv16g has a path for rfBilinear but none for rfFastLinear, because
// _ResampleEx sends only cv8g and cv24RGB beyond the area filters.
bool HasResamplePath(TCVPixelFormat Format, TResampleFilter Filter)
{
    if (Format == cvnull || Format >= kCVPixelFormatCount || Filter > rfProjectWB)
        return false;
    // The stretch is accepted for any format that passed the range check above.
    if (Filter == rfNone)
        return true;
    switch (Format) {
    case cv1g:
    case cv8g:
    case cv24RGB:
        return true;
    case cv16g:
    case cv48RGB:
        return IsAreaFilter(Filter);
    default:
        return false;
    }
}

bool ResampleWritesDest(TCVPixelFormat Format, TResampleFilter Filter, int32_t Width, int32_t Height)
{
    if (!HasResamplePath(Format, Filter) || Width < 1 || Height < 1)
        return false;
    // A kernel filter needs at least two pixels in one direction: a 1x1 picture gives false, 1x2
    // gives true. Filters without a kernel accept 1x1 as well.
    return ResampleKernelOf(Filter) == nullptr || Width >= 2 || Height >= 2;
}

} // namespace qm

// Overwrites Bitmap's own pixels, and only where alpha is exactly 0; a pixel with alpha 1 keeps
// its colour.
void _CVSetAlpha0Color(TCVBitmap& Bitmap, TRGB Color)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || !Bitmap.GetHasAlphaChannel())
        return;
    TCVBitmap& alpha = *Bitmap.GetAlphaChannel();
    // The two pictures may differ in size, so only the area they share is visited.
    const int32_t width = std::min(Bitmap.GetWidth(), alpha.GetWidth());
    const int32_t height = std::min(Bitmap.GetHeight(), alpha.GetHeight());
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* a = alpha.GetScanLine(y);
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < width; ++x)
            if (a[x] == 0)
                std::memcpy(row + 3 * x, &Color, 3);
    }
}

// Area filters get here only for alpha channels, since _ResampleEx handles them before it calls
// this. Under rfBicubic a cv8g picture therefore goes through _CVQResampleBytes, while an alpha
// channel takes the linear path.
void _Resamplecv8g(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter)
{
    if (Source.GetPixelFormat() != cv8g || Dest.GetPixelFormat() != cv8g)
        return;
    if (TakesLinearPath(Filter))
        _ResampleLinearAlpha(Source, Dest);
    else if (const qm::TResampleKernel* kernel = qm::ResampleKernelOf(Filter))
        qm::KernelResample(Source, qm::TKernelLayout::Grey8, Dest, qm::TKernelLayout::Grey8, *kernel);
}

void _Resample1bitEx(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter)
{
    if (Source.GetPixelFormat() != cv1g)
        return;
    if (Filter == rfFastLinear || IsAreaFilter(Filter)) {
        _ResampleLinear1BitEx(Source, Dest);
    } else if (IsProjection(Filter)) {
        _ResampleProject1Bit(Source, Dest, Filter == rfProjectWB);
    } else if (const qm::TResampleKernel* kernel = qm::ResampleKernelOf(Filter)) {
        // The kernel path writes three bytes per pixel, so Dest must already be cv24RGB;
        // _CVResampleCVBitmap sets that before calling.
        if (Dest.GetPixelFormat() == cv24RGB)
            qm::KernelResample(Source, qm::TKernelLayout::Bits1, Dest, qm::TKernelLayout::GreyAsRgb24, *kernel);
    }
}

void _ResampleEx(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, TResampleFilter Filter,
                 const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const TCVPixelFormat format = Source.GetPixelFormat();
    // Tested before the format because these filters alone serve the 16-bit formats, which the
    // checks further down would turn away.
    if (IsAreaFilter(Filter)) {
        const int32_t bicubic = Filter == rfBicubic ? 1 : 0;
        if (format == cv24RGB || format == cv8g)
            _CVQResampleBytes(Source, Dest, bicubic, OnProgress, Sender);
        else if (format == cv48RGB || format == cv16g)
            _CVQResampleWords(Source, Dest, bicubic, OnProgress, Sender);
        return;
    }
    if (format == cv8g) {
        // _Resamplecv8g needs full TCVBitmap objects; if either bitmap is of another class, Dest
        // is left as it was. No progress is reported on this route.
        auto* source = dynamic_cast<TCVBitmap*>(&Source);
        auto* dest = dynamic_cast<TCVBitmap*>(&Dest);
        if (source != nullptr && dest != nullptr)
            _Resamplecv8g(*source, *dest, Filter);
        return;
    }
    if (format != cv24RGB)
        return;
    if (Filter == rfFastLinear) {
        _ResampleLinearEx(Source, Dest, OnProgress, Sender);
    } else if (IsProjection(Filter)) {
        _ResampleProject24Bit(Source, Dest, Filter == rfProjectWB, OnProgress, Sender);
    } else if (const qm::TResampleKernel* kernel = qm::ResampleKernelOf(Filter)) {
        if (Dest.GetPixelFormat() == cv24RGB)
            qm::KernelResample(Source, qm::TKernelLayout::Rgb24, Dest, qm::TKernelLayout::Rgb24, *kernel,
                               OnProgress, Sender);
    }
}

void _CVResampleCVBitmap(TCVBitmap& Source, TCVBitmap& Dest, TResampleFilter Filter,
                         const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const bool hasAlpha = Source.GetHasAlphaChannel();
    // Recolours the fully transparent pixels of Source itself, so that their hidden colour doesn't
    // bleed into visible neighbours when pixels are blended.
    if (hasAlpha)
        _CVSetAlpha0Color(Source, TRGB{128, 128, 128});

    if (Filter == rfNone) {
        _CVBmpStretchEx(Source, Dest, OnProgress, Sender);
    } else if (Source.GetPixelFormat() == cv1g) {
        // Must come before the resampling, which checks or relies on Dest's format. Projections
        // stay at one bit; the other filters produce in-between greys and need cv24RGB.
        Dest.SetPixelFormat(IsProjection(Filter) ? cv1g : cv24RGB);
        _Resample1bitEx(Source, Dest, Filter);
    } else {
        _ResampleEx(Source, Dest, Filter, OnProgress, Sender);
    }
    // Dest's pixels are whatever its allocation left there until a path writes them.
    if (!WritesDest(Source, Filter))
        ClearRows(Dest);

    if (hasAlpha) {
        TCVBitmap* sourceAlpha = Source.GetAlphaChannel();
        TCVBitmap* destAlpha = Dest.GetAlphaChannel();
        // The colour pixels are finished by now, so a missing alpha channel on either side only
        // skips the alpha step.
        if (sourceAlpha == nullptr || destAlpha == nullptr)
            return;
        if (Filter == rfNone)
            _CVBmpStretchEx(*sourceAlpha, *destAlpha);
        else
            _Resamplecv8g(*sourceAlpha, *destAlpha, Filter);
        destAlpha->SetFull(sourceAlpha->GetFull());
    }
}

void _CVResampleCVBitmap2(TCVBitmap& Bitmap, TResampleFilter Filter, int32_t NewWidth, int32_t NewHeight,
                          const TCVProgressEvent& OnProgress, TObject* Sender)
{
    // Checked before anything is changed: when no path would write the result, Bitmap keeps its
    // size and pixels instead of ending up cleared.
    if (NewWidth < 1 || NewHeight < 1 || !WritesDest(Bitmap, Filter))
        return;
    // Bitmap becomes the destination and Resize alters it, so the source pixels have to be copied
    // first. The recolouring of transparent pixels then falls on the copy too.
    TCVBitmap copy;
    copy.Assign(&Bitmap);
    Bitmap.Resize(NewWidth, NewHeight, 0, 255, cvhLeft, cvvTop);
    // A cv1g Bitmap comes out as cv24RGB unless Filter is rfNone or a projection.
    _CVResampleCVBitmap(copy, Bitmap, Filter, OnProgress, Sender);
}

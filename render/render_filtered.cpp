// The renderer's filtered zoom: 1-bit box reduction or resampling of the visible source rectangle (with its alpha
// rectangle) into a temporary, drawn 1:1 into the destination.
#include "render/render_filtered.h"

#include "processing/resample/resample.h"
#include "processing/resample/resample_linear.h"

#include <memory>

namespace {

// The temporary drawn 1:1 at the call's destination rectangle, with fresh zoom tables freed at the end.
void RenderOneToOne(TCVBitmap& temporary, const qm::TFilteredRender& call)
{
    uint8_t** scanLine = call.ScanLine;
    int32_t* xlut = nullptr;
    int32_t* ylut = nullptr;
    temporary.RenderToTCVBitmap(call.Dest, scanLine, xlut, ylut, call.UpdRect, call.XDst, call.YDst, call.DXDst,
                                call.DYDst, 0, 0, call.DXDst, call.DYDst, call.EnableAlpha, call.SolidBackground,
                                call.Transparency, rfNone, true, call.RenderOperation);
}

// The source rectangle in the source's format, with its alpha rectangle when alpha takes part.
std::unique_ptr<TCVBitmap> CopyVisibleRect(TCVBitmap& source, const qm::TFilteredRender& call)
{
    auto copy = std::make_unique<TCVBitmap>(call.DXSrc, call.DYSrc, source.GetPixelFormat());
    if (copy->IsEmpty())
        return nullptr;
    source.CopyRectTo(*copy, call.XSrc, call.YSrc, 0, 0, call.DXSrc, call.DYSrc);
    if (call.AlphaTakesPart) {
        TCVBitmap& from = *source.GetAlphaChannel();
        TCVBitmap& to = *copy->GetAlphaChannel();
        from.CopyRectTo(to, call.XSrc, call.YSrc, 0, 0, call.DXSrc, call.DYSrc);
        to.SetFull(from.GetFull());
    }
    return copy;
}

} // namespace

namespace qm {

void RenderFiltered(TCVBitmap& Source, const TFilteredRender& Call)
{
    const TCVPixelFormat format = Source.GetPixelFormat();
    if (format == cv1g && Call.DXDst <= Call.DXSrc && !Call.AlphaTakesPart && !IsProjectionFilter(Call.Filter)) {
        // Reducing a 1-bit picture: the box reduction keeps thin lines visible as grey.
        TCVBitmap reduced(Call.DXDst, Call.DYDst, cv24RGB);
        if (reduced.IsEmpty())
            return;
        _SubResample1bitFilteredEx(Source, Call.XSrc, Call.YSrc, Call.XSrc + Call.DXSrc - 1, Call.YSrc + Call.DYSrc - 1,
                                   reduced);
        RenderOneToOne(reduced, Call);
        return;
    }

    std::unique_ptr<TCVBitmap> visible = CopyVisibleRect(Source, Call);
    if (!visible)
        return;
    const TCVPixelFormat into = format == cv1g && IsProjectionFilter(Call.Filter) ? cv1g : cv24RGB;
    TCVBitmap resampled(Call.DXDst, Call.DYDst, into);
    if (resampled.IsEmpty())
        return;
    if (format == cv1g)
        _Resample1bitEx(*visible, resampled, Call.Filter);
    else
        _ResampleEx(*visible, resampled, Call.Filter);
    if (Call.AlphaTakesPart) {
        TCVBitmap& from = *visible->GetAlphaChannel();
        TCVBitmap& to = *resampled.GetAlphaChannel();
        _Resamplecv8g(from, to, Call.Filter);
        to.SetFull(from.GetFull());
    }
    for (int32_t i = 0; i < 4; ++i)
        resampled.SetChannelOffset(i, Source.GetChannelOffset(i));
    resampled.SetRenderContrast(Source.GetRenderContrast());
    RenderOneToOne(resampled, Call);
}

} // namespace qm

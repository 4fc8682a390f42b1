// The renderer's filtered zoom: 1-bit box reduction or resampling of the visible source rectangle (with its alpha
// rectangle) into a temporary, drawn 1:1 into the destination.
#include "core/render_filtered.h"

#include <memory>

namespace {

bool IsProjection(TResampleFilter filter)
{
    return filter == rfProjectBW || filter == rfProjectWB;
}

// The resamplers the filtered path calls; each returns false while it cannot run.
bool BoxReduce1Bit(TCVBitmap& /*source*/, int32_t /*x1*/, int32_t /*y1*/, int32_t /*x2*/, int32_t /*y2*/,
                   TCVBitmap& /*dest*/)
{
    return false;
}

bool Resample1Bit(TCVBitmap& /*source*/, TCVBitmap& /*dest*/, TResampleFilter /*filter*/)
{
    return false;
}

bool Resample24(TCVBitmap& /*source*/, TCVBitmap& /*dest*/, TResampleFilter /*filter*/)
{
    return false;
}

bool ResampleAlpha(TCVBitmap& /*source*/, TCVBitmap& /*dest*/, TResampleFilter /*filter*/)
{
    return false;
}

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

bool RenderFiltered(TCVBitmap& Source, const TFilteredRender& Call)
{
    const TCVPixelFormat format = Source.GetPixelFormat();
    if (format == cv1g && Call.DXDst <= Call.DXSrc && !Call.AlphaTakesPart && !IsProjection(Call.Filter)) {
        // Reducing a 1-bit picture: the box reduction keeps thin lines visible as grey.
        TCVBitmap reduced(Call.DXDst, Call.DYDst, cv24RGB);
        if (reduced.IsEmpty())
            return true;
        if (!BoxReduce1Bit(Source, Call.XSrc, Call.YSrc, Call.XSrc + Call.DXSrc - 1, Call.YSrc + Call.DYSrc - 1,
                           reduced))
            return false;
        RenderOneToOne(reduced, Call);
        return true;
    }

    std::unique_ptr<TCVBitmap> visible = CopyVisibleRect(Source, Call);
    if (!visible)
        return true;
    const TCVPixelFormat into = format == cv1g && IsProjection(Call.Filter) ? cv1g : cv24RGB;
    TCVBitmap resampled(Call.DXDst, Call.DYDst, into);
    if (resampled.IsEmpty())
        return true;
    const bool done = format == cv1g ? Resample1Bit(*visible, resampled, Call.Filter)
                                     : Resample24(*visible, resampled, Call.Filter);
    if (!done)
        return false;
    if (Call.AlphaTakesPart) {
        TCVBitmap& from = *visible->GetAlphaChannel();
        TCVBitmap& to = *resampled.GetAlphaChannel();
        if (!ResampleAlpha(from, to, Call.Filter))
            return false;
        to.SetFull(from.GetFull());
    }
    for (int32_t i = 0; i < 4; ++i)
        resampled.SetChannelOffset(i, Source.GetChannelOffset(i));
    resampled.SetRenderContrast(Source.GetRenderContrast());
    RenderOneToOne(resampled, Call);
    return true;
}

} // namespace qm

// The DrawDib service over the canvas's DIB stretch, with a table of open handles.
#include "platform/gfx/drawdib.h"

#include <mutex>
#include <set>

namespace {

struct THandleTable
{
    std::mutex Lock;
    std::set<HDRAWDIB> Open;
    HDRAWDIB Next = 1;
    qm::TDrawDibCounts Counts;
};

THandleTable& Table()
{
    // Kept to the end of the process, so that nothing of it runs after main.
    static THandleTable* const table = new THandleTable;
    return *table;
}

bool IsOpen(HDRAWDIB handle)
{
    THandleTable& t = Table();
    const std::lock_guard guard(t.Lock);
    return t.Open.count(handle) != 0;
}

} // namespace

HDRAWDIB DrawDibOpen()
{
    THandleTable& t = Table();
    const std::lock_guard guard(t.Lock);
    while (t.Next == 0 || t.Open.count(t.Next) != 0)
        ++t.Next;
    const HDRAWDIB handle = t.Next++;
    t.Open.insert(handle);
    ++t.Counts.Opened;
    ++t.Counts.Open;
    return handle;
}

bool DrawDibClose(HDRAWDIB Handle)
{
    THandleTable& t = Table();
    const std::lock_guard guard(t.Lock);
    if (t.Open.erase(Handle) == 0)
        return false;
    --t.Counts.Open;
    return true;
}

uint32_t DrawDibRealize(HDRAWDIB /*Handle*/, TCanvas& /*Canvas*/, bool /*Background*/)
{
    return 0;
}

bool DrawDibDraw(HDRAWDIB Handle, TCanvas& Canvas, int32_t XDst, int32_t YDst, int32_t DxDst, int32_t DyDst,
                 const TBitmapInfoHeader& Header, std::span<const TRGBQuad> Colors, const void* Bits, int32_t XSrc,
                 int32_t YSrc, int32_t DxSrc, int32_t DySrc, uint32_t /*Flags*/)
{
    if (!IsOpen(Handle))
        return false;
    // The service stretches by itself, one source pixel per destination pixel.
    const int32_t mode = SetStretchBltMode(Canvas, COLORONCOLOR);
    const int32_t drawn = StretchDIBits(Canvas, XDst, YDst, DxDst, DyDst, XSrc, YSrc, DxSrc, DySrc, Bits, Header,
                                        Colors, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(Canvas, mode);
    if (drawn == 0)
        return false;
    THandleTable& t = Table();
    const std::lock_guard guard(t.Lock);
    ++t.Counts.Drawn;
    return true;
}

qm::TDrawDibCounts qm::DrawDibCounts()
{
    THandleTable& t = Table();
    const std::lock_guard guard(t.Lock);
    return t.Counts;
}

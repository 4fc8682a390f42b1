// TCVBitmap::RenderToTCVBitmap and its wrappers: clipping, the filtered detour, the destination row table, the
// zoom tables with their hand-over to the caller, the update limits, and the call of the row kernels.
#include "render/render.h"

#include "core/base/allocators.h"
#include "core/base/numeric.h"
#include "render/render_filtered.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The geometry of one call, in 64 bits so that no sum of caller values can wrap.
struct TGeometry
{
    int64_t xDst, yDst, dxDst, dyDst;
    int64_t xSrc, ySrc, dxSrc, dySrc;
};

int64_t RoundedOffset(double v)
{
    return qm::RoundToInt64(v);
}

int64_t TruncatedOffset(double v)
{
    // Beyond the 32-bit range every size is clamped away below, so the exact value no longer matters.
    constexpr double kLimit = 4294967296.0;
    return static_cast<int64_t>(std::trunc(std::clamp(v, -kLimit, kLimit)));
}

// One axis of the clipping: a start left of (above) the destination moves the source start by the scaled
// overhang taken to the nearest integer; an end past the destination shortens the source by the truncated
// scaled overhang.
void ClipAxis(int64_t& dst, int64_t& dstLen, int64_t& src, int64_t& srcLen, double ratio, int64_t destSize)
{
    if (dst < 0) {
        const int64_t k = -dst;
        dst = 0;
        dstLen -= k;
        const int64_t n = RoundedOffset(static_cast<double>(k) * ratio);
        src += n;
        srcLen -= n;
    }
    if (dst + dstLen > destSize) {
        const int64_t o = dst + dstLen - destSize;
        dstLen = destSize - dst;
        srcLen -= TruncatedOffset(static_cast<double>(o) * ratio);
    }
}

void ClampAxis(int64_t& dst, int64_t& dstLen, int64_t& src, int64_t& srcLen, int64_t destSize, int64_t sourceSize)
{
    dst = std::clamp<int64_t>(dst, 0, destSize - 1);
    dstLen = std::clamp<int64_t>(dstLen, 0, destSize);
    src = std::clamp<int64_t>(src, 0, std::max<int64_t>(sourceSize - 1, 0));
    srcLen = std::clamp<int64_t>(srcLen, 0, sourceSize);
}

// A table made by the call: released at the end unless it goes to the caller.
template <class T>
class TCallTable
{
public:
    TCallTable(T*& callerVariable, bool freeTables) : FVariable(callerVariable), FFree(freeTables) {}
    ~TCallTable()
    {
        if (FTable == nullptr)
            return;
        if (FFree)
            std::free(FTable);
        else
            FVariable = FTable;
    }
    TCallTable(const TCallTable&) = delete;
    TCallTable& operator=(const TCallTable&) = delete;

    T* Allocate(int64_t entries)
    {
        void* p = nullptr;
        CVSilentGetMem(p, static_cast<size_t>(entries) * sizeof(T));
        FTable = static_cast<T*>(p);
        return FTable;
    }

private:
    T*& FVariable;
    bool FFree;
    T* FTable = nullptr;
};

// Entry for destination index first + k: trunc((first + k - dst) * ratio + src) inside 0..size - 1.
bool BuildZoomTable(int32_t* table, int32_t first, int32_t last, int64_t dst, int64_t src, double ratio, int32_t size)
{
    if (table == nullptr)
        return false;
    const double top = size - 1;
    for (int32_t i = first; i <= last; ++i) {
        const double v = static_cast<double>(i - dst) * ratio + static_cast<double>(src);
        table[i - first] = static_cast<int32_t>(std::clamp(v, 0.0, top));
    }
    return true;
}

// A table handed in by the caller is trusted for its geometry but not for its contents: one entry outside the
// picture (a table kept from a larger picture) would send the kernels past the source's rows.
bool InsidePicture(const int32_t* table, int64_t count, int32_t size)
{
    return std::all_of(table, table + count, [size](int32_t v) { return v >= 0 && v < size; });
}

// A wrapper of a class-library bitmap for one call, taken from those this thread already made: making a bitmap
// asks the system for its memory status, and a view renders bitmap objects by the hundred at each repaint. A
// wrapper goes back holding nothing, so a call made while another one renders takes one of its own.
class TBorrowedWrapper
{
public:
    explicit TBorrowedWrapper(TBitmap& Bitmap)
    {
        std::vector<std::unique_ptr<TCVBitmap>>& kept = Kept();
        if (kept.empty()) {
            FWrapper = std::make_unique<TCVBitmap>();
        } else {
            FWrapper = std::move(kept.back());
            kept.pop_back();
        }
        FWrapper->EncapsulateTBitmap(&Bitmap, true);
    }
    ~TBorrowedWrapper()
    {
        FWrapper->FreeImage(true);
        Kept().push_back(std::move(FWrapper));
    }
    TBorrowedWrapper(const TBorrowedWrapper&) = delete;
    TBorrowedWrapper& operator=(const TBorrowedWrapper&) = delete;

    TCVBitmap& Get() const { return *FWrapper; }

private:
    static std::vector<std::unique_ptr<TCVBitmap>>& Kept()
    {
        thread_local std::vector<std::unique_ptr<TCVBitmap>> kept;
        return kept;
    }

    std::unique_ptr<TCVBitmap> FWrapper;
};

} // namespace

void TCVBitmap::RenderToTCVBitmap(TCVBitmap& ABitmap, uint8_t**& ScanLine, int32_t*& XLUT, int32_t*& YLUT,
                                  const TRect* UpdRect, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                  int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool EnableAlpha,
                                  bool SolidBackground, int32_t Transparency, TResampleFilter Filter, bool FreeTables,
                                  TCVRenderOperation RenderOperation)
{
    const TCVPixelFormat format = GetPixelFormat();
    // The kernels write three bytes a pixel: any other destination would be written past its rows.
    if (format == cvnull || ABitmap.GetPixelFormat() != cv24RGB)
        return;
    qm::TAccessScope readOnly(*this, TCVDataAccess{cvdRead});
    try {
        const int64_t W = GetWidth();
        const int64_t H = GetHeight();
        const int64_t DW = ABitmap.GetWidth();
        const int64_t DH = ABitmap.GetHeight();
        TGeometry g{xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc};

        // Clipping.
        if (g.dxDst == 0 || g.dyDst == 0 || g.dxSrc == 0 || g.dySrc == 0 || g.yDst > DH - 1 || g.xDst > DW - 1)
            return;
        const double ry = static_cast<double>(dySrc) / dyDst;
        const double rx = static_cast<double>(dxSrc) / dxDst;
        ClipAxis(g.yDst, g.dyDst, g.ySrc, g.dySrc, ry, DH);
        ClipAxis(g.xDst, g.dxDst, g.xSrc, g.dxSrc, rx, DW);
        ClampAxis(g.xDst, g.dxDst, g.xSrc, g.dxSrc, DW, W);
        ClampAxis(g.yDst, g.dyDst, g.ySrc, g.dySrc, DH, H);
        if (g.dxDst == 0 || g.dyDst == 0 || g.dxSrc == 0 || g.dySrc == 0)
            return;
        // From here every value lies within the 32-bit sizes of the two pictures.
        const auto XDst = static_cast<int32_t>(g.xDst), YDst = static_cast<int32_t>(g.yDst);
        const auto DXDst = static_cast<int32_t>(g.dxDst), DYDst = static_cast<int32_t>(g.dyDst);
        const auto XSrc = static_cast<int32_t>(g.xSrc), YSrc = static_cast<int32_t>(g.ySrc);
        const auto DXSrc = static_cast<int32_t>(g.dxSrc), DYSrc = static_cast<int32_t>(g.dySrc);

        const int32_t transparency = std::clamp(Transparency, 0, 255);
        const bool alphaTakesPart = EnableAlpha && GetHasAlphaChannel();

        // Filtered zoom: the visible rectangle resampled into a temporary, which is then drawn 1:1.
        if (Filter != rfNone && (DXDst != DXSrc || DYDst != DYSrc) && (format == cv1g || format == cv24RGB)) {
            const qm::TFilteredRender filtered{
                ABitmap,      ScanLine, UpdRect,        XDst,  YDst,        DXDst,          DYDst,
                XSrc,         YSrc,     DXSrc,          DYSrc, EnableAlpha, alphaTakesPart, SolidBackground,
                transparency, Filter,   RenderOperation};
            qm::RenderFiltered(*this, filtered);
            return;
        }

        // Destination row addresses.
        TCallTable<uint8_t*> ownRows(ScanLine, FreeTables);
        uint8_t* const* rows = ScanLine;
        if (rows == nullptr) {
            uint8_t** table = ownRows.Allocate(DH);
            if (table == nullptr)
                return;
            for (int32_t y = 0; y < DH; ++y)
                table[y] = ABitmap.GetScanLine(y);
            rows = table;
        }

        const int32_t xzoom = qm::TruncToInt32(static_cast<double>(DXSrc) / DXDst * 16384);
        const int32_t yzoom = qm::TruncToInt32(static_cast<double>(DYSrc) / DYDst * 16384);
        const int64_t lastRow = std::min(g.yDst + g.dyDst - 1, DH - 1);
        const int64_t lastCol = std::min(g.xDst + g.dxDst - 1, DW - 1);

        // Update limits (inclusive). A rectangle that misses the destination rectangle draws nothing.
        constexpr int64_t kOpen = 2147483646;
        const int64_t L = UpdRect != nullptr ? UpdRect->Left : -kOpen;
        const int64_t T = UpdRect != nullptr ? UpdRect->Top : -kOpen;
        const int64_t R = UpdRect != nullptr ? UpdRect->Right : kOpen;
        const int64_t B = UpdRect != nullptr ? UpdRect->Bottom : kOpen;
        int64_t x1 = std::max(L, g.xDst), x2 = std::min(R, lastCol);
        int64_t y1 = std::max(T, g.yDst), y2 = std::min(B, lastRow);
        if (x1 > x2 || y1 > y2)
            return;
        x1 = std::clamp<int64_t>(x1, 0, DW - 1);
        x2 = std::clamp<int64_t>(x2, 0, DW - 1);
        y1 = std::clamp<int64_t>(y1, 0, DH - 1);
        y2 = std::clamp<int64_t>(y2, 0, DH - 1);

        // Kept tables may come from a larger picture: their last entries can lie past its edge.
        if (YLUT != nullptr)
            while (y2 >= y1 && YLUT[y2 - YDst] >= H)
                --y2;
        if (XLUT != nullptr)
            while (x2 >= x1 && XLUT[x2 - XDst] >= W)
                --x2;
        if (x1 > x2 || y1 > y2)
            return;

        const bool alphaUsed = alphaTakesPart && !GetAlphaChannel()->GetFull();
        qm::TRenderRows job;
        job.Source = this;
        job.ScanLine = rows;
        job.DestRowLen = ABitmap.GetRowLen();
        job.XSrc = XSrc;
        job.YSrc = YSrc;
        job.XDst = XDst;
        job.YDst = YDst;
        job.X1 = static_cast<int32_t>(x1);
        job.X2 = static_cast<int32_t>(x2);
        job.Y1 = static_cast<int32_t>(y1);
        job.Y2 = static_cast<int32_t>(y2);
        job.SolidBackground = SolidBackground;
        job.RenderOperation = RenderOperation;
        job.BlendByOpacity = transparency < 255 || alphaUsed;
        job.Transparency = transparency;
        job.AlphaUsed = alphaUsed;
        if (alphaUsed) {
            TCVBitmap& alpha = *GetAlphaChannel();
            if (alpha.GetWidth() != W || alpha.GetHeight() != H || alpha.GetPixelFormat() != cv8g)
                return; // an alpha channel that does not match its picture cannot be read safely
        }

        const bool plainCopy = xzoom == qm::kRenderZoomOne && yzoom == qm::kRenderZoomOne && format == cv24RGB &&
                               transparency >= 255 && !alphaUsed && !GetChannelOffsetActive() &&
                               GetRenderContrast() == 0 && RenderOperation == cvlNormal;
        TCallTable<int32_t> ownColumns(XLUT, FreeTables);
        TCallTable<int32_t> ownRowsOfSource(YLUT, FreeTables);
        if (!plainCopy) {
            const int64_t columns = x2 - x1 + 1;
            const int64_t lines = y2 - y1 + 1;
            if (XLUT != nullptr) {
                job.XTable = XLUT + (x1 - XDst);
                if (!InsidePicture(job.XTable, columns, static_cast<int32_t>(W)))
                    return;
            } else {
                int32_t* table = ownColumns.Allocate(columns);
                if (!BuildZoomTable(table, job.X1, job.X2, g.xDst, g.xSrc, rx, static_cast<int32_t>(W)))
                    return;
                job.XTable = table;
            }
            if (YLUT != nullptr) {
                job.YTable = YLUT + (y1 - YDst);
                if (!InsidePicture(job.YTable, lines, static_cast<int32_t>(H)))
                    return;
            } else {
                int32_t* table = ownRowsOfSource.Allocate(lines);
                if (!BuildZoomTable(table, job.Y1, job.Y2, g.yDst, g.ySrc, ry, static_cast<int32_t>(H)))
                    return;
                job.YTable = table;
            }
        }
        qm::RenderRows(job);
    } catch (...) {
        // Rendering never raises: what was drawn stays, and the tables go where they belong.
    }
}

void TCVBitmap::RenderToTCVBitmapEx(TCVBitmap& ABitmap, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                    int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency,
                                    TResampleFilter Filter, TCVRenderOperation RenderOperation)
{
    uint8_t** scanLine = nullptr;
    int32_t* xlut = nullptr;
    int32_t* ylut = nullptr;
    RenderToTCVBitmap(ABitmap, scanLine, xlut, ylut, nullptr, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, true,
                      false, Transparency, Filter, true, RenderOperation);
}

void TCVBitmap::RenderToTBitmap(TBitmap& ABitmap, uint8_t**& ScanLine, int32_t*& XLUT, int32_t*& YLUT,
                                const TRect* UpdRect, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool EnableAlpha,
                                bool SolidBackground, int32_t Transparency, TResampleFilter Filter, bool FreeTables,
                                TCVRenderOperation RenderOperation)
{
    // Only a 24-bit bitmap has the destination's layout; the wrapper takes any other as another format.
    const TBorrowedWrapper borrowed(ABitmap);
    TCVBitmap& wrapper = borrowed.Get();
    RenderToTCVBitmap(wrapper, ScanLine, XLUT, YLUT, UpdRect, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc,
                      EnableAlpha, SolidBackground, Transparency, Filter, FreeTables, RenderOperation);
}

void TCVBitmap::RenderToTBitmapEx(TBitmap& ABitmap, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                  int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency,
                                  TResampleFilter Filter, TCVRenderOperation RenderOperation)
{
    uint8_t** scanLine = nullptr;
    int32_t* xlut = nullptr;
    int32_t* ylut = nullptr;
    RenderToTBitmap(ABitmap, scanLine, xlut, ylut, nullptr, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, true,
                    false, Transparency, Filter, true, RenderOperation);
}

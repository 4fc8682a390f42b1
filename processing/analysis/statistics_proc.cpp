// The processing component's measurements: histogram, colour counts, dominant colour, density profiles and
// histogram similarity. None records an undo entry.
#include "processing/analysis/statistics.h"
#include "processing/component/corvane_proc.h"

namespace {

// The rectangle (half-open, in picture coordinates) and the mask of the component's selection.
struct TSelection
{
    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    TCVMask* Mask = nullptr;
};

// GetReSel also hands out the selection's polygon; it is dropped, as the measurements here work
// with the box and the mask.
TSelection Selection(TCorvaneProc& Proc)
{
    TSelection sel;
    const TPoint* polygon = nullptr;
    int32_t points = 0;
    Proc.GetReSel(sel.X1, sel.Y1, sel.X2, sel.Y2, polygon, points, sel.Mask);
    return sel;
}

} // namespace

void TCorvaneProc::GetHistogram(PHistogram Histogram)
{
    AsOneCall([&] {
        // Tested first, so that no picture is prepared when there is nowhere to put the counts.
        if (Histogram == nullptr)
            return;
        // Declared outside the call so that a picture placed in it lives until the counting is
        // done.
        TCVBitmap converted;
        TCVBitmap* const counted = PictureToRead(kHistogramFormats, converted);
        if (counted == nullptr)
            return;
        const TSelection sel = Selection(*this);
        _GetHistogram(*counted, *Histogram, sel.X1, sel.Y1, sel.X2, sel.Y2, sel.Mask);
    });
}

int32_t TCorvaneProc::CalcImageNumColors()
{
    return AsOneCall<int32_t>(0, [&]() -> int32_t {
        if (!MakeConsistentBitmap({}))
            return 0;
        TCVBitmap& picture = *GetCVBitmap();
        // Answered from the format alone, without reading pixels or the selection.
        if (picture.GetPixelFormat() == cv1g)
            return 2;
        if (!kNumColorsFormats.Contains(picture.GetPixelFormat()))
            return 0;
        const TSelection sel = Selection(*this); // the box only: the mask itself is not consulted
        return _GetImageNumColors(picture, sel.X1, sel.Y1, sel.X2, sel.Y2);
    });
}

double TCorvaneProc::GetDominantColor(TRGB& Color)
{
    return AsOneCall<double>(-1.0, [&]() -> double {
        if (!MakeConsistentBitmap({}))
            return -1;
        TCVBitmap& picture = *GetCVBitmap();
        // Multiplied in 64 bits, as the product of the sides may pass 32. Color is left unchanged
        // on this path.
        if (int64_t{picture.GetWidth()} * picture.GetHeight() == 0)
            return -1;
        const double share = qm::DominantColor(picture, Color);
        DoFinishWork();
        return share;
    });
}

void TCorvaneProc::CalcDensityHistogram(int32_t* RowProfile, int32_t* ColumnProfile, int32_t RowScale,
                                        int32_t ColumnScale)
{
    AsOneCall([&] {
        // The area's bounds and progress receiver are passed on, so the profiles start at the
        // area's corner and the caller's arrays must hold its clipped height and width. The work
        // is finished only when RunAnalysis reports success.
        const bool measured = RunAnalysis({}, [&](TCVFrameArea& Area) {
            _CalcDensityHistogram(Area.Bitmap, Area.X1, Area.Y1, Area.X2, Area.Y2, Area.Progress.OnProgress,
                                  Area.Progress.Sender, RowProfile, ColumnProfile, RowScale, ColumnScale);
        });
        if (measured)
            DoFinishWork();
    });
}

double TCorvaneProc::CompareHistogramWith(TCVBitmap* Other, TCVCmpMode Mode, bool GrayOnly)
{
    return AsOneCall<double>(0.0, [&]() -> double {
        TCVBitmap converted;
        TCVBitmap* const compared = PictureToRead(kHistogramFormats, converted);
        if (compared == nullptr)
            return 0;
        // Only the component's own picture goes through PictureToRead. Other is used as it is, so
        // one that is not cv24RGB gives 0, just as a null one does; DoFinishWork runs in either
        // case.
        const double similarity = Other != nullptr ? CVCompareImagesHistogram(*compared, *Other, Mode, GrayOnly) : 0;
        DoFinishWork();
        return similarity;
    });
}

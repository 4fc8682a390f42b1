// The thumbnail view's painting: the client area drawn into a 24-bit back buffer (background, wallpaper, the
// visible cells) and copied to the window by the screen's depth; the pass that asks for missing pictures.
#include "view/thumbnails/thumbnail_view.h"

#include "platform/ui/pictures/picture.h"
#include "view/common/view_unit.h"

#include <algorithm>
#include <cmath>

void TCorvaneMView::Paint()
{
    const int32_t cw = GetClientWidth();
    const int32_t ch = GetClientHeight();
    if (FPaintLocks != 0 || !HandleAllocated() || cw == 0 || ch == 0)
        return;
    if (FBackBuffer->GetWidth() != cw || FBackBuffer->GetHeight() != ch) {
        FBackBuffer = std::make_unique<TBitmap>();
        FBackBuffer->SetPixelFormat(pf24bit);
        FBackBuffer->SetSize(cw, ch);
    }
    PaintTo(*FBackBuffer);
    CopyBackBufferToWindow();
}

void TCorvaneMView::CopyBackBufferToWindow()
{
    // The thumbnail view has no DrawDib path: a screen of fewer than 24 bits gets the halftoning copy.
    const qm::TViewUnitValues& unit = qm::ViewUnit();
    FLastScreenCopy = qm::ChooseScreenCopy(unit.ScreenBitsPerPixel, unit.RemoteSession, false);
    TCanvas& canvas = *GetCanvas();
    const TRect rect{0, 0, FBackBuffer->GetWidth(), FBackBuffer->GetHeight()};
    const TCopyMode mode = canvas.GetCopyMode();
    const int32_t stretch = canvas.GetStretchBltMode();
    canvas.SetCopyMode(cmSrcCopy);
    if (FLastScreenCopy == cvscHalftone)
        SetStretchBltMode(canvas, HALFTONE);
    canvas.CopyRect(rect, *FBackBuffer->GetCanvas(), rect);
    SetStretchBltMode(canvas, stretch);
    canvas.SetCopyMode(mode);
}

void TCorvaneMView::PaintTo(TBitmap& Bitmap)
{
    CVDrawBackground(GetComponentState(), *Bitmap.GetCanvas(), &Bitmap, FBackgroundStyle, GetBackground(), 0, 0,
                     GetClientWidth(), GetClientHeight(), 0, 0, 0, 0, FChessboardSize, FChessboardBrushStyle,
                     FGradientEndColor, FWallPaper.get(), FWallPaperStyle);
    // A pass that removed an unreadable image starts again; what it fetched still counts as missing before, so
    // that the pass which then finds everything shown tells of it.
    bool previous = FAllDisplayed;
    while (!DrawingPass(Bitmap, previous)) {
    }
}

bool TCorvaneMView::HasSomethingToDraw(const TCVImageInfo& Info) const
{
    // A loader's worker may be storing the picture right now.
    const auto lock = LockView();
    return Info.FullImage != nullptr || Info.CachedThumb != nullptr;
}

bool TCorvaneMView::DrawingPass(TBitmap& Bitmap, bool& Previous)
{
    const int32_t count = GetImageCount();
    const int32_t n = FDisplayMode == mdSingle && count > 0 ? 1 : count;
    int32_t idx = 0;
    if (FPlaying || FDisplayMode == mdSingle)
        idx = std::max(std::min(FVisibleFrame, count - 1), 0);
    FAllDisplayed = true;
    int32_t firstVisible = -1;
    int32_t lastVisible = count - 1;
    for (int32_t k = 0; k < n; ++k, idx = idx + 1 < count ? idx + 1 : 0) {
        if (OnDrawProgress && n > 1)
            OnDrawProgress(this, static_cast<int32_t>(std::trunc(static_cast<double>(k) / n * 100)), idx);
        if (!IsVisible(idx)) {
            if (firstVisible != -1 && lastVisible == count - 1)
                lastVisible = idx - 1;
            continue;
        }
        if (firstVisible == -1)
            firstVisible = idx;
        TCVImageInfo* info = Record(idx);
        if (!HasSomethingToDraw(*info)) {
            Previous = false;
            if (!FetchImageForDrawing(idx) && FRemoveCorrupted) {
                DeleteImageNU(idx);
                return false;
            }
        }
        const bool marked = idx == FSelectedIndex || (FEnableMultiSelect && IsSelected(idx));
        const bool selected = marked && FVisibleSelection && FDisplayMode == mdGrid;
        // A loader stores pictures under the view lock: a cell is drawn whole from one picture.
        const auto lock = LockView();
        if (!HasSomethingToDraw(*info))
            FAllDisplayed = false;
        DrawImage(Bitmap, *info, idx, selected);
    }
    LookAheadAndRelease(firstVisible, lastVisible);
    if (OnDrawProgress && n > 1)
        OnDrawProgress(this, 100, 0);
    if (FAllDisplayed && !Previous && OnAllDisplayed)
        OnAllDisplayed(this);
    return true;
}

// Settings that repaint --------------------------------------------------------------------------------------------

void TCorvaneMView::SetBackgroundStyle(TCVBackgroundStyle Value)
{
    FBackgroundStyle = Value;
    Update();
}

void TCorvaneMView::SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle)
{
    FChessboardSize = Size;
    FChessboardBrushStyle = BrushStyle;
}

void TCorvaneMView::SetGradientEndColor(TColor Value)
{
    FGradientEndColor = Value;
    Update();
}

void TCorvaneMView::SetWallPaper(TPicture* Value)
{
    FWallPaper->Assign(Value);
    Update();
}

void TCorvaneMView::SetWallPaperStyle(TCVWallPaperStyle Value)
{
    StoreAndUpdate(FWallPaperStyle, Value);
}

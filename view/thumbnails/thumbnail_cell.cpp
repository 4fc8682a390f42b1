// Drawing one thumbnail cell: its background, the picture fitted into it (rounded, shadowed and kept in the
// thumbnail cache), the captions, frames, border and selection frame.
#include "view/thumbnails/thumbnail_view.h"

#include "core/base/numeric.h"
#include "platform/base/strings.h"
#include "processing/effects/distortions.h"
#include "processing/effects/drawing_effects.h"
#include "processing/resample/resample.h"
#include "render/cv_canvas.h"
#include "render/interface_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr TColor kFrameGrey = 8421504;
constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
// The antialiased selection frame's corners.
constexpr int32_t kSelectionCorner = 4;

// Wraps the stored rows (and alpha rows) of a thumbnail of the cache in View without a copy; false when they
// cannot be read. The wrappers are the view's own, kept between cells: making a bitmap costs more than a cell.
bool WrapCachedThumb(TCVVirtualImageList& Cache, TCVVirtualImageInfo* Image, TCVBitmap& View,
                     std::unique_ptr<TCVBitmap>& Alpha)
{
    const int32_t w = Cache.GetImageWidth(Image);
    const int32_t h = Cache.GetImageHeight(Image);
    const TCVPixelFormat format = Cache.GetImagePixelFormat(Image);
    uint8_t* alphaRows = Cache.GetAlphaBits(Image);
    uint8_t* rows = Cache.GetImageBits(Image);
    // Nothing has been attached yet at this point, so on failure View and Alpha stay as they were
    // and the caller simply draws no picture.
    if (rows == nullptr || w < 1 || h < 1)
        return false;
    View.EncapsulateMemory(rows, w, h, format, true);
    if (alphaRows != nullptr) {
        if (!Alpha)
            Alpha = std::make_unique<TCVBitmap>();
        Alpha->EncapsulateMemory(alphaRows, w, h, cv8g, false);
        Alpha->SetFull(false);
        // SetAlphaChannel takes the wrapper over and hands back the one View held before, which is
        // parked in Alpha. DrawCachedPicture takes the wrapper out again after rendering, so the
        // same object serves the next cell.
        Alpha = View.SetAlphaChannel(std::move(Alpha));
    }
    return true;
}

// Renders Picture at (X, Y) at its own size onto Target (a cv24RGB wrapper of the paint target), composed with
// its alpha channel when Alpha is set.
void RenderAt(TCVBitmap& Picture, TCVBitmap& Target, int32_t X, int32_t Y, bool Alpha)
{
    uint8_t** scanLine = nullptr;
    int32_t* xlut = nullptr;
    int32_t* ylut = nullptr;
    const int32_t w = Picture.GetWidth(), h = Picture.GetHeight();
    Picture.RenderToTCVBitmap(Target, scanLine, xlut, ylut, nullptr, X, Y, w, h, 0, 0, w, h, Alpha, false, 255, rfNone,
                              true, cvlNormal);
}

// The caption cut to fit Width: its beginning followed by "..." (cvmtsLeft) or "..." followed by its end.
std::u16string TruncatedCaption(const std::u16string& Caption, TCVMTruncSide Side, const TFont& Font, int32_t Width)
{
    std::u16string s = Caption;
    const auto len = static_cast<int64_t>(Caption.size());
    // Each pass cuts one more character and measures again. For "abcdef" the first cut gives
    // "abcd..." on the cvmtsLeft side and "...bcdef" on the other, the next "abc..." and
    // "...cdef". When nothing would be left the loop stops with the last attempt, such as "a...",
    // even if that is still wider than Width. A caption of one character is returned uncut.
    for (int64_t k = 1; qm::TextExtent(Font, Utf16ToUtf8(s)).cx > Width && s.size() >= 2;) {
        ++k;
        const std::u16string taken = Side == cvmtsLeft
                                         ? Caption.substr(0, static_cast<size_t>(std::max<int64_t>(len - k, 0)))
                                     : k - 1 < len ? Caption.substr(static_cast<size_t>(k - 1))
                                                   : std::u16string();
        if (taken.empty())
            break;
        s = Side == cvmtsLeft ? taken + u"..." : u"..." + taken;
    }
    return s;
}

// A solid one-pixel pen of Colour and a hollow brush: the canvas draws outlines only.
void SetOutlinePen(TCanvas& Canvas, TColor Colour)
{
    Canvas.GetPen()->SetColor(Colour);
    Canvas.GetPen()->SetWidth(1);
    Canvas.GetPen()->SetStyle(psSolid);
    Canvas.GetBrush()->SetStyle(bsClear);
}

bool HasText(const TCVMText* Text)
{
    return Text != nullptr && !Text->GetCaption().empty();
}

} // namespace

// The rectangle is relative to the thumbnail's own top left corner, not to the cell or the view,
// and is the one DrawFittedPicture stored when it last reduced the picture. An index without a
// record gives an empty rectangle.
TRect TCorvaneMView::GetImageRect(int32_t idx) const
{
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr ? info->ImageRect : TRect{};
}

// Paints one cell from back to front: frame picture, background, thumbnail, captions, 3D edges,
// border, selection. The order matters because later steps paint over earlier ones, and because
// the cell's rectangle may shrink twice before its picture area is worked out.
void TCorvaneMView::DrawImage(TBitmap& Bitmap, TCVImageInfo& Info, int32_t idx, bool Selected)
{
    // The view lock is held from here to the end of the cell, once a loader thread can store pictures.
    TCanvas& canvas = *Bitmap.GetCanvas();
    // Both picture paths render through FDrawTarget, so it has to wrap this bitmap before either
    // of them runs.
    FDrawTarget->EncapsulateTBitmap(&Bitmap, true);
    TCellLayout cell;
    cell.X = Info.X - FViewX;
    cell.Y = Info.Y - FViewY;
    cell.W = FThumbWidth;
    cell.H = FThumbHeight;
    cell.Upper = FShowText ? FUpperGap : FUserUpperGap;
    cell.Bottom = FShowText ? FBottomGap : FUserBottomGap;
    if (OnBeforeImageDraw)
        OnBeforeImageDraw(this, idx, cell.X, cell.Y, &canvas);

    // Both the normal and the selected frame must hold a picture; with only one of them the cell
    // is drawn as if there were no preset frame.
    const bool preset =
        FPresetFrame && FPresetFrameSelected && FPresetFrame->GetWidth() > 0 && FPresetFrameSelected->GetWidth() > 0;
    if (preset) {
        canvas.StretchDraw(TRect{cell.X, cell.Y, cell.X + cell.W, cell.Y + cell.H},
                           Selected ? *FPresetFrameSelected : *FPresetFrame);
        // From here on the cell is the frame's opening, so the fill, picture, captions and border
        // all stay inside it.
        cell.ShrinkTo(FPresetImageRect);
    }
    // The handler starts with the whole cell in thumbRect, and what it leaves there becomes the
    // cell. A rectangle left untouched changes nothing.
    if (OnBeforeImageDrawEx) {
        TRect thumbRect{0, 0, cell.W, cell.H};
        OnBeforeImageDrawEx(this, idx, cell.X, cell.Y, &Bitmap, thumbRect);
        cell.ShrinkTo(thumbRect);
    }

    if (FShowText && HasText(Info.InfoText.get()))
        cell.InfoHeight = qm::TextExtent(Info.InfoText->GetFont(), Utf16ToUtf8(Info.InfoText->GetCaption())).cy;
    // Height left for the picture, taken after both possible shrinks. A cell 120 high with gaps of
    // 5 and 20 and an info line of 15 leaves 80.
    cell.Area = cell.H - cell.Bottom - cell.Upper - cell.InfoHeight;
    cell.AcdSelected = Selected && FSelectionStyle == cvssACD;
    // The ACD selection colour wins over the picture's own background, which in turn wins over the
    // background common to all thumbnails.
    cell.Fill = cell.AcdSelected ? FSelectedBackColor : FDrawImageBackground ? Info.Background : FThumbnailsBackground;
    if (FFillThumbnail)
        CVDrawBackground(GetComponentState(), canvas, &Bitmap, FThumbnailsBackgroundStyle, cell.Fill, cell.X, cell.Y,
                         cell.W, cell.H, cell.X, cell.Y, cell.X + cell.W, cell.Y + cell.H, FChessboardSize,
                         FChessboardBrushStyle, FGradientEndColor, nullptr, cvwoNormal);

    // A cached thumbnail is preferred whenever there is one; the full picture is reduced only
    // while the cache has none for this record. With neither, the cell still gets its background,
    // captions and border.
    TCellPicture picture;
    if (Info.FullImage != nullptr && Info.CachedThumb == nullptr)
        picture = DrawFittedPicture(Info, cell);
    else if (Info.CachedThumb != nullptr)
        picture = DrawCachedPicture(Info, cell);
    if (picture.Drawn)
        FramePicture(canvas, Info, cell, picture);
    // Height taken by the bottom caption, 0 when there is none; the 3D edges below use it to end
    // above that strip.
    const int32_t b = FShowText ? DrawCaptions(canvas, Info, cell) : 0;
    if (FStyle == cvmsACD) {
        if (picture.Drawn)
            CVDraw3DRect(canvas, picture.X, picture.Y, picture.X + picture.W - 1, picture.Y + picture.H - 1, kWhite,
                         kFrameGrey);
        // The edge round the whole cell is drawn only when gaps or an info line set space apart
        // from the picture.
        if (cell.Upper + cell.Bottom > 0 || cell.InfoHeight > 0)
            CVDraw3DRect(canvas, cell.X, cell.Y, cell.X + cell.W - 1, cell.Y + cell.H - b - 1, kBlack, kWhite);
        if (FShowText && HasText(Info.BottomText.get()))
            CVDraw3DRect(canvas, cell.X, cell.Y + cell.H - b + 2, cell.X + cell.W - 1, cell.Y + cell.H - 1, kWhite,
                         kFrameGrey);
    }
    // The handlers paint over the picture and captions, but the border and the selection frame
    // still come on top of them.
    if (OnImageDraw)
        OnImageDraw(this, idx, cell.X, cell.Y, &canvas);
    if (OnImageDraw2)
        OnImageDraw2(this, idx, cell.X, cell.Y,
                     TRect{picture.X, picture.Y, picture.X + picture.W, picture.Y + picture.H}, &canvas);
    DrawCellBorder(canvas, cell);
    // In ACD style the colours already show the selection, and with a preset the selected frame
    // picture does. An assigned OnBeforeImageDrawEx handler also turns this frame off.
    if (Selected && FSelectionStyle != cvssACD && !OnBeforeImageDrawEx && !preset)
        DrawSelectionFrame(canvas, cell);
}

// Inner is relative to the cell's present corner, so the size must come from it and the corner
// moves by its offset. With {18, 29, 140, 119} the cell becomes 122 by 90 and moves 18 right and
// 29 down.
void TCorvaneMView::TCellLayout::ShrinkTo(const TRect& Inner)
{
    W = Inner.Right - Inner.Left;
    H = Inner.Bottom - Inner.Top;
    X += Inner.Left;
    Y += Inner.Top;
}

// Centres across the full width, but vertically only within Area, which begins below the upper
// gap. With Area 80, a picture 40 high, Y 10 and Upper 5, the picture starts at 20 + 10 + 5 = 35.
void TCorvaneMView::TCellLayout::Centre(TCellPicture& Picture) const
{
    Picture.X = std::abs(W - Picture.W) / 2 + X;
    Picture.Y = std::abs(Area - Picture.H) / 2 + Y + Upper;
}

// Reduces the full picture to the cell, applies rounding and shadow, draws it and, if caching is
// on, stores the finished result so that later paints go through DrawCachedPicture. It also sets
// Info.ImageRect, which FramePicture needs. Every early return leaves the picture marked as not
// drawn.
TCorvaneMView::TCellPicture TCorvaneMView::DrawFittedPicture(TCVImageInfo& Info, const TCellLayout& Cell)
{
    TCellPicture picture;
    // A copy, not the stored rows: the resampler may grey the transparent pixels of its source.
    TCVBitmap source;
    FImageList->CopyToCVBitmap(Info.FullImage, source);
    const int32_t W = source.GetWidth(), H = source.GetHeight();
    if (W < 1 || H < 1)
        return picture;
    // A picture that already fits both ways keeps its own size unless FEnableResamplingOnMinor is
    // set: 50 by 40 in a 100 by 80 area stays 50 by 40.
    if (FEnableResamplingOnMinor || W > Cell.W || H > Cell.Area) {
        CVFitResample(W, H, Cell.W, Cell.Area, picture.W, picture.H);
    } else {
        picture.W = W;
        picture.H = H;
    }
    Cell.Centre(picture);
    const int32_t tw = picture.W, th = picture.H;
    TCVBitmap reduced;
    // A one-bit picture that shrinks goes into a 24-bit bitmap, since smoothing yields in-between
    // shades that one bit per pixel cannot hold.
    const bool smoothOneBit = source.GetPixelFormat() == cv1g && (tw < W || th < H);
    // A cell too large for memory shows no picture rather than failing the paint.
    if (!reduced.Allocate(tw, th, smoothOneBit ? cv24RGB : source.GetPixelFormat()))
        return picture;
    _CVResampleCVBitmap(source, reduced, smoothOneBit ? rfFastLinear : FDrawFilter);
    if (FCornerRounding > 0) {
        // FCornerRounding is a divisor, so larger values give smaller corners: a 100 by 80 cell
        // with 10 gets a radius of 8.
        const int32_t r = std::min(Cell.W, Cell.H) / FCornerRounding;
        _CVRoundImage(reduced, r, r);
    }
    if (FThumbShadow.Enabled) {
        reduced.ConvertToPixelFormat(cv24RGB);
        _CVAddSoftShadow(reduced, FThumbShadow.Radius, FThumbShadow.OffsetX, FThumbShadow.OffsetY,
                         FThumbShadow.Intensity, true, FThumbShadow.ShadowColor);
        const int32_t SW = reduced.GetWidth(), SH = reduced.GetHeight();
        // The shadow may enlarge the bitmap, so it is brought back to the fitted size; otherwise
        // it would no longer match the position worked out by Centre.
        _CVResampleCVBitmap2(reduced, rfTriangle, tw, th);
        // Where the picture lies inside its shadow, in the thumbnail's pixels.
        const double sx = static_cast<double>(tw) / SW, sy = static_cast<double>(th) / SH;
        const int32_t dx = (SW - tw) / 2, dy = (SH - th) / 2;
        // If the shadow widens 100 pixels to 110, the scale is about 0.909 and the margin 5, so
        // the picture runs from 4 (4.5 cut) to 96 (95.4 cut, plus 1).
        Info.ImageRect = TRect{qm::TruncToInt32(dx * sx), qm::TruncToInt32(dy * sy),
                               qm::TruncToInt32((tw + dx) * sx) + 1, qm::TruncToInt32((th + dy) * sy) + 1};
    } else {
        Info.ImageRect = TRect{0, 0, tw, th};
    }
    RenderAt(reduced, *FDrawTarget, picture.X, picture.Y, FEnableAlphaChannel);
    if (FEnableImageCaching) {
        // Stored after drawing, with rounding and shadow already in it. If the cache returns null
        // the record stays without a thumbnail, and the next paint reduces the picture again.
        Info.CachedThumb = FCacheList->AddCVBitmap(reduced);
        if (Info.CachedThumb != nullptr) {
            FCacheList->SetImageOriginalWidth(Info.CachedThumb, W);
            FCacheList->SetImageOriginalHeight(Info.CachedThumb, H);
        }
    }
    picture.Drawn = true;
    return picture;
}

// Draws the stored thumbnail at its own size, without resampling. Info.ImageRect is not touched:
// it still holds what DrawFittedPicture set when the thumbnail was made.
TCorvaneMView::TCellPicture TCorvaneMView::DrawCachedPicture(TCVImageInfo& Info, const TCellLayout& Cell)
{
    TCellPicture picture;
    TCVBitmap& cached = *FCachedThumbView;
    if (!WrapCachedThumb(*FCacheList, Info.CachedThumb, cached, FCachedThumbAlpha))
        return picture;
    picture.W = cached.GetWidth();
    picture.H = cached.GetHeight();
    Cell.Centre(picture);
    // A cached thumbnail already holds the alpha the settings allowed when it was made.
    RenderAt(cached, *FDrawTarget, picture.X, picture.Y, true);
    // Takes the alpha wrapper back so that WrapCachedThumb can reuse it for the next cell instead
    // of making a new one.
    if (cached.GetHasAlphaChannel())
        FCachedThumbAlpha = cached.SetAlphaChannel(nullptr);
    picture.Drawn = true;
    return picture;
}

// Must run before DrawCaptions, because the side strips filled here cover the full height of the
// cell, caption strips included.
void TCorvaneMView::FramePicture(TCanvas& Canvas, const TCVImageInfo& Info, const TCellLayout& Cell,
                                 const TCellPicture& Picture)
{
    const int32_t px = Picture.X, py = Picture.Y, tw = Picture.W, th = Picture.H;
    if (FThumbnailsInternalBorder) {
        SetOutlinePen(Canvas, FThumbnailsInternalBorderColor);
        const TRect& r = Info.ImageRect;
        Canvas.Rectangle(r.Left + px, r.Top + py, r.Right + px, r.Bottom + py);
    }
    if (FFillThumbnail) {
        // The outline pen set above leaves a hollow brush, so the style has to be solid again
        // before filling. Four strips surround the picture without touching it: in a cell from 0
        // to 100 with a picture 60 wide at 20, the sides are 0 to 20 and 80 to 100, and the strips
        // above and below span only 20 to 80.
        Canvas.GetBrush()->SetStyle(bsSolid);
        Canvas.GetBrush()->SetColor(Cell.Fill);
        const int32_t x = Cell.X, y = Cell.Y, w = Cell.W, h = Cell.H;
        Canvas.FillRect(TRect{x, y, px, y + h});
        Canvas.FillRect(TRect{px + tw, y, x + w, y + h});
        Canvas.FillRect(TRect{px, y, px + tw, py});
        Canvas.FillRect(TRect{px, py + th, px + tw, y + h});
    }
}

// Draws the top, info and bottom captions and returns the height the bottom one takes, or 0 when
// it is empty. The top and info strips are filled only in cvmsFlat style with a solid background;
// the bottom strip is filled whenever its background is solid.
int32_t TCorvaneMView::DrawCaptions(TCanvas& Canvas, const TCVImageInfo& Info, const TCellLayout& Cell)
{
    const int32_t x = Cell.X, y = Cell.Y, w = Cell.W, h = Cell.H;
    int32_t b = 0;
    // Each caption: the canvas takes its font and brush, the text is cut to the cell, Place fills its strip and
    // says where the text goes.
    const auto caption = [&](TCVMText& Text, auto Place) {
        if (Text.GetCaption().empty())
            return;
        TFont font = Text.GetFont();
        TBrush& brush = *Canvas.GetBrush();
        brush.SetStyle(Text.GetBackgroundStyle());
        if (Cell.AcdSelected)
            font.SetColor(FSelectedTextColor);
        if (Text.GetBackgroundStyle() != bsClear)
            brush.SetColor(Cell.AcdSelected ? FSelectedBackColor : Text.GetBackground());
        // The text is cut before it is measured for Place, so centring uses the width really
        // drawn, dots included.
        const std::string s = Utf16ToUtf8(TruncatedCaption(Text.GetCaption(), Text.GetTruncSide(), font, w));
        const TPoint at = Place(qm::TextExtent(font, s), Text.GetBackgroundStyle() == bsSolid);
        qm::TextOut(Canvas, font, at.X, at.Y, s);
    };
    caption(*Info.TopText, [&](TSize e, bool solid) {
        if (FStyle == cvmsFlat && solid)
            Canvas.FillRect(TRect{x, y, x + w, y + e.cy});
        return TPoint{x + (w - e.cx) / 2, y};
    });
    const int32_t infoTop = y + h - Cell.Bottom - Cell.InfoHeight;
    caption(*Info.InfoText, [&](TSize e, bool solid) {
        if (FStyle == cvmsFlat && solid)
            Canvas.FillRect(TRect{x, infoTop, x + w, y + h - Cell.Bottom});
        return TPoint{x + (w - e.cx) / 2, infoTop};
    });
    caption(*Info.BottomText, [&](TSize e, bool solid) {
        // For text 15 high in a cell 120 high, strip and text start at 104 and b ends as 18.
        // DrawImage then ends the cell's edge at 101 and starts the caption's edge at 104, which
        // leaves a small gap between them.
        b = e.cy;
        if (solid)
            Canvas.FillRect(TRect{x, y + h - b - 1, x + w, y + h});
        const TPoint at{x + (w - e.cx - 2) / 2 + 1, y + h - b - 1};
        b += 3;
        return at;
    });
    return b;
}

// The border grows outwards, one ring per pixel of width, so it never covers the cell's contents
// but does use the space between cells. Rounded rings all share the same corner radius.
void TCorvaneMView::DrawCellBorder(TCanvas& Canvas, const TCellLayout& Cell)
{
    if (FThumbnailsBorderWidth <= 0)
        return;
    SetOutlinePen(Canvas, FThumbnailsBorderColor);
    const int32_t x = Cell.X, y = Cell.Y, w = Cell.W, h = Cell.H;
    for (int32_t i = 1; i <= FThumbnailsBorderWidth; ++i) {
        if (FCornerRounding > 0) {
            const int32_t r = std::min(w, h) / FCornerRounding;
            Canvas.RoundRect(x - i, y - i, x + w + i, y + h + i, r, r);
        } else {
            Canvas.Rectangle(x - i, y - i, x + w + i, y + h + i);
        }
    }
}

// The width depends on whether the view has the focus. The antialiased form is a single wide
// stroke along the cell's edge; the plain form is a set of one-pixel rings growing outwards, over
// any border there, and a width of 0 draws none.
void TCorvaneMView::DrawSelectionFrame(TCanvas& Canvas, const TCellLayout& Cell)
{
    const int32_t x = Cell.X, y = Cell.Y, w = Cell.W, h = Cell.H;
    const int32_t width = Focused() ? FSelectionWidth : FSelectionWidthNoFocus;
    if (FSelectionAntialiased) {
        TCVCanvas smooth(&Canvas, true, true);
        smooth.GetPen()->SetWidth(static_cast<float>(width));
        smooth.GetPen()->SetTColor(FSelectionColor);
        smooth.GetBrush()->SetStyle(bsClear);
        smooth.RoundRect(x, y, x + w, y + h, kSelectionCorner, kSelectionCorner);
        return;
    }
    SetOutlinePen(Canvas, FSelectionColor);
    for (int32_t i = 1; i <= width; ++i)
        Canvas.Rectangle(x - i, y - i, x + w + i, y + h + i);
}

// Settings that repaint the cells ------------------------------------------------------------------------------------

void TCorvaneMView::SetShowText(bool Value)
{
    FShowText = Value;
    Update();
}

void TCorvaneMView::SetUpperGap(int32_t Value)
{
    // Held between 0 and kMaxThumbSize. The user's copy has to follow, because DrawImage reads it
    // instead of FUpperGap while captions are hidden.
    FUpperGap = std::clamp(Value, 0, kMaxThumbSize);
    FUserUpperGap = FUpperGap;
    Update();
}

void TCorvaneMView::SetBottomGap(int32_t Value)
{
    FBottomGap = std::clamp(Value, 0, kMaxThumbSize);
    FUserBottomGap = FBottomGap;
    Update();
}

void TCorvaneMView::SetFillThumbnail(bool Value)
{
    FFillThumbnail = Value;
    Update();
}

// Used for a cell only when it is not selected in ACD style and FDrawImageBackground is off.
void TCorvaneMView::SetThumbnailsBackground(TColor Value)
{
    FThumbnailsBackground = Value;
    Update();
}

void TCorvaneMView::SetThumbnailsBackgroundStyle(TCVBackgroundStyle Value)
{
    FThumbnailsBackgroundStyle = Value;
    Update();
}

void TCorvaneMView::SetDrawImageBackground(bool Value)
{
    FDrawImageBackground = Value;
    Update();
}

void TCorvaneMView::SetEnableAlphaChannel(bool Value)
{
    FEnableAlphaChannel = Value;
    Update();
}

void TCorvaneMView::SetEnableResamplingOnMinor(bool Value)
{
    {
        // The lock covers only the store; the inner block ends so that it is released before
        // Update runs.
        const auto lock = LockView();
        FEnableResamplingOnMinor = Value;
    }
    Update();
}

void TCorvaneMView::SetThumbnailsInternalBorder(bool Value)
{
    StoreAndUpdate(FThumbnailsInternalBorder, Value);
}

void TCorvaneMView::SetThumbnailsInternalBorderColor(TColor Value)
{
    StoreAndUpdate(FThumbnailsInternalBorderColor, Value);
}

void TCorvaneMView::SetThumbnailsBorderWidth(int32_t Value)
{
    StoreAndUpdate(FThumbnailsBorderWidth, Value);
}

void TCorvaneMView::SetThumbnailsBorderColor(TColor Value)
{
    StoreAndUpdate(FThumbnailsBorderColor, Value);
}

void TCorvaneMView::SetStyle(TCVMStyle Value)
{
    StoreAndUpdate(FStyle, Value);
}

// cvssACD shows the selection through the cell's fill and text colours; other styles use the frame
// from DrawSelectionFrame.
void TCorvaneMView::SetSelectionStyle(TCVSelectionStyle Value)
{
    StoreAndUpdate(FSelectionStyle, Value);
}

void TCorvaneMView::SetEnableMultiSelect(bool Value)
{
    StoreAndUpdate(FEnableMultiSelect, Value);
}

void TCorvaneMView::SetVisibleSelection(bool Value)
{
    FVisibleSelection = Value;
    Update();
}

void TCorvaneMView::SetSelectionWidth(int32_t Value)
{
    FSelectionWidth = Value;
    Update();
}

void TCorvaneMView::SetSelectionWidthNoFocus(int32_t Value)
{
    FSelectionWidthNoFocus = Value;
    Update();
}

void TCorvaneMView::SetSelectionColor(TColor Value)
{
    FSelectionColor = Value;
    Update();
}

void TCorvaneMView::SetSelectionAntialiased(bool Value)
{
    FSelectionAntialiased = Value;
    Update();
}

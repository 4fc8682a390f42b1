// Drawing one thumbnail cell: its background, the picture fitted into it (rounded, shadowed and kept in the
// thumbnail cache), the captions, frames, border and selection frame.
#include "view/thumbnail_view.h"

#include "core/base/numeric.h"
#include "platform/base/strings.h"
#include "processing/distortions.h"
#include "processing/drawing_effects.h"
#include "processing/resample.h"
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
    if (rows == nullptr || w < 1 || h < 1)
        return false;
    // View points into the cache's memory and does not own it, so it is good only while the cache
    // keeps those rows.
    View.EncapsulateMemory(rows, w, h, format, true);
    if (alphaRows != nullptr) {
        if (!Alpha)
            Alpha = std::make_unique<TCVBitmap>();
        Alpha->EncapsulateMemory(alphaRows, w, h, cv8g, false);
        Alpha->SetFull(false);
        // The channel is handed to View, and the one View held before comes back into Alpha. The
        // caller has to take the wrapper back after drawing, as DrawImage does.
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
    // The caption is measured again after each cut. With cvmtsLeft "Sunset" becomes "Suns...",
    // then "Sun..."; otherwise "...unset", then "...nset". When no character would remain the last
    // form is kept, so "S..." can still be wider than Width. A single character is not cut.
    for (int64_t k = 1; qm::TextExtent(Font, Utf16ToUtf8(s)).cx > Width && s.size() >= 2;) {
        ++k;
        const std::u16string taken = Side == cvmtsLeft ? Caption.substr(0, static_cast<size_t>(std::max<int64_t>(len - k, 0)))
                                     : k - 1 < len     ? Caption.substr(static_cast<size_t>(k - 1))
                                                       : std::u16string();
        if (taken.empty())
            break;
        s = Side == cvmtsLeft ? taken + u"..." : u"..." + taken;
    }
    return s;
}

bool HasText(const TCVMText* Text)
{
    return Text != nullptr && !Text->GetCaption().empty();
}

} // namespace

TRect TCorvaneMView::GetImageRect(int32_t idx) const
{
    // An unknown index gives an empty rectangle. The values count from the picture's upper left
    // corner as DrawImage placed it, not from the cell.
    const TCVImageInfo* info = RecordOrNil(idx);
    return info != nullptr ? info->ImageRect : TRect{};
}

// Works from back to front: background, picture, captions, frames, border and selection. The
// rectangle x, y, w, h can narrow on the way, through a preset frame and the OnBeforeImageDrawEx
// handler, and all later steps use the narrowed one.
void TCorvaneMView::DrawImage(TBitmap& Bitmap, TCVImageInfo& Info, int32_t idx, bool Selected)
{
    // The view lock is held from here to the end of the cell, once a loader thread can store pictures.
    TCanvas& canvas = *Bitmap.GetCanvas();
    FDrawTarget->EncapsulateTBitmap(&Bitmap, true);
    int32_t x = Info.X - FViewX;
    int32_t y = Info.Y - FViewY;
    int32_t w = FThumbWidth;
    int32_t h = FThumbHeight;
    const int32_t upper = FShowText ? FUpperGap : FUserUpperGap;
    const int32_t bottom = FShowText ? FBottomGap : FUserBottomGap;
    if (OnBeforeImageDraw)
        OnBeforeImageDraw(this, idx, x, y, &canvas);

    // Both frames must have a picture or neither is used; with only one, a cell would lose its
    // frame when its selection changes.
    const bool preset = FPresetFrame && FPresetFrameSelected && FPresetFrame->GetWidth() > 0 &&
                        FPresetFrameSelected->GetWidth() > 0;
    if (preset) {
        canvas.StretchDraw(TRect{x, y, x + w, y + h}, Selected ? *FPresetFrameSelected : *FPresetFrame);
        w = FPresetImageRect.Right - FPresetImageRect.Left;
        h = FPresetImageRect.Bottom - FPresetImageRect.Top;
        x += FPresetImageRect.Left;
        y += FPresetImageRect.Top;
    }
    if (OnBeforeImageDrawEx) {
        TRect thumbRect{0, 0, w, h};
        OnBeforeImageDrawEx(this, idx, x, y, &Bitmap, thumbRect);
        w = thumbRect.Right - thumbRect.Left;
        h = thumbRect.Bottom - thumbRect.Top;
        x += thumbRect.Left;
        y += thumbRect.Top;
    }

    const bool infoShown = FShowText && HasText(Info.InfoText.get());
    const int32_t t = infoShown ? qm::TextExtent(Info.InfoText->GetFont(), Utf16ToUtf8(Info.InfoText->GetCaption())).cy : 0;
    // The height left for the picture: with h = 120, gaps of 5 and 20 and an info line of 12, a =
    // 83. The info line is taken off only when it has text.
    const int32_t a = h - bottom - upper - t;
    const bool acdSelected = Selected && FSelectionStyle == cvssACD;
    // A selected cell in the cvssACD style shows its selection through this colour, so it comes
    // before the cell's own background and the common one.
    const TColor c = acdSelected ? FSelectedBackColor : FDrawImageBackground ? Info.Background : FThumbnailsBackground;
    if (FFillThumbnail)
        CVDrawBackground(GetComponentState(), canvas, &Bitmap, FThumbnailsBackgroundStyle, c, x, y, w, h, x, y, x + w,
                         y + h, FChessboardSize, FChessboardBrushStyle, FGradientEndColor, nullptr, cvwoNormal);

    // The picture --------------------------------------------------------------------------------------------------
    bool drawn = false;
    int32_t tw = 0, th = 0, px = 0, py = 0;
    // The full picture is resampled only while no cached thumbnail exists; once one does, the
    // cheaper branch below is taken even if the full picture is still there.
    if (Info.FullImage != nullptr && Info.CachedThumb == nullptr) {
        // A copy, not the stored rows: the resampler may grey the transparent pixels of its source.
        TCVBitmap source;
        FImageList->CopyToCVBitmap(Info.FullImage, source);
        const int32_t W = source.GetWidth(), H = source.GetHeight();
        if (W >= 1 && H >= 1) {
            // Without FEnableResamplingOnMinor a picture that fits keeps its size: 50 x 40 in an
            // area of 100 x 83 stays 50 x 40. One that is too wide or too high is fitted whatever
            // the setting.
            if (FEnableResamplingOnMinor || W > w || H > a) {
                CVFitResample(W, H, w, a, tw, th);
            } else {
                tw = W;
                th = H;
            }
            px = std::abs(w - tw) / 2 + x;
            py = std::abs(a - th) / 2 + y + upper;
            TCVBitmap reduced;
            // A shrunken 1-bit picture is written in 24 bits, because blended pixels need tones
            // that one bit cannot hold.
            if (source.GetPixelFormat() == cv1g && (tw < W || th < H)) {
                reduced.Allocate(tw, th, cv24RGB);
                _CVResampleCVBitmap(source, reduced, rfFastLinear);
            } else {
                reduced.Allocate(tw, th, source.GetPixelFormat());
                _CVResampleCVBitmap(source, reduced, FDrawFilter);
            }
            if (FCornerRounding > 0) {
                // FCornerRounding divides, so a larger value gives smaller corners: 120 / 10 = 12,
                // 120 / 20 = 6. Zero skips the rounding and with it the division.
                const int32_t r = std::min(w, h) / FCornerRounding;
                _CVRoundImage(reduced, r, r);
            }
            if (FThumbShadow.Enabled) {
                reduced.ConvertToPixelFormat(cv24RGB);
                _CVAddSoftShadow(reduced, FThumbShadow.Radius, FThumbShadow.OffsetX, FThumbShadow.OffsetY,
                                 FThumbShadow.Intensity, true, FThumbShadow.ShadowColor);
                // The shadow can enlarge the bitmap. Its size is read here, before it is scaled
                // back to tw x th so that the picture still fits the space computed above.
                const int32_t SW = reduced.GetWidth(), SH = reduced.GetHeight();
                _CVResampleCVBitmap2(reduced, rfTriangle, tw, th);
                const double sx = static_cast<double>(tw) / SW, sy = static_cast<double>(th) / SH;
                const int32_t dx = (SW - tw) / 2, dy = (SH - th) / 2;
                // Finds the picture inside the shadowed and reduced bitmap. For tw = 100 grown to
                // 110, dx = 5 and sx is about 0.909, so Left = 4 and Right = 95 + 1 = 96.
                Info.ImageRect = TRect{qm::TruncToInt32(dx * sx), qm::TruncToInt32(dy * sy),
                                       qm::TruncToInt32((tw + dx) * sx) + 1, qm::TruncToInt32((th + dy) * sy) + 1};
            } else {
                Info.ImageRect = TRect{0, 0, tw, th};
            }
            RenderAt(reduced, *FDrawTarget, px, py, FEnableAlphaChannel);
            if (FEnableImageCaching) {
                // What is cached already has its rounding and shadow, so later draws only render
                // it. If no entry comes back, the cell goes through this branch again next time.
                Info.CachedThumb = FCacheList->AddCVBitmap(reduced);
                if (Info.CachedThumb != nullptr) {
                    FCacheList->SetImageOriginalWidth(Info.CachedThumb, W);
                    FCacheList->SetImageOriginalHeight(Info.CachedThumb, H);
                }
            }
            drawn = true;
        }
    } else if (Info.CachedThumb != nullptr) {
        TCVBitmap& cached = *FCachedThumbView;
        if (WrapCachedThumb(*FCacheList, Info.CachedThumb, cached, FCachedThumbAlpha)) {
            tw = cached.GetWidth();
            th = cached.GetHeight();
            // No fitting here: the thumbnail is drawn at its stored size and only centred.
            // Info.ImageRect is left as the record holds it.
            px = std::abs(w - tw) / 2 + x;
            py = std::abs(a - th) / 2 + y + upper;
            // A cached thumbnail already holds the alpha the settings allowed when it was made.
            RenderAt(cached, *FDrawTarget, px, py, true);
            // Takes the alpha wrapper back for the next cell. A channel left in the shared view
            // would still be there when the next thumbnail has none.
            if (cached.GetHasAlphaChannel())
                FCachedThumbAlpha = cached.SetAlphaChannel(nullptr);
            drawn = true;
        }
    }
    if (drawn) {
        if (FThumbnailsInternalBorder) {
            canvas.GetPen()->SetColor(FThumbnailsInternalBorderColor);
            canvas.GetPen()->SetWidth(1);
            canvas.GetPen()->SetStyle(psSolid);
            canvas.GetBrush()->SetStyle(bsClear);
            const TRect& r = Info.ImageRect;
            // ImageRect is relative to px and py, so with a shadow the border follows the picture
            // and not the shadow around it.
            canvas.Rectangle(r.Left + px, r.Top + py, r.Right + px, r.Bottom + py);
        }
        if (FFillThumbnail) {
            canvas.GetBrush()->SetStyle(bsSolid);
            canvas.GetBrush()->SetColor(c);
            // The left and right strips span the full height, the other two only the picture's
            // width, so together they surround the picture without painting over it.
            canvas.FillRect(TRect{x, y, px, y + h});
            canvas.FillRect(TRect{px + tw, y, x + w, y + h});
            canvas.FillRect(TRect{px, y, px + tw, py});
            canvas.FillRect(TRect{px, py + th, px + tw, y + h});
        }
    }

    // Captions -----------------------------------------------------------------------------------------------------
    int32_t b = 0;
    if (FShowText) {
        // Place gets the measured size, fills the strip behind the text where needed and returns
        // the text's position, so the fill comes before TextOut. An empty caption is skipped
        // whole.
        const auto caption = [&](TCVMText& Text, auto Place) {
            if (Text.GetCaption().empty())
                return;
            TFont font = Text.GetFont();
            TBrush& brush = *canvas.GetBrush();
            brush.SetStyle(Text.GetBackgroundStyle());
            if (acdSelected)
                font.SetColor(FSelectedTextColor);
            if (Text.GetBackgroundStyle() != bsClear)
                brush.SetColor(acdSelected ? FSelectedBackColor : Text.GetBackground());
            const std::string s = Utf16ToUtf8(TruncatedCaption(Text.GetCaption(), Text.GetTruncSide(), font, w));
            const TSize extent = qm::TextExtent(font, s);
            const bool solid = Text.GetBackgroundStyle() == bsSolid;
            const TPoint at = Place(extent, solid);
            qm::TextOut(canvas, font, at.X, at.Y, s);
        };
        caption(*Info.TopText, [&](TSize e, bool solid) {
            if (FStyle == cvmsFlat && solid)
                canvas.FillRect(TRect{x, y, x + w, y + e.cy});
            return TPoint{x + (w - e.cx) / 2, y};
        });
        caption(*Info.InfoText, [&](TSize e, bool solid) {
            // The info line uses the t rows that were kept from the picture, just above the bottom
            // gap: with h = 120, bottom = 20 and t = 12, rows 88 to 99.
            if (FStyle == cvmsFlat && solid)
                canvas.FillRect(TRect{x, y + h - bottom - t, x + w, y + h - bottom});
            return TPoint{x + (w - e.cx) / 2, y + h - bottom - t};
        });
        caption(*Info.BottomText, [&](TSize e, bool solid) {
            b = e.cy;
            if (solid)
                canvas.FillRect(TRect{x, y + h - b - 1, x + w, y + h});
            const TPoint at{x + (w - e.cx - 2) / 2 + 1, y + h - b - 1};
            // b outlives the lambda and tells the frames below where the caption begins. For h =
            // 120 and a text height of 14 the text starts at row 105 and b = 17; the upper frame
            // then gets 102 as its lower edge and the caption's frame starts at 105.
            b += 3;
            return at;
        });
    }

    // Frames, events, border and selection --------------------------------------------------------------------------
    if (FStyle == cvmsACD) {
        if (drawn)
            CVDraw3DRect(canvas, px, py, px + tw - 1, py + th - 1, kWhite, kFrameGrey);
        if (upper + bottom > 0 || infoShown)
            CVDraw3DRect(canvas, x, y, x + w - 1, y + h - b - 1, kBlack, kWhite);
        if (FShowText && HasText(Info.BottomText.get()))
            CVDraw3DRect(canvas, x, y + h - b + 2, x + w - 1, y + h - 1, kWhite, kFrameGrey);
    }
    if (OnImageDraw)
        OnImageDraw(this, idx, x, y, &canvas);
    // When no picture was drawn, the rectangle passed here is all zero. Both handlers run after
    // the captions and before the border and selection, which may cover their work.
    if (OnImageDraw2)
        OnImageDraw2(this, idx, x, y, TRect{px, py, px + tw, py + th}, &canvas);
    if (FThumbnailsBorderWidth > 0) {
        canvas.GetPen()->SetColor(FThumbnailsBorderColor);
        canvas.GetPen()->SetWidth(1);
        canvas.GetPen()->SetStyle(psSolid);
        canvas.GetBrush()->SetStyle(bsClear);
        // Each pass draws one ring further out, so the border lies outside the cell: a width of 3
        // reaches x - 3.
        for (int32_t i = 1; i <= FThumbnailsBorderWidth; ++i) {
            if (FCornerRounding > 0) {
                const int32_t r = std::min(w, h) / FCornerRounding;
                canvas.RoundRect(x - i, y - i, x + w + i, y + h + i, r, r);
            } else {
                canvas.Rectangle(x - i, y - i, x + w + i, y + h + i);
            }
        }
    }
    // The cvssACD style already shows the selection by colours and a preset by its selected frame.
    // With an OnBeforeImageDrawEx handler set, no selection frame is drawn either.
    if (Selected && FSelectionStyle != cvssACD && !OnBeforeImageDrawEx && !preset) {
        const int32_t width = Focused() ? FSelectionWidth : FSelectionWidthNoFocus;
        if (FSelectionAntialiased) {
            TCVCanvas smooth(&canvas, true, true);
            smooth.GetPen()->SetWidth(static_cast<float>(width));
            smooth.GetPen()->SetTColor(FSelectionColor);
            smooth.GetBrush()->SetStyle(bsClear);
            smooth.RoundRect(x, y, x + w, y + h, kSelectionCorner, kSelectionCorner);
        } else {
            canvas.GetPen()->SetColor(FSelectionColor);
            canvas.GetPen()->SetWidth(1);
            canvas.GetPen()->SetStyle(psSolid);
            canvas.GetBrush()->SetStyle(bsClear);
            for (int32_t i = 1; i <= width; ++i)
                canvas.Rectangle(x - i, y - i, x + w + i, y + h + i);
        }
    }
}

// Settings that repaint the cells ------------------------------------------------------------------------------------

void TCorvaneMView::SetShowText(bool Value)
{
    FShowText = Value;
    Update();
}

void TCorvaneMView::SetUpperGap(int32_t Value)
{
    // Both fields take the value, since DrawImage reads FUpperGap with captions shown and
    // FUserUpperGap without; setting one alone would change the gap when the text is switched.
    FUpperGap = Value;
    FUserUpperGap = Value;
    Update();
}

void TCorvaneMView::SetBottomGap(int32_t Value)
{
    FBottomGap = Value;
    FUserBottomGap = Value;
    Update();
}

void TCorvaneMView::SetFillThumbnail(bool Value)
{
    FFillThumbnail = Value;
    Update();
}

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
    // Read only when a cell is drawn from its full picture; a cached thumbnail is drawn with the
    // alpha it was stored with.
    FEnableAlphaChannel = Value;
    Update();
}

void TCorvaneMView::SetEnableResamplingOnMinor(bool Value)
{
    FEnableResamplingOnMinor = Value;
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
    // Zero or a negative width draws no border.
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
    // Chooses between one smooth rounded stroke and plain rings one pixel wide; the cvssACD style
    // uses neither.
    FSelectionAntialiased = Value;
    Update();
}

// TCorvaneView's painting of layers placed by their own geometry: position and display size on screen, rotation,
// magnifiers, clipping to the picture, and the combined alpha a mask layer (or the blending soft crop) gives.
#include "core/base/geometry.h"
#include "core/base/numeric.h"
#include "processing/geometry/mapping_rotators.h"
#include "processing/resample/resample.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The mask pixel that layer pixel J (of N bitmap pixels over Display picture pixels at Pos) meets, for a mask at
// MaskPos whose display size is K times its bitmap's.
int64_t MaskIndex(int64_t J, int32_t Display, int32_t N, int32_t Pos, int32_t MaskPos, double K)
{
    // The pixel's offset is scaled to picture pixels first, then both positions are divided by K
    // to land in mask bitmap pixels. With Display 200, N 100, J 10, Pos 50, MaskPos 30 and K 2
    // this gives 10 - 15 + 25 = 20. The result can be negative or past the mask's end, so the
    // caller must test it; N and K must not be zero.
    const double along = static_cast<double>(Display) / N * J;
    return qm::RoundToInt64(along / K - MaskPos / K + Pos / K);
}

// The picture coordinate layer pixel J lies at.
int64_t PictureCoord(int64_t J, int32_t Display, int32_t N, int32_t Pos)
{
    // Only the offset is truncated, before Pos is added, so a negative Pos cannot pull a pixel
    // into the picture: Pos -3 with offset 2.5 gives -1, while truncating the sum would give 0.
    return Pos + static_cast<int64_t>(std::trunc(static_cast<double>(Display) / N * J));
}

} // namespace

// Combined mask alpha -----------------------------------------------------------------------------------------------

TCorvaneView::TLayerMaskScope::TLayerMaskScope(TCorvaneView& View, int32_t Index)
{
    // For the life of the scope the layer's bitmap carries a combined alpha channel in place of
    // its own. Each early return below comes before that bitmap is touched, so the destructor then
    // has nothing to put back. Index must be a valid layer index, as it isn't tested here.
    TCVLayer& layer = *View.FLayers[static_cast<size_t>(Index)];
    TCVLayer* mask = nullptr;
    // A mask applies to the layer directly beneath it. Mask layers take no mask themselves, and
    // rotated layers are left out because MaskIndex maps rows and columns separately, which holds
    // only for upright layers.
    if (Index + 1 < View.GetLayersCount() && View.FLayers[static_cast<size_t>(Index) + 1]->IsMask && !layer.IsMask &&
        layer.GetRotate() == 0)
        mask = View.FLayers[static_cast<size_t>(Index) + 1].get();
    const bool softBlend = View.FSoftCrop == cvsfAlphaBlend;
    // Without a mask of its own, a layer above the picture gets an opaque one of its own geometry for the blend.
    if (mask == nullptr && (Index == 0 || !softBlend))
        return;
    TCVBitmap& bitmap = *layer.Bitmap;
    const int32_t bw = bitmap.GetWidth();
    const int32_t bh = bitmap.GetHeight();
    if (bw <= 0 || bh <= 0)
        return;
    // The conversion to 8-bit grey without alpha happens in a local bitmap, so that one byte per
    // pixel can be read straight from its scan lines.
    TCVBitmap grey;
    double kx = 1, ky = 1;
    int32_t mx = layer.PosX, my = layer.PosY;
    if (mask != nullptr) {
        grey.Assign(mask->Bitmap);
        grey.RemoveAlphaChannel(false, 0);
        if (grey.GetPixelFormat() != cv8g)
            grey.ConvertToPixelFormat(cv8g);
        if (grey.GetWidth() <= 0 || grey.GetHeight() <= 0)
            return;
        // Display size over bitmap size: a mask 50 pixels wide shown 100 wide gives kx = 2. Both
        // factors become divisors in MaskIndex, hence the exit when either is not positive.
        kx = static_cast<double>(mask->GetWidth()) / grey.GetWidth();
        ky = static_cast<double>(mask->GetHeight()) / grey.GetHeight();
        if (kx <= 0 || ky <= 0)
            return;
        mx = mask->PosX;
        my = mask->PosY;
    }
    const int32_t lw = layer.GetWidth();
    const int32_t lh = layer.GetHeight();
    const int32_t pw = View.FPictureWidth;
    const int32_t ph = View.FPictureHeight;
    // Clamped before narrowing, since a plain cast would turn 300 into 44.
    const auto softValue = static_cast<uint8_t>(std::clamp(View.FSoftCropValue, 0, 255));
    // The new channel has the size of the layer's bitmap, not its display size, because it takes
    // the place of that bitmap's alpha pixel for pixel.
    auto combined = std::make_unique<TCVBitmap>(bw, bh, cv8g);
    TCVBitmap* own = bitmap.GetHasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr;
    for (int32_t y = 0; y < bh; ++y) {
        const uint8_t* ownRow = own != nullptr ? own->GetScanLine(y) : nullptr;
        uint8_t* out = combined->GetScanLine(y);
        const int64_t my0 = MaskIndex(y, lh, bh, layer.PosY, my, ky);
        // A null row stands for a line above or below the mask; the inner loop then reads 0 there,
        // so the layer is hidden wherever its mask does not reach.
        const uint8_t* maskRow = mask != nullptr && my0 >= 0 && my0 < grey.GetHeight()
                                     ? grey.GetScanLine(static_cast<int32_t>(my0))
                                     : nullptr;
        const int64_t py = PictureCoord(y, lh, bh, layer.PosY);
        for (int32_t x = 0; x < bw; ++x) {
            uint8_t value = 255;
            if (mask != nullptr) {
                const int64_t mx0 = MaskIndex(x, lw, bw, layer.PosX, mx, kx);
                value = maskRow != nullptr && mx0 >= 0 && mx0 < grey.GetWidth() ? maskRow[mx0] : 0;
            }
            // The lower alpha wins: an own alpha of 200 under a mask value of 120 gives 120. A
            // missing own channel or mask counts as 255 and so changes nothing.
            uint8_t a = std::min<uint8_t>(ownRow != nullptr ? ownRow[x] : 255, value);
            if (softBlend) {
                const int64_t px = PictureCoord(x, lw, bw, layer.PosX);
                // Outside the picture the soft crop value replaces the combined alpha instead of
                // being mixed with it.
                if (px < 0 || px >= pw || py < 0 || py >= ph)
                    a = softValue;
            }
            out[x] = a;
        }
    }
    FBitmap = &bitmap;
    // The swap comes after the loops because they still read the layer's own channel through
    // ownRow. The former channel is kept in FOwnAlpha, and FBitmap is a plain pointer, so the
    // layer's bitmap must outlive this scope.
    FOwnAlpha = bitmap.SetAlphaChannel(std::move(combined));
    FActive = true;
}

TCorvaneView::TLayerMaskScope::~TLayerMaskScope()
{
    if (FActive)
        FBitmap->SetAlphaChannel(std::move(FOwnAlpha));
}

// Placement ---------------------------------------------------------------------------------------------------------

TRect TCorvaneView::LayerDestination(int32_t PosX, int32_t PosY, int32_t Width, int32_t Height)
{
    // A screen edge whose picture column is not the one it came from moves by one pixel towards it.
    const auto edgeX = [this](int64_t v) {
        // The edge goes to the screen and back to see whether rounding moved it. If picture column
        // 7 maps to screen 3 and 3 maps back to 6, the edge becomes 4.
        const int32_t p = qm::ClampToInt32(v);
        const int32_t s = XBmp2Scr(p);
        const int32_t back = XScr2Bmp(s);
        return back < p ? s + 1 : back > p ? s - 1 : s;
    };
    const auto edgeY = [this](int64_t v) {
        const int32_t p = qm::ClampToInt32(v);
        const int32_t s = YBmp2Scr(p);
        const int32_t back = YScr2Bmp(s);
        return back < p ? s + 1 : back > p ? s - 1 : s;
    };
    // The right and bottom edges are mapped as positions rather than as scaled sizes, so a layer
    // ending at column 100 and one starting there share a screen edge with no gap or overlap. The
    // sums are made in 64 bits and clamped in the lambdas.
    return {edgeX(PosX), edgeY(PosY), edgeX(int64_t{PosX} + Width), edgeY(int64_t{PosY} + Height)};
}

namespace {

// The layer's bitmap brought to its display size and rotated into Out (its corners transparent); the display
// rectangle's rotated corners, relative to its top-left, go to Corners.
void RotateForDrawing(TCVLayer& Layer, int32_t Width, int32_t Height, TColor Background, TCVBitmap& Out,
                      std::array<TPoint, 4>& Corners)
{
    TCVBitmap sized;
    sized.Assign(Layer.Bitmap);
    if (Width != sized.GetWidth() || Height != sized.GetHeight()) {
        TCVBitmap resized(Width, Height, sized.GetPixelFormat());
        _CVResampleCVBitmap(sized, resized, rfNone);
        sized.Assign(&resized);
    }
    // An opaque channel is needed before the rotation, so that the picture's own pixels can be
    // told from the transparent corners the turn adds.
    if (!sized.GetHasAlphaChannel())
        sized.GetAlphaChannel()->Fill(255);
    CVGRotateTo(sized, Out, Layer.GetRotate(), Background);
    Corners = {TPoint{0, 0}, TPoint{Width, 0}, TPoint{Width, Height}, TPoint{0, Height}};
    // The rotation centre is stored as a fraction of the display size: 0.5 of a width of 200 is
    // column 100.
    CVRotatePoints(Corners, Layer.GetRotate(), qm::TruncToInt32(Layer.RotateCenterX * Width),
                   qm::TruncToInt32(Layer.RotateCenterY * Height));
}

// Fills an ellipse touching the edges of Alpha with 255 on 0.
void PaintEllipseAlpha(TCVBitmap& Alpha)
{
    const int32_t w = Alpha.GetWidth();
    const int32_t h = Alpha.GetHeight();
    const double rx = w / 2.0;
    const double ry = h / 2.0;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = Alpha.GetScanLine(y);
        // Distances are measured from pixel centres and scaled so that the ellipse becomes a unit
        // circle. In a 4 by 4 channel the corner pixel has dx = dy = -0.75, sum 1.125, and stays
        // 0; its right neighbour has dx = -0.25, sum 0.625, and gets 255.
        const double dy = (y + 0.5 - ry) / ry;
        for (int32_t x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - rx) / rx;
            row[x] = dx * dx + dy * dy <= 1.0 ? 255 : 0;
        }
    }
}

} // namespace

// Refills the layer's own bitmap with an enlarged view of what lies around the centre of Box,
// taken from the picture or from what Target already holds, then shapes its alpha. Box is in
// screen pixels, and Magnify.Rate must not be zero; DrawPlacedLayer calls this only for rates of 1
// or more.
void TCorvaneView::FillMagnifier(TCVLayer& Layer, const TRect& Box, TResampleFilter Filter, TCVBitmap& Target)
{
    TCVBitmap& bitmap = *Layer.Bitmap;
    const int32_t w = Layer.GetWidth();
    const int32_t h = Layer.GetHeight();
    // While a grip is being dragged the bitmap keeps its old size and is merely stretched when
    // drawn; it is reallocated on a later paint.
    if (!FLayerGripDrag && (bitmap.GetWidth() != w || bitmap.GetHeight() != h) && w > 0 && h > 0)
        bitmap.Allocate(w, h, cv24RGB);
    if (bitmap.GetPixelFormat() != cv24RGB)
        bitmap.ConvertToPixelFormat(cv24RGB);
    const int32_t bw = bitmap.GetWidth();
    const int32_t bh = bitmap.GetHeight();
    const double rate = Layer.Magnify.Rate;
    // The source size is in screen pixels, so the zoom is taken out of the rate. A bitmap 200 wide
    // at rate 4 and FFX 2 reads 100 screen pixels, which are 50 picture pixels, enlarged four
    // times.
    const int32_t sw = qm::TruncToInt32(bw / (rate / FFX));
    const int32_t sh = qm::TruncToInt32(bh / (rate / FFY));
    if (bw <= 0 || bh <= 0 || sw <= 0 || sh <= 0)
        return;
    const int32_t cx = static_cast<int32_t>((int64_t{Box.Left} + Box.Right) / 2);
    const int32_t cy = static_cast<int32_t>((int64_t{Box.Top} + Box.Bottom) / 2);
    // Right and bottom are built from the left and top plus the full size, so an odd size survives
    // the halving: sw = 5 runs from cx - 2 to cx + 3.
    const TRect source{cx - sw / 2, cy - sh / 2, cx - sw / 2 + sw, cy - sh / 2 + sh};
    if (Layer.Magnify.Source == cvmBackgroundLayer) {
        const int32_t x1 = XScr2Bmp(source.Left), y1 = YScr2Bmp(source.Top);
        const int32_t x2 = XScr2Bmp(source.Right), y2 = YScr2Bmp(source.Bottom);
        // The source must lie wholly inside the picture; otherwise the bitmap keeps its earlier
        // colours and only its alpha is renewed below.
        if (x1 >= 0 && y1 >= 0 && x2 <= FPictureWidth && y2 <= FPictureHeight && x2 > x1 && y2 > y1) {
            bitmap.Fill(0);
            bitmap.RemoveAlphaChannel(false, 0);
            FLayers.front()->Bitmap->RenderToTCVBitmapEx(bitmap, 0, 0, bw, bh, x1, y1, x2 - x1, y2 - y1, 255, Filter,
                                                         cvlNormal);
        }
    } else {
        bitmap.RemoveAlphaChannel(false, 0);
        Target.RenderToTCVBitmapEx(bitmap, 0, 0, bw, bh, source.Left, source.Top, sw, sh, 255, Filter, cvlNormal);
    }
    TCVBitmap& alpha = *bitmap.GetAlphaChannel();
    if (Layer.Magnify.Style == cvmRectangle)
        alpha.Fill(255);
    else
        PaintEllipseAlpha(alpha);
}

// Chooses the pixels to draw (the layer's bitmap, a rotated copy or a refilled magnifier), maps
// their place to the screen, cuts them to the picture if asked, renders them into Target and
// records the rectangles used in the layer.
void TCorvaneView::DrawPlacedLayer(TCVLayer& Layer, bool First, TResampleFilter Filter, TCVBitmap& Target,
                                   uint8_t** ScanLine, const TRect* UpdRect)
{
    TCVBitmap* source = Layer.Bitmap;
    int32_t posX = Layer.PosX;
    int32_t posY = Layer.PosY;
    int32_t w = Layer.GetWidth();
    int32_t h = Layer.GetHeight();
    TCVBitmap rotated;
    const bool isPicture = &Layer == FLayers.front().get();
    if (Layer.GetRotate() != 0) {
        std::array<TPoint, 4> corners{};
        RotateForDrawing(Layer, w, h, GetBackground(), rotated, corners);
        int32_t minX = corners[0].X, minY = corners[0].Y;
        for (size_t k = 0; k < corners.size(); ++k) {
            Layer.Corners[k] = {XBmp2Scr(qm::ClampToInt32(int64_t{posX} + corners[k].X)),
                                YBmp2Scr(qm::ClampToInt32(int64_t{posY} + corners[k].Y))};
            minX = std::min(minX, corners[k].X);
            minY = std::min(minY, corners[k].Y);
        }
        // The rotated bitmap covers the bounding box of the turned corners, so its origin moves to
        // their minimum. A 100 by 50 layer at (10, 10) turned 90 degrees about its centre has
        // minimum (25, -25) and is drawn at (35, -15), 50 wide and 100 high.
        posX = qm::ClampToInt32(int64_t{posX} + minX);
        posY = qm::ClampToInt32(int64_t{posY} + minY);
        w = rotated.GetWidth();
        h = rotated.GetHeight();
        source = &rotated;
    } else if (!isPicture && Layer.Magnify.Enabled && Layer.Magnify.Rate >= 1) {
        FillMagnifier(Layer, LayerDestination(posX, posY, w, h), Filter, Target);
    }
    const TRect box = LayerDestination(posX, posY, w, h);
    Layer.ClientAreaBox = box;
    // The source size is read only here because FillMagnifier may have reallocated the bitmap and
    // rotation may have replaced the source.
    int64_t sx = 0, sy = 0, sw = source->GetWidth(), sh = source->GetHeight();
    TRect dest = box;
    if (Layer.ClipToBackground && !isPicture && w > 0 && h > 0) {
        // Cut in picture pixels: what lies left of or above the picture moves the source origin, what lies beyond
        // its right or bottom edge shrinks the source in proportion.
        const int64_t vx1 = std::max<int64_t>(posX, 0), vy1 = std::max<int64_t>(posY, 0);
        const int64_t vx2 = std::min<int64_t>(int64_t{posX} + w, FPictureWidth);
        const int64_t vy2 = std::min<int64_t>(int64_t{posY} + h, FPictureHeight);
        if (vx2 <= vx1 || vy2 <= vy1)
            return;
        const int64_t fullW = sw, fullH = sh;
        // Multiplying before dividing keeps precision, and 64 bits keep the product from
        // overflowing. A layer at -50, 200 wide with a 400-pixel source, over a picture 100 wide,
        // shows columns 0 to 100: sx = 50 * 400 / 200 = 100 and sw = 100 * 400 / 200 = 200.
        sx = (vx1 - posX) * fullW / w;
        sy = (vy1 - posY) * fullH / h;
        sw = (vx2 - vx1) * fullW / w;
        sh = (vy2 - vy1) * fullH / h;
        dest = LayerDestination(static_cast<int32_t>(vx1), static_cast<int32_t>(vy1), static_cast<int32_t>(vx2 - vx1),
                                static_cast<int32_t>(vy2 - vy1));
    }
    uint8_t** rows = ScanLine;
    int32_t* xTable = nullptr;
    int32_t* yTable = nullptr;
    const int32_t dw = dest.Right - dest.Left;
    const int32_t dh = dest.Bottom - dest.Top;
    source->RenderToTCVBitmap(Target, rows, xTable, yTable, UpdRect, dest.Left, dest.Top, dw, dh,
                              static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(sw),
                              static_cast<int32_t>(sh), FEnableAlphaChannel, First && FBackgroundStyle == cvbsSolid,
                              Layer.Transparency, Filter, true, Layer.Operation);
    // These fields hold the clipped rectangles actually rendered, while ClientAreaBox keeps the
    // whole box from before clipping.
    Layer.DrawX = dest.Left;
    Layer.DrawY = dest.Top;
    Layer.DrawWidth = dw;
    Layer.DrawHeight = dh;
    Layer.SrcX = static_cast<int32_t>(sx);
    Layer.SrcY = static_cast<int32_t>(sy);
    Layer.SrcWidth = static_cast<int32_t>(sw);
    Layer.SrcHeight = static_cast<int32_t>(sh);
}

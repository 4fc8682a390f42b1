// The component's flips, crops, automatic crops, canvas size and tiles: whole-picture edits with their undo entries.
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "processing/component/corvane_proc.h"
#include "processing/geometry/geometry.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Carries out whole-picture edits as component calls: each public method wraps its work in
// AsOneCall and goes on only if MakeConsistentBitmap succeeds. Flip, Crop and ImageResize save the
// undo state before they alter the picture, and a successful edit ends with Update and
// DoFinishWork. The automatic crops only work out a rectangle, then leave the cutting, and the
// refusal of unusable rectangles, to Crop. When storage can't be had, the methods that need it set
// FAborting and return without the finishing steps. Background is matched per channel, with a
// difference equal to the tolerance still counting as background.
bool IsBackground(const TRGB& c, const TRGB& bg, int32_t tolerance)
{
    const auto near = [tolerance](int32_t a, int32_t b) { return std::abs(a - b) <= tolerance; };
    return near(c.r, bg.r) && near(c.g, bg.g) && near(c.b, bg.b);
}

// The inclusive rectangle of the non-background content; an all-background picture gives its first column.
TRect BackgroundBorder(TCVBitmap& b, int32_t tolerance, const TRGB& bg)
{
    const int32_t w = b.GetWidth();
    const int32_t h = b.GetHeight();
    const auto content = [&](int32_t x, int32_t y) { return !IsBackground(b.GetPixels(x, y), bg, tolerance); };
    // These starting values are the answer for a picture that is all background: none of the scans
    // below then changes them.
    TRect r{0, 0, 0, h - 1};
    bool found = false;
    // The first content pixel in reading order settles Top for good, but its column is only a
    // first bound for Left, since lower rows may reach further left.
    for (int32_t y = 0; y < h && !found; ++y)
        for (int32_t x = 0; x < w && !found; ++x)
            if (content(x, y)) {
                r.Top = y;
                r.Left = x;
                found = true;
            }
    // Only columns left of the current bound are tested, so Left can only shrink and later rows
    // cost less. If the first content is at column 7 and a lower row has some at 3, Left goes from
    // 7 to 3. Rows above Top hold no content and are skipped.
    for (int32_t y = r.Top; y < h; ++y)
        for (int32_t x = 0; x < r.Left; ++x)
            if (content(x, y)) {
                r.Left = x;
                break;
            }
    // Starting from Left keeps the rectangle at least one column wide; the scan from the right
    // border then only widens it.
    r.Right = r.Left;
    for (int32_t y = r.Top; y < h; ++y)
        for (int32_t x = w - 1; x > r.Right; --x)
            if (content(x, y)) {
                r.Right = x;
                break;
            }
    // Searching upwards ends at the lowest row with content, which is Top at the latest when there
    // is any content.
    for (int32_t y = h - 1; y >= 0; --y) {
        bool any = false;
        for (int32_t x = 0; x < w && !any; ++x)
            any = content(x, y);
        if (any) {
            r.Bottom = y;
            break;
        }
    }
    return r;
}

// The block at the top left repeated over a picture already grown to Columns x Rows blocks.
void RepeatTopLeftBlock(TCVBitmap& b, int32_t blockW, int32_t blockH, int32_t columns, int32_t rows)
{
    // The first block is skipped because it is the source of all the copies. The others don't
    // overlap it, so it stays intact throughout.
    for (int32_t c = 0; c < columns; ++c)
        for (int32_t r = 0; r < rows; ++r)
            if (c != 0 || r != 0)
                b.CopyRectTo(b, 0, 0, c * blockW, r * blockH, blockW, blockH);
}

} // namespace

void TCorvaneProc::Flip(TFlipDir Dir)
{
    AsOneCall([&] {
        if (!MakeConsistentBitmap({}))
            return;
        // Saved before the pixels move, and only once the bitmap is known to be usable, so a
        // refused call adds no entry.
        SaveUndoIfAuto("Flip");
        _FlipEx(*Target(), Dir);
        Update();
        DoFinishWork();
    });
}

void TCorvaneProc::Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    AsOneCall([&] {
        if (!ParametersFit("Crop", x1, y1, x2, y2))
            return;
        if (!MakeConsistentBitmap({}))
            return;
        TCVBitmap& picture = *Target();
        // Both corners are inclusive, so the full picture ends at width - 1 and height - 1.
        // Cropping to it returns before the undo entry is made.
        const bool whole = x1 == 0 && y1 == 0 && x2 == picture.GetWidth() - 1 && y2 == picture.GetHeight() - 1;
        // An empty or inverted rectangle (what the automatic crops find in a blank picture) would lose the picture.
        if (whole || x2 < x1 || y2 < y1)
            return;
        // The + 1 follows from the inclusive corners: columns 10 to 19 are 10 columns.
        const int32_t w = x2 - x1 + 1;
        const int32_t h = y2 - y1 + 1;
        // Picture and channel are both allocated before the undo state is saved, so running out of
        // memory here leaves the picture unchanged and adds no undo entry.
        TCVBitmap box;
        std::unique_ptr<TCVBitmap> boxAlpha;
        if (!box.Allocate(w, h, picture.GetPixelFormat())) {
            FAborting = true;
            return;
        }
        if (picture.GetHasAlphaChannel()) {
            boxAlpha = std::make_unique<TCVBitmap>();
            if (!boxAlpha->Allocate(w, h, cv8g)) {
                FAborting = true;
                return;
            }
        }
        SaveUndoIfAuto("Crop");
        // What the rectangle takes from beyond the picture is black and transparent.
        if (x1 < 0 || y1 < 0 || x2 >= picture.GetWidth() || y2 >= picture.GetHeight()) {
            // The clearing is needed only when the rectangle reaches outside; otherwise the copy
            // below covers the whole box.
            box.Fill(0);
            if (boxAlpha)
                boxAlpha->Fill(0);
        }
        picture.CopyPaletteTo(&box);
        picture.CopyRectTo(box, x1, y1, 0, 0, w, h);
        if (boxAlpha)
            picture.GetAlphaChannel()->CopyRectTo(*boxAlpha, x1, y1, 0, 0, w, h);
        if (!picture.MoveImageFrom(box)) {
            FAborting = true;
            return;
        }
        // Attached after the move, when the picture already has the size the channel was cut to.
        if (boxAlpha)
            picture.SetAlphaChannel(std::move(boxAlpha));
        Update();
        DoFinishWork();
    });
}

TRect TCorvaneProc::AutoCrop(int32_t Tolerance, TRGB Background, bool DoCrop)
{
    return AsOneCall<TRect>(TRect{}, [&]() -> TRect {
        if (!MakeConsistentBitmap({}))
            return {};
        // The rectangle is in the coordinates of the uncropped picture, and it is returned that
        // way even when DoCrop has cut the picture to it.
        const TRect r = BackgroundBorder(*Target(), Tolerance, Background);
        if (DoCrop)
            Crop(r);
        return r;
    });
}

TRect TCorvaneProc::AutoCrop(int32_t Tolerance, TColor Background, bool DoCrop)
{
    return AsOneCall<TRect>(TRect{}, [&]() -> TRect { return AutoCrop(Tolerance, TColor2TRGB(Background), DoCrop); });
}

TRect TCorvaneProc::AutoCrop2(int32_t Tolerance, bool DoCrop)
{
    return AsOneCall<TRect>(TRect{}, [&]() -> TRect {
        // A Tolerance of 0 or less gives TRect{} here, whereas CVAutoCrop2 itself would answer
        // with the whole picture.
        if (!MakeConsistentBitmap({}) || Tolerance <= 0)
            return {};
        const TRect r = CVAutoCrop2(*Target(), Tolerance);
        if (DoCrop)
            Crop(r);
        return r;
    });
}

void TCorvaneProc::CutTransparentBorder()
{
    AsOneCall([&] {
        if (!MakeConsistentBitmap({}))
            return;
        // Automatic undo is off while Crop runs, so the cut makes no "Crop" entry, and the user's
        // setting is put back afterwards. Without an alpha channel the area is the whole picture,
        // and with a fully transparent one it is inverted; Crop changes nothing in either case.
        const bool autoUndo = GetAutoUndo();
        SetAutoUndo(false);
        Crop(CVGetVisibleArea(*Target()));
        SetAutoUndo(autoUndo);
    });
}

void TCorvaneProc::ImageResize(int32_t NewWidth, int32_t NewHeight, TCVHAlign HAlign, TCVVAlign VAlign, int32_t Alpha)
{
    AsOneCall([&] {
        if (!ParametersFit("ImageResize", NewWidth, NewHeight, Alpha))
            return;
        if (!MakeConsistentBitmap({}) || NewWidth <= 0 || NewHeight <= 0)
            return;
        if (NewWidth == Target()->GetWidth() && NewHeight == Target()->GetHeight())
            return;
        SaveUndoIfAuto("ImageResize " + std::to_string(NewWidth) + "," + std::to_string(NewHeight));
        TCVBitmap& picture = *Target();
        // A picture of a pixel or two has nothing worth keeping: the new one is all background.
        const bool tiny = picture.GetWidth() < 2 && picture.GetHeight() < 2;
        // Must be noted before the next step: GetAlphaChannel is called there for its effect of
        // giving the picture a channel. If the resize fails, a channel that was not there before
        // is taken away again.
        const bool hadAlpha = picture.GetHasAlphaChannel();
        if (Alpha < 255)
            picture.GetAlphaChannel();
        if (!picture.Resize(NewWidth, NewHeight, GetReBackground(), Alpha, HAlign, VAlign)) {
            if (!hadAlpha)
                picture.RemoveAlphaChannel(false, 0);
            FAborting = true;
            return;
        }
        if (tiny)
            picture.Fill(GetReBackground());
        Update();
        DoFinishWork();
    });
}

void TCorvaneProc::MakeTile(int32_t Columns, int32_t Rows)
{
    AsOneCall([&] {
        if (!ParametersFit("MakeTile", Columns, Rows))
            return;
        if (!MakeConsistentBitmap({}) || Columns <= 0 || Rows <= 0)
            return;
        TCVBitmap& picture = *Target();
        // The block size has to be read before the picture grows, since a cvTBitmap picture is
        // enlarged in place. A 100 x 80 picture with 3 columns and 2 rows becomes 300 x 160 and
        // takes 5 copies.
        const int32_t w = picture.GetWidth();
        const int32_t h = picture.GetHeight();
        // The tiles are laid apart and move in whole; a class-library bitmap is grown as it stands.
        TCVBitmap tiled;
        TCVBitmap* const target = picture.GetLocation() == cvTBitmap ? &picture : &tiled;
        if (target == &picture ? !picture.Resize(Columns * w, Rows * h, 0, 255, cvhLeft, cvvTop)
                               : !picture.ResizeTo(tiled, Columns * w, Rows * h, 0, 255, cvhLeft, cvvTop)) {
            FAborting = true;
            return;
        }
        RepeatTopLeftBlock(*target, w, h, Columns, Rows);
        // The channel is tiled with the same block size, so every tile keeps the transparency of
        // the first.
        if (target->GetHasAlphaChannel())
            RepeatTopLeftBlock(*target->GetAlphaChannel(), w, h, Columns, Rows);
        if (target == &tiled) {
            // The channel is detached before the pixels move and handed to the picture afterwards,
            // so its ownership passes on separately from the image.
            std::unique_ptr<TCVBitmap> alpha = tiled.SetAlphaChannel(nullptr);
            if (!picture.MoveImageFrom(tiled)) {
                FAborting = true;
                return;
            }
            picture.SetAlphaChannel(std::move(alpha));
        }
        Update();
        DoFinishWork();
    });
}

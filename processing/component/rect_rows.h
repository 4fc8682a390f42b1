// Walks over the rows and cv24RGB pixels of a rectangle or of a whole picture, reporting progress by the
// rectangle or the whole-picture rule: the loop the level routines share.
#pragma once

#include "core/bitmap/bitmap.h"
#include "processing/component/operation_frame.h"

#include <algorithm>
#include <cstdint>

namespace qm {

// A half-open rectangle inside a picture.
struct TCVClippedRect
{
    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;

    bool IsEmpty() const { return X1 >= X2 || Y1 >= Y2; }
    int32_t Width() const { return X2 - X1; }
};

// x2 and y2 are exclusive and clipped to the picture; a start before the first row or column counts as 0, so a
// caller's rectangle never reaches outside the rows.
inline TCVClippedRect ClipToPicture(TCVBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return {std::max(x1, 0), std::max(y1, 0), std::min(x2, Bitmap.GetWidth()), std::min(y2, Bitmap.GetHeight())};
}

inline TCVClippedRect WholePicture(TCVBitmap& Bitmap)
{
    return {0, 0, Bitmap.GetWidth(), Bitmap.GetHeight()};
}

inline TProgressRec ProgressPair(const TCVProgressEvent& OnProgress, TObject* Sender)
{
    TProgressRec progress;
    progress.OnProgress = OnProgress;
    progress.Sender = Sender;
    return progress;
}

// Calls Visit(row, y) for each row of the rectangle, the row fetched and released through the picture's row
// access, then reports the row by the rectangle rule.
template <typename Visit>
void EachRowOfRect(TCVBitmap& Bitmap, const TCVClippedRect& Rect, const TCVProgressEvent& OnProgress, TObject* Sender,
                   Visit visit)
{
    if (Rect.IsEmpty() || Bitmap.IsEmpty())
        return;
    TProgressRec progress = ProgressPair(OnProgress, Sender);
    BeginRowProgress(progress, Rect.Y1, Rect.Y2 - 1);
    for (int32_t y = Rect.Y1; y < Rect.Y2; ++y) {
        visit(Bitmap.GetRow(y), y);
        Bitmap.FreeRow(y);
        ReportRowDone(progress, y, Rect.Y1);
    }
}

// Calls Visit(pixel) for each cv24RGB pixel of the rectangle, by the rectangle rule.
template <typename Visit>
void EachRGBOfRect(TCVBitmap& Bitmap, const TCVClippedRect& Rect, const TCVProgressEvent& OnProgress, TObject* Sender,
                   Visit visit)
{
    EachRowOfRect(Bitmap, Rect, OnProgress, Sender, [&](uint8_t* row, int32_t) {
        TRGB* const pixels = reinterpret_cast<TRGB*>(row);
        for (int32_t x = Rect.X1; x < Rect.X2; ++x)
            visit(pixels[x]);
    });
}

// Calls Visit(pixel) for every cv24RGB pixel of the picture, reporting by the whole-picture rule.
template <typename Visit>
void EachRGBOfPicture(TCVBitmap& Bitmap, const TCVProgressEvent& OnProgress, TObject* Sender, Visit visit)
{
    if (Bitmap.IsEmpty())
        return;
    TProgressRec progress = ProgressPair(OnProgress, Sender);
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        TRGB* const pixels = reinterpret_cast<TRGB*>(Bitmap.GetRow(y));
        for (int32_t x = 0; x < width; ++x)
            visit(pixels[x]);
        Bitmap.FreeRow(y);
        ReportPictureRowDone(progress, y, height);
    }
}

} // namespace qm

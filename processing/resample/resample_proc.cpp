// The processing component's resampling methods: the target resampled into another bitmap, or in place.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/base/strings.h"
#include "processing/component/corvane_proc.h"
#include "processing/resample/resample.h"

namespace {

// One side of the new size: -1 takes Proportional (worked out from the other side), 0 keeps Current, anything
// else is taken without its sign; never below 1.
int32_t NewSide(int32_t asked, int32_t current, int64_t proportional)
{
    int64_t side = asked == -1 ? proportional : asked == 0 ? current : asked < 0 ? -int64_t{asked} : asked;
    return static_cast<int32_t>(std::clamp<int64_t>(side, 1, std::numeric_limits<int32_t>::max()));
}

// Puts Resampled in Target's place: either Target holds the new picture, or it keeps every pixel it had (false).
// The storage is handed over whole, which needs no room; a class-library bitmap that Target wraps is copied into
// instead, as it stays the picture's storage, and a copy of the old pixels stands by in case that copy fails.
bool TakeResampled(TCVBitmap& Target, TCVBitmap& Resampled)
{
    if (Target.GetLocation() != cvTBitmap) {
        Resampled.SwitchTo(Target);
        return true;
    }
    TCVBitmap kept;
    kept.Assign(&Target);
    if (kept.IsEmpty())
        return false;
    Target.Assign(&Resampled);
    if (!Target.IsEmpty())
        return true;
    Target.Assign(&kept);
    return false;
}

} // namespace

void TCorvaneProc::ResampleTo(TCVBitmap* Dest, int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter)
{
    AsOneCall([&] {
        if (!ParametersFit("ResampleTo", NewWidth, NewHeight))
            return;
        if (!MakeConsistentBitmap({}))
            return;
        // A destination that is the target itself would lose the pixels it is filled from.
        if (Dest == nullptr || Dest == GetCVBitmap()) {
            FAborting = true;
            return;
        }
        TCVBitmap& source = *GetCVBitmap();
        const int32_t width = source.GetWidth();
        const int32_t height = source.GetHeight();
        if (width == 0 || height == 0 || (NewWidth < 0 && NewHeight < 0))
            return;
        const int32_t width2 = NewSide(NewWidth, width, int64_t{width} * NewHeight / height);
        const int32_t height2 = NewSide(NewHeight, height, int64_t{height} * width2 / width);
        if (!Dest->Allocate(width2, height2, source.GetPixelFormat())) {
            FAborting = true; // no room for the result
            return;
        }
        _CVResampleCVBitmap(source, *Dest, Filter, OnProgress, this);
        // The dispatcher's own allocations (a format change of Dest, its alpha channel) fail quietly.
        if (Dest->IsEmpty() || (source.GetHasAlphaChannel() && !Dest->GetHasAlphaChannel()))
            FAborting = true;
        DoFinishWork();
    });
}

void TCorvaneProc::Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter)
{
    AsOneCall([&] {
        if (!ParametersFit("Resample", NewWidth, NewHeight))
            return;
        if (!MakeConsistentBitmap({}))
            return;
        TCVBitmap& target = *GetCVBitmap();
        const int32_t width = target.GetWidth();
        const int32_t height = target.GetHeight();
        if (width == 0 || height == 0)
            return;
        // With both sizes negative there is no size to give: the picture stays as it is, and no undo entry records
        // a change never made.
        if (NewWidth < 0 && NewHeight < 0)
            return;
        if (GetAutoUndo())
            SaveUndoCaptioned("Resample " + IntToStr(NewWidth) + "," + IntToStr(NewHeight), cvuImage);
        // The result is made with the picture's storage settings, so that it can take the picture's place whole.
        TCVBitmap resampled;
        resampled.SetLocation(target.GetLocation() == cvTBitmap ? cvMemory : target.GetLocation());
        resampled.SetBitAlignment(target.GetBitAlignment());
        resampled.SetAllocator(target.GetAllocator());
        resampled.SetDitherMethod(target.GetDitherMethod());
        ResampleTo(&resampled, NewWidth, NewHeight, Filter);
        if (GetAborting())
            return; // no room for the new picture: the target is unchanged
        if (!TakeResampled(target, resampled)) {
            FAborting = true;
            return;
        }
        Update();
        DoFinishWork();
    });
}

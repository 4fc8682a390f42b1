// The operation frame of TCorvaneProc: format check and conversion, the selection's working copy and its
// write-back through the mask, the one-call method shell, and the progress rules of the processing routines.
#include "processing/component/corvane_proc.h"

#include "core/base/progress.h"
#include "core/bitmap/bitmap_hand_over.h"
#include "platform/base/exceptions.h"
#include "processing/component/operation_parameters.h"

#include <atomic>
#include <limits>
#include <memory>
#include <span>
#include <string_view>

namespace qm {

bool PreferredFormat(TCVPixelFormat Current, TCVPixelFormatSet Allowed, TCVPixelFormat& Result)
{
    Result = Current;
    if (Allowed.IsEmpty() || Allowed.Contains(Current))
        return true;
    if (Current < kCVPixelFormatCount)
        for (const TCVPixelFormat f : kFormatPreferences[Current])
            if (f != cvnull && Allowed.Contains(f)) {
                Result = f;
                return true;
            }
    for (int32_t f = kCVPixelFormatCount - 1; f > cvnull; --f)
        if (Allowed.Contains(static_cast<TCVPixelFormat>(f))) {
            Result = static_cast<TCVPixelFormat>(f);
            return true;
        }
    return false;
}

void BeginRowProgress(TProgressRec& Progress, int32_t Y1, int32_t LastRow)
{
    Progress.PercentFactor = 100.0 / ((static_cast<double>(LastRow) - Y1) + 0.5);
}

void ReportRowDone(TProgressRec& Progress, int32_t Y, int32_t Y1)
{
    ReportProgress(Progress, static_cast<double>(Y) - Y1 + 1);
}

void ReportPictureRowDone(TProgressRec& Progress, int32_t Y, int32_t Height)
{
    if (Progress.OnProgress && Height > 0)
        Progress.OnProgress(Progress.Sender, ProgressPercent(static_cast<double>(Y) / Height, 100.0));
}

} // namespace qm

namespace {

// A working copy of the selection's box, freed unless the frame hands it on.
using TWorkingCopy = std::unique_ptr<TCVBitmap>;

// Box sizes are computed in 64 bits: a box set by a caller may span more than a 32-bit difference.
int32_t BoxExtent(int32_t First, int32_t Last)
{
    const int64_t extent = int64_t{Last} - First + 1;
    return extent < 1 || extent > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int32_t>(extent);
}

// The same box of the target in a new bitmap of the target's format; nil when it cannot be had.
TWorkingCopy CopyOfBox(TCVBitmap& Target, const TCVMask& Mask)
{
    const int32_t width = BoxExtent(Mask.X1, Mask.X2);
    const int32_t height = BoxExtent(Mask.Y1, Mask.Y2);
    if (width == 0 || height == 0)
        return nullptr;
    auto copy = std::make_unique<TCVBitmap>();
    if (!copy->Allocate(width, height, Target.GetPixelFormat()) || copy->IsEmpty())
        return nullptr;
    Target.CopyPaletteTo(copy.get());
    Target.CopyRectTo(*copy, Mask.X1, Mask.Y1, 0, 0, width, height);
    return copy;
}

// The progress record of a routine: the component's OnProgress with the component as sender, and its abort flag,
// through which the routine reports a failure and learns that it is to stop.
TProgressRec ProgressOf(TCorvaneProc& Proc, std::atomic<bool>& Aborting)
{
    TProgressRec progress;
    progress.OnProgress = Proc.OnProgress;
    progress.Sender = &Proc;
    progress.AbortFlag = &Aborting;
    return progress;
}

} // namespace

// One call -------------------------------------------------------------------------------------------------------

TCorvaneProc::TCallScope::TCallScope(TCorvaneProc& Proc) : FProc(Proc), FOutermost(Proc.FCall == nullptr)
{
    if (!FOutermost)
        return;
    // The flag tells of this call only, from here to its end: the calls it makes may set it and none clears it,
    // so that a step that failed is not forgotten by the step after it.
    Proc.FAborting = false;
    Proc.FCall = this;
    FUndoAppends = Proc.FUndo.GetAppendCount();
    FRedoAppends = Proc.FRedo.GetAppendCount();
    Proc.FUndo.KeepTrimmed(true);
    Proc.FRedo.KeepTrimmed(true);
}

TCorvaneProc::TCallScope::~TCallScope()
{
    if (!FOutermost)
        return;
    FProc.FUndo.KeepTrimmed(false);
    FProc.FRedo.KeepTrimmed(false);
    FProc.FCall = nullptr;
}

void TCorvaneProc::TCallScope::End()
{
    if (FProc.FAborting)
        Restore();
}

bool TCorvaneProc::TCallScope::Failed()
{
    // A nested call's exception is the outermost call's: raised on to it, it restores once and decides.
    if (!FOutermost)
        return true;
    bool seenByCaller = false;
    try {
        throw;
    } catch (const EOutOfMemory&) {
    } catch (const Exception&) {
        seenByCaller = true;
    } catch (...) {
    }
    FProc.FAborting = true;
    Restore();
    return seenByCaller;
}

TCVBitmap* TCorvaneProc::TCallScope::PictureToGiveBack()
{
    if (BeforeConversion)
        return BeforeConversion.get();
    // The picture the call's first undo entry holds is the picture as the call found it.
    qm::TUndoHistory::TEntry* const entry = FProc.FUndo.OldestPictureSince(FUndoAppends);
    TCVBitmap* const saved = entry != nullptr ? entry->Picture.get() : nullptr;
    TCVPictureViewServices* const view = FProc.PictureView();
    if (saved != nullptr && view != nullptr && saved->GetUndoLayer() != view->GetLayersCurrent())
        return nullptr;
    return saved;
}

void TCorvaneProc::TCallScope::Restore()
{
    if (!FOutermost)
        return; // the outermost call restores once, when it ends
    TCVBitmap* const picture = FProc.Target();
    // A picture the frame converted comes back as it was before the conversion, not as the entry holds it.
    TCVBitmap* const saved = PictureToGiveBack();
    if (picture != nullptr && saved != nullptr)
        (void)qm::MoveBitmapInto(*picture, *saved); // a storage that only a copy can reach may stay as it is
    BeforeConversion.reset();
    FProc.FUndo.TakeBackSince(FUndoAppends);
    FProc.FRedo.TakeBackSince(FRedoAppends);
}

// The frame ------------------------------------------------------------------------------------------------------

bool TCorvaneProc::MakeConsistentBitmap(TCVPixelFormatSet AllowedFormats)
{
    // Every operation starts here: the flag tells of this operation only. Within a call the call's scope cleared
    // it as the call began, and a step of the call must not clear what an earlier step set.
    if (FCall == nullptr)
        FAborting = false;
    if (Target() != nullptr) {
        // Changes made through the class-library bitmap (its size, its format) are read again.
        if (FPictures.LentBitmap() != nullptr)
            Target()->EncapsulateTBitmap(FPictures.LentBitmap(), false);
        if (CheckFormat(AllowedFormats))
            return true;
    }
    FAborting = true;
    return false;
}

bool TCorvaneProc::CheckParameters(std::string_view Operation, std::span<const double> Values)
{
    TCVBitmap* const picture = Target();
    const qm::TCVPictureExtent extent{picture != nullptr ? picture->GetWidth() : 0,
                                      picture != nullptr ? picture->GetHeight() : 0,
                                      picture != nullptr && !picture->IsEmpty() ? picture->GetBitCount() : 24};
    if (qm::OperationParametersFit(Operation, Values, extent))
        return true;
    FAborting = true;
    return false;
}

// The format a routine that takes AllowedFormats works in: the picture's own where it is allowed (or any is), else
// the one it is converted to when AutoConvertFormat is on; false when there is none.
bool TCorvaneProc::FormatToWorkIn(TCVPixelFormatSet AllowedFormats, TCVPixelFormat& Wanted) const
{
    const TCVPixelFormat current = Target()->GetPixelFormat();
    Wanted = current;
    if (AllowedFormats.IsEmpty() || AllowedFormats.Contains(current))
        return true;
    return FAutoConvertFormat && qm::PreferredFormat(current, AllowedFormats, Wanted);
}

bool TCorvaneProc::CheckFormat(TCVPixelFormatSet AllowedFormats)
{
    if (AllowedFormats.IsEmpty())
        return true;
    TCVPixelFormat wanted = cvnull;
    if (Target() == nullptr || !FormatToWorkIn(AllowedFormats, wanted))
        return false;
    if (Target()->GetPixelFormat() == wanted)
        return true;
    // The call keeps the picture as it was, to give it back should the call fail; without room for that copy, it
    // does not begin.
    if (!KeepPictureForFailure())
        return false;
    Target()->SetPixelFormat(wanted);
    // A conversion that could not be made leaves a format the routine does not take: refuse rather than run.
    return Target()->GetPixelFormat() == wanted;
}

bool TCorvaneProc::KeepPictureForFailure()
{
    if (FCall == nullptr || FCall->PictureToGiveBack() != nullptr)
        return true;
    auto kept = std::make_unique<TCVBitmap>();
    kept->Assign(Target());
    if (kept->IsEmpty() != Target()->IsEmpty())
        return false;
    FCall->BeforeConversion = std::move(kept);
    return true;
}

TCVBitmap* TCorvaneProc::PictureToRead(TCVPixelFormatSet AllowedFormats, TCVBitmap& Copy)
{
    TCVPixelFormat wanted = cvnull;
    if (!MakeConsistentBitmap({}) || !FormatToWorkIn(AllowedFormats, wanted)) {
        FAborting = true;
        return nullptr;
    }
    if (Target()->GetPixelFormat() == wanted)
        return Target();
    Copy.Assign(Target());
    Copy.SetPixelFormat(wanted);
    // A copy without room for the pixels comes out empty, which is not the picture.
    if (Copy.GetPixelFormat() == wanted && Copy.GetWidth() == Target()->GetWidth() &&
        Copy.GetHeight() == Target()->GetHeight())
        return &Copy;
    FAborting = true;
    return nullptr;
}

bool TCorvaneProc::GetReSel(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, const TPoint*& PolySel,
                            int32_t& PolySelCount, TCVMask*& Mask)
{
    if (FPictures.LentBitmap() != nullptr && Target() != nullptr)
        Target()->EncapsulateTBitmap(FPictures.LentBitmap(), false);
    PolySel = nullptr;
    PolySelCount = 0;
    Mask = nullptr;
    x1 = 0;
    y1 = 0;
    x2 = Target() != nullptr ? Target()->GetWidth() : 0;
    y2 = Target() != nullptr ? Target()->GetHeight() : 0;
    TCVPictureViewServices* const view = PictureView();
    if (view == nullptr)
        return false;
    Mask = view->GetSelectionMask();
    if (!view->GetSelected())
        return false;
    if (Mask != nullptr && !Mask->IsEmpty()) {
        x1 = Mask->X1;
        y1 = Mask->Y1;
        x2 = Mask->X2 + 1;
        y2 = Mask->Y2 + 1;
    }
    PolySel = view->GetPolySelArray();
    PolySelCount = view->GetPolySelCount();
    return true;
}

bool TCorvaneProc::BeginImageProcessing(TCVPixelFormatSet AllowedFormats, int32_t& x1, int32_t& y1, int32_t& x2,
                                        int32_t& y2, const std::string& OpName, TCVBitmap*& ProcBitmap, TCVMask*& Mask)
{
    // Taken before the format check: undoing brings back the format from before a conversion.
    if (FAutoUndo)
        SaveUndoCaptioned(OpName, cvuImage);
    // An operation changes the picture: it is brought into the formats the routine takes.
    if (!MakeConsistentBitmap(AllowedFormats)) {
        ProcBitmap = nullptr;
        Mask = nullptr;
        return false;
    }
    return BeginImageAnalysis({}, x1, y1, x2, y2, ProcBitmap, Mask);
}

bool TCorvaneProc::BeginImageAnalysis(TCVPixelFormatSet AllowedFormats, int32_t& x1, int32_t& y1, int32_t& x2,
                                      int32_t& y2, TCVBitmap*& ProcBitmap, TCVMask*& Mask)
{
    ProcBitmap = nullptr;
    Mask = nullptr;
    // An analysis leaves the picture as it is: a format the routine does not take is read from a converted copy.
    TWorkingCopy converted = std::make_unique<TCVBitmap>();
    TCVBitmap* const source = PictureToRead(AllowedFormats, *converted);
    if (source == nullptr)
        return false;
    const TPoint* polygon = nullptr;
    int32_t points = 0;
    GetReSel(x1, y1, x2, y2, polygon, points, Mask);
    if (Mask == nullptr || Mask->IsEmpty()) {
        ProcBitmap = source == Target() ? Target() : converted.release();
        return true;
    }
    TWorkingCopy copy = CopyOfBox(*source, *Mask);
    if (!copy) {
        FAborting = true; // no memory for the box: nothing is changed
        return false;
    }
    x1 = 0;
    y1 = 0;
    x2 = copy->GetWidth();
    y2 = copy->GetHeight();
    ProcBitmap = copy.release();
    return true;
}

void TCorvaneProc::EndImageProcessing(TCVBitmap*& ProcBitmap, TCVMask* Mask)
{
    if (ProcBitmap != nullptr && ProcBitmap != Target()) {
        const TWorkingCopy copy(ProcBitmap);
        ProcBitmap = nullptr;
        if (Target() != nullptr && Mask != nullptr) {
            // The copy sits at the box; the target is addressed in picture coordinates.
            Mask->CopyCVBitmap(*Target(), *copy, false, true, false);
            TCVBitmap* const alpha = copy->GetHasAlphaChannel() ? copy->GetAlphaChannel() : nullptr;
            if (alpha != nullptr && !alpha->GetFull()) {
                if (TCVBitmap* const targetAlpha = Target()->GetAlphaChannel()) {
                    Mask->CopyCVBitmap(*targetAlpha, *alpha, false, true, false);
                    targetAlpha->SetFull(false);
                }
            }
        }
    }
    Update();
}

void TCorvaneProc::EndImageAnalysis(TCVBitmap*& ProcBitmap)
{
    if (ProcBitmap != Target())
        delete ProcBitmap;
    ProcBitmap = nullptr;
}

std::optional<TCorvaneProc::TFrameRun> TCorvaneProc::RunRoutineInFrame(TCVPixelFormatSet AllowedFormats,
                                                                       const std::string* Caption,
                                                                       const TCVFrameRoutine& Routine)
{
    TFrameRun run;
    const bool begun =
        Caption != nullptr
            ? BeginImageProcessing(AllowedFormats, run.X1, run.Y1, run.X2, run.Y2, *Caption, run.Bitmap, run.Mask)
            : BeginImageAnalysis(AllowedFormats, run.X1, run.Y1, run.X2, run.Y2, run.Bitmap, run.Mask);
    if (!begun)
        return std::nullopt;
    TWorkingCopy copy(run.Bitmap != Target() ? run.Bitmap : nullptr); // freed if the routine throws
    TProgressRec progress = ProgressOf(*this, FAborting);
    TCVFrameArea area{*run.Bitmap, run.X1, run.Y1, run.X2, run.Y2, progress};
    Routine(area);
    copy.release(); // the end step frees it
    return run;
}

bool TCorvaneProc::RunInFrame(TCVPixelFormatSet AllowedFormats, const std::string& Caption,
                              const TCVFrameRoutine& Routine, TCVFrameFinish Finish)
{
    return AsOneCall(false, [&] {
        const std::optional<TFrameRun> run = RunRoutineInFrame(AllowedFormats, &Caption, Routine);
        if (!run)
            return false;
        TCVBitmap* bitmap = run->Bitmap;
        EndImageProcessing(bitmap, run->Mask);
        if (Finish == TCVFrameFinish::Finish)
            DoFinishWork();
        return true;
    });
}

bool TCorvaneProc::RunAnalysis(TCVPixelFormatSet AllowedFormats, const TCVFrameRoutine& Routine)
{
    return AsOneCall(false, [&] {
        const std::optional<TFrameRun> run = RunRoutineInFrame(AllowedFormats, nullptr, Routine);
        if (!run)
            return false;
        TCVBitmap* bitmap = run->Bitmap;
        EndImageAnalysis(bitmap); // a read-only copy is only freed
        return true;
    });
}

bool TCorvaneProc::RunOnWholePicture(TCVPixelFormatSet AllowedFormats, const std::string& Caption,
                                     const std::function<void(TCVBitmap&, TProgressRec&)>& Routine)
{
    return AsOneCall(false, [&] {
        if (!MakeConsistentBitmap(AllowedFormats))
            return false;
        if (FAutoUndo)
            SaveUndoCaptioned(Caption, cvuImage);
        TProgressRec progress = ProgressOf(*this, FAborting);
        Routine(*Target(), progress);
        Update();
        DoFinishWork();
        return true;
    });
}

// The transition engine: animates the change from the picture a view showed (the from-picture) to the one it
// shows next (the to-picture). A 1 ms timer composes each frame of the chosen effect into a third picture and
// copies it onto the view; progress is a step from 0 to 1024 taken from the clock, so a slow machine shows fewer
// frames of the same duration. The engine also builds single frames on request, without the timer.
#pragma once

#include "core/bitmap/bitmap.h"
#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"
#include "view/transitions/transitions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCVView;
class TTimer;

// How the elapsed part of the duration maps to the step.
enum TCVTransitionTiming : uint8_t
{
    cvttLinear,
    cvttExponential,
    cvttLogarithmic
};

using TCVTransitionStepEvent = std::function<void(TObject* Sender, int32_t step)>;

class TCVTransitionEffects : public TObject
{
public:
    // An idle engine drawing onto OwnerView; its timer belongs to the view.
    explicit TCVTransitionEffects(TCVView* OwnerView);
    ~TCVTransitionEffects() override;
    TCVTransitionEffects(const TCVTransitionEffects&) = delete;
    TCVTransitionEffects& operator=(const TCVTransitionEffects&) = delete;

    // Stops a run, then gives the three pictures the transition's size (their content is undefined until drawn).
    void SetSizes(int32_t Width, int32_t Height);
    // Starts the timed transition from FromPicture to ToPicture; restarts a run in progress.
    void Run(bool UpdateOnStop);
    // Prepares frames built on request between two 24-bit pictures of one size; no timer runs.
    void PrepareBitmap(TBitmap& FromBitmap, TBitmap& ToBitmap);
    // Ends a run: the timer stops, the pictures shrink to 1 x 1, the view gets its painting back.
    void Stop();
    // One tick of the timer.
    void TimerEvent(TObject* Sender);
    // Composes the frame for Thousandths (0 .. 1000) of the way into Destination; frames build on each other as
    // in a run, so callers ask for increasing values. Nothing is drawn without a prepared engine.
    void CreateBitmapFrame(int32_t Thousandths, TBitmap& Destination);

    // The effects the engine draws itself, each for one step into FramePicture.
    void CrossDissolve(int32_t step);
    void FadeOut(int32_t step);
    void FadeIn(int32_t step);
    void FadeOutIn(int32_t step);
    void LeftRight1(int32_t step);
    void LeftRight2(int32_t step);
    void RightLeft1(int32_t step);
    void RightLeft2(int32_t step);
    void UpDown1(int32_t step);
    void UpDown2(int32_t step);
    void DownUp1(int32_t step);
    void DownUp2(int32_t step);
    void FromUpLeft(int32_t step);
    void FromUpRight(int32_t step);
    void FromBottomLeft(int32_t step);
    void FromBottomRight(int32_t step);
    void MoveLeftRight1(int32_t step);
    void MoveLeftRight2(int32_t step);
    void MoveRightLeft1(int32_t step);
    void MoveRightLeft2(int32_t step);
    void MoveUpDown1(int32_t step);
    void MoveUpDown2(int32_t step);
    void MoveDownUp1(int32_t step);
    void MoveDownUp2(int32_t step);
    void RandomPoints(int32_t step);
    void RandomBoxes(int32_t step);
    void Center1(int32_t step);
    void Center2(int32_t step);
    void CenterZoom1(int32_t step);
    void CenterZoom2(int32_t step);
    void PanZoom(int32_t step);

    // The step a run has reached after Elapsed of Duration milliseconds under Timing: 0 .. 1024.
    static int32_t StepForElapsed(uint32_t Elapsed, uint32_t Duration, TCVTransitionTiming Timing);

    TBitmap* GetFromPicture() const { return FFromPicture.get(); }
    TBitmap* GetToPicture() const { return FToPicture.get(); }
    TBitmap* GetFramePicture() const { return FFramePicture.get(); }
    TTimer* GetTimer() const { return FTimer; }
    int32_t GetFrameWidth() const { return FFrameWidth; }
    int32_t GetFrameHeight() const { return FFrameHeight; }
    bool GetRunning() const { return FRunning; }
    int32_t GetStep() const { return FStep; }
    int32_t GetFrameCount() const { return FFrameCount; }
    bool GetUpdateOnStop() const { return FUpdateOnStop; }

    // What the views set before a run.
    TCVTransitionType Transition = cvttNone;
    // Milliseconds; 0 counts as 1.
    uint32_t Duration = 1000;
    TCVTransitionTiming Timing = cvttLinear;
    // Pan-zoom rectangles in coordinates of PanZoomSource, which the engine does not own.
    TRect StartRect{};
    TRect EndRect{};
    TCVBitmap* PanZoomSource = nullptr;
    TNotifyEvent OnTransitionStop;
    TCVTransitionStepEvent OnTransitionStep;

private:
    using TRows = std::vector<uint8_t*>;

    // Draws the frame of Step for the current effect.
    void DrawFrame(int32_t Step);
    void DrawTableEffect(int32_t Step);
    // Points the three row tables at the pictures' rows and marks the engine ready to compose frames.
    void BuildRowTables();
    bool HasPicturesOfFrameSize() const;
    void ReleasePaintLock();
    // The frame becomes a copy of the from-picture at step 0 ("reset" effects).
    void ResetAt0(int32_t Step);
    // Bytes of a picture row of the frame's width.
    int64_t RowBytes() const;
    // Copies the part (X, Y, W, H) of Source into the same place of the frame, clipped to the frame.
    void CopyInPlace(const TRows& Source, int32_t X, int32_t Y, int32_t W, int32_t H);
    void Mix(const TRows& A, const TRows& B, uint32_t WeightB);
    void MixWithBackground(const TRows& Picture, uint32_t WeightPicture);
    void RedLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void SlideFromCorner(int32_t step, int32_t SignX, int32_t SignY);
    // Pixels 0 .. C - 1 of each frame row from Left (starting at LeftFrom), the rest from Right (at RightFrom).
    void SplitColumns(int32_t C, const TRows& Left, int32_t LeftFrom, const TRows& Right, int32_t RightFrom);
    // Rows 0 .. C - 1 of the frame from Top (starting at TopFrom), the rest from Bottom (at BottomFrom).
    void SplitRows(int32_t C, const TRows& Top, int32_t TopFrom, const TRows& Bottom, int32_t BottomFrom);
    // The random effects' running total becomes Total (rounded); the result is how many are new.
    int32_t Reveal(double Total);
    // The centred block of effects 27 to 30 for weight D (0 .. 1024).
    TRect CentreBlock(int32_t D) const;

    TCVView* FOwnerView;
    std::unique_ptr<TBitmap> FFromPicture;
    std::unique_ptr<TBitmap> FToPicture;
    std::unique_ptr<TBitmap> FFramePicture;
    TRows FFromRows, FToRows, FFrameRows;
    TTimer* FTimer = nullptr;
    int32_t FFrameWidth = 0;
    int32_t FFrameHeight = 0;
    bool FRunning = false;
    // The row tables describe the pictures as they are now: frames may be composed.
    bool FPrepared = false;
    // A timed run holds one paint lock of the view; only that one is ever given back.
    bool FHoldsPaintLock = false;
    int32_t FStep = 0;
    int32_t FRevealed = 0;
    uint32_t FStartTick = 0;
    bool FUpdateOnStop = false;
    int32_t FFrameCount = 0;
};

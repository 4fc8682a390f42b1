// Frame compositing of animated GIFs over a work picture of the logical screen.
#include "codecs/gif/gif_compose.h"

#include "codecs/common/codec_guard.h"
#include "codecs/common/page_walks.h"
#include "codecs/gif/gif.h"
#include "core/base/pixel_routines.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <memory>

namespace {

struct TFrameRect
{
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// The work picture's colour and alpha channel over the rectangle, corners inclusive.
void FillArea(TCVBitmap& Work, const TFrameRect& R, double Colour, double Alpha)
{
    const int32_t x2 = R.X + R.Width - 1;
    const int32_t y2 = R.Y + R.Height - 1;
    Work.FillRect(R.X, R.Y, x2, y2, Colour);
    Work.GetAlphaChannel()->FillRect(R.X, R.Y, x2, y2, Alpha);
}

// Draws the frame at its own size over the work picture through the frame's alpha, clipped to the work
// picture. Opaque pixels are copied exactly (a GIF frame's alpha is 0 or 255); other alphas mix by a / 255.
void DrawOver(TCVBitmap& Work, TCVBitmap& Frame, const TFrameRect& R)
{
    const bool hasAlpha = Frame.GetHasAlphaChannel();
    const int32_t x1 = std::max(0, -R.X);
    const int32_t y1 = std::max(0, -R.Y);
    const int32_t x2 = std::min(R.Width, Work.GetWidth() - R.X);
    const int32_t y2 = std::min(R.Height, Work.GetHeight() - R.Y);
    for (int32_t y = y1; y < y2; ++y) {
        auto* out = reinterpret_cast<TRGB*>(Work.GetScanLine(R.Y + y)) + R.X;
        for (int32_t x = x1; x < x2; ++x) {
            const int32_t a = hasAlpha ? Frame.GetAlpha(x, y) : 255;
            if (a == 0)
                continue;
            const TRGB p = Frame.GetPixels(x, y);
            if (a == 255) {
                out[x] = p;
                continue;
            }
            auto mix = [a](uint8_t d, uint8_t s) { return static_cast<uint8_t>((s * a + d * (255 - a) + 127) / 255); };
            out[x] = TRGB{mix(out[x].b, p.b), mix(out[x].g, p.g), mix(out[x].r, p.r)};
        }
    }
}

// The screen as the frames leave it: the work picture, the previous frame's disposal and rectangle, and the
// screen as it was before a frame that asks to be undone afterwards.
struct TScreen
{
    TCVBitmap Work;
    TCVBitmap Saved;
    bool HasSaved = false;
    int32_t PreviousDisposal = ioGIF_None;
    TFrameRect PreviousRect;
};

// Draws the frame over the work picture as the previous frame's disposal leaves it. False when the work
// picture cannot be had.
bool DrawFrame(TScreen& Screen, TCVBitmap& Frame, const TIOParamsVals& Params, int32_t ScreenWidth,
               int32_t ScreenHeight)
{
    TCVBitmap& work = Screen.Work;
    // The logical screen comes from the file: it is held to the readers' picture limit.
    const int64_t screenBytes = qm::CodecPictureBytes(
        qm::TCodecAllocation{std::max(work.GetWidth(), ScreenWidth), std::max(work.GetHeight(), ScreenHeight), 24});
    if (screenBytes < 0 || screenBytes > qm::GetPictureLimit())
        return false;
    const double background = TRGB2TColor(Params.GIF_Background);
    if (Screen.PreviousDisposal == ioGIF_DrawBackground && !work.IsEmpty())
        FillArea(work, Screen.PreviousRect, background, 0);
    // A frame that asked for the previous screen back is taken away again.
    if (Screen.PreviousDisposal == ioGIF_RestorePrev && Screen.HasSaved)
        work.Assign(&Screen.Saved);
    if (work.IsEmpty()) {
        if (!work.Allocate(ScreenWidth, ScreenHeight, cv24RGB))
            return false;
        work.Fill(background);
        work.GetAlphaChannel()->Fill(0);
    }
    if (!work.ConvertToPixelFormat(cv24RGB))
        return false;
    // The screen only grows: a frame larger than the screens before it widens it, keeping what is drawn.
    if (work.GetWidth() < ScreenWidth || work.GetHeight() < ScreenHeight)
        work.Resize(std::max(work.GetWidth(), ScreenWidth), std::max(work.GetHeight(), ScreenHeight), background, 255,
                    cvhLeft, cvvTop);
    Screen.HasSaved = Params.GIF_Disposal == ioGIF_RestorePrev;
    if (Screen.HasSaved)
        Screen.Saved.Assign(&work);
    const TFrameRect r{Params.GIF_XPos, Params.GIF_YPos, Frame.GetWidth(), Frame.GetHeight()};
    if (!Frame.IsEmpty()) {
        DrawOver(work, Frame, r);
        Frame.MergeAlphaRectTo(work, 0, 0, r.X, r.Y, r.Width, r.Height);
    }
    work.GetAlphaChannel()->SetFull(false);
    Screen.PreviousRect = r;
    Screen.PreviousDisposal = Params.GIF_Disposal;
    return true;
}

// What composing the frames of a file one after another left: the walk of its blocks, the screen as the last
// frame composed left it, the frame it waits for, and the file's frame count.
struct TComposeState
{
    qm::gif::TGIFWalk Walk;
    TScreen Screen;
    int32_t Next = 0;
    int32_t Count = 0;
};

struct TKeptCompose
{
    std::unique_ptr<TComposeState> State;
};

void ReportFrame(TProgressRec& Progress, int32_t Frame, int32_t Count)
{
    if (Progress.OnProgress && Count > 0)
        Progress.OnProgress(Progress.Sender, static_cast<int32_t>(int64_t{Frame} * 100 / Count));
}

// Composes frames 0 .. Last (all of them when Last is negative) and hands each composed screen to Shown, with the
// frame's own pixel format; Shown returns false to stop. The frame reader reports through Progress when
// ReaderReports is set, else only shares its abort flag. Returns the frame count.
int32_t ComposeFrames(TStream* Stream, TIOParamsVals& Params, TProgressRec& Progress,
                      const std::function<void()>& CheckDPI, int32_t Last, bool ReaderReports,
                      const std::function<bool(int32_t, TCVBitmap&, TCVPixelFormat)>& Shown)
{
    if (Stream == nullptr) {
        qm::SetAborted(Progress);
        return 0;
    }
    const int64_t start = Stream->GetPosition();
    const int32_t wanted = Params.GIF_ImageIndex;
    TProgressRec quiet;
    quiet.AbortFlag = Progress.AbortFlag;
    TProgressRec readerProgress = ReaderReports ? Progress : quiet;
    // The screen as frame Last leaves it is kept for a load that reads the frames of the file one by one (the
    // frames view): the frame after it is drawn over it, not over every frame again from the first. A frame
    // before the one the screen waits for starts again from the first.
    TKeptCompose own;
    TKeptCompose* kept = qm::TPageWalkScope::KeptWalk<TKeptCompose>(Stream, start);
    TKeptCompose& compose = kept != nullptr ? *kept : own;
    if (!compose.State || Last < compose.State->Next) {
        compose.State = std::make_unique<TComposeState>();
        compose.State->Screen.Work.SetLocation(cvMemory);
    }
    TComposeState& state = *compose.State;
    TScreen& screen = state.Screen;
    int32_t& count = state.Count;
    // The first frame's read walks the file; the walk it keeps lets every later frame start at its own blocks.
    qm::gif::TGIFWalk& walk = state.Walk;
    bool keep = false;
    for (int32_t i = state.Next;; ++i) {
        TCVBitmap frame;
        Stream->SetPosition(start);
        Params.SetImageIndex(i);
        std::unique_ptr<TCVMask> mask;
        ReadGIFStream(Stream, frame, count, Params, readerProgress, false, mask, false, &walk);
        const TCVPixelFormat frameFormat = frame.GetPixelFormat();
        if (CheckDPI)
            CheckDPI();
        const int32_t screenWidth = std::max(Params.GIF_WinWidth, frame.GetWidth());
        const int32_t screenHeight = std::max(Params.GIF_WinHeight, frame.GetHeight());
        if (mask)
            frame.GetAlphaChannel()->CopyFromTCVMask(mask.get());

        TCVBitmap* shown = &frame;
        bool drawn = true;
        if (count > 1) {
            drawn = DrawFrame(screen, frame, Params, screenWidth, screenHeight);
            if (!drawn)
                qm::SetAborted(Progress);
            shown = &screen.Work;
            Params.GIF_Disposal = ioGIF_DrawBackground;
            Params.GIF_XPos = 0;
            Params.GIF_YPos = 0;
        }
        // A frame cut short is shown with the rows it has; the abort flag, already set, tells it is incomplete.
        // A frame that failed without any pixels leaves the last picture completed.
        const bool failedEmpty = qm::IsAborted(Progress) && frame.IsEmpty();
        bool more = true;
        if (drawn && !failedEmpty && count > 0 && !shown->IsEmpty())
            more = Shown(i, *shown, frameFormat);
        if (qm::IsAborted(Progress) || !more)
            break;
        ReportFrame(Progress, i, count);
        if (qm::IsAborted(Progress) || i + 1 >= count || i == Last) {
            // Composed whole up to here: the next frame of a later read goes on from this screen.
            keep = !qm::IsAborted(Progress) && drawn && count > 1 && i + 1 < count;
            state.Next = i + 1;
            break;
        }
    }
    const int32_t frames = count;
    if (!keep)
        compose.State.reset();
    Params.SetImageIndex(wanted);
    return frames;
}

// The composed screen as the frame's own pixel format gives it.
void TakeShown(TCVBitmap& Target, TCVBitmap& Shown, TCVPixelFormat FrameFormat)
{
    Target.Assign(&Shown);
    if (FrameFormat != cvnull)
        Target.ConvertToPixelFormat(FrameFormat);
}

} // namespace

int32_t CVComposeGIFFrames(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                           const std::function<void()>& CheckDPI)
{
    const int32_t wanted = Params.GIF_ImageIndex;
    return ComposeFrames(Stream, Params, Progress, CheckDPI, wanted, wanted < 1,
                         [&Bitmap](int32_t, TCVBitmap& Shown, TCVPixelFormat FrameFormat) {
                             TakeShown(Bitmap, Shown, FrameFormat);
                             return true;
                         });
}

int32_t CVComposeEachGIFFrame(TStream* Stream, TIOParamsVals& Params, TProgressRec& Progress,
                              const std::function<bool(int32_t Frame, TCVBitmap& Picture)>& OnFrame)
{
    TCVBitmap picture;
    return ComposeFrames(Stream, Params, Progress, {}, -1, false,
                         [&](int32_t Frame, TCVBitmap& Shown, TCVPixelFormat FrameFormat) {
                             TakeShown(picture, Shown, FrameFormat);
                             return OnFrame(Frame, picture);
                         });
}

// Frame compositing of animated GIFs: the picture of frame N as a viewer shows it, frames 0 to N drawn over one
// another on the logical screen. The synchronous step of the I/O component's GIF loaders.
#pragma once

#include "codecs/params/io_params.h"
#include "core/base/defs.h"

#include <cstdint>
#include <functional>

class TCVBitmap;
class TStream;

// Reads frame GIF_ImageIndex (N) of the GIF at the stream's position into Bitmap and returns the file's frame
// count. A single-frame file gives its frame as read (its own pixel format, its transparency in the alpha
// channel). For an animation every frame 0 .. N is read (the file walked once) and drawn at GIF_XPos, GIF_YPos
// over a cv24RGB work picture of the logical screen (at least the frame's size) whose pixels start as
// GIF_Background with alpha 0; a frame that asked for its area to be restored to the background has it so
// before the next one is drawn, and a frame that asked for the previous screen is taken away again. Bitmap then
// receives the composed screen in the frame's pixel format, and the parameters say GIF_Disposal 2 at position 0, 0.
// When a frame fails (the abort flag), Bitmap keeps the last frame completed.
//
// With N below 1 the reader reports through Progress; otherwise it only shares the abort flag, and Progress
// gets trunc(i * 100 / count) after frame i. CheckDPI, when given, runs after each frame is read (the I/O
// component's resolution check). GIF_ImageIndex is N again on return.
int32_t CVComposeGIFFrames(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                           const std::function<void()>& CheckDPI);

// Composes every frame in one pass, as CVComposeGIFFrames composes each, and hands OnFrame the frame's index and
// the picture CVComposeGIFFrames would give for it, with Params as that call would leave them. OnFrame returns
// false to stop; composing stops too at a frame that fails. The frame reader only shares
// the abort flag; Progress gets trunc(i * 100 / count) after frame i. Returns the file's frame count.
int32_t CVComposeEachGIFFrame(TStream* Stream, TIOParamsVals& Params, TProgressRec& Progress,
                              const std::function<bool(int32_t Frame, TCVBitmap& Picture)>& OnFrame);

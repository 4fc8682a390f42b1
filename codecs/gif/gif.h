// The GIF format: reading one frame, writing a one-frame file, and the in-place edits of animated files
// (inserting and deleting frames, the looping block).
#pragma once

#include "codecs/params/io_params.h"
#include "core/base/defs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCVBitmap;
class TCVMask;
class TStream;

namespace qm::gif {

// What a walk of every block of a GIF file found, from the stream position the file starts at.
struct TGIFWalk
{
    bool Complete = false;            // a walk reached the end of the blocks
    std::vector<int64_t> FrameStarts; // where the blocks of each frame begin (its control block), one per frame
    bool EndedAtTrailer = false;      // the trailer ended the blocks, not the end or damage of the data
    std::vector<std::string> Comments;
};

} // namespace qm::gif

// Reads frame GIF_ImageIndex from the stream's position into Bitmap (cv1g for a black-and-white two-entry
// table, else cv8p with IsNativePixelFormat, else cv24RGB) and counts every frame of the file into FrameCount
// (and the parameters' ImageCount). With Preview only the parameters are read. Unless NoTransparency is set,
// a transparent frame fills AlphaMask (created when nil) with 0 at its transparent pixels and 255 elsewhere; a
// mask without a transparent pixel is freed. GIF_Comments receives the comments of the whole file, whichever
// frame is read (the list is replaced, not added to). Failure sets the progress record's abort flag; the parameters
// keep what was read.
//
// Every read walks the whole file, for the count and the comments. A load that reads many frames of one stream
// hands every read the same Walk: the first read that walks the file whole fills it (where each frame's blocks
// begin, the count, the comments), and the reads after it start at the wanted frame's own blocks and stop after
// it, with the same results, so that the load reads the file once.
void ReadGIFStream(TStream* Stream, TCVBitmap& Bitmap, int32_t& FrameCount, TIOParamsVals& Params,
                   TProgressRec& Progress, bool Preview, std::unique_ptr<TCVMask>& AlphaMask, bool NoTransparency,
                   qm::gif::TGIFWalk* Walk = nullptr);

// Writes Bitmap as a one-frame GIF with 2 to the BitsPerSample colours (1 to 8). At 1 bit a picture of exactly
// two colours keeps them, the darker as entry 0; a cv1g picture, and any other, is written black and white. A
// picture with an alpha channel gets one index reserved for its pixels below 255, and GIF_Transparent is set. A
// short write, a missing encoder or a picture larger than 65535 pixels sets the abort flag. The caller's bitmap
// is not changed.
void WriteGIFStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// Inserts Bitmap as frame GIF_ImageIndex of the GIF that starts at the stream's position (a frame with its own
// colour table), rewriting the stream from there; an index past the last frame appends. The result is the new number of
// frames, 0 when nothing was changed (the stream is not a GIF, the data is damaged, no encoder is installed, or the
// abort flag was set).
int32_t _InsertGIFImStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);
int32_t _InsertGIFIm(const std::string& FileName, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// Removes frame Index (with its graphic control extension) and returns the number of frames kept; with Save
// false nothing is written, so Index -1 counts the frames. A file that is not a GIF gives 0 and stays as it is.
int32_t _DeleteGIFIm(const std::string& FileName, int32_t Index, bool Save);
// The same deletion of the GIF that starts at the stream's position, rewriting the stream from there (the position
// is kept); a stream that is no GIF gives 0 and stays as it is.
int32_t _DeleteGIFImStream(TStream* Stream, int32_t Index);

// Puts the looping block (loop count Iterations) right after the global colour table, replacing one already
// there, and makes the logical screen at least Width x Height. A file that is not a GIF stays as it is.
void _GIFMakeAnimate(const std::string& FileName, uint16_t Iterations, int32_t Width, int32_t Height);
// The same edit of the GIF that starts at the stream's position, rewriting the stream from there (the position
// is kept); a short write raises EWriteError.
void _GIFMakeAnimateStream(TStream* Stream, uint16_t Iterations, int32_t Width, int32_t Height);

// The first block after the global colour table is the looping block.
bool _CheckGIFAnimate(const std::string& FileName);

// The edits by file name raise EFOpenError (EFCreateError when saving) as the file streams do when the file
// cannot be opened; bad data never raises. They write the edited file beside the old one and put it in its place
// only once it is complete: a write that fails raises EWriteError and leaves the file as it was.

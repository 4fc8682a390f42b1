// The PostScript writer: Level 2 documents under the document structuring conventions, one picture a page, the
// pages going to the stream as they are saved, and one-page Encapsulated PostScript. Pictures are cv1g or cv24RGB
// (another format is written through a cv24RGB copy); their data are base-85 text over run-length, fax or JPEG data.
// Every line ends with CR LF.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/defs.h"

class TStream;
class TCVBitmap;
class TIOParamsVals;

// Where the open document's header line "%%Pages:" lies and where its next page (or the trailer) goes. Stream
// positions of 64 bits, so that pages past 2 GiB land after the earlier ones.
struct TCVPSContext
{
    int64_t PagesLine = 0;
    int64_t Next = 0;
};
using TCVPSHandle = std::unique_ptr<TCVPSContext>;

// Writes the header and the prolog at the stream's position. The bounding box is the whole paper.
TCVPSHandle CVPostScriptCreate(TStream* Stream, TIOParamsVals& Params);

// Appends a page with the picture fitted to the paper at its top left corner and counts it in the header (read
// back from the stream, which must be readable and seekable). A picture without pixels, or paper without a side,
// is refused through the abort flag and nothing is written. One-bit pictures are coded by PS_Compression
// (run-length also for JPEG, which has no one-bit form), colour pictures as JPEG for ioPS_JPEG and run-length
// otherwise. Raises what the JPEG writer and the stream raise.
void CVPostScriptSave(TCVPSContext* Handle, TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params,
                      TProgressRec& Progress);

// Writes the trailer and frees the handle; a nil handle does nothing. The stream is not cut after the trailer.
void CVPostScriptClose(TCVPSHandle& Handle, TStream* Stream);

// A one-page document: create, save and close on one stream. A page that is refused writes nothing at all.
void CVPostScriptSaveOneStep(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// Encapsulated PostScript: one page as the one-page document has it, under "%!PS-Adobe-3.0 EPSF-3.0", with a
// bounding box (and a high-resolution one) of the picture as placed on the page, so that a program placing the
// file gets the picture and not the paper. Refuses what CVPostScriptSave refuses, writing nothing.
void CVEncapsulatedPostScriptSave(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

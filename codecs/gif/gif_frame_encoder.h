// Turning a picture into one GIF frame: its source picture, colour table and indices, and writing the frame's
// graphic control extension, descriptor and data. Shared by the writer and the frame insertion.
#pragma once

#include "codecs/common/codec_io.h"
#include "codecs/params/io_params.h"
#include "core/base/defs.h"
#include "core/base/progress.h"

#include <cstdint>
#include <vector>

class TCVBitmap;
class TStream;

namespace qm::gif {

// What a picture of BitsPerSample 1 becomes when it does not hold exactly two colours: the writer converts it
// to black and white, the frame insertion keeps its colours at 8 bits per pixel.
enum class TOneBitRule
{
    ConvertToBlackWhite,
    KeepColours
};

struct TEncodedFrame
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bits = 8;        // the colour table has 2 to the Bits entries
    bool FromOneBit = false; // a cv1g source: indices are its bits, the table its two colours (black and white
                             // for a cv1g picture)
    bool HasAlpha = false;   // one index is reserved for the pixels below alpha 255
    int32_t ReservedIndex = -1;
    std::vector<TRGB> Palette;    // 2 to the Bits entries
    std::vector<uint8_t> Indices; // Width x Height, rows top first
    int32_t BackgroundIndex = 0;
    int32_t TransparentIndex = 0;
};

// Builds the frame of Bitmap with Params.BitsPerSample (kept within 1..8) without changing Bitmap. False when
// a converted copy cannot be made.
bool PrepareFrame(TCVBitmap& Bitmap, const TIOParamsVals& Params, TOneBitRule Rule, TEncodedFrame& Frame);

// The GIF pieces over the shared writer: a short write sets the abort flag and ends the writing.
class TGIFWriter
{
public:
    TGIFWriter(TStream& Stream, TProgressRec& Progress) : FWriter(&Stream, Progress), FProgress(Progress) {}

    TStream& Stream() { return *FWriter.Stream(); }
    // A write made past this writer (the encoder's) fell short.
    void MarkShortWrite() { qm::SetAborted(FProgress); }
    void Bytes(const void* Buffer, size_t Count) { FWriter.Write(Buffer, static_cast<int64_t>(Count)); }
    void Byte(uint8_t Value) { Bytes(&Value, 1); }
    void Word(int32_t Value);
    void ColourTable(const std::vector<TRGB>& Palette);

private:
    qm::TCodecWriter FWriter;
    TProgressRec& FProgress;
};

// 0x21 0xF9 with the transparency flag, the disposal, the delay and the transparent index.
void WriteGraphicControl(TGIFWriter& Out, const TIOParamsVals& Params, const TEncodedFrame& Frame);

// The image descriptor at GIF_XPos, GIF_YPos; with a local colour table when Local is set.
void WriteDescriptor(TGIFWriter& Out, const TIOParamsVals& Params, const TEncodedFrame& Frame, bool Local);

// The frame's data through GIF_LZWCompFunc, or DefGIF_LZWCOMPFUNC when that is nil. False, with nothing
// written, when neither is set.
bool WriteImageData(TGIFWriter& Out, const TIOParamsVals& Params, const TEncodedFrame& Frame);

} // namespace qm::gif

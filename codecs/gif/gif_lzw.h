// The GIF image-data codec: LZW decoding of one frame into palette indices, LZW encoding, the run-only encoder,
// and the call that installs the codec in the I/O unit's hooks.
#pragma once

#include "core/base/io_globals.h"

#include <cstdint>

class TStream;

// Reads a code-size byte and the data sub-blocks at the stream's position and writes Width x Height indices to
// Output in row order (the four interlace passes when Interlaced). Output is never written past its
// Width x Height bytes: indices past the last row are dropped, and pixels the data does not reach keep what the
// caller put there. The stream is left after the sub-blocks, or where it was when the code size is not 2..9 or
// when the data is nothing but a clear code and an end code with more bytes behind them; the GIF reader takes an
// unmoved stream as a failure.
void GIFLZWDecompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Output);

// Writes Input (Width x Height indices of BitsPerPixel bits, in row order) as a code-size byte, LZW data
// sub-blocks and the zero terminator. The code size is BitsPerPixel kept within 2..8; index bits above it are
// ignored so that the code stream stays valid.
void GIFLZWCompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, const uint8_t* Input,
                    int32_t BitsPerPixel);

// The same contract as GIFLZWCompress, but the data is made of literal codes and runs of equal indices only:
// a valid GIF code stream built without any string matching. Nobody installs it; a program may put it in place
// of the encoder.
void GIFNONLZWCompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, const uint8_t* Input,
                       int32_t BitsPerPixel);

// Sets DefGIF_LZWDECOMPFUNC and DefGIF_LZWCOMPFUNC to the decoder and the encoder above. The I/O unit's start-up
// calls it; until then (or after a program clears the hooks) the format registry leaves GIF out.
void CVInstallGIFLZW();

namespace qm {

// The rows of a frame in the order its data stores them: 0, 1, 2 ... or, interlaced, the four passes
// 0, 8, 16 ...; 4, 12 ...; 2, 6 ...; 1, 3 .... Each row below Height comes exactly once; then Done.
class TGIFRowOrder
{
public:
    TGIFRowOrder(int32_t Height, bool Interlaced);
    int32_t Row() const { return FRow; }
    bool Done() const { return FRow >= FHeight; }
    void Next();

private:
    int32_t FHeight;
    bool FInterlaced;
    int32_t FPass = 0;
    int32_t FRow = 0;
};

// What both encoders start with: writes the code-size byte (BitsPerPixel kept within 2..8) and returns the
// code size.
int32_t WriteGIFCodeSize(TStream& Stream, int32_t BitsPerPixel);

// Calls Put with each of Input's Width x Height indices in the order the data stores the rows, each index cut
// to its low CodeSize bits so that the code stream stays valid. Nothing when there are no pixels.
template <class TPut>
void ForEachStoredIndex(const uint8_t* Input, int32_t Width, int32_t Height, bool Interlaced, int32_t CodeSize,
                        TPut&& Put)
{
    if (Input == nullptr || Width <= 0)
        return;
    const auto mask = static_cast<uint8_t>((1 << CodeSize) - 1);
    for (TGIFRowOrder rows(Height, Interlaced); !rows.Done(); rows.Next()) {
        const uint8_t* row = Input + static_cast<int64_t>(rows.Row()) * Width;
        for (int32_t x = 0; x < Width; ++x)
            Put(static_cast<uint8_t>(row[x] & mask));
    }
}

} // namespace qm

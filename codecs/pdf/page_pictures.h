// The picture data both document writers make of a page: fax-coded one-bit rows, a JPEG file in memory and
// what its frame declares, colour rows in red-green-blue order.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/base/defs.h"

class TCVBitmap;
class TIOParamsVals;

namespace qm::pdf {

// The abort flag the coders get: the owner's, or Own when the progress record carries none.
std::atomic<bool>& CoderAbortFlag(TProgressRec& Progress, std::atomic<bool>& Own);

// Bytes of one row of a one-bit picture.
int32_t OneBitRowBytes(int32_t Width);

// Every row of a one-bit picture, top first, through the Group 4 (else Group 3 two-dimensional) encoder with
// fill order 1, then the finishing call. The encoders read 1 as black where the picture keeps 1 as white, so the
// documents declare BlackIs1 to draw the picture as it is.
std::vector<uint8_t> FaxCodedRows(TCVBitmap& Picture, bool Group4, std::atomic<bool>& Abort);

// The picture as a JPEG file by the parameters' JPEG_ options (ECVJpegException passes through).
std::vector<uint8_t> JpegFile(TCVBitmap& Picture, TIOParamsVals& Params, TProgressRec& Progress);

// The number of components the first frame header of a JPEG file declares; 0 when there is none.
int32_t JpegComponents(const std::vector<uint8_t>& File);

// The Width pixels of a blue-green-red row as red, green, blue bytes.
void RgbRow(const uint8_t* BgrRow, int32_t Width, uint8_t* Out);

} // namespace qm::pdf

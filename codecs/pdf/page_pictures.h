// The picture data both document writers make of a page: the rows as stored (one-bit rows as they are, colour
// rows in red-green-blue order), fax-coded one-bit rows, a JPEG file in memory and what its frame declares.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/base/defs.h"

class TCVBitmap;
class TIOParamsVals;
class TMemoryStream;

namespace qm::pdf {

// True when a page of the picture can be written on paper of that size. A picture of no pixels, or paper without
// a side, gives a page no reader can draw, which both writers refuse: the abort flag is set and false returned.
bool CheckPage(TCVBitmap& Picture, int32_t PaperWidth, int32_t PaperHeight, TProgressRec& Progress);

// The abort flag the coders get: the owner's, or Own when the progress record carries none.
std::atomic<bool>& CoderAbortFlag(TProgressRec& Progress, std::atomic<bool>& Own);

// The bytes a memory stream holds.
std::vector<uint8_t> StreamData(TMemoryStream& Stream);

// Bytes of one stored row of a picture Width pixels wide.
size_t StoredRowBytes(int32_t Width, bool OneBit);

// Row Y as the documents store it: a one-bit row as it is, a blue-green-red row as red, green, blue bytes.
void StoredRow(TCVBitmap& Picture, int32_t Y, bool OneBit, uint8_t* Out);

// Every stored row, top first, one after the other; AfterRow, when given, hears of each row once it is copied.
std::vector<uint8_t> StoredRows(TCVBitmap& Picture, bool OneBit, const std::function<void(int32_t)>& AfterRow = {});

// Every row of a one-bit picture, top first, through the Group 4 (else Group 3 two-dimensional) encoder with
// fill order 1, then the finishing call. The encoders read 1 as black where the picture keeps 1 as white, so the
// documents declare BlackIs1 to draw the picture as it is.
std::vector<uint8_t> FaxCodedRows(TCVBitmap& Picture, bool Group4, std::atomic<bool>& Abort);

// The picture as a JPEG file by the parameters' JPEG_ options (ECVJpegException passes through).
std::vector<uint8_t> JpegFile(TCVBitmap& Picture, TIOParamsVals& Params, TProgressRec& Progress);

// The number of components the first frame header of a JPEG file declares; 0 when there is none.
int32_t JpegComponents(const std::vector<uint8_t>& File);

} // namespace qm::pdf

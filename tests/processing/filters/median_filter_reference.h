// The sliding grey-histogram filter as it stood before its rows were shared out to threads and its colour choice
// taken a row at a time: the reference for the byte-for-byte comparison test. Same contract as _CVMedianFilter.
#pragma once

#include "processing/filters/neighbourhood_filters.h"

namespace qm::test::reference {

void MedianFilter(TCVBitmap& Bitmap, int32_t WinWidth, int32_t WinHeight, int32_t Brightness, int32_t EdgeGain,
                  int32_t Sharpness, int32_t Threshold, TCVMedFilType FilterType,
                  const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

} // namespace qm::test::reference

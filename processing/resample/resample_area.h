// The area-interpolating resampler behind bilinear and bicubic resampling of 8- and 16-bit channels.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"

// Source W x H into Dest W2 x H2 of the same format: cv24RGB or cv8g (bytes), cv48RGB or cv16g (words). The
// source and destination pixel borders cut both axes into pieces; each piece samples the source, bilinearly
// or (Bicubic = 1) by cubic convolution with a = -1, in the directions that grow, and adds the sample times
// its area to its destination pixel, which ends as the nearest integer to the sum over its area. Other
// formats, or a Dest of another format, are left untouched. Progress: trunc(rows written / H2 * 100) after
// each destination row.
void _CVQResampleBytes(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, int32_t Bicubic,
                       const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
void _CVQResampleWords(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, int32_t Bicubic,
                       const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

namespace qm {

// Whether the area resampler may use the processor's wider vector instructions where it has them (the default).
// The bytes are the same either way; tests turn them off to check the baseline loops on any machine.
void AllowWideVectorsInAreaResampling(bool allowed);

} // namespace qm

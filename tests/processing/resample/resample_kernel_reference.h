// The kernel resampler's two passes as they stood before the intermediate was cut to a band of rows: the
// reference for the byte-for-byte comparison test. Same contract as qm::KernelResample.
#pragma once

#include "processing/resample/resample_kernel.h"

namespace qm::test::reference {

void KernelResample(TCVBaseBitmap& Source, TKernelLayout sourceLayout, TCVBaseBitmap& Dest, TKernelLayout destLayout,
                    const TResampleKernel& kernel, const TCVProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

} // namespace qm::test::reference

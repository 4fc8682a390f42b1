// The magic wand's outline tracer and region fill as they stood before the tracer stopped filling a grid four
// times finer than the picture: the reference for the comparison test. Same contracts as _MakeMagicWandPoints and
// _MakeMagicWandPointsEx.
#pragma once

#include "core/base/defs.h"

#include <cstdint>
#include <memory>

class TCVBitmap;
class TCVMask;

namespace qm::test::reference {

std::unique_ptr<TPoint[]> MakeMagicWandPoints(TCVBitmap& Bitmap, int32_t X, int32_t Y, bool MaxFilter,
                                              int32_t Tolerance, int32_t& Count);
void MakeMagicWandPointsEx(TCVBitmap& Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance, TCVMask& Mask,
                           int32_t Value);

} // namespace qm::test::reference

// The globals of the shared definitions and their unit start-up.
#include "core/base/defs.h"

constinit int32_t gRedToGrayCoef = 21;
constinit int32_t gGreenToGrayCoef = 71;
constinit int32_t gBlueToGrayCoef = 8;

constinit TCVDialogsBackground cvgDialogsBackground = cvdbDefault;

constinit bool gAVIFILEinit = false;

void CVInitialize_qucvdefs()
{
    gRedToGrayCoef = 21;
    gGreenToGrayCoef = 71;
    gBlueToGrayCoef = 8;
    cvgDialogsBackground = cvdbDefault;
}

void CVFinalize_qucvdefs() {}

namespace qm {

int32_t LibraryGrey(int32_t r, int32_t g, int32_t b)
{
    // 64-bit sums so that weights a program sets out of the usual range cannot overflow.
    const int64_t sum = int64_t{r} * gRedToGrayCoef + int64_t{g} * gGreenToGrayCoef + int64_t{b} * gBlueToGrayCoef;
    return static_cast<int32_t>(sum / 100);
}

} // namespace qm

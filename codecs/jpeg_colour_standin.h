// Stand-in for the I/O colour-conversion hook until it is merged: the fixed conversions the JPEG codec needs
// (blue-green-red copied, CMYK to and from blue-green-red through the CMYK formulas). Removed with the merge.
#pragma once

#include "core/cmyk.h"
#include "core/defs.h"
#include "core/icc.h"

#include <cstring>

class TIOParamsVals;

inline void CVConvertColorFunction(const void* Input, TCVColorSpace InputSpace, void* Output, TCVColorSpace OutputSpace,
                                   int32_t Count, TIOParamsVals*)
{
    const auto* in = static_cast<const uint8_t*>(Input);
    auto* out = static_cast<uint8_t*>(Output);
    if (InputSpace == cvcmsBGR && OutputSpace == cvcmsBGR) {
        std::memmove(out, in, static_cast<size_t>(Count) * 3);
    } else if (InputSpace == cvcmsCMYK && OutputSpace == cvcmsBGR) {
        for (int32_t i = 0; i < Count; ++i, in += 4, out += 3) {
            const TRGB c = CVCMYK2RGB(TCMYK{in[0], in[1], in[2], in[3]});
            std::memcpy(out, &c, 3);
        }
    } else if (InputSpace == cvcmsBGR && OutputSpace == cvcmsCMYK) {
        for (int32_t i = 0; i < Count; ++i, in += 3, out += 4) {
            TRGB c;
            std::memcpy(&c, in, 3);
            const TCMYK k = CVRGB2CMYK(c);
            std::memcpy(out, &k, 4);
        }
    }
}

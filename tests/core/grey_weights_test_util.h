// The library grey weights a test sets, put back when it ends.
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>

namespace qm::test {

// The library grey weights set for the length of a scope.
class TGreyWeightsSet
{
public:
    explicit TGreyWeightsSet(const std::array<int32_t, 3>& w) { Set(w); }
    ~TGreyWeightsSet() { Set(FSaved); }
    TGreyWeightsSet(const TGreyWeightsSet&) = delete;
    TGreyWeightsSet& operator=(const TGreyWeightsSet&) = delete;

private:
    static void Set(const std::array<int32_t, 3>& w)
    {
        gRedToGrayCoef = w[0];
        gGreenToGrayCoef = w[1];
        gBlueToGrayCoef = w[2];
    }
    std::array<int32_t, 3> FSaved{gRedToGrayCoef, gGreenToGrayCoef, gBlueToGrayCoef};
};

} // namespace qm::test

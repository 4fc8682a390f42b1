// Every plain field of the I/O parameters with its published default, a way to change it and a comparison:
// shared by the tests of the defaults, the copies and the parameters stream. The table itself is compiled once,
// in io_params_test_fields.cpp.
#pragma once

#include "codecs/params/io_params.h"

#include <functional>
#include <vector>

namespace qm::test {

inline bool Same(const TRGB& a, const TRGB& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// One plain field: its name, whether it holds its default, how to change it and whether two objects agree on it.
struct TField
{
    const char* Name;
    std::function<bool(const TIOParamsVals&)> HasDefault;
    std::function<void(TIOParamsVals&)> Change;
    std::function<bool(const TIOParamsVals&, const TIOParamsVals&)> Equal;
};

inline const TRGB kBlack{0, 0, 0};
inline const TRGB kWhite{255, 255, 255};

// Every plain field with its published default (the EXIF fields with their reset values).
const std::vector<TField>& PlainFields();

} // namespace qm::test

// Pixel formats by name in test output. Every test file that compares pixel formats includes this header: gtest
// builds its printer for a type in each file, and files that saw PrintTo and files that did not would otherwise
// hold two printers of one name in one executable.
#pragma once

#include "core/base/defs.h"

#include <ostream>
#include <string>

namespace qm::test {

inline std::string FormatName(TCVPixelFormat f)
{
    static const char* const names[] = {"cvnull", "cv1g",   "cv8p",    "cv8g",     "cv16g",  "cv24RGB",
                                        "cv32f",  "cvCMYK", "cv48RGB", "cvCIELab", "cv32RGB"};
    return f < kCVPixelFormatCount ? names[f] : "?";
}

} // namespace qm::test

inline void PrintTo(TCVPixelFormat f, std::ostream* os)
{
    *os << qm::test::FormatName(f);
}

// The runs of a turned picture's rows: where along a row the turned source lands, and the background around it.
// A strip turned by a few degrees grows to a picture as wide as it is long whose rows each reach a few source
// pixels: the rotators work only on those and fill the rest by runs, so that their cost follows the source.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace qm {

// The first of 0 .. Count - 1 where Reached holds, Count when none; Reached turns from false to true once.
template <typename F>
int32_t FirstReached(int32_t Count, F Reached)
{
    int32_t lo = 0;
    int32_t hi = Count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (Reached(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The run [first, end) of 0 .. Count - 1 where From <= Value(i) < To, for Value rising or falling steadily in i
// (a turned, shifted and rounded position does): found by bisection, empty (first == end) when no i qualifies.
template <typename F>
std::pair<int32_t, int32_t> RunWithin(int32_t Count, int64_t From, int64_t To, F Value)
{
    if (Count <= 0)
        return {0, 0};
    std::pair<int32_t, int32_t> run;
    if (Value(0) <= Value(Count - 1))
        run = {FirstReached(Count, [&](int32_t i) { return Value(i) >= From; }),
               FirstReached(Count, [&](int32_t i) { return Value(i) >= To; })};
    else
        run = {FirstReached(Count, [&](int32_t i) { return Value(i) < To; }),
               FirstReached(Count, [&](int32_t i) { return Value(i) < From; })};
    run.second = std::max(run.first, run.second);
    return run;
}

// The overlap of two runs, empty (first == end) when they do not meet.
inline std::pair<int32_t, int32_t> CommonRun(std::pair<int32_t, int32_t> A, std::pair<int32_t, int32_t> B)
{
    const int32_t first = std::max(A.first, B.first);
    return {first, std::max(first, std::min(A.second, B.second))};
}

// Count pixels of Bytes bytes each at To, all equal to Pixel: the pixels filled so far are copied after
// themselves, so a long run costs a few large copies.
inline void FillPixelRun(uint8_t* To, int64_t Count, const uint8_t* Pixel, int32_t Bytes)
{
    if (Count <= 0)
        return;
    const auto total = static_cast<size_t>(Count) * static_cast<size_t>(Bytes);
    if (Bytes == 1) {
        std::memset(To, Pixel[0], total);
        return;
    }
    std::memcpy(To, Pixel, static_cast<size_t>(Bytes));
    for (size_t filled = static_cast<size_t>(Bytes); filled < total;) {
        const size_t n = std::min(filled, total - filled);
        std::memcpy(To + filled, To, n);
        filled += n;
    }
}

} // namespace qm

// The 3x3 filter record and the process-wide registry of named filters with its nine predefined entries.
#pragma once

#include <cstdint>
#include <string>

// A 3x3 integer kernel and its divisor. Values[0] weighs the row above the pixel, Values[2] the row below;
// within a row the first weight is for the left neighbour. A divisor of 0 acts as 1.
struct TGraphFilter
{
    int32_t Values[3][3];
    int32_t Divisor;
};

// Appends a copy of Filter and its name; the result is the new entry's index.
int32_t CVAddNewFilter(const TGraphFilter& Filter, const std::string& Name);
// The registry's own record at Index, valid until the registry is freed at shut-down. An index outside
// 0 .. count - 1 raises EListError "List index out of bounds (Index)".
TGraphFilter* CVGetFilter(int32_t Index);
// The name at Index; raises as CVGetFilter.
std::string CVGetFilterName(int32_t Index);
// The number of entries: 9 after start-up, 0 before it and after shut-down.
int32_t CVGetFiltersCount();

namespace qm {

// Start-up and shut-down of the registry, run by the processing unit's.
void CreateFilterRegistry();
void FreeFilterRegistry();

} // namespace qm

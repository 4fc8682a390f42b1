// The class library's string helpers: 1-based substrings, comparisons, number and text conversions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Byte-wise comparisons. The case-insensitive ones fold ASCII letters only (to upper case, as the class
// library's CompareText does), so the order is the same on every machine and locale.
int32_t CompareStr(std::string_view S1, std::string_view S2);
int32_t CompareText(std::string_view S1, std::string_view S2);
bool SameText(std::string_view S1, std::string_view S2);

// The filter file (the bytes 1, 3, 3 and the 40-byte filter record) and the text form of a filter.
#pragma once

#include "processing/filters/filter_registry.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace qm {

// The 40-byte stored record: the nine weights row by row, then the divisor, each a little-endian int32.
inline constexpr size_t kGraphFilterRecordSize = 40;
std::array<uint8_t, kGraphFilterRecordSize> GraphFilterBytes(const TGraphFilter& Filter);
// Overwrites the leading Bytes.size() bytes (at most 40) of Filter's stored form; the rest of it stays.
void SetGraphFilterBytes(TGraphFilter& Filter, std::span<const uint8_t> Bytes);

} // namespace qm

// Reads a filter file into Filter. True when the file starts with 1, 3, 3: then the record's bytes that follow
// replace Filter's (a short file replaces only those present; bytes past the record are ignored). A file with
// another start, or shorter than three bytes, leaves Filter as it was and gives false. A file that cannot be
// opened raises EFOpenError.
bool LoadFilterFromFile(const std::string& FileName, TGraphFilter& Filter);
// Writes the 43-byte filter file, which replaces an existing one whole or (when the write fails, raising) not at all
// (platform/base/replacing_file.h). A file that cannot be created raises EFCreateError.
void SaveFilterToFile(const std::string& FileName, const TGraphFilter& Filter);
// Each weight, row by row, followed by "/" and the divisor, with nothing between: "Blur" is 1/91/91/9...
std::string CVGraphFilterToString(const TGraphFilter& Filter);

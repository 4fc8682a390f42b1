// Base64 text of a stream's bytes, in lines, and the strict reading of such text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/streams.h"

// Writes every byte from Stream's position to its end as standard Base64 (with "=" fill) into TextFile:
// a line break (CR LF) after every LineLength / 4 groups of four characters and after the last group.
void CVencode64(TStream& Stream, TStream& TextFile, int32_t LineLength);

namespace qm {

// Reads Base64 text as CVencode64 writes it. Line breaks (CR, LF) may stand anywhere; everything else must be
// the standard alphabet in groups of four, with "=" fill only at the end and unused bits zero.
// Returns false, with Bytes emptied, for any other text.
bool DecodeBase64(std::string_view Text, std::vector<uint8_t>& Bytes);

} // namespace qm

// The clipboard-format name registry: numbers for named formats, as the system's registry hands them out.
#pragma once

#include <cstdint>
#include <string>

// The first number a named format receives; the numbers below it are the predefined formats.
inline constexpr uint32_t CVFirstRegisteredClipboardFormat = 0xC000;

// The number of the format Name, registering it on first use: names get the numbers 0xC000, 0xC001, ... in the
// order they are first seen, and a name seen before (compared without regard to ASCII case) gets its number
// again. 0 for an empty name, and when all numbers up to 0xFFFF are taken. Safe on any thread.
uint32_t RegisterClipboardFormat(const std::string& Name);

// The name a registered format was first registered with; false (Name unchanged) for any other number.
bool GetClipboardFormatName(uint32_t Format, std::string& Name);

namespace qm {

// Forgets every registration, so that a test can start from 0xC000 and fill the table. Numbers handed out
// before become unknown; only tests call it.
void ResetClipboardFormats();

} // namespace qm

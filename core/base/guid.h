// GUIDs: the 16-byte record, comparison, and its text form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TGUID
{
    uint32_t D1;
    uint16_t D2;
    uint16_t D3;
    uint8_t D4[8];
};
static_assert(sizeof(TGUID) == 16);

// True when the 16 bytes are equal.
bool CompareGUID(const TGUID& A, const TGUID& B);

// "{" D1 "-" D2 "-" D3 "-" D4[0..1] "-" D4[2..7] "}" in lower-case hexadecimal.
std::string CVConvertGUIDToString(const TGUID& G);

// Reads the text form (digits in either case). Text of any other layout, or with a character that is not a
// hexadecimal digit where one belongs, is refused: the result is false and G is the all-zero GUID.
bool CVConvertAStringToGUID(std::string_view S, TGUID& G);
bool CVConvertWStringToGUID(std::u16string_view S, TGUID& G);

// GUID comparison and text conversion.
#include "core/base/guid.h"

#include <cstring>

namespace {

// Turns GUIDs into their braced text and back, and compares them byte for byte. Both public
// parsers are thin wrappers over one template, so narrow and UTF-16 text follow the same rules.
// Parsing runs in two stages: the whole layout is checked first, and only then are digits read by
// position, so the digit readers need no error path of their own.
constexpr size_t kTextLength = 38;
// The brace takes position 0 and eight digits take 1 to 8, which puts the first dash at 9; groups
// of four digits then space the others five apart.
constexpr size_t kDashes[] = {9, 14, 19, 24}; // 0-based positions

template <typename Char>
int HexDigit(Char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

template <typename Char>
bool HasGuidLayout(std::basic_string_view<Char> s)
{
    // The size is tested first, so front() and back() are never called on an empty view.
    if (s.size() != kTextLength || s.front() != '{' || s.back() != '}')
        return false;
    for (size_t i = 1; i + 1 < kTextLength; ++i) {
        const bool dash = i == kDashes[0] || i == kDashes[1] || i == kDashes[2] || i == kDashes[3];
        if (dash ? s[i] != '-' : HexDigit(s[i]) < 0)
            return false;
    }
    return true;
}

// The hexadecimal number in Count characters from a 0-based position; the layout was checked before.
template <typename Char>
uint32_t HexAt(std::basic_string_view<Char> s, size_t from, size_t count)
{
    uint32_t v = 0;
    for (size_t i = from; i < from + count; ++i)
        v = (v << 4) | static_cast<uint32_t>(HexDigit(s[i]));
    return v;
}

template <typename Char>
bool ParseGuid(std::basic_string_view<Char> s, TGUID& g)
{
    g = TGUID{};
    if (!HasGuidLayout(s))
        return false;
    g.D1 = HexAt(s, 1, 8);
    g.D2 = static_cast<uint16_t>(HexAt(s, 10, 4));
    g.D3 = static_cast<uint16_t>(HexAt(s, 15, 4));
    // Starts are two apart, except that 22 is followed by 25 to step over the dash at 24.
    const size_t bytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (size_t i = 0; i < 8; ++i)
        g.D4[i] = static_cast<uint8_t>(HexAt(s, bytePositions[i], 2));
    return true;
}

void AppendHex(std::string& out, uint32_t v, int digits)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // Starting from the top digit keeps leading zeros: 0x1F in four digits gives 001f.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kDigits[(v >> shift) & 0xFu];
}

} // namespace

bool CompareGUID(const TGUID& A, const TGUID& B)
{
    // The fields fill the 16 bytes without padding, so the raw comparison sees nothing but their
    // values.
    return std::memcmp(&A, &B, sizeof(TGUID)) == 0;
}

std::string CVConvertGUIDToString(const TGUID& G)
{
    std::string s = "{";
    AppendHex(s, G.D1, 8);
    s += '-';
    AppendHex(s, G.D2, 4);
    s += '-';
    AppendHex(s, G.D3, 4);
    s += '-';
    AppendHex(s, G.D4[0], 2);
    AppendHex(s, G.D4[1], 2);
    s += '-';
    for (int i = 2; i < 8; ++i)
        AppendHex(s, G.D4[i], 2);
    s += '}';
    return s;
}

bool CVConvertAStringToGUID(std::string_view S, TGUID& G)
{
    return ParseGuid(S, G);
}

bool CVConvertWStringToGUID(std::u16string_view S, TGUID& G)
{
    return ParseGuid(S, G);
}

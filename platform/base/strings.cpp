// The class library's string helpers over byte strings, independent of the locale.
#include "platform/base/strings.h"

#include <algorithm>

namespace {

constexpr uint8_t UpperAscii(uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

template <typename Fold>
int32_t CompareFolded(std::string_view a, std::string_view b, Fold fold)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t ca = fold(static_cast<uint8_t>(a[i]));
        const int32_t cb = fold(static_cast<uint8_t>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

int32_t CompareStr(std::string_view S1, std::string_view S2)
{
    return CompareFolded(S1, S2, [](uint8_t c) { return c; });
}

int32_t CompareText(std::string_view S1, std::string_view S2)
{
    return CompareFolded(S1, S2, UpperAscii);
}

bool SameText(std::string_view S1, std::string_view S2)
{
    return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

// A small tagged value for device properties: empty, 32-bit integer, double, text, byte array, array of 16-bit
// integers, or a 16-byte identifier (stored as a GUID's bytes in memory, so the layers above convert it to and
// from their own GUID record by copying).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qm {

struct TVariantIdentifier
{
    std::array<uint8_t, 16> Bytes{};

    bool operator==(const TVariantIdentifier&) const = default;
};

using TVariant = std::variant<std::monostate, int32_t, double, std::string, std::vector<uint8_t>, std::vector<int16_t>,
                              TVariantIdentifier>;

inline bool VariantIsEmpty(const TVariant& V)
{
    return std::holds_alternative<std::monostate>(V);
}

// The integer a property holds: an integer as it is, a double truncated; nothing else is a number.
inline bool VariantToInt(const TVariant& V, int32_t& Out)
{
    if (const auto* i = std::get_if<int32_t>(&V)) {
        Out = *i;
        return true;
    }
    if (const auto* d = std::get_if<double>(&V); d != nullptr && *d > -2147483649.0 && *d < 2147483648.0) {
        Out = static_cast<int32_t>(*d);
        return true;
    }
    return false;
}

} // namespace qm

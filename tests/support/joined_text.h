// Texts joined by appending: GCC 12's optimiser takes a chain of string concatenations for an overlapping copy and
// warns in the release build.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace qm::test {

inline std::string Joined(std::initializer_list<std::string_view> Parts)
{
    std::string joined;
    for (const std::string_view part : Parts)
        joined += part;
    return joined;
}

// Text between two spaces, as group captions and operation texts set their values apart.
inline std::string Spaced(const std::string& Text)
{
    return Joined({" ", Text, " "});
}

} // namespace qm::test

// The standard output of a shell command as bytes, for tests that compare with an independent tool.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qm::test {

// Runs Command and returns what it wrote to standard output. The test fails when the command cannot be started
// or exits with a failure; Hint (where the tool comes from) goes with that failure.
inline std::vector<uint8_t> CommandOutput(const std::string& Command, const std::string& Hint)
{
    FILE* pipe = popen(Command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << Command;
        return {};
    }
    std::vector<uint8_t> out;
    std::array<uint8_t, 4096> buffer{};
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    EXPECT_EQ(pclose(pipe), 0) << Command << " (" << Hint << ")";
    return out;
}

// True when the shell finds the program; tests that need an outside reader skip without it.
inline bool ToolInstalled(const std::string& Program)
{
    return std::system(("command -v " + Program + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace qm::test

// Runs Debian's dcraw over a file the test wrote, as an independent decoder of the same sensor data.
#pragma once

#include "support/command_output.h"
#include "support/scratch_folder.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace qm::test::camera_raw {

// The samples `dcraw -D -4` writes for a file (a 16-bit PGM of the visible picture), row by row.
struct TDcrawRaw
{
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint16_t> Samples;
};

inline TDcrawRaw DcrawRaw(const TScratchFolder& Folder, const std::string& Name, const std::vector<uint8_t>& Bytes)
{
    const std::string path = Folder.Prefix() + Name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    const std::vector<uint8_t> out = CommandOutput("dcraw -D -4 -c '" + path + "' 2>/dev/null", "Debian package dcraw");
    TDcrawRaw raw;
    size_t at = 2;
    std::vector<int32_t> numbers;
    while (numbers.size() < 3 && at < out.size()) {
        if (out[at] >= '0' && out[at] <= '9') {
            int32_t n = 0;
            while (at < out.size() && out[at] >= '0' && out[at] <= '9')
                n = n * 10 + (out[at++] - '0');
            numbers.push_back(n);
        } else {
            ++at;
        }
    }
    if (numbers.size() < 3 || out.size() < 2 || out[1] != '5')
        return raw;
    ++at; // the one white-space character after the maximum
    raw.Width = numbers[0];
    raw.Height = numbers[1];
    for (; at + 1 < out.size(); at += 2)
        raw.Samples.push_back(static_cast<uint16_t>(out[at] << 8 | out[at + 1]));
    return raw;
}

} // namespace qm::test::camera_raw

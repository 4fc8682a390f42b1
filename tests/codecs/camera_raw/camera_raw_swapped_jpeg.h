// The JPEG-coded pictures of the DC120 for the tests: a picture cjpeg makes from a known PPM, its bytes swapped in
// pairs as the camera stores them, and djpeg's reading of the same picture.
#pragma once

#include "support/command_output.h"
#include "support/scratch_folder.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace qm::test::camera_raw {

struct TJpegPicture
{
    std::vector<uint8_t> Swapped; // the JPEG file, bytes swapped in pairs
    size_t ScanStart = 0;         // where its scan's data begins
    std::vector<uint8_t> Rgb;     // djpeg's pixels
};

inline TJpegPicture MakeSwappedJpeg(const TScratchFolder& Folder, int32_t Width, int32_t Height)
{
    const std::string ppm = Folder.Prefix() + "colours.ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << Width << " " << Height << "\n255\n";
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x)
                out << static_cast<char>(x * 13 + y * 7) << static_cast<char>(200 - x * 5)
                    << static_cast<char>(y * 29 + 40);
    }
    TJpegPicture p;
    p.Swapped = CommandOutput("cjpeg -quality 90 '" + ppm + "'", "Debian package libjpeg-turbo-progs");
    const std::string jpg = Folder.Prefix() + "colours.jpg";
    std::ofstream(jpg, std::ios::binary)
        .write(reinterpret_cast<const char*>(p.Swapped.data()), static_cast<std::streamsize>(p.Swapped.size()));
    const std::vector<uint8_t> pnm = CommandOutput("djpeg -pnm '" + jpg + "'", "Debian package libjpeg-turbo-progs");
    p.Rgb.assign(pnm.end() - static_cast<std::ptrdiff_t>(Width) * Height * 3, pnm.end());
    for (size_t i = 0; i + 1 < p.Swapped.size(); ++i)
        if (p.Swapped[i] == 0xFF && p.Swapped[i + 1] == 0xDA)
            p.ScanStart = i + 2;
    if (p.Swapped.size() % 2 != 0)
        p.Swapped.push_back(0);
    for (size_t i = 0; i + 1 < p.Swapped.size(); i += 2)
        std::swap(p.Swapped[i], p.Swapped[i + 1]);
    return p;
}

} // namespace qm::test::camera_raw

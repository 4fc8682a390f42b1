// What exiftool and tiffinfo read of a TIFF file an edit rewrote, for the tests of the edits that must keep the
// file's EXIF and GPS directories where they can be found.
#pragma once

#include "support/command_output.h"

#include <string>
#include <vector>

namespace qm::test {

// Everything the two tools warn of: exiftool's validation and tiffinfo reading every directory and its image data.
// Empty for a file both read cleanly.
inline std::string TiffToolWarnings(const std::string& Path)
{
    const std::vector<uint8_t> validation = CommandOutput("exiftool -validate -warning -a -s3 '" + Path + "' 2>&1",
                                                          "Debian package libimage-exiftool-perl");
    std::string warnings(validation.begin(), validation.end());
    if (warnings == "OK\n")
        warnings.clear();
    const std::vector<uint8_t> tiffinfo =
        CommandOutput("tiffinfo -D '" + Path + "' 2>&1 >/dev/null", "Debian package libtiff-tools");
    return warnings + std::string(tiffinfo.begin(), tiffinfo.end());
}

// The camera fields exiftool reads, one a line: Make, DateTimeOriginal, ExposureTime and GPSLatitude.
inline std::string ExifCameraFields(const std::string& Path)
{
    const std::vector<uint8_t> out =
        CommandOutput("exiftool -s3 -n -Make -DateTimeOriginal -ExposureTime -GPSLatitude '" + Path + "'",
                      "Debian package libimage-exiftool-perl");
    return std::string(out.begin(), out.end());
}

// What the fixture tests/data/pages/exif-pages.tif holds.
inline const std::string kExifPagesCameraFields = "Quill Camera\n2024:05:06 07:08:09\n0.004\n48.8584\n";

} // namespace qm::test

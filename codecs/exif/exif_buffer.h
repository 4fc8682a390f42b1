// EXIF blocks in their stored form: the APP1 payload of a JPEG file ("Exif", two zero bytes, then a small
// little-endian TIFF file) made from the EXIF fields of a parameters object.
#pragma once

#include <cstdint>
#include <vector>

class TIOParamsVals;

// Buffer receives "Exif", 0, 0 and a TIFF file whose page 0 holds the EXIF fields (no pixels) and whose page 1,
// present only when the parameters carry a non-empty EXIF thumbnail, holds the thumbnail as old-style JPEG. The
// TIFF file is made by the TIFF codec's page writer (codecs/common/tiff_page_codec.h); before the library's
// start-up installs it, Buffer is left empty.
void SaveEXIFToStandardBuffer(const TIOParamsVals& Params, std::vector<uint8_t>& Buffer);

// Fuzzes the reading of EXIF blocks and camera data with arbitrary bytes: the APP1 payload read into parameters
// (fields, thumbnail, its upright turn), the TIFF header search and, where a header is found, the fields and
// thumbnail choice of the data behind it. None may crash, hang or read past the input; the search and the camera
// read put the stream back where they found it.
//
// Input: byte 0 selects the orientation the picture of an accepted block is turned by afterwards (its low four
// bits), the rest is the block or the camera data.
#include <cstdint>

#include "codecs/compression/ccitt_tables.h"
#include "codecs/compression/tiff_lzw.h"
#include "codecs/exif/exif_reader.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/fuzz_support.h"

using qm::fuzz::Require;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CVInitialize_tifccitt();
    CVInstallTIFFLZW();
    CVInstallTIFFPageCodec();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    const uint8_t* block = data + 1;
    const auto length = static_cast<int32_t>(size - 1);

    TIOParamsVals params(nullptr);
    if (LoadEXIFFromStandardBuffer(block, length, params)) {
        Require(params.EXIF_HasEXIF);
        Require(params.EXIF_Bitmap != nullptr);
        // Thumbnails are small pictures: the reader refuses larger pages.
        Require(params.EXIF_Bitmap->GetWidth() <= 400 && params.EXIF_Bitmap->GetHeight() <= 400);
        CVAdjustEXIFOrientation(*params.EXIF_Bitmap, data[0] & 15);
    }

    TCVMemStream stream(block, length);
    const int64_t found = CVSearchEXIFInfo(&stream);
    Require(stream.GetPosition() == 0);
    Require(found == -1 || (found >= 0 && found + 8 <= length));
    if (found >= 0) {
        stream.SetPosition(found);
        TIOParamsVals camera(nullptr);
        Require(CVLoadEXIFFromTIFF(&stream, camera));
        Require(stream.GetPosition() == found);
        Require(camera.EXIF_HasEXIF && camera.EXIF_Bitmap != nullptr);
    }
    return 0;
}

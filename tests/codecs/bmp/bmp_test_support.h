// Shared by the BMP reader and writer tests: fixtures, one read and one write with their parameters, and the
// little-endian fields of a written file.
#pragma once

#include "codecs/bmp/bmp.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"
#include "processing/quantizer_fixtures.h"
#include "support/byte_fixtures.h"
#include "support/test_paths.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {

using TBytes = std::vector<uint8_t>;

inline TBytes ReadFixture(const std::string& name)
{
    return ReadFileBytes(TestDataDir() + "/bmp/" + name);
}

// The samples of a binary PPM: "P6", width, height and maximum (255), each after white space, then one
// white-space byte and the samples.
inline TBytes P6Samples(const TBytes& bytes)
{
    std::istringstream header(std::string(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64)));
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    header >> magic >> width >> height >> maximum;
    if (magic != "P6" || maximum != 255 || !header)
        return {};
    const auto start = static_cast<std::ptrdiff_t>(header.tellg()) + 1;
    return TBytes(bytes.begin() + start, bytes.end());
}

// One read through BMPReadStream, as the I/O component calls it for a load (alpha wanted).
struct TRead
{
    TCVBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    std::unique_ptr<TCVMask> Alpha;
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;
    bool Native = false;
    bool Preview = false;
    bool NoFileHeader = false;
    bool IgnoreAlpha = false;
    int64_t BlockLength = 0;

    TRead() { Progress.AbortFlag = &Aborting; }

    void Run(const TBytes& bytes, int64_t skip = 0)
    {
        TCVMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.Seek(skip, soBeginning);
        Params.IsNativePixelFormat = Native;
        BMPReadStream(&stream, Bitmap, BlockLength, Params, Progress, Preview, NoFileHeader, Alpha, IgnoreAlpha);
    }
};

// The writer's side: a picture, the parameters that choose the layout, the stream it went to.
struct TWrite
{
    TIOParamsVals Params{nullptr};
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;
    TMemoryStream Stream;

    TWrite() { Progress.AbortFlag = &Aborting; }

    TBytes Run(TCVBitmap& picture, bool writeAlpha = false)
    {
        BMPWriteStream(&Stream, picture, Params, Progress, writeAlpha);
        return TBytes(Stream.GetMemory(), Stream.GetMemory() + Stream.GetSize());
    }
};

inline uint32_t U32At(const TBytes& b, size_t at)
{
    qm::RecordReader r(b);
    r.Seek(at);
    return r.ReadU32();
}

inline uint16_t U16At(const TBytes& b, size_t at)
{
    qm::RecordReader r(b);
    r.Seek(at);
    return r.ReadU16();
}

inline TBytes PixelData(const TBytes& file)
{
    return TBytes(file.begin() + U32At(file, 10), file.end());
}

inline std::vector<TRGB> Palette16()
{
    std::vector<TRGB> p;
    for (int32_t i = 0; i < 16; ++i)
        p.push_back(Rgb(i * 16, 255 - i * 16, i * 5));
    return p;
}

inline std::vector<uint8_t> Indices(TCVBitmap& b, int32_t y)
{
    const uint8_t* row = b.GetScanLine(y);
    return std::vector<uint8_t>(row, row + b.GetWidth());
}

} // namespace qm::test

// Shared by the PNM, WBMP and raw pixel tests: one read and one write through a codec with their parameters,
// fixtures by folder, and a picture's pixels as the bytes the tools write.
#pragma once

#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"
#include "support/byte_fixtures.h"
#include "support/test_paths.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::test {

inline TBytes DataFile(const std::string& Folder, const std::string& Name)
{
    return ReadFileBytes(TestDataDir() + "/" + Folder + "/" + Name);
}

// A reader's or writer's parameters, progress and abort flag.
struct TCodecCall
{
    TIOParamsVals Params{nullptr};
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;

    TCodecCall() { Progress.AbortFlag = &Aborting; }
};

// Reads Bytes with Reader (stream, bitmap, parameters, progress).
template <typename Reader>
void ReadBytes(const TBytes& Bytes, TCVBitmap& Bitmap, TCodecCall& Call, Reader&& Read)
{
    TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Read(&stream, Bitmap, Call.Params, Call.Progress);
}

// Writes with Writer (stream, bitmap, parameters, progress); the bytes written.
template <typename Writer>
TBytes WriteBytes(TCVBitmap& Bitmap, TCodecCall& Call, Writer&& Write)
{
    TMemoryStream stream;
    Write(&stream, Bitmap, Call.Params, Call.Progress);
    TBytes out(static_cast<size_t>(stream.GetSize()));
    stream.SetPosition(0);
    stream.Read(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

// A cv24RGB picture as red, green, blue bytes; a 1-bit picture as 0 (black) or 255 (white) a pixel.
inline TBytes RGBBytes(TCVBitmap& Bitmap)
{
    TBytes out;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
            const TRGB p = Bitmap.GetPixels_cv24RGB(x, y);
            out.insert(out.end(), {p.r, p.g, p.b});
        }
    return out;
}

inline TBytes GreyBytes(TCVBitmap& Bitmap)
{
    TBytes out;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
            if (Bitmap.GetPixelFormat() == cv1g)
                out.push_back((row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0);
            else
                out.push_back(row[x * 3 + 2]); // red of a grey cv24RGB pixel
        }
    }
    return out;
}

// A cv48RGB picture as big-endian red, green, blue words.
inline TBytes Words48(TCVBitmap& Bitmap)
{
    TBytes out;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const auto* row = reinterpret_cast<const TRGB48*>(Bitmap.GetScanLine(y));
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
            for (const uint16_t w : {row[x].r, row[x].g, row[x].b})
                out.insert(out.end(), {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)});
    }
    return out;
}

} // namespace qm::test

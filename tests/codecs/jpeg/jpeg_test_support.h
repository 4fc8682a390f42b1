// What the JPEG tests share: fixture bytes, one load with its flags, and djpeg's PNM decodes to compare with.
#pragma once

#include "codecs/jpeg/jpeg.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

namespace qm::test::jpeg {

inline const std::string kData = TestDataDir() + "/jpeg/";

// ------------------------------------------------------------------------------------------------ helpers

inline std::string FileBytes(const std::string& Name)
{
    std::ifstream f(kData + Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline std::string Bytes(TMemoryStream& s)
{
    return std::string(reinterpret_cast<const char*>(s.GetMemory()), static_cast<size_t>(s.GetSize()));
}

inline void Put(TMemoryStream& s, const std::string& bytes)
{
    s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    s.SetPosition(0);
}

// The read options the I/O component's load passes, each changeable.
struct TReadFlags
{
    bool Preview = false;
    bool RawYCbCr = false;
    bool LoadMetadata = true;
    bool InvertCMYK = false;
    bool DropAppliedICC = true;
    bool ReadICC = true;
    int32_t MaxLines = -1;
    bool Native = false;
};

// One load: the bitmap, the parameters, the abort flag it reports through and the rows it returned.
struct TLoad
{
    TCVBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;
    int32_t Rows = 0;

    TLoad() { Progress.AbortFlag = &Aborting; }

    bool From(TStream& Stream, const TReadFlags& F = {}, TStream* Tables = nullptr)
    {
        Rows = ReadJPegStream(&Stream, Tables, Bitmap, Params, Progress,
                              {.Preview = F.Preview,
                               .RawYCbCr = F.RawYCbCr,
                               .LoadMetadata = F.LoadMetadata,
                               .InvertCMYK = F.InvertCMYK,
                               .DropAppliedICC = F.DropAppliedICC,
                               .ReadICC = F.ReadICC,
                               .MaxLines = F.MaxLines,
                               .NativePixelFormat = F.Native});
        return !Aborting;
    }
    bool FromBytes(const std::string& Data, const TReadFlags& F = {})
    {
        TMemoryStream s;
        Put(s, Data);
        return From(s, F);
    }
    bool FromFile(const std::string& Name, const TReadFlags& F = {}) { return FromBytes(FileBytes(Name), F); }
};

// A binary PPM (P6) or PGM (P5) as djpeg writes it.
struct TPnm
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Channels = 0;
    std::string Pixels;

    explicit TPnm(const std::string& Name)
    {
        const std::string all = FileBytes(Name);
        size_t at = 0;
        auto field = [&]() {
            while (at < all.size() && std::isspace(static_cast<unsigned char>(all[at])))
                ++at;
            size_t end = at;
            while (end < all.size() && !std::isspace(static_cast<unsigned char>(all[end])))
                ++end;
            std::string f = all.substr(at, end - at);
            at = end;
            return f;
        };
        const std::string magic = field();
        Channels = magic == "P6" ? 3 : 1;
        Width = std::stoi(field());
        Height = std::stoi(field());
        field(); // maximum value
        Pixels = all.substr(at + 1);
    }
    uint8_t At(int32_t x, int32_t y, int32_t c) const
    {
        return static_cast<uint8_t>(Pixels[(static_cast<size_t>(y) * Width + x) * Channels + c]);
    }
};

// The first difference between the bitmap and the tool's pixels ("" when equal). A cv24RGB row is blue, green,
// red; a grey reference fills every channel of it.
inline std::string CompareWithPnm(TCVBitmap& Bitmap, const TPnm& Ref, int32_t Rows = -1)
{
    if (Bitmap.GetWidth() != Ref.Width || Bitmap.GetHeight() != Ref.Height)
        return "size " + std::to_string(Bitmap.GetWidth()) + "x" + std::to_string(Bitmap.GetHeight());
    const bool rgb = Bitmap.GetPixelFormat() == cv24RGB;
    for (int32_t y = 0; y < (Rows < 0 ? Ref.Height : Rows); ++y) {
        const uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < Ref.Width; ++x)
            for (int32_t c = 0; c < (rgb ? 3 : 1); ++c) {
                const uint8_t want = Ref.At(x, y, Ref.Channels == 3 ? 2 - c : 0);
                const uint8_t got = row[x * (rgb ? 3 : 1) + c];
                if (got != want)
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) +
                           ": " + std::to_string(got) + " instead of " + std::to_string(want);
            }
    }
    return "";
}

// A cv24RGB bitmap of the PPM's pixels.
inline void LoadPpm(const TPnm& Ppm, TCVBitmap& Bitmap)
{
    ASSERT_TRUE(Bitmap.Allocate(Ppm.Width, Ppm.Height, cv24RGB));
    for (int32_t y = 0; y < Ppm.Height; ++y)
        for (int32_t x = 0; x < Ppm.Width; ++x)
            for (int32_t c = 0; c < 3; ++c)
                Bitmap.GetScanLine(y)[x * 3 + c] = Ppm.At(x, y, 2 - c);
}

} // namespace qm::test::jpeg

// What the JPEG tests share: fixture bytes, files made by the library's own compressor, the contents pictures are
// painted with, the codec's switches, one load with its flags, and djpeg's PNM decodes to compare with.
#pragma once

#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg/jpeg_library.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// Where the entropy-coded data starts: after the first start-of-scan segment.
inline size_t ScanDataStart(const std::string& File)
{
    const size_t sos = File.find("\xFF\xDA");
    if (sos == std::string::npos || sos + 4 > File.size())
        return File.size();
    return sos + 2 + (static_cast<uint8_t>(File[sos + 2]) << 8 | static_cast<uint8_t>(File[sos + 3]));
}

// One of the codec's switches (the scan coder, the scan decoder, their vector loops) set while this lives, and
// back on after.
class TSwitch
{
public:
    TSwitch(void (*Set)(bool), bool On) : FSet(Set) { FSet(On); }
    ~TSwitch() { FSet(true); }
    TSwitch(const TSwitch&) = delete;
    TSwitch& operator=(const TSwitch&) = delete;

private:
    void (*FSet)(bool);
};

// ---------------------------------------------------------------------------------------------- contents

enum class TContent
{
    Noise,    // every byte seeded noise
    Gradient, // smooth ramps in each channel
    Flat,     // one colour: blocks of DC only
    Checker,  // 1-pixel black and white checkerboard: the largest AC coefficient
    Blocks,   // 8-pixel cells of blue and yellow: the largest DC jumps in Y and Cb
    Stripes,  // 1-pixel columns of red and cyan, swapped every 5 rows: the largest Cr swings
};

inline const char* Name(TContent C)
{
    constexpr const char* kNames[] = {"noise", "gradient", "flat", "checker", "blocks", "stripes"};
    return kNames[static_cast<int>(C)];
}

struct TBgr
{
    uint8_t B, G, R;
};

// The pixel X, Y of a W x H picture of the content; noise takes its bytes from Random.
inline TBgr Pixel(TContent C, int32_t X, int32_t Y, int32_t W, int32_t H, std::mt19937& Random)
{
    constexpr TBgr kBlack{0, 0, 0}, kWhite{255, 255, 255}, kBlue{255, 0, 0}, kYellow{0, 255, 255};
    constexpr TBgr kRed{0, 0, 255}, kCyan{255, 255, 0};
    switch (C) {
    case TContent::Noise:
        return {static_cast<uint8_t>(Random()), static_cast<uint8_t>(Random()), static_cast<uint8_t>(Random())};
    case TContent::Gradient:
        return {static_cast<uint8_t>(X * 255 / std::max(W - 1, 1)), static_cast<uint8_t>(Y * 255 / std::max(H - 1, 1)),
                static_cast<uint8_t>((X + Y) * 255 / std::max(W + H - 2, 1))};
    case TContent::Flat:
        return {40, 200, 90};
    case TContent::Checker:
        return (X + Y) % 2 ? kWhite : kBlack;
    case TContent::Blocks:
        return (X / 8 + Y / 8) % 2 ? kBlue : kYellow;
    case TContent::Stripes:
        return (X + Y / 5) % 2 ? kRed : kCyan;
    }
    return kBlack;
}

// ------------------------------------------------------------------------------- the library's compressor

// A Huffman table of the given code counts by length (symbols 0, 1, 2, ... in order).
inline JHUFF_TBL HuffmanTable(std::initializer_list<std::pair<int, int>> Counts)
{
    JHUFF_TBL t{};
    for (const auto& [length, count] : Counts)
        t.bits[length] = static_cast<UINT8>(count);
    for (int i = 0; i < 256; ++i)
        t.huffval[i] = static_cast<UINT8>(i);
    return t;
}

// A JPEG of Width x Height pixels of Components samples each (Sample(X, Y, C) gives them, in the colour space
// In) as the library's compressor makes it, Setup adjusting the settings after its defaults; "" when the library
// refuses the settings. Neither Setup nor Sample may own anything with a destructor while it runs: a library
// error jumps past them.
template <class FSetup, class FSample>
std::string LibraryJpeg(JDIMENSION Width, JDIMENSION Height, int Components, J_COLOR_SPACE In, FSetup&& Setup,
                        FSample&& Sample)
{
    std::vector<JSAMPLE> samples(static_cast<size_t>(Width) * Height * static_cast<size_t>(Components));
    for (JDIMENSION y = 0; y < Height; ++y)
        for (JDIMENSION x = 0; x < Width; ++x)
            for (int c = 0; c < Components; ++c)
                samples[(static_cast<size_t>(y) * Width + x) * static_cast<size_t>(Components) +
                        static_cast<size_t>(c)] = Sample(static_cast<int32_t>(x), static_cast<int32_t>(y), c);
    std::vector<JSAMPROW> rows(Height);
    for (JDIMENSION y = 0; y < Height; ++y)
        rows[y] = samples.data() + static_cast<size_t>(y) * Width * static_cast<size_t>(Components);

    qm::jpeg::TJpegErrorManager err;
    jpeg_compress_struct info{};
    info.err = qm::jpeg::InitJpegErrorManager(err, nullptr);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool made = qm::jpeg::JpegProtected(err, [&] {
        jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof info);
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = Width;
        info.image_height = Height;
        info.input_components = Components;
        info.in_color_space = In;
        jpeg_set_defaults(&info);
        Setup(info);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height)
            jpeg_write_scanlines(&info, rows.data() + info.next_scanline, info.image_height - info.next_scanline);
        jpeg_finish_compress(&info);
    });
    jpeg_destroy_compress(&info);
    std::string bytes = made ? std::string(reinterpret_cast<const char*>(buffer), size) : std::string();
    std::free(buffer);
    return bytes;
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
        Rows = ReadJPegStream(&Stream, Tables, Bitmap, Params, Progress, F.Preview, F.RawYCbCr, F.LoadMetadata,
                              F.InvertCMYK, F.DropAppliedICC, F.ReadICC, F.MaxLines, F.Native);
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

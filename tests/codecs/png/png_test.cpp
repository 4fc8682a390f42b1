// The PNG codec: files made by other tools decode as those tools decode them (apart from the results listed
// beside the fixtures), damaged files fail through the abort flag, the parameters a load fills, and every
// writable pixel format written and read back, by this reader and by ImageMagick.
#include "codecs/png/png.h"

#include "codecs/compression/zlib_streams.h"
#include "codecs/params/io_params.h"
#include "core/base/pixel_routines.h"
#include "core/base/streams.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/exceptions.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "tests/codecs/common/row_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kPngData = qm::test::TestDataDir() + "/png/";

// ------------------------------------------------------------------------------------------------ helpers

// One load: the bitmap, the parameters and the abort flag it reports through.
struct TLoad
{
    TCVBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;

    TLoad() { Progress.AbortFlag = &Aborting; }

    bool From(TStream& Stream, bool Native = false, bool Preview = false)
    {
        Params.IsNativePixelFormat = Native;
        ReadPNGStream(&Stream, Bitmap, Params, Progress, Preview);
        return !Aborting;
    }
    bool FromFile(const std::string& Name, bool Native = false, bool Preview = false)
    {
        TMemoryStream file;
        file.LoadFromFile(kPngData + Name);
        return From(file, Native, Preview);
    }
};

std::string PngBytes(TMemoryStream& s)
{
    return std::string(reinterpret_cast<const char*>(s.GetMemory()), static_cast<size_t>(s.GetSize()));
}

void PngPut(TMemoryStream& s, const std::string& bytes)
{
    s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// RGBA pixels as a tool decoded them: 8 bits per channel, or 16 (big-endian in the file).
struct TToolPixels
{
    int32_t Width = 0;
    bool Wide = false;
    std::vector<uint16_t> Values;

    uint16_t At(int32_t x, int32_t y, int c) const { return Values[(static_cast<size_t>(y) * Width + x) * 4 + c]; }
    // The 8-bit value this reader gives: the high byte of a 16-bit sample.
    uint8_t Byte(int32_t x, int32_t y, int c) const
    {
        return static_cast<uint8_t>(Wide ? At(x, y, c) >> 8 : At(x, y, c));
    }
    bool HasTransparency() const
    {
        for (size_t i = 3; i < Values.size(); i += 4)
            if (Values[i] != (Wide ? 0xFFFF : 0xFF))
                return true;
        return false;
    }
};

TToolPixels FromRaw(const std::string& raw, int32_t width, bool wide)
{
    TToolPixels t;
    t.Width = width;
    t.Wide = wide;
    for (size_t i = 0; i < raw.size(); i += wide ? 2 : 1)
        t.Values.push_back(wide ? static_cast<uint16_t>((uint8_t(raw[i]) << 8) | uint8_t(raw[i + 1]))
                                : uint8_t(raw[i]));
    return t;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixture's decode by ImageMagick, made with the fixture (MAKE.txt).
TToolPixels ToolDecodeOf(const std::string& png, int32_t width)
{
    const std::string base = kPngData + png.substr(0, png.size() - 4);
    const std::string wide = ReadWhole(base + ".rgba16");
    return wide.empty() ? FromRaw(ReadWhole(base + ".rgba"), width, false) : FromRaw(wide, width, true);
}

// ImageMagick's decode of PNG bytes written here, 16 bits per channel. ImageMagick is installed with the
// project's test tools; without it the test fails.
TToolPixels ToolDecode(const std::string& png, int32_t width)
{
    qm::test::TScratchFolder folder;
    const std::string in = folder.Prefix() + "written.png";
    const std::string out = folder.Prefix() + "decoded.rgba";
    std::ofstream(in, std::ios::binary) << png;
    const std::string command = "convert '" + in + "' -depth 16 -endian MSB 'rgba:" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return FromRaw(ReadWhole(out), width, true);
}

// Compares a cv24RGB or cv1g picture and its alpha channel with a tool's decode. WithAlpha: the tool's alpha is
// expected in the alpha channel (none when the tool sees no transparency); otherwise the picture must be opaque.
testing::AssertionResult SameAsTool(TCVBitmap& bitmap, const TToolPixels& tool, bool WithAlpha)
{
    if (tool.Values.size() != size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight()) * 4)
        return testing::AssertionFailure() << "the tool's decode holds " << tool.Values.size() << " values";
    const bool alpha = WithAlpha && tool.HasTransparency();
    if (bitmap.GetHasAlphaChannel() != alpha)
        return testing::AssertionFailure() << "alpha channel " << bitmap.GetHasAlphaChannel() << ", expected " << alpha;
    if (alpha && bitmap.GetAlphaChannel()->GetFull())
        return testing::AssertionFailure() << "alpha channel marked full";
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            const TRGB c = bitmap.GetPixels(x, y);
            const int got[4] = {c.r, c.g, c.b, alpha ? bitmap.GetAlpha(x, y) : 255};
            for (int k = 0; k < 4; ++k)
                if (got[k] != (k == 3 && !alpha ? 255 : tool.Byte(x, y, k)))
                    return testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << k << ": "
                                                       << got[k] << " vs " << int(tool.Byte(x, y, k));
        }
    return testing::AssertionSuccess();
}

// A file's chunks, in order.
struct TChunk
{
    std::string Type;
    std::string Body;
};

std::vector<TChunk> Chunks(const std::string& png)
{
    std::vector<TChunk> out;
    const auto u32 = [&](size_t p) {
        return (uint32_t(uint8_t(png[p])) << 24) | (uint32_t(uint8_t(png[p + 1])) << 16) |
               (uint32_t(uint8_t(png[p + 2])) << 8) | uint8_t(png[p + 3]);
    };
    for (size_t p = 8; p + 12 <= png.size();) {
        const uint32_t n = u32(p);
        out.push_back({png.substr(p + 4, 4), png.substr(p + 8, n)});
        p += 12 + n;
    }
    return out;
}

const TChunk* Find(const std::vector<TChunk>& chunks, const std::string& type)
{
    for (const TChunk& c : chunks)
        if (c.Type == type)
            return &c;
    return nullptr;
}

uint32_t BigEndian32(const std::string& s, size_t at)
{
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint8_t(s[at + 3]);
}

// Two pictures of one format hold the same pixels (1-bit rows by their pixels only) and the same palette.
testing::AssertionResult PngSamePixels(TCVBitmap& a, TCVBitmap& b)
{
    const int32_t width = a.GetWidth();
    for (int32_t y = 0; y < a.GetHeight(); ++y) {
        if (a.GetPixelFormat() == cv1g) {
            for (int32_t x = 0; x < width; ++x)
                if (a.GetPixels_cv1g(x, y) != b.GetPixels_cv1g(x, y))
                    return testing::AssertionFailure() << "pixel " << x << "," << y;
        } else if (std::memcmp(a.GetScanLine(y), b.GetScanLine(y), size_t(width) * a.GetBitCount() / 8) != 0) {
            return testing::AssertionFailure() << "row " << y;
        }
    }
    if (a.GetPixelFormat() == cv8p)
        for (int32_t i = 0; i < 256; ++i)
            if (!EqualRGB(a.GetPalette(i), b.GetPalette(i)))
                return testing::AssertionFailure() << "palette entry " << i;
    return testing::AssertionSuccess();
}

struct TPngSave
{
    TIOParamsVals Params{nullptr};
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;
    TMemoryStream Out;

    TPngSave() { Progress.AbortFlag = &Aborting; }

    std::string Write(TCVBitmap& b, TCVMask* mask = nullptr)
    {
        WritePNGStream(&Out, b, Params, Progress, mask);
        return PngBytes(Out);
    }
};

// ------------------------------------------------------------------------------------------------ reading

struct PngReadCase
{
    const char* File;
    TCVPixelFormat Format; // cvnull: the file is damaged and the read must fail
    int32_t Width;
    int32_t Height;
    int32_t BitsPerSample;
    int32_t SamplesPerPixel;
};

// Decoded without IsNativePixelFormat. Where the reader differs from ImageMagick by rule: 16-bit samples keep
// their high byte (the tool's decode is compared 16 bits wide, by its high byte).
const PngReadCase kPngReadCases[] = {
    {"grey1.png", cv1g, 19, 11, 1, 1},
    {"grey2.png", cv24RGB, 19, 11, 2, 1},
    {"grey4.png", cv24RGB, 19, 11, 4, 1},
    {"grey8.png", cv24RGB, 19, 11, 8, 1},
    {"grey16.png", cv24RGB, 19, 11, 16, 1},
    {"rgb8.png", cv24RGB, 19, 11, 8, 3},
    {"rgb16.png", cv24RGB, 19, 11, 16, 3},
    {"rgba8.png", cv24RGB, 19, 11, 8, 4},
    {"rgba16.png", cv24RGB, 19, 11, 16, 4},
    {"greya8.png", cv24RGB, 19, 11, 8, 2},
    {"greya16.png", cv24RGB, 19, 11, 16, 2},
    {"pal1.png", cv24RGB, 19, 11, 1, 1},
    {"pal2.png", cv24RGB, 19, 11, 2, 1},
    {"pal4.png", cv24RGB, 19, 11, 4, 1},
    {"pal8-trns.png", cv24RGB, 19, 11, 8, 1},
    {"pal2-trns.png", cv24RGB, 19, 11, 2, 1},
    {"phys-aspect.png", cv24RGB, 19, 11, 8, 1},
    {"grey8-trns.png", cv24RGB, 19, 11, 8, 1},
    {"grey16-trns.png", cv24RGB, 19, 11, 16, 1},
    {"rgb8-trns.png", cv24RGB, 19, 11, 8, 3},
    {"grey1-trns.png", cv24RGB, 19, 11, 1, 1}, // 1-bit: the transparency chunk becomes alpha
    {"pal1-trns.png", cv24RGB, 19, 11, 1, 1},  // 1-bit: the transparency chunk becomes alpha
    {"rgba8-adam7.png", cv24RGB, 19, 11, 8, 4},
    {"pal1-adam7.png", cv24RGB, 19, 11, 1, 1},
    {"grey16-adam7.png", cv24RGB, 19, 11, 16, 1},
    {"grey2-adam7.png", cv24RGB, 19, 11, 2, 1},
    {"greya8-adam7.png", cv24RGB, 19, 11, 8, 2},
    {"meta.png", cv24RGB, 19, 11, 8, 3},
    {"phys72.png", cv24RGB, 19, 11, 8, 1},
    {"bad-truncated.png", cvnull, 0, 0, 0, 0},  // the stream ends inside the image data
    {"bad-empty.png", cvnull, 0, 0, 0, 0},      // no bytes at all
    {"bad-crc.png", cvnull, 0, 0, 0, 0},        // the header chunk's CRC does not match
    {"bad-signature.png", cvnull, 0, 0, 0, 0},  // the first signature byte is wrong
    {"bad-huge.png", cvnull, 0, 0, 0, 0},       // 30000 x 30000 pixels claimed over 500 bytes of data
    {"bad-colourtype.png", cvnull, 0, 0, 0, 0}, // colour type 5 does not exist
    {"bad-deflate.png", cvnull, 0, 0, 0, 0},    // the image data's deflate stream is damaged
    {"bad-shortdata.png", cvnull, 0, 0, 0, 0},  // 30 rows claimed, 11 rows of data
    {"bad-noplte.png", cvnull, 0, 0, 0, 0},     // a palette picture without its palette
    {"bad-hugechunk.png", cvnull, 0, 0, 0, 0},  // a text chunk claims 2 GB: skipped, and the stream ends
};

TEST(PngRead, FilesOfOtherToolsDecodeAsTheToolsDecodeThem)
{
    for (const PngReadCase& c : kPngReadCases) {
        SCOPED_TRACE(c.File);
        TLoad load;
        const bool read = load.FromFile(c.File);
        if (c.Format == cvnull) {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(load.Bitmap.GetPixelFormat(), c.Format);
        EXPECT_EQ(load.Bitmap.GetWidth(), c.Width);
        EXPECT_EQ(load.Bitmap.GetHeight(), c.Height);
        EXPECT_EQ(load.Params.Width, c.Width);
        EXPECT_EQ(load.Params.OriginalHeight, c.Height);
        EXPECT_EQ(load.Params.BitsPerSample, c.BitsPerSample);
        EXPECT_EQ(load.Params.SamplesPerPixel, c.SamplesPerPixel);
        const TToolPixels tool = ToolDecodeOf(c.File, c.Width);
        EXPECT_TRUE(SameAsTool(load.Bitmap, tool, true));
    }
}

struct NativeCase
{
    const char* File;
    TCVPixelFormat Format;
};

// With IsNativePixelFormat: 8-bit palettes keep their indices, 8- and 16-bit grey its full samples, and a
// transparency chunk fills the alpha channel. Other files read as without the flag.
const NativeCase kNativeCases[] = {
    {"grey8.png", cv8g},        {"grey16.png", cv16g},   {"grey16-adam7.png", cv16g}, {"grey8-trns.png", cv8g},
    {"grey16-trns.png", cv16g}, {"pal8-trns.png", cv8p}, {"phys-aspect.png", cv8p},   {"grey2.png", cv24RGB},
    {"pal4.png", cv24RGB},      {"rgb16.png", cv24RGB},  {"grey1.png", cv1g},
};

TEST(PngRead, NativeReadsKeepIndicesAndFullSamples)
{
    for (const NativeCase& c : kNativeCases) {
        SCOPED_TRACE(c.File);
        TLoad load;
        ASSERT_TRUE(load.FromFile(c.File, true));
        TCVBitmap& b = load.Bitmap;
        ASSERT_EQ(b.GetPixelFormat(), c.Format);
        const TToolPixels tool = ToolDecodeOf(c.File, b.GetWidth());
        ASSERT_EQ(tool.Values.size(), size_t(b.GetWidth()) * size_t(b.GetHeight()) * 4);
        if (c.Format == cv24RGB || c.Format == cv1g) {
            EXPECT_TRUE(SameAsTool(b, tool, true));
            continue;
        }
        EXPECT_EQ(b.GetHasAlphaChannel(), tool.HasTransparency());
        if (c.Format == cv8p) {
            EXPECT_EQ(b.GetPaletteColors(), 256);
        }
        int wrong = 0;
        for (int32_t y = 0; y < b.GetHeight(); ++y)
            for (int32_t x = 0; x < b.GetWidth(); ++x) {
                if (c.Format == cv16g)
                    wrong += b.GetPixels_cv16g(x, y) != tool.At(x, y, 0); // every bit of the sample
                else if (c.Format == cv8g)
                    wrong += b.GetPixels_cv8(x, y) != tool.Byte(x, y, 0);
                else
                    wrong += b.GetPixels(x, y).r != tool.Byte(x, y, 0) || b.GetPixels(x, y).b != tool.Byte(x, y, 2);
                if (b.GetHasAlphaChannel())
                    wrong += b.GetAlpha(x, y) != tool.Byte(x, y, 3);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngRead, ParametersOfTheFile)
{
    TLoad meta;
    ASSERT_TRUE(meta.FromFile("meta.png"));
    EXPECT_EQ(meta.Params.GetDpiX(), 300); // 11811 pixels per metre
    EXPECT_EQ(meta.Params.GetDpiY(), 300);
    ASSERT_EQ(meta.Params.PNG_TextKeys.GetCount(), 3);
    ASSERT_EQ(meta.Params.PNG_TextValues.GetCount(), 3);
    const char* keys[] = {"Title", "Comment", "Description"};
    const char* values[] = {"Quillmere", "Compressed words", "Gr\u00FC\u00DFe"}; // tEXt, zTXt, iTXt
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(meta.Params.PNG_TextKeys.GetStrings(i), keys[i]);
        EXPECT_EQ(meta.Params.PNG_TextValues.GetStrings(i), values[i]);
    }
    EXPECT_EQ(meta.Params.PNG_Background.r, 255);
    EXPECT_EQ(meta.Params.PNG_Background.g, 128);
    EXPECT_EQ(meta.Params.PNG_Background.b, 0);
    EXPECT_FALSE(meta.Params.PNG_Interlaced);
    EXPECT_TRUE(meta.Params.ColorMap.empty());

    TLoad dpi72;
    ASSERT_TRUE(dpi72.FromFile("phys72.png"));
    EXPECT_EQ(dpi72.Params.GetDpiX(), 72); // 2835 pixels per metre

    // Without pHYs, or with a pHYs that is only an aspect ratio, the default resolution.
    for (const char* file : {"rgb8.png", "phys-aspect.png"}) {
        TLoad load;
        load.Params.PNG_TextKeys.Add("stale");
        ASSERT_TRUE(load.FromFile(file));
        EXPECT_EQ(load.Params.GetDpiX(), gDefaultDPIX) << file;
        EXPECT_EQ(load.Params.GetDpiY(), gDefaultDPIY) << file;
        EXPECT_EQ(load.Params.PNG_TextKeys.GetCount(), 0) << file;
    }

    TLoad palette;
    ASSERT_TRUE(palette.FromFile("pal4.png"));
    EXPECT_EQ(palette.Params.GetColorMapCount(), 15);
    TLoad interlaced;
    ASSERT_TRUE(interlaced.FromFile("pal1-adam7.png"));
    EXPECT_TRUE(interlaced.Params.PNG_Interlaced);
    EXPECT_EQ(interlaced.Params.GetColorMapCount(), 2);
}

TEST(PngRead, PreviewFillsParametersOnly)
{
    TLoad load;
    ASSERT_TRUE(load.Bitmap.Allocate(3, 2, cv8g));
    ASSERT_TRUE(load.FromFile("pal8-trns.png", false, true));
    EXPECT_EQ(load.Params.Width, 19);
    EXPECT_EQ(load.Params.GetColorMapCount(), 33);
    EXPECT_EQ(load.Bitmap.GetWidth(), 3);
    EXPECT_EQ(load.Bitmap.GetPixelFormat(), cv8g);
    EXPECT_FALSE(load.Bitmap.GetHasAlphaChannel());
}

TEST(PngRead, DamagedFilesKeepWhatWasFilled)
{
    // The header was read before the size was refused.
    TLoad huge;
    EXPECT_FALSE(huge.FromFile("bad-huge.png"));
    EXPECT_EQ(huge.Params.Width, 30000);
    EXPECT_TRUE(huge.Bitmap.IsEmpty());
    // A file read into a bitmap with an alpha channel leaves none behind when it has no alpha itself.
    TLoad load;
    ASSERT_TRUE(load.FromFile("rgba8.png"));
    ASSERT_TRUE(load.FromFile("rgb8.png"));
    EXPECT_FALSE(load.Bitmap.GetHasAlphaChannel());
}

TEST(PngRead, WideRowsFromLittleDataRead)
{
    // A million grey pixels in one row compress to about a thousand bytes; expanded to RGB the library's rows
    // need three megabytes. The limits on the library's memory and the picture allow what the data can hold.
    TCVBitmap wide(1000000, 1, cv8g);
    ASSERT_FALSE(wide.IsEmpty());
    std::memset(wide.GetScanLine(0), 0, 1000000);
    TPngSave save;
    save.Params.SamplesPerPixel = 1;
    save.Params.BitsPerSample = 8;
    save.Params.PNG_Compression = 9;
    const std::string png = save.Write(wide);
    EXPECT_LT(png.size(), 1200u);
    save.Out.SetPosition(0);
    TLoad load;
    ASSERT_TRUE(load.From(save.Out));
    EXPECT_EQ(load.Bitmap.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(load.Bitmap.GetWidth(), 1000000);
    EXPECT_EQ(load.Bitmap.GetScanLine(0)[2999999], 0);
}

TEST(PngRead, IndicesPastAShortPaletteAreBlack)
{
    // pal1.png with its palette cut to entry 0: the pixels of index 1 have no colour and read as black, as the
    // library's own palette expansion gives them (ImageMagick shows entry 0 there instead).
    TLoad whole;
    TLoad cut;
    ASSERT_TRUE(whole.FromFile("pal1.png"));
    ASSERT_TRUE(cut.FromFile("short-plte.png"));
    int indexOne = 0;
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 19; ++x) {
            const TRGB full = whole.Bitmap.GetPixels(x, y);
            const bool entryOne = full.r == 0x30;
            indexOne += entryOne;
            EXPECT_TRUE(EqualRGB(cut.Bitmap.GetPixels(x, y), entryOne ? TRGB{0, 0, 0} : full)) << x << "," << y;
        }
    EXPECT_GT(indexOne, 0);
}

TEST(PngRead, ProgressPerRowAndPassAndTheAbortFlag)
{
    // Over the seven passes: 77 rows, each raising its changed value, the last 100.
    TLoad load;
    std::vector<int32_t> seen;
    load.Progress.OnProgress = [&](TObject*, int32_t percent) { seen.push_back(percent); };
    ASSERT_TRUE(load.FromFile("rgba8-adam7.png"));
    ASSERT_EQ(seen.size(), 77u);
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // A listener that stops the load after the third row: the rows so far stay, the rest is not read.
    TLoad stopped;
    int calls = 0;
    stopped.Progress.OnProgress = [&](TObject*, int32_t) {
        if (++calls == 3)
            stopped.Aborting = true;
    };
    EXPECT_FALSE(stopped.FromFile("rgb8.png"));
    EXPECT_EQ(calls, 3);
    TLoad whole;
    ASSERT_TRUE(whole.FromFile("rgb8.png"));
    EXPECT_EQ(std::memcmp(stopped.Bitmap.GetScanLine(2), whole.Bitmap.GetScanLine(2), 19 * 3), 0);
}

TEST(PngRead, ReadingStartsAtTheStreamPositionAndStopsAfterTheFile)
{
    TMemoryStream file;
    file.LoadFromFile(kPngData + "grey8.png");
    const std::string png = PngBytes(file);
    TMemoryStream s;
    PngPut(s, "prefix" + png + "after");
    s.SetPosition(6);
    TLoad load;
    ASSERT_TRUE(load.From(s));
    EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(6 + png.size()));
}

// A 1-bit grey file 19 pixels wide: the bits past the last pixel and the row padding read as zero, whatever
// the bitmap held before the load.
TEST(PngRead, BilevelRowsHoldNothingPastTheirPixels)
{
    TLoad load;
    qm::test::AllocateDirty(load.Bitmap, 19, 11, cv1g);
    ASSERT_TRUE(load.FromFile("grey1.png"));
    ASSERT_EQ(load.Bitmap.GetPixelFormat(), cv1g);
    ASSERT_EQ(load.Bitmap.GetWidth(), 19);
    EXPECT_EQ(qm::test::BitsPastWidth(load.Bitmap), 0);
}

TEST(PngSignature, FourBytesTestedAndThePositionKept)
{
    struct Case
    {
        std::string bytes;
        bool png;
    };
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1a\n", 8), true},
        {std::string("\x89PNGxxxx", 8), true},      // only the first four bytes count
        {std::string("\x89PNG\r\n\x1a", 7), false}, // fewer than eight bytes
        {std::string("\xFF\xD8\xFF\xE0\0\x10JF", 8), false},
        {"", false},
    };
    for (const Case& c : cases) {
        TMemoryStream s;
        PngPut(s, "ab" + c.bytes);
        s.SetPosition(2);
        EXPECT_EQ(IsPNGStream(&s), c.png) << c.bytes.size();
        EXPECT_EQ(s.GetPosition(), 2);
    }
}

// ------------------------------------------------------------------------------------------------ writing

constexpr int32_t kW = 23;
constexpr int32_t kH = 9;

// Pictures with pixels that tell rows, columns and both bytes of 16-bit samples apart.
std::unique_ptr<TCVBitmap> Picture(TCVPixelFormat format, bool grey = false)
{
    auto b = std::make_unique<TCVBitmap>(kW, kH, format);
    if (format == cv8p)
        for (int32_t i = 0; i < 256; ++i)
            b->SetPalette(
                i, TRGB{static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const auto v = static_cast<uint8_t>(x * 37 + y * 11);
            switch (format) {
            case cv1g:
                b->SetPixels_cv1g(x, y, (x * y + x) % 3 == 0);
                break;
            case cv8g:
                b->SetPixels_cv8(x, y, v);
                break;
            case cv8p:
                b->SetPixels_cv8(x, y, static_cast<uint8_t>((x + y * 3) % 200));
                break;
            case cv16g:
                b->SetPixels_cv16g(x, y, static_cast<uint16_t>(x * 4099 + y * 771 + 1));
                break;
            case cv48RGB:
                b->SetPixels_cv48RGB(x, y,
                                     TRGB48{static_cast<uint16_t>(x * 2801), static_cast<uint16_t>(y * 7001),
                                            static_cast<uint16_t>(x * y * 301)});
                break;
            default:
                b->SetPixels_cv24RGB(x, y,
                                     grey ? TRGB{v, v, v}
                                          : TRGB{static_cast<uint8_t>(x * 11), static_cast<uint8_t>(y * 29),
                                                 static_cast<uint8_t>(x * y * 5)});
            }
        }
    return b;
}

enum TMaskKind : uint8_t
{
    kNoMask,
    kPartialMask,
    kBinaryMask,
    kFullMask
};

std::unique_ptr<TCVMask> Mask(TMaskKind kind)
{
    if (kind == kNoMask)
        return nullptr;
    auto m = std::make_unique<TCVMask>();
    EXPECT_TRUE(m->AllocateBits(kW, kH, 8));
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            m->SetPixel(x, y,
                        kind == kFullMask     ? 255
                        : kind == kBinaryMask ? (x < 5 ? 0 : 255)
                                              : (x * 23 + y * 7) % 256);
    m->SyncFull();
    return m;
}

struct WriteCase
{
    const char* Name;
    TCVPixelFormat Source;
    bool Grey;
    int32_t SamplesPerPixel;
    int32_t BitsPerSample;
    TMaskKind MaskKind;
    bool Interlaced;
    uint8_t ColourType; // of the file written
    uint8_t Depth;
    TCVPixelFormat NativeRead; // what a native read gives back, byte for byte; cvnull: compared as colours
};

// Each writable pixel format, and the layouts the parameters choose.
const WriteCase kPngWriteCases[] = {
    {"cv1g as 1-bit grey", cv1g, false, 1, 1, kNoMask, false, 0, 1, cv1g},
    {"cv8g as 8-bit grey", cv8g, false, 1, 8, kNoMask, false, 0, 8, cv8g},
    {"cv16g as 16-bit grey, full samples", cv16g, false, 1, 16, kNoMask, false, 0, 16, cv16g},
    {"cv16g interlaced", cv16g, false, 1, 16, kNoMask, true, 0, 16, cv16g},
    {"cv8p as its palette", cv8p, false, 1, 8, kNoMask, false, 3, 8, cv8p},
    {"cv24RGB as RGB", cv24RGB, false, 3, 8, kNoMask, false, 2, 8, cv24RGB},
    {"cv24RGB with a full mask as RGB", cv24RGB, false, 3, 8, kFullMask, false, 2, 8, cv24RGB},
    {"cv24RGB with alpha", cv24RGB, false, 3, 8, kPartialMask, false, 6, 8, cvnull},
    {"cv24RGB with alpha, interlaced", cv24RGB, false, 3, 8, kPartialMask, true, 6, 8, cvnull},
    {"cv24RGB of few colours as a palette", cv24RGB, false, 1, 8, kNoMask, false, 3, 8, cvnull},
    {"cv24RGB palette with a transparent entry", cv24RGB, false, 1, 8, kBinaryMask, false, 3, 8, cvnull},
    {"grey cv24RGB as 8-bit grey", cv24RGB, true, 1, 8, kNoMask, false, 0, 8, cvnull},
    {"grey cv24RGB as 16-bit grey", cv24RGB, true, 1, 16, kNoMask, false, 0, 16, cvnull},
    {"cv1g as RGB", cv1g, false, 3, 8, kNoMask, false, 2, 8, cvnull},
    {"cv48RGB through a cv24RGB copy", cv48RGB, false, 3, 8, kNoMask, false, 2, 8, cvnull},
};

// The colours a written picture must read back as: its own, or those of its cv24RGB copy.
std::unique_ptr<TCVBitmap> ExpectedColours(TCVBitmap& source)
{
    auto copy = std::make_unique<TCVBitmap>();
    copy->AssignImage(source);
    copy->SetPixelFormat(cv24RGB);
    return copy;
}

TEST(PngWrite, EveryPixelFormatReadsBackHereAndInImageMagick)
{
    for (const WriteCase& c : kPngWriteCases) {
        SCOPED_TRACE(c.Name);
        auto source = Picture(c.Source, c.Grey);
        const auto mask = Mask(c.MaskKind);
        TPngSave save;
        save.Params.SamplesPerPixel = c.SamplesPerPixel;
        save.Params.BitsPerSample = c.BitsPerSample;
        save.Params.PNG_Interlaced = c.Interlaced;
        save.Params.PNG_Background = TRGB{10, 20, 30};
        const std::string png = save.Write(*source, mask.get());
        ASSERT_FALSE(save.Aborting);
        const auto chunks = Chunks(png);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(uint8_t(chunks[0].Body[9]), c.ColourType);
        EXPECT_EQ(uint8_t(chunks[0].Body[8]), c.Depth);
        EXPECT_EQ(uint8_t(chunks[0].Body[12]), c.Interlaced ? 1 : 0);

        // Byte for byte through a native read.
        if (c.NativeRead != cvnull) {
            TMemoryStream in;
            PngPut(in, png);
            in.SetPosition(0);
            TLoad load;
            ASSERT_TRUE(load.From(in, true));
            ASSERT_EQ(load.Bitmap.GetPixelFormat(), c.NativeRead);
            EXPECT_TRUE(PngSamePixels(load.Bitmap, *source));
        }

        // As colours and alpha, here and in ImageMagick.
        TMemoryStream in;
        PngPut(in, png);
        in.SetPosition(0);
        TLoad load;
        ASSERT_TRUE(load.From(in));
        const TToolPixels tool = ToolDecode(png, kW);
        ASSERT_TRUE(SameAsTool(load.Bitmap, tool, true));
        auto expected = ExpectedColours(*source);
        int wrong = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint8_t m = mask ? static_cast<uint8_t>(mask->GetPixel(x, y)) : 255;
                // A palette keeps only whole transparency: the background colour's entry.
                const bool dropped = c.ColourType == 3 && m != 255;
                const TRGB want = dropped ? save.Params.PNG_Background : expected->GetPixels(x, y);
                const TRGB got = load.Bitmap.GetPixels(x, y);
                wrong += got.r != want.r || got.g != want.g || got.b != want.b;
                if (mask)
                    wrong += load.Bitmap.GetAlpha(x, y) != (c.ColourType == 3 ? (dropped ? 0 : 255) : m);
                // 8-bit levels fill both bytes of a 16-bit sample, so other readers see the same level.
                if (c.Depth == 16 && c.Source != cv16g)
                    wrong += tool.At(x, y, 0) != want.r * 257;
                if (c.Source == cv16g)
                    wrong += tool.At(x, y, 0) != source->GetPixels_cv16g(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngWrite, ResolutionTextBackgroundAndDepth)
{
    auto picture = Picture(cv24RGB);
    TPngSave save;
    save.Params.SetDpiX(72);
    save.Params.SetDpiY(300);
    for (const char* key : {"k1", "k2", "k3", "k4", "k5"})
        save.Params.PNG_TextKeys.Add(key);
    for (const char* value : {"v1", "v2", "v3"})
        save.Params.PNG_TextValues.Add(value);
    save.Params.PNG_Background = TRGB{1, 2, 3};
    const auto chunks = Chunks(save.Write(*picture));
    const TChunk* phys = Find(chunks, "pHYs");
    ASSERT_NE(phys, nullptr);
    EXPECT_EQ(BigEndian32(phys->Body, 0), 2835u);
    EXPECT_EQ(BigEndian32(phys->Body, 4), 11811u);
    EXPECT_EQ(phys->Body[8], 1); // metres
    int texts = 0;
    for (const TChunk& c : chunks)
        texts += c.Type == "tEXt";
    EXPECT_EQ(texts, 3); // the smaller of five keys and three values
    const TChunk* bkgd = Find(chunks, "bKGD");
    ASSERT_NE(bkgd, nullptr);
    EXPECT_EQ(bkgd->Body, std::string("\0\3\0\2\0\1", 6)); // red, green, blue

    save.Out.SetPosition(0);
    TLoad load;
    ASSERT_TRUE(load.From(save.Out));
    EXPECT_EQ(load.Params.GetDpiX(), 72);
    EXPECT_EQ(load.Params.GetDpiY(), 300);
    EXPECT_EQ(load.Params.PNG_TextValues.GetStrings(2), "v3");

    // A depth the format lacks becomes 8 bits, in the parameters too.
    TPngSave four;
    four.Params.SamplesPerPixel = 1;
    four.Params.BitsPerSample = 4;
    const auto written = Chunks(four.Write(*picture));
    EXPECT_EQ(uint8_t(written[0].Body[8]), 8);
    EXPECT_EQ(four.Params.BitsPerSample, 8);
}

TEST(PngWrite, PaletteBackgroundIsAnEntryOfThePalette)
{
    // The background colour is none of the picture's colours (the quantiser knows no index for it): it gets
    // the nearest palette entry, the picture's colour at (22, 8), not an entry past the picture's colours.
    auto picture = Picture(cv24RGB);
    TPngSave save;
    save.Params.SamplesPerPixel = 1;
    save.Params.BitsPerSample = 8;
    save.Params.PNG_Background = TRGB{243, 232, 112}; // blue, green, red
    const auto chunks = Chunks(save.Write(*picture));
    const TChunk* bkgd = Find(chunks, "bKGD");
    const TChunk* plte = Find(chunks, "PLTE");
    ASSERT_NE(bkgd, nullptr);
    ASSERT_NE(plte, nullptr);
    const auto index = static_cast<size_t>(uint8_t(bkgd->Body[0]));
    const TRGB nearest = picture->GetPixels(22, 8);
    const std::string entry{char(nearest.r), char(nearest.g), char(nearest.b)};
    EXPECT_EQ(plte->Body.substr(index * 3, 3), entry);
    EXPECT_EQ(nearest.b, 242);
}

TEST(PngWrite, RowFiltersAsAsked)
{
    const struct
    {
        TIOPNGFilter filter;
        char type;
    } rows[] = {{ioPNG_FILTER_NONE, 0}, {ioPNG_FILTER_SUB, 1}, {ioPNG_FILTER_PAETH, 4}};
    auto picture = Picture(cv24RGB);
    for (const auto& row : rows) {
        TPngSave save;
        save.Params.PNG_Filter = row.filter;
        std::string data;
        for (const TChunk& c : Chunks(save.Write(*picture)))
            if (c.Type == "IDAT")
                data += c.Body;
        const std::string raw = ZDecompressStr(data);
        ASSERT_EQ(raw.size(), size_t{kH} * (1 + 3 * kW));
        for (int32_t y = 0; y < kH; ++y)
            EXPECT_EQ(raw[static_cast<size_t>(y) * (1 + 3 * kW)], row.type) << int(row.filter) << " row " << y;
    }
}

TEST(PngWrite, TwoColoursBecomeOneBitDarkerClear)
{
    TCVBitmap picture(kW, kH, cv24RGB);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            picture.SetPixels_cv24RGB(x, y, x < 7 ? TRGB{0, 200, 255} : TRGB{120, 0, 0}); // orange, dark blue
    TPngSave save;
    save.Params.SamplesPerPixel = 1;
    save.Params.BitsPerSample = 1;
    save.Write(picture);
    save.Out.SetPosition(0);
    TLoad load;
    ASSERT_TRUE(load.From(save.Out));
    ASSERT_EQ(load.Bitmap.GetPixelFormat(), cv1g);
    EXPECT_TRUE(load.Bitmap.GetPixels_cv1g(0, 0));
    EXPECT_FALSE(load.Bitmap.GetPixels_cv1g(kW - 1, kH - 1));
}

// A 1-bit picture saves to the same bytes whatever its rows hold past their pixels, interlaced or not.
TEST(PngWrite, BilevelRowsSaveTheSameWhateverTheirPadding)
{
    for (const bool interlaced : {false, true}) {
        std::string saved[2];
        for (const bool dirty : {false, true}) {
            TCVBitmap picture;
            qm::test::AllocateDirty(picture, kW, kH, cv1g);
            for (int32_t y = 0; y < kH; ++y) {
                uint8_t* row = picture.GetScanLine(y);
                std::memset(row, dirty ? 0xFF : 0, static_cast<size_t>(picture.GetRowLen()));
                for (int32_t x = 0; x < kW; ++x)
                    picture.SetPixels_cv1g(x, y, (x * y + x) % 3 == 0);
            }
            TPngSave save;
            save.Params.SamplesPerPixel = 1;
            save.Params.BitsPerSample = 1;
            save.Params.PNG_Interlaced = interlaced;
            saved[dirty] = save.Write(picture);
            ASSERT_FALSE(save.Aborting);
        }
        EXPECT_EQ(saved[0], saved[1]) << (interlaced ? "interlaced" : "");
    }
}

TEST(PngWrite, FailuresRaiseOrSetTheAbortFlag)
{
    // A colour palette of 16 bits does not exist.
    auto colour = Picture(cv24RGB);
    TPngSave save;
    save.Params.SamplesPerPixel = 1;
    save.Params.BitsPerSample = 16;
    try {
        save.Write(*colour);
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Error on creating PNG");
    }

    // A stream that takes nothing: the abort flag, no exception.
    TCVMemStream full(nullptr, 0);
    TIOParamsVals params(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    int rows = 0;
    progress.OnProgress = [&](TObject*, int32_t) { ++rows; };
    EXPECT_NO_THROW(WritePNGStream(&full, *colour, params, progress, nullptr));
    EXPECT_TRUE(aborting);
    EXPECT_LE(rows, 1);
}

TEST(PngWrite, ProgressAfterEveryRowOfEveryPass)
{
    auto picture = Picture(cv24RGB);
    TPngSave save;
    save.Params.PNG_Interlaced = true;
    std::vector<int32_t> seen;
    save.Progress.OnProgress = [&](TObject*, int32_t percent) { seen.push_back(percent); };
    save.Write(*picture);
    ASSERT_EQ(seen.size(), size_t{kH} * 7);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(seen.front(), 1); // trunc(100 / 63)
}

} // namespace

// Shared helpers of the GIF tests: test files, reading through ReadGIFStream, and ImageMagick as the
// independent reader the pixels are compared with.
#pragma once

#include "codecs/gif/gif.h"
#include "codecs/gif/gif_lzw.h"
#include "core/base/io_globals.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/streams.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "support/stream_bytes.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {

using TBytes = std::vector<uint8_t>;

inline std::string GifPath(const std::string& name)
{
    return TestDataDir() + "/gif/" + name;
}

inline void FillStream(TMemoryStream& stream, const TBytes& bytes)
{
    stream.Clear();
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
}

// One RGBA picture, rows top first.
struct TRgba
{
    int32_t Width = 0;
    int32_t Height = 0;
    TBytes Pixels;
};

// The picture with its alpha: the mask when given, else its alpha channel, else opaque.
inline TRgba RgbaOf(TCVBitmap& bitmap, const TCVMask* mask)
{
    TRgba out{bitmap.GetWidth(), bitmap.GetHeight(), {}};
    for (int32_t y = 0; y < out.Height; ++y)
        for (int32_t x = 0; x < out.Width; ++x) {
            const TRGB c = bitmap.GetPixels(x, y);
            const int32_t a = mask != nullptr               ? mask->GetPixel(x, y)
                              : bitmap.GetHasAlphaChannel() ? bitmap.GetAlpha(x, y)
                                                            : 255;
            out.Pixels.insert(out.Pixels.end(), {c.r, c.g, c.b, static_cast<uint8_t>(a)});
        }
    return out;
}

// Equal alphas, and equal colours where the pixel is not fully transparent.
inline ::testing::AssertionResult SameRgba(const TRgba& ours, const TRgba& theirs)
{
    if (ours.Width != theirs.Width || ours.Height != theirs.Height || ours.Pixels.size() != theirs.Pixels.size())
        return ::testing::AssertionFailure()
               << "size " << ours.Width << "x" << ours.Height << " against " << theirs.Width << "x" << theirs.Height
               << " (" << theirs.Pixels.size() << " bytes)";
    for (size_t i = 0; i < ours.Pixels.size(); i += 4) {
        const bool transparent = ours.Pixels[i + 3] == 0 && theirs.Pixels[i + 3] == 0;
        const size_t n = transparent ? 0 : 3;
        if (ours.Pixels[i + 3] != theirs.Pixels[i + 3] ||
            !std::equal(ours.Pixels.begin() + static_cast<std::ptrdiff_t>(i),
                        ours.Pixels.begin() + static_cast<std::ptrdiff_t>(i + n),
                        theirs.Pixels.begin() + static_cast<std::ptrdiff_t>(i))) {
            const auto p = static_cast<int32_t>(i / 4);
            auto show = [&](const TBytes& b) {
                std::ostringstream s;
                s << int{b[i]} << "," << int{b[i + 1]} << "," << int{b[i + 2]} << "," << int{b[i + 3]};
                return s.str();
            };
            return ::testing::AssertionFailure() << "pixel " << p % ours.Width << "," << p / ours.Width << ": ours "
                                                 << show(ours.Pixels) << ", ImageMagick " << show(theirs.Pixels);
        }
    }
    return ::testing::AssertionSuccess();
}

// ImageMagick's convert with Args, its standard output as bytes. A missing tool fails the test: these tests
// exist to compare with an independent reader.
inline TBytes Magick(const std::string& args)
{
    return CommandOutput("convert " + args + " 2>/dev/null", "is the imagemagick package installed?");
}

// Frame Index as ImageMagick reads it on its own, at the frame's own size.
inline TRgba MagickFrame(const std::string& path, int32_t index, int32_t width, int32_t height)
{
    return TRgba{width, height, Magick("'" + path + "[" + std::to_string(index) + "]' rgba:-")};
}

// Frame Index as ImageMagick composes it on the logical screen.
inline TRgba MagickComposed(const std::string& path, int32_t index, int32_t width, int32_t height)
{
    const TBytes all = Magick("'" + path + "' -coalesce rgba:-");
    const size_t frame = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    const size_t start = frame * static_cast<size_t>(index);
    if (all.size() < start + frame)
        return TRgba{width, height, {}};
    return TRgba{width, height,
                 TBytes(all.begin() + static_cast<std::ptrdiff_t>(start),
                        all.begin() + static_cast<std::ptrdiff_t>(start + frame))};
}

// Where each frame's code size byte lies, walking the blocks of a well-formed file.
inline std::vector<size_t> CodeSizeOffsets(const TBytes& b)
{
    std::vector<size_t> found;
    auto table = [](uint8_t packed) { return (packed & 0x80) != 0 ? size_t{3} << ((packed & 7) + 1) : 0; };
    auto skipBlocks = [&](size_t at) {
        while (at < b.size() && b[at] != 0)
            at += size_t{b[at]} + 1;
        return at + 1;
    };
    size_t at = 13 + table(b[10]);
    while (at < b.size() && b[at] != 0x3B) {
        if (b[at] == 0x21) {
            at = skipBlocks(at + 2);
        } else if (b[at] == 0x2C) {
            at += 10 + table(b[at + 9]);
            found.push_back(at);
            at = skipBlocks(at + 1);
        } else {
            ++at;
        }
    }
    return found;
}

// One ReadGIFStream call over bytes.
struct TGifRead
{
    std::unique_ptr<TIOParamsVals> Params = std::make_unique<TIOParamsVals>(nullptr);
    TCVBitmap Bitmap;
    std::unique_ptr<TCVMask> Mask;
    int32_t FrameCount = -1;
    bool Aborted = false;
    int64_t Position = 0;
};

inline std::unique_ptr<TGifRead> ReadGif(const TBytes& bytes, int32_t index, bool preview = false,
                                         bool noTransparency = false, bool native = false,
                                         qm::gif::TGIFWalk* walk = nullptr)
{
    auto r = std::make_unique<TGifRead>();
    r->Params->SetImageIndex(index);
    r->Params->IsNativePixelFormat = native;
    TMemoryStream stream;
    FillStream(stream, bytes);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    ReadGIFStream(&stream, r->Bitmap, r->FrameCount, *r->Params, progress, preview, r->Mask, noTransparency, walk);
    r->Aborted = aborting.load();
    r->Position = stream.GetPosition();
    return r;
}

// The LZW codec installed in the hooks (as the I/O unit's start-up does) for every GIF test, and a scratch
// folder for files the tools read.
class GifTest : public ::testing::Test
{
protected:
    GifTest() : FSavedDecoder(DefGIF_LZWDECOMPFUNC), FSavedEncoder(DefGIF_LZWCOMPFUNC) { CVInstallGIFLZW(); }
    ~GifTest() override
    {
        DefGIF_LZWDECOMPFUNC = FSavedDecoder;
        DefGIF_LZWCOMPFUNC = FSavedEncoder;
    }

    std::string Scratch(const std::string& name) const { return FFolder.Prefix() + name; }

    TScratchFolder FFolder;

private:
    TGIFLZWDecompFunc FSavedDecoder;
    TGIFLZWCompFunc FSavedEncoder;
};

} // namespace qm::test

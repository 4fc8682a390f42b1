// The Kodak coded loaders over data the tests code from known samples (bit-length coded groups, stored groups,
// YCbCr cells), and the JPEG-coded loader over a picture cjpeg made, its bytes swapped in pairs as the camera
// stores them, checked against djpeg's reading of the same picture.
#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_huffman.h"

#include "camera_raw_builder.h"
#include "camera_raw_encoders.h"
#include "camera_raw_load.h"
#include "camera_raw_swapped_jpeg.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace qm::test::camera_raw_kodak_test {
namespace {

using namespace qm::test::camera_raw;
using namespace qm::camera_raw;
using TBytes = std::vector<uint8_t>;

// The coded differences of one group as the loaders read them: a table of 4-bit lengths, low nibble first, then
// the bits taken from the low end of a buffer that is topped up with pairs of big-endian words (after one word
// of priming when the group's length count is 4 past a multiple of 8).
class TKodakGroupWriter
{
public:
    void Difference(int32_t D)
    {
        const int32_t length = DifferenceLength(D);
        FLengths.push_back(length);
        FBits.push_back({DifferenceBits(D, length), length});
    }
    void Append(TBytes& Out, int32_t TableLength) const
    {
        std::vector<int32_t> lengths = FLengths;
        lengths.resize(static_cast<size_t>(TableLength), 0);
        for (size_t i = 0; i < lengths.size(); i += 2)
            Out.push_back(static_cast<uint8_t>(lengths[i] | (i + 1 < lengths.size() ? lengths[i + 1] : 0) << 4));
        // How many words the reader takes: one to prime, two whenever it lacks bits.
        int32_t held = TableLength % 8 == 4 ? 16 : 0;
        size_t words = TableLength % 8 == 4 ? 1 : 0;
        uint64_t stream = 0;
        int32_t streamBits = 0;
        std::vector<uint32_t> out;
        const auto flush = [&](bool All) {
            while (streamBits >= 16 || (All && streamBits > 0)) {
                out.push_back(static_cast<uint32_t>(stream & 0xFFFF));
                stream >>= 16;
                streamBits = std::max(0, streamBits - 16);
            }
        };
        for (const auto& [bits, length] : FBits) {
            if (held < length) {
                held += 32;
                words += 2;
            }
            held -= length;
            stream |= uint64_t{bits} << streamBits;
            streamBits += length;
            flush(false);
        }
        flush(true);
        out.resize(words, 0);
        for (uint32_t w : out) {
            Out.push_back(static_cast<uint8_t>(w >> 8));
            Out.push_back(static_cast<uint8_t>(w));
        }
    }

private:
    std::vector<int32_t> FLengths;
    std::vector<std::pair<uint32_t, int32_t>> FBits;
};

uint32_t Known(int32_t Row, int32_t Col)
{
    return static_cast<uint32_t>(Row * 977 + Col * 61 + (Row * Col) % 13) % 4096;
}

TEST(CameraRawKodak, BitLengthGroupsCodedAndStoredDecodeToTheirSamples)
{
    // 300 columns: groups of 256 and 44 (44 is 4 past a multiple of 8, so that group is primed). The second
    // group of row 1 is stored uncoded; its first sample's high nibble reads as a length above 12.
    constexpr int32_t kWidth = 300, kHeight = 2;
    const auto sample = [](int32_t r, int32_t c) { return r == 1 && c == 256 ? 0xE12u : Known(r, c); };
    TBytes file;
    for (int32_t r = 0; r < kHeight; ++r)
        for (int32_t col = 0; col < kWidth; col += 256) {
            const int32_t count = std::min(256, kWidth - col);
            if (r == 1 && col == 256) {
                for (int32_t at = 0; at < count; at += 8) {
                    std::array<uint32_t, 8> s{};
                    for (int32_t k = 0; k < 8; ++k)
                        s[static_cast<size_t>(k)] = at + k < count ? sample(r, col + at + k) : 0;
                    const std::array<uint32_t, 6> w = {(s[0] >> 8) << 12 | s[2],      (s[1] >> 8) << 12 | s[3],
                                                       (s[0] >> 4 & 15) << 12 | s[4], (s[1] >> 4 & 15) << 12 | s[5],
                                                       (s[0] & 15) << 12 | s[6],      (s[1] & 15) << 12 | s[7]};
                    for (uint32_t v : w) {
                        file.push_back(static_cast<uint8_t>(v >> 8));
                        file.push_back(static_cast<uint8_t>(v));
                    }
                }
                continue;
            }
            TKodakGroupWriter g;
            std::array<int32_t, 2> running{};
            for (int32_t i = 0; i < count; ++i) {
                const auto v = static_cast<int32_t>(sample(r, col + i));
                g.Difference(v - running[static_cast<size_t>(i & 1)]);
                running[static_cast<size_t>(i & 1)] = v;
            }
            g.Append(file, count);
        }
    const TLoad load(file, kodak_bitlength_load_raw, [](TCVRawState& s) {
        s.Height = kHeight;
        s.Width = kWidth;
        s.FilterPattern = 0x61616161;
    });
    int32_t wrong = 0;
    for (int32_t r = 0; r < kHeight; ++r)
        for (int32_t c = 0; c < kWidth; ++c)
            wrong += load.Sample(r, c) != sample(r, c) << 2;
    EXPECT_EQ(wrong, 0);
}

TEST(CameraRawKodak, YCbCrCellsBecomeFullColourPixels)
{
    // 4 x 132 pixels: two blocks of 128 and 4 columns; chroma that drives a channel to 0 or below leaves it.
    constexpr int32_t kWidth = 132, kHeight = 4;
    struct TCell
    {
        std::array<int32_t, 4> Y; // upper left, upper right, lower left, lower right
        int32_t Cb, Cr;
    };
    const auto cell = [](int32_t row, int32_t col) {
        const int32_t base = 300 + row * 40 + col * 9;
        return TCell{{base, base + 17, base + 5, base - 11}, (col % 7) * 30 - 90, row == 2 ? -base - 40 : 25};
    };
    TBytes file;
    for (int32_t row = 0; row < kHeight; row += 2)
        for (int32_t block = 0; block < kWidth; block += 128) {
            TKodakGroupWriter g;
            int32_t upper = 0, lower = 0, cb = 0, cr = 0;
            for (int32_t col = block; col < std::min(kWidth, block + 128); col += 2) {
                const TCell c = cell(row, col);
                for (int32_t d :
                     {c.Y[0] - upper, c.Y[1] - c.Y[0], c.Y[2] - lower, c.Y[3] - c.Y[2], c.Cb - cb, c.Cr - cr})
                    g.Difference(d);
                upper = c.Y[1];
                lower = c.Y[3];
                cb = c.Cb;
                cr = c.Cr;
            }
            g.Append(file, std::min(384, ((kWidth - block) * 3 + 3) & ~3));
        }
    // The loader over the bare data, and a whole Kodak TIFF of a model no row names, whose compression (65000, and
    // a Kodak compression other than the bit-length one) chooses the loader.
    const TLoad load(file, kodak_ycbcr_load_raw, [](TCVRawState& s) {
        s.Height = kHeight;
        s.Width = kWidth;
        s.FilterPattern = 0;
    });
    TBytes tiff = MakeCameraTIFF({"Kodak", "DCS Q", kWidth, kHeight, 65000, file.size(), /*KodakCompression=*/65000});
    std::copy(file.begin(), file.end(), tiff.begin() + kTiffCameraData);
    const TSensorRead whole = ReadSensor(tiff);
    ASSERT_TRUE(whole.Read);
    ASSERT_EQ(whole.Sensor.Width, kWidth);
    ASSERT_EQ(whole.Sensor.Height, kHeight);
    EXPECT_EQ(whole.Sensor.FilterPattern, 0u);
    int32_t wrong = 0, wrongWhole = 0;
    for (int32_t row = 0; row < kHeight; row += 2)
        for (int32_t col = 0; col < kWidth; col += 2) {
            const TCell c = cell(row, col);
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t y = c.Y[static_cast<size_t>(k)];
                const std::array<int32_t, 3> rgb = {y + c.Cr, y, y + c.Cb};
                for (int32_t ch = 0; ch < 3; ++ch) {
                    const int32_t v = rgb[static_cast<size_t>(ch)];
                    const uint32_t want = v > 0 ? static_cast<uint32_t>(std::min(v, 4095)) << 2 : 0;
                    wrong += load.Channel(row + k / 2, col + k % 2, ch) != want;
                    wrongWhole += whole.Channel(row + k / 2, col + k % 2, ch) != want;
                }
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongWhole, 0);
}

// JPEG-coded pictures ------------------------------------------------------------------------------------------

TSetup Dc120(int32_t Height, int32_t Width)
{
    return [=](TCVRawState& s) {
        s.Height = Height;
        s.Width = Width;
        s.FilterPattern = 0x16161616;
    };
}

TEST(CameraRawKodak, JpegCodedPicturePlacesItsGreensAndSummedRedsAndBlues)
{
    if (!ToolInstalled("cjpeg") || !ToolInstalled("djpeg"))
        GTEST_SKIP() << "cjpeg and djpeg are not installed (Debian package libjpeg-turbo-progs)";
    constexpr int32_t kWidth = 48, kHeight = 64;
    const TScratchFolder folder;
    const TJpegPicture p = MakeSwappedJpeg(folder, kWidth, kHeight / 2);
    const TLoad load(p.Swapped, kodak_ycc_jpeg_load_raw, Dc120(kHeight, kWidth));
    const auto rgb = [&](int32_t y, int32_t x, int32_t c) -> uint32_t {
        return p.Rgb[(static_cast<size_t>(y) * kWidth + x) * 3 + c];
    };
    int32_t wrong = 0;
    for (int32_t y = 0; y < kHeight / 2; ++y)
        for (int32_t x = 0; x < kWidth; x += 2) {
            wrong += load.Sample(2 * y, x) != rgb(y, x, 1) << 6;
            wrong += load.Sample(2 * y + 1, x + 1) != rgb(y, x + 1, 1) << 6;
            wrong += load.Sample(2 * y, x + 1) != (rgb(y, x, 0) + rgb(y, x + 1, 0)) << 5;
            wrong += load.Sample(2 * y + 1, x) != (rgb(y, x, 2) + rgb(y, x + 1, 2)) << 5;
        }
    EXPECT_EQ(wrong, 0);

    // Cut inside the picture data: the library is handed an end-of-image marker and the load is marked cut short;
    // the rows decoded before the cut are the file's.
    const size_t cutAt = (p.ScanStart + (p.Swapped.size() - p.ScanStart) / 2) & ~size_t{1};
    const TBytes cut(p.Swapped.begin(), p.Swapped.begin() + static_cast<std::ptrdiff_t>(cutAt));
    const TLoad partial(cut, kodak_ycc_jpeg_load_raw, Dc120(kHeight, kWidth));
    EXPECT_TRUE(partial.State->CutShort);
    EXPECT_TRUE(partial.Aborted);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t x = 0; x < kWidth; ++x)
            EXPECT_EQ(partial.Sample(r, x), load.Sample(r, x)) << r << ", " << x;
    const auto differing = [&](int32_t Row) {
        int32_t n = 0;
        for (int32_t x = 0; x < kWidth; ++x)
            n += partial.Sample(Row, x) != load.Sample(Row, x);
        return n;
    };
    EXPECT_GT(differing(kHeight - 1) + differing(kHeight - 2), 0); // the rows past the cut are not the picture's
}

TEST(CameraRawKodak, JpegOfTheWrongSizeIsRefused)
{
    if (!ToolInstalled("cjpeg") || !ToolInstalled("djpeg"))
        GTEST_SKIP() << "cjpeg and djpeg are not installed (Debian package libjpeg-turbo-progs)";
    const TScratchFolder folder;
    const TJpegPicture p = MakeSwappedJpeg(folder, 20, 6);
    for (const auto& [height, width] : {std::pair{14, 20}, std::pair{12, 22}}) {
        try {
            const TLoad load(p.Swapped, kodak_ycc_jpeg_load_raw, Dc120(height, width));
            ADD_FAILURE() << "no exception for " << height << " x " << width;
        } catch (const ECVCameraRawError& e) {
            EXPECT_EQ(e.Message(), ": incorrect JPEG dimensions");
        }
    }
    // Data that is no JPEG at all ends the load through the same exception.
    EXPECT_THROW(TLoad(TBytes(64, 0x42), kodak_ycc_jpeg_load_raw, Dc120(12, 20)), ECVCameraRawError);
}

} // namespace
} // namespace qm::test::camera_raw_kodak_test

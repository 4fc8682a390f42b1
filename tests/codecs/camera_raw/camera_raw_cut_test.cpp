// Files cut short: every sensor-data loader reads its whole file without a mark, and the same file cut a few
// rows into its sensor data fails, marked cut short, through the abort flag. The table has a row for each loader
// camera_raw_internal.h declares, so that a loader added without one fails here. Through the reader and its
// sensor entry, a cut file of each container is developed from the rows it holds and raises ": file cut short"
// with the abort flag set.
#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_internal.h"
#include "codecs/compression/lossless_jpeg.h"

#include "camera_raw_builder.h"
#include "camera_raw_encoders.h"
#include "camera_raw_load.h"
#include "camera_raw_swapped_jpeg.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace qm::test::camera_raw_cut_test {
namespace {

using namespace qm::test::camera_raw;
using namespace qm::camera_raw;
using TBytes = std::vector<uint8_t>;

// A loader, the camera it runs for, a whole file of its data, and how many bytes of it the cut file keeps: the
// data's start and a few of its rows, or part of its coded stream.
struct TCutCase
{
    std::string Loader;
    TLoadRaw Load = nullptr;
    TSetup Setup;
    TBytes File;
    size_t Keep = 0;
};

// Rows of RowBytes bytes after Start bytes, each byte a value of its position that 0 and 0xFF rarely are.
TBytes StoredRows(size_t Start, size_t RowBytes, size_t Rows)
{
    TBytes file(Start + RowBytes * Rows, 0);
    for (size_t i = Start; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i * 37 % 251 + 1);
    return file;
}

TSetup Sensor(int32_t Height, int32_t Width, int32_t RawWidth = 0, TSetup More = {})
{
    return [=](TCVRawState& s) {
        s.Height = s.RawHeight = Height;
        s.Width = Width;
        s.RawWidth = RawWidth != 0 ? RawWidth : Width;
        s.FilterPattern = 0x94949494;
        if (More)
            More(s);
    };
}

// A loader of stored rows: Rows rows of RowBytes after Start, cut after two of them.
TCutCase Rowed(std::string Loader, TLoadRaw Load, TSetup Setup, size_t Start, size_t RowBytes, size_t Rows)
{
    return {std::move(Loader), Load, std::move(Setup), StoredRows(Start, RowBytes, Rows), Start + 2 * RowBytes};
}

// A 45-degree sensor's fixed rows, from DataOffset 64 and the loader's skip; the picture is a corner of it.
TCutCase DiagonalRows(std::string Loader, TLoadRaw Load, size_t Skip, size_t Samples, size_t Rows)
{
    return Rowed(std::move(Loader), Load, Sensor(8, 8, 0, [](TCVRawState& s) { s.DataOffset = 64; }), 64 + Skip,
                 Samples * 2, Rows);
}

// Kodak tokens: literal steps only, Groups row groups of a 16-column picture.
TBytes KodakTokens(int32_t Groups)
{
    TTokenWriter w;
    for (int32_t g = 0; g < Groups; ++g) {
        w.Bits(16, 6).Bits(16, 6).Bits(16, 6);
        for (int32_t pass = 0; pass < 4; ++pass) {
            int32_t tree = 1;
            for (int32_t step = 0; step < 4; ++step) {
                w.Token(tree, 8);
                tree = 8;
                for (int32_t k = 0; k < 4; ++k)
                    w.Bits(static_cast<uint32_t>(g * 5 + pass * 3 + step + k) % 64, 6);
            }
        }
    }
    return w.Out.Finish();
}

std::vector<uint16_t> RampSamples(size_t Count, uint32_t Modulo)
{
    std::vector<uint16_t> samples(Count);
    for (size_t i = 0; i < Count; ++i)
        samples[i] = static_cast<uint16_t>((i * 7 + 3) % Modulo);
    return samples;
}

std::vector<TCutCase> CutCases()
{
    std::vector<TCutCase> cases = {
        Rowed("packed10_canon600_load_raw", packed10_canon600_load_raw, Sensor(4, 16), 0, 1120, 4),
        Rowed("packed10_canona5_load_raw", packed10_canona5_load_raw, Sensor(4, 16, 24), 0, 30, 4),
        Rowed("bits10_e950_load_raw", bits10_e950_load_raw, Sensor(4, 8), 0, 10 + 28, 4),
        Rowed("bits12_packed_load_raw", bits12_packed_load_raw, Sensor(4, 8, 20), 0, 20, 4),
        Rowed("bits12_nikon_load_raw", bits12_nikon_load_raw,
              Sensor(4, 8, 0, [](TCVRawState& s) { SetText(s.Model, "D100"); }), 0, 12, 4),
        Rowed("eight_bit_load_raw", eight_bit_load_raw, Sensor(4, 8), 0, 8, 4),
        Rowed("packed10_casio_load_raw", packed10_casio_load_raw, Sensor(4, 16), 0, 3232, 4),
        Rowed("nucore_load_raw", nucore_load_raw, Sensor(4, 16, 0, [](TCVRawState& s) { SetText(s.Model, "BMQ"); }), 0,
              32, 4),
        Rowed("reversed16_imacon_load_raw", reversed16_imacon_load_raw, Sensor(3, 6), 49384, 8180, 3),
        Rowed("unpacked_be16_load_raw", unpacked_be16_load_raw, Sensor(4, 8), 0, 16, 4),
        Rowed("unpacked_be_hi12_load_raw", unpacked_be_hi12_load_raw, Sensor(4, 8), 0, 16, 4),
        Rowed("unpacked_be_lo12_load_raw", unpacked_be_lo12_load_raw, Sensor(4, 8), 0, 16, 4),
        Rowed("unpacked_be_lo10_load_raw", unpacked_be_lo10_load_raw, Sensor(4, 8), 0, 16, 4),
        Rowed("unpacked_le_hi12_load_raw", unpacked_le_hi12_load_raw, Sensor(4, 8), 0, 16, 4),
        Rowed("kodak_easy_load_raw", kodak_easy_load_raw,
              Sensor(4, 6, 8,
                     [](TCVRawState& s) {
                         SetText(s.Make, "KODAK");
                         SetText(s.Model, "DC50");
                     }),
              0, 8, 4),
        Rowed("kodak_shifted_load_raw", kodak_shifted_load_raw, Sensor(4, 10), 0, 848, 4),
        // Rollei: four groups of ten bytes hold the 8 x 4 sensor.
        Rowed("bits10_rollei_load_raw", bits10_rollei_load_raw, Sensor(4, 8), 0, 10, 4),
        // Four-row groups of bit lengths above 12 store their samples uncoded: 24 bytes a row of 16.
        {"kodak_bitlength_load_raw", kodak_bitlength_load_raw, Sensor(4, 16), TBytes(4 * 24, 0xFF), 2 * 24},
        // Lengths of 0 code every difference in no bits: a row pair is its 48 lengths.
        {"kodak_ycbcr_load_raw", kodak_ycbcr_load_raw, Sensor(4, 16, 0, [](TCVRawState& s) { s.FilterPattern = 0; }),
         TBytes(2 * 24, 0), 24},
        DiagonalRows("fuji_diag2944_load_raw", fuji_diag2944_load_raw, 141376, 2944, 2144),
        DiagonalRows("fuji_diag1472_load_raw", fuji_diag1472_load_raw, 11824, 1472, 2152),
        DiagonalRows("fuji_diag2048_load_raw", fuji_diag2048_load_raw, 0, 2048, 3080),
        DiagonalRows("fuji_diag_dual_load_raw", fuji_diag_dual_load_raw, 0, 2944, 2168),
    };
    {
        // The even rows at the data's start, the odd ones from the next multiple of 2048 bytes.
        TBytes file = StoredRows(0, 2048 + 24, 1);
        cases.push_back({"bits12_interlaced_load_raw", bits12_interlaced_load_raw, Sensor(4, 8), file, 12});
    }
    {
        // Two even rows, the 424 bytes before the odd ones, two odd rows; cut after the even ones.
        cases.push_back(
            {"packed12_e2100_load_raw", packed12_e2100_load_raw, Sensor(4, 16), StoredRows(0, 4 * 24 + 424, 1), 48});
    }
    {
        // The keys after 8 bytes, a length of 4 and 296 + 4 bytes; the rows 12 bytes past DataOffset (400) and one
        // margin row.
        TRawFile f(true);
        f.Bytes = StoredRows(0, 400 + 12 + 5 * 12, 1);
        f.U32At(8, 4);
        cases.push_back({"phaseone_keyed_load_raw", phaseone_keyed_load_raw,
                         Sensor(4, 4, 6,
                                [](TCVRawState& s) {
                                    s.ByteOrder = kBigEndian;
                                    s.DataOffset = 400;
                                    s.TopMargin = 1;
                                    s.LeftMargin = 1;
                                }),
                         f.Bytes, 400 + 12 + 3 * 12});
    }
    cases.push_back(Rowed("f828_keyed_load_raw", f828_keyed_load_raw,
                          Sensor(4, 3288, 3360, [](TCVRawState& s) { s.LeftMargin = 5; }), 862144, 3360 * 2, 4));
    {
        const TBytes crw = MakeCompressedCRW("Canon Test", RampSamples(16 * 32, 1024), 16, 32, 0, false);
        cases.push_back({"canon_compressed_load_raw", canon_compressed_load_raw,
                         Sensor(32, 16, 16, [](TCVRawState& s) { SetText(s.Make, "Canon"); }), crw, 560});
    }
    {
        // Cut inside the scan: the markers before it are whole.
        const TBytes jpeg = EncodeLosslessJpeg(RampSamples(8 * 8, 4096), 8, 8);
        ljpeg::THeader header;
        EXPECT_TRUE(ljpeg::ReadHeader(jpeg.data(), jpeg.size(), header));
        cases.push_back({"ljpeg_huffman_load_raw", ljpeg_huffman_load_raw, Sensor(8, 8), jpeg,
                         header.Scan.DataStart + (jpeg.size() - header.Scan.DataStart) / 2});
    }
    {
        const TNikonData data = EncodeNikon(RampSamples(8 * 8, 16), 8, 8, RampSamples(16, 4096), {1, 2, 3, 4}, true);
        TRawFile f(true);
        f.BytesAt(16, data.Curve).BytesAt(256, data.Coded);
        cases.push_back({"nikon_compressed_load_raw", nikon_compressed_load_raw,
                         Sensor(8, 8, 0,
                                [](TCVRawState& s) {
                                    s.ByteOrder = kBigEndian;
                                    s.CurveOffset = 16;
                                    s.DataOffset = 256;
                                }),
                         f.Bytes, 256 + data.Coded.size() / 3});
    }
    {
        std::vector<uint8_t> indices(8 * 8 * 3);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint8_t>(i % 3 == 0 ? 1 : i % 5);
        const TBytes x3f = MakeFoveonX3F("SD9", indices, 8, 8);
        cases.push_back({"foveon_huffman_load_raw", foveon_huffman_load_raw,
                         Sensor(8, 8, 0, [](TCVRawState& s) { s.FilterPattern = 0; }), x3f, 260 + 6144 + 24});
    }
    {
        const TBytes tokens = KodakTokens(2);
        cases.push_back({"kodak_token_load_raw", kodak_token_load_raw,
                         Sensor(8, 16, 0,
                                [](TCVRawState& s) {
                                    s.FilterPattern = 0x16161616;
                                    SetText(s.Model, "DC50");
                                }),
                         tokens, tokens.size() / 3});
    }
    return cases;
}

// The loaders camera_raw_internal.h declares.
std::set<std::string> DeclaredLoaders()
{
    std::ifstream in(SourceDir() + "/codecs/camera_raw/camera_raw_internal.h");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::regex declaration(R"(void (\w+_load_raw)\(TCVRawState& State\);)");
    std::set<std::string> names;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), declaration); m != std::sregex_iterator(); ++m)
        names.insert((*m)[1]);
    return names;
}

void ExpectWholeAndCut(const TCutCase& c)
{
    SCOPED_TRACE(c.Loader);
    ASSERT_LT(c.Keep, c.File.size());
    const TLoad whole(c.File, c.Load, c.Setup);
    EXPECT_FALSE(whole.Aborted);
    EXPECT_FALSE(whole.State->CutShort);
    const TLoad cut(TBytes(c.File.begin(), c.File.begin() + static_cast<std::ptrdiff_t>(c.Keep)), c.Load, c.Setup);
    EXPECT_TRUE(cut.State->CutShort);
    EXPECT_TRUE(cut.State->LoadAbandoned);
    EXPECT_TRUE(cut.Aborted);
}

TEST(CameraRawCut, EveryLoaderFailsAFileCutInsideItsSensorData)
{
    std::vector<TCutCase> cases = CutCases();
    const TScratchFolder folder;
    if (ToolInstalled("cjpeg") && ToolInstalled("djpeg")) {
        // The DC120's JPEG-coded picture (16 x 8 as two rows of 8 pixel pairs a line), cut inside its scan.
        const TJpegPicture p = MakeSwappedJpeg(folder, 16, 4);
        cases.push_back({"kodak_ycc_jpeg_load_raw", kodak_ycc_jpeg_load_raw,
                         Sensor(8, 16, 0, [](TCVRawState& s) { s.FilterPattern = 0x16161616; }), p.Swapped,
                         (p.ScanStart + (p.Swapped.size() - p.ScanStart) / 3) & ~size_t{1}});
    } else {
        cases.push_back({"kodak_ycc_jpeg_load_raw", nullptr, {}, {}, 0}); // no picture to cut without the tools
    }
    std::set<std::string> rows;
    for (const TCutCase& c : cases) {
        rows.insert(c.Loader);
        if (c.Load != nullptr)
            ExpectWholeAndCut(c);
    }
    EXPECT_EQ(rows, DeclaredLoaders());
}

// Through the reader -----------------------------------------------------------------------------------------------

// The known sample of stored row I, column C, within Bits bits.
uint32_t CutSample(int32_t I, int32_t C, int32_t Bits)
{
    return static_cast<uint32_t>(I * 131 + C * 29 + (I * C) % 7 + 1) % (1u << Bits);
}

// Rows x Samples 16-bit samples.
TBytes Samples16(int32_t Rows, int32_t Samples, int32_t Bits, bool BigEndian)
{
    TBytes out;
    out.reserve(static_cast<size_t>(Rows) * static_cast<size_t>(Samples) * 2);
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c < Samples; ++c) {
            const uint32_t v = CutSample(r, c, Bits);
            out.push_back(static_cast<uint8_t>(BigEndian ? v >> 8 : v));
            out.push_back(static_cast<uint8_t>(BigEndian ? v : v >> 8));
        }
    return out;
}

// A container of a camera the reader identifies, cut a few rows into its sensor data (the whole files load in
// the tests of their loaders). Each keeps enough rows for identification's guard against sizes no file of that
// length can hold, which refuses a file cut shorter before any row is read.
struct TContainerCase
{
    const char* Name;
    TBytes File;
};

std::vector<TContainerCase> ContainerCases()
{
    std::vector<TContainerCase> cases;
    constexpr uint32_t kRafData = 2048;
    {
        // The S2Pro's RAF: 45 of its 2144 rows of 2944 big-endian samples, after a skip.
        TRawFile f(true);
        f.Bytes = MakeFujiRAF("FinePixS2Pro", kRafData, kRafData);
        f.BytesAt(kRafData + 141376, Samples16(45, 2944, 12, true));
        cases.push_back({"Fuji S2Pro RAF", f.Bytes});
    }
    {
        // The F700's RAF, read by the dual diagonal loader: 45 of its 2168 rows.
        TRawFile f(true);
        f.Bytes = MakeFujiRAF("FinePix F700", kRafData, kRafData);
        f.BytesAt(kRafData, Samples16(45, 2944, 14, false));
        cases.push_back({"Fuji F700 RAF", f.Bytes});
    }
    {
        // The DSC-F828: 3 of its 2460 rows of 3360 samples at 862144.
        TRawFile f(true);
        f.Bytes = MakeCameraTIFF({"SONY", "DSC-F828", 3360, 2460, 1, 0});
        f.BytesAt(862144, Samples16(3, 3360, 14, true));
        cases.push_back({"Sony DSC-F828", f.Bytes});
    }
    // A Phase One back of a size no row names: 3 of its 40 keyed rows of 64 samples, from 12 bytes in.
    cases.push_back({"Phase One", MakePhaseOne(64, 40, 12 + 3 * 64 * 2)});
    {
        // A Kodak DCS storing 8-bit samples (compression 1): 30 of its 750 rows.
        TRawFile f(true);
        f.Bytes = MakeCameraTIFF({"Kodak", "DCS Q", 1000, 750, 1, 30 * 1000});
        f.BytesAt(kTiffCameraData, StoredRows(0, 1000, 30));
        cases.push_back({"Kodak DCS", f.Bytes});
    }
    return cases;
}

// True when the picture holds a pixel of which Test is true.
bool AnyPixel(TCVBitmap& Picture, const std::function<bool(const TRGB&)>& Test)
{
    for (int32_t y = 0; y < Picture.GetHeight(); ++y)
        for (int32_t x = 0; x < Picture.GetWidth(); ++x)
            if (Test(Picture.GetPixels(x, y)))
                return true;
    return false;
}

TEST(CameraRawCut, AContainerCutInsideItsSensorDataDevelopsWhatItHoldsAndSaysItIsCutShort)
{
    for (const TContainerCase& c : ContainerCases()) {
        SCOPED_TRACE(c.Name);
        TCVMemStream stream(c.File.data(), static_cast<int32_t>(c.File.size()));
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborted{false};
        TProgressRec progress;
        progress.AbortFlag = &aborted;
        TCVBitmap picture;
        picture.Allocate(3, 2, cv24RGB);
        try {
            CVReadCameraRAWStream(&stream, picture, params, progress, false);
            ADD_FAILURE() << "no exception";
        } catch (const ECVCameraRawError& e) {
            EXPECT_EQ(e.Message(), ": file cut short");
        }
        EXPECT_TRUE(aborted);
        // The picture is developed at its full size: the rows the file holds show, the missing ones are black.
        EXPECT_GT(picture.GetWidth(), 3);
        EXPECT_GT(picture.GetHeight(), 2);
        EXPECT_TRUE(AnyPixel(picture, [](const TRGB& p) { return p.r != 0 || p.g != 0 || p.b != 0; }));
        EXPECT_TRUE(AnyPixel(picture, [](const TRGB& p) { return p.r == 0 && p.g == 0 && p.b == 0; }));
        // The sensor entry hands on the same rows and fails the same way.
        stream.SetPosition(0);
        std::atomic<bool> sensorAborted{false};
        progress.AbortFlag = &sensorAborted;
        TCVRawSensor sensor;
        EXPECT_THROW(CVReadCameraRAWSensor(&stream, params, progress, sensor), ECVCameraRawError);
        EXPECT_TRUE(sensorAborted);
        EXPECT_TRUE(std::any_of(sensor.Samples.begin(), sensor.Samples.end(), [](uint16_t v) { return v != 0; }));
        EXPECT_EQ(sensor.Samples.size(), static_cast<size_t>(sensor.Width) * static_cast<size_t>(sensor.Height) * 4);
    }
}

} // namespace
} // namespace qm::test::camera_raw_cut_test

// Remakes the camera RAW sample files from the container builder and the encoders of the tests:
// tests/data/camera_raw/canon.crw and the seeds of fuzz/corpus/camera_raw/ (each a control byte, then the file). The
// JPEG pictures embedded in the CRW heaps are tests/data/camera_raw/small.jpg and large.jpg (see MAKE.txt there).
//
//   cmake --build --preset sanitize --target make_camera_raw_samples
//   build/sanitize/tools/make_camera_raw_samples .
#include "tests/codecs/camera_raw/camera_raw_builder.h"
#include "tests/codecs/camera_raw/camera_raw_encoders.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace qm::test::camera_raw;
using TBytes = std::vector<uint8_t>;

TBytes ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

bool WriteFile(const std::string& Path, const TBytes& Bytes)
{
    std::ofstream out(Path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    return out.good();
}

// The fuzz target's control byte: bit 0 preview, bit 1 half size, bit 2 the embedded thumbnail, bit 3 48-bit.
TBytes Seed(uint8_t Flags, const TBytes& File)
{
    TBytes seed{Flags};
    seed.insert(seed.end(), File.begin(), File.end());
    return seed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <source folder>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const std::string data = root + "/tests/data/camera_raw/";
    const std::string corpus = root + "/fuzz/corpus/camera_raw/";
    const TBytes small = ReadFile(data + "small.jpg");
    const TBytes large = ReadFile(data + "large.jpg");
    if (small.empty() || large.empty()) {
        std::fprintf(stderr, "missing %ssmall.jpg or large.jpg\n", data.c_str());
        return 1;
    }
    const TBytes pictures = MakeCRWWithPictures(small, large);
    const TBytes selfContaining = MakeSelfContainingCRW(
        TCiffHeap().Add(0x2007, small).Add(0x080A, MakeModel("Canon", "EOS D60")).Add(0x1031, SensorSize(16, 12)));
    // Files cut a few rows into their sensor data, each keeping enough for identification's size guard.
    TRawFile cutRaf(true);
    cutRaf.Bytes = MakeFujiRAF("FinePix F700", 2048, 2048 + 45 * 2944 * 2);
    for (size_t i = 2048; i < cutRaf.Bytes.size(); ++i)
        cutRaf.Bytes[i] = static_cast<uint8_t>(i * 37 % 251);
    const std::vector<std::pair<std::string, TBytes>> files = {
        {data + "canon.crw", pictures},
        {corpus + "crw_pictures", Seed(0, pictures)},
        {corpus + "crw_thumbnail", Seed(4, pictures)},
        {corpus + "crw_half_wide", Seed(2 | 8, MakeCanonCRW("Canon EOS D60", 21, 15))},
        {corpus + "crw_self_containing", Seed(0, selfContaining)},
        {corpus + "tiff_canon", Seed(0, MakeCanonTIFF("Canon EOS D60"))},
        {corpus + "tiff_nikon_preview", Seed(1, MakeNikonTIFF("NIKON D70", 34713))},
        {corpus + "tiff_looped", Seed(0, MakeLoopedTIFF())},
        {corpus + "tiff_shared_sub_directory_list", Seed(0, MakeSharedSubDirectoryListTIFF(200, 400))},
        {corpus + "crw_shared_text",
         Seed(0, MakeSharedBlockCRW(TBytes(1024, 'x'), 0x080B, 200, 0x0805, TextBytes("the last text")))},
        {corpus + "crw_shared_picture", Seed(0, MakeSharedBlockCRW(JpegStartOnly(1024), 0x2007, 200, 0x2007, small))},
        // The camera table and the sizes of headerless files.
        {corpus + "headerless_dc20_small", Seed(0, TBytes(62464, 0))},
        {corpus + "headerless_dc20_large", Seed(8, TBytes(124928, 0))},
        {corpus + "headerless_left_out", Seed(0, TBytes(787456, 0))},
        {corpus + "crw_width_row", Seed(1, MakeCanonCRW("Canon PowerShot G1", 2144, 1560))},
        {corpus + "mrw_minolta_row", Seed(2, MakeMinoltaMRW("DiMAGE A1", 80, 60, 2000))},
        {corpus + "tiff_kodak_luma_chroma", Seed(0, MakeCameraTIFF({"Kodak", "DCS Q", 101, 75, 65000, 2000, 6}))},
        {corpus + "x3f_half_height", Seed(1, MakeFoveon("SD10", 2304, 763, 60000))},
        {corpus + "phase_one_back", Seed(1, MakePhaseOne(3108, 2060, 200000))},
        {corpus + "cut_raf_f700", Seed(0, cutRaf.Bytes)},
        {corpus + "cut_kodak_dcs", Seed(8, MakeCameraTIFF({"Kodak", "DCS Q", 1000, 750, 1, 30 * 1000}))},
        {corpus + "cut_phase_one", Seed(0, MakePhaseOne(64, 40, 12 + 3 * 64 * 2))},
    };
    for (const auto& [path, bytes] : files) {
        if (!WriteFile(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

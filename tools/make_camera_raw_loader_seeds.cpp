// Remakes the seeds of fuzz/corpus/camera_raw_loaders/ from the tests' sensor-data encoders: each is the control
// byte of fuzz_camera_raw_loaders (the loader and its variant) followed by data that loader decodes in full for
// the camera the target describes, or rows of any bytes for the loaders that read every byte as samples.
//
//   cmake --build --preset sanitize --target make_camera_raw_loader_seeds
//   build/sanitize/tools/make_camera_raw_loader_seeds .
#include "tests/codecs/camera_raw/camera_raw_encoders.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qm::test::camera_raw;
using TBytes = std::vector<uint8_t>;

std::vector<uint16_t> Samples(size_t Count, uint32_t Limit)
{
    std::vector<uint16_t> samples(Count);
    uint32_t state = 12345;
    for (uint16_t& s : samples) {
        state = state * 1103515245u + 12345u;
        s = static_cast<uint16_t>((state >> 8) % Limit);
    }
    return samples;
}

bool WriteSeed(const std::string& Folder, const std::string& Name, uint8_t Control, const TBytes& Data)
{
    std::ofstream out(Folder + "/fuzz/corpus/camera_raw_loaders/" + Name, std::ios::binary);
    out.put(static_cast<char>(Control));
    out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
    return out.good();
}

TBytes NikonSeed()
{
    std::vector<uint16_t> curve(27);
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<uint16_t>(i * 150);
    const TNikonData data = EncodeNikon(Samples(40 * 16, 27), 40, 16, curve, {3, 9, 20, 1}, true);
    TRawFile f(true);
    f.BytesAt(0, data.Curve).BytesAt(64, data.Coded);
    return f.Bytes;
}

TBytes TokenSeed()
{
    // Two bands of 4 rows, 32 columns: each pass a run of predicted steps, then literals.
    TTokenWriter w;
    for (int32_t band = 0; band < 2; ++band) {
        w.Bits(20, 6).Bits(24, 6).Bits(28, 6);
        for (int32_t pass = 0; pass < 4; ++pass) {
            w.Token(1, 0).Token(9, 3);
            for (int32_t k = 0; k < 8; ++k)
                w.Token(10, k % 3 == 0 ? 2 : 0);
            w.Token(0, 8);
            for (int32_t k = 0; k < 4; ++k)
                w.Bits(static_cast<uint32_t>(k * 9 + 5), 6);
            w.Token(8, 8);
            for (int32_t k = 0; k < 4; ++k)
                w.Bits(static_cast<uint32_t>(k * 7 + 11), 6);
            w.Token(8, 1).Token(11, 3).Token(11, -3).Token(11, 3).Token(11, 3);
            w.Token(1, 2).Token(12, 17).Token(12, -5).Token(12, 5).Token(12, -17);
        }
    }
    return w.Out.Finish();
}

std::vector<uint8_t> Bytes(size_t Count)
{
    std::vector<uint8_t> bytes;
    for (uint16_t s : Samples(Count, 256))
        bytes.push_back(static_cast<uint8_t>(s));
    return bytes;
}

// A seed of one of the loaders the fuzz target reaches through control value 7: its index in the target's list,
// then the data.
bool WriteOtherSeed(const std::string& Folder, const std::string& Name, uint8_t Index, bool Variant, TBytes Data)
{
    Data.insert(Data.begin(), Index);
    return WriteSeed(Folder, Name, static_cast<uint8_t>(7 | (Variant ? 16 : 0)), Data);
}

// The packed and coded loaders read any bytes as samples: each seed holds the rows its camera reads.
bool WriteOtherSeeds(const std::string& Root)
{
    struct TOther
    {
        const char* Name;
        uint8_t Index;
        bool Variant;
        size_t Bytes;
    };
    constexpr TOther kSeeds[] = {
        {"canon600", 0, false, 8 * 1120},      {"canona5", 1, false, 8 * 30},
        {"nikon_e", 2, true, 8 * 36},          {"nikon_padded", 2, false, 12 * 40},
        {"e2100", 3, false, 8 * 24 + 424},     {"rollei", 5, false, 24 * 12 * 10 / 8},
        {"interlaced", 7, false, 2048 + 96},   {"casio", 9, false, 8 * 3232},
        {"unpacked_be16", 12, false, 10 * 48}, {"phaseone", 21, true, 1200},
        {"kodak_easy", 23, false, 8 * 24},     {"kodak_bitlength", 24, true, 2 * 600},
        {"kodak_ycbcr", 25, true, 4 * 300},    {"kodak_shifted", 26, false, 8 * 848},
    };
    bool ok = true;
    for (const TOther& seed : kSeeds)
        ok &= WriteOtherSeed(Root, seed.Name, seed.Index, seed.Variant, Bytes(seed.Bytes));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string root = argc > 1 ? argv[1] : ".";
    bool ok = true;
    ok &= WriteSeed(root, "crw_low_bits", 0, MakeCompressedCRW("Canon Seed", Samples(72 * 24, 4096), 72, 24, 0, true));
    ok &=
        WriteSeed(root, "crw_set2_half", 8, MakeCompressedCRW("Canon Seed", Samples(72 * 24, 1024), 72, 24, 2, false));
    ok &= WriteSeed(root, "ljpeg", 1, EncodeLosslessJpeg(Samples(40 * 16, 4096), 40, 16));
    ok &= WriteSeed(root, "ljpeg_sliced", 1 | 16, EncodeLosslessJpeg(Samples(5108 * 4, 4096), 5108, 4));
    ok &= WriteSeed(root, "nikon", 2, NikonSeed());
    std::vector<uint8_t> layers(16 * 12 * 3);
    for (size_t i = 0; i < layers.size(); ++i)
        layers[i] = static_cast<uint8_t>((i * 7) % 16);
    ok &= WriteSeed(root, "foveon", 3, MakeFoveonX3F("SD9", layers, 16, 12));
    ok &= WriteSeed(root, "kodak_tokens", 4, TokenSeed());
    ok &= WriteOtherSeeds(root);
    if (!ok)
        std::fprintf(stderr, "cannot write the seeds under %s/fuzz/corpus/camera_raw_loaders\n", root.c_str());
    return ok ? 0 : 1;
}

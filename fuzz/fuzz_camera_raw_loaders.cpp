// Fuzzes the sensor-data loaders with arbitrary sensor data behind a fixed camera description: none may crash,
// hang or read outside the stream; a loader fails only through its exceptions or the abort flag, and leaves the
// working picture its size.
//
// Input: byte 0 chooses the loader (bits 0-2: CRW, lossless JPEG, compressed Nikon, three-layer, Kodak tokens, or
// with 7 one of the other loaders, which byte 1 names) and its variant (bit 3: half size; bit 4: the CRW's
// 2672-wide sensor, the sliced lossless-JPEG layout, the DC40's literals, or the other loaders' second camera;
// bit 5: a Kodak file's tone curve); the rest is the file. The seeds are written by
// tools/make_camera_raw_loader_seeds.cpp.
#include <cstdint>
#include <iterator>

#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_internal.h"
#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace qm::camera_raw;

constexpr TLoadRaw kLoaders[] = {canon_compressed_load_raw, ljpeg_huffman_load_raw, nikon_compressed_load_raw,
                                 foveon_huffman_load_raw, kodak_token_load_raw};

void SetPicture(TCVRawState& S, int32_t RawWidth, int32_t RawHeight, int32_t Top, int32_t Left, int32_t Width,
                int32_t Height)
{
    S.RawWidth = RawWidth;
    S.RawHeight = RawHeight;
    S.TopMargin = Top;
    S.LeftMargin = Left;
    S.Width = Width;
    S.Height = Height;
}

// The camera each loader is run for, as identification would describe it.
void Describe(TCVRawState& S, uint32_t Loader, bool Variant, bool Curve)
{
    S.FilterPattern = 0x94949494;
    switch (Loader) {
    case 0:
        SetText(S.Make, "Canon");
        if (Variant)
            SetPicture(S, 2672, 16, 2, 40, 2600, 12);
        else
            SetPicture(S, 72, 24, 2, 4, 64, 20);
        break;
    case 1:
        SetText(S.Make, Curve ? "KODAK" : "Canon");
        S.CurveOffset = Curve ? 16 : 0;
        if (Variant)
            SetPicture(S, 5108, 4, 0, 0, 5108, 4);
        else
            SetPicture(S, 40, 16, 0, 4, 32, 16);
        break;
    case 2:
        S.ByteOrder = kBigEndian;
        S.DataOffset = 64;
        SetPicture(S, 40, 16, 0, 2, 36, 16);
        break;
    case 3:
        S.FilterPattern = 0;
        SetPicture(S, 16, 12, 1, 1, 14, 10);
        break;
    default:
        S.FilterPattern = 0x16161616;
        SetText(S.Model, Variant ? "DC40" : "DC50");
        SetPicture(S, 32, 8, 0, 0, 32, 8);
        break;
    }
}

// The other loaders and the cameras they are run for: a small picture inside wider stored rows, with margins,
// and a second camera (Variant) where the loader takes another path for it.
struct TOtherLoader
{
    TLoadRaw Loader;
    void (*Describe)(TCVRawState& S, bool Variant);
};

void Small(TCVRawState& S, bool)
{
    SetPicture(S, 24, 10, 0, 0, 16, 8);
}

void Margins(TCVRawState& S, bool Variant)
{
    SetPicture(S, 24, 12, Variant ? 2 : 0, Variant ? 3 : 1, 16, 8);
}

constexpr TOtherLoader kOtherLoaders[] = {
    {packed10_canon600_load_raw, Small},
    {packed10_canona5_load_raw, Small},
    {bits12_nikon_load_raw,
     [](TCVRawState& S, bool Variant) {
         SetText(S.Model, Variant ? "E4300" : "D100");
         S.TiffCompression = Variant ? 0 : 34713;
         Margins(S, false);
     }},
    {packed12_e2100_load_raw, Small},
    {bits10_e950_load_raw, Small},
    {bits10_rollei_load_raw, Margins},
    {bits12_packed_load_raw, Small},
    {bits12_interlaced_load_raw, Small},
    {eight_bit_load_raw, Small},
    {packed10_casio_load_raw, Small},
    {nucore_load_raw,
     [](TCVRawState& S, bool Variant) {
         SetText(S.Model, "BMQ");
         SetPicture(S, Variant ? 2598 : 16, 4, 0, 0, Variant ? 2598 : 16, 4);
     }},
    {reversed16_imacon_load_raw, Small},
    {unpacked_be16_load_raw, Small},
    {unpacked_be_hi12_load_raw, Small},
    {unpacked_be_lo12_load_raw, Small},
    {unpacked_be_lo10_load_raw, Small},
    {unpacked_le_hi12_load_raw, Small},
    {fuji_diag2944_load_raw, Small},
    {fuji_diag1472_load_raw, Small},
    {fuji_diag2048_load_raw, Small},
    {fuji_diag_dual_load_raw, Small},
    {phaseone_keyed_load_raw, Margins},
    {f828_keyed_load_raw, [](TCVRawState& S, bool Variant) { SetPicture(S, Variant ? 3344 : 3360, 2, 0, 5, 3288, 2); }},
    {kodak_easy_load_raw,
     [](TCVRawState& S, bool Variant) {
         SetText(S.Make, "KODAK");
         SetText(S.Model, Variant ? "DC20" : "DC50");
         Margins(S, false);
     }},
    {kodak_bitlength_load_raw,
     [](TCVRawState& S, bool Variant) { SetPicture(S, 300, 2, 0, 0, Variant ? 300 : 20, 2); }},
    {kodak_ycbcr_load_raw,
     [](TCVRawState& S, bool Variant) {
         S.FilterPattern = 0;
         SetPicture(S, 132, 4, 0, 0, Variant ? 132 : 16, 4);
     }},
    {kodak_shifted_load_raw, Small},
    {kodak_ycc_jpeg_load_raw, [](TCVRawState& S, bool) { SetPicture(S, 16, 8, 0, 0, 16, 8); }},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    const uint8_t control = data[0];
    const bool other = (control & 7u) == 7;
    if (other && size < 2)
        return 0;
    const uint32_t loader = other ? data[1] % std::size(kOtherLoaders) : (control & 7u) % 5;
    const size_t skip = other ? 2 : 1;
    data += skip;
    size -= skip;
    TCVMemStream stream(data, static_cast<int32_t>(size));
    auto state = MakeRawState();
    TCVRawState& s = *state;
    qm::fuzz::TFlaggedProgress progress;
    s.Progress = progress;
    s.Stream = &stream;
    s.StreamSize = static_cast<int64_t>(size);
    s.FilterPattern = 0x94949494;
    if (other)
        kOtherLoaders[loader].Describe(s, (control & 16) != 0);
    else
        Describe(s, loader, (control & 16) != 0, (control & 32) != 0);
    s.Shrink = (control & 8) != 0 && s.FilterPattern != 0 ? 1 : 0;
    s.WorkHeight = (s.Height + s.Shrink) >> s.Shrink;
    s.WorkWidth = (s.Width + s.Shrink) >> s.Shrink;
    const size_t samples = static_cast<size_t>(s.WorkHeight) * static_cast<size_t>(s.WorkWidth) * 4;
    s.Image.assign(samples, 0);
    SeekTo(s, s.DataOffset);
    try {
        (other ? kOtherLoaders[loader].Loader : kLoaders[loader])(s);
    } catch (const ECVCameraRawError&) {
        return 0; // a table overflow or a buffer the machine cannot give: the caller's to catch
    }
    qm::fuzz::Require(s.Image.size() == samples);
    qm::fuzz::Require(stream.GetPosition() >= 0 && stream.GetPosition() <= static_cast<int64_t>(size));
    qm::fuzz::Require(s.LoadAbandoned == progress.Aborting.load());
    return 0;
}

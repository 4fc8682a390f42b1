// Fuzzes the Huffman-coded sensor-data loaders with arbitrary sensor data behind a fixed camera description: none
// may crash, hang or read outside the stream; a loader fails only through its exceptions or the abort flag, and
// leaves the working picture its size.
//
// Input: byte 0 chooses the loader (bits 0-2: CRW, lossless JPEG, compressed Nikon, three-layer, Kodak tokens) and
// its variant (bit 3: half size; bit 4: the CRW's 2672-wide sensor, the sliced lossless-JPEG layout, the DC40's
// literals; bit 5: a Kodak file's tone curve); the rest is the file. The seeds are written by
// tools/make_camera_raw_loader_seeds.cpp.
#include <cstdint>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    const uint8_t control = data[0];
    const uint32_t loader = (control & 7u) % 5;
    TCVMemStream stream(data + 1, static_cast<int32_t>(size - 1));
    auto state = MakeRawState();
    TCVRawState& s = *state;
    qm::fuzz::TFlaggedProgress progress;
    s.Progress = progress;
    s.Stream = &stream;
    s.StreamSize = static_cast<int64_t>(size - 1);
    Describe(s, loader, (control & 16) != 0, (control & 32) != 0);
    s.Shrink = (control & 8) != 0 && s.FilterPattern != 0 ? 1 : 0;
    s.WorkHeight = (s.Height + s.Shrink) >> s.Shrink;
    s.WorkWidth = (s.Width + s.Shrink) >> s.Shrink;
    const size_t samples = static_cast<size_t>(s.WorkHeight) * static_cast<size_t>(s.WorkWidth) * 4;
    s.Image.assign(samples, 0);
    SeekTo(s, s.DataOffset);
    try {
        kLoaders[loader](s);
    } catch (const ECVCameraRawError&) {
        return 0; // a table overflow or a buffer the machine cannot give: the caller's to catch
    }
    qm::fuzz::Require(s.Image.size() == samples);
    qm::fuzz::Require(stream.GetPosition() >= 0 && stream.GetPosition() <= static_cast<int64_t>(size - 1));
    qm::fuzz::Require(s.LoadAbandoned == progress.Aborting.load());
    return 0;
}

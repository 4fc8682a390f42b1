// The stored forms of layers: the layers file's header and per-layer records (read and checked here, before a
// view changes), and its signature test. The layer info record is TCVLayer::SaveInfo / LoadInfo.
#pragma once

#include "core/bitmap/layer.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TStream;

namespace qm {

// Header: "VUVUZOZEDODOZ" (no terminator), int32 version, int32 compression, int32 layer count.
inline constexpr std::array<uint8_t, 13> kLayersFileMagic{'V', 'U', 'V', 'U', 'Z', 'O', 'Z',
                                                          'E', 'D', 'O', 'D', 'O', 'Z'};
inline constexpr int32_t kLayersFileHeaderSize = 25;
inline constexpr int32_t kLayersFileVersion = 6;
// Compression -1: each image is the raw bitmap block deflated with zlib; any other value is the file type code
// of the format the images are stored in.
inline constexpr int32_t kLayersRawDeflated = -1;

struct TLayersFileHeader
{
    int32_t Version = 0;
    int32_t Compression = 0;
    int32_t Count = 0;
};

// Reads the 25-byte header at the stream's position. False when fewer bytes are there or the magic differs.
bool ReadLayersFileHeader(TStream& Stream, TLayersFileHeader& Header);
void WriteLayersFileHeader(TStream& Stream, int32_t Compression, int32_t Count);

// The settings one layer record holds; the fields a version does not store keep these defaults, which are those
// of a newly added layer.
struct TLayerFileRecord
{
    bool Visible = true;
    bool VisibleBox = true;
    int32_t Transparency = 255;
    int32_t PosX = 0;
    int32_t PosY = 0;
    bool ClipToBackground = false;
    bool Locked = false;
    TCVLayerMagnify Magnify;
    TCVRenderOperation Operation = cvlNormal;
    int32_t Width = 0;
    int32_t Height = 0;
    TResampleFilter ResampleFilter = rfNone;
    bool UseResampleFilter = false;
    std::string Name;
    std::vector<uint8_t> UserData;
    bool IsMask = false;
    bool Selectable = true;
    bool DrawOuter = false;
    // Absolute position of the layer's image in the stream.
    int64_t ImageOffset = 0;
};

// The record of Layer as a version-6 writer stores it, up to the image offset (which the caller writes).
std::vector<uint8_t> LayerFileRecordBytes(const TCVLayer& Layer);
// Reads one record of the file's version at the stream's position. False when the stream ends inside it, or a
// stored length, ordinal or the image offset does not fit the stream.
bool ReadLayerFileRecord(TStream& Stream, int32_t Version, TLayerFileRecord& Record);
// Sets the fields the version stores into Layer (the others are left as they are); ClientAreaBox becomes empty.
void ApplyLayerFileRecord(const TLayerFileRecord& Record, int32_t Version, TCVLayer& Layer);

// Bitmap becomes the picture of a raw bitmap block. The block of an empty picture (which the block reader refuses)
// leaves Bitmap empty. False, with Bitmap unchanged, for a damaged block.
bool LoadLayerRawBlock(TCVBitmap& Bitmap, std::span<const uint8_t> Block);

} // namespace qm

// Reads 25 bytes: true when they start with the layers magic and the version is above 0. The stream's position is
// restored in every case.
bool CVTryLYR(TStream* Stream);

// What the PSD reader and writer share: the header's fields and limits, the colour modes, big-endian numbers, the
// run-length rows, and where each of the file's channels lies in a picture's pixels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/base/defs.h"

class TCVBitmap;
class TIOParamsVals;
class TList;
class TStream;

namespace qm {
class TLoadBudget;
}

namespace qm::psd {

inline constexpr uint8_t kSignature[4] = {'8', 'B', 'P', 'S'};
inline constexpr uint8_t kResourceSignature[4] = {'8', 'B', 'I', 'M'};
inline constexpr int32_t kHeaderSize = 26;
inline constexpr int32_t kMaxChannels = 24;
inline constexpr int32_t kMaxDepth = 16;
inline constexpr int32_t kModeCount = 10;
inline constexpr int32_t kPaletteSize = 768; // 256 red, 256 green, 256 blue
inline constexpr int32_t kMaxLayerName = 1023;

// Colour modes.
enum TMode : uint16_t
{
    kBitmap = 0,
    kGrayscale = 1,
    kIndexed = 2,
    kRGB = 3,
    kCMYK = 4,
    kDuotone = 8,
    kLab = 9,
};

// Channel identifiers of layer records besides the colour channels 0, 1, ...
inline constexpr int16_t kTransparencyChannel = -1;
inline constexpr int16_t kUserMaskChannel = -2;

// Image resources.
inline constexpr uint16_t kResolutionResource = 1005;
inline constexpr uint16_t kIPTCResource = 1028;
inline constexpr uint16_t kThumbnailResource = 1036;
inline constexpr uint16_t kICCResource = 1039;
inline constexpr uint16_t kTransparentIndexResource = 1047;
inline constexpr uint16_t kXMPResource = 1060;
inline constexpr int32_t kThumbnailHeaderSize = 28;

// Channel compression.
inline constexpr uint16_t kRawRows = 0;
inline constexpr uint16_t kPackedRows = 1;
inline constexpr uint16_t kZipRows = 2;          // one deflate stream over the rows
inline constexpr uint16_t kZipPredictedRows = 3; // the same, each sample stored as its difference from the last

struct THeader
{
    uint16_t Version = 0;
    uint16_t Channels = 0;
    uint32_t Height = 0;
    uint32_t Width = 0;
    uint16_t Depth = 0;
    uint16_t Mode = 0;
};

// The header's fields from its 26 bytes; true when it passes the signature test.
bool ParseHeader(const uint8_t* Bytes, THeader& Header);

inline uint16_t GetWordBE(const uint8_t* P)
{
    return static_cast<uint16_t>((P[0] << 8) | P[1]);
}
inline uint32_t GetLongBE(const uint8_t* P)
{
    return (uint32_t{P[0]} << 24) | (uint32_t{P[1]} << 16) | (uint32_t{P[2]} << 8) | P[3];
}
inline void PutWordBE(std::vector<uint8_t>& Out, uint32_t V)
{
    Out.insert(Out.end(), {static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V)});
}
inline void PutLongBE(std::vector<uint8_t>& Out, uint32_t V)
{
    Out.insert(Out.end(), {static_cast<uint8_t>(V >> 24), static_cast<uint8_t>(V >> 16), static_cast<uint8_t>(V >> 8),
                           static_cast<uint8_t>(V)});
}

// The pixel format a colour mode and depth read into; cvnull for the combinations the reader leaves out.
TCVPixelFormat ModePixelFormat(uint16_t Mode, uint16_t Depth);
// The colour mode a pixel format is written in; false for the formats the format cannot hold.
bool PixelFormatMode(TCVPixelFormat Format, uint16_t& Mode);
// The colour channels of a pixel format as the file counts them (cv32RGB: four).
int32_t ColourChannels(TCVPixelFormat Format);
// Bytes of one stored row of Width samples of Depth bits.
inline int64_t StoredRowBytes(int64_t Width, int32_t Depth)
{
    return (Width * Depth + 7) / 8;
}

// Where one channel of a file sits in a picture of Format: its first byte in a pixel, the pixel's size, and how
// its samples are changed on the way in. Channels a format does not hold have Placed false.
struct TChannelPlace
{
    bool Placed = false;
    bool Alpha = false;    // the picture's alpha channel (one byte a pixel)
    int32_t Offset = 0;    // byte of the sample in the pixel
    int32_t Stride = 1;    // bytes a pixel
    bool Words = false;    // the picture holds 16-bit samples (cv16g, cv48RGB)
    bool WholeRow = false; // 1-bit rows, copied whole and inverted
    uint8_t Bias = 0;      // subtracted on reading and added on writing (Lab a and b)
};
TChannelPlace ChannelPlace(TCVPixelFormat Format, int32_t ChannelID);
// Whether a merged picture of Format keeps transparency as the channel after its colours.
bool MergedAlphaChannel(TCVPixelFormat Format);

// Puts one decoded row of a channel (stored samples of Depth bits) into row Y of Bitmap as Place says.
void PlaceRow(TCVBitmap& Bitmap, int32_t Y, const TChannelPlace& Place, std::span<const uint8_t> Row, int32_t Depth);
// The stored row of one channel of row Y of Bitmap, as PlaceRow would read it back; Depth is the file's.
void TakeRow(TCVBitmap& Bitmap, int32_t Y, const TChannelPlace& Place, int32_t Depth, std::vector<uint8_t>& Row);

// Big-endian numbers and blocks from a stream. A read the stream cannot satisfy sets the abort flag and Failed;
// the reads after it give zeros, so a caller checks Failed once per structure.
class TInput
{
public:
    TInput(TStream* Stream, TProgressRec& Progress) : FStream(Stream), FProgress(Progress) {}

    bool Bytes(void* Buffer, int64_t Count);
    uint8_t Byte();
    uint16_t Word();
    uint32_t Long();
    // Moves to Position, clamped to the end of the stream.
    void SeekTo(int64_t Position);
    int64_t Position();
    int64_t BytesLeft();
    // The end of a block of Length bytes that starts here, clamped to the end of the stream.
    int64_t EndOf(int64_t Length);
    bool Failed() const { return FFailed; }
    TStream* Stream() const { return FStream; }
    TProgressRec& Progress() { return FProgress; }

private:
    TStream* FStream;
    TProgressRec& FProgress;
    bool FFailed = false;
};

// What the colour-mode data and the resources tell the rest of the read.
struct TReadFacts
{
    std::vector<uint8_t> Palette; // 768 bytes when the file has a palette

    int32_t TransparentIndex = -1; // indexed pictures: the colour whose pixels are transparent
    bool HasProfile = false;       // an ICC profile was read
    bool ThumbnailTaken = false;   // the destination received the thumbnail instead of the picture
};

// Reads the image-resource section (its 32-bit length first) and leaves the stream at its end. Bitmap is the
// destination (nil for a parameters-only read).
void ReadResources(TInput& In, TCVBitmap* Bitmap, TIOParamsVals& Params, TReadFacts& Facts);
// The image-resource blocks a picture of Format is written with, without the section's length.
std::vector<uint8_t> ResourceBlocks(TIOParamsVals& Params, TCVPixelFormat Format);

// Reads the layer and mask section (its 32-bit length first) into Layers as the reader's rules say, and leaves the
// stream at its end. True when layers went into the list. Every layer's picture is charged to Budget, the file's:
// past it the read stops with the abort flag set, and the layers read before stay in the list.
bool ReadLayers(TInput& In, const THeader& Header, TList* Layers, bool LoadLayers, TLoadBudget& Budget,
                const TReadFacts& Facts);

// Allocates Bitmap in Format at Width x Height after the allocation guard (Expansion: what a stored byte may stand
// for), with the file's palette (a grey one when it has none) for cv8p; false, with Bitmap empty, when the guard or
// the allocation refuses. Progress is the record whose abort flag a refusal sets.
bool AllocatePicture(TCVBitmap& Bitmap, TCVPixelFormat Format, int64_t Width, int64_t Height, int64_t Expansion,
                     TInput& In, TProgressRec& Progress, const TReadFacts& Facts);

// The byte counts of Count run-length rows; false (with the abort flag set) when the stream cannot hold them.
bool ReadRowCounts(TInput& In, int64_t Count, std::vector<uint16_t>& Counts);

// True when a picture's extra channel holds its transparency: a layer count stored negative says that the merged
// picture's first channel after the colours is its transparency, which the lone layer's must not replace.
bool MergedTransparency(const THeader& Header, int16_t StoredLayerCount);

class TZipRows;

// Decodes rows of one channel at the stream's position into rows 0 .. Rows - 1 of Bitmap as Place says: raw rows
// of RowBytes, run-length rows of the sizes in Counts, ZIP rows from Zip (or, without it, from a deflate stream
// of the channel's own that starts here), nothing for other compressions (the stream is then left where it
// was). A cut or damaged file gives zero bytes where its data ends. For indexed pictures with a transparent
// index, each decoded row of channel 0 also sets the row's alpha.
struct TChannelRows
{
    uint16_t Compression = kRawRows;
    std::span<const uint16_t> Counts;
    int64_t RowBytes = 0;
    int32_t Rows = 0;
    int32_t Depth = 8;
    TZipRows* Zip = nullptr; // the rows of several channels in one deflate stream (the merged picture's)
};
void DecodeRows(TInput& In, const TChannelRows& Rows, TCVBitmap* Bitmap, const TChannelPlace& Place,
                int32_t TransparentIndex);

} // namespace qm::psd

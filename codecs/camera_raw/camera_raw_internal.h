// The decoder state every stage of the camera RAW reader works on, and the identification and container walks
// that fill it.
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TStream;

namespace qm::camera_raw {

inline constexpr int16_t kLittleEndian = 0x4949; // "II"
inline constexpr int16_t kBigEndian = 0x4D4D;    // "MM"
inline constexpr int32_t kTextLength = 64;       // Make, Model, Model2 and the software name, zero included

struct TDecodeNode
{
    TDecodeNode* Branch[2] = {nullptr, nullptr};
    int32_t Leaf = 0;
};

struct TCVRawState;
using TLoadRaw = void (*)(TCVRawState& State);

// One call's state. It holds the Huffman node pool and the histogram (some 62 KB), so it is always made on the
// heap (MakeRawState) and never lives on a stack.
struct TCVRawState
{
    std::vector<uint16_t> Image; // WorkHeight x WorkWidth pixels of four samples
    TStream* Stream = nullptr;
    int16_t ByteOrder = kLittleEndian;
    std::array<char, kTextLength> Make{}, Model{}, Model2{};
    int32_t DataOffset = 0;
    int32_t CurveOffset = 0, CurveLength = 0;
    int32_t TiffCompression = 0;
    int32_t KodakCompression = 0;
    int32_t RawHeight = 0, RawWidth = 0;
    int32_t TopMargin = 0, LeftMargin = 0;
    int32_t Height = 0, Width = 0;
    int32_t Colors = 3;
    int32_t BlackLevel = 0;
    int32_t WhiteLevel = 0x4000;
    int32_t WorkHeight = 0, WorkWidth = 0;
    int32_t Shrink = 0;
    int32_t IsCanon = 0, IsFoveon = 0, UseMatrix = 0;
    int32_t Trim = 0;
    int32_t XMag = 1, YMag = 1;
    int32_t SkipAfterFF = 0;
    uint32_t FilterPattern = 0;
    std::array<std::array<uint16_t, 8>, 8> WhiteSamples{};
    TLoadRaw LoadRaw = nullptr;
    float Gamma = 0.6f, Bright = 1.0f, RedScale = 1.0f, BlueScale = 1.0f;
    int32_t FourColorRGB = 0, QuickInterpolate = 0, UseAutoWB = 0, UseCameraWB = 0;
    float CameraRed = 0, CameraBlue = 0;
    std::array<float, 4> Multipliers{1, 1, 1, 1};
    std::array<std::array<float, 4>, 3> Matrix{};
    std::array<int32_t, 8192> Histogram{};
    std::array<uint8_t, 4096> JpegBuffer{};
    std::array<uint32_t, 128> ScramblePad{};
    uint32_t PadIndex = 0;
    uint32_t BitBuffer = 0;
    int32_t BitCount = 0;
    int32_t LeafCounter = 0;
    TDecodeNode* TokenTreeCursor = nullptr;
    std::array<TDecodeNode*, 18> TokenTrees{};
    TDecodeNode* TokenNode = nullptr;
    void* InterpolationCode = nullptr;
    std::array<TDecodeNode, 2048> DecodeNodes{};
    TDecodeNode* SecondTree = nullptr;
    TDecodeNode* NextFreeNode = nullptr;
    uint8_t Diagonal = 0;
    TProgressRec Progress;
    // The Huffman table set of the CRW compressed loader, chosen by the heap.
    int32_t CanonTableSet = 0;
    // The stream's size, taken when identification starts.
    int64_t StreamSize = 0;
    // TIFF directory entries identification may still read: directories may overlap and sub-directory lists be
    // long, so a damaged file could otherwise ask for billions of entries.
    int32_t TiffEntriesLeft = 0;
    // Bytes the bit reader asked for past the end of the stream since it was last emptied.
    int32_t BitReadsPastEnd = 0;
    // Set by a loader that found the data undecodable (the abort flag is set too): the picture is not the file's.
    bool LoadAbandoned = false;
    // Set with LoadAbandoned when a read of the sensor data reached past the end of the stream: the file is cut
    // short, and the reader says so.
    bool CutShort = false;
    // Identification found a camera whose row of the table is left out (no published source gives its numbers):
    // its files are refused as not supported rather than as unrecognised.
    bool CameraNotSupported = false;
};

std::unique_ptr<TCVRawState> MakeRawState();

// The four channels of pixel (Row, Col) of the working picture.
inline uint16_t* WorkingPixel(TCVRawState& State, int32_t Row, int32_t Col)
{
    return State.Image.data() +
           (static_cast<size_t>(Row) * static_cast<size_t>(State.Width) + static_cast<size_t>(Col)) * 4;
}

// The 16- and 32-bit readers in the state's byte order; bytes past the end of the stream read as 0.
uint16_t read_u16(TCVRawState& State);
uint32_t read_u32(TCVRawState& State);

// Fills the state from the file that starts at position 0 of the stream: 0 when it is recognised and decodable,
// with the stream at DataOffset; 1 when not.
int32_t recognise_camera(TCVRawState& State);

// The sensor-data loaders identification chooses between. Each reads the stored samples of one camera family
// into the working picture.
void ljpeg_huffman_load_raw(TCVRawState& State);
void canon_compressed_load_raw(TCVRawState& State);
void nikon_compressed_load_raw(TCVRawState& State);
void foveon_huffman_load_raw(TCVRawState& State);
void kodak_token_load_raw(TCVRawState& State);
// Plain and packed samples, interlaced, byte-swapped and mirrored rows.
void bits12_nikon_load_raw(TCVRawState& State);
void packed10_canon600_load_raw(TCVRawState& State);
void packed10_canona5_load_raw(TCVRawState& State);
void packed12_e2100_load_raw(TCVRawState& State);
void bits10_e950_load_raw(TCVRawState& State);
void bits10_rollei_load_raw(TCVRawState& State);
void bits12_packed_load_raw(TCVRawState& State);
void bits12_interlaced_load_raw(TCVRawState& State);
void eight_bit_load_raw(TCVRawState& State);
void packed10_casio_load_raw(TCVRawState& State);
void nucore_load_raw(TCVRawState& State);
void reversed16_imacon_load_raw(TCVRawState& State);
void unpacked_be16_load_raw(TCVRawState& State);
void unpacked_be_hi12_load_raw(TCVRawState& State);
void unpacked_be_lo12_load_raw(TCVRawState& State);
void unpacked_be_lo10_load_raw(TCVRawState& State);
void unpacked_le_hi12_load_raw(TCVRawState& State);
// The 45-degree sensors: they set Diagonal.
void fuji_diag2944_load_raw(TCVRawState& State);
void fuji_diag1472_load_raw(TCVRawState& State);
void fuji_diag2048_load_raw(TCVRawState& State);
void fuji_diag_dual_load_raw(TCVRawState& State);
// The keyed layouts.
void phaseone_keyed_load_raw(TCVRawState& State);
void f828_keyed_load_raw(TCVRawState& State);
// The Kodak formats: 8-bit through the tone curve, bit-length and YCbCr coded, shifted bytes and JPEG-coded.
void kodak_easy_load_raw(TCVRawState& State);
void kodak_bitlength_load_raw(TCVRawState& State);
void kodak_ycbcr_load_raw(TCVRawState& State);
void kodak_shifted_load_raw(TCVRawState& State);
void kodak_ycc_jpeg_load_raw(TCVRawState& State);

// XORs Words (each 4 data bytes taken as a little-endian value) with the DSC-F828's pad. Start makes the pad
// anew from Key; without it the pad runs on from where the last call left it (ScramblePad, PadIndex).
void f828_unscramble(TCVRawState& State, std::span<uint32_t> Words, bool Start, uint32_t Key);

// One entry of a CRW heap directory: the type as stored, the data length and offset, and where the entry itself
// lies (types of 0x4000 and above hold their 8 bytes of data inside the entry, 2 bytes after its start).
struct THeapEntry
{
    uint16_t Type = 0;
    uint32_t Length = 0;
    uint32_t Offset = 0;
    int64_t HeapStart = 0;
    int64_t EntryPosition = 0;
};

// Walks the CRW heap of Length bytes at Start with the multi-byte order of ByteOrder (read through State), calling
// Visit for each directory entry. Sub-heaps the SubHeap test names are walked the same way at the position and
// length it gives. A directory whose offset or count lies at or past the end stops its heap; at most 256 entries
// are read a directory; heaps nest at most a few levels deep, and a heap already walked is not walked again.
struct TSubHeap
{
    int64_t Start = 0;
    int64_t Length = 0;
};
using THeapVisitor = std::function<void(const THeapEntry& Entry)>;
using THeapNesting = std::function<bool(const THeapEntry& Entry, TSubHeap& Sub)>;
void WalkHeap(TCVRawState& State, int64_t Start, int64_t Length, const THeapVisitor& Visit,
              const THeapNesting& SubHeap);

// Reads the 14-byte CRW header at the stream's position: true, with the state's byte order set and the header
// length, when the heap may be walked.
bool ReadCRWHeader(TCVRawState& State, int64_t& HeaderLength);

// The four 16-bit values a, b, c, d at the stream's position, in which cameras store their balance.
std::array<double, 4> ReadFourWords(TCVRawState& State);

// Puts the stream at Position, kept within the stream.
void SeekTo(TCVRawState& State, int64_t Position);

// The stream's position.
int64_t Tell(const TCVRawState& State);

// Reads Count bytes at the stream's position; what lies past the end reads as 0. Returns the bytes read.
int32_t ReadBytes(TStream* Stream, void* Buffer, int32_t Count);

// Sets a text of the state, cut to its 63 characters.
void SetText(std::array<char, kTextLength>& Target, std::string_view Value);

// A text of the state (Make, Model, Model2) up to its first zero, or whole when it has none.
std::string_view TextOf(const std::array<char, kTextLength>& Text);

// Reads a zero-terminated text of at most Limit bytes at the stream's position; the zero is consumed.
std::string ReadText(TStream* Stream, int64_t Limit);

} // namespace qm::camera_raw

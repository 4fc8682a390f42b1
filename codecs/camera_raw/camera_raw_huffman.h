// The frame every sensor-data loader shares: where a sample lands in the working picture, the bit reader, the pool
// of Huffman tree nodes with its tree builders, the sign extension of coded differences, the loaders' progress and
// their guarded buffers.
#pragma once

#include "codecs/camera_raw/camera_raw_internal.h"

#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <vector>

namespace qm::camera_raw {

// The colour of picture position (Row, Col) in the filter pattern.
inline int32_t FilterColor(const TCVRawState& State, int32_t Row, int32_t Col)
{
    return static_cast<int32_t>((State.FilterPattern >> (2 * (((Row * 2) & 14) + (Col & 1)))) & 3);
}

// The four samples of the working pixel that picture position (Row, Col) falls in, or nullptr when the position
// lies outside the picture: positions computed from file data may point anywhere.
uint16_t* pixel_at(TCVRawState& State, int32_t Row, int32_t Col);

// The sample of picture position (Row, Col) in the channel its filter colour gives, or nullptr outside the picture.
uint16_t* place_sample(TCVRawState& State, int32_t Row, int32_t Col);

// Stores Value at place_sample(Row, Col); a position outside the picture is dropped. True when it was stored.
bool put_sample(TCVRawState& State, int32_t Row, int32_t Col, uint32_t Value);

// The next N bits of the stream (1 to 25), most significant first. N = 0 returns 0; N = -1 empties the buffer,
// which a loader does before its first read. The buffer is topped up to at least 25 bits after every call; with
// SkipAfterFF the byte after each 0xFF is dropped. Bytes past the end of the stream read as 0; once more of them
// are read than the buffer holds ahead, the bits handed out come from beyond the end, and the load is marked cut
// short (mark_cut_short): a loader stops at LoadAbandoned.
uint32_t read_bits(TCVRawState& State, int32_t N);

// A coded difference: Bits of length Length whose top bit is 0 stands for Bits - (2^Length - 1).
inline int32_t sign_extend(uint32_t Bits, int32_t Length)
{
    if (Length == 0)
        return 0;
    const int32_t v = static_cast<int32_t>(Bits);
    return (Bits & (1u << (Length - 1))) == 0 ? v - static_cast<int32_t>((1u << Length) - 1) : v;
}

// Reads Length bits and sign-extends them.
inline int32_t read_difference(TCVRawState& State, int32_t Length)
{
    return sign_extend(read_bits(State, Length), Length);
}

// Zero-fills the node pool and starts taking nodes from its first.
void reset_decode_pool(TCVRawState& State);

// Walks the tree at Root, one bit per level, to a leaf and returns its value.
int32_t decode_symbol(TCVRawState& State, const TDecodeNode* Root);

// Builds one tree into the pool from a table of 16 counts (codes of each length 1..16) followed by the symbols in
// code order; bytes the table lacks read as 0. Returns the number of table bytes used (the counts and the symbols
// taken). Raises ": decoder table overflow" when the pool runs out.
size_t build_decode_tree(TCVRawState& State, std::span<const uint8_t> Table, int32_t Level = 0);

// One (depth, leaf) pair of a tree given by the depth of each leaf in code order.
struct TDepthLeaf
{
    int32_t Depth;
    int32_t Leaf;
};

// Builds a tree from Pairs, starting at pair Next, which moves past the pairs used; returns its root.
TDecodeNode* build_decode_tree_int(TCVRawState& State, std::span<const TDepthLeaf> Pairs, size_t& Next,
                                   int32_t Level = 0);

// Builds the three-layer sensor's tree below Code from the 1024 stored codes (length in the top 5 bits): a node
// whose code is one of them is a leaf holding that code's index. Returns its root.
TDecodeNode* build_foveon_tree(TCVRawState& State, std::span<const uint32_t, 1024> Codes, uint32_t Code = 0);

// Builds the two CRW trees of table set Set (0, 1 or 2; above 2 counts as 2): the first at the pool's start, the
// second at SecondTree.
void canon_tables(TCVRawState& State, int32_t Set);

// The count-and-symbol table of tree Tree (0 or 1) of CRW table set Set (0 to 2).
std::span<const uint8_t> canon_table(int32_t Set, int32_t Tree);

// The (depth, leaf) pairs of the Kodak token trees 0 to 17, one tree after the other.
std::span<const TDepthLeaf> kodak_token_pairs();

// Raises ": Out of memory in <Stage>()" when Pointer is nil.
void check_alloc(const void* Pointer, std::string_view Stage);

// Gives up a load whose data cannot be decoded: the abort flag is set and the picture is not handed on.
void abandon_load(TCVRawState& State);

// Gives up a load whose sensor data the file ends inside: it sets CutShort besides, so that the reader fails the
// load with a message that says the file is cut short rather than develop the rest of the sensor from nothing.
void mark_cut_short(TCVRawState& State);

// Sizes Buffer to Count elements for a loader. A count read from the file passes the allocation guard against
// the bytes left in the stream first: when it fails the abort flag is set and the result is false. A failed
// allocation raises through check_alloc.
template <typename T>
bool allocate_buffer(TCVRawState& State, std::vector<T>& Buffer, int64_t Count, std::string_view Stage);

// Reports the loaders' progress: 0 up to just below 50 over Steps row steps.
class TLoaderProgress
{
public:
    TLoaderProgress(TCVRawState& State, int32_t Steps);
    void Step(int32_t Done);

private:
    TCVRawState& FState;
    double FFactor;
};

// The tone curve of the lossless-JPEG loader: the identity, or for a Kodak file the curve its directory at 12
// names (CurveLength values at CurveOffset, at most 4096, the last repeated), which also sets WhiteLevel. The
// stream is put back at DataOffset.
inline constexpr int32_t kCurveSize = 4096;
void read_kodak_curve(TCVRawState& State, std::array<uint16_t, kCurveSize>& Curve);

// Reads Count bytes at the stream's position into a new buffer; what lies past the end reads as 0.
std::vector<uint8_t> read_block(TCVRawState& State, size_t Count);

// Guard and allocation shared by every instantiation.
bool pass_buffer_guard(TCVRawState& State, int64_t Count, int32_t ElementBits);

template <typename T>
bool allocate_buffer(TCVRawState& State, std::vector<T>& Buffer, int64_t Count, std::string_view Stage)
{
    if (!pass_buffer_guard(State, Count, static_cast<int32_t>(sizeof(T) * 8))) {
        abandon_load(State);
        return false;
    }
    try {
        Buffer.assign(static_cast<size_t>(Count), T{});
    } catch (const std::bad_alloc&) {
        check_alloc(nullptr, Stage);
    }
    return true;
}

} // namespace qm::camera_raw

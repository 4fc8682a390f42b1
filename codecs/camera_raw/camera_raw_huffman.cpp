// The shared frame of the sensor-data loaders: sample placement, the bit reader, the node pool and its builders.
#include "codecs/camera_raw/camera_raw_huffman.h"

#include "codecs/camera_raw/camera_raw.h"
#include "codecs/common/codec_guard.h"
#include "core/base/progress.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <string>

namespace qm::camera_raw {

namespace {

// Places decoded samples in the working picture, hands out bits from the stream, and builds the
// Huffman trees the loaders decode with. All of it works on one TCVRawState: the bit buffer, the
// node pool and its cursor, and the flags that give up a load. A loader seeks, empties the bit
// buffer with read_bits(-1), resets the pool and builds its trees, then alternates decode_symbol
// with reads of difference bits. Samples go through put_sample, which reports those outside the
// picture. The end of the stream does not raise here: it sets flags the row loops must poll.
constexpr int32_t kMinValidBits = 25;
// The bit reader holds up to four bytes ahead of the bits it hands out, and may drop one after a 0xFF.
constexpr int32_t kReadAhead = 5;

// The next free node of the pool; raises when the pool is used up.
TDecodeNode* TakeNode(TCVRawState& State)
{
    if (State.NextFreeNode == nullptr)
        State.NextFreeNode = State.DecodeNodes.data();
    // The cursor stays one past the last node when this raises, so further calls raise too until
    // the pool is reset.
    if (State.NextFreeNode >= State.DecodeNodes.data() + State.DecodeNodes.size())
        throw ECVCameraRawError(": decoder table overflow");
    return State.NextFreeNode++;
}

uint8_t TableByte(std::span<const uint8_t> Table, size_t At)
{
    // A count of 0 means no codes of that length, so a short table yields a smaller tree rather
    // than a read past its end.
    return At < Table.size() ? Table[At] : 0;
}

// A byte of the bit stream. Bytes read ahead past the end are counted; once the count passes what the reader
// holds ahead, bits from beyond the end are being handed out, and the file is cut short.
uint8_t ReadByte(TCVRawState& State)
{
    uint8_t b = 0;
    // The count grows only when the read fails: five missing bytes are tolerated, the sixth marks
    // the load. b stays 0 in either case.
    if (State.Stream->Read(&b, 1) != 1 && ++State.BitReadsPastEnd > kReadAhead)
        mark_cut_short(State);
    return b;
}

// The CRW table sets: the first tree's 16 counts and 13 symbols, the second's 16 counts, 162 symbols and two
// closing bytes the builder never reaches.
constexpr std::array<std::array<uint8_t, 29>, 3> kCanonFirstTrees = {{
    {0, 1, 4, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 5, 6, 2, 7, 1, 8, 9, 0, 10, 11, 255},
    {0, 2, 2, 3, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 3, 2, 4, 1, 5, 0, 6, 7, 9, 8, 10, 11, 255},
    {0, 0, 6, 3, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 5, 7, 4, 8, 3, 9, 2, 0, 10, 1, 11, 255},
}};

constexpr std::array<std::array<uint8_t, 180>, 3> kCanonSecondTrees = {{
    {0,   2,   2,   2,   1,   4,   2,   1,   2,   5,   1,   1,   0,   0,   0,   139, 3,   4,   2,   5,   1,   6,   7,
     8,   18,  19,  17,  20,  9,   21,  34,  0,   33,  22,  10,  240, 35,  23,  36,  49,  50,  24,  25,  51,  37,  65,
     52,  66,  53,  81,  54,  55,  56,  41,  121, 38,  26,  57,  86,  87,  40,  39,  82,  85,  88,  67,  118, 89,  119,
     84,  97,  249, 113, 120, 117, 150, 151, 73,  183, 83,  215, 116, 182, 152, 71,  72,  149, 105, 153, 145, 250, 184,
     104, 181, 185, 214, 247, 216, 103, 70,  69,  148, 137, 248, 129, 213, 246, 180, 136, 177, 42,  68,  114, 217, 135,
     102, 212, 245, 58,  167, 115, 169, 168, 134, 98,  199, 101, 200, 201, 161, 244, 209, 233, 90,  146, 133, 166, 231,
     147, 232, 193, 198, 122, 100, 225, 74,  106, 230, 179, 241, 211, 165, 138, 178, 154, 186, 132, 164, 99,  229, 197,
     243, 210, 196, 130, 170, 218, 228, 242, 202, 131, 163, 162, 195, 234, 194, 226, 227, 255, 255},
    {0,   2,   2,   1,   4,   1,   4,   1,   3,   3,   1,   0,   0,   0,   0,   140, 2,   3,   1,   4,   5,   18,  17,
     6,   19,  7,   8,   20,  34,  9,   33,  0,   35,  21,  49,  50,  10,  22,  240, 36,  51,  65,  66,  25,  23,  37,
     24,  81,  52,  67,  82,  41,  53,  97,  57,  113, 98,  54,  83,  38,  56,  26,  55,  129, 39,  145, 121, 85,  69,
     40,  114, 89,  161, 177, 68,  105, 84,  88,  209, 250, 87,  225, 241, 185, 73,  71,  99,  106, 249, 86,  70,  168,
     42,  74,  120, 153, 58,  117, 116, 134, 101, 193, 118, 182, 150, 214, 137, 133, 201, 245, 149, 180, 199, 247, 138,
     151, 184, 115, 183, 216, 217, 135, 167, 122, 72,  130, 132, 234, 244, 166, 197, 90,  148, 164, 198, 146, 195, 104,
     181, 200, 228, 229, 230, 233, 162, 163, 227, 194, 102, 103, 147, 170, 212, 213, 231, 248, 136, 154, 215, 119, 196,
     100, 226, 152, 165, 202, 218, 232, 243, 246, 169, 178, 179, 242, 210, 131, 186, 211, 255, 255},
    {0,   0,   6,   2,   1,   3,   3,   2,   5,   1,   2,   2,   8,   10,  0,   117, 4,   5,   3,   6,   2,   7,   1,
     8,   9,   18,  19,  20,  17,  21,  10,  22,  23,  240, 0,   34,  33,  24,  35,  25,  36,  50,  49,  37,  51,  56,
     55,  52,  53,  54,  57,  121, 87,  88,  89,  40,  86,  120, 39,  65,  41,  119, 38,  66,  118, 153, 26,  85,  152,
     151, 249, 72,  84,  150, 137, 71,  183, 73,  250, 117, 104, 182, 103, 105, 185, 184, 216, 82,  215, 136, 181, 116,
     81,  70,  217, 248, 58,  214, 135, 69,  122, 149, 213, 246, 134, 180, 169, 148, 83,  42,  168, 67,  245, 247, 212,
     102, 167, 90,  68,  138, 201, 232, 200, 231, 154, 106, 115, 74,  97,  199, 244, 198, 101, 233, 114, 230, 113, 145,
     147, 166, 218, 146, 133, 98,  243, 197, 178, 164, 132, 186, 100, 165, 179, 210, 129, 229, 211, 170, 196, 202, 242,
     177, 228, 209, 131, 99,  234, 195, 226, 130, 241, 163, 194, 161, 193, 227, 162, 225, 255, 255},
}};

// The Kodak token trees, tree by tree (0 to 17).
constexpr TDepthLeaf kTokenPairs[] = {
    {1, 1},   {2, 3},   {3, 4},   {4, 2},   {5, 7},   {6, 5},   {7, 6},   {7, 8},          // 0
    {1, 0},   {2, 1},   {3, 3},   {4, 4},   {5, 2},   {6, 7},   {7, 6},   {8, 5},  {8, 8}, // 1
    {2, 1},   {2, 3},   {3, 0},   {3, 2},   {3, 4},   {4, 6},   {5, 5},   {6, 7},  {6, 8}, // 2
    {2, 0},   {2, 1},   {2, 3},   {3, 2},   {4, 4},   {5, 6},   {6, 7},   {7, 5},  {7, 8}, // 3
    {2, 1},   {2, 4},   {3, 0},   {3, 2},   {3, 3},   {4, 7},   {5, 5},   {6, 6},  {6, 8}, // 4
    {2, 3},   {3, 1},   {3, 2},   {3, 4},   {3, 5},   {3, 6},   {4, 7},   {5, 0},  {5, 8}, // 5
    {2, 3},   {2, 6},   {3, 0},   {3, 1},   {4, 4},   {4, 5},   {4, 7},   {5, 2},  {5, 8}, // 6
    {2, 4},   {2, 7},   {3, 3},   {3, 6},   {4, 1},   {4, 2},   {4, 5},   {5, 0},  {5, 8}, // 7
    {2, 6},   {3, 1},   {3, 3},   {3, 5},   {3, 7},   {3, 8},   {4, 0},   {5, 2},  {5, 4}, // 8
    {2, 0},   {2, 1},   {3, 2},   {3, 3},   {4, 4},   {4, 5},   {5, 6},   {5, 7},  {4, 8}, // 9
    {1, 0},   {2, 2},   {2, -2},                                                           // 10
    {1, -3},  {1, 3},                                                                      // 11
    {2, -17}, {2, -5},  {2, 5},   {2, 17},                                                 // 12
    {2, -7},  {2, 2},   {2, 9},   {2, 18},                                                 // 13
    {2, -18}, {2, -9},  {2, -2},  {2, 7},                                                  // 14
    {2, -28}, {2, 28},  {3, -49}, {3, -9},  {3, 9},   {4, 49},  {5, -79}, {5, 79},         // 15
    {2, -1},  {2, 13},  {2, 26},  {3, 39},  {4, -16}, {5, 55},  {6, -37}, {6, 76},         // 16
    {2, -26}, {2, -13}, {2, 1},   {3, -39}, {4, 16},  {5, -55}, {6, -76}, {6, 37},         // 17
};

} // namespace

// The 18 trees have no separators. next_token builds them in sequence with one running index, so a
// pair added or removed without keeping its tree complete would shift every later tree.
std::span<const TDepthLeaf> kodak_token_pairs()
{
    return kTokenPairs;
}

uint16_t* pixel_at(TCVRawState& State, int32_t Row, int32_t Col)
{
    if (Row < 0 || Col < 0 || Row >= State.Height || Col >= State.Width)
        return nullptr;
    // Shrink drops low bits of the position, so with Shrink 1 the positions of a 2 x 2 cell share
    // one pixel. Example: Row 7, Col 10, WorkWidth 100 gives (3 * 100 + 5) * 4 = 1220.
    const size_t index = (static_cast<size_t>(Row >> State.Shrink) * static_cast<size_t>(State.WorkWidth) +
                          static_cast<size_t>(Col >> State.Shrink)) *
                         4;
    // Checks the picture buffer itself as well, since the bounds above come from Height and Width
    // while the index comes from WorkWidth. All four samples must fit.
    return index + 4 <= State.Image.size() ? State.Image.data() + index : nullptr;
}

uint16_t* place_sample(TCVRawState& State, int32_t Row, int32_t Col)
{
    uint16_t* pixel = pixel_at(State, Row, Col);
    return pixel ? pixel + FilterColor(State, Row, Col) : nullptr;
}

// Loaders use the result to tell picture samples from the masked margin, whose sum gives the black
// level. Value keeps its low 16 bits.
bool put_sample(TCVRawState& State, int32_t Row, int32_t Col, uint32_t Value)
{
    uint16_t* sample = place_sample(State, Row, Col);
    if (sample)
        *sample = static_cast<uint16_t>(Value);
    return sample != nullptr;
}

uint32_t read_bits(TCVRawState& State, int32_t N)
{
    uint32_t result = 0;
    // Differences of length 0 are coded without bits. Returning here also avoids the shift by 32 -
    // N = 32 below, which is undefined for a 32-bit value.
    if (N == 0)
        return 0;
    // Needed after a seek to new data, because the buffer still holds bytes from the old position.
    // The refill below then loads the first bytes.
    if (N < 0) {
        State.BitBuffer = 0;
        State.BitCount = 0;
        State.BitReadsPastEnd = 0;
    } else {
        // The refill guarantees only 25 bits, so a longer request returns 25 bits instead of
        // taking more than are held.
        N = std::min(N, kMinValidBits);
        // Moves the oldest unread bit to bit 31; the cast drops bits already handed out. The shift
        // is done in 64 bits because an empty buffer shifts by 32. Example: with BitCount 27 and N
        // 5, the shifts by 5 and then 27 leave bits 26 to 22.
        const auto top = static_cast<uint32_t>(uint64_t{State.BitBuffer} << (32 - State.BitCount));
        result = top >> (32 - N);
        State.BitCount -= N;
    }
    // A byte is added only at 24 bits or fewer, so the count never exceeds the 32 bits of the
    // buffer.
    while (State.BitCount < kMinValidBits) {
        const uint8_t b = ReadByte(State);
        State.BitBuffer = (State.BitBuffer << 8) | b;
        // The dropped byte never enters the buffer, so BitCount grows by 8 only once, but it does
        // count as a read past the end.
        if (b == 0xFF && State.SkipAfterFF)
            ReadByte(State);
        State.BitCount += 8;
    }
    return result;
}

void reset_decode_pool(TCVRawState& State)
{
    // Every tree built before becomes invalid. Zeroing matters because the builders leave a leaf's
    // branches untouched and decode_symbol knows a leaf by its null Branch[0].
    State.DecodeNodes.fill(TDecodeNode{});
    // next_token takes a cursor at the first node as the sign that its token trees are still to be
    // built.
    State.NextFreeNode = State.DecodeNodes.data();
}

int32_t decode_symbol(TCVRawState& State, const TDecodeNode* Root)
{
    const TDecodeNode* node = Root;
    // The builders set both branches or neither, so testing the first is enough. A root that is
    // itself a leaf consumes no bits.
    while (node->Branch[0] != nullptr)
        node = node->Branch[read_bits(State, 1)];
    return node->Leaf;
}

// Recurses depth first, 0 branch before 1, so leaves appear in code order and LeafCounter is the
// index of the next symbol. Counts 1, 2 with symbols A, B, C give A = 0, B = 10, C = 11, and the
// result is 16 + 3 = 19.
size_t build_decode_tree(TCVRawState& State, std::span<const uint8_t> Table, int32_t Level)
{
    // Only the root call restarts the symbol index; the pool cursor runs on, so a second tree
    // lands behind the first.
    if (Level == 0)
        State.LeafCounter = 0;
    TDecodeNode* node = TakeNode(State);
    int32_t total = 0;
    int32_t length = 0;
    // Adds up counts until they pass LeafCounter; length is then the code length of the next
    // symbol.
    while (total <= State.LeafCounter && length < 16)
        total += TableByte(Table, static_cast<size_t>(length++));
    // When all symbols are placed the node stays an empty leaf of value 0, which ends the
    // recursion for unused codes.
    if (total > State.LeafCounter) {
        if (Level < length) {
            // The cursor points at the node the recursive call will take first, so the link can be
            // set beforehand.
            node->Branch[0] = State.NextFreeNode;
            build_decode_tree(State, Table, Level + 1);
            // The whole 0 subtree has been taken by now, so the cursor has moved on to the root of
            // the 1 subtree.
            node->Branch[1] = State.NextFreeNode;
            build_decode_tree(State, Table, Level + 1);
        } else {
            node->Leaf = TableByte(Table, 16 + static_cast<size_t>(State.LeafCounter++));
        }
    }
    return std::min(Table.size(), 16 + static_cast<size_t>(State.LeafCounter));
}

TDecodeNode* build_decode_tree_int(TCVRawState& State, std::span<const TDepthLeaf> Pairs, size_t& Next, int32_t Level)
{
    TDecodeNode* node = TakeNode(State);
    if (Next >= Pairs.size())
        return node; // a list that ends early leaves an empty leaf
    // A pair deeper than this level means the node must split. Pairs (1, 0), (2, 2), (2, -2) give
    // the codes 0, 10 and 11, and leave Next at the following tree.
    if (Pairs[Next].Depth > Level) {
        node->Branch[0] = build_decode_tree_int(State, Pairs, Next, Level + 1);
        node->Branch[1] = build_decode_tree_int(State, Pairs, Next, Level + 1);
    } else {
        node->Leaf = Pairs[Next++].Leaf;
    }
    return node;
}

TDecodeNode* build_foveon_tree(TCVRawState& State, std::span<const uint32_t, 1024> Codes, uint32_t Code)
{
    TDecodeNode* node = TakeNode(State);
    // Code 0 is the root, the empty code. Without this test an unused entry of 0 in Codes would
    // turn the root into a leaf.
    if (Code != 0) {
        // With duplicate codes the lowest index wins.
        const auto found = std::find(Codes.begin(), Codes.end(), Code);
        if (found != Codes.end()) {
            node->Leaf = static_cast<int32_t>(found - Codes.begin());
            return node;
        }
    }
    const uint32_t length = Code >> 27;
    // Bounds the depth at 27 bits, the room below the length field. A branch no stored code covers
    // is expanded down to there, or until the pool raises.
    if (length > 26)
        return node;
    // Lengthens the code by one bit and appends 0; child + 1 appends 1. The mask keeps 26 bits, so
    // the shift cannot reach the length field. Length 2, bits 10 becomes length 3, bits 100 and
    // 101.
    const uint32_t child = ((length + 1) << 27) | ((Code & 0x3FFFFFF) << 1);
    node->Branch[0] = build_foveon_tree(State, Codes, child);
    node->Branch[1] = build_foveon_tree(State, Codes, child + 1);
    return node;
}

std::span<const uint8_t> canon_table(int32_t Set, int32_t Tree)
{
    const auto set = static_cast<size_t>(std::clamp(Set, 0, 2));
    return Tree == 0 ? std::span<const uint8_t>(kCanonFirstTrees[set])
                     : std::span<const uint8_t>(kCanonSecondTrees[set]);
}

void canon_tables(TCVRawState& State, int32_t Set)
{
    reset_decode_pool(State);
    build_decode_tree(State, canon_table(Set, 0));
    // Must be noted before the build, which returns a byte count rather than the root. The first
    // tree's root needs no field, as the CRW decoder starts at the pool's first node.
    State.SecondTree = State.NextFreeNode;
    build_decode_tree(State, canon_table(Set, 1));
}

void check_alloc(const void* Pointer, std::string_view Stage)
{
    if (Pointer == nullptr)
        throw ECVCameraRawError(": Out of memory in " + std::string(Stage) + "()");
}

// Does not raise or unwind: the caller returns or its row loop stops at LoadAbandoned.
void abandon_load(TCVRawState& State)
{
    SetAborted(State.Progress);
    State.LoadAbandoned = true;
}

void mark_cut_short(TCVRawState& State)
{
    State.CutShort = true;
    abandon_load(State);
}

bool pass_buffer_guard(TCVRawState& State, int64_t Count, int32_t ElementBits)
{
    TCodecAllocation allocation;
    allocation.Width = Count;
    allocation.Height = 1;
    allocation.BitsPerPixel = ElementBits;
    // The position may lie past the end after a seek, so the remainder is held at 0.
    allocation.BytesLeft = std::max<int64_t>(0, State.StreamSize - State.Stream->GetPosition());
    return CheckCodecAllocation(State.Progress, allocation);
}

TLoaderProgress::TLoaderProgress(TCVRawState& State, int32_t Steps)
    : FState(State), FFactor(Steps > 0 ? 100.0 / Steps / 2 : 0)
{
}

void TLoaderProgress::Step(int32_t Done)
{
    if (FState.Progress.OnProgress)
        FState.Progress.OnProgress(FState.Progress.Sender, static_cast<int32_t>(Done * FFactor));
}

// Count does not pass the allocation guard here, so it should be a constant or derive from a
// buffer that did. It must also fit in 32 signed bits for the read.
std::vector<uint8_t> read_block(TCVRawState& State, size_t Count)
{
    std::vector<uint8_t> block(Count);
    ReadBytes(State.Stream, block.data(), static_cast<int32_t>(Count));
    return block;
}

} // namespace qm::camera_raw

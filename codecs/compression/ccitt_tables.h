// The run-length code tables of fax coding (both colours), the two-dimensional mode codes, and the decoding trees
// built from the run-length tables at start-up.
#pragma once

#include <array>
#include <cstdint>

namespace qm::ccitt {

// One code: its length in bits, its value (the code's bits, right-aligned) and the run it stands for.
// Runs 0..2560 are pixel runs; kRunPrefix marks a zero prefix that is skipped, kRunEndOfLine an end of line.
struct TCode
{
    uint8_t Length;
    uint32_t Value;
    int32_t Run;
};

inline constexpr int32_t kRunPrefix = -1;
inline constexpr int32_t kRunEndOfLine = -3;

// Entries of each colour's table, in this order: 64 terminating codes (runs 0..63), 27 make-up codes
// (64..1728), 13 extended make-up codes (1792..2560), the end of line, three skipped zero prefixes and twenty
// ends of line preceded by fill zeros (13 to 32 bits).
inline constexpr int32_t kCodeCount = 128;
inline constexpr int32_t kFirstMakeUp = 64;
inline constexpr int32_t kEndOfLineEntry = 104;
inline constexpr int32_t kLastEntry = 127;
inline constexpr int32_t kLongestRunCode = 2560;

using TCodeTable = std::array<TCode, kCodeCount>;
const TCodeTable& WhiteCodes();
const TCodeTable& BlackCodes();
inline const TCodeTable& CodesOf(bool Black)
{
    return Black ? BlackCodes() : WhiteCodes();
}

// Index of the make-up code for Run, a multiple of 64 from 64 to 2560.
inline int32_t MakeUpEntry(int32_t Run)
{
    return kFirstMakeUp - 1 + Run / 64;
}

// The modes of two-dimensional coding, in the order they are matched.
enum TMode : uint8_t
{
    mdZeros, // twelve zero bits (fill, or a pattern that matches nothing)
    mdPass,
    mdHorizontal,
    mdVerticalL3, // a1 - b1 = -3 ... +3 follow in order
    mdVerticalL2,
    mdVerticalL1,
    mdVertical0,
    mdVerticalR1,
    mdVerticalR2,
    mdVerticalR3,
    mdExtension2D, // uncompressed mode entered from a two-dimensional row
    mdExtension1D,
    mdEndOfLine,
};
inline constexpr int32_t kModeCount = 13;
const std::array<TCode, kModeCount>& ModeCodes();

// Binary decoding tree of one colour: node 0 is the root; a node is either a leaf holding a table entry or an
// inner node (Entry = kInnerNode) with a child for each bit (-1 where no code continues).
struct TTreeNode
{
    int16_t Entry;
    int16_t Child[2];
};
inline constexpr int16_t kInnerNode = 128;

struct TDecodingTrees
{
    // Empty until start-up builds them.
    const TTreeNode* White = nullptr;
    const TTreeNode* Black = nullptr;
};
TDecodingTrees DecodingTrees();

} // namespace qm::ccitt

// Builds the decoding trees of both colours; a second call keeps the trees it finds.
void CVInitialize_tifccitt();
// Frees the trees; decoders then decode nothing until the next start-up.
void CVFinalize_tifccitt();

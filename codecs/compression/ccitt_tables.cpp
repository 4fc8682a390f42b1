// The fax run-length codes of both colours, the mode codes, and the decoding trees.
#include "codecs/compression/ccitt_tables.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace qm::ccitt {

namespace {

// A code written as its bits, most significant first.
constexpr TCode C(const char* Bits, int32_t Run)
{
    // Length has to be kept beside Value because leading zeros vanish from the number: "0001" and
    // "001" both give Value 1 and differ only in their lengths, 4 and 3.
    TCode code{0, 0, Run};
    for (const char* p = Bits; *p != 0; ++p) {
        code.Value = (code.Value << 1) | (*p == '1' ? 1U : 0U);
        ++code.Length;
    }
    return code;
}

// The codes every table ends with: the end of line, the skipped zero prefixes of 9 to 11 bits, and the ends of
// line with 1 to 20 fill zeros in front (13 to 32 bits).
template <size_t N>
constexpr std::array<TCode, kCodeCount> WithCommonTail(const std::array<TCode, N>& Runs)
{
    // A run table of another size would move the tail away from the fixed indices that
    // kEndOfLineEntry and kLastEntry name.
    static_assert(N == kEndOfLineEntry);
    std::array<TCode, kCodeCount> table{};
    for (size_t i = 0; i < N; ++i)
        table[i] = Runs[i];
    // Value 1 in 12 bits is eleven zeros and a one. The tail codes all have Value 1 and differ
    // only in length, so each has its own number of leading zeros and none is a prefix of another.
    table[kEndOfLineEntry] = TCode{12, 1, kRunEndOfLine};
    // Entries 105 to 107. The shortest is eight zeros and a one, which stays clear of the extended
    // make-up codes, as those have a one by their eighth bit.
    for (int32_t i = 0; i < 3; ++i)
        table[static_cast<size_t>(kEndOfLineEntry + 1 + i)] = TCode{static_cast<uint8_t>(9 + i), 1, kRunPrefix};
    // Entries 108 to 127. The last is 32 bits long, the most that Value can hold.
    for (int32_t i = 0; i < 20; ++i)
        table[static_cast<size_t>(kEndOfLineEntry + 4 + i)] = TCode{static_cast<uint8_t>(13 + i), 1, kRunEndOfLine};
    return table;
}

// The position matters as much as the code: runs 0 to 63 sit at their own index, and make-up runs
// where MakeUpEntry looks for them. Run 1728 is at 63 + 27 = 90 and run 2560 at 63 + 40 = 103. A
// row inserted, dropped or moved breaks that lookup even if the codes stay prefix-free.
constexpr std::array<TCode, kEndOfLineEntry> kWhiteRuns = {{
    C("00110101", 0),
    C("000111", 1),
    C("0111", 2),
    C("1000", 3),
    C("1011", 4),
    C("1100", 5),
    C("1110", 6),
    C("1111", 7),
    C("10011", 8),
    C("10100", 9),
    C("00111", 10),
    C("01000", 11),
    C("001000", 12),
    C("000011", 13),
    C("110100", 14),
    C("110101", 15),
    C("101010", 16),
    C("101011", 17),
    C("0100111", 18),
    C("0001100", 19),
    C("0001000", 20),
    C("0010111", 21),
    C("0000011", 22),
    C("0000100", 23),
    C("0101000", 24),
    C("0101011", 25),
    C("0010011", 26),
    C("0100100", 27),
    C("0011000", 28),
    C("00000010", 29),
    C("00000011", 30),
    C("00011010", 31),
    C("00011011", 32),
    C("00010010", 33),
    C("00010011", 34),
    C("00010100", 35),
    C("00010101", 36),
    C("00010110", 37),
    C("00010111", 38),
    C("00101000", 39),
    C("00101001", 40),
    C("00101010", 41),
    C("00101011", 42),
    C("00101100", 43),
    C("00101101", 44),
    C("00000100", 45),
    C("00000101", 46),
    C("00001010", 47),
    C("00001011", 48),
    C("01010010", 49),
    C("01010011", 50),
    C("01010100", 51),
    C("01010101", 52),
    C("00100100", 53),
    C("00100101", 54),
    C("01011000", 55),
    C("01011001", 56),
    C("01011010", 57),
    C("01011011", 58),
    C("01001010", 59),
    C("01001011", 60),
    C("00110010", 61),
    C("00110011", 62),
    C("00110100", 63),
    // make-up
    C("11011", 64),
    C("10010", 128),
    C("010111", 192),
    C("0110111", 256),
    C("00110110", 320),
    C("00110111", 384),
    C("01100100", 448),
    C("01100101", 512),
    C("01101000", 576),
    C("01100111", 640),
    C("011001100", 704),
    C("011001101", 768),
    C("011010010", 832),
    C("011010011", 896),
    C("011010100", 960),
    C("011010101", 1024),
    C("011010110", 1088),
    C("011010111", 1152),
    C("011011000", 1216),
    C("011011001", 1280),
    C("011011010", 1344),
    C("011011011", 1408),
    C("010011000", 1472),
    C("010011001", 1536),
    C("010011010", 1600),
    C("011000", 1664),
    C("010011011", 1728),
    // extended make-up, shared by both colours
    C("00000001000", 1792),
    C("00000001100", 1856),
    C("00000001101", 1920),
    C("000000010010", 1984),
    C("000000010011", 2048),
    C("000000010100", 2112),
    C("000000010101", 2176),
    C("000000010110", 2240),
    C("000000010111", 2304),
    C("000000011100", 2368),
    C("000000011101", 2432),
    C("000000011110", 2496),
    C("000000011111", 2560),
}};

// Same order as the white table, so an index means the same run in either colour. The last 13 rows
// must stay identical to the white ones.
constexpr std::array<TCode, kEndOfLineEntry> kBlackRuns = {{
    C("0000110111", 0),
    C("010", 1),
    C("11", 2),
    C("10", 3),
    C("011", 4),
    C("0011", 5),
    C("0010", 6),
    C("00011", 7),
    C("000101", 8),
    C("000100", 9),
    C("0000100", 10),
    C("0000101", 11),
    C("0000111", 12),
    C("00000100", 13),
    C("00000111", 14),
    C("000011000", 15),
    C("0000010111", 16),
    C("0000011000", 17),
    C("0000001000", 18),
    C("00001100111", 19),
    C("00001101000", 20),
    C("00001101100", 21),
    C("00000110111", 22),
    C("00000101000", 23),
    C("00000010111", 24),
    C("00000011000", 25),
    C("000011001010", 26),
    C("000011001011", 27),
    C("000011001100", 28),
    C("000011001101", 29),
    C("000001101000", 30),
    C("000001101001", 31),
    C("000001101010", 32),
    C("000001101011", 33),
    C("000011010010", 34),
    C("000011010011", 35),
    C("000011010100", 36),
    C("000011010101", 37),
    C("000011010110", 38),
    C("000011010111", 39),
    C("000001101100", 40),
    C("000001101101", 41),
    C("000011011010", 42),
    C("000011011011", 43),
    C("000001010100", 44),
    C("000001010101", 45),
    C("000001010110", 46),
    C("000001010111", 47),
    C("000001100100", 48),
    C("000001100101", 49),
    C("000001010010", 50),
    C("000001010011", 51),
    C("000000100100", 52),
    C("000000110111", 53),
    C("000000111000", 54),
    C("000000100111", 55),
    C("000000101000", 56),
    C("000001011000", 57),
    C("000001011001", 58),
    C("000000101011", 59),
    C("000000101100", 60),
    C("000001011010", 61),
    C("000001100110", 62),
    C("000001100111", 63),
    // make-up
    C("0000001111", 64),
    C("000011001000", 128),
    C("000011001001", 192),
    C("000001011011", 256),
    C("000000110011", 320),
    C("000000110100", 384),
    C("000000110101", 448),
    C("0000001101100", 512),
    C("0000001101101", 576),
    C("0000001001010", 640),
    C("0000001001011", 704),
    C("0000001001100", 768),
    C("0000001001101", 832),
    C("0000001110010", 896),
    C("0000001110011", 960),
    C("0000001110100", 1024),
    C("0000001110101", 1088),
    C("0000001110110", 1152),
    C("0000001110111", 1216),
    C("0000001010010", 1280),
    C("0000001010011", 1344),
    C("0000001010100", 1408),
    C("0000001010101", 1472),
    C("0000001011010", 1536),
    C("0000001011011", 1600),
    C("0000001100100", 1664),
    C("0000001100101", 1728),
    // extended make-up, shared by both colours
    C("00000001000", 1792),
    C("00000001100", 1856),
    C("00000001101", 1920),
    C("000000010010", 1984),
    C("000000010011", 2048),
    C("000000010100", 2112),
    C("000000010101", 2176),
    C("000000010110", 2240),
    C("000000010111", 2304),
    C("000000011100", 2368),
    C("000000011101", 2432),
    C("000000011110", 2496),
    C("000000011111", 2560),
}};

// Both tables are complete at compile time, so they can be used before CVInitialize_tifccitt runs;
// only the trees depend on it.
constexpr TCodeTable kWhite = WithCommonTail(kWhiteRuns);
constexpr TCodeTable kBlack = WithCommonTail(kBlackRuns);

// Rows follow TMode, so the enumerator is the index: mdVertical0 is 6, the row "1". Run is 0
// throughout and tells nothing about the mode.
constexpr std::array<TCode, kModeCount> kModes = {{
    C("000000000000", 0),
    C("0001", 0),
    C("001", 0),
    C("0000010", 0),
    C("000010", 0),
    C("010", 0),
    C("1", 0),
    C("011", 0),
    C("000011", 0),
    C("0000011", 0),
    C("0000001111", 0),
    C("000000001111", 0),
    C("000000000001", 0),
}};

// Builds one colour's tree; a code that runs through a leaf or ends on an inner node means a broken table.
std::vector<TTreeNode> BuildTree(const TCodeTable& Table)
{
    // The root is node 0 and is never a child, so any negative child index can mean that no code
    // continues there.
    std::vector<TTreeNode> nodes{TTreeNode{kInnerNode, {-1, -1}}};
    for (int32_t entry = 0; entry < kCodeCount; ++entry) {
        const TCode& code = Table[static_cast<size_t>(entry)];
        size_t node = 0;
        // Bits are taken from the most significant end, in the order the code strings are written.
        // White run 2, "0111", goes to child 0 of the root and then three times to child 1.
        for (int32_t bit = code.Length - 1; bit >= 0; --bit) {
            // A leaf met with bits still to go means that an earlier, shorter code is a prefix of
            // this one.
            if (nodes[node].Entry != kInnerNode)
                throw std::logic_error("fax code table is not prefix-free");
            const int32_t b = static_cast<int32_t>((code.Value >> bit) & 1U);
            if (nodes[node].Child[b] < 0) {
                // The new node's index is the size before push_back, so it is stored first. Nodes
                // refer to each other by index because push_back may move the vector's storage.
                nodes[node].Child[b] = static_cast<int16_t>(nodes.size());
                nodes.push_back(TTreeNode{kInnerNode, {-1, -1}});
            }
            node = static_cast<size_t>(nodes[node].Child[b]);
        }
        // Children here mean that a longer code begins with this one; an entry already set means
        // that the same code occurs twice.
        if (nodes[node].Child[0] >= 0 || nodes[node].Child[1] >= 0 || nodes[node].Entry != kInnerNode)
            throw std::logic_error("fax code table is not prefix-free");
        // The leaf holds the table index, not the run, so the run is read from the colour's table.
        // Indices end at 127, below kInnerNode, and so cannot be mistaken for an inner node.
        nodes[node].Entry = static_cast<int16_t>(entry);
    }
    return nodes;
}

// Builds both trees or, when a table is broken, throws and leaves no store. The vectors must not
// grow afterwards, as DecodingTrees hands out pointers into them.
struct TTreeStore
{
    std::vector<TTreeNode> White = BuildTree(kWhite);
    std::vector<TTreeNode> Black = BuildTree(kBlack);
};

// Null until start-up and again after shutdown. No lock guards it, so neither may overlap with a
// call that reads the trees.
std::unique_ptr<TTreeStore> gTrees;

} // namespace

const TCodeTable& WhiteCodes()
{
    return kWhite;
}
const TCodeTable& BlackCodes()
{
    return kBlack;
}
const std::array<TCode, kModeCount>& ModeCodes()
{
    return kModes;
}

// The pointers are borrowed from gTrees and hold until CVFinalize_tifccitt. Without trees both are
// null, which a caller must check before walking them.
TDecodingTrees DecodingTrees()
{
    if (!gTrees)
        return {};
    return {gTrees->White.data(), gTrees->Black.data()};
}

} // namespace qm::ccitt

void CVInitialize_tifccitt()
{
    // Rebuilding would free nodes that earlier callers of DecodingTrees may still point to. If
    // building throws, gTrees stays null.
    if (!qm::ccitt::gTrees)
        qm::ccitt::gTrees = std::make_unique<qm::ccitt::TTreeStore>();
}

void CVFinalize_tifccitt()
{
    // Pointers obtained from DecodingTrees dangle from here on. A later start-up builds new trees,
    // so they must be fetched again.
    qm::ccitt::gTrees.reset();
}

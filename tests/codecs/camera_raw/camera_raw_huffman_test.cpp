// The Huffman-coded sensor-data loaders over data the tests' encoders made from known samples: each loader must
// put back exactly the samples, placed by the filter pattern and shifted, with the black level of the margins.
// The shared frame (bit reader, tree builders, placement) is tested where its edges are not reached by the files.
#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_huffman.h"

#include "camera_raw_builder.h"
#include "camera_raw_encoders.h"
#include "camera_raw_load.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm::test::camera_raw_huffman_test {
namespace {

using namespace qm::test::camera_raw;
using namespace qm::camera_raw;

// Samples that mix flat stretches (long runs of zero differences) with steps and noise, within Bits bits.
std::vector<uint16_t> TestSamples(int32_t Width, int32_t Height, int32_t Bits, uint32_t Seed = 1)
{
    // The caller must pass at most 16 bits, since a sample is stored in a uint16_t. The same seed
    // gives the same samples, so encoder input and expected result can come from one call.
    std::vector<uint16_t> samples(static_cast<size_t>(Width) * Height);
    uint32_t state = Seed;
    const uint32_t limit = 1u << Bits;
    for (int32_t r = 0; r < Height; ++r)
        for (int32_t c = 0; c < Width; ++c) {
            // The generator moves on at every pixel, even where its value is not used, so a noisy
            // row's content depends on its position alone. The low 8 bits are dropped below
            // because they repeat with short periods in a generator of this kind.
            state = state * 1103515245u + 12345u;
            uint32_t v = 0;
            if (r % 3 == 0)
                v = limit / 3; // flat
            else if (r % 3 == 1)
                v = (static_cast<uint32_t>(r) * 37 + static_cast<uint32_t>(c) * 11) % limit;
            else
                v = (state >> 8) % limit;
            samples[static_cast<size_t>(r) * Width + c] = static_cast<uint16_t>(v);
        }
    return samples;
}

// Every working pixel holds its sample, shifted, in the filter colour's channel and nothing elsewhere.
void ExpectPlaced(const TCVRawSensor& Sensor, const std::vector<uint16_t>& Samples, int32_t Shift)
{
    // Checked first and fatally, because the loops below index four channels for every sample.
    ASSERT_EQ(Sensor.Samples.size(), Samples.size() * 4);
    for (int32_t r = 0; r < Sensor.Height; ++r)
        for (int32_t c = 0; c < Sensor.Width; ++c) {
            // The pattern packs two bits per position for 8 rows of 2 columns. With 0x94949494,
            // row 0 gives colours 0, 1 and row 1 gives 1, 2: row 1, column 1 shifts by 2 * (2 + 1)
            // = 6 and reads binary 10.
            const auto color = static_cast<int32_t>((Sensor.FilterPattern >> (2 * (((r * 2) & 14) + (c & 1)))) & 3);
            for (int32_t ch = 0; ch < 4; ++ch) {
                // Widened to 32 bits before the shift, so a sample too large for the working pixel
                // would show as a mismatch and not be cut to fit.
                const uint32_t want =
                    ch == color ? uint32_t{Samples[static_cast<size_t>(r) * Sensor.Width + c]} << Shift : 0;
                ASSERT_EQ(Sensor.Samples[(static_cast<size_t>(r) * Sensor.Width + c) * 4 + ch], want)
                    << "row " << r << " column " << c << " channel " << ch;
            }
        }
}

// The frame ------------------------------------------------------------------------------------------------------

TEST(CameraRawFrame, BitReaderDropsTheByteAfter0xFFOnlyWhenAsked)
{
    // With skipping, 0x00 and 0x34 vanish, each following a 0xFF, and five reads reach 0x78.
    // Without it the same five reads end at 0x34.
    const std::vector<uint8_t> bytes = {0xFF, 0x00, 0x12, 0xFF, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    struct TCase
    {
        int32_t SkipAfterFF;
        std::vector<uint32_t> Bytes; // each read of 8 bits
    } cases[] = {{1, {0xFF, 0x12, 0xFF, 0x56, 0x78}}, {0, {0xFF, 0x00, 0x12, 0xFF, 0x34}}};
    for (const TCase& c : cases) {
        TCVMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        auto state = MakeRawState();
        state->Stream = &stream;
        state->SkipAfterFF = c.SkipAfterFF;
        // A count of -1 comes before the first read of a stream and yields 0, like the count of 0
        // tried after the loop.
        EXPECT_EQ(read_bits(*state, -1), 0u);
        for (uint32_t want : c.Bytes)
            EXPECT_EQ(read_bits(*state, 8), want) << "skip " << c.SkipAfterFF;
        EXPECT_EQ(read_bits(*state, 0), 0u);
        // Even after a read of nothing, at least 25 bits have to be waiting in the buffer.
        EXPECT_GE(state->BitCount, 25);
    }
}

TEST(CameraRawFrame, BitReaderHandsOutTheTopBitsAcrossBytes)
{
    // The reads are 3, 7, 12 and 1 bits. The second takes the last 5 bits of byte 0 and the first
    // 2 of byte 1; the third takes the 6 left there and 6 of 0xF0; the last takes the next bit of
    // 0xF0, a 0.
    const std::vector<uint8_t> bytes = {0b10110011, 0b01011100, 0xF0, 0x0F, 0x55};
    TCVMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    auto state = MakeRawState();
    state->Stream = &stream;
    read_bits(*state, -1);
    EXPECT_EQ(read_bits(*state, 3), 0b101u);
    EXPECT_EQ(read_bits(*state, 7), 0b1001101u);
    EXPECT_EQ(read_bits(*state, 12), 0b011100111100u);
    EXPECT_EQ(read_bits(*state, 1), 0u);
}

TEST(CameraRawFrame, SignExtensionOfDifferences)
{
    // A difference whose top bit is 0 is negative and stands for its bits minus 2^Length - 1: 011
    // is 3 - 7 = -4, while 100 is simply 4. Length 0 carries no bits and means 0, and at length 16
    // the range runs from -65535 to 65535.
    struct TCase
    {
        uint32_t Bits;
        int32_t Length;
        int32_t Value;
    } cases[] = {{0, 0, 0}, {0, 1, -1}, {1, 1, 1}, {0b011, 3, -4}, {0b100, 3, 4}, {0, 16, -65535}, {0xFFFF, 16, 65535}};
    for (const TCase& c : cases)
        EXPECT_EQ(sign_extend(c.Bits, c.Length), c.Value) << c.Bits << "/" << c.Length;
}

TEST(CameraRawFrame, TreeFromCountsDecodesItsCanonicalCodes)
{
    // Lengths 2, 2, 3, 3: codes 00, 01, 100, 101.
    const std::vector<uint8_t> table = {0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 9, 4, 5};
    // Read from the top these are 01, 101, 100, 00, the symbols 9, 5, 4, 7. That order differs
    // from the table's, so a tree that merely returned its leaves in sequence would fail.
    const std::vector<uint8_t> bits = {0b01101100, 0b00000000, 0, 0, 0};
    TCVMemStream stream(bits.data(), static_cast<int32_t>(bits.size()));
    auto state = MakeRawState();
    state->Stream = &stream;
    // The pool is reset before building so that the tree's root is the first node, which is where
    // decoding starts below.
    reset_decode_pool(*state);
    // The result is the number of table bytes used: 16 counts and the 2 + 2 + 2 + 2 bits' worth of
    // codes described above, which name 4 leaves, so 20.
    EXPECT_EQ(build_decode_tree(*state, table), 20u);
    read_bits(*state, -1);
    for (int32_t want : {9, 5, 4, 7})
        EXPECT_EQ(decode_symbol(*state, state->DecodeNodes.data()), want);
}

TEST(CameraRawFrame, TreeFromDepthsTakesPairsUntilComplete)
{
    auto state = MakeRawState();
    reset_decode_pool(*state);
    // Each pair is a depth and a leaf. Depth 1 fills the root's left branch and the two of depth 2
    // fill the right one, which completes the first tree after three pairs.
    const TDepthLeaf pairs[] = {{1, 5}, {2, 6}, {2, 7}, {1, 8}, {1, 9}};
    size_t next = 0;
    const TDecodeNode* root = build_decode_tree_int(*state, pairs, next);
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(root->Branch[0]->Leaf, 5);
    EXPECT_EQ(root->Branch[1]->Branch[1]->Leaf, 7);
    // The index is passed by reference and goes on from where the first tree stopped, so a list of
    // trees needs no separators. Two leaves of depth 1 complete the second tree and bring the
    // index to 5.
    build_decode_tree_int(*state, pairs, next);
    EXPECT_EQ(next, 5u);
}

// The bits of code words written as text ("0", "1", spaces between words), packed from the top bit of each byte.
std::vector<uint8_t> PackCodeWords(std::string_view Words)
{
    // The spaces are counted too, so the size is never too small, and at least 7 zero bytes follow
    // the last code bit for a reader that fetches ahead.
    std::vector<uint8_t> bytes(Words.size() / 8 + 8, 0);
    size_t at = 0;
    for (char bit : Words) {
        if (bit == ' ')
            continue;
        // Bit number 10 goes to byte 1 as 0x80 >> 2 = 0x20. The remainder binds tighter than the
        // shift, and the shift tighter than the OR.
        if (bit == '1')
            bytes[at / 8] = static_cast<uint8_t>(bytes[at / 8] | 0x80 >> at % 8);
        ++at;
    }
    return bytes;
}

// Decodes the code words one after another through the tree Root gives and checks each one's symbol.
void ExpectDecoded(TCVRawState& State, const TDecodeNode* Root, std::string_view Words,
                   const std::vector<int32_t>& Symbols)
{
    // The bytes and the stream are local and have to live until the last symbol is decoded. The
    // words follow each other without gaps, so a code of the wrong length also upsets the symbols
    // after it.
    const std::vector<uint8_t> bytes = PackCodeWords(Words);
    TCVMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    State.Stream = &stream;
    // Callers run several word lists through one state, so each list starts the reader anew on its
    // own stream.
    read_bits(State, -1);
    for (size_t i = 0; i < Symbols.size(); ++i)
        EXPECT_EQ(decode_symbol(State, Root), Symbols[i]) << "code word " << i;
    // The stream ends with this function while the state lives on, so the pointer is cleared
    // before it would dangle.
    State.Stream = nullptr;
}

TEST(CameraRawFrame, CrwTablesGiveTheirCanonicalCodeWords)
{
    // Every code word of each first tree; the shortest, some of the middle and the longest of each second tree.
    struct TCase
    {
        int32_t Set;
        int32_t Tree;
        const char* Words;
        std::vector<int32_t> Symbols;
    } cases[] = {
        {0,
         0,
         "00 010 011 100 101 1100 1101 11100 11101 11110 111110 1111110 1111111",
         {4, 3, 5, 6, 2, 7, 1, 8, 9, 0, 10, 11, 255}},
        {0,
         1,
         "00 01 100 101 1100 1101 1111111110010101 1111111110010110 1111111111111000 1111111111111001 1111111111111010",
         {3, 4, 2, 5, 1, 6, 151, 73, 194, 226, 227}},
        {1,
         0,
         "00 01 100 101 1100 1101 1110 11110 111110 1111110 11111110 111111110 111111111",
         {3, 2, 4, 1, 5, 0, 6, 7, 9, 8, 10, 11, 255}},
        {1,
         1,
         "00 01 100 101 1100 11010 1111111110000110 1111111110000111 1111111111101001 1111111111101010 "
         "1111111111101011",
         {2, 3, 1, 4, 5, 18, 84, 88, 131, 186, 211}},
        {2,
         0,
         "000 001 010 011 100 101 1100 1101 1110 11110 111110 1111110 1111111",
         {6, 5, 7, 4, 8, 3, 9, 2, 0, 10, 1, 11, 255}},
        {2,
         1,
         "000 001 010 011 100 101 1111111110010111 1111111110011000 1111111111111010 1111111111111011 1111111111111100",
         {4, 5, 3, 6, 2, 7, 183, 73, 227, 162, 225}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("set " + std::to_string(c.Set) + " tree " + std::to_string(c.Tree));
        // A new state for each case keeps the tables of one set from influencing the next.
        auto state = MakeRawState();
        canon_tables(*state, c.Set);
        // The first tree is rooted at the start of the node pool, whereas the second begins at a
        // place that depends on the first one's size and is reached through SecondTree.
        ExpectDecoded(*state, c.Tree == 0 ? state->DecodeNodes.data() : state->SecondTree, c.Words, c.Symbols);
    }
}

TEST(CameraRawFrame, KodakTokenTreesGiveTheirCodeWords)
{
    // Every code word of each tree, in the order of its leaves.
    struct TCase
    {
        int32_t Tree;
        const char* Words;
        std::vector<int32_t> Leaves;
    } cases[] = {
        {0, "0 10 110 1110 11110 111110 1111110 1111111", {1, 3, 4, 2, 7, 5, 6, 8}},
        {1, "0 10 110 1110 11110 111110 1111110 11111110 11111111", {0, 1, 3, 4, 2, 7, 6, 5, 8}},
        {2, "00 01 100 101 110 1110 11110 111110 111111", {1, 3, 0, 2, 4, 6, 5, 7, 8}},
        {3, "00 01 10 110 1110 11110 111110 1111110 1111111", {0, 1, 3, 2, 4, 6, 7, 5, 8}},
        {4, "00 01 100 101 110 1110 11110 111110 111111", {1, 4, 0, 2, 3, 7, 5, 6, 8}},
        {5, "00 010 011 100 101 110 1110 11110 11111", {3, 1, 2, 4, 5, 6, 7, 0, 8}},
        {6, "00 01 100 101 1100 1101 1110 11110 11111", {3, 6, 0, 1, 4, 5, 7, 2, 8}},
        {7, "00 01 100 101 1100 1101 1110 11110 11111", {4, 7, 3, 6, 1, 2, 5, 0, 8}},
        {8, "00 010 011 100 101 110 1110 11110 11111", {6, 1, 3, 5, 7, 8, 0, 2, 4}},
        {9, "00 01 100 101 1100 1101 11100 11101 1111", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {10, "0 10 11", {0, 2, -2}},
        {11, "0 1", {-3, 3}},
        {12, "00 01 10 11", {-17, -5, 5, 17}},
        {13, "00 01 10 11", {-7, 2, 9, 18}},
        {14, "00 01 10 11", {-18, -9, -2, 7}},
        {15, "00 01 100 101 110 1110 11110 11111", {-28, 28, -49, -9, 9, 49, -79, 79}},
        {16, "00 01 10 110 1110 11110 111110 111111", {-1, 13, 26, 39, -16, 55, -37, 76}},
        {17, "00 01 10 110 1110 11110 111110 111111", {-26, -13, 1, -39, 16, -55, -76, 37}},
    };
    // All trees share one pool, which is reset once before the first. A reset between trees would
    // let later nodes overwrite those the earlier roots point to.
    auto state = MakeRawState();
    reset_decode_pool(*state);
    std::array<const TDecodeNode*, 18> roots{};
    // Trees are stored one after another, so they can only be found by building them in order with
    // one running index. A tree that took a pair too many or too few would spoil every tree after
    // it.
    size_t next = 0;
    for (const TDecodeNode*& root : roots)
        root = build_decode_tree_int(*state, kodak_token_pairs(), next);
    // The pairs have to be used up exactly, with no part of a further tree left over.
    EXPECT_EQ(next, kodak_token_pairs().size());
    for (const TCase& c : cases) {
        SCOPED_TRACE("tree " + std::to_string(c.Tree));
        ExpectDecoded(*state, roots[static_cast<size_t>(c.Tree)], c.Words, c.Leaves);
    }
}

TEST(CameraRawFrame, TreesNeedingMoreThanThePoolRaiseTheOverflow)
{
    auto state = MakeRawState();
    reset_decode_pool(*state);
    std::array<uint32_t, 1024> codes{}; // no code ever matches: the tree would grow 26 levels deep
    try {
        // Returning normally is the failure here: the next line reports it, and only the library's
        // own error type is caught, so any other exception fails the test as well.
        build_foveon_tree(*state, codes);
        FAIL() << "no overflow";
    } catch (const ECVCameraRawError& e) {
        // The whole text is compared, including the leading colon.
        EXPECT_STREQ(e.what(), ": decoder table overflow");
    }
}

TEST(CameraRawFrame, PlacementOutsideThePictureIsDropped)
{
    auto state = MakeRawState();
    // Stored and working sizes are equal here, so positions map one to one.
    state->Height = 4;
    state->Width = 6;
    state->WorkHeight = 4;
    state->WorkWidth = 6;
    state->FilterPattern = 0x94949494;
    state->Image.assign(4 * 6 * 4, 0);
    // These are the positions just outside each of the four edges, and one far away. Column 6 of
    // row 0 matters most: as a flat index it would land on row 1, column 0, inside the image.
    for (auto [row, col] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 6}, {100000, 100000}})
        EXPECT_FALSE(put_sample(*state, row, col, 7));
    // The last valid corner must still be accepted, so the limits are not one too strict.
    EXPECT_TRUE(put_sample(*state, 3, 5, 7));
    // One 7 among the 96 channel values shows that the accepted sample went to a single channel
    // and that the refused ones wrote nothing.
    EXPECT_EQ(std::count(state->Image.begin(), state->Image.end(), 7), 1);
}

// CRW --------------------------------------------------------------------------------------------------------------

TEST(CameraRawCrw, EachTableSetWithAndWithoutLowBitsGivesBackTheSamples)
{
    constexpr int32_t kWidth = 48, kHeight = 16;
    for (int32_t set = 0; set < 3; ++set)
        for (bool lowBits : {false, true}) {
            SCOPED_TRACE("set " + std::to_string(set) + (lowBits ? " with low bits" : " without low bits"));
            // Samples have 12 bits with the low bits and 10 without. The shifts of 2 and 4 checked
            // below bring both to 14 bits.
            const std::vector<uint16_t> samples = TestSamples(kWidth, kHeight, lowBits ? 12 : 10, 7 + set);
            const TSensorRead read =
                ReadSensor(MakeCompressedCRW("Canon Test Camera", samples, kWidth, kHeight, set, lowBits));
            ASSERT_TRUE(read.Read);
            // The whole stored picture is visible here, so no margin samples exist to raise the
            // black level.
            EXPECT_EQ(read.Sensor.BlackLevel, 0);
            ExpectPlaced(read.Sensor, samples, lowBits ? 2 : 4);
        }
}

TEST(CameraRawCrw, MarginColumnsOfVisibleRowsMakeTheBlackLevel)
{
    // The one stored width whose low samples come out 2 higher, with margins on every side.
    constexpr int32_t kRawWidth = 2672, kRawHeight = 16, kTop = 2, kLeft = 40, kWidth = 2600, kHeight = 12;
    std::vector<uint16_t> samples = TestSamples(kRawWidth, kRawHeight, 12, 3);
    std::vector<uint8_t> file = MakeCompressedCRW("Canon Test Camera", samples, kRawWidth, kRawHeight, 0, true);
    // The loader is called directly with the layout set by hand, so the margins are the test's own
    // and not those found by identification.
    const TLoad load(file, canon_compressed_load_raw, [&](TCVRawState& s) {
        s.RawWidth = kRawWidth;
        s.RawHeight = kRawHeight;
        s.TopMargin = kTop;
        s.LeftMargin = kLeft;
        s.Width = kWidth;
        s.Height = kHeight;
        s.FilterPattern = 0x94949494;
    });
    int64_t sum = 0;
    for (int32_t r = 0; r < kRawHeight; ++r)
        for (int32_t c = 0; c < kRawWidth; ++c) {
            // A reference, because the raised value has to be used both for the picture check and
            // for the margin sum. The correction therefore comes before the sample is sorted into
            // margin or picture.
            uint16_t& v = samples[static_cast<size_t>(r) * kRawWidth + c];
            if (v < 512)
                v = static_cast<uint16_t>(v + 2);
            // Moves from stored to picture positions: stored row 2, column 40 is picture row 0,
            // column 0, and negative results lie in the top or left margin.
            const int32_t pr = r - kTop, pc = c - kLeft;
            // Rows above and below the picture count for nothing, not even toward the black level.
            if (pr < 0 || pr >= kHeight)
                continue;
            // Columns on either side of a visible row go into the sum: 72 columns in 12 rows, 864
            // samples.
            if (pc < 0 || pc >= kWidth) {
                sum += v;
                continue;
            }
            ASSERT_EQ(load.Channel(pr, pc, FilterColor(*load.State, pr, pc)), v << 2) << r << "," << c;
        }
    // The level is a mean in the scale of the shifted samples. The sum is shifted before the
    // division, since dividing first would lose the fraction that the shift brings into the
    // result.
    EXPECT_EQ(load.State->BlackLevel, (sum << 2) / ((kRawWidth - kWidth) * kHeight));
}

// Lossless JPEG ----------------------------------------------------------------------------------------------------

TEST(CameraRawLosslessJpeg, CanonTiffGivesBackTheSamplesWithAndWithoutRestartIntervals)
{
    // Restart intervals of one row, and of five rows with a shorter last interval.
    constexpr int32_t kWidth = 40, kHeight = 12;
    const std::vector<uint16_t> samples = TestSamples(kWidth, kHeight, 12, 5);
    // A count of 0 writes no restart intervals. With 5, the 12 rows split into 5, 5 and 2, so the
    // decoder meets an interval that ends early.
    for (const int32_t restartRows : {0, 1, 5}) {
        SCOPED_TRACE(restartRows);
        TRawFile f;
        f.Bytes = MakeCameraTIFF({"Canon", "Canon EOS Test", kWidth, kHeight, 6, 0});
        f.BytesAt(kTiffCameraData, EncodeLosslessJpeg(samples, kWidth, kHeight, restartRows));
        const TSensorRead read = ReadSensor(f.Bytes);
        ASSERT_TRUE(read.Read);
        // This pattern comes from identifying the file as a whole, and ExpectPlaced then uses it
        // to tell which channel each sample belongs in.
        EXPECT_EQ(read.Sensor.FilterPattern, 0x61616161u);
        ExpectPlaced(read.Sensor, samples, 2);
    }
}

// The loader over a bare stream with the given frame and stored layout.
TLoad LoadLosslessJpeg(const std::vector<uint8_t>& Stream, const TSetup& Setup)
{
    // The common filter pattern is set before Setup runs, so a test gives just its layout but
    // could still replace the pattern.
    return TLoad(Stream, ljpeg_huffman_load_raw, [&](TCVRawState& s) {
        s.FilterPattern = 0x94949494;
        Setup(s);
    });
}

TEST(CameraRawLosslessJpeg, SlicedLayoutOfTheWidestSensor)
{
    // The stored rows are written slice by slice, each slice as many rows as the frame: two slices of 1680
    // columns, then one of 1748.
    constexpr int32_t kRawWidth = 5108, kRows = 2;
    const std::vector<uint16_t> picture = TestSamples(kRawWidth, kRows, 12, 9);
    // Holds the samples in slice order, yet they are encoded as plain rows of 5108. The first
    // coded row thus contains both rows of the first slice, row 0 of the second, and the first 68
    // samples of the second slice's row 1, as 3 * 1680 + 68 = 5108.
    std::vector<uint16_t> coded;
    for (auto [first, width] : {std::pair{0, 1680}, {1680, 1680}, {3360, 1748}})
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = first; c < first + width; ++c)
                coded.push_back(picture[static_cast<size_t>(r) * kRawWidth + c]);
    const TLoad load = LoadLosslessJpeg(EncodeLosslessJpeg(coded, kRawWidth, kRows), [](TCVRawState& s) {
        s.RawWidth = s.Width = kRawWidth;
        s.RawHeight = s.Height = kRows;
    });
    // Every stored column is visible, so a sample put into the wrong slice or row cannot hide in a
    // margin.
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kRawWidth; ++c)
            ASSERT_EQ(load.Channel(r, c, FilterColor(*load.State, r, c)),
                      picture[static_cast<size_t>(r) * kRawWidth + c] << 2)
                << r << "," << c;
}

TEST(CameraRawLosslessJpeg, LeftMarginIsSummedIntoTheBlackLevel)
{
    // With 40 stored columns, 4 on the left and 32 visible, another 4 remain on the right.
    constexpr int32_t kRawWidth = 40, kRawHeight = 6, kLeft = 4, kWidth = 32;
    const std::vector<uint16_t> samples = TestSamples(kRawWidth, kRawHeight, 12, 11);
    const TLoad load = LoadLosslessJpeg(EncodeLosslessJpeg(samples, kRawWidth, kRawHeight), [](TCVRawState& s) {
        s.RawWidth = kRawWidth;
        s.RawHeight = s.Height = kRawHeight;
        s.LeftMargin = kLeft;
        s.Width = kWidth;
    });
    // The right-hand columns enter the sum as well as the left ones, 8 columns in 6 rows, which is
    // why the divisor below uses the full difference of the widths.
    int64_t sum = 0;
    for (int32_t r = 0; r < kRawHeight; ++r)
        for (int32_t c = 0; c < kRawWidth; ++c) {
            const uint16_t v = samples[static_cast<size_t>(r) * kRawWidth + c];
            if (c < kLeft || c >= kLeft + kWidth)
                sum += v;
            else
                ASSERT_EQ(load.Channel(r, c - kLeft, FilterColor(*load.State, r, c - kLeft)), v << 2);
        }
    EXPECT_EQ(load.State->BlackLevel, (sum << 2) / ((kRawWidth - kWidth) * kRawHeight));
}

TEST(CameraRawLosslessJpeg, FrameLargerThanThePictureDropsTheSamplesOutside)
{
    // The frame claims more rows and wider rows than the stored picture: positions past it are dropped.
    constexpr int32_t kColumns = 24, kRows = 10;
    const std::vector<uint16_t> samples = TestSamples(kColumns, kRows, 12, 13);
    const TLoad load = LoadLosslessJpeg(EncodeLosslessJpeg(samples, kColumns, kRows), [](TCVRawState& s) {
        // Positions are counted along the stored width of 8, not the frame's 24. Sample 24, which
        // opens the frame's second row, therefore lands at picture row 3, column 0.
        s.RawWidth = s.Width = 8;
        s.RawHeight = s.Height = 4;
    });
    // The first 32 decoded samples fill the picture in order. The other 208 of the frame fall past
    // its end and must neither wrap around nor overwrite it.
    for (int32_t i = 0; i < 8 * 4; ++i)
        EXPECT_EQ(load.Channel(i / 8, i % 8, FilterColor(*load.State, i / 8, i % 8)),
                  samples[static_cast<size_t>(i)] << 2);
}

TEST(CameraRawLosslessJpeg, MalformedMarkersLeaveThePictureBlack)
{
    const std::vector<uint16_t> samples = TestSamples(8, 4, 12);
    const std::vector<uint8_t> good = EncodeLosslessJpeg(samples, 8, 4);
    // Three copies of a stream that decodes, each damaged in one place below, so every marker
    // check is tried alone. The length 0x0102 in the last one is 258, which counts its own two
    // bytes and so leaves 256.
    std::vector<std::vector<uint8_t>> bad(3, good);
    bad[0][1] = 0xD9;                   // not a start of image
    bad[1][2] = 0x12;                   // a tag below 0xFF00
    bad[2][4] = 0x01, bad[2][5] = 0x02; // a segment of 256 bytes
    for (const auto& stream : bad) {
        const TLoad load = LoadLosslessJpeg(stream, [](TCVRawState& s) {
            s.RawWidth = s.Width = 8;
            s.RawHeight = s.Height = 4;
        });
        // All channel values have to be 0: the loader must give up before it places its first
        // sample.
        EXPECT_EQ(std::count(load.State->Image.begin(), load.State->Image.end(), 0),
                  static_cast<ptrdiff_t>(load.State->Image.size()));
    }
}

TEST(CameraRawLosslessJpeg, KodakCurveMapsTheValuesAndSetsTheLevels)
{
    // The directory at 12 names a 3-entry curve at 100: values past its end take its last entry.
    const std::vector<uint16_t> samples = {0, 1, 2, 3, 1, 1, 2, 5, 2, 1, 1, 0, 4, 2, 1, 1};
    TRawFile f;
    // The curve's middle entry is its smallest and its last the largest, so the two levels checked
    // at the end cannot both be met by reading the entries in order.
    f.DirectoryAt(12, {{0x90D, 3, 3, 100}})
        .BytesAt(100, Words({700, 500, 900}))
        .BytesAt(200, EncodeLosslessJpeg(samples, 4, 4));
    const TLoad load = LoadLosslessJpeg(f.Bytes, [](TCVRawState& s) {
        SetText(s.Make, "Kodak");
        // The value 1 is not the curve's position, which the directory entry gives as 100.
        s.CurveOffset = 1;
        s.DataOffset = 200;
        s.RawWidth = s.Width = 4;
        s.RawHeight = s.Height = 4;
    });
    const uint16_t curve[] = {700, 500, 900};
    // Sample 5 lies past the three entries and is read as entry 2, giving 900, stored as 3600.
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(load.Channel(i / 4, i % 4, FilterColor(*load.State, i / 4, i % 4)),
                  curve[std::min<uint16_t>(samples[static_cast<size_t>(i)], 2)] << 2);
    // Both levels are in the scale of the shifted samples, so 900 becomes 3600 and 500 becomes
    // 2000.
    EXPECT_EQ(load.State->WhiteLevel, 900 << 2);
    EXPECT_EQ(load.State->BlackLevel, 500 << 2); // the smallest value placed
}

// Compressed Nikon data --------------------------------------------------------------------------------------------

TEST(CameraRawNikon, CurveIndexesAreDecodedAndPlacedFromTheLeftMargin)
{
    constexpr int32_t kRawWidth = 20, kHeight = 6, kLeft = 3;
    std::vector<uint16_t> curve(300);
    // Rising in steps of 7 from 100, the curve gives each index its own value, so a wrong index
    // cannot yield the right sample. The 8-bit indices reach 255 at most and stay inside the 300
    // entries.
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<uint16_t>(i * 7 + 100);
    std::vector<uint16_t> indices = TestSamples(kRawWidth, kHeight, 8, 17);
    // The encoder works on whole stored rows, margins included, so the decoder has to read through
    // the margin samples to keep its place.
    const TNikonData data = EncodeNikon(indices, kRawWidth, kHeight, curve, {40, -3, 250, 7}, true);
    TRawFile f(true);
    f.BytesAt(100, data.Curve).BytesAt(1000, data.Coded);
    const TLoad load(f.Bytes, nikon_compressed_load_raw, [](TCVRawState& s) {
        s.ByteOrder = kBigEndian;
        s.CurveOffset = 100;
        s.DataOffset = 1000;
        s.RawWidth = kRawWidth;
        s.RawHeight = s.Height = kHeight;
        // Three columns are dropped on each side, leaving 14 of 20 visible.
        s.Width = kRawWidth - 2 * kLeft;
        s.LeftMargin = kLeft;
        s.FilterPattern = 0x16161616;
    });
    // Goes over visible columns alone and moves each left by the margin: stored column 3 is
    // picture column 0.
    for (int32_t r = 0; r < kHeight; ++r)
        for (int32_t c = kLeft; c < kRawWidth - kLeft; ++c)
            ASSERT_EQ(load.Channel(r, c - kLeft, FilterColor(*load.State, r, c - kLeft)),
                      curve[indices[static_cast<size_t>(r) * kRawWidth + c]] << 2)
                << r << "," << c;
}

TEST(CameraRawNikon, AWholeCompressedFileGivesBackTheCurveValuesOfTheWrittenIndices)
{
    // A D100 file in its compressed form: the sensor (80 x 60) in the TIFF sub-directory, the curve named by the
    // maker note. The D100 row sets the filter pattern and no margins.
    constexpr int32_t kWidth = 80, kHeight = 60;
    constexpr uint32_t kCurveAt = 1200, kData = 2000;
    std::vector<uint16_t> curve(300);
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<uint16_t>(i * 7 + 100);
    const std::vector<uint16_t> indices = TestSamples(kWidth, kHeight, 8, 19);
    const TNikonData data = EncodeNikon(indices, kWidth, kHeight, curve, {12, -5, 200, 9}, true);
    TRawFile f(true);
    // The file structure is made first and the curve and coded data are then written at the
    // positions that structure was given. Changing either constant in one place alone would break
    // the link.
    f.Bytes = MakeNikonTIFF("D100", 34713, 0, kCurveAt);
    f.BytesAt(kCurveAt, data.Curve).BytesAt(kData, data.Coded);
    const TSensorRead read = ReadSensor(f.Bytes);
    ASSERT_TRUE(read.Read);
    EXPECT_EQ(read.Sensor.FilterPattern, 0x61616161u);
    EXPECT_EQ(read.Sensor.WhiteLevel, 15632);
    // The picture holds curve values, not the decoded indices, so the expected samples go through
    // the curve before they are compared.
    std::vector<uint16_t> values(indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        values[i] = curve[indices[i]];
    ExpectPlaced(read.Sensor, values, 2);
}

TEST(CameraRawNikon, EmptyCurveAbandonsTheLoad)
{
    TRawFile f(true);
    // The curve block starts at 100 and its entry count, at 108, is 0. The file is filled up to
    // 2000 bytes so that the data offset of 1000 lies within it and the empty curve alone ends the
    // load.
    f.U16At(108, 0).Fit(2000);
    const TLoad load(f.Bytes, nikon_compressed_load_raw, [](TCVRawState& s) {
        s.ByteOrder = kBigEndian;
        s.CurveOffset = 100;
        s.DataOffset = 1000;
        s.RawWidth = s.Width = 8;
        s.RawHeight = s.Height = 2;
    });
    // The load has to stop by itself and also leave the flag in the state, where later code can
    // see it.
    EXPECT_TRUE(load.Aborted);
    EXPECT_TRUE(load.State->LoadAbandoned);
}

// Three-layer sensor -----------------------------------------------------------------------------------------------

TEST(CameraRawFoveon, LayersAccumulateDifferencesAndKeepOnlyPositiveValues)
{
    // 8 columns of three 4-bit codes fill whole words, so each row is followed by a skipped word.
    for (int32_t width : {8, 7}) {
        constexpr int32_t kHeight = 5;
        // One code per layer, stored pixel by pixel in the order the file maker and the check
        // below both use.
        std::vector<uint8_t> indices(static_cast<size_t>(width) * kHeight * 3);
        uint32_t seed = 99;
        for (uint8_t& i : indices) {
            seed = seed * 1103515245u + 12345u;
            i = static_cast<uint8_t>((seed >> 16) % 16);
        }
        const TSensorRead read = ReadSensor(MakeFoveonX3F("SD9", indices, width, kHeight));
        ASSERT_TRUE(read.Read);
        ASSERT_EQ(read.Sensor.Width, width);
        for (int32_t r = 0; r < kHeight; ++r) {
            // The running sums start from 0 at every row, so an error in one row does not carry
            // into the next.
            int32_t predictor[3] = {0, 0, 0};
            for (int32_t c = 0; c < width; ++c)
                for (int32_t l = 0; l < 3; ++l) {
                    // The sum itself is never limited. If it falls to -5 and the next difference
                    // is 8, the value stored is 3; a sum held at 0 would wrongly give 8.
                    predictor[l] += kFoveonDifferences[indices[(static_cast<size_t>(r) * width + c) * 3 + l]];
                    const uint16_t want = predictor[l] > 0 ? static_cast<uint16_t>(predictor[l]) : 0;
                    ASSERT_EQ(read.Sensor.Samples[(static_cast<size_t>(r) * width + c) * 4 + l], want)
                        << width << ": " << r << "," << c << " layer " << l;
                }
        }
    }
}

// Kodak tokens -----------------------------------------------------------------------------------------------------

TEST(CameraRawKodakToken, LiteralsArePlacedAndTheDiagonalUnfolded)
{
    // Each colour has half as many columns as the picture, here 8, since the three colours are
    // interleaved.
    constexpr int32_t kWidth = 16, kHeight = 4, kHalf = kWidth / 2;
    constexpr uint32_t kMul = 16;
    TTokenWriter w;
    std::vector<uint32_t> literal;
    uint32_t next = 5;
    // One 6-bit multiplier for each of the three colours comes before the group's passes.
    w.Bits(kMul, 6).Bits(kMul, 6).Bits(kMul, 6);
    for (int32_t pass = 0; pass < 4; ++pass) { // colour 0 twice, then colours 1 and 2
        // The tree for the next token is the token just read, and every pass starts again with
        // tree 1. After the first 8, which announces literals, the following tokens are written
        // with tree 8.
        int32_t tree = 1;
        // A step covers two columns of two lines, so 4 steps of 4 literals fill the 8 columns.
        for (int32_t step = 0; step < kHalf / 2; ++step) {
            w.Token(tree, 8);
            tree = 8;
            for (int32_t k = 0; k < 4; ++k, next = (next * 7 + 3) % 64) {
                w.Bits(next, 6);
                // Six bits are widened to eight by taking the middle of the range they stand for:
                // 5 becomes 22 and 63 becomes 254.
                literal.push_back(next * 4 + 2);
            }
        }
    }
    const std::vector<uint8_t> stream = w.Out.Finish();
    const TLoad load(stream, kodak_token_load_raw, [](TCVRawState& s) {
        s.Width = kWidth;
        s.Height = kHeight;
        s.FilterPattern = 0x16161616;
        SetText(s.Model, "DC50");
    });
    ASSERT_FALSE(load.Aborted);
    // Each step writes lines 1 and 2 at columns col + 1 and col, from the right; line y + 1 is output row y.
    std::vector<int32_t> placed(static_cast<size_t>(kWidth * kHeight), -1);
    // Walks through the literals in the order they were written, so the loops below have to visit
    // positions exactly as the decoder does.
    size_t at = 0;
    for (int32_t pass = 0; pass < 4; ++pass)
        for (int32_t col = kHalf - 2; col >= 0; col -= 2)
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = col + 1; x >= col; --x) {
                    // The multiplier cancels out, which keeps this test independent of the
                    // rescaling: literal 22 gives 352.
                    const int32_t v = static_cast<int32_t>(literal[at++]) * 16; // literal x mul x 16 / mul
                    int32_t row = 0, column = 0;
                    // Colour 0 takes the positions whose row and column add up to an even number,
                    // two rows per pass. Colour 1 gets the odd columns of even rows and colour 2
                    // the even columns of odd rows, so together they cover the picture once.
                    if (pass < 2)
                        row = 2 * pass + y, column = 2 * x + y;
                    else if (pass == 2)
                        row = 2 * y, column = 2 * x + 1;
                    else
                        row = 2 * y + 1, column = 2 * x;
                    placed[static_cast<size_t>(row * kWidth + column)] = v;
                }
    for (int32_t r = 0; r < kHeight; ++r)
        for (int32_t c = 0; c < kWidth; ++c) {
            int32_t want = placed[static_cast<size_t>(r * kWidth + c)];
            // Colours 1 and 2 are stored as half their difference from colour 0, centred on 2048.
            // With a value of 2100 between neighbours of 1000 and 1200, the result is 2 * 52 +
            // 1100 = 1204.
            if ((r + c) % 2 == 1) {
                // At the ends of a row the missing neighbour is replaced by the one on the other
                // side. Both neighbours belong to colour 0, which this step leaves as placed.
                const int32_t left = placed[static_cast<size_t>(r * kWidth + (c > 0 ? c - 1 : c + 1))];
                const int32_t right = placed[static_cast<size_t>(r * kWidth + (c + 1 < kWidth ? c + 1 : c - 1))];
                want = std::max(0, 2 * (want - 2048) + (left + right) / 2);
            }
            ASSERT_EQ(load.Channel(r, c, FilterColor(*load.State, r, c)), want) << r << "," << c;
        }
}

TEST(CameraRawKodakToken, DifferenceStepsRunsAndNewMultipliersFollowThePredictions)
{
    // Two row groups of a 16-column picture, the second with new multipliers. Each pass takes a step of one of the
    // difference trees (2 to 7 in turn), a run of two predicted steps whose second adds differences, and a
    // literal step. The expected picture is worked out beside the stream: the rescaled lines, the predictions from
    // the line above and the value to the right, the output scaling and the diagonal unfolded.
    constexpr int32_t kWidth = 16, kHeight = 8, kHalf = kWidth / 2;
    const std::array<std::array<int32_t, 3>, 2> multipliers = {{{16, 16, 16}, {32, 24, 40}}};
    // Leaves of the difference trees 12 to 17, and of the tree of the differences within a run.
    const std::vector<int32_t> differences[6] = {{-17, -5, 5, 17},   {-7, 2, 9, 18},    {-18, -9, -2, 7},
                                                 {-28, 28, -49, 79}, {-1, 13, 55, -37}, {-26, 1, 16, 37}};
    const int32_t runDifferences[4] = {2, -2, 0, 2};
    using TLines = std::array<std::array<int32_t, kHalf + 1>, 3>;
    std::array<TLines, 3> lines{};
    for (TLines& colour : lines)
        for (auto& line : colour)
            line.fill(2048);
    // Must start at 16, the multiplier that fits the initial fill: 16 * 128 = 2048.
    std::array<int32_t, 3> last{16, 16, 16};
    std::vector<int32_t> picture(static_cast<size_t>(kWidth * kHeight), 0);
    TTokenWriter w;
    // Counts on through both groups and is not reset: with 4 passes per group the 8 passes use
    // trees 2 to 7, then 2 and 3 again.
    int32_t pass = 0;
    uint32_t literal = 11;
    for (int32_t group = 0; group < 2; ++group) {
        const int32_t row = 4 * group;
        for (int32_t m : multipliers[static_cast<size_t>(group)])
            w.Bits(static_cast<uint32_t>(m), 6);
        for (size_t c = 0; c < 3; ++c) {
            const int32_t mul = multipliers[static_cast<size_t>(group)][c];
            TLines& l = lines[c];
            // The ratio of new to old multiplier in 12-bit fixed point. From 16 to 16 it is 256 *
            // 16 = 4096, which leaves the lines unchanged; from 16 to 32 it is 8192, which turns
            // 2048 into 4096.
            int64_t val = ((0x1000000 / last[c] + 0x7FF) >> 12) * mul;
            // Large ratios are shifted by 10 after being multiplied by 4, to match the decoder.
            // The largest here is 256 * 40 = 10240, so both groups take the 12-bit path.
            const int32_t s = val > 65564 ? 10 : 12;
            val <<= 12 - s;
            for (auto& line : l)
                for (int32_t& v : line)
                    v = static_cast<int32_t>((v * val + (int64_t{1} << (s - 1)) - 1) >> s);
            last[c] = mul;
            const auto predict = [&](size_t y, size_t x) {
                // Colour 0 lies on a diagonal, so its prediction uses two values of the line
                // above, the nearer one counted twice. The other colours average the value above
                // with the one to the right.
                return c == 0 ? (l[y - 1][x + 1] + 2 * l[y - 1][x] + l[y][x + 1]) / 4 : (l[y - 1][x] + l[y][x + 1]) / 2;
            };
            // The four values of a step at Col, in the decoder's order.
            const auto step = [&](int32_t Col, const std::function<int32_t(size_t y, size_t x)>& Value) {
                for (size_t y = 1; y <= 2; ++y)
                    for (int32_t x = Col + 1; x >= Col; --x)
                        l[y][static_cast<size_t>(x)] = Value(y, static_cast<size_t>(x));
            };
            for (int32_t r = 0; r <= (c == 0 ? 1 : 0); ++r, ++pass) {
                // Nothing is decoded in the extra column, so it is set again for each pass to the
                // middle level under the current multiplier.
                l[1][kHalf] = l[2][kHalf] = mul * 128;
                // The token that selects the difference tree is also the number of the tree for
                // the next token, while the differences themselves come from the tree numbered 10
                // higher.
                const int32_t tree = 2 + pass % 6;
                const std::vector<int32_t>& leaves = differences[tree - 2];
                size_t k = 0;
                w.Token(1, tree);
                // The first step fills columns 7 and 6, predicting from the extra column. Its four
                // values take the four listed leaves once each.
                step(kHalf - 2, [&](size_t y, size_t x) {
                    const int32_t d = leaves[k++ % leaves.size()];
                    w.Token(tree + 10, d);
                    // Each difference is scaled by 16 and added to a prediction that already
                    // includes the values decoded just before it in the same step.
                    return d * 16 + predict(y, x);
                });
                // Token 0 announces a run, whose length is coded with tree 9 and stored one lower
                // than the number of steps.
                w.Token(tree, 0).Token(9, 1); // a run of k + 1 = 2 steps
                step(kHalf - 4, predict);
                // The second step of the run is predicted completely before its differences are
                // added. Adding them along the way would let each one leak into the predictions
                // that follow.
                step(kHalf - 6, predict);
                k = 0;
                step(kHalf - 6, [&](size_t y, size_t x) {
                    w.Token(10, runDifferences[k]);
                    return l[y][x] + runDifferences[k++] * 16;
                });
                // The token before was 0, so this one is coded with tree 0; the 8 switches to
                // literals for the last two columns.
                w.Token(0, 8);
                step(0, [&](size_t, size_t) {
                    literal = (literal * 7 + 3) % 64;
                    w.Bits(literal, 6);
                    return static_cast<int32_t>(literal * 4 + 2) * mul;
                });
                for (int32_t y = 0; y < 2; ++y)
                    for (int32_t x = 0; x < kHalf; ++x) {
                        // Undoes the multiplier so that both groups come out in one scale.
                        // Negative line values are kept for prediction and become 0 only in the
                        // picture.
                        const int32_t v = std::max(0, l[static_cast<size_t>(y + 1)][static_cast<size_t>(x)] * 16 / mul);
                        const int32_t at = c == 0   ? (row + 2 * r + y) * kWidth + 2 * x + y
                                           : c == 1 ? (row + 2 * y) * kWidth + 2 * x + 1
                                                    : (row + 2 * y + 1) * kWidth + 2 * x;
                        picture[static_cast<size_t>(at)] = v;
                    }
                // The last line becomes the line above for the next pass. For colour 0 it moves
                // one column to the right to follow the diagonal, so entry 0 keeps its old value
                // and the extra column's value is dropped.
                if (c == 0)
                    std::copy(l[2].begin(), l[2].end() - 1, l[0].begin() + 1);
                else
                    l[0] = l[2];
            }
        }
        // Unfolding waits until all three colours of the group are placed, since it combines each
        // sample of colours 1 and 2 with colour 0 beside it.
        for (int32_t r = row; r < row + 4; ++r) {
            const std::vector<int32_t> placed(picture.begin() + r * kWidth, picture.begin() + (r + 1) * kWidth);
            for (int32_t x = (r + 1) % 2; x < kWidth; x += 2) {
                const int32_t left = placed[static_cast<size_t>(x > 0 ? x - 1 : x + 1)];
                const int32_t right = placed[static_cast<size_t>(x + 1 < kWidth ? x + 1 : x - 1)];
                picture[static_cast<size_t>(r * kWidth + x)] =
                    std::max(0, 2 * (placed[static_cast<size_t>(x)] - 2048) + (left + right) / 2);
            }
        }
    }
    w.Bits(0, 32);
    const TLoad load(w.Out.Finish(), kodak_token_load_raw, [](TCVRawState& s) {
        s.Width = kWidth;
        s.Height = kHeight;
        s.FilterPattern = 0x16161616;
        SetText(s.Model, "DC50");
    });
    ASSERT_FALSE(load.Aborted);
    for (int32_t r = 0; r < kHeight; ++r)
        for (int32_t c = 0; c < kWidth; ++c)
            ASSERT_EQ(load.Channel(r, c, FilterColor(*load.State, r, c)), picture[static_cast<size_t>(r * kWidth + c)])
                << r << "," << c;
}

TEST(CameraRawKodakToken, RisingMultipliersKeepTheLinesWithin16Bits)
{
    // Multipliers alternating 1 and 63 grow the line values 16-fold every two row groups; the first column of the
    // first colour's upper line is never overwritten, and the last step of each pass predicts from it. The lines
    // hold 16 bits, so in a group of multiplier 63 a sample the diagonal step leaves alone is at most
    // 32767 x 16 / 63; wider lines would outgrow the 32-bit predictions instead.
    constexpr int32_t kWidth = 8, kGroups = 24, kHeight = 4 * kGroups;
    TTokenWriter w;
    for (int32_t group = 0; group < kGroups; ++group) {
        // The even groups use 1 and the odd ones 63, so the lines are rescaled in turn by a very
        // large and a very small ratio.
        const uint32_t mul = group % 2 == 0 ? 1 : 63;
        w.Bits(mul, 6).Bits(mul, 6).Bits(mul, 6);
        for (int32_t pass = 0; pass < 4; ++pass) {
            // A pass has two steps on the 4 columns of a colour: literals first, for the
            // right-hand pair, then differences of 3 from tree 11, which add 48 to each
            // prediction.
            w.Token(1, 8);
            for (uint32_t literal : {9u, 30u, 17u, 44u})
                w.Bits(literal, 6);
            w.Token(8, 1);
            for (int32_t k = 0; k < 4; ++k)
                w.Token(11, 3);
        }
    }
    const TLoad load(w.Out.Finish(), kodak_token_load_raw, [](TCVRawState& s) {
        s.Width = kWidth;
        s.Height = kHeight;
        s.FilterPattern = 0x16161616;
        SetText(s.Model, "DC50");
    });
    ASSERT_FALSE(load.Aborted);
    // Rows 4 to 7, 12 to 15 and so on belong to the groups of multiplier 63. Starting at column
    // row % 2 picks the samples of colour 0, and the bound works out at 8321.
    for (int32_t r = 4; r < kHeight; r += 8)
        for (int32_t row = r; row < r + 4; ++row)
            for (int32_t c = row % 2; c < kWidth; c += 2)
                ASSERT_LE(load.Channel(row, c, FilterColor(*load.State, row, c)), 32767 * 16 / 63) << row << "," << c;
}

TEST(CameraRawKodakToken, UndecodableMultipliersOrWidthsAbandonTheLoad)
{
    // A multiplier of 0, and pictures too narrow to unfold the diagonal or with an odd count of column pairs.
    struct TCase
    {
        // Only the second of the three multipliers varies, so a check that looked at the first
        // alone would miss the 0.
        uint32_t SecondMultiplier;
        int32_t Width;
    } cases[] = {{0, 16}, {16, 1}, {16, 0}, {16, 6}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("multiplier " + std::to_string(c.SecondMultiplier) + ", width " + std::to_string(c.Width));
        TTokenWriter w;
        // The stream continues with zero bits after the multipliers, so the load ends because of
        // the multiplier or the width and not for want of data.
        w.Bits(16, 6).Bits(c.SecondMultiplier, 6).Bits(16, 6).Bits(0, 32);
        const TLoad load(w.Out.Finish(), kodak_token_load_raw, [&](TCVRawState& s) {
            s.Width = c.Width;
            s.Height = 4;
            s.FilterPattern = 0x16161616;
        });
        // The load has to be broken off and the reason left in the state; either one alone would
        // not be enough.
        EXPECT_TRUE(load.Aborted);
        EXPECT_TRUE(load.State->LoadAbandoned);
    }
}

// A whole file -------------------------------------------------------------------------------------------------------

TEST(CameraRawHuffman, AWholeCanonFileGivesBackTheWrittenSamples)
{
    // A Canon model no table row names, of a stored width whose margins identification knows. The file holds the
    // first rows of the sensor only, placed below the width's margins; the samples come back shifted by the low
    // bits' presence, at the picture's origin.
    constexpr int32_t kRawWidth = 2144, kRows = 64, kTop = 8, kLeft = 4;
    struct TCheck
    {
        const char* Name;
        bool LowBits;
    };
    for (const TCheck& c : {TCheck{"low bits", true}, TCheck{"no low bits", false}}) {
        SCOPED_TRACE(c.Name);
        // As the samples have 12 or 10 bits, these shifts bring both kinds to 14 bits.
        const int32_t shift = c.LowBits ? 2 : 4;
        const std::vector<uint16_t> samples = TestSamples(kRawWidth, kRows, c.LowBits ? 12 : 10);
        const std::vector<uint8_t> file =
            MakeCompressedCRW("Canon PowerShot Test", samples, kRawWidth, kRows, 0, c.LowBits);
        const TSensorRead ours = ReadSensor(file);
        ASSERT_TRUE(ours.Read);
        // Differences are counted and reported once, so a misplaced picture gives one number and
        // not a message for each pixel.
        int32_t differing = 0;
        // The file holds 64 rows and the picture starts at row 8, so 56 rows can be compared;
        // those beyond have no written samples.
        for (int32_t r = 0; r + kTop < kRows; ++r)
            for (int32_t col = 0; col < ours.Sensor.Width; ++col) {
                const uint16_t* pixel = &ours.Sensor.Samples[(static_cast<size_t>(r) * ours.Sensor.Width + col) * 4];
                // Only the filter colour's channel is filled, so the largest of the four is the
                // sample, and the check does not depend on which pattern identification chose.
                differing += *std::max_element(pixel, pixel + 4) >> shift !=
                             samples[static_cast<size_t>(r + kTop) * kRawWidth + col + kLeft];
            }
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
} // namespace qm::test::camera_raw_huffman_test

// Whole-block deflate: what libdeflate writes inflates with zlib at every level, what zlib writes inflates here,
// and the three outcomes of inflating into a block of a given size.
#include "codecs/compression/deflate_blocks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Crosses two implementations so that each checks the other: blocks from TZlibBlockCompressor go
// through ZDecompress, and a block from ZCompress goes through InflateZlibBlock, both intact and
// altered. The generators use fixed seeds, so a failing input can be made again. The first test
// covers levels and kinds of input; the second covers the result and the written count for
// different amounts of room and kinds of damage.
TBytes Noise(size_t Count, uint32_t Seed)
{
    std::mt19937 random(Seed);
    TBytes bytes(Count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// Random words of a small vocabulary: matches and literals both.
TBytes Words(size_t Count)
{
    std::mt19937 random(3);
    TBytes bytes;
    // About three bytes in four stay within a to h and the rest are raised by up to 63. The
    // largest value is 104 + 63 = 167, so the sum fits a byte.
    while (bytes.size() < Count)
        bytes.push_back(static_cast<uint8_t>("abcdefgh"[random() % 8] + (random() % 4 == 0 ? random() % 64 : 0)));
    return bytes;
}

TBytes Deflated(const TBytes& Data, TZCompressionLevel Level)
{
    qm::TZlibBlockCompressor compressor(Level);
    const qm::TDeflatedBlock block = compressor.Compress(Data);
    // Copies the bytes out while block still owns them.
    return TBytes(block.Bytes.get(), block.Bytes.get() + block.Size);
}

TBytes ZlibInflated(const TBytes& Coded)
{
    TZBlock block;
    int32_t bytes = 0;
    ZDecompress(Coded.data(), static_cast<int32_t>(Coded.size()), block, bytes, 0);
    return TBytes(block.get(), block.get() + bytes);
}

TEST(DeflateBlocks, ZlibInflatesEveryLevelAndItsHeaderNamesTheLevel)
{
    // The empty input must still give a complete stream, noise hardly compresses, and the flat
    // megabyte compresses to almost nothing.
    const std::pair<const char*, TBytes> inputs[] = {{"empty", {}},
                                                     {"one byte", {9}},
                                                     {"words", Words(300000)},
                                                     {"noise", Noise(100000, 1)},
                                                     {"flat", TBytes(1 << 20, 0)}};
    // zlib's header gives the level class in its top two bits of the second byte: 0 fastest, 2 default, 3 max.
    const std::pair<TZCompressionLevel, int32_t> levels[] = {{zcNone, 0}, {zcFastest, 0}, {zcDefault, 2}, {zcMax, 3}};
    for (const auto& [name, data] : inputs)
        for (const auto& [level, headerClass] : levels) {
            const TBytes coded = Deflated(data, level);
            // Two header bytes and a four-byte check value are the least a zlib stream carries
            // around its data. Asserting it first also keeps the read of coded[1] within the
            // vector.
            ASSERT_GE(coded.size(), 6u) << name;
            // For example, a second byte of 0x9C gives 2 and 0xDA gives 3.
            EXPECT_EQ(coded[1] >> 6, headerClass) << name << ", level " << int32_t{level};
            EXPECT_EQ(ZlibInflated(coded), data) << name << ", level " << int32_t{level};
        }
    // The levels trade size for time as zlib's do.
    const TBytes words = Words(300000);
    // Stored data can only grow: besides the header and check value, 300000 bytes need at least
    // five stored blocks of up to 65535 bytes, each with its own header.
    EXPECT_GT(Deflated(words, zcNone).size(), words.size());
    EXPECT_GT(Deflated(words, zcFastest).size(), Deflated(words, zcMax).size());
}

TEST(DeflateBlocks, InflatingIntoABlockDoneTooLongOrDamaged)
{
    const TBytes data = Words(50000);
    TBytes coded;
    {
        TZBlock block;
        int32_t bytes = 0;
        ZCompress(data.data(), static_cast<int32_t>(data.size()), block, bytes, zcDefault);
        coded.assign(block.get(), block.get() + bytes);
    }
    TBytes trailing = coded;
    trailing.insert(trailing.end(), {1, 2, 3});
    TBytes badCheck = coded;
    // A zlib stream ends with its check value, so this leaves the compressed data whole and makes
    // only the final comparison fail.
    badCheck.back() ^= 1;
    TBytes badData = coded;
    badData[coded.size() / 2] ^= 0x55;
    const TBytes cut(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(coded.size() / 2));
    // In is a reference, so the buffers above must outlive cases. The empty input is a temporary
    // that lives as long as the array.
    struct TCase
    {
        const char* Name;
        const TBytes& In;
        size_t Room;
        qm::TInflateResult Result;
    };
    const TCase cases[] = {
        {"exactly the room", coded, data.size(), qm::TInflateResult::Done},
        {"more room", coded, data.size() + 100, qm::TInflateResult::Done},
        {"bytes past the stream", trailing, data.size(), qm::TInflateResult::Done},
        {"one byte short", coded, data.size() - 1, qm::TInflateResult::TooLong},
        {"a wrong check value", badCheck, data.size(), qm::TInflateResult::Damaged},
        {"damaged data", badData, data.size(), qm::TInflateResult::Damaged},
        {"cut in half", cut, data.size(), qm::TInflateResult::Damaged},
        {"no stream", {}, data.size(), qm::TInflateResult::Damaged},
    };
    for (const TCase& c : cases) {
        TBytes out(c.Room, 0xEE);
        // Starts at a value no case expects, so the 0 checked after a failure has to come from the
        // call.
        size_t written = 99;
        EXPECT_EQ(qm::InflateZlibBlock(c.In, out, written), c.Result) << c.Name;
        if (c.Result == qm::TInflateResult::Done) {
            EXPECT_EQ(written, data.size()) << c.Name;
            // Compares only the front of out, because the case with more room has 100 bytes beyond
            // the data.
            EXPECT_EQ(TBytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(data.size())), data) << c.Name;
        } else {
            // Nothing counts as written on failure, even where much of the data could be inflated
            // before the fault showed.
            EXPECT_EQ(written, 0u) << c.Name;
        }
    }
}

} // namespace

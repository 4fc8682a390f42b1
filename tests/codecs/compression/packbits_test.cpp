// PackBits: the decoder's edges (codes crossing the end of the output, the no-op code, cut data, the position
// that carries on from row to row) and the encoder's choice of runs and literals, round-tripped.
#include "codecs/compression/packbits.h"

#include "support/byte_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Checks UnpackBits and PackBits against exact bytes, then against each other on random rows.
// Output buffers are filled with this marker before decoding, so a byte the decoder left alone can
// be told from one it wrote. The position passed to UnpackBits is both input and output: it says
// where to start and comes back at the next unread code, which lets one packed buffer serve
// several rows in turn.
constexpr uint8_t kUntouched = 0xEE;

TEST(PackBits, UnpacksToTheEndOfEitherSide)
{
    // In the first case, code 2 copies three bytes, 0xFE repeats the next byte 257 - 254 = 3
    // times, 0x80 does nothing and 0 copies one byte: nine bytes read, seven written.
    struct TCase
    {
        const char* What;
        TBytes Packed;
        size_t Start;
        size_t OutSize;
        TBytes Out;      // bytes not written stay kUntouched
        size_t Position; // after the call
    } const cases[] = {
        {"literal, run, no-op, literal", {2, 1, 2, 3, 0xFE, 7, 0x80, 0, 9}, 0, 7, {1, 2, 3, 7, 7, 7, 9}, 9},
        {"a run of 128 into three bytes", {0x81, 7}, 0, 3, {7, 7, 7}, 2},
        {"a literal crossing the end is read whole", {3, 1, 2, 3, 4, 0, 9}, 0, 2, {1, 2}, 5},
        {"a run crossing the end is read whole", {0xFB, 6, 0, 9}, 0, 3, {6, 6, 6}, 2},
        {"the code after a full output is not read", {1, 4, 5, 0x80, 0, 8}, 0, 2, {4, 5}, 3},
        {"no-op codes alone write nothing", {0x80, 0x80}, 0, 2, {kUntouched, kUntouched}, 2},
        {"a literal cut short gives what is there", {5, 1, 2}, 0, 4, {1, 2, kUntouched, kUntouched}, 3},
        {"a run without its byte gives nothing", {0, 3, 0xFE}, 0, 3, {3, kUntouched, kUntouched}, 3},
        {"decoding starts at the position", {0, 1, 0xFF, 2}, 2, 2, {2, 2}, 4},
        {"a position past the data reads nothing", {0, 1}, 7, 1, {kUntouched}, 2},
        {"an empty output reads nothing", {0, 1}, 0, 0, {}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TBytes out(c.OutSize, kUntouched);
        size_t position = c.Start;
        // The call moves position even when it writes nothing: a start of 7 in two bytes of data
        // comes back as 2.
        const size_t written = qm::UnpackBits(c.Packed, position, out);
        EXPECT_EQ(out, c.Out);
        EXPECT_EQ(position, c.Position);
        // The count is taken from the expected output, up to the first marker: {1, 2, kUntouched,
        // kUntouched} gives 2. A case whose real data held 0xEE would be counted short.
        size_t expectedWritten = 0;
        while (expectedWritten < c.Out.size() && c.Out[expectedWritten] != kUntouched)
            ++expectedWritten;
        EXPECT_EQ(written, expectedWritten);
        // The overload without a position starts at the first byte, so only cases starting at 0
        // can be compared with it.
        if (c.Start == 0) {
            TBytes fromStart(c.OutSize, kUntouched);
            EXPECT_EQ(qm::UnpackBits(c.Packed, fromStart), written);
            EXPECT_EQ(fromStart, c.Out);
        }
    }
}

TEST(PackBits, RowsUnpackedInTurnStayInStepWithTheirCodes)
{
    // Row one's literal spills two bytes and row two's run two bytes past their rows: the spill is dropped and the
    // next row starts at the next code.
    const TBytes packed = {4, 1, 2, 3, 8, 9, 0xFC, 5, 0x80, 1, 6, 7};
    // Carried through all the calls: the five literals take it to 6, the run of five to 8, and the
    // no-op with the last two literals to 12, the end of the data.
    size_t position = 0;
    TBytes row(3, kUntouched);
    EXPECT_EQ(qm::UnpackBits(packed, position, row), 3u);
    EXPECT_EQ(row, (TBytes{1, 2, 3}));
    EXPECT_EQ(qm::UnpackBits(packed, position, row), 3u);
    EXPECT_EQ(row, (TBytes{5, 5, 5}));
    EXPECT_EQ(qm::UnpackBits(packed, position, row), 2u);
    // Only two bytes were left for this row, so the final 5 is still the previous row's: the
    // decoder does not clear what it does not fill.
    EXPECT_EQ(row, (TBytes{6, 7, 5}));
    EXPECT_EQ(position, packed.size());
    EXPECT_EQ(qm::UnpackBits(packed, position, row), 0u);
}

TEST(PackBits, PacksRunsOfFourOrMoreAndLiteralsOfAtMost128)
{
    const auto repeat = [](size_t Count, uint8_t Value) { return TBytes(Count, Value); };
    TBytes ramp130(130);
    for (size_t i = 0; i < ramp130.size(); ++i)
        ramp130[i] = static_cast<uint8_t>(i);
    // The ramp has no equal neighbours and so no runs. Code 127 heads the first 128 bytes and code
    // 1 the last two, 132 bytes in all.
    const TBytes rampPacked = qm::test::Concat({{127}, TBytes(ramp130.begin(), ramp130.begin() + 128), {1, 128, 129}});
    // The long runs show the limit of one code: 0x81 stands for 257 - 129 = 128 bytes. Of 132
    // equal bytes four remain, enough for a second run, 0xFD; of 129 one remains and goes out as a
    // literal.
    struct TCase
    {
        const char* What;
        TBytes Row;
        TBytes Packed;
    } const cases[] = {
        {"an empty row", {}, {}},
        {"one byte", {9}, {0, 9}},
        {"three equal bytes between literals stay literal", {1, 5, 5, 5, 2}, {4, 1, 5, 5, 5, 2}},
        {"four equal bytes at the end are a run", {1, 5, 5, 5, 5}, {0, 1, 0xFD, 5}},
        {"a run of 128 is one code", repeat(128, 3), {0x81, 3}},
        {"a run of 129 leaves one literal", repeat(129, 3), {0x81, 3, 0, 3}},
        {"a run of 132 leaves a run of four", repeat(132, 3), {0x81, 3, 0xFD, 3}},
        {"literals go out in pieces of 128", ramp130, rampPacked},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TBytes packed{0xAA}; // replaced, not appended to
        qm::PackBits(c.Row, packed);
        EXPECT_EQ(packed, c.Packed);
    }
}

TEST(PackBits, EveryRowComesBackWithinTheBound)
{
    std::mt19937 random(7);
    for (int32_t i = 0; i < 300; ++i) {
        // Few distinct values make runs of every length; many make long literals.
        const uint32_t alphabet = i % 3 == 0 ? 2 : i % 3 == 1 ? 5 : 256;
        // Lengths run from 0 to 699, so empty rows and rows longer than several full codes both
        // occur.
        TBytes row(random() % 700);
        for (uint8_t& b : row)
            b = static_cast<uint8_t>(random() % alphabet);
        TBytes packed;
        qm::PackBits(row, packed);
        // Rows without runs press hardest on the bound: 699 literals need six codes, 705 bytes
        // packed.
        ASSERT_LE(static_cast<int64_t>(packed.size()), qm::PackBitsBound(static_cast<int64_t>(row.size())));
        TBytes back(row.size(), kUntouched);
        size_t position = 0;
        ASSERT_EQ(qm::UnpackBits(packed, position, back), row.size());
        ASSERT_EQ(back, row);
        // The output has exactly the row's size, so a stop short of the end here would mean the
        // encoder wrote codes the row did not need.
        ASSERT_EQ(position, packed.size());
    }
}

} // namespace

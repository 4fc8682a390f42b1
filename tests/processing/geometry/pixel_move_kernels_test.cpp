// The transpose and row reversal behind the quarter turns and mirrors, with and without vector instructions,
// against a per-pixel reference on sizes that leave every kind of partial block. Rows written have guard bytes
// around them, so that a byte written outside a row is seen; rows only read are blocks of their exact size, so
// that the address sanitizer sees a byte read outside them.
#include "processing/geometry/pixel_move_kernels.h"

#include "platform/base/cpu_features.h"
#include "processing/size_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr uint8_t kGuardByte = 0xA5;

// Rows of Bytes bytes each in their own block, between Guard bytes on each side.
class TGuardedRows
{
public:
    TGuardedRows(int32_t count, size_t bytes, uint32_t seed, size_t guard = 32) : FBytes(bytes), FGuard(guard)
    {
        std::mt19937 random(seed);
        for (int32_t i = 0; i < count; ++i) {
            std::vector<uint8_t> block(bytes + 2 * guard, kGuardByte);
            for (size_t k = 0; k < bytes; ++k)
                block[guard + k] = static_cast<uint8_t>(random());
            FBlocks.push_back(std::move(block));
        }
        for (auto& block : FBlocks)
            FRows.push_back(block.data() + guard);
    }

    uint8_t* const* Rows() { return FRows.data(); }
    uint8_t* Row(int32_t i) { return FRows[static_cast<size_t>(i)]; }

    bool GuardsIntact() const
    {
        for (const auto& block : FBlocks)
            for (size_t k = 0; k < FGuard; ++k)
                if (block[k] != kGuardByte || block[FGuard + FBytes + k] != kGuardByte)
                    return false;
        return true;
    }

private:
    size_t FBytes;
    size_t FGuard;
    std::vector<std::vector<uint8_t>> FBlocks;
    std::vector<uint8_t*> FRows;
};

using TSize = qm::test::TPictureSize;

// One pixel, sizes under one block, whole blocks, one past a block or a tile, and long thin shapes.
const TSize kMoveSizes[] = {
    {1, 1},   {17, 5},  {33, 47}, {100, 3}, {3, 100},  {8, 8},  {7, 9},    {9, 7},
    {16, 24}, {31, 33}, {64, 64}, {65, 40}, {200, 17}, {1, 50}, {1037, 26}}; // the last: across the vector loop's
                                                                             // column edge, a strip of 16 then 8

class PixelMoveTest : public testing::TestWithParam<std::tuple<int32_t, bool>>
{
protected:
    void SetUp() override
    {
        if (std::get<1>(GetParam()) && !qm::CpuHasAvx2())
            GTEST_SKIP() << "the processor has no AVX2: the vector loops are never taken";
        qm::AllowVectorPixelMoves(std::get<1>(GetParam()));
    }
    void TearDown() override { qm::AllowVectorPixelMoves(true); }
    const int32_t N = std::get<0>(GetParam());
};

TEST_P(PixelMoveTest, TransposePutsEachPixelAcrossTheDiagonal)
{
    for (const TSize s : kMoveSizes) {
        TGuardedRows source(s.H, static_cast<size_t>(s.W * N), 1, 0);
        TGuardedRows dest(s.W, static_cast<size_t>(s.H * N), 2);
        std::vector<const uint8_t*> from(source.Rows(), source.Rows() + s.H);
        qm::TransposePixels(from.data(), s.W, s.H, dest.Rows(), N);
        int32_t wrong = 0;
        for (int32_t y = 0; y < s.H; ++y)
            for (int32_t x = 0; x < s.W; ++x)
                for (int32_t c = 0; c < N; ++c)
                    wrong += dest.Row(x)[y * N + c] != source.Row(y)[x * N + c];
        EXPECT_EQ(wrong, 0) << s.W << " x " << s.H;
        EXPECT_TRUE(dest.GuardsIntact()) << s.W << " x " << s.H;
    }
}

TEST_P(PixelMoveTest, ReverseMirrorsRowsOfEveryWidth)
{
    // Widths around one and two groups of 48 bytes from each end, so every rest meets in the middle.
    for (int32_t width = 1; width <= 200; ++width) {
        TGuardedRows row(1, static_cast<size_t>(width * N), static_cast<uint32_t>(width));
        const std::vector<uint8_t> original(row.Row(0), row.Row(0) + width * N);
        qm::ReversePixels(row.Row(0), width, N);
        int32_t wrong = 0;
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < N; ++c)
                wrong += row.Row(0)[x * N + c] != original[static_cast<size_t>((width - 1 - x) * N + c)];
        EXPECT_EQ(wrong, 0) << "width " << width;
        EXPECT_TRUE(row.GuardsIntact()) << "width " << width;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPixelSize, PixelMoveTest,
                         testing::Combine(testing::Values(1, 2, 3, 4, 6), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<int32_t, bool>>& info) {
                             return std::to_string(std::get<0>(info.param)) + "bytes" +
                                    (std::get<1>(info.param) ? "Vectors" : "Plain");
                         });

} // namespace

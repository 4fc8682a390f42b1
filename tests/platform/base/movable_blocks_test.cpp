// Movable blocks: zero-filled, locked to an address that survives further allocations, and refused once freed.
#include "platform/base/movable_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(MovableBlocks, AllocateZeroFilledLockAndFree)
{
    const qm::TBlockHandle h = qm::AllocateBlock(64);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(qm::BlockSize(h), 64u);
    uint8_t* p = qm::LockBlock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::all_of(p, p + 64, [](uint8_t b) { return b == 0; }));
    p[63] = 7;
    // Other blocks coming and going do not move this one.
    const qm::TBlockHandle other = qm::AllocateBlock(1 << 16);
    EXPECT_TRUE(qm::FreeBlock(other));
    EXPECT_EQ(qm::LockBlock(h), p);
    EXPECT_EQ(p[63], 7);
    EXPECT_TRUE(qm::UnlockBlock(h));
    EXPECT_TRUE(qm::UnlockBlock(h));
    EXPECT_FALSE(qm::UnlockBlock(h)) << "not locked any more";
    EXPECT_TRUE(qm::FreeBlock(h));

    // A freed handle, and one never given out, are refused by every call.
    for (const qm::TBlockHandle bad : {h, qm::TBlockHandle{0}, qm::TBlockHandle{0xFFFFFFF0u}}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(qm::IsLiveBlock(bad));
        EXPECT_EQ(qm::LockBlock(bad), nullptr);
        EXPECT_FALSE(qm::UnlockBlock(bad));
        EXPECT_EQ(qm::BlockSize(bad), 0u);
        EXPECT_FALSE(qm::FreeBlock(bad));
        EXPECT_FALSE(qm::TLockedBlock(bad));
    }
    // A handle is not handed out again after its block was freed.
    const qm::TBlockHandle next = qm::AllocateBlock(0);
    EXPECT_NE(next, h);
    EXPECT_TRUE(qm::IsLiveBlock(next));
    EXPECT_TRUE(qm::FreeBlock(next));
}

TEST(MovableBlocks, ScopedLockUnlocksOnTheWayOut)
{
    const qm::TBlockHandle h = qm::AllocateBlock(3);
    {
        const qm::TLockedBlock locked(h);
        ASSERT_TRUE(locked);
        EXPECT_EQ(locked.Bytes().size(), 3u);
    }
    EXPECT_FALSE(qm::UnlockBlock(h));
    EXPECT_TRUE(qm::FreeBlock(h));
}

TEST(MovableBlocks, ScopedLockKeepsItsBytesWhenTheBlockIsFreedMeanwhile)
{
    // One thread may free a block while another is still writing into it through its lock.
    const qm::TBlockHandle h = qm::AdoptBlock(std::vector<uint8_t>(4096, 9));
    const qm::TLockedBlock locked(h);
    ASSERT_TRUE(locked);
    EXPECT_TRUE(qm::FreeBlock(h));
    EXPECT_FALSE(qm::IsLiveBlock(h));
    // Reused memory must not show through either: fresh blocks of the same size are zero-filled.
    std::vector<qm::TBlockHandle> others;
    for (int i = 0; i < 8; ++i)
        others.push_back(qm::AllocateBlock(4096));
    ASSERT_EQ(locked.Bytes().size(), 4096u);
    EXPECT_TRUE(std::all_of(locked.Bytes().begin(), locked.Bytes().end(), [](uint8_t b) { return b == 9; }));
    std::fill(locked.Bytes().begin(), locked.Bytes().end(), uint8_t{5});
    for (const qm::TBlockHandle other : others) {
        const qm::TLockedBlock fresh(other);
        EXPECT_TRUE(std::all_of(fresh.Bytes().begin(), fresh.Bytes().end(), [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(qm::FreeBlock(other));
    }
}

TEST(MovableBlocks, AdoptedBytesAreTheBlockWithoutACopy)
{
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    const uint8_t* at = bytes.data();
    const qm::TBlockHandle h = qm::AdoptBlock(std::move(bytes));
    ASSERT_NE(h, 0u);
    {
        const qm::TLockedBlock locked(h);
        EXPECT_EQ(locked.Bytes().data(), at);
        EXPECT_EQ(std::vector<uint8_t>(locked.Bytes().begin(), locked.Bytes().end()),
                  (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    }
    EXPECT_TRUE(qm::FreeBlock(h));
    // Nothing adopted is still a live block of size 0 with an address of its own.
    const qm::TBlockHandle empty = qm::AdoptBlock({});
    EXPECT_TRUE(qm::IsLiveBlock(empty));
    EXPECT_EQ(qm::BlockSize(empty), 0u);
    EXPECT_NE(qm::LockBlock(empty), nullptr);
    EXPECT_TRUE(qm::FreeBlock(empty));
}

} // namespace

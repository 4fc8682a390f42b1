// The clipboard-format name registry: numbering, same name same number, names back, exhaustion, threads.
#include "platform/base/clipboard_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class ClipboardFormatsTest : public testing::Test
{
protected:
    ClipboardFormatsTest() { qm::ResetClipboardFormats(); }
    ~ClipboardFormatsTest() override { qm::ResetClipboardFormats(); }
};

TEST_F(ClipboardFormatsTest, NamesAreNumberedFrom0xC000InTheOrderFirstSeenAndKeepTheirNumber)
{
    EXPECT_EQ(RegisterClipboardFormat("CORVANE RAW FORMAT"), 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("PNG"), 0xC001u);
    EXPECT_EQ(RegisterClipboardFormat("CORVANE RAW FORMAT"), 0xC000u);
    // The system's registry does not tell names apart by case.
    EXPECT_EQ(RegisterClipboardFormat("png"), 0xC001u);
    EXPECT_EQ(RegisterClipboardFormat("Corvane Raw Format"), 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("CORVANE VECT"), 0xC002u);
}

TEST_F(ClipboardFormatsTest, TheNameComesBackAsFirstSpelt)
{
    const uint32_t format = RegisterClipboardFormat("Corvane TextMemo");
    RegisterClipboardFormat("CORVANE TEXTMEMO");
    std::string name = "unchanged";
    ASSERT_TRUE(GetClipboardFormatName(format, name));
    EXPECT_EQ(name, "Corvane TextMemo");

    // Predefined numbers and numbers not handed out have no registered name.
    for (const uint32_t other : {0u, 8u, 0xBFFFu, format + 1, 0x10000u}) {
        name = "unchanged";
        EXPECT_FALSE(GetClipboardFormatName(other, name)) << other;
        EXPECT_EQ(name, "unchanged");
    }
}

TEST_F(ClipboardFormatsTest, AnEmptyNameIsRefused)
{
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(RegisterClipboardFormat("first"), 0xC000u); // the refusal took no number
}

TEST_F(ClipboardFormatsTest, NumbersStopAt0xFFFFAndKnownNamesStillAnswer)
{
    const uint32_t count = 0xFFFF - 0xC000 + 1;
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(RegisterClipboardFormat("format " + std::to_string(i)), 0xC000 + i);
    EXPECT_EQ(RegisterClipboardFormat("one too many"), 0u);
    EXPECT_EQ(RegisterClipboardFormat("format 7"), 0xC007u);
    std::string name;
    EXPECT_FALSE(GetClipboardFormatName(0x10000, name));
}

TEST_F(ClipboardFormatsTest, ThreadsRegisteringTheSameNamesAgreeOnTheirNumbers)
{
    constexpr int kThreads = 4;
    constexpr int kNames = 50;
    std::vector<std::vector<uint32_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < kNames; ++i)
                seen[t].push_back(RegisterClipboardFormat("shared " + std::to_string(i)));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(std::set<uint32_t>(seen[0].begin(), seen[0].end()).size(), size_t{kNames});
}

} // namespace

// Base64 lines as the text export writes them, and the strict reader's refusals.
#include "core/base/base64.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// SetPosition is needed even when from is 0, because WriteBuffer leaves the position at the end of
// the stream and the encoder starts at the current position.
std::string Encode(const std::string& bytes, int32_t lineLength = 76, int64_t from = 0)
{
    TMemoryStream in, out;
    in.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    in.SetPosition(from);
    CVencode64(in, out, lineLength);
    return std::string(reinterpret_cast<const char*>(out.GetMemory()), static_cast<size_t>(out.GetSize()));
}

TEST(Encode64, WorkedTexts)
{
    struct Row
    {
        std::string bytes;
        std::string text;
    };
    // The last row passes its length because a plain literal would stop at the zero byte. FF EF 00
    // splits into the six-bit values 63, 62, 60 and 0, which covers both symbols of the alphabet.
    const Row rows[] = {
        {"abc", "YWJj\r\n"},
        {"abcd", "YWJjZA==\r\n"},
        {"abcde", "YWJjZGU=\r\n"},
        {"", ""},
        {std::string("\xFF\xEF\x00", 3), "/+8A\r\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Encode(row.bytes), row.text) << row.bytes;
}

TEST(Encode64, LinesOfSeventySixCharacters)
{
    // 57 bytes are 19 groups of three, so 76 characters plus the line end make 78. Byte 58 opens a
    // second line with its own fill and line end, 6 characters more.
    const std::string text57 = Encode(std::string(57, 'x'));
    ASSERT_EQ(text57.size(), 78u);
    EXPECT_EQ(text57.find("\r\n"), 76u);
    const std::string text58 = Encode(std::string(58, 'x'));
    ASSERT_EQ(text58.size(), 78u + 6u);
    EXPECT_EQ(text58.substr(76, 2), "\r\n");
    EXPECT_EQ(text58.substr(78), "eA==\r\n");
    // 10 / 4 = 2.5 groups: the break comes after the third group.
    EXPECT_EQ(Encode("abcabcabcabc", 10), "YWJjYWJjYWJj\r\nYWJj\r\n");
}

TEST(Encode64, StartsAtTheStreamPosition)
{
    EXPECT_EQ(Encode("zzabc", 76, 2), "YWJj\r\n");
}

TEST(Encode64, LargeStreamsRoundTripAcrossReadChunks)
{
    // 40000 is 3 * 13333 + 1, so the text ends in a filled group as well as running over many
    // lines.
    std::string bytes;
    for (int i = 0; i < 40000; ++i)
        bytes += static_cast<char>((i * 7919) >> 3);
    std::vector<uint8_t> decoded;
    ASSERT_TRUE(qm::DecodeBase64(Encode(bytes), decoded));
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), bytes);
}

TEST(Decode64, RefusesWhatNoEncoderWrites)
{
    // In the fourth text R is 17, binary 010001, and its low four bits belong to no byte; Q,
    // 010000, would be accepted.
    const char* bad[] = {
        "YWJ",         // short group
        "YW=j",        // fill inside a group
        "YQ==YWJj",    // text after the fill
        "YR==",        // unused bits set
        "YWI=\r\nx",   // a stray character after the end
        "YW Jj",       // blank
        "Y\xC3\xA9Jj", // not the alphabet
        "=WJj",
    };
    for (const char* text : bad) {
        // The vector starts filled so that the check below proves a refusal empties it.
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_FALSE(qm::DecodeBase64(text, bytes)) << text;
        EXPECT_TRUE(bytes.empty()) << text;
    }
    std::vector<uint8_t> bytes;
    // Line breaks may be bare or paired and may even split a group of four.
    EXPECT_TRUE(qm::DecodeBase64("YW\nJj\r\nZA==\n", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcd");
    EXPECT_TRUE(qm::DecodeBase64("", bytes));
    EXPECT_TRUE(bytes.empty());
}

} // namespace

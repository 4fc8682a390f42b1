// The character format record's 280 stored bytes and the private clipboard block's parser.
#include "vector/text/char_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TCVCharInfo SampleFormat()
{
    // The values are picked to have distinct bytes where they can, so a swapped byte order or a
    // shifted field changes the output.
    TCVCharInfo r;
    r.RefCount = 0x01020304;
    r.SetFontName("Arial");
    r.FontHeight = -13;
    r.FontStyle = {fsBold, fsStrikeOut};
    r.FontColor = 0x00112233;
    r.BackColor = 0x00445566;
    r.SetBrushStyle(bsCross);
    r.SetAlign(cvjJustify);
    return r;
}

std::vector<uint8_t> BytesOf(const TCVCharInfo& Record)
{
    qm::RecordWriter writer;
    Record.Write(writer);
    return writer.Take();
}

TEST(CharInfo, FieldsSitAtTheirOffsetsLittleEndian)
{
    const std::vector<uint8_t> b = BytesOf(SampleFormat());
    // 4 for the count, 256 for the name, 4 each for height, styles and the two colours, and 4 for
    // brush style, alignment and their reserved bytes: 280.
    ASSERT_EQ(b.size(), 280u);
    struct TField
    {
        size_t Offset;
        std::vector<uint8_t> Bytes;
    };
    const TField fields[] = {
        {0, {0x04, 0x03, 0x02, 0x01}},        // RefCount
        {4, {5, 'A', 'r', 'i', 'a', 'l', 0}}, // FontName: length byte, characters, zero tail
        {260, {0xF3, 0xFF, 0xFF, 0xFF}},      // FontHeight -13
        {264, {0x09, 0, 0, 0}},               // bold (bit 0) and strike-out (bit 3), reserved
        {268, {0x33, 0x22, 0x11, 0x00}},      // FontColor
        {272, {0x66, 0x55, 0x44, 0x00}},      // BackColor
        {276, {bsCross, cvjJustify, 0, 0}},   // BrushStyle, Align, reserved
    };
    // Compares as many bytes as an entry lists, so the name's entry covers its length, five
    // letters and the first zero, not the whole 256 bytes.
    for (const TField& f : fields)
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + f.Offset, b.begin() + f.Offset + f.Bytes.size()), f.Bytes)
            << f.Offset;
}

TEST(CharInfo, ReadsBackEveryByteEvenWhatTheEnumerationsLack)
{
    std::vector<uint8_t> bytes = BytesOf(SampleFormat());
    // The name field starts at offset 4 and "Arial" ends at offset 9, so offset 100 lies in its
    // unused tail.
    bytes[100] = 0xEE; // past the name's length
    bytes[266] = 0x7F; // reserved
    bytes[276] = 200;  // no such brush style
    bytes[277] = 9;    // no such alignment
    qm::RecordReader reader(bytes);
    const TCVCharInfo r = TCVCharInfo::Read(reader);
    ASSERT_TRUE(reader.Ok());
    // Reading keeps the raw bytes and writing returns them unchanged. Only the accessors replace
    // values they do not know, 200 with bsSolid and 9 with cvjLeft.
    EXPECT_EQ(BytesOf(r), bytes);
    EXPECT_EQ(r.GetFontName(), "Arial");
    EXPECT_EQ(r.GetBrushStyle(), bsSolid);
    EXPECT_EQ(r.GetAlign(), cvjLeft);

    // One byte less than a record. Read still returns a record, so the caller learns of the
    // failure from the reader's Ok.
    const std::vector<uint8_t> shortRecord(bytes.begin(), bytes.begin() + 279);
    qm::RecordReader shortReader(shortRecord);
    TCVCharInfo::Read(shortReader);
    EXPECT_FALSE(shortReader.Ok());
}

TEST(CharInfo, SameFormatComparesEveryByteButTheCount)
{
    const TCVCharInfo a = SampleFormat();
    TCVCharInfo b = a;
    b.RefCount = 7;
    EXPECT_TRUE(a.SameFormat(b));
    b.Reserved2[1] = 1;
    EXPECT_FALSE(a.SameFormat(b)) << "reserved bytes count";
    // Reset before each change, so that every comparison differs from the sample in a single place
    // besides the count.
    b = a;
    b.FontName[200] = 1;
    EXPECT_FALSE(a.SameFormat(b)) << "bytes past the name's length count";
    b = a;
    b.SetAlign(cvjLeft);
    EXPECT_FALSE(a.SameFormat(b));
}

TEST(CharInfo, LongFontNamesAreCutAt255Bytes)
{
    TCVCharInfo r;
    // The length is held in one byte at FontName[0], which cannot count past 255; the characters
    // fill the other 255 bytes of the field.
    r.SetFontName(std::string(300, 'x'));
    EXPECT_EQ(r.GetFontName(), std::string(255, 'x'));
    EXPECT_EQ(r.FontName[0], 255);
}

TEST(TextMemoBlock, RoundTripsCharactersWithTheirFormats)
{
    TCVCharInfo bold = SampleFormat();
    TCVCharInfo plain;
    plain.SetFontName("Courier");
    const std::vector<TCVCharInfo> formats = {bold, plain, bold};
    const std::vector<uint8_t> block = qm::MakeTextMemoBlock("a\nb", formats);
    // Each character takes one byte and a 280-byte record of its own, and one zero ends the
    // characters: 3 + 1 + 840 = 844.
    ASSERT_EQ(block.size(), 3u * 281 + 1);
    EXPECT_EQ(block[3], 0);
    const std::optional<qm::TTextMemoBlock> parsed = qm::ParseTextMemoBlock(block);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Chars, "a\nb");
    // Formats come back one per character, so the repeated bold record appears twice and is not
    // shared.
    ASSERT_EQ(parsed->Formats.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(BytesOf(parsed->Formats[i]), BytesOf(formats[i])) << i;
}

TEST(TextMemoBlock, ADamagedBlockGivesNothing)
{
    // 844 bytes, laid out as three characters, the zero and three records. The cases below cut it
    // or add to it: dropping 280 bytes leaves two records for three characters, while a spare byte
    // at the end does no harm.
    const std::vector<uint8_t> good = qm::MakeTextMemoBlock("abc", std::vector<TCVCharInfo>(3));
    struct TCase
    {
        const char* What;
        std::vector<uint8_t> Block;
        bool Parses;
    };
    const TCase cases[] = {
        {"whole", good, true},
        {"longer than needed",
         [&] {
             auto b = good;
             b.push_back(1);
             return b;
         }(),
         true},
        {"empty string, no records", {0}, true},
        {"one byte short", {good.begin(), good.end() - 1}, false},
        {"a record missing", {good.begin(), good.end() - 280}, false},
        {"no terminator", {'a', 'b', 'c'}, false},
        {"empty", {}, false},
    };
    // Runs through all the cases even if one fails, and What names the one that did.
    for (const TCase& c : cases)
        EXPECT_EQ(qm::ParseTextMemoBlock(c.Block).has_value(), c.Parses) << c.What;
}

} // namespace

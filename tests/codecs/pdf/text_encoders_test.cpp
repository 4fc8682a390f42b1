// The documents' text encoders: base-85 text (groups, "z", short last groups, line breaks, the end marker) read
// back by Python's decoder and by ours, our decoder on malformed text, and the run-length coding's choice of runs
// and literals.
#include "codecs/pdf/text_encoders.h"

#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Checks the base-85 encoder and decoder and the run-length encoder against worked texts, against
// each other and, for base-85, against Python. The small helpers here turn the pointer-based calls
// into functions on byte vectors and strings, checking on the way that pointers and returned
// lengths agree. The run-length coding is read back by a short decoder written out in its test.
// Random data comes from generators with fixed seeds, so a failure repeats on the next run.
TBytes Bytes(std::string_view Text)
{
    return TBytes(Text.begin(), Text.end());
}

// The counter starts at 0 here, so Characters receives the count of this one text, without line
// breaks and end marker.
std::string Encoded(const TBytes& Data, int64_t* Characters = nullptr)
{
    qm::TByteBuffer out;
    int64_t counter = 0;
    qm::AppendASCII85(out, Data.data(), static_cast<int64_t>(Data.size()), counter);
    if (Characters != nullptr)
        *Characters = counter;
    return std::string(reinterpret_cast<const char*>(out.Data()), out.Size());
}

// Room is the space the decoder is told it has, and Used receives the number of characters it
// consumed. The buffer is cut to the written length before it is returned, so its filler bytes do
// not reach the comparison.
TBytes Decoded(std::string_view Text, size_t Room = 4096, int64_t* Used = nullptr)
{
    TBytes out(Room, 0xEE);
    const auto* source = reinterpret_cast<const uint8_t*>(Text.data());
    // The call moves both source and destination, so the start is kept to measure how far it read.
    const uint8_t* const start = source;
    uint8_t* destination = out.data();
    const int64_t written =
        CVASCII85DecodeBlock(source, static_cast<int64_t>(Text.size()), destination, static_cast<int64_t>(Room));
    EXPECT_EQ(destination - out.data(), written);
    if (Used != nullptr)
        *Used = source - start;
    out.resize(static_cast<size_t>(written));
    return out;
}

// The buffer holds the worst case, two bytes for each input byte and one end marker; a single byte
// 7 already needs it all, as 0 7 128.
TBytes RunLength(const TBytes& Data)
{
    TBytes out(2 * Data.size() + 1, 0xEE);
    const int64_t written = CVPSRunLengthEncode(Data.data(), static_cast<int64_t>(Data.size()), out.data());
    EXPECT_LE(written, static_cast<int64_t>(out.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

// Four bytes become five digits, and a last group of n bytes becomes n + 1. "xyz" is padded to
// 0x78797A00, whose first four digits 38, 61, 19, 51 plus 33 are the characters G^4T; the fifth
// digit is dropped. Only a full group of zeros is shortened to "z", since a short group has to
// show its length.
TEST(ASCII85, GroupsEncodeAsTheFormatSays)
{
    struct TCase
    {
        const char* What;
        TBytes Data;
        std::string Text;
        int64_t Characters;
    } const cases[] = {
        {"four zero bytes are one z", {0, 0, 0, 0}, "z~>\r\n", 1},
        {"three zero bytes are four digits, no z", {0, 0, 0}, "!!!!~>\r\n", 4},
        {"xyz", Bytes("xyz"), "G^4T~>\r\n", 4},
        {"one byte gives two digits", {0xFF}, "rr~>\r\n", 2},
        {"the largest group", {0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!~>\r\n", 5},
        {"a zero group between others", {1, 2, 3, 4, 0, 0, 0, 0, 9}, "!<N?+z#l~>\r\n", 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        int64_t characters = 0;
        EXPECT_EQ(Encoded(c.Data, &characters), c.Text);
        EXPECT_EQ(characters, c.Characters);
        // Decoding starts from the expected text, not from the encoder's output, so the decoder is
        // tested on its own.
        EXPECT_EQ(Decoded(c.Text), c.Data);
    }
}

TEST(ASCII85, TheBlockCallLeavesBothPointersBehindWhatItUsedAndCountsOn)
{
    const TBytes data = Bytes("xyzxyz");
    TBytes out(static_cast<size_t>(qm::ASCII85EncodedBound(6)));
    const uint8_t* source = data.data();
    uint8_t* destination = out.data();
    // Starting at 100 shows that the call adds to the counter instead of setting it, which lets a
    // caller total several texts.
    int64_t counter = 100;
    const int64_t written = CVASCII85EncodeBlock(source, 6, destination, counter);
    EXPECT_EQ(source, data.data() + 6);
    EXPECT_EQ(destination, out.data() + written);
    EXPECT_EQ(counter, 108); // 5 + 3 digits, line breaks and the end marker not counted
    // The first four bytes give G^4U[ and the remaining two give H$T.
    EXPECT_EQ(std::string(out.begin(), out.begin() + written), "G^4U[H$T~>\r\n");
}

TEST(ASCII85, LinesBreakOnceTheyReach75Characters)
{
    // 60 full groups of non-zero bytes: a break after each 15 groups (75 characters), the last one before "~>".
    const TBytes data(240, 0x41);
    const std::string text = Encoded(data);
    const std::string group = "5s[e&";
    std::string line;
    for (int i = 0; i < 15; ++i)
        line += group;
    EXPECT_EQ(text, line + "\r\n" + line + "\r\n" + line + "\r\n" + line + "\r\n~>\r\n");
    // "z" groups count one character: 74 characters, then a five-digit group, make a line of 79.
    const TBytes mixed = qm::test::Concat({TBytes(74 * 4, 0), TBytes(8, 1)});
    const std::string withZeros = Encoded(mixed);
    // The length is checked after a whole group, so 74 characters do not break the line yet and
    // the next group fills it to 74 + 5 = 79, the longest line possible.
    EXPECT_EQ(withZeros.find("\r\n"), 79u);
    EXPECT_EQ(withZeros.substr(74, 5), "!<E3%");
}

TEST(ASCII85, PythonsDecoderAndOursReadOurTextBack)
{
    std::mt19937 random(85);
    // 1003 bytes are 250 full groups and a last one of three bytes, so the short ending is covered
    // as well.
    TBytes data(1003);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
    // Offset 400 is a multiple of four, so these 20 bytes are exactly five groups and become five
    // "z" characters.
    std::fill(data.begin() + 400, data.begin() + 420, 0); // whole zero groups
    const std::string text = Encoded(data);
    // The room is exactly the length of the data, so the decoder has to manage without spare
    // space.
    EXPECT_EQ(Decoded(text, data.size()), data);
    // Lines of at most 79 characters.
    size_t lineStart = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", lineStart)) {
        EXPECT_LE(at - lineStart, 79u);
        lineStart = at + 2;
    }

    // The skip comes after the checks of our own decoder, which therefore run on machines without
    // Python too.
    if (!qm::test::ToolInstalled("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const qm::test::TScratchFolder folder;
    const std::string file = folder.Prefix() + "text.a85";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before Python opens it. The last four characters are cut off because a85decode does not
    // expect the end marker by default.
    std::ofstream(file, std::ios::binary) << text.substr(0, text.size() - 4); // without "~>" CR LF
    const TBytes python = qm::test::CommandOutput(
        "python3 -c 'import base64,sys; sys.stdout.buffer.write(base64.a85decode(open(sys.argv[1],\"rb\").read()))' " +
            file,
        "python3");
    EXPECT_EQ(python, data);
}

// Malformed text ends decoding without an error: full groups before it are kept and the digits of
// the broken group are dropped. End of input without a marker counts as a normal end, so "rr"
// still gives its byte.
TEST(ASCII85, DecodingSkipsBreaksAndStopsAtMalformedText)
{
    struct TCase
    {
        const char* What;
        std::string Text;
        TBytes Data;
        // Shows where decoding stopped. A group that is too large has been read in full, 5 + 5 =
        // 10, while an offending "z" is not consumed, 5 + 2 = 7. A blank between "~" and ">" is
        // skipped like others.
        int64_t Used; // characters consumed
    } const cases[] = {
        {"xyz with its end", "G^4T~>", Bytes("xyz"), 6},
        {"line breaks and blanks are skipped", "G^\r\n4 T~\n>rest", Bytes("xyz"), 10},
        {"a final group of two digits gives one byte", "rr", {0xFF}, 2},
        {"no digits give no bytes", " \r\n", {}, 3},
        {"a ~ without > ends decoding", "G^4U[G^4T~x", Bytes("xyzx"), 9},
        {"a group above 32 bits ends decoding", "G^4U[s8W-\"G^4T", Bytes("xyzx"), 10},
        {"a z inside a group ends decoding", "G^4U[G^z4T", Bytes("xyzx"), 7},
        {"a cut final group of one digit gives nothing", "G^4U[G", Bytes("xyzx"), 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        int64_t used = 0;
        const std::string_view text = c.Text;
        EXPECT_EQ(Decoded(text, 64, &used), c.Data);
        EXPECT_EQ(used, c.Used);
    }
}

// Tries each room from nothing to the full ten bytes, so the limit falls at each position inside a
// group.
TEST(ASCII85, DecodingNeverWritesPastItsDestination)
{
    const TBytes data = Bytes("abcdefghij");
    const std::string text = Encoded(data);
    for (size_t room = 0; room <= data.size(); ++room) {
        SCOPED_TRACE(room);
        // Eight guard bytes lie behind the stated room; a write beyond it would change their 0xEE.
        TBytes out(room + 8, 0xEE);
        const auto* source = reinterpret_cast<const uint8_t*>(text.data());
        uint8_t* destination = out.data();
        const int64_t written =
            CVASCII85DecodeBlock(source, static_cast<int64_t>(text.size()), destination, static_cast<int64_t>(room));
        // Fewer bytes than the room are accepted, but those written must be the beginning of the
        // data.
        EXPECT_LE(written, static_cast<int64_t>(room));
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + written, data.begin()));
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(room), out.end(),
                                [](uint8_t b) { return b == 0xEE; }));
    }
}

// A length byte below 128 announces a literal of that many bytes plus one, a byte above 128 a run
// of 257 minus its value, and 128 is the end. A run of 128 is thus coded 129, one of 72 is 185 and
// one of two is 255.
TEST(RunLength, RunsAndLiteralsFollowTheFilterRules)
{
    TBytes twoHundred(200, 9);
    TBytes literal128(130);
    for (size_t i = 0; i < literal128.size(); ++i)
        literal128[i] = static_cast<uint8_t>(i);
    // The literal of 130 bytes is split into 128 and 2. The data bytes 128 and 129 in the second
    // part stand behind a length byte, so they are not read as an end marker or a run.
    const TBytes literalCoded =
        qm::test::Concat({{127}, TBytes(literal128.begin(), literal128.begin() + 128), {1, 128, 129, 128}});
    struct TCase
    {
        const char* What;
        TBytes Data;
        TBytes Coded;
    } const cases[] = {
        {"200 equal bytes: a run of 128, then one of 72", twoHundred, {129, 9, 185, 9, 128}},
        {"1 2 3 is one literal", {1, 2, 3}, {2, 1, 2, 3, 128}},
        {"0 1 1: the pair's first byte ends the literal", {0, 1, 1}, {1, 0, 1, 0, 1, 128}},
        {"a single byte", {7}, {0, 7, 128}},
        {"nothing", {}, {128}},
        {"a run of two", {5, 5}, {255, 5, 128}},
        {"a literal stops at 128 bytes", literal128, literalCoded},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(RunLength(c.Data), c.Coded);
    }
}

TEST(RunLength, TheCodingDecodesToItsInputWithinTwiceItsLength)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        // Lengths run from 0 to 699, so empty input can occur as well.
        TBytes data(static_cast<size_t>(random() % 700));
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(random() % 3); // many short runs and pairs
        const TBytes coded = RunLength(data);
        ASSERT_LE(coded.size(), 2 * data.size() + 1);
        TBytes back;
        size_t at = 0;
        // 128 ends the data only where a length byte is expected; the steps below jump over data
        // bytes of the same value.
        while (at < coded.size() && coded[at] != 128) {
            const uint8_t length = coded[at++];
            if (length < 128) {
                back.insert(back.end(), coded.begin() + static_cast<std::ptrdiff_t>(at),
                            coded.begin() + static_cast<std::ptrdiff_t>(at + length + 1));
                at += length + 1u;
            } else {
                back.insert(back.end(), 257u - length, coded[at++]);
            }
        }
        // The loop stops on the end marker, which must be the last byte: nothing may follow it,
        // and it may not be absent.
        EXPECT_EQ(at + 1, coded.size());
        EXPECT_EQ(back, data);
    }
}

} // namespace

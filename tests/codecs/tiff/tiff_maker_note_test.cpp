// Maker notes moved by a rewrite: a note is moved with its offsets where its shape tells how they count, kept as
// it is where it needs nothing, and refused otherwise.
#include "codecs/tiff/tiff_maker_note.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

using TBytes = std::vector<uint8_t>;

// A note laid out in either byte order: Prefix, then a directory of one ASCII entry of 8 bytes and one inline
// SHORT, its next field 0, then the text. The text's offset counts from Base (the note's file position for a
// note counting from the header, 0 for one counting from itself); Footer adds the 8-byte footer of the
// note's position.
TBytes Note(bool Little, const TBytes& Prefix, int64_t Base, std::optional<uint32_t> Footer = std::nullopt)
{
    TBytes b = Prefix;
    const auto put16 = [&](uint32_t v) {
        b.push_back(static_cast<uint8_t>(Little ? v : v >> 8));
        b.push_back(static_cast<uint8_t>(Little ? v >> 8 : v));
    };
    const auto put32 = [&](uint32_t v) {
        if (Little) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        } else {
            put16(v >> 16);
            put16(v & 0xFFFF);
        }
    };
    const auto text = static_cast<uint32_t>(Prefix.size() + 2 + 24 + 4);
    put16(2);
    put16(6);
    put16(2);
    put32(8);
    put32(static_cast<uint32_t>(Base + text));
    put16(12);
    put16(3);
    put32(1);
    put16(5);
    put16(0);
    put32(0);
    for (char c : std::string("Quill 1\0", 8))
        b.push_back(static_cast<uint8_t>(c));
    if (Footer) {
        const TBytes mark = Little ? TBytes{'I', 'I', 42, 0} : TBytes{'M', 'M', 0, 42};
        b.insert(b.end(), mark.begin(), mark.end());
        put32(*Footer);
    }
    return b;
}

TEST(MakerNote, NotesCountingFromTheHeaderMoveTheirOffsetsAndFooter)
{
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "II" : "MM");
        for (bool footer : {false, true}) {
            TBytes note = Note(little, {}, 1000, footer ? std::optional<uint32_t>(1000) : std::nullopt);
            EXPECT_TRUE(tiff::MoveMakerNote(note, 1000, 1000, little)) << "staying put";
            EXPECT_EQ(note, Note(little, {}, 1000, footer ? std::optional<uint32_t>(1000) : std::nullopt));
            EXPECT_TRUE(tiff::MoveMakerNote(note, 1000, 300, little));
            EXPECT_EQ(note, Note(little, {}, 300, footer ? std::optional<uint32_t>(300) : std::nullopt));
        }
        // Behind a maker's name the directory starts at 8.
        const TBytes name = {'Q', 'U', 'I', 'L', 'L', 0, 1, 0};
        TBytes named = Note(little, name, 1000);
        EXPECT_TRUE(tiff::MoveMakerNote(named, 1000, 2000, little));
        EXPECT_EQ(named, Note(little, name, 2000));
    }
}

TEST(MakerNote, NotesThatNeedNoChangeStayAsTheyAre)
{
    const TBytes inlineOnly = {1, 0, 1, 0, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
    const TBytes ownHeader = {'N', 'i', 'k', 'o', 'n', 0, 2, 16, 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF};
    for (const TBytes& original : {Note(true, {}, 0), inlineOnly, ownHeader}) {
        TBytes note = original;
        EXPECT_TRUE(tiff::MoveMakerNote(note, 5000, 300, true));
        EXPECT_EQ(note, original);
    }
}

TEST(MakerNote, NotesOfNoShapeTheEditorCanTellAreRefusedUnchanged)
{
    TBytes outside = Note(true, {}, 1000);
    outside[10] = 0x00; // the text's offset now lies in neither the note nor the place it would count from
    outside[11] = 0x05;
    TBytes chained = Note(true, {}, 1000);
    chained[26] = 1; // a next directory
    TBytes badType = Note(true, {}, 1000);
    badType[4] = 99;
    const TBytes text(40, 'x');
    const TBytes empty;
    for (const TBytes& original : {outside, chained, badType, text, empty}) {
        TBytes note = original;
        EXPECT_FALSE(tiff::MoveMakerNote(note, 1000, 300, true));
        EXPECT_EQ(note, original);
    }
    TBytes far = Note(true, {}, 1000);
    EXPECT_FALSE(tiff::MoveMakerNote(far, 1000, 0xFFFFFFF0, true)) << "offsets past 32 bits";
}

} // namespace
} // namespace qm::test

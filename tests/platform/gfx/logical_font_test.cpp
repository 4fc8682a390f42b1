// The logical-font record's stored form at the system record's offsets, and the platform font made from it.
#include "platform/gfx/logical_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks that a LOGFONTA record survives being stored, read back and turned into a font.
// WriteLogFont puts it out through a RecordWriter as 60 bytes and ReadLogFont takes it back
// through a RecordReader, so several tests compare byte vectors instead of structs. Later tests
// send records through TLogicalFont, to a record again or into a TFont, and hold AssignLogFont to
// the same result. The sample here gives every field a different value, so that a swapped or
// misplaced field shows up in the bytes.
LOGFONTA SampleFont()
{
    LOGFONTA f;
    f.lfHeight = -0x01020304;
    f.lfWidth = 0x05060708;
    f.lfEscapement = -450;
    f.lfOrientation = 0x0D0E0F10;
    f.lfWeight = 700;
    f.lfItalic = 1;
    f.lfUnderline = 2;
    f.lfStrikeOut = 3;
    f.lfCharSet = 4;
    f.lfOutPrecision = 5;
    f.lfClipPrecision = 6;
    f.lfQuality = 7;
    f.lfPitchAndFamily = 8;
    qm::SetLogFontFace(f, "DejaVu Sans Mono");
    return f;
}

TEST(LogicalFont, StoredFormSitsAtTheSystemRecordsOffsets)
{
    qm::RecordWriter writer;
    qm::WriteLogFont(writer, SampleFont());
    const std::vector<uint8_t>& b = writer.Bytes();
    // An assertion that stops the test, because the checks below index up to byte 59.
    ASSERT_EQ(b.size(), qm::kLogFontSize);
    // Height at 0, width 4, escapement 8, orientation 12, weight 16 (little-endian), the bytes 20 to 27, the face
    // name from 28.
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8),
              (std::vector<uint8_t>{0xFC, 0xFC, 0xFD, 0xFE, 0x08, 0x07, 0x06, 0x05}));
    // -450 is 0xFFFFFE3E in two's complement, so its low byte 0x3E comes first.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 12), (std::vector<uint8_t>{0x3E, 0xFE, 0xFF, 0xFF}));
    EXPECT_EQ(b[12], 0x10);
    // 700 is 0x02BC: 0xBC here and 0x02 in the next byte.
    EXPECT_EQ(b[16], 0xBC);
    EXPECT_EQ(b[17], 0x02);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 20, b.begin() + 28), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // 17 bytes are the 16 characters of the name and its terminating zero.
    EXPECT_EQ(std::memcmp(b.data() + 28, "DejaVu Sans Mono", 17), 0);
    EXPECT_EQ(b[59], 0);
    // Read back byte for byte.
    qm::RecordReader reader(b);
    const LOGFONTA back = qm::ReadLogFont(reader);
    EXPECT_TRUE(reader.Ok());
    EXPECT_EQ(qm::LogFontFace(back), "DejaVu Sans Mono");
    // Writing the record again also covers the fields that have no check of their own above, such
    // as the upper bytes of the orientation.
    qm::RecordWriter again;
    qm::WriteLogFont(again, back);
    EXPECT_EQ(again.Bytes(), b);
}

TEST(LogicalFont, ShortOrUnterminatedRecords)
{
    // With every byte set to 'x', the 32-byte name field holds no terminating zero.
    std::vector<uint8_t> bytes(qm::kLogFontSize, 'x');
    qm::RecordReader full(bytes);
    const LOGFONTA f = qm::ReadLogFont(full);
    EXPECT_EQ(qm::LogFontFace(f), std::string(31, 'x')) << "the last byte of the name ends it";
    qm::RecordWriter back;
    qm::WriteLogFont(back, f);
    EXPECT_EQ(back.Bytes(), bytes) << "the record keeps its 60 bytes as read";
    // One byte short of a record: the reader reports failure, and the result has zero height and
    // an empty name instead of partly read fields.
    qm::RecordReader shortReader(bytes.data(), qm::kLogFontSize - 1);
    const LOGFONTA none = qm::ReadLogFont(shortReader);
    EXPECT_FALSE(shortReader.Ok());
    EXPECT_EQ(none.lfHeight, 0);
    EXPECT_EQ(qm::LogFontFace(none), "");
}

// Each record goes through the platform font and back; the fields the conversion covers keep their bytes.
TEST(LogicalFont, PlatformFontKeepsTheCoveredFields)
{
    struct TCase
    {
        const char* Face;
        int32_t Height;
        int32_t Weight;
        uint8_t Italic, Underline, StrikeOut;
        int32_t Escapement;
        uint8_t Quality;
    };
    // Heights are negative, positive and zero. The quality column takes each value from 0 to 6
    // once, and an escapement of 3600, a full turn in tenths of a degree, must come back as 3600
    // and not as 0.
    const TCase cases[] = {
        {"Arial", -11, 400, 0, 0, 0, 0, 0},
        {"DejaVu Serif", 24, 700, 1, 0, 1, 900, 4},
        {"DejaVu Sans", -13, 300, 0, 1, 0, -450, 3},
        {"Courier New", 0, 0, 1, 1, 1, 3600, 6},
        {"X", -200, 900, 0, 0, 0, 1, 1},
        {"Tahoma", 9, 100, 0, 0, 1, -1, 2},
        {"Tahoma", 9, 600, 0, 0, 1, -1, 5},
    };
    for (const TCase& c : cases) {
        LOGFONTA in;
        qm::SetLogFontFace(in, c.Face);
        in.lfHeight = c.Height;
        in.lfWeight = c.Weight;
        in.lfItalic = c.Italic;
        in.lfUnderline = c.Underline;
        in.lfStrikeOut = c.StrikeOut;
        in.lfEscapement = c.Escapement;
        in.lfQuality = c.Quality;
        const LOGFONTA out = qm::TLogicalFont(in).GetLogFont();
        qm::RecordWriter a, b;
        qm::WriteLogFont(a, in);
        qm::WriteLogFont(b, out);
        // Whole records are compared, so a value that the round trip put into a field not set
        // above, such as the width, would fail too.
        EXPECT_EQ(a.Bytes(), b.Bytes()) << c.Face << " " << c.Height << " " << c.Weight << " q" << int(c.Quality);
    }
}

TEST(LogicalFont, ClassLibraryFontsGiveTheirRecordAndTakeOne)
{
    TFont font;
    font.SetName("DejaVu Serif");
    font.SetSize(12);
    font.SetStyle(TFontStyles{fsBold, fsUnderline});
    const LOGFONTA f = qm::LogFontOf(font);
    EXPECT_EQ(qm::LogFontFace(f), "DejaVu Serif");
    // 12 points at 96 pixels an inch are 12 * 96 / 72 = 16 pixels; the minus sign marks a
    // character height, not a cell height.
    EXPECT_EQ(f.lfHeight, -16);
    EXPECT_EQ(f.lfWeight, FW_BOLD);
    EXPECT_EQ(f.lfUnderline, 1);
    EXPECT_EQ(f.lfItalic, 0);
    EXPECT_EQ(f.lfCharSet, DEFAULT_CHARSET);
    TFont other;
    // Set before the assignment, to show that AssignTo leaves it alone.
    other.SetColor(0x123456);
    qm::TLogicalFont(f).AssignTo(other);
    EXPECT_EQ(other.GetName(), "DejaVu Serif");
    EXPECT_EQ(other.GetSize(), 12);
    EXPECT_EQ(other.GetStyle(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(other.GetColor(), 0x123456) << "the colour is not part of the record";
}

TEST(LogicalFont, AssigningRecordsInTurnGivesWhatAFontMadeFromEachGives)
{
    // Records in turn, repeated and changed by one field each, so that an outcome kept from the record before would
    // show: a positive (cell) height, a character height, no height, a turned and a bold one, another face.
    LOGFONTA cell;
    qm::SetLogFontFace(cell, "DejaVu Sans");
    cell.lfHeight = 30;
    cell.lfQuality = ANTIALIASED_QUALITY;
    LOGFONTA character = cell;
    character.lfHeight = -30;
    LOGFONTA none = cell;
    none.lfHeight = 0;
    LOGFONTA turned = cell;
    turned.lfEscapement = 450;
    LOGFONTA bold = cell;
    bold.lfWeight = FW_BOLD;
    // Changed together with the weight, so this record differs from the first in two fields.
    bold.lfCharSet = GREEK_CHARSET;
    LOGFONTA serif = cell;
    qm::SetLogFontFace(serif, "DejaVu Serif");
    LOGFONTA plain = cell;
    plain.lfQuality = NONANTIALIASED_QUALITY;
    // The first record returns after others, and two records come twice in a row, so both a repeat
    // and a change back are covered.
    for (const LOGFONTA& record : {cell, cell, character, none, cell, turned, bold, bold, serif, plain, cell}) {
        TFont expected;
        expected.SetColor(0x123456);
        expected.SetPitch(fpFixed);
        // Copied before either assignment, so both fonts start with the same colour and pitch.
        TFont assigned = expected;
        qm::TLogicalFont(record).AssignTo(expected);
        qm::AssignLogFont(record, assigned);
        const std::string what = qm::LogFontFace(record) + " height " + std::to_string(record.lfHeight);
        EXPECT_EQ(assigned.GetName(), expected.GetName()) << what;
        EXPECT_EQ(assigned.GetSize(), expected.GetSize()) << what;
        EXPECT_EQ(assigned.PixelHeight(), expected.PixelHeight()) << what;
        EXPECT_EQ(assigned.GetStyle(), expected.GetStyle()) << what;
        EXPECT_EQ(assigned.GetOrientation(), expected.GetOrientation()) << what;
        EXPECT_EQ(assigned.GetQuality(), expected.GetQuality()) << what;
        EXPECT_EQ(assigned.GetCharset(), expected.GetCharset()) << what;
        // Compared with the starting value and not with the other font, so a change made by both
        // ways would still be noticed.
        EXPECT_EQ(assigned.GetColor(), 0x123456) << what;
        EXPECT_EQ(assigned.GetPitch(), fpFixed) << what;
    }
}

} // namespace

// The print layout's defaults, its 58-byte record in streams and files, and its keys; doubles that could not be
// printed are refused wherever they come from.
#include "io/print/print_preview_params.h"

#include "platform/base/exceptions.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"
#include "support/scratch_folder.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using qm::test::StreamBytes;

// A layout with every field away from its default.
TIOPrintPreviewParams Edited()
{
    TIOPrintPreviewParams p;
    // The margins differ from one another, so a load or save that swapped two of them would be
    // noticed.
    p.MarginTop = 0.5;
    p.MarginLeft = 0.75;
    p.MarginRight = 1.25;
    p.MarginBottom = 2;
    p.Position = ppBottomRight;
    p.Size = psSpecifiedSize;
    p.Width = 4.5;
    p.Height = 3.25;
    p.Gamma = 2.2;
    return p;
}

// Compares the doubles exactly, which also holds for 2.2: the record carries a double's full eight
// bytes, so a round trip loses nothing. EXPECT rather than ASSERT lets one run report each field
// that differs.
void ExpectSameLayout(const TIOPrintPreviewParams& a, const TIOPrintPreviewParams& b)
{
    EXPECT_EQ(a.MarginTop, b.MarginTop);
    EXPECT_EQ(a.MarginLeft, b.MarginLeft);
    EXPECT_EQ(a.MarginRight, b.MarginRight);
    EXPECT_EQ(a.MarginBottom, b.MarginBottom);
    EXPECT_EQ(a.Position, b.Position);
    EXPECT_EQ(a.Size, b.Size);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.Gamma, b.Gamma);
}

std::vector<uint8_t> RecordOf(const TIOPrintPreviewParams& p)
{
    // The stream is fresh, so offsets in the returned bytes are offsets within the record.
    TMemoryStream stream;
    p.SaveToStream(&stream);
    return StreamBytes(stream);
}

void LoadRecord(TIOPrintPreviewParams& p, const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position at the end, and loading starts at the current position, so
    // without the rewind there would be nothing to read. An exception from the load passes on to
    // the caller, which the short-record test relies on.
    stream.SetPosition(0);
    p.LoadFromStream(&stream);
}

TEST(PrintPreviewParams, StartsAtTheDefaults)
{
    const TIOPrintPreviewParams print;
    EXPECT_EQ(print.MarginTop, 1.0);
    EXPECT_EQ(print.MarginLeft, 1.0);
    EXPECT_EQ(print.MarginRight, 1.0);
    EXPECT_EQ(print.MarginBottom, 1.0);
    EXPECT_EQ(print.Position, ppCenter);
    EXPECT_EQ(print.Size, psFitToPage);
    // -1 stands in Width and Height until a size is set. The refusal tests below recognise a kept
    // field by these defaults.
    EXPECT_EQ(print.Width, -1.0);
    EXPECT_EQ(print.Height, -1.0);
    EXPECT_EQ(print.Gamma, 1.0);
}

TEST(PrintPreviewParams, TheRecordIs58BytesInFieldOrderAndReadsBack)
{
    const TIOPrintPreviewParams edited = Edited();
    const std::vector<uint8_t> bytes = RecordOf(edited);
    // Four margins of 8 bytes make 32, Position and Size take one byte each, and Width, Height and
    // Gamma add 24: 32 + 2 + 24 = 58. Width therefore starts at 34, Height at 42 and Gamma at 50.
    ASSERT_EQ(bytes.size(), 58u);
    qm::RecordReader r(bytes);
    EXPECT_EQ(r.ReadDouble(), 0.5);
    EXPECT_EQ(r.ReadDouble(), 0.75);
    EXPECT_EQ(r.ReadDouble(), 1.25);
    EXPECT_EQ(r.ReadDouble(), 2.0);
    EXPECT_EQ(r.ReadU8(), 8) << "Position at 32";
    EXPECT_EQ(r.ReadU8(), 3) << "Size at 33";
    EXPECT_EQ(r.ReadDouble(), 4.5);
    EXPECT_EQ(r.ReadDouble(), 3.25);
    EXPECT_EQ(r.ReadDouble(), 2.2);

    TIOPrintPreviewParams loaded;
    TMemoryStream stream;
    // Two foreign bytes come first, so a load that rewound to the start would read the wrong data.
    // The record then covers bytes 2 to 59, which leaves the position at 60.
    stream.WriteBuffer("xy", 2);
    edited.SaveToStream(&stream);
    stream.SetPosition(2);
    loaded.LoadFromStream(&stream);
    ExpectSameLayout(loaded, edited);
    EXPECT_EQ(stream.GetPosition(), 60) << "read at the stream's position";
}

TEST(PrintPreviewParams, AShortRecordRaisesAndChangesNothing)
{
    std::vector<uint8_t> bytes = RecordOf(Edited());
    // Only the last byte of Gamma is missing, and the eight fields before it are complete. They
    // must still keep their defaults, so the load may not assign fields one by one as it reads
    // them.
    bytes.resize(57);
    TIOPrintPreviewParams p;
    EXPECT_THROW(LoadRecord(p, bytes), EReadError);
    ExpectSameLayout(p, TIOPrintPreviewParams{});
}

TEST(PrintPreviewParams, DoublesThatCannotBePrintedKeepTheField)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1e300 and -2e5 are finite, so a check for NaN and infinity alone would let them through; the
    // size of the number has to be checked too.
    for (const double bad : {nan, inf, -inf, 1e300, -2e5}) {
        SCOPED_TRACE(bad);
        qm::RecordWriter w;
        for (int i = 0; i < 4; ++i)
            w.WriteDouble(bad);
        w.WriteU8(ppTop);
        w.WriteU8(psNormal);
        w.WriteDouble(bad);
        // A good value between two bad ones shows that a refused double still uses up its eight
        // bytes and the reading stays in step.
        w.WriteDouble(2.5);
        w.WriteDouble(bad);
        TIOPrintPreviewParams p;
        LoadRecord(p, w.Bytes());
        EXPECT_EQ(p.MarginTop, 1.0);
        EXPECT_EQ(p.MarginBottom, 1.0);
        EXPECT_EQ(p.Width, -1.0);
        EXPECT_EQ(p.Gamma, 1.0);
        EXPECT_EQ(p.Height, 2.5) << "the good fields are read";
        EXPECT_EQ(p.Position, ppTop);
        EXPECT_EQ(p.Size, psNormal);
    }
    // 100000.5 lies just above the largest length, 100000, which is taken below. MarginLeft tests
    // that limit, as Gamma has a lower one of its own.
    for (const char* bad : {"1e300", "-200000", "100000.5"}) {
        TIOPrintPreviewParams p;
        p.SetProperty("GAMMA", bad);
        p.SetProperty("MarginLeft", bad);
        EXPECT_EQ(p.Gamma, 1.0) << bad << " refused by key as well";
        EXPECT_EQ(p.MarginLeft, 1.0) << bad;
    }
    TIOPrintPreviewParams p;
    p.SetProperty("WIDTH", "100000");
    EXPECT_EQ(p.Width, 100000.0) << "the largest length taken";
}

TEST(PrintPreviewParams, Keys)
{
    TIOPrintPreviewParams p;
    // Enumerations are given as their numbers, 4 for ppCenter and 1 for psFitToPage. Letter case
    // in a key does not matter, and an unknown key gives an empty string.
    EXPECT_EQ(p.GetProperty("position"), "4");
    EXPECT_EQ(p.GetProperty("SIZE"), "1");
    EXPECT_EQ(p.GetProperty("Width"), "-1");
    EXPECT_EQ(p.GetProperty("MARGIN\tTOP"), "1") << "control characters removed";
    EXPECT_EQ(p.GetProperty("SPACING"), "");

    // A comma is taken as the decimal separator too, but the value is given back with a point.
    p.SetProperty("marginleft", "2,5");
    EXPECT_EQ(p.MarginLeft, 2.5);
    EXPECT_EQ(p.GetProperty("MARGINLEFT"), "2.5");
    p.SetProperty("GAMMA", "1.8\r\n");
    EXPECT_EQ(p.Gamma, 1.8);
    p.SetProperty("HEIGHT", "tall");
    EXPECT_EQ(p.Height, 0.0) << "not a number sets 0";
    p.SetProperty("POSITION", "2");
    EXPECT_EQ(p.Position, ppTopRight);
    // Text that is no number counts as 0 here as well, and 0 is a valid Size, so the field moves
    // from psFitToPage to psNormal.
    p.SetProperty("SIZE", "big");
    EXPECT_EQ(p.Size, psNormal);
    const TIOPrintPreviewParams before = p;
    p.SetProperty("SPACING", "3");
    ExpectSameLayout(p, before);
}

// Forms index buttons by Position and Size and the print raises channels by Gamma, so values outside their
// ranges keep the field, whether they come from a record or a key; the edges of each range are taken.
TEST(PrintPreviewParams, PositionSizeAndGammaOutsideTheirRangesKeepTheField)
{
    struct TCase
    {
        // Plain bytes rather than the enumerations, so that a case can hold values such as 255
        // that name no position or size.
        uint8_t Position;
        uint8_t Size;
        double Gamma;
        TIOPrintPreviewPosition WantPosition;
        TIOPrintPreviewSize WantSize;
        double WantGamma;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 9 and 4 are the first values past the last Position, 8, and the last Size, 3. 130 and 200
    // would turn negative if read as signed bytes. The fourth case pairs the lowest valid bytes
    // with a NaN, so each field is judged on its own.
    for (const TCase& c :
         {TCase{9, 4, 0.0, ppCenter, psFitToPage, 1.0}, TCase{255, 255, -2.2, ppCenter, psFitToPage, 1.0},
          TCase{130, 200, 100.5, ppCenter, psFitToPage, 1.0}, TCase{0, 0, nan, ppTopLeft, psNormal, 1.0},
          TCase{8, 3, 100.0, ppBottomRight, psSpecifiedSize, 100.0}, TCase{1, 2, 1e-3, ppTop, psStretchToPage, 1e-3}}) {
        // The braces turn the bytes into ints; a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << int{c.Position} << " " << int{c.Size} << " " << c.Gamma);
        qm::RecordWriter w;
        for (int i = 0; i < 4; ++i)
            w.WriteDouble(0.5);
        w.WriteU8(c.Position);
        w.WriteU8(c.Size);
        w.WriteDouble(4);
        w.WriteDouble(3);
        w.WriteDouble(c.Gamma);
        TIOPrintPreviewParams p;
        LoadRecord(p, w.Bytes());
        EXPECT_EQ(p.Position, c.WantPosition);
        EXPECT_EQ(p.Size, c.WantSize);
        EXPECT_EQ(p.Gamma, c.WantGamma);
        EXPECT_EQ(p.Width, 4.0) << "the other fields are read";
        const std::vector<uint8_t> saved = RecordOf(p);
        EXPECT_EQ(saved[32], c.WantPosition) << "what is saved back";
        EXPECT_EQ(saved[33], c.WantSize);
    }
    // 258 cut down to a byte would be 2, a valid Position and Size, so the range has to be checked
    // before the number is narrowed.
    for (const char* bad : {"9", "258", "-1", "65540"}) {
        TIOPrintPreviewParams p;
        p.SetProperty("POSITION", bad);
        p.SetProperty("SIZE", bad);
        EXPECT_EQ(p.Position, ppCenter) << bad;
        EXPECT_EQ(p.Size, psFitToPage) << bad;
    }
    // The word "gamma" reads as 0, which Gamma refuses, whereas Height above accepts the 0 it gets
    // from "tall".
    for (const char* bad : {"0", "-1", "100.5", "nan", "gamma"}) {
        TIOPrintPreviewParams p;
        p.SetProperty("GAMMA", bad);
        EXPECT_EQ(p.Gamma, 1.0) << bad;
    }
    TIOPrintPreviewParams p;
    p.SetProperty("POSITION", "8");
    p.SetProperty("SIZE", "3");
    p.SetProperty("GAMMA", "100");
    EXPECT_EQ(p.Position, ppBottomRight);
    EXPECT_EQ(p.Size, psSpecifiedSize);
    EXPECT_EQ(p.Gamma, 100.0);
}

TEST(PrintPreviewParams, FilesHoldTheRecord)
{
    qm::test::TScratchFolder folder;
    const std::string file = folder.Prefix() + "layout.prv";
    // The first save leaves a 58-byte file in place; appending the second would make it 116 bytes.
    TIOPrintPreviewParams{}.SaveToFile(file);
    Edited().SaveToFile(file);
    EXPECT_EQ(std::filesystem::file_size(file), 58u) << "replaced, not appended to";
    TIOPrintPreviewParams loaded;
    loaded.LoadFromFile(file);
    ExpectSameLayout(loaded, Edited());
    EXPECT_THROW(loaded.LoadFromFile(folder.Prefix() + "missing.prv"), EFOpenError);
    // Saving does not create missing folders.
    EXPECT_THROW(loaded.SaveToFile(folder.Prefix() + "no/such/folder.prv"), EFCreateError);
}

} // namespace

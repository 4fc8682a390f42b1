// The imaging annotations' block: a hand-written block read mark by mark, the writer's layout, save and load of
// each mark type, damaged blocks, and deep copies through the parameters object.
#include "codecs/params/imaging_annot.h"

#include "codecs/common/little_endian.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "platform/gfx/system_metrics.h"
#include "support/byte_fixtures.h"
#include "support/same_colours.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qm::imaging_annot_test {

using namespace qm::test;
using namespace qm::annot;

namespace {

// Exercises the annotation block's reader and writer from both sides: a fixture file gives bytes
// the writer had no part in, and FourMarks gives objects to save and load back. Tests find a named
// block by its bytes, then read or patch integers at fixed distances from its header. Note heights
// depend on the screen resolution, so tests that check exact heights or scales set it first and
// reset it at the end. The last test follows the marks through Assign and the reset of the
// parameters object.
TBytes MarksFixture()
{
    return ReadFileBytes(TestDataDir() + "/imaging_annot/marks.bin");
}

std::unique_ptr<TCVImagingAnnot> Load(const TBytes& Block)
{
    auto annot = std::make_unique<TCVImagingAnnot>(nullptr);
    annot->LoadFromStandardBuffer(Block.data(), static_cast<int32_t>(Block.size()));
    return annot;
}

// Reads four little-endian bytes as a signed number, so a patched -8 comes back as -8. There is no
// bounds check: Offset + 4 must lie within the block.
int32_t IntAt(const TBytes& Block, size_t Offset)
{
    return static_cast<int32_t>(qm::GetLong(Block.data() + Offset));
}

// Overwrites four bytes in place, so nothing else in the block moves and offsets found earlier
// stay valid.
void PutIntAt(TBytes& Block, size_t Offset, int32_t Value)
{
    qm::PutLong(Block.data() + Offset, static_cast<uint32_t>(Value));
}

// The offset of the first named block of that name (its record header) at or after From.
size_t FindBlock(const TBytes& Block, const std::string& Name, size_t From = 0)
{
    // Names fill eight bytes, padded with zeros: OiDIB is compared as five letters and three zero
    // bytes, while OiAnoDat fills the field exactly.
    std::string padded = Name;
    padded.resize(8, '\0');
    // The search goes byte by byte and doesn't follow record sizes. A hit needs the name at +8 and
    // also the record size 12 at +4, which keeps the same letters inside a mark's data from
    // matching by chance.
    for (size_t p = From; p + 16 <= Block.size(); ++p)
        if (std::memcmp(Block.data() + p + 8, padded.data(), 8) == 0 && IntAt(Block, p + 4) == 12)
            return p;
    // This failure doesn't stop the test: the caller goes on with offset 0, so later mismatches
    // may only follow from this one.
    ADD_FAILURE() << "no block " << Name;
    return 0;
}

// Gives what the marks here have in common; points, text or picture are set by the caller, mostly
// through the pointer that AddObject returns.
std::unique_ptr<TCVImagingObject> NewMark(int32_t Type, const TRect& Bounds)
{
    auto mark = std::make_unique<TCVImagingObject>();
    mark->SetField(kType, Type);
    mark->SetBounds(Bounds);
    mark->SetField(kPermissions, kAllPermissions);
    return mark;
}

// A picture whose every pixel differs from its neighbours.
std::unique_ptr<TCVBitmap> Picture(int32_t Width, int32_t Height)
{
    auto picture = std::make_unique<TCVBitmap>();
    picture->Allocate(Width, Height, cv24RGB);
    // The products must fit a byte: for the 7 x 3 picture the largest are 6 * 30 = 180 and 2 * 60
    // = 120.
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            picture->SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 60), 90});
    return picture;
}

// One line, one filled rectangle, one note and one image.
std::unique_ptr<TCVImagingAnnot> FourMarks()
{
    auto annot = std::make_unique<TCVImagingAnnot>(nullptr);
    TCVImagingObject* line = annot->AddObject(NewMark(cvmLine, {5, 6, 25, 36}));
    // Points count from the corner of the bounds: 25 - 5 = 20 and 36 - 6 = 30 make the first point
    // the opposite corner.
    line->Points = {{20, 30}, {0, 0}};
    line->SetColour(1, 0x0000FF);
    annot->AddObject(NewMark(cvmFilledRect, {1, 2, 3, 4}))->SetFlag(kHighlighting, true);
    TCVImagingObject* note = annot->AddObject(NewMark(cvmNote, {0, 0, 80, 40}));
    note->SetField(kFontHeight, 14);
    note->Text = "two\r\nlines";
    annot->AddObject(NewMark(cvmImage, {0, 0, 7, 3}))->Image = Picture(7, 3);
    return annot;
}

} // namespace

TEST(ImagingAnnotBlock, HandWrittenBlockLoadsMarkByMark)
{
    // The expected note height holds at this resolution only. The reader scales by (72000 / 96) /
    // creation scale: a stored 12 written at scale 72000 / 192 = 375 becomes 12 * 750 / 375 = 24.
    qm::SetScreenPixelsPerInch(96);
    const auto annot = Load(MarksFixture());
    // The unknown record is passed over whole: read as records, its data would start an eighth mark.
    ASSERT_EQ(annot->GetObjectsCount(), 7);
    const int32_t types[] = {cvmLine, cvmNote, cvmFilledRect, 11, cvmTypedText, cvmImage, cvmFreehand};
    for (int32_t i = 0; i < 7; ++i) {
        const TCVImagingObject& m = *annot->GetObject(i);
        EXPECT_EQ(m.GetType(), types[i]) << i;
        EXPECT_EQ(m.Field(32), 7) << "unused fields travel unchanged";
        EXPECT_EQ(m.Field(112), 0x12345678);
    }
    // An index just past the last mark gives null.
    EXPECT_EQ(annot->GetObject(7), nullptr);

    const TCVImagingObject& line = *annot->GetObject(0);
    EXPECT_EQ(line.GetBounds(), (TRect{10, 20, 110, 70}));
    EXPECT_EQ(line.GetColour(1), 0x0000FF) << "blue, green, red bytes as a colour value";
    EXPECT_TRUE(line.GetHighlighting());
    EXPECT_EQ(line.Field(kLineSize), 3);
    EXPECT_EQ(line.Points, (std::vector<TPoint>{{100, 50}, {0, 0}}));

    const TCVImagingObject& note = *annot->GetObject(1);
    EXPECT_EQ(note.Text, "Hello\r\nnote");
    EXPECT_EQ(note.Field(kFontHeight), 24) << "written at 192 pixels per inch, read at 96";
    EXPECT_EQ(note.GetFaceName(), "Sans");
    EXPECT_EQ(note.GetColour(1), 0x00FFFF);

    // A mark without a text block has no text at all, which differs from an empty text.
    EXPECT_FALSE(annot->GetObject(2)->Text.has_value());
    EXPECT_TRUE(annot->GetObject(3)->Points.empty()) << "image data of a type-11 mark is no point block";
    EXPECT_EQ(annot->GetObject(4)->Text, "zero scale");
    EXPECT_EQ(annot->GetObject(4)->Field(kFontHeight), 30) << "a creation scale of 0 keeps the height";

    const TCVImagingObject& image = *annot->GetObject(5);
    ASSERT_NE(image.Image, nullptr);
    EXPECT_EQ(image.Image->GetWidth(), 2);
    EXPECT_EQ(image.Image->GetHeight(), 2);
    EXPECT_EQ(annot->GetObject(6)->Points, (std::vector<TPoint>{{0, 0}, {9, 0}, {9, 9}}));
    qm::SetScreenPixelsPerInch(std::nullopt);
}

TEST(ImagingAnnotBlock, EmptySetsAndEmptyBlocks)
{
    TCVImagingAnnot annot(nullptr);
    // An empty set gives no bytes, not even the 8-byte header.
    EXPECT_TRUE(annot.SaveToStandardBuffer().empty());
    annot.LoadFromStandardBuffer(nullptr, 0);
    const TBytes header = {0, 0, 0, 0, 1, 0, 0, 0};
    annot.LoadFromStandardBuffer(header.data(), 0);
    // The header alone, the integers 0 and 1, is a valid block without marks.
    annot.LoadFromStandardBuffer(header.data(), 8);
    EXPECT_EQ(annot.GetObjectsCount(), 0);
}

TEST(ImagingAnnotBlock, WriterPutsItsConstantsAtTheirOffsets)
{
    // A resolution of 120 makes the scale a whole number, 600, and sets it apart from the 750 of a
    // 96 dpi screen.
    qm::SetScreenPixelsPerInch(120);
    TCVImagingAnnot annot(nullptr);
    annot.AddObject(NewMark(cvmImage, {0, 0, 4, 2}))->Image = Picture(4, 2);
    annot.AddObject(NewMark(cvmTypedText, {0, 0, 9, 9}))->Text = "abc";
    const TBytes b = annot.SaveToStandardBuffer();

    EXPECT_EQ(IntAt(b, 0), 0);
    EXPECT_EQ(IntAt(b, 4), 1);
    // The default mark: group "0" and index "1", each a type-2 record of size 12 with a 2-byte block.
    const TBytes defaults = {2, 0, 0, 0, 12, 0, 0, 0, 'O', 'i', 'G', 'r', 'o', 'u', 'p', 0, 2, 0, 0, 0, '0', 0,
                             2, 0, 0, 0, 12, 0, 0, 0, 'O', 'i', 'I', 'n', 'd', 'e', 'x', 0, 2, 0, 0, 0, '1', 0};
    // Each record takes 8 bytes of type and size, 12 of name and data length, and 2 of data. Two
    // of these 22-byte records after the 8-byte header end at 52, where the first real mark
    // starts.
    EXPECT_EQ(TBytes(b.begin() + 8, b.begin() + 52), defaults);
    EXPECT_EQ(IntAt(b, 52), 5);
    EXPECT_EQ(IntAt(b, 56), 164);

    // Named blocks inside a mark have record type 6, those of the default mark type 2. In both the
    // data length is at +16 and the data starts at +20.
    const size_t rotation = FindBlock(b, "OiAnoDat");
    EXPECT_EQ(IntAt(b, rotation), 6);
    // 14 integers of 4 bytes make 56.
    EXPECT_EQ(IntAt(b, rotation + 16), 56);
    const int32_t expected[] = {1, 1000, 120, 120, 120, 120, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(IntAt(b, rotation + 20 + i * 4), expected[i]) << i;
    const size_t dib = FindBlock(b, "OiDIB");
    EXPECT_EQ(IntAt(b, dib + 20), 40) << "a packed DIB";
    // 200 / 0.0254 gives about 7874.
    EXPECT_EQ(IntAt(b, dib + 20 + 24), 7874) << "200 dots per inch, in dots per metre";

    const size_t text = FindBlock(b, "OiAnText");
    EXPECT_EQ(IntAt(b, text + 16), 20) << "16 bytes of fields, the text and its zero byte";
    EXPECT_EQ(IntAt(b, text + 20), 0);
    EXPECT_EQ(IntAt(b, text + 24), 1000);
    EXPECT_EQ(IntAt(b, text + 28), 600) << "72000 / 120";
    EXPECT_EQ(IntAt(b, text + 32), 3);
    // The length 4 takes in the literal's zero byte, so the terminator is compared too, though the
    // length field above counts 3.
    EXPECT_EQ(std::string(b.begin() + static_cast<ptrdiff_t>(text) + 36, b.begin() + static_cast<ptrdiff_t>(text) + 40),
              std::string("abc", 4));

    // Every mark ends with its group and its index, counted from 0.
    const size_t index1 = FindBlock(b, "OiIndex", text);
    EXPECT_EQ(IntAt(b, index1 + 16), 2);
    EXPECT_EQ(b[index1 + 20], '1');
    // 20 bytes of header and 2 of data reach the end of the block: nothing follows the last mark.
    EXPECT_EQ(index1 + 22, b.size());
    qm::SetScreenPixelsPerInch(std::nullopt);
}

TEST(ImagingAnnotBlock, FourMarksSaveAndLoadAlike)
{
    const auto source = FourMarks();
    const auto back = Load(source->SaveToStandardBuffer());
    ASSERT_EQ(back->GetObjectsCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        const TCVImagingObject& a = *source->GetObject(i);
        const TCVImagingObject& b = *back->GetObject(i);
        EXPECT_EQ(a.Attributes, b.Attributes) << i << ": the note's height too, at one screen resolution";
        EXPECT_EQ(a.Points, b.Points) << i;
        EXPECT_EQ(a.Text, b.Text) << i;
        // This must stop the test on a mismatch, because the picture is dereferenced after the
        // loop.
        ASSERT_EQ(a.Image == nullptr, b.Image == nullptr) << i;
    }
    EXPECT_EQ(back->GetObject(2)->Field(kFontHeight), 14);
    EXPECT_TRUE(SameColours(*back->GetObject(3)->Image, *source->GetObject(3)->Image));
}

// Saving and loading at one resolution must cancel out: at 120 the scale written is 600 and the
// reader's own is 600, so 14 stays 14. The scales for the four resolutions are 1000, 750, 600 and
// 500, all whole.
TEST(ImagingAnnotBlock, NoteHeightSurvivesOtherScreenResolutions)
{
    for (const int32_t ppi : {72, 96, 120, 144}) {
        qm::SetScreenPixelsPerInch(ppi);
        const auto source = FourMarks();
        const auto back = Load(source->SaveToStandardBuffer());
        EXPECT_EQ(back->GetObject(2)->Field(kFontHeight), 14) << ppi;
    }
    qm::SetScreenPixelsPerInch(std::nullopt);
}

// Loads each prefix of the fixture, from no bytes to the whole file, so a cut falls inside each
// kind of field. The mark count may only grow with the length and must end at the full 7.
TEST(ImagingAnnotBlock, CutBlocksKeepTheMarksBeforeTheCut)
{
    const TBytes whole = MarksFixture();
    const auto all = Load(whole);
    int32_t previous = 0;
    for (size_t length = 0; length <= whole.size(); ++length) {
        const auto cut = Load(TBytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length)));
        const int32_t n = cut->GetObjectsCount();
        ASSERT_GE(n, previous) << length;
        ASSERT_LE(n, all->GetObjectsCount());
        // Every mark but the one the cut went through is whole.
        for (int32_t i = 0; i + 1 < n; ++i) {
            ASSERT_EQ(cut->GetObject(i)->Attributes, all->GetObject(i)->Attributes) << length;
            ASSERT_EQ(cut->GetObject(i)->Points, all->GetObject(i)->Points) << length;
            ASSERT_EQ(cut->GetObject(i)->Text, all->GetObject(i)->Text) << length;
        }
        previous = n;
    }
    EXPECT_EQ(previous, 7);
}

TEST(ImagingAnnotBlock, PatchedSizesEndTheReadingAtTheDamage)
{
    const TBytes whole = MarksFixture();
    // 8 bytes of header and two 22-byte records put it at 52.
    const size_t unknown = 52; // the record of an unknown type, behind the default mark's two blocks
    ASSERT_EQ(IntAt(whole, unknown), 20);
    const size_t points = FindBlock(whole, "OiAnoDat");
    const size_t note = FindBlock(whole, "OiAnText");
    // The line's points have the same block name, so the search for the freehand mark's starts at
    // the picture's block.
    const size_t freehand = FindBlock(whole, "OiAnoDat", FindBlock(whole, "OiDIB"));
    struct Case
    {
        const char* Name;
        size_t Offset;
        int32_t Value;
        int32_t Marks; // before the damage
    };
    // Offsets count from a record's header: +4 is the record size, +16 the named block's data
    // length, +24 the point count and, in a text block, +32 the text length. The counts just over
    // the limit matter most: the line has 2 points and is patched to 3, the freehand mark has 3
    // and is patched to 4.
    const Case cases[] = {
        {"unknown record larger than the rest", unknown + 4, 0x7FFFFFFF, 0},
        {"unknown record of negative size", unknown + 4, -8, 0},
        {"named block longer than the rest", points + 16, 100000, 1},
        {"named block of negative length", points + 16, -1, 1},
        {"point count beyond its block", points + 24, 3, 1},
        {"point count at the largest", points + 24, std::numeric_limits<int32_t>::max(), 1},
        {"negative point count", points + 24, -2, 1},
        {"text length beyond its block", note + 32, 17, 2},
        {"negative text length", note + 32, std::numeric_limits<int32_t>::min(), 2},
        {"freehand count beyond its block", freehand + 24, 4, 7},
    };
    for (const Case& c : cases) {
        TBytes patched = whole;
        PutIntAt(patched, c.Offset, c.Value);
        const auto annot = Load(patched);
        // The mark the damage falls in keeps what was read of it whole; the marks after it are not read.
        ASSERT_EQ(annot->GetObjectsCount(), c.Marks) << c.Name;
        // With no marks there is no last one to look at.
        if (c.Marks > 0) {
            const TCVImagingObject& last = *annot->GetObject(c.Marks - 1);
            EXPECT_TRUE(last.Points.empty() && !last.Text.has_value()) << c.Name;
        }
    }
}

TEST(ImagingAnnotBlock, HeightsOutOfRangeAreClamped)
{
    qm::SetScreenPixelsPerInch(96);
    TBytes block = MarksFixture();
    const size_t note = FindBlock(block, "OiAnText");
    PutIntAt(block, note + 28, 1); // creation scale 1: the height is multiplied by 750
    const auto annot = Load(block);
    ASSERT_EQ(annot->GetObjectsCount(), 7);
    // 72000 / 96 = 750 over a creation scale of 1 turns the stored 12 into 9000, large but still
    // in range.
    EXPECT_EQ(annot->GetObject(1)->Field(kFontHeight), 9000);
    // The height field of the note's attribute block, past the mark record's 8-byte header.
    const size_t attributes = FindBlock(block, "OiIndex", FindBlock(block, "OiAnoDat")) + 22 + 8;
    PutIntAt(block, attributes + kFontHeight, std::numeric_limits<int32_t>::max());
    // The creation scale is still 1, so the product is 750 times the largest integer and must stop
    // at that limit, not wrap around.
    EXPECT_EQ(Load(block)->GetObject(1)->Field(kFontHeight), std::numeric_limits<int32_t>::max());
    qm::SetScreenPixelsPerInch(std::nullopt);
}

TEST(ImagingAnnotBlock, AssignCopiesDeeplyAndTheParametersResetDropsThem)
{
    TIOParamsVals source(nullptr);
    // The temporary set is destroyed at the end of this statement, so Assign has to copy the
    // marks.
    source.GetImagingAnnot()->Assign(FourMarks().get());
    TIOParamsVals target(nullptr);
    target.Assign(&source);
    TCVImagingAnnot& copy = *target.GetImagingAnnot();
    // The copy belongs to the parameters that hold it, not to those it came from.
    EXPECT_EQ(copy.GetParent(), &target);
    ASSERT_EQ(copy.GetObjectsCount(), 4);

    // Changing the source afterwards leaves the copy alone: points, text and picture were copied, not shared.
    TCVImagingAnnot& original = *source.GetImagingAnnot();
    original.GetObject(0)->Points[0] = {99, 99};
    original.GetObject(2)->Text = "changed";
    original.GetObject(3)->Image->SetPixels_cv24RGB(0, 0, TRGB{1, 2, 3});
    EXPECT_EQ(copy.GetObject(0)->Points[0], (TPoint{20, 30}));
    EXPECT_EQ(copy.GetObject(2)->Text, "two\r\nlines");
    // A newly made picture is the reference, because the source's has just been changed.
    EXPECT_TRUE(SameColours(*copy.GetObject(3)->Image, *Picture(7, 3)));
    // A mark handed out may be changed after the annotations were assigned elsewhere: the others keep theirs.
    TCVImagingObject* handedOut = original.GetObject(0);
    TCVImagingAnnot later(nullptr);
    later.Assign(&original);
    handedOut->Points[0] = {5, 5};
    EXPECT_EQ(later.GetObject(0)->Points[0], (TPoint{99, 99}));
    original.Clear();
    EXPECT_EQ(copy.GetObjectsCount(), 4);

    target.SetDefaultParams();
    // The member is read first because the getter makes a new, empty set when there is none.
    EXPECT_EQ(target.ImagingAnnot, nullptr);
    EXPECT_EQ(target.GetImagingAnnot()->GetObjectsCount(), 0);
}

} // namespace qm::imaging_annot_test

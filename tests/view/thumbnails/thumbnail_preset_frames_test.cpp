// The preset thumbnail frames: the four files as an outside reader sees them, and a preset as a thumbnail view's
// cell decoration, tinted, sized and drawn around the picture.
#include "io/component/corvane_io.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "tests/view/thumbnails/thumbnail_test_support.h"
#include "view/thumbnails/preset_images.h"
#include "view/thumbnails/thumbnail_view.h"
#include "view/view_fixture.h"
#include "view/view_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using qm::test::Pixel24;
using TThumbsOnForm = qm::test::TViewOnForm<TCorvaneMView>;

// A TColor has red in its lowest byte and blue in its third, so 0x00FFFF is full red and green
// without blue.
constexpr TColor kWhiteColour = 0xFFFFFF;
constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kRedColour = 0x0000FF;
using qm::test::kFirstCellAt;

TEST(PresetFrames, TheFourFilesDecodeToTheirSizesAndColourTypes)
{
    // The check depends on an outside program, so a machine without it skips the test instead of
    // failing it.
    if (!qm::test::ToolInstalled("identify"))
        GTEST_SKIP() << "ImageMagick's identify is not installed";
    // The rows follow the order of cvgPresetImages. An opening is left, top, right, bottom: the
    // second one, 13, 1, 95, 98, is 82 wide and 97 high.
    const struct
    {
        const char* geometry;
        // The PNG header's colour type number, followed by the name identify prints for it.
        const char* colourType;
        TRect opening;
    } expected[] = {
        {"162x159+0+0", "6 (RGBA)", {18, 29, 140, 119}},
        {"112x100+0+0", "2 (Truecolor)", {13, 1, 95, 98}},
        {"163x108+0+0", "3 (Indexed)", {30, 14, 147, 92}},
        {"150x150+0+0", "3 (Indexed)", {17, 17, 131, 131}},
    };
    // Stops the test if the count differs, since the loop indexes both tables up to 3.
    ASSERT_EQ(cvgPresetImages.size(), 4u);
    qm::test::TScratchFolder folder;
    for (size_t i = 0; i < 4; ++i) {
        const TCVPresetImage& preset = cvgPresetImages[i];
        EXPECT_EQ(preset.FileType, ioPNG);
        EXPECT_EQ(preset.ImageRect, expected[i].opening);
        const std::string file = folder.Prefix() + "frame" + std::to_string(i) + ".png";
        // The stream is a temporary that closes at the end of the statement, so the whole file is
        // written before identify opens it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(preset.Data), preset.Size);
        const std::vector<uint8_t> out = qm::test::CommandOutput("identify -verbose " + file, "ImageMagick");
        const std::string text(out.begin(), out.end());
        EXPECT_NE(text.find("Geometry: " + std::string(expected[i].geometry)), std::string::npos) << i;
        EXPECT_NE(text.find("png:IHDR.bit_depth: 8"), std::string::npos) << i;
        EXPECT_NE(text.find("png:IHDR.color_type: " + std::string(expected[i].colourType)), std::string::npos) << i;
        EXPECT_EQ(text.find("png:tRNS") != std::string::npos, i == 2) << "only the notebook has a transparent colour";
    }
}

// The preset's own picture, as the library reads it.
void Decode(int32_t Index, TCVBitmap& Frame)
{
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&Frame);
    // Index has to be 0 to 3; the cast would turn a negative one into a huge subscript.
    const TCVPresetImage& preset = cvgPresetImages[static_cast<size_t>(Index)];
    io->LoadFromBuffer(preset.Data, preset.Size, preset.FileType);
    // The bitmap belongs to the caller, so io lets go of it before io itself is destroyed.
    io->SetAttachedCVBitmap(nullptr);
}

// One red Width x Height picture, not selected, in the film strip tinted to Selected when selected.
void ShowInFilmStrip(TThumbsOnForm& v, int32_t Width, int32_t Height, TColor Selected)
{
    TCVBitmap picture;
    qm::test::FillSolid(picture, Width, Height, kRedColour);
    v->SetCVBitmap(v->AppendImage(), &picture);
    // Makes sure the cell is painted with the normal frame, whatever appending did to the
    // selection.
    v->Deselect();
    v->SetPresetThumbnailFrame(1, kWhiteColour, Selected);
}

TEST(PresetFrames, TheFilmStripFramesCellsOfItsSizeTintedWhenSelected)
{
    TThumbsOnForm v(400, 300);
    // 164 x 122 is twice 82 x 61, so the opening's width decides the scale: 82 / 164 gives one
    // half, while the height would have allowed more.
    ShowInFilmStrip(v, 164, 122, kYellow);
    // The preset brings its own cell: the size of its frame, no captions, a flat style and no
    // selection border. The tinted frame is what marks a selected cell.
    EXPECT_EQ(v->GetThumbWidth(), 112);
    EXPECT_EQ(v->GetThumbHeight(), 100);
    EXPECT_EQ(v->GetPresetImageRect(), (TRect{13, 1, 95, 98}));
    EXPECT_FALSE(v->GetShowText());
    EXPECT_EQ(v->GetStyle(), cvmsFlat);
    EXPECT_EQ(v->GetSelectionWidth(), 0);

    TCVBitmap strip;
    Decode(1, strip);
    // The comparisons below step through the rows at 3 bytes a pixel, so another format has to
    // stop the test here.
    ASSERT_EQ(strip.GetPixelFormat(), cv24RGB);
    TCVBitmap normal, selected;
    normal.CopyFromTBitmap(*v->GetPresetFrame());
    selected.CopyFromTBitmap(*v->GetPresetFrameSelected());
    EXPECT_TRUE(qm::test::SamePixels(normal, strip)) << "white leaves the frame as it is";
    ASSERT_EQ(selected.GetWidth(), 112);
    // The first two points lie left of the opening, the third inside it and the last to its right,
    // so the tint is checked over the whole frame.
    for (const auto& [x, y] : {std::pair{1, 1}, {6, 7}, {50, 50}, {105, 90}}) {
        // A row stores blue, green, red, so byte 0 is the channel that yellow clears.
        const uint8_t* s = selected.GetScanLine(y) + 3 * x;
        const uint8_t* o = strip.GetScanLine(y) + 3 * x;
        EXPECT_EQ(s[0], 0) << "yellow takes the blue out, at " << x << ", " << y;
        EXPECT_EQ(s[1], o[1]);
        EXPECT_EQ(s[2], o[2]);
    }

    // The picture is fitted into the 82 x 97 opening: 82 x 61, centred down it.
    qm::test::PaintAll(*v);
    TBitmap& shown = *v->GetBackBuffer();
    // The height left over is 97 - 61 = 36, so 18 rows stay free above the picture. It covers
    // columns 13 to 94 and rows 19 to 79 of the cell; its two opposite corners are red and the row
    // above it is not.
    EXPECT_EQ(Pixel24(shown, kFirstCellAt + 13, kFirstCellAt + 1 + 18), kRedColour);
    EXPECT_EQ(Pixel24(shown, kFirstCellAt + 94, kFirstCellAt + 1 + 18 + 60), kRedColour);
    EXPECT_NE(Pixel24(shown, kFirstCellAt + 13, kFirstCellAt + 1 + 17), kRedColour);
    // Pixel 2 of the row starts at byte 6. Its blue, green and red bytes are put together in
    // TColor order to compare with the painted cell.
    const uint8_t* holeRow = strip.GetScanLine(50);
    EXPECT_EQ(Pixel24(shown, kFirstCellAt + 2, kFirstCellAt + 50),
              TColor{holeRow[6]} << 16 | TColor{holeRow[7]} << 8 | holeRow[8])
        << "the strip's edge as drawn";
    v->SetSelectedItem(0);
    qm::test::PaintAll(*v);
    // The shift leaves only the blue byte, which the yellow tint takes to 0.
    EXPECT_EQ(Pixel24(*v->GetBackBuffer(), kFirstCellAt + 2, kFirstCellAt + 50) >> 16, 0)
        << "the selected cell's frame is tinted";
}

TEST(PresetFrames, AnIndexOutsideThePresetsChangesNothing)
{
    // The nearest indexes outside 0 to 3. Each gets a new view, so the first call cannot hide what
    // the second one does.
    for (const int32_t index : {4, -1}) {
        TThumbsOnForm v(200, 200);
        v->SetPresetThumbnailFrame(index, kWhiteColour, kYellow);
        // The cell keeps 100, the width of an untouched view, and does not take a frame's size.
        EXPECT_EQ(v->GetThumbWidth(), 100);
        EXPECT_EQ(v->GetPresetFrame(), nullptr);
        EXPECT_TRUE(v->GetShowText());
    }
}

TEST(PresetFrames, AWiderCellStretchesTheFrameButNotTheOpening)
{
    TThumbsOnForm v(400, 300);
    // A picture of exactly the opening's size fills it without margins, so red reaches from column
    // 13 to column 94.
    ShowInFilmStrip(v, 82, 97, kWhiteColour);
    // Twice the frame's 112 pixels: the frame is stretched by two across and not at all down. Had
    // the opening grown as well, column 13 would lie outside it.
    v->SetThumbWidth(224);
    qm::test::PaintAll(*v);
    TBitmap& shown = *v->GetBackBuffer();
    EXPECT_EQ(Pixel24(shown, kFirstCellAt + 13, kFirstCellAt + 50), kRedColour) << "the opening stays at 13, 1";
    EXPECT_EQ(Pixel24(shown, kFirstCellAt + 94, kFirstCellAt + 50), kRedColour);
    // Cell x 100 is frame x 50 once stretched: the opening's dark field, where the unstretched frame had its
    // sprocket strip.
    TCVBitmap strip;
    Decode(1, strip);
    const uint8_t* p = strip.GetScanLine(50) + 3 * 50;
    EXPECT_EQ(Pixel24(shown, kFirstCellAt + 100, kFirstCellAt + 50), TColor{p[0]} << 16 | TColor{p[1]} << 8 | p[2]);
}

} // namespace

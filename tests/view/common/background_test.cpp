// Every background style drawn into a 24-bit bitmap: brushes and hatches, diagonals, the sunken frame, drop and
// soft shadows, the gradient, the photo-like surround, both chessboard paths, design time and the wallpaper.
#include "view/common/background.h"

#include "platform/base/system_colours.h"
#include "support/solid_graphic.h"
#include "view/picture/corvane_view.h"
#include "view/view_test_util.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qm::test::Bitmap24;
using qm::test::Pixel24;
using qm::test::TSolidGraphic;

constexpr TColor kColour = 0x204060; // R 0x60, G 0x40, B 0x20
// Each channel of kColour taken from 0xFF: 0x20 gives 0xDF, 0x40 gives 0xBF and 0x60 gives 0x9F.
constexpr TColor kComplement = 0xDFBF9F;
// Laid down before drawing and different from the two colours above, so a pixel that still has it
// was never painted.
constexpr TColor kOld = 0x777777;

// Tests fill this as an aggregate, as in Drawn({style}), so Style has to stay the first member.
struct TDraw
{
    TCVBackgroundStyle Style = cvbsSolid;
    // Right and bottom are exclusive: the picture covers columns and rows 20 to 119, which leaves
    // a margin on each side for the edges and shadows.
    TRect Picture{20, 20, 120, 120};
    int32_t ChessSize = 16;
    TBrushStyle ChessBrush = bsSolid;
    TComponentState State{};
    TPicture* WallPaper = nullptr;
    TCVWallPaperStyle WallPaperStyle = cvwoNormal;
};

// Draws over the whole of a 160 x 150 bitmap of kOld.
std::unique_ptr<TBitmap> Drawn(const TDraw& d, bool giveBitmap = true)
{
    auto b = Bitmap24(160, 150, kOld);
    // A null bitmap leaves the function with the canvas alone, which some styles draw differently
    // and the soft shadow refuses. The 0x0000FF near the end is the gradient's end colour, pure
    // red.
    CVDrawBackground(d.State, *b->GetCanvas(), giveBitmap ? b.get() : nullptr, d.Style, kColour, 0, 0, 160, 150,
                     d.Picture.Left, d.Picture.Top, d.Picture.Right, d.Picture.Bottom, d.ChessSize, d.ChessBrush,
                     0x0000FF, d.WallPaper, d.WallPaperStyle);
    return b;
}

uint8_t Red(TColor c)
{
    // Red is the lowest byte of a TColor. It is also the strongest channel of kColour, so
    // darkening shows up best in it.
    return static_cast<uint8_t>(c);
}

TEST(Background, SolidAndHatchedBrushes)
{
    const auto solid = Drawn({cvbsSolid});
    EXPECT_EQ(Pixel24(*solid, 0, 0), kColour);
    EXPECT_EQ(Pixel24(*solid, 159, 149), kColour);
    EXPECT_EQ(Pixel24(*solid, 50, 50), kColour) << "under the picture too";

    // Hatches draw lines in the colour and leave the pixels between them.
    for (const TCVBackgroundStyle style :
         {cvbsHorizontal, cvbsVertical, cvbsFDiagonal, cvbsBDiagonal, cvbsCross, cvbsDiagCross}) {
        const auto b = Drawn({style});
        // Counted over a 16 x 16 patch in the corner, clear of the picture; each comparison adds 0
        // or 1.
        int32_t lines = 0, kept = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const TColor c = Pixel24(*b, x, y);
                lines += c == kColour;
                kept += c == kOld;
                ASSERT_TRUE(c == kColour || c == kOld) << style;
            }
        EXPECT_GT(lines, 0) << style;
        EXPECT_GT(kept, lines) << style;
    }
}

TEST(Background, DiagonalsInTheComplement)
{
    const auto b = Drawn({cvbsDiagonals});
    EXPECT_EQ(Pixel24(*b, 0, 0), kComplement);
    // At column 10 the falling diagonal is near row 9, so row 2 lies off both lines.
    EXPECT_EQ(Pixel24(*b, 10, 2), kColour);
    EXPECT_EQ(Pixel24(*b, 80, 75), kComplement) << "where the diagonals cross";
    // Inverting white sets the top byte, which marks system colours, so the result has to be cut
    // to its lower 24 bits.
    EXPECT_EQ(qm::ComplementColour(0xFFFFFF), 0) << "the complement of white is black, not a system colour";
    // A system colour is only an index and must be turned into its RGB value before it is
    // inverted.
    EXPECT_EQ(qm::ComplementColour(clBtnFace), ~ColorToRGB(clBtnFace) & 0xFFFFFF);
}

TEST(Background, CroppedDrawsASunkenEdgeAroundThePicture)
{
    const auto b = Drawn({cvbsCropped});
    const TColor face = ColorToRGB(clBtnFace);
    EXPECT_EQ(Pixel24(*b, 5, 5), face) << "the button face, not the colour";
    // The edge is two pixels wide. On the left, 18 is the outer column and 19 the inner one; on
    // the right the picture ends at 119, so 120 is inner and 121 outer. Dark on the left and light
    // on the right make the picture look sunken.
    EXPECT_EQ(Pixel24(*b, 18, 50), ColorToRGB(clBtnShadow));
    EXPECT_EQ(Pixel24(*b, 19, 50), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(Pixel24(*b, 121, 50), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(Pixel24(*b, 120, 50), ColorToRGB(cl3DLight));
    // Row 17 is just above the outer line at 18, so the face colour must be back.
    EXPECT_EQ(Pixel24(*b, 50, 17), face);

    TDraw tiny{cvbsCropped};
    tiny.Picture = {20, 20, 21, 21};
    EXPECT_EQ(Pixel24(*Drawn(tiny), 18, 20), face) << "no edge around a picture under 2 x 2";

    TDraw designing{cvbsCropped};
    designing.State = {csDesigning};
    EXPECT_EQ(Pixel24(*Drawn(designing), 18, 50), kColour) << "solid while designing";
}

TEST(Background, CropShadowDarkensFivePixelsRightAndBelow)
{
    const auto b = Drawn({cvbsCropShadow});
    EXPECT_EQ(Pixel24(*b, 5, 5), kColour);
    // Right of the picture: columns 120..124 from row 25 on; below it: rows 120..124 from column 25 on.
    for (const auto& [x, y] : {std::pair{120, 60}, std::pair{124, 60}, std::pair{60, 120}, std::pair{60, 124}})
        EXPECT_LT(Red(Pixel24(*b, x, y)), Red(kColour)) << x << "," << y;
    // 125 is the sixth pixel beyond the picture and 119 still belongs to it. 122, 21 lies to the
    // right but above row 25, where the shadow begins.
    for (const auto& [x, y] : {std::pair{125, 60}, std::pair{60, 125}, std::pair{119, 60}, std::pair{122, 21}})
        EXPECT_EQ(Pixel24(*b, x, y), kColour) << x << "," << y;
    EXPECT_LT(Red(Pixel24(*b, 120, 60)), Red(Pixel24(*b, 124, 60))) << "darkest next to the picture";

    TDraw single{cvbsCropShadow};
    // The picture is now the single pixel at 20, 20.
    single.Picture = {20, 20, 21, 21};
    const auto none = Drawn(single);
    EXPECT_EQ(Pixel24(*none, 21, 22), kColour) << "a 1 x 1 picture casts no shadow";
    EXPECT_EQ(Pixel24(*none, 22, 21), kColour);
}

TEST(Background, SoftShadowNeedsABitmap)
{
    const auto b = Drawn({cvbsSoftShadow});
    EXPECT_EQ(Pixel24(*b, 0, 0), kColour);
    EXPECT_LT(Red(Pixel24(*b, 121, 60)), Red(kColour)) << "darkened right of the picture";
    EXPECT_LT(Red(Pixel24(*b, 60, 18)), Red(kColour)) << "and above it";
    EXPECT_EQ(Pixel24(*b, 60, 60), kColour) << "not under the picture";
    EXPECT_EQ(Pixel24(*b, 130, 60), kColour) << "nothing beyond five pixels";

    const auto onCanvas = Drawn({cvbsSoftShadow}, false);
    // Not even the plain fill is drawn, so the old colour is still there.
    EXPECT_EQ(Pixel24(*onCanvas, 0, 0), kOld) << "without a bitmap nothing is drawn";
}

TEST(Background, GradientFromTheColourToTheEndColourTopToBottom)
{
    const auto b = Drawn({cvbsGradient});
    EXPECT_EQ(Pixel24(*b, 0, 0), kColour);
    EXPECT_EQ(Pixel24(*b, 159, 0), kColour) << "rows are uniform";
    // Row y of 150 takes c1 + (c2 - c1) y / 150 per channel in 16 bits: red 0x60 -> 0xFF, green 0x40 -> 0, blue 0x20 ->
    // 0.
    const auto channel = [](int32_t from, int32_t to, int32_t y) {
        // Multiplies before dividing to keep the fraction. For red at row 75: 24576 + 40704 * 75 /
        // 150 = 44928, and shifted right by 8 that is 175.
        return (from * 256 + (to * 256 - from * 256) * y / 150) >> 8;
    };
    // The last row stops short of the end colour: red at row 149 is 253 and not 255, because the
    // division is by 150 rows.
    for (const int32_t y : {1, 75, 149}) {
        const TColor c = Pixel24(*b, 3, y);
        EXPECT_EQ(c & 0xFF, channel(0x60, 0xFF, y)) << y;
        EXPECT_EQ((c >> 8) & 0xFF, channel(0x40, 0x00, y)) << y;
        EXPECT_EQ((c >> 16) & 0xFF, channel(0x20, 0x00, y)) << y;
    }
    auto horizontal = Bitmap24(10, 2, 0);
    // The final false turns the gradient to run from left to right.
    EXPECT_TRUE(CVDrawGradient({0, 0, 10, 2}, *horizontal->GetCanvas(), 0x000000, 0xFFFFFF, false));
    EXPECT_EQ(Pixel24(*horizontal, 0, 1), 0);
    // Column 5 of 10 gives 65280 * 5 / 10 = 32640, which shifts down to 127, or 0x7F; column 9
    // gives 58752 and so 229, or 0xE5.
    EXPECT_EQ(Pixel24(*horizontal, 5, 0), 0x7F7F7F);
    EXPECT_EQ(Pixel24(*horizontal, 9, 1), 0xE5E5E5);
}

TEST(Background, PhotoLikeGreyFramedInBlackWithAChessboardUnderThePicture)
{
    const auto b = Drawn({cvbsPhotoLike});
    EXPECT_EQ(Pixel24(*b, 5, 5), kPhotoLikeGrey);
    EXPECT_EQ(Pixel24(*b, 19, 19), 0) << "the outline one pixel outside the picture";
    EXPECT_EQ(Pixel24(*b, 120, 120), 0);
    // One pixel further out it is grey again, so the outline is one pixel wide.
    EXPECT_EQ(Pixel24(*b, 18, 18), kPhotoLikeGrey);
    EXPECT_EQ(Pixel24(*b, 20, 20), kColour) << "the chessboard starts in the colour";
    // The squares are counted from the picture's corner and not from the canvas origin, so the
    // second one begins at 20 + 16.
    EXPECT_EQ(Pixel24(*b, 36, 20), kComplement);
}

TEST(Background, TheChessboardInRowsHasSquaresOfTheSizeStartingInTheColour)
{
    // A bitmap together with the default solid brush takes the path that writes the rows directly.
    const auto b = Drawn({cvbsChessboard});
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 160; ++x) {
            const bool colour = ((x / 16) + (y / 16)) % 2 == 0;
            ASSERT_EQ(Pixel24(*b, x, y), colour ? kColour : kComplement) << x << "," << y;
        }
    TDraw zero{cvbsChessboard};
    // Used as it stands, 0 would be a division by zero when the squares are worked out.
    zero.ChessSize = 0;
    const auto ones = Drawn(zero);
    EXPECT_EQ(Pixel24(*ones, 0, 0), kColour) << "a size below 1 counts as 1";
    EXPECT_EQ(Pixel24(*ones, 1, 0), kComplement);
}

TEST(Background, TheChessboardOnTheCanvasStartsInTheComplement)
{
    // Through the canvas: no bitmap given, or a brush style other than solid.
    const auto b = Drawn({cvbsChessboard}, false);
    // The two paths have opposite phases: here the corner square is in the complement, while the
    // rows begin in the colour.
    EXPECT_EQ(Pixel24(*b, 0, 0), kComplement);
    EXPECT_EQ(Pixel24(*b, 16, 0), kColour);
    EXPECT_EQ(Pixel24(*b, 16, 16), kComplement);
    EXPECT_EQ(Pixel24(*b, 159, 149), kComplement) << "the last squares are cut at the edge: (9 + 9) is even";

    TDraw hatched{cvbsChessboard};
    // A bitmap is given this time, so it is the brush alone that sends the drawing through the
    // canvas.
    hatched.ChessBrush = bsDiagCross;
    const auto h = Drawn(hatched);
    int32_t kept = 0;
    for (int32_t x = 0; x < 16; ++x)
        kept += Pixel24(*h, x, 3) == kOld;
    EXPECT_GT(kept, 0) << "a hatched chessboard leaves pixels between its lines";
}

TEST(Background, TheWallpaperIsDrawnAtTheOriginStretchedOrTiled)
{
    TPicture wallpaper;
    TBitmap& tile = *wallpaper.GetBitmap();
    // Set before any pixel is written, since the loop below counts on three bytes per pixel.
    tile.SetPixelFormat(pf24bit);
    tile.SetSize(50, 40);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 50; ++x) {
            uint8_t* p = tile.ScanLine(y) + 3 * x;
            // Blue, green, red: the tile is pure red, 0x0000FF as a TColor.
            p[0] = 0;
            p[1] = 0;
            p[2] = 0xFF;
        }
    TDraw d{cvbsSolid};
    d.WallPaper = &wallpaper;
    const auto normal = Drawn(d);
    // 49, 39 is the last pixel of the unscaled tile, and one column further the background shows.
    EXPECT_EQ(Pixel24(*normal, 49, 39), 0x0000FF);
    EXPECT_EQ(Pixel24(*normal, 50, 39), kColour);
    d.WallPaperStyle = cvwoStretch;
    const auto stretched = Drawn(d);
    EXPECT_EQ(Pixel24(*stretched, 159, 149), 0x0000FF);
    d.WallPaperStyle = cvwoTile;
    const auto tiled = Drawn(d);
    // 155 = 3 * 50 + 5 and 145 = 3 * 40 + 25, so this pixel is in the fourth column and fourth row
    // of tiles, which are cut off at the edge.
    EXPECT_EQ(Pixel24(*tiled, 155, 145), 0x0000FF);

    TPicture empty;
    d.WallPaper = &empty;
    EXPECT_EQ(Pixel24(*Drawn(d), 10, 10), kColour) << "a picture without a graphic draws nothing";
}

// A wallpaper of another graphic class is drawn through that graphic (here a 50 x 40 green block) and stays in
// the picture; one with no extent draws nothing, even tiled.
TEST(Background, AWallpaperOfAnyGraphicClassIsDrawnThroughItAndKept)
{
    constexpr TColor kGreen = 0x00FF00;
    struct TCase
    {
        TCVWallPaperStyle Style;
        int32_t Width, Height;
        // A negative X means that there is no such pixel to check in this case.
        TPoint Green, Background;
        // How often the graphic is asked to draw. Tiling 160 x 150 with 50 x 40 blocks takes 4
        // columns and 4 rows, so 16.
        int Draws;
    };
    // The tiled cases with one side of 0 matter most: stepping across the canvas by 0 would never
    // reach the other side.
    for (const TCase c :
         {TCase{cvwoNormal, 50, 40, {49, 39}, {50, 39}, 1}, TCase{cvwoStretch, 50, 40, {159, 149}, {-1, -1}, 1},
          TCase{cvwoTile, 50, 40, {155, 145}, {-1, -1}, 16}, TCase{cvwoTile, 0, 40, {-1, -1}, {10, 10}, 0},
          TCase{cvwoTile, 50, 0, {-1, -1}, {10, 10}, 0}, TCase{cvwoNormal, 0, 0, {-1, -1}, {10, 10}, 0}}) {
        SCOPED_TRACE(testing::Message() << "style " << c.Style << ", " << c.Width << " x " << c.Height);
        TPicture wallpaper;
        TSolidGraphic block(kGreen, c.Width, c.Height);
        wallpaper.SetGraphic(&block);
        TDraw d{cvbsSolid};
        d.WallPaper = &wallpaper;
        d.WallPaperStyle = c.Style;
        const auto b = Drawn(d);
        if (c.Green.X >= 0) {
            EXPECT_EQ(Pixel24(*b, c.Green.X, c.Green.Y), kGreen);
        }
        if (c.Background.X >= 0) {
            EXPECT_EQ(Pixel24(*b, c.Background.X, c.Background.Y), kColour);
        }
        const TSolidGraphic* kept = qm::test::SolidGraphicOf(wallpaper);
        ASSERT_NE(kept, nullptr) << "the wallpaper keeps its graphic";
        // Read from the graphic that the picture holds, and not from the local block.
        EXPECT_EQ(kept->Draws, c.Draws);
    }
}

TEST(Background, TheViewDrawsItsBackgroundOntoACanvas)
{
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    v->SetBounds(0, 0, 40, 30);
    v->TCVView::SetBackGround(kColour);
    v->SetBackgroundStyle(cvbsChessboard);
    v->SetChessboardStyle(8, bsSolid);
    auto b = Bitmap24(40, 30, kOld);
    v->DrawBackgroundToCanvas(*b->GetCanvas());
    // Only a canvas is handed over, so the board begins in the complement even with a solid brush.
    EXPECT_EQ(Pixel24(*b, 0, 0), kComplement) << "the canvas path";
    EXPECT_EQ(Pixel24(*b, 8, 0), kColour);
    // With squares of 8, 39 / 8 is 4 and 29 / 8 is 3; on this path an odd sum means the colour.
    EXPECT_EQ(Pixel24(*b, 39, 29), kColour) << "(4 + 3) is odd";
    v->SetWallPaperStyle(cvwoTile);
    v->SetGradientEndColor(0x00FF00);
    EXPECT_EQ(v->GetWallPaperStyle(), cvwoTile);
    EXPECT_EQ(v->GetGradientEndColor(), 0x00FF00);
}

} // namespace

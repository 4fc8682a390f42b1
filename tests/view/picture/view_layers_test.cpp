// The picture view's layers: the list operations with their masks and the current layer, hit tests, grip
// rectangles, coordinate conversions, merging all layers, and the undo of layer changes by GUID.
#include "view/picture/corvane_view.h"

#include "platform/base/exceptions.h"
#include "processing/component/corvane_proc.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qm::test::PaintNow;
using qm::test::TViewOnForm;

// A view with layers named "0" .. "<Count - 1>", the ones in Masks being mask layers; the last one is current.
void MakeLayers(TCorvaneView& v, int32_t Count, std::vector<int32_t> Masks = {})
{
    v.GetCVBitmap()->Allocate(20, 10, cv24RGB);
    v.GetLayer(0)->Name = std::to_string(0);
    // Layer 0 exists from the start, so only Count - 1 layers are added. LayersAdd returns the new
    // layer's index and makes that layer current.
    for (int32_t i = 1; i < Count; ++i)
        v.GetLayer(v.LayersAdd())->Name = std::to_string(i);
    // Masks are marked last, because their indices refer to the finished list.
    for (const int32_t m : Masks)
        v.GetLayer(m)->IsMask = true;
}

// Joins the names from the bottom layer to the top one, such as "0 3 1 2". A name travels with its
// layer, so the string shows where each one ended up.
std::string Order(TCorvaneView& v)
{
    std::string s;
    for (int32_t i = 0; i < v.GetLayersCount(); ++i)
        s += (i > 0 ? " " : "") + v.GetLayer(i)->Name;
    return s;
}

// One row of the table: Count and Masks build the list, Current is selected, Operation runs, and
// then Order and CurrentName are compared.
struct ListCase
{
    const char* What;
    int32_t Count;
    std::vector<int32_t> Masks;
    int32_t Current;
    std::function<void(TCorvaneView&)> Operation;
    const char* Order;
    const char* CurrentName; // the current layer's name afterwards
};

TEST(ViewLayers, ListOperationsKeepMasksWithTheirLayersAndTheCurrentLayer)
{
    // A mask belongs to the layer directly below it: with Masks {2}, layer 2 masks layer 1 and the
    // pair is removed or moved together. In the first case 0 1 2 3 4 loses both 1 and 2, and the
    // current layer "3" goes from index 3 to index 1 without ceasing to be current. When the pair
    // moves to index 3, the mask lands at 3 and its layer at 2.
    const ListCase cases[] = {
        {"removing layer 1 and its mask below the current layer",
         5,
         {2},
         3,
         [](TCorvaneView& v) { v.LayersRemove(1); },
         "0 3 4",
         "3"},
        {"removing the current layer makes the one at its index current",
         4,
         {},
         2,
         [](TCorvaneView& v) { v.LayersRemove(2); },
         "0 1 3",
         "3"},
        {"removing the top current layer makes the new top current",
         3,
         {},
         2,
         [](TCorvaneView& v) { v.LayersRemove(2); },
         "0 1",
         "1"},
        {"an index outside the list removes nothing",
         3,
         {},
         1,
         [](TCorvaneView& v) { v.LayersRemove(3); },
         "0 1 2",
         "1"},
        {"the last layer is never removed", 1, {}, 0, [](TCorvaneView& v) { v.LayersRemove(0); }, "0", "0"},
        {"moving layer 1 and its mask to index 3",
         5,
         {2},
         4,
         [](TCorvaneView& v) { v.LayersMove(1, 3); },
         "0 3 1 2 4",
         "4"},
        {"moving one place up past the mask's own place",
         4,
         {2},
         1,
         [](TCorvaneView& v) { v.LayersMove(1, 2); },
         "0 3 1 2",
         "1"},
        {"moving down", 4, {}, 3, [](TCorvaneView& v) { v.LayersMove(3, 1); }, "0 3 1 2", "3"},
        {"a first index outside the list moves nothing",
         3,
         {},
         2,
         [](TCorvaneView& v) { v.LayersMove(7, 1); },
         "0 1 2",
         "2"},
        {"a negative first index moves nothing", 3, {}, 2, [](TCorvaneView& v) { v.LayersMove(-1, 1); }, "0 1 2", "2"},
        {"a target outside the list moves nothing",
         3,
         {},
         2,
         [](TCorvaneView& v) { v.LayersMove(1, 3); },
         "0 1 2",
         "2"},
        {"a layer whose mask is on top cannot move one up",
         3,
         {2},
         1,
         [](TCorvaneView& v) { v.LayersMove(1, 2); },
         "0 1 2",
         "1"},
        {"inserting at a mask goes below the layer it masks",
         3,
         {2},
         0,
         [](TCorvaneView& v) {
             // Index 2 is the mask of layer 1, and a layer put between them would take the mask
             // over, so the new one goes to index 1. It becomes current, which lets the next line
             // name it without knowing its index.
             v.LayersInsert(2);
             v.GetCurrentLayer()->Name = "new";
         },
         "0 new 1 2",
         "new"},
    };
    for (const ListCase& c : cases) {
        TViewOnForm v(60, 60);
        MakeLayers(*v, c.Count, c.Masks);
        // MakeLayers leaves the top layer current, so the case's own choice has to be made before
        // the operation.
        v->SetLayersCurrent(c.Current);
        c.Operation(*v);
        EXPECT_EQ(Order(*v), c.Order) << c.What;
        EXPECT_EQ(v->GetCurrentLayer()->Name, c.CurrentName) << c.What;
        // The pointers are compared, not the pixels: the view must work on the layer's own bitmap,
        // as a stale one would send later drawing to the wrong layer.
        EXPECT_EQ(v->GetCVBitmap(), v->GetCurrentLayer()->Bitmap) << c.What << ": the view shows the current layer";
    }
}

TEST(ViewLayers, TheCurrentLayerStepsDownPastLayersThatCannotBeSelected)
{
    TViewOnForm v(60, 60);
    MakeLayers(*v, 4);
    v->GetLayer(2)->Selectable = false;
    v->GetLayer(1)->Selectable = false;
    v->SetLayersCurrent(0);
    // Layers 2 and 1 are both refused, so the choice steps down from 2 to 0.
    v->SetLayersCurrent(2);
    EXPECT_EQ(v->GetLayersCurrent(), 0) << "the nearest selectable layer below, or layer 0";
    // With the switch off the Selectable flags are disregarded, and layer 2 can be chosen as it
    // is.
    v->LayersHonourSelectable = false;
    v->SetLayersCurrent(2);
    EXPECT_EQ(v->GetLayersCurrent(), 2);
    v->SetLayersCurrent(9);
    EXPECT_EQ(v->GetLayersCurrent(), 2) << "an index outside the list is ignored";
    EXPECT_THROW(v->GetLayer(4), EListError);
    // Valid places are 0 to 3. Inserting at the count itself is an error and no way to append;
    // LayersAdd does that.
    EXPECT_THROW(v->LayersInsert(4), EListError);
    EXPECT_EQ(v->GetLayersCount(), 4) << "nothing inserted";
}

TEST(ViewLayers, EachLayerKeepsItsOwnPictureWhenAnotherBecomesCurrent)
{
    TViewOnForm v(60, 60);
    v.Picture(30, 20);
    v->LayersAdd();
    EXPECT_EQ(v->GetCVBitmap()->GetWidth(), 30) << "made like the current bitmap";
    // Only the new, current layer is given another size and format; the checks below make sure
    // that layer 0 shares none of it.
    v->GetCVBitmap()->Allocate(5, 4, cv8g);
    v->SetLayersCurrent(0);
    EXPECT_EQ(v->GetCVBitmap()->GetWidth(), 30);
    EXPECT_EQ(v->GetLayer(1)->Bitmap->GetPixelFormat(), cv8g);
}

TEST(ViewLayers, ClearingKeepsASingleLayersSettingsAndResetsLayerZeroOtherwise)
{
    TViewOnForm v(60, 60);
    v.Picture(20, 10);
    // Colours keep red in the low byte, so 0x0000FF is red and reads back as r = 0xFF once the
    // picture has been cleared to the background.
    v->SetBackGround(0x0000FF);
    v->GetLayer(0)->PosX = 4;
    v->GetLayer(0)->Transparency = 90;
    // With a single layer only the pixels go; its position and transparency must survive.
    v->LayersClear();
    EXPECT_EQ(v->GetLayer(0)->PosX, 4);
    EXPECT_EQ(v->GetLayer(0)->Transparency, 90);
    EXPECT_EQ(v->GetCVBitmap()->GetPixels_cv24RGB(3, 3).r, 0xFF) << "the picture is cleared";

    v->LayersAdd();
    v->LayersAdd();
    // With three layers the list shrinks to layer 0, which is set back to its defaults: position 0
    // and transparency 255.
    v->LayersClear();
    EXPECT_EQ(v->GetLayersCount(), 1);
    EXPECT_EQ(v->GetLayersCurrent(), 0);
    EXPECT_EQ(v->GetLayer(0)->PosX, 0);
    EXPECT_EQ(v->GetLayer(0)->Transparency, 255);
    EXPECT_EQ(v->GetCVBitmap(), v->GetLayer(0)->Bitmap);
}

TEST(ViewLayers, LayersSyncBringsEveryLayerToTheLargestSizeAnchoredTopLeft)
{
    TViewOnForm v(60, 60);
    v.Picture(20, 10);
    v->LayersAdd();
    // Narrower but taller than layer 0, so the common size takes its width from one layer and its
    // height from the other: 20 x 30, which neither had.
    v->GetCVBitmap()->Allocate(8, 30, cv24RGB);
    v->GetCVBitmap()->Fill(0x123456);
    v->SetLayersSync(true);
    for (int32_t i = 0; i < 2; ++i) {
        TCVBitmap& b = *v->GetLayer(i)->Bitmap;
        EXPECT_EQ(b.GetWidth(), 20) << i;
        EXPECT_EQ(b.GetHeight(), 30) << i;
        // An assertion that ends the test, since the alpha values read below need the channel to
        // exist.
        ASSERT_TRUE(b.GetHasAlphaChannel()) << i;
    }
    TCVBitmap& top = *v->GetLayer(1)->Bitmap;
    // Column 7, row 29 is the last pixel of the old 8 x 30 picture and stays opaque; column 8 is
    // the first one added.
    EXPECT_EQ(top.GetAlpha(7, 29), 255);
    EXPECT_EQ(top.GetAlpha(8, 0), 0) << "new pixels are transparent";
    EXPECT_EQ(top.GetPixels_cv24RGB(7, 0).g, 0x34);
}

// Hit tests, grips and conversions ---------------------------------------------------------------------------------

TEST(ViewLayers, FindLayerAtSkipsTransparentPixelsUnlessAskedNot)
{
    TViewOnForm v(100, 100);
    // Without centring and at 100 % client and picture coordinates are the same, so the numbers
    // below can be read as either.
    v->SetCenter(false);
    v.Picture(50, 50);
    v->LayersAdd();
    TCVBitmap& top = *v->GetCVBitmap();
    top.Allocate(10, 10, cv24RGB);
    top.GetAlphaChannel()->Fill(255);
    // FillRect includes its right and bottom edges, so 4 and 9 are the last column and row filled.
    top.GetAlphaChannel()->FillRect(0, 0, 4, 9, 0); // columns 0..4 transparent
    v->GetCurrentLayer()->PosX = 20;
    v->GetCurrentLayer()->PosY = 20;
    // The layer was moved through its fields, so the view is updated and painted before the client
    // box is read.
    v->Update();
    PaintNow(*v);
    EXPECT_EQ(v->GetCurrentLayer()->ClientAreaBox, (TRect{20, 20, 30, 30}));
    struct Case
    {
        int32_t X, Y, Layer;
    };
    // Client 27 is the layer's column 7, which is opaque, while 21 is its transparent column 1 and
    // falls through to layer 0. (30, 30) is on the box's border and still counts; (60, 60) is
    // outside both layers and gives -1.
    for (const Case c : {Case{27, 25, 1}, Case{21, 25, 0}, Case{30, 30, 1}, Case{60, 60, -1}, Case{5, 5, 0}})
        EXPECT_EQ(v->FindLayerAt(c.X, c.Y, true), c.Layer) << c.X << ", " << c.Y;
    TCVSelectionOptions options = v->GetSelectionOptions();
    // With this option transparent pixels count as part of the layer, so the point that fell
    // through before now hits layer 1.
    options.Include(cvsoSelectTranspLayers);
    v->SetSelectionOptions(options);
    EXPECT_EQ(v->FindLayerAt(21, 25, true), 1);
    v->GetLayer(1)->Selectable = false;
    // The last argument says whether Selectable is honoured: with true the search goes on to the
    // layer below, with false layer 1 is found again.
    EXPECT_EQ(v->FindLayerAt(27, 25, true), 0);
    EXPECT_EQ(v->FindLayerAt(27, 25, false), 1);
    EXPECT_TRUE(v->IsPointInsideLayer(30, 20, 1)) << "borders included";
    EXPECT_FALSE(v->IsPointInsideLayer(31, 20, 1));
    EXPECT_FALSE(v->IsPointInsideLayer(25, 25, -1));
}

TEST(ViewLayers, GripRectanglesLieAroundTheBoxCornersMidpointsAndRotationCentre)
{
    TViewOnForm v(100, 100);
    v->SetCenter(false);
    v.Picture(50, 50);
    v->LayersAdd();
    v->GetCVBitmap()->Allocate(20, 10, cv24RGB);
    TCVLayer& layer = *v->GetCurrentLayer();
    layer.PosX = 10;
    layer.PosY = 20;
    v->SetLayersGripStyle(0, 0xFFFFFF, bsSolid, 2, cvgsBox);
    // The box is set by hand with an odd height of 11, so that the halving shows: (20 + 31) / 2
    // gives 25.
    layer.ClientAreaBox = {10, 20, 30, 31};
    std::array<TRect, 9> r;
    v->CalcLayerGripCoords(1, r);
    // The order is fixed and later used by number: the corners clockwise from the top left, then
    // the middles of left, right, top and bottom, and the rotation centre last.
    const std::array<TPoint, 9> centres{TPoint{10, 20}, {30, 20}, {30, 31}, {10, 31}, {10, 25},
                                        {30, 25},       {20, 20}, {20, 31}, {20, 25}};
    for (size_t i = 0; i < r.size(); ++i)
        EXPECT_EQ(r[i], (TRect{centres[i].X - 2, centres[i].Y - 2, centres[i].X + 2, centres[i].Y + 2})) << i;

    layer.SetRotate(30);
    // For a rotated layer the grips come from these four corners and no longer from the box, and
    // the side grips lie midway between neighbouring corners. The top one is at (41 / 2, 44 / 2) =
    // (20, 22).
    layer.Corners = {TPoint{10, 20}, {31, 24}, {27, 35}, {6, 31}};
    v->CalcLayerGripCoords(1, r);
    EXPECT_EQ(r[1], (TRect{29, 22, 33, 26}));
    EXPECT_EQ(r[4], (TRect{6, 23, 10, 27})) << "left: top-left and bottom-left, sums div 2";
    EXPECT_EQ(r[5], (TRect{27, 27, 31, 31}));
    EXPECT_EQ(r[6], (TRect{18, 20, 22, 24}));
    EXPECT_EQ(r[7], (TRect{14, 31, 18, 35})) << "bottom: bottom-right and bottom-left";

    // Back to no rotation, so the grips are taken from the box again. Only the rotation centre
    // moves, to column 10 + 5 = 15.
    layer.SetRotate(0);
    layer.RotateCenterX = 0.25; // nearest(20 x 0.25) = 5
    // Grips are numbered from 1, one more than their index in the array, because 0 means that no
    // grip was hit. (32, 33) is the outermost pixel of the bottom right grip.
    EXPECT_EQ(v->FindLayerGrip(10, 20), 1);
    EXPECT_EQ(v->FindLayerGrip(32, 33), 3) << "borders included";
    EXPECT_EQ(v->FindLayerGrip(15, 25), 9);
    EXPECT_EQ(v->FindLayerGrip(50, 50), 0);
    double dist = 0;
    // Unlike FindLayerGrip this finds a grip at any distance here: (50, 31) is 20 columns right of
    // the corner (30, 31). For (20, 22) the top grip is 2 away and the rotation centre at (15, 25)
    // almost 6.
    EXPECT_EQ(v->FindLayerGripDist(50, 31, dist), 3);
    EXPECT_DOUBLE_EQ(dist, 20);
    EXPECT_EQ(v->FindLayerGripDist(20, 22, dist), 7) << "the nearest centre";
}

TEST(ViewLayers, TheLayerConversionsFollowZoomPositionAndDisplaySize)
{
    TViewOnForm v(200, 200);
    v->SetCenter(false);
    v.Picture(80, 80);
    v->SetZoom(200);
    v->LayersAdd();
    v->GetCVBitmap()->Allocate(10, 10, cv24RGB);
    TCVLayer& layer = *v->GetCurrentLayer();
    layer.PosX = 5;
    layer.PosY = 3;
    layer.Width = 20; // each bitmap column two picture columns, four client pixels
    struct Case
    {
        int32_t BitmapX, ClientX;
    };
    // The client column is (5 + 2 x bitmap column) x 2, so column 1 lies at 14 and column 9 at 46.
    for (const Case c : {Case{0, 10}, Case{1, 14}, Case{9, 46}}) {
        EXPECT_EQ(layer.ConvXBmp2Scr(c.BitmapX), c.ClientX) << c.BitmapX;
        EXPECT_EQ(layer.ConvXScr2Bmp(c.ClientX), c.BitmapX) << c.ClientX;
        // Three further on is the last of the four client pixels that one bitmap column covers.
        EXPECT_EQ(layer.ConvXScr2Bmp(c.ClientX + 3), c.BitmapX) << "the whole bitmap pixel";
    }
    // No display height was set, so a bitmap row is one picture row: (3 + 2) x 2 = 10.
    EXPECT_EQ(layer.ConvYBmp2Scr(2), 10);
    EXPECT_EQ(v->ConvYScr2Bmp(10), 2) << "the view's conversions are the current layer's";
}

// Merging all layers ----------------------------------------------------------------------------------------------

TEST(ViewLayers, MergeAllLeavesOneOpaquePictureTheExtentOfAllLayers)
{
    TViewOnForm v(100, 100);
    v->SetBackGround(0x00FF00);
    v.Picture(20, 10);
    v->LayersAdd();
    TCVBitmap& top = *v->GetCVBitmap();
    top.Allocate(4, 4, cv8g);
    top.Fill(200);
    // The layer covers columns -3 to 0 and rows 8 to 11, so it sticks out to the left and below.
    // The extent runs from -3 to 19 and from 0 to 11, which is 23 x 12.
    v->GetCurrentLayer()->PosX = -3;
    v->GetCurrentLayer()->PosY = 8;
    v->LayersMergeAll();
    ASSERT_EQ(v->GetLayersCount(), 1);
    TCVBitmap& merged = *v->GetCVBitmap();
    EXPECT_EQ(merged.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(merged.GetWidth(), 23) << "3 columns left of the picture";
    EXPECT_EQ(merged.GetHeight(), 12) << "2 rows below it";
    EXPECT_EQ(merged.GetPixels_cv24RGB(0, 11).r, 200) << "the grey layer";
    const TRGB picture = qm::test::PatternPixel(5, 2);
    // The origin moved 3 columns to the left, so picture column 5 is now column 8; the rows stay.
    EXPECT_EQ(merged.GetPixels_cv24RGB(8, 2).g, picture.g) << "the picture moved by the margin";
    // The grey layer starts only at row 8, so nothing covers the top left corner and the green
    // background shows.
    EXPECT_EQ(merged.GetPixels_cv24RGB(0, 0).g, 0xFF) << "background where no layer lies";
    EXPECT_EQ(merged.GetPixels_cv24RGB(0, 0).r, 0);
}

TEST(ViewLayers, MergingTwoLayersReplacesTheLowerOneAtItsPlace)
{
    TViewOnForm v(100, 100);
    v.Picture(20, 10);
    MakeLayers(*v, 1);
    v->LayersAdd();
    v->GetCVBitmap()->Allocate(4, 4, cv24RGB);
    v->GetCVBitmap()->Fill(0x0000FF);
    // The red layer covers columns 2 to 5 and the blue one below columns 5 to 6 in rows 1 to 2.
    // The merged layer therefore starts at column 2 and is 5 wide and 4 high, with column 5
    // shared.
    v->GetCurrentLayer()->PosX = 2;
    v->GetCurrentLayer()->Locked = true;
    v->LayersAdd();
    v->GetCVBitmap()->Allocate(2, 2, cv24RGB);
    v->GetCVBitmap()->Fill(0xFF0000);
    v->GetCurrentLayer()->PosX = 5;
    v->GetCurrentLayer()->PosY = 1;
    v->LayersMerge(2, 1, true);
    ASSERT_EQ(v->GetLayersCount(), 2);
    EXPECT_EQ(v->GetLayersCurrent(), 1);
    const TCVLayer& merged = *v->GetLayer(1);
    EXPECT_EQ(merged.PosX, 2);
    EXPECT_EQ(merged.PosY, 0);
    EXPECT_TRUE(merged.Locked) << "the lower layer's flags";
    EXPECT_EQ(merged.Bitmap->GetWidth(), 5);
    EXPECT_EQ(merged.Bitmap->GetHeight(), 4);
    // Column 3 is picture column 5, where both layers lie, and blue must win. Column 4, row 0 is
    // above the blue layer and right of the red one, so it stays transparent.
    EXPECT_EQ(merged.Bitmap->GetPixels_cv24RGB(3, 1).b, 0xFF) << "the upper layer over the lower";
    EXPECT_EQ(merged.Bitmap->GetPixels_cv24RGB(0, 0).r, 0xFF);
    ASSERT_TRUE(merged.Bitmap->GetHasAlphaChannel());
    EXPECT_EQ(merged.Bitmap->GetAlpha(4, 0), 0) << "no layer there";
}

// Layers made from the picture, and settings fixed into the pixels ------------------------------------------------

TEST(ViewLayers, ALayerFromTheSelectionHoldsTheSelectedPixelsWhereTheyWere)
{
    TViewOnForm v(100, 100);
    v.Picture(30, 20);
    v->SetSelectionBase(cvsbBitmap);
    // The right and bottom edges are not part of the selection, so 4 to 10 makes 6 columns. The
    // numbers are picture pixels, although centring draws the picture 35 client columns further
    // right.
    v->Select(4, 3, 10, 8, cvspReplace);
    const int32_t index = v->LayersCreateFromSelection();
    EXPECT_EQ(index, 1);
    EXPECT_EQ(v->GetLayersCurrent(), 1);
    const TCVLayer& made = *v->GetLayer(1);
    EXPECT_EQ(made.PosX, 4);
    EXPECT_EQ(made.PosY, 3);
    EXPECT_EQ(made.Bitmap->GetWidth(), 6);
    const TRGB p = made.Bitmap->GetPixels_cv24RGB(0, 0);
    const TRGB q = qm::test::PatternPixel(4, 3);
    EXPECT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b);

    v->DeSelect();
    // The layer just made is current, so layer 0 has to be chosen again for the second call to
    // copy the 30-column picture.
    v->SetLayersCurrent(0);
    v->LayersCreateFromSelection();
    EXPECT_EQ(v->GetCurrentLayer()->Bitmap->GetWidth(), 30) << "without a selection, a copy of the whole picture";
}

TEST(ViewLayers, FixingSizesBordersAndRotationsMovesThemIntoThePixels)
{
    TViewOnForm v(100, 100);
    v.Picture(30, 20);
    v->LayersAdd();
    TCVBitmap& top = *v->GetCVBitmap();
    top.Allocate(4, 2, cv24RGB);
    top.Fill(0x0000FF);
    // Blue fills the right half, columns 2 to 3, of the red picture, which lets the later checks
    // tell which way the layer was turned.
    top.FillRect(2, 0, 3, 1, 0xFF0000);
    TCVLayer& layer = *v->GetCurrentLayer();
    layer.PosX = 20;
    layer.PosY = 20;
    layer.Width = 8;
    layer.Height = 4;
    v->SetLayersCurrent(0);
    // Layer 1 is reached although layer 0 is current, so -1 does not stand for the current layer.
    v->LayersFixSizes(-1);
    EXPECT_EQ(layer.Bitmap->GetWidth(), 8);
    EXPECT_EQ(layer.Bitmap->GetHeight(), 4);
    // 0 means that the layer is shown at its bitmap's own size; a width of 8 left here would be a
    // second, needless setting.
    EXPECT_EQ(layer.Width, 0);
    EXPECT_EQ(v->GetLayersCurrent(), 0) << "the current layer comes back";

    // A quarter turn counter-clockwise about the centre: 4 x 8 from (22, 18), the right half on top.
    layer.SetRotate(90);
    // The 8 x 4 layer at (20, 20) has its centre at (24, 22), and 4 x 8 around the same centre
    // starts at (22, 18). The blue right half comes out on top.
    v->LayersFixRotations(1);
    EXPECT_EQ(layer.GetRotate(), 0.0);
    EXPECT_EQ(layer.Bitmap->GetWidth(), 4);
    EXPECT_EQ(layer.Bitmap->GetHeight(), 8);
    EXPECT_EQ(layer.PosX, 22);
    EXPECT_EQ(layer.PosY, 18);
    EXPECT_EQ(layer.Bitmap->GetPixels_cv24RGB(0, 0).b, 0xFF);
    EXPECT_EQ(layer.Bitmap->GetPixels_cv24RGB(3, 7).r, 0xFF);

    // Transparent columns and rows around the picture are cut away; the position stays.
    TCVBitmap& alpha = *layer.Bitmap->GetAlphaChannel();
    alpha.Fill(0);
    // Only columns 1 to 2 and rows 2 to 5 stay opaque, so 2 x 4 pixels are left after cutting.
    alpha.FillRect(1, 2, 2, 5, 255);
    v->LayersFixBorders(1);
    EXPECT_EQ(layer.Bitmap->GetWidth(), 2);
    EXPECT_EQ(layer.Bitmap->GetHeight(), 4);
    EXPECT_EQ(layer.PosX, 22);
}

// Undo of layer changes -----------------------------------------------------------------------------------------------

TEST(ViewLayers, UndoAndRedoRestoreMovedResizedAndRotatedLayersByTheirGuid)
{
    TViewOnForm v(100, 100);
    v.Picture(20, 10);
    v->LayersAdd();
    v->LayersAdd();
    TCorvaneProc& proc = *v->GetCorvaneProc();
    proc.SetUndoLimit(5);
    // The layers are held by pointer because their indices change when the list is reordered
    // below.
    TCVLayer* moved = v->GetLayer(1);
    TCVLayer* turned = v->GetLayer(2);
    moved->PosX = 4;
    // The record is taken here, with position 4, no display width and no rotation; the three
    // changes after it are what Undo has to take back.
    proc.SaveUndo(cvuLayer);
    moved->PosX = 30;
    moved->Width = 70;
    turned->SetRotate(45);
    // The list changes too: the layers are found by identity, not by place.
    v->LayersMove(2, 1);
    proc.Undo(true);
    EXPECT_EQ(moved->PosX, 4);
    EXPECT_EQ(moved->Width, 0);
    EXPECT_EQ(turned->GetRotate(), 0.0);
    EXPECT_EQ(v->GetLayer(1), turned) << "the order is not part of the record";
    // Redo brings back the state from just before Undo, for both layers, though only one of them
    // was current.
    proc.Redo();
    EXPECT_EQ(moved->PosX, 30);
    EXPECT_EQ(moved->Width, 70);
    EXPECT_EQ(turned->GetRotate(), 45.0);
}

TEST(ViewLayers, UndoOfAFullLayerEntryBringsBackTheCurrentLayersPixels)
{
    TViewOnForm v(100, 100);
    v.Picture(20, 10);
    v->LayersAdd();
    v->GetCVBitmap()->Allocate(6, 6, cv24RGB);
    v->GetCVBitmap()->Fill(0x0000FF);
    TCorvaneProc& proc = *v->GetCorvaneProc();
    proc.SetUndoLimit(5);
    proc.SaveUndo(cvuFullLayer);
    // Size and format both change, so the undo cannot succeed by putting back pixels alone; the
    // bitmap itself must become 6 x 6 colour again.
    v->GetCVBitmap()->Allocate(2, 2, cv8g);
    proc.Undo(false);
    // Checked first, because after the restore the view must still be using the bitmap that the
    // current layer owns.
    ASSERT_EQ(v->GetCVBitmap(), v->GetCurrentLayer()->Bitmap);
    EXPECT_EQ(v->GetCVBitmap()->GetWidth(), 6);
    // (5, 5) is the last pixel of the saved picture and lies outside the 2 x 2 one that replaced
    // it.
    EXPECT_EQ(v->GetCVBitmap()->GetPixels_cv24RGB(5, 5).r, 0xFF);
}

} // namespace

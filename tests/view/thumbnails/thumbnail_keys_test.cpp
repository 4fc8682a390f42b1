// The thumbnail view's keys: which image each key selects and how the grid scrolls to show it.
#include "thumbnail_input_support.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

using qm::test::TThumbnailGrid;
using Ints = std::vector<int32_t>;

// Twelve images, four to a row, in a client area two rows high: a page is 4 x ((52 - 4) div 24) = 8 images.
TThumbnailGrid TwoRowsShown()
{
    // The client is 100 x 52, which fits four columns and two rows exactly; the third row starts
    // at y 52, just outside.
    return TThumbnailGrid(12, 4, 4 + 4 * 24, 4 + 2 * 24);
}

TEST(ThumbnailKeys, EachKeySelectsItsNeighbour)
{
    struct Case
    {
        int32_t From;
        int QtKey;
        int32_t Selected;
    };
    // Here -1 is no selection. Forward keys then count from -1: Right gives 0, Down -1 + 4 = 3 and
    // Page Down -1 + 8 = 7. From 5, Page Down would reach 13 and is held at 11, Page Up would
    // reach -3 and is held at 0, while Up and Down stay put when there is no row to go to.
    const Case cases[] = {
        {-1, Qt::Key_Right, 0},    {-1, Qt::Key_Left, -1},   {-1, Qt::Key_Up, -1},
        {-1, Qt::Key_Down, 3},     {-1, Qt::Key_Home, 0},    {-1, Qt::Key_End, 11},
        {-1, Qt::Key_PageDown, 7}, {-1, Qt::Key_PageUp, -1}, {5, Qt::Key_Left, 4},
        {5, Qt::Key_Right, 6},     {5, Qt::Key_Up, 1},       {5, Qt::Key_Down, 9},
        {5, Qt::Key_PageDown, 11}, {5, Qt::Key_PageUp, 0},   {1, Qt::Key_Up, 1}, // no row above
        {9, Qt::Key_Down, 9},      {11, Qt::Key_Right, 11},  {0, Qt::Key_Left, 0},
        {5, Qt::Key_A, 5}, // not a key of the grid
    };
    for (const Case& c : cases) {
        // A fresh grid keeps the selection and scrolling of one case out of the next.
        auto grid = TwoRowsShown();
        grid->SetSelectedItem(c.From);
        grid.Key(c.QtKey);
        EXPECT_EQ(grid->GetSelectedItem(), c.Selected) << c.From << " key " << c.QtKey;
    }
}

TEST(ThumbnailKeys, DownOnFiveColumnsWithNothingSelectedTakesTheEndOfTheFirstRow)
{
    TThumbnailGrid grid(10, 5, 200, 200);
    grid.Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetSelectedItem(), 4);
}

TEST(ThumbnailKeys, TheGridScrollsUntilTheNewImageIsWhollyShown)
{
    auto grid = TwoRowsShown();
    grid->SetSelectedItem(5);
    // Image 9 lies in row 2, which covers 52 to 72 and ends at 76 with its border, so the view
    // moves by 76 - 52 = 24.
    grid.Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetViewY(), 24) << "row 2 ends at 76 + 4 below a client 52 high";
    grid.Key(Qt::Key_Up);
    EXPECT_EQ(grid->GetViewY(), 24) << "row 1 is wholly shown already";
    grid.Key(Qt::Key_Up);
    EXPECT_EQ(grid->GetSelectedItem(), 1);
    EXPECT_EQ(grid->GetViewY(), 0);
    grid.Key(Qt::Key_End);
    EXPECT_EQ(grid->GetViewY(), 24);
    grid.Key(Qt::Key_Home);
    EXPECT_EQ(grid->GetViewY(), 0);
    EXPECT_EQ(grid->GetViewX(), 0);
}

TEST(ThumbnailKeys, OneRowScrollsSideways)
{
    // All twelve in one row, three cells shown.
    TThumbnailGrid grid(12, 0, 4 + 3 * 24, 28);
    // Image 2 is the last one shown in a client 76 wide. Image 3 ends at 100 with its border, so
    // showing it takes 100 - 76 = 24.
    grid->SetSelectedItem(2);
    grid.Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetSelectedItem(), 3) << "without columns Down is the next image";
    EXPECT_EQ(grid->GetViewX(), 24);
    grid.Key(Qt::Key_Right);
    EXPECT_EQ(grid->GetViewX(), 48);
    // Up steps back one image here: 4, 3, 2, and Left then gives 1, which starts at 28 and needs
    // the view at 24.
    grid.Key(Qt::Key_Up);
    grid.Key(Qt::Key_Up);
    grid.Key(Qt::Key_Left);
    EXPECT_EQ(grid->GetSelectedItem(), 1);
    EXPECT_EQ(grid->GetViewX(), 24);
}

TEST(ThumbnailKeys, ShiftOrCtrlAddsEachImageToTheSelection)
{
    auto grid = TwoRowsShown();
    grid->SetEnableMultiSelect(true);
    grid->SetSelectedItem(1);
    grid.Key(Qt::Key_Right, TShiftState{ssShift});
    // Down counts from image 2, the one added last: 2 + 4 = 6.
    grid.Key(Qt::Key_Down, TShiftState{ssCtrl});
    EXPECT_EQ(grid.Selection(), (Ints{1, 2, 6}));
    EXPECT_EQ(grid->GetSelectedItem(), 6);
    // Without a modifier the list is replaced by the new image alone.
    grid.Key(Qt::Key_Left);
    EXPECT_EQ(grid.Selection(), (Ints{5}));
}

TEST(ThumbnailKeys, KeysDoNothingWhenTheyMayNotMoveTheSelection)
{
    auto grid = TwoRowsShown();
    grid->SetSelectedItem(5);
    grid->SetKeyInteract({});
    grid.Key(Qt::Key_Right);
    EXPECT_EQ(grid->GetSelectedItem(), 5);
    TThumbnailGrid empty(0, 4, 100, 52);
    empty.Key(Qt::Key_End);
    EXPECT_EQ(empty->GetSelectedItem(), -1);
}

} // namespace

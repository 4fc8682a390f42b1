// The thumbnail view's hit tests and what the mouse does to the selection and the scroll position.
#include "thumbnail_input_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qm::test::TThumbnailGrid;
using Ints = std::vector<int32_t>;

// Four columns of three rows in a client area just as big.
TThumbnailGrid FourColumns(int32_t Count = 12)
{
    // Cells are 20 pixels wide and repeat every 24 after a border of 4, so the client is 4 + 4 *
    // 24 = 100 wide and 4 + 3 * 24 = 76 high. Column c starts at 4 + 24 * c, and rows do the same.
    return TThumbnailGrid(Count, 4, 4 + 4 * 24, 4 + 3 * 24);
}

// The point (99, 30) lies past column 3, which ends at 95, in row 1: no image, and insertion at 4
// + 4 = 8. The point (76, 52) is column 3 of row 2, which would be image 11, so with ten images
// insertion is held at 10.
TEST(ThumbnailMouse, HitTestsFindCellsAndNotTheGapsBetweenThem)
{
    auto grid = FourColumns(10);
    struct Case
    {
        int32_t X, Y, Image, Inserting;
    };
    const Case cases[] = {
        {4, 4, 0, 0},   {23, 23, 0, 0},   // the cell's corners
        {3, 10, -1, 0}, {24, 10, -1, 1},  // the border left of a cell and the gap right of it
        {28, 10, 1, 1}, {99, 30, -1, 8},  // the last column's gap; insertion stops at the column count
        {52, 30, 6, 6}, {76, 52, -1, 10}, // image 11 would be there: beyond the list
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid->ImageAtPos(c.X, c.Y), c.Image) << c.X << "," << c.Y;
        EXPECT_EQ(grid->InsertingPoint(c.X, c.Y), c.Inserting) << c.X << "," << c.Y;
    }
    // Row comes first, then column: 2 * 4 + 1 = 9.
    EXPECT_EQ(grid->ImageAtGridPos(2, 1), 9);
    auto longer = FourColumns(20);
    // One row's height. Twenty images make five rows, so the grid is tall enough to scroll this
    // far, and the client point (4, 4) now falls on the first cell of row 1.
    longer->SetViewY(24);
    EXPECT_EQ(longer->ImageAtPos(4, 4), 4) << "the scroll position counts";
}

TEST(ThumbnailMouse, AClickInAGapSelectsNothing)
{
    auto grid = FourColumns();
    grid.Click(5);
    // Cell 0 ends at 23 and cell 1 starts at 28, so 25 is between them.
    grid.Press(TPoint{25, 10});
    grid.Release(TPoint{25, 10});
    EXPECT_EQ(grid->GetSelectedItem(), 5);
}

// The modifiers are ignored and each click simply moves the current image. The list of the
// multiple selection stays empty even though an image is selected, so the two are kept apart.
TEST(ThumbnailMouse, WithoutMultipleSelectionCtrlAndShiftSelectOneImage)
{
    auto grid = FourColumns();
    grid.Click(2, TShiftState{ssCtrl});
    grid.Click(5, TShiftState{ssShift});
    EXPECT_EQ(grid->GetSelectedItem(), 5);
    EXPECT_EQ(grid->GetMultiSelectedImagesCount(), 0);
}

TEST(ThumbnailMouse, CtrlClicksToggleImagesOfAMultipleSelection)
{
    auto grid = FourColumns();
    grid->SetEnableMultiSelect(true);
    grid.Click(1);
    grid.Click(3, TShiftState{ssCtrl});
    EXPECT_EQ(grid.Selection(), (Ints{1, 3}));
    EXPECT_EQ(grid->GetSelectedItem(), 3);
    grid.Click(1, TShiftState{ssCtrl});
    EXPECT_EQ(grid.Selection(), (Ints{3}));
    // Image 3 is still in the selection, yet it does not become the current image; code that needs
    // one must be ready for -1 beside a selection that is not empty.
    EXPECT_EQ(grid->GetSelectedItem(), -1) << "toggling off leaves no current image";
}

// The first plain click sets the anchor. From image 1 (row 0, column 1) to image 6 (row 1, column
// 2) a range takes all indexes between, while a region takes columns 1 and 2 of both rows: 1, 2, 5
// and 6.
TEST(ThumbnailMouse, ShiftClicksSelectARangeOrARegion)
{
    for (const bool region : {false, true}) {
        auto grid = FourColumns();
        grid->SetEnableMultiSelect(true);
        if (region)
            grid->SetMultiSelectionOptions(TCVMultiSelectionOptions{cvmoRegion});
        grid.Click(1);
        grid.Click(6, TShiftState{ssShift});
        EXPECT_EQ(grid.Selection(), region ? (Ints{1, 2, 5, 6}) : (Ints{1, 2, 3, 4, 5, 6})) << region;
        EXPECT_EQ(grid->GetSelectedItem(), 6);
        EXPECT_TRUE(grid->GetRangeSelected());
        // A second Shift-click ranges from the same anchor again.
        grid.Click(0, TShiftState{ssShift});
        // The new range replaces the old one instead of adding to it. Images 0 and 1 share a row,
        // so both modes give the same result.
        EXPECT_EQ(grid.Selection(), (Ints{0, 1})) << region;
    }
}

// A press on a selected image may be the start of dragging the whole group, so the decision waits
// for the release: without a drag the group shrinks to the image under the mouse, with one it
// stays whole.
TEST(ThumbnailMouse, ReleasingOnAGroupReducesItUnlessItIsDragged)
{
    auto grid = FourColumns();
    grid->SetEnableMultiSelect(true);
    grid.Click(1);
    grid.Click(3, TShiftState{ssShift});
    grid.Press(grid.Centre(2));
    EXPECT_EQ(grid.Selection(), (Ints{1, 2, 3})) << "the press leaves the group";
    grid.Release(grid.Centre(2));
    EXPECT_EQ(grid.Selection(), (Ints{2}));
    EXPECT_EQ(grid->GetSelectedItem(), 2);

    grid.Click(1);
    grid.Click(3, TShiftState{ssShift});
    grid.Press(grid.Centre(2));
    // With true the drag starts at once, without waiting for the mouse to move.
    EXPECT_TRUE(grid->CVBeginDrag(true));
    EXPECT_TRUE(grid->Dragging());
    grid.Release(grid.Centre(2));
    EXPECT_EQ(grid.Selection(), (Ints{1, 2, 3}));
    grid->CVEndDrag();
    EXPECT_FALSE(grid->GetDragging());
    EXPECT_FALSE(grid->Dragging());
}

TEST(ThumbnailMouse, ADragThatWaitsStartsOnceTheMouseHasMovedFarEnough)
{
    auto grid = FourColumns();
    grid.Press(TPoint{30, 30});
    // With false the drag is only armed, and the threshold of 5 pixels counts from the press at
    // (30, 30).
    EXPECT_FALSE(grid->CVBeginDrag(false, 5));
    // Three across and four up is 5 in a straight line, yet no drag starts: the larger of the two
    // axis distances counts. The move to (30, 35) is 5 on one axis, and reaching the threshold is
    // enough.
    grid.Move(TPoint{33, 26});
    EXPECT_FALSE(grid->Dragging()) << "4 pixels away";
    grid.Move(TPoint{30, 35});
    EXPECT_TRUE(grid->Dragging());
    EXPECT_FALSE(grid->GetDragging()) << "the view noted the drag as not running when it began";
    grid->CVEndDrag();
    EXPECT_FALSE(grid->Dragging());
}

TEST(ThumbnailMouse, SelectingOnReleaseChangesNothingOnThePress)
{
    auto grid = FourColumns();
    grid->SetMultiSelectionOptions(TCVMultiSelectionOptions{cvmoSelectOnMouseUp});
    grid.Press(grid.Centre(4));
    EXPECT_EQ(grid->GetSelectedItem(), -1);
    grid.Release(grid.Centre(4));
    EXPECT_EQ(grid->GetSelectedItem(), 4);
}

TEST(ThumbnailMouse, OnlyTheUsersClicksRaiseTheSelectionEvents)
{
    auto grid = FourColumns();
    grid->SetEnableMultiSelect(true);
    Ints selected;
    Ints deselected;
    grid->OnImageSelect = [&](TObject*, int32_t idx) { selected.push_back(idx); };
    grid->OnImageDeselect = [&](TObject*, int32_t idx) { deselected.push_back(idx); };
    // Selecting from code raises neither event; the deselect list, checked after the click, holds
    // nothing but the change the click made.
    grid->SetSelectedItem(1);
    EXPECT_TRUE(selected.empty());
    grid.Click(2);
    EXPECT_EQ(selected, (Ints{2}));
    EXPECT_EQ(deselected, (Ints{1}));
    EXPECT_FALSE(grid->GetUserAction()) << "only while the handler runs";
}

// The press belonging to the double click raises OnDblClick but leaves image 1 selected, and so
// does the release that follows. The suppression lasts for that one press.
TEST(ThumbnailMouse, ThePressOfADoubleClickChangesNothing)
{
    auto grid = FourColumns();
    int32_t doubles = 0;
    grid->OnDblClick = [&](TObject*) { ++doubles; };
    grid.Click(1);
    grid.DoubleClick(grid.Centre(2));
    grid.Release(grid.Centre(2));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(grid->GetSelectedItem(), 1);
    grid.Click(2);
    EXPECT_EQ(grid->GetSelectedItem(), 2) << "the next press selects again";
}

TEST(ThumbnailMouse, DraggingWithTheButtonHeldScrollsTheGrid)
{
    // Ten rows of four: the grid scrolls down by up to 168 pixels, and not sideways (it is as wide as the client).
    auto grid = FourColumns(40);
    grid->SetMouseInteract(TCVMMouseInteractItems{mmiScroll});
    // The grid is 100 pixels wide like the client, so the 5 is cut to 0; the 30 is within the 168
    // allowed.
    grid->SetViewXY(5, 30);
    EXPECT_EQ(grid->GetViewX(), 0);
    grid.Press(TPoint{50, 50});
    // Scrolling is reckoned from the press: 50 - 20 = 30 pixels up, added to the 30 the view
    // started from, gives 60. The sideways part has no room to act.
    grid.Move(TPoint{45, 20});
    EXPECT_EQ(grid->GetViewY(), 60);
    grid.Move(TPoint{60, 70}, false);
    EXPECT_EQ(grid->GetViewY(), 60) << "no button, no scrolling";
    grid.Release(TPoint{56, 40});
    // Again measured from the press and not from the last move: 30 + (50 - 40) = 40.
    EXPECT_EQ(grid->GetViewY(), 40);
    // The hit test uses the old scroll position of 60: 40 + 60 = 100 is the top of row 4 and x =
    // 56 is in column 2, so 4 * 4 + 2 = 18. At the new position of 40 the same point would be row
    // 3, image 14.
    EXPECT_EQ(grid->GetSelectedItem(), 18) << "a release after a press that selected nothing selects, whatever "
                                              "clicks may do: image 18 lay under it before the grid moved back";
}

TEST(ThumbnailMouse, DraggingOverImagesSelectsTheRangeFromThePressedOne)
{
    auto grid = FourColumns();
    grid->SetEnableMultiSelect(true);
    grid.Press(grid.Centre(5));
    grid.Move(grid.Centre(6));
    EXPECT_EQ(grid.Selection(), (Ints{5, 6}));
    grid.Move(TPoint{25, 10}); // a gap: nothing changes
    grid.Move(grid.Centre(2));
    // The range is worked out anew from the pressed image 5, so image 6, covered by the earlier
    // move, drops out.
    EXPECT_EQ(grid.Selection(), (Ints{2, 3, 4, 5}));
    grid.Release(grid.Centre(2));
    EXPECT_EQ(grid.Selection(), (Ints{2, 3, 4, 5}));
    EXPECT_EQ(grid->GetSelectedItem(), 2);
}

TEST(ThumbnailMouse, UnselectingDuringTheUsersInputReportsTheImage)
{
    auto grid = FourColumns();
    grid->SetEnableMultiSelect(true);
    grid.Click(1);
    grid.Click(3, TShiftState{ssCtrl});
    Ints deselected;
    grid->OnImageDeselect = [&](TObject*, int32_t idx) { deselected.push_back(idx); };
    // Marks the call below as part of the user's input, which is what lets a change made from code
    // raise the deselect event. It is reset by hand afterwards.
    grid->SetUserAction(true);
    grid->UnSelectImage(1);
    grid->SetUserAction(false);
    EXPECT_EQ(deselected, (Ints{1}));
    EXPECT_EQ(grid.Selection(), (Ints{3}));
    EXPECT_EQ(grid->GetSelectedItem(), 3);
}

} // namespace

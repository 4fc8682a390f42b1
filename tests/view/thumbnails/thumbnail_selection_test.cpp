// The thumbnail view's current image and multiple selection as the program changes them: single and multiple
// selection, toggling, batches, and the selection events.
#include "thumbnail_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qm::test::MakeThumbnailView;

// Builds a view of Count images without pictures, enough for tests of indexes. InsertImageEx
// leaves the selection alone, so the view starts with nothing selected; the caller owns it.
TComponentPtr<TCorvaneMView> ViewOf(int32_t Count, bool Multi)
{
    auto view = MakeThumbnailView();
    for (int32_t i = 0; i < Count; ++i)
        view->InsertImageEx(i);
    view->SetEnableMultiSelect(Multi);
    return view;
}

TEST(ThumbnailSelection, SingleSelectionMovesTheCurrentImage)
{
    auto view = ViewOf(4, false);
    EXPECT_EQ(view->GetSelectedItem(), -1);
    view->SetSelectedItem(2);
    EXPECT_EQ(view->GetSelectedItem(), 2);
    EXPECT_TRUE(view->IsSelected(2));
    EXPECT_FALSE(view->IsSelected(1));
    EXPECT_TRUE(qm::test::MultiSelection(*view).empty()) << "the list serves multiple selection only";
    // Both indexes lie outside 0 to 3. -1 is what GetSelectedItem returns for no selection, but
    // setting it does not deselect; Deselect does that.
    view->SetSelectedItem(9);
    view->SetSelectedItem(-1);
    EXPECT_EQ(view->GetSelectedItem(), 2) << "indexes outside the list change nothing";
    view->Deselect();
    EXPECT_EQ(view->GetSelectedItem(), -1);
    view->SetSelectedItem(1);
    view->UnSelectImage(1);
    EXPECT_EQ(view->GetSelectedItem(), -1);
    // Asking for an entry of the empty list gives -1.
    EXPECT_EQ(view->GetMultiSelectedImages(0), -1);
}

TEST(ThumbnailSelection, MultipleSelectionReplacesOrTogglesWithAddToSelection)
{
    auto view = ViewOf(5, true);
    view->SetSelectedItem(1);
    view->SetSelectedItem(3);
    EXPECT_EQ(qm::test::MultiSelection(*view), std::vector<int32_t>{3})
        << "without AddToSelection a selection replaces";
    // From here on SetSelectedItem adds an unselected image at the end of the list and removes one
    // that is already selected. The list is therefore in order of selection, 3, 0, 4, and not of
    // index.
    view->SetAddToSelection(true);
    view->SetSelectedItem(0);
    view->SetSelectedItem(4);
    EXPECT_EQ(qm::test::MultiSelection(*view), (std::vector<int32_t>{3, 0, 4}));
    EXPECT_EQ(view->GetSelectedItem(), 4);

    view->SetSelectedItem(0); // toggled off
    EXPECT_EQ(qm::test::MultiSelection(*view), (std::vector<int32_t>{3, 4}));
    // Toggling an image off leaves no current image, even though 3 and 4 are still selected.
    EXPECT_EQ(view->GetSelectedItem(), -1);
    EXPECT_TRUE(view->GetSelectionChanged());
    EXPECT_TRUE(view->IsSelected(3));

    // With KeepToggled, selecting a selected image moves it to the end instead of removing it: 3,
    // 4 becomes 4, 3.
    view->SetKeepToggled(true);
    view->SetSelectedItem(3); // stays selected and becomes current, last in the list
    EXPECT_EQ(qm::test::MultiSelection(*view), (std::vector<int32_t>{4, 3}));
    EXPECT_EQ(view->GetSelectedItem(), 3);

    // Unselecting an image other than the current one leaves the current one as it is; unselecting
    // the current one clears it.
    view->UnSelectImage(4);
    EXPECT_EQ(qm::test::MultiSelection(*view), std::vector<int32_t>{3});
    EXPECT_EQ(view->GetSelectedItem(), 3);
    view->UnSelectImage(3);
    EXPECT_TRUE(qm::test::MultiSelection(*view).empty());
    EXPECT_EQ(view->GetSelectedItem(), -1);
}

TEST(ThumbnailSelection, SelectAllMakesTheLastImageCurrent)
{
    auto single = ViewOf(3, false);
    single->SelectAll();
    EXPECT_EQ(single->GetSelectedItem(), -1) << "only with multiple selection";

    auto view = ViewOf(3, true);
    view->SetSelectedItem(1);
    // Image 1 is already selected, yet the list comes out in index order with each image once, so
    // it is built anew and nothing is toggled off.
    view->SelectAll();
    EXPECT_EQ(qm::test::MultiSelection(*view), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(view->GetSelectedItem(), 2);
    EXPECT_FALSE(view->GetAddToSelection()) << "restored";
    view->Deselect();
    EXPECT_TRUE(qm::test::MultiSelection(*view).empty());
}

TEST(ThumbnailSelection, ABatchCollectsIndexesAndEndsOnTheLast)
{
    // Declared before the view whose handler refers to it, so it outlives the view.
    int32_t changes = 0;
    auto view = ViewOf(5, true);
    // Gives BeginSelectImages a selection to clear.
    view->SetSelectedItem(4);
    view->RegisterBitmapChangeEvent([&](TObject*, bool) { ++changes; });
    view->BeginSelectImages();
    EXPECT_TRUE(qm::test::MultiSelection(*view).empty());
    // Read after BeginSelectImages, so a notice sent by the start of the batch does not count
    // against the selections inside it.
    const int32_t before = changes;
    view->SetSelectedItem(1);
    view->SetSelectedItem(3);
    // Within a batch a repeated index is added again and not toggled off. Being last in the list,
    // 1 becomes the current image when the batch ends.
    view->SetSelectedItem(1);
    EXPECT_EQ(changes, before) << "a batch tells nobody";
    EXPECT_EQ(view->GetSelectedItem(), -1);
    EXPECT_EQ(qm::test::MultiSelection(*view), (std::vector<int32_t>{1, 3, 1}))
        << "a twice selected index is listed twice";
    view->EndSelectImages();
    EXPECT_EQ(view->GetSelectedItem(), 1);
    EXPECT_GT(changes, before);
    EXPECT_FALSE(view->GetAddToSelection());

    // The list is 1, 3, 1. Deleting image 1 moves its neighbour to index 1, so a second deletion
    // for the same entry would take the wrong image; 5 - 2 leaves 3.
    view->DeleteSelectedImages();
    EXPECT_EQ(view->GetImageCount(), 3) << "each listed image once, no neighbour with it";
}

TEST(ThumbnailSelection, EventsFollowTheUsersActionsOnly)
{
    std::vector<std::string> events;
    auto view = ViewOf(3, true);
    view->OnImageSelect = [&](TObject*, int32_t idx) { events.push_back("select " + std::to_string(idx)); };
    view->OnImageDeselect = [&](TObject*, int32_t idx) { events.push_back("deselect " + std::to_string(idx)); };
    view->SetSelectedItem(0);
    view->SetSelectedItem(1);
    EXPECT_TRUE(events.empty()) << "the program's selections raise no events";

    // Replacing reports the old image before the new one: 1 was current, so "deselect 1" comes
    // before "select 2". Once adding is on, 0 joins without a deselection, and choosing 2 again
    // toggles it off.
    view->SetUserAction(true);
    view->SetSelectedItem(2);
    view->SetAddToSelection(true);
    view->SetSelectedItem(0);
    view->SetSelectedItem(2);
    EXPECT_EQ(events, (std::vector<std::string>{"deselect 1", "select 2", "select 0", "deselect 2"}));
    view->SetUserAction(false);
}

TEST(ThumbnailSelection, DeletingTheSelectedImagesKeepsTheOthers)
{
    auto view = ViewOf(5, true);
    // IDs equal to the starting indexes tell which images are left after the deletion has
    // renumbered them.
    for (int32_t i = 0; i < 5; ++i)
        view->SetImageID(i, i);
    view->SetAddToSelection(true);
    // Selected out of index order, 3, 0, 4, so deleting in list order without allowing for the
    // shift would remove the wrong images.
    view->SetSelectedItem(3);
    view->SetSelectedItem(0);
    view->SetSelectedItem(4);
    view->DeleteSelectedImages();
    ASSERT_EQ(view->GetImageCount(), 2);
    EXPECT_EQ(view->GetImageID(0), 1);
    EXPECT_EQ(view->GetImageID(1), 2);
}

// The IDs of the images: image i starts with ID i.
std::vector<int32_t> Ids(const TCorvaneMView& View, const std::vector<int32_t>& Indexes)
{
    std::vector<int32_t> ids;
    for (const int32_t i : Indexes)
        ids.push_back(View.GetImageID(i));
    return ids;
}

// A view whose images can be followed by ID when insertions and deletions change their indexes.
TComponentPtr<TCorvaneMView> NumberedView(int32_t Count, bool Multi)
{
    auto view = ViewOf(Count, Multi);
    for (int32_t i = 0; i < Count; ++i)
        view->SetImageID(i, i);
    return view;
}

TEST(ThumbnailSelection, ImagesInsertedBeforeSelectedOnesLeaveThemSelected)
{
    // Before both selected images, between them, at the place of the second, behind both, and past
    // the end, where the image is appended as index 5.
    for (const int32_t at : {0, 2, 3, 4, 9}) {
        SCOPED_TRACE(at);
        auto view = NumberedView(5, true);
        view->SetAddToSelection(true);
        view->SetSelectedItem(1);
        view->SetSelectedItem(3);
        view->InsertImageEx(at);
        // Compared by ID because the indexes move: inserting at 0 turns the selected 1 and 3 into
        // 2 and 4.
        EXPECT_EQ(Ids(*view, qm::test::MultiSelection(*view)), (std::vector<int32_t>{1, 3}));
        EXPECT_EQ(view->GetImageID(view->GetSelectedItem()), 3);
        EXPECT_FALSE(view->IsSelected(at > 4 ? 5 : at)) << "the new image is not";
    }

    auto single = NumberedView(3, false);
    single->SetSelectedItem(1);
    single->InsertImageEx(0);
    EXPECT_EQ(single->GetImageID(single->GetSelectedItem()), 1);

    // A new image added to the multiple selection joins the images already in it.
    auto adding = NumberedView(5, true);
    adding->SetAddToSelection(true);
    adding->SetSelectedItem(1);
    adding->SetSelectedItem(3);
    // Unlike InsertImageEx, InsertImage selects the new image. It comes last in the list although
    // its index is 0, and its ID is still -1 because none was set.
    adding->InsertImage(0);
    EXPECT_EQ(Ids(*adding, qm::test::MultiSelection(*adding)), (std::vector<int32_t>{1, 3, -1}));
}

TEST(ThumbnailSelection, DeletingTheSelectionTakesTheCurrentImageToo)
{
    struct Case
    {
        const char* what;
        bool multi;
        std::vector<int32_t> selections; // SetSelectedItem calls, adding to the selection
        std::vector<int32_t> left;       // the IDs that remain
    };
    // In the first case the multiple selection list is empty, so the current image alone has to be
    // deleted. In the last, the second 3 toggles that image off: no image is current, and only ID
    // 1 goes.
    const Case cases[] = {
        {"single selection", false, {2}, {0, 1, 3, 4}},
        {"nothing selected", false, {}, {0, 1, 2, 3, 4}},
        {"multiple, the current one toggled off", true, {1, 3, 3}, {0, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        auto view = NumberedView(5, c.multi);
        view->SetAddToSelection(true);
        for (const int32_t i : c.selections)
            view->SetSelectedItem(i);
        view->DeleteSelectedImages();
        // The indexes of all the images left, to be turned into their IDs.
        std::vector<int32_t> all;
        for (int32_t i = 0; i < view->GetImageCount(); ++i)
            all.push_back(i);
        EXPECT_EQ(Ids(*view, all), c.left) << c.what;
    }
}

} // namespace

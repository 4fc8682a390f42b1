// The thumbnail view's image store: inserting and deleting with the selection, the reduction rule, the values kept
// per image, and lending pictures out and taking them back.
#include "thumbnail_test_support.h"

#include "platform/base/exceptions.h"
#include "platform/base/lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using qm::test::FillPattern;
using qm::test::MakeThumbnailView;
using qm::test::SamePixels;

// Images told apart by their IDs.
void AppendWithIds(TCorvaneMView& View, int32_t Count)
{
    // IDs follow the order of appending, so the image first at index 2 carries 102 wherever later
    // inserts and deletes move it. Numbering starts at 100 on each call, so a second call on the
    // same view would repeat IDs.
    for (int32_t i = 0; i < Count; ++i)
        View.SetImageID(View.AppendImage(), 100 + i);
}

TEST(ThumbnailStore, InsertingPastTheEndAppendsAndReportsTheChangeDuringTheCallbacks)
{
    std::vector<std::pair<int32_t, int32_t>> seen; // LastOp and LastOpIdx inside each callback (outlives the view)
    auto view = MakeThumbnailView();
    AppendWithIds(*view, 2);
    view->RegisterBitmapChangeEvent(
        [&](TObject*, bool) { seen.emplace_back(view->GetLastOp(), view->GetLastOpIdx()); });

    // With two images, index 7 is past the end: the image lands at index 2, is selected, and the
    // callbacks see 2 rather than 7.
    view->InsertImage(7);
    EXPECT_EQ(view->GetImageCount(), 3);
    EXPECT_EQ(view->GetSelectedItem(), 2);
    // The pair is searched for among all recorded calls because one insertion may fire the event
    // more than once, with other values.
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(kLastOpInsert, 2)), seen.end());
    EXPECT_EQ(view->GetLastOp(), kLastOpNone) << "LastOp outlives its callbacks";

    seen.clear();
    // Emptied first so that a match can only come from this call. Here the callbacks see the index
    // as it was passed, 7, although the image becomes the fourth in the list.
    view->InsertImageEx(7);
    EXPECT_EQ(view->GetImageCount(), 4);
    EXPECT_EQ(view->GetSelectedItem(), 2) << "InsertImageEx selects nothing";
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(kLastOpInsert, 7)), seen.end());

    // Inserting at 0 shifts the others up by one, so ID 100 moves from index 0 to 1 and the new
    // image takes both index 0 and the selection.
    view->InsertImage(0);
    EXPECT_EQ(view->GetImageID(1), 100) << "the old first image moved down";
    EXPECT_EQ(view->GetSelectedItem(), 0);
}

TEST(ThumbnailStore, DeletingPassesTheSelectionOn)
{
    // selectedAfter is an index in the shortened list and idAfter the ID found there. Both are
    // needed, since an index alone can't tell whether the same picture is still selected.
    struct Case
    {
        const char* what;
        int32_t selected, deleted;
        int32_t selectedAfter, idAfter;
    };
    // Each row starts from IDs 100 to 103. Deleting index 0 while 2 is selected leaves 101, 102,
    // 103, so the selection must drop to 1 to stay on 102. Deleting index 1 while it is selected
    // leaves 100, 102, 103, so index 1 now means 102.
    const Case cases[] = {
        {"the selected last image", 3, 3, 2, 102},
        {"the selected image in the middle", 1, 1, 1, 102}, // the image that took its place
        {"an image before the selected one", 2, 0, 1, 102}, // the same picture stays selected
        {"an image after the selected one", 1, 3, 1, 101},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> ops;
        auto view = MakeThumbnailView();
        AppendWithIds(*view, 4);
        view->SetSelectedItem(c.selected);
        // Registered after the selection is set, so ops holds nothing from the setup. The vector
        // is declared before the view because the callback writes to it by reference.
        view->RegisterBitmapChangeEvent([&](TObject*, bool) { ops.push_back(view->GetLastOp()); });
        EXPECT_TRUE(view->DeleteImageNU(c.deleted)) << c.what;
        EXPECT_EQ(view->GetImageCount(), 3) << c.what;
        EXPECT_EQ(view->GetSelectedItem(), c.selectedAfter) << c.what;
        EXPECT_EQ(view->GetImageID(view->GetSelectedItem()), c.idAfter) << c.what;
        EXPECT_EQ(ops.back(), kLastOpDelete) << c.what;
        // LastOpIdx is read after the call has returned and still names the deleted index, unlike
        // LastOp, which is only meaningful inside the callbacks.
        EXPECT_EQ(view->GetLastOpIdx(), c.deleted) << c.what;
    }
    // The two ends of the range: an empty list refuses the deletion with false, and removing the
    // only image leaves no selection, which is -1.
    auto view = MakeThumbnailView();
    EXPECT_FALSE(view->DeleteImageNU(0));
    AppendWithIds(*view, 1);
    view->SetSelectedItem(0);
    EXPECT_TRUE(view->DeleteImageNU(0));
    EXPECT_EQ(view->GetSelectedItem(), -1);
}

TEST(ThumbnailStore, AccessorsOutsideTheListAnswerNeutrallyAndTheUncheckedOnesRaise)
{
    auto view = MakeThumbnailView();
    AppendWithIds(*view, 1);
    TCVBitmap picture(8, 8, cv24RGB);
    view->SetCVBitmap(0, &picture);
    // One below the range, the first index past the end (equal to the count of 1) and one far
    // outside. The setters run before the getters, so a value that was wrongly kept for such an
    // index would show up below.
    for (const int32_t idx : {-1, 1, 1000}) {
        view->SetImageOriginalWidth(idx, 5);
        view->SetImageFileName(idx, "x.bmp");
        view->SetImageID(idx, 3);
        view->SetImageBackground(idx, 7);
        view->SetImageDelayTime(idx, 9);
        view->SetCVBitmap(idx, &picture);
        EXPECT_EQ(view->GetImageWidth(idx), 0);
        EXPECT_EQ(view->GetImageHeight(idx), 0);
        EXPECT_EQ(view->GetImageOriginalWidth(idx), 0);
        EXPECT_EQ(view->GetImageOriginalHeight(idx), 0);
        EXPECT_EQ(view->GetImageBitCount(idx), 0);
        EXPECT_EQ(view->GetImageX(idx) + view->GetImageY(idx) + view->GetImageRow(idx) + view->GetImageCol(idx), 0);
        EXPECT_EQ(view->GetImageFileName(idx), "");
        // The neutral ID is -1 rather than 0, the same answer as for an image that has no ID.
        EXPECT_EQ(view->GetImageID(idx), -1);
        EXPECT_EQ(view->GetImageBackground(idx), 0);
        EXPECT_EQ(view->GetImageDelayTime(idx), 0);
        EXPECT_EQ(view->GetImageTopText(idx), nullptr);
        EXPECT_EQ(view->GetImageBottomText(idx), nullptr);
        EXPECT_EQ(view->GetImageInfoText(idx), nullptr);
        EXPECT_FALSE(view->SetImageFromFile(idx, "x.bmp", 0));
        // These four deal in the picture itself and raise on a bad index instead of answering
        // neutrally, so callers have to check the index first.
        EXPECT_THROW(view->GetTCVBitmap(idx), EListError);
        EXPECT_THROW(view->GetBitmap(idx), EListError);
        EXPECT_THROW(view->ReleaseBitmap(idx), EListError);
        EXPECT_THROW(view->CopyToCVBitmap(idx, &picture), EListError);
    }
    // The setters with index 1 must not have grown the list, and image 0 must still hold its 8 by
    // 8 picture.
    EXPECT_EQ(view->GetImageCount(), 1);
    EXPECT_EQ(view->GetImageWidth(0), 8);
    EXPECT_EQ(view->GetImageBitCount(0), 24);
    EXPECT_NE(view->GetImageTopText(0), nullptr);
}

TEST(ThumbnailStore, FileNameAndIdExcludeEachOther)
{
    auto view = MakeThumbnailView();
    view->AppendImage();
    view->SetImageID(0, 5);
    // Either setter clears the other value: a file name resets the ID to -1, and an ID empties the
    // file name. The order of the two calls therefore decides which one remains.
    view->SetImageFileName(0, "a.png");
    EXPECT_EQ(view->GetImageID(0), -1);
    EXPECT_EQ(view->GetImageFileName(0), "a.png");
    view->SetImageID(0, 6);
    EXPECT_EQ(view->GetImageFileName(0), "");
    EXPECT_EQ(view->GetImageID(0), 6);
}

TEST(ThumbnailStore, ANewImageStartsWithTheViewsValues)
{
    auto view = MakeThumbnailView();
    view->SetBackGround(0x123456);
    view->AppendImage();
    EXPECT_EQ(view->GetImageBackground(0), 0x123456);
    EXPECT_EQ(view->GetImageID(0), -1);
    EXPECT_EQ(view->GetImageDelayTime(0), 0);
    EXPECT_EQ(view->GetImageTopText(0)->GetPosition(), cvmtpTop);
    EXPECT_EQ(view->GetImageBottomText(0)->GetPosition(), cvmtpBottom);
    EXPECT_EQ(view->GetImageInfoText(0)->GetPosition(), cvmtpInfo);
    EXPECT_EQ(view->GetImageWidth(0), 0) << "nothing stored yet";
    // A valid index without a picture gives a null pointer, whereas an index outside the list
    // raises EListError.
    const std::shared_ptr<TCVBitmap> none = view->GetTCVBitmap(0);
    EXPECT_EQ(none, nullptr) << "no picture, no file name: nothing to lend";
}

// The reduction rule ---------------------------------------------------------------------------------------------

// A 1-pixel checker of black and white in a 24-bit picture: any value between shows a filter mixed pixels.
void Checker24(TCVBitmap& Bitmap)
{
    // All three bytes of a pixel get the same value, so the bitmap must have three bytes per
    // pixel. Plain sampling can only pick 0 or 255 from it.
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
            std::memset(row + 3 * x, (x + y) % 2 != 0 ? 255 : 0, 3);
    }
}

// Reads three bytes per pixel, so it fits 24-bit pictures only. On a picture made from Checker24,
// a byte other than 0 and 255 can only come from averaging neighbours.
bool HasMixedValues(TCVBitmap& Bitmap)
{
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < Bitmap.GetWidth() * 3; ++x)
            if (row[x] != 0 && row[x] != 255)
                return true;
    }
    return false;
}

TEST(ThumbnailStore, ReductionRule)
{
    // One row holds the view's settings, the source to build, the size and format expected in the
    // store, and two functions: fill paints the source before it is stored, check compares it with
    // the copy read back.
    struct Case
    {
        const char* what;
        TCVStoreType type;
        bool onMinor;
        int32_t width, height;
        TCVPixelFormat format;
        TResampleFilter filter;
        int32_t storedWidth, storedHeight;
        TCVPixelFormat storedFormat;
        std::function<void(TCVBitmap& Source)> fill;
        std::function<void(TCVBitmap& Source, TCVBitmap& Stored)> check;
    };
    const auto pattern = [](TCVBitmap& b) { FillPattern(b, 3); };
    const auto unchanged = [](TCVBitmap& source, TCVBitmap& stored) { EXPECT_TRUE(SamePixels(source, stored)); };
    // The nearest-neighbour stretch: stored pixel (i, j) is source pixel (i * W / w, j * H / h).
    const auto sampled = [](TCVBitmap& source, TCVBitmap& stored) {
        // Whole bytes per pixel are assumed, so the 1-bit row needs a check of its own.
        const int32_t bytes = stored.GetBitCount() / 8;
        for (int32_t j = 0; j < stored.GetHeight(); j += 7)
            for (int32_t i = 0; i < stored.GetWidth(); i += 5) {
                // Integer division picks the source pixel. Reducing 400 to 100, i = 5 reads column
                // 20; enlarging 50 to 100, i = 5 reads column 2.
                const int32_t si = i * source.GetWidth() / stored.GetWidth();
                const int32_t sj = j * source.GetHeight() / stored.GetHeight();
                // A failed ASSERT leaves only this lambda, so the remaining rows of the table
                // still run.
                ASSERT_EQ(std::memcmp(stored.GetScanLine(j) + i * bytes, source.GetScanLine(sj) + si * bytes, bytes), 0)
                    << i << "," << j;
            }
    };
    // Sizes fit a cell of 100 by 100 with the proportions kept: 400 by 200 gives 100 by 50, and 50
    // by 20 gives 100 by 40. Fractions are cut off: 401 by 203 would be 50.6 high and is stored as
    // 50.
    const Case cases[] = {
        {"stored whole", cvtNormal, true, 400, 200, cv24RGB, rfFastLinear, 400, 200, cv24RGB, pattern, unchanged},
        {"reduced to the cell", cvtThumb, true, 400, 200, cv24RGB, rfNone, 100, 50, cv24RGB, pattern, sampled},
        {"small picture enlarged", cvtThumb, true, 50, 20, cv24RGB, rfNone, 100, 40, cv24RGB, pattern, sampled},
        {"small picture kept", cvtThumb, false, 50, 20, cv24RGB, rfFastLinear, 50, 20, cv24RGB, pattern, unchanged},
        {"already the target size", cvtThumb, true, 100, 50, cv24RGB, rfFastLinear, 100, 50, cv24RGB, pattern,
         unchanged},
        {"24-bit with the filter", cvtThumb, true, 401, 203, cv24RGB, rfFastLinear, 100, 50, cv24RGB, Checker24,
         [](TCVBitmap&, TCVBitmap& stored) { EXPECT_TRUE(HasMixedValues(stored)); }},
        {"24-bit without a filter", cvtThumb, true, 401, 203, cv24RGB, rfNone, 100, 50, cv24RGB, Checker24,
         [](TCVBitmap&, TCVBitmap& stored) { EXPECT_FALSE(HasMixedValues(stored)); }},
        {"1-bit averaged into grey", cvtThumb, true, 400, 200, cv1g, rfNone, 100, 50, cv24RGB,
         [](TCVBitmap& b) {
             // 400 one-bit pixels fill 50 bytes. 0x55 and 0xAA alternate by row, so each 4 by 4
             // block that shrinks to one pixel has 8 of its 16 bits set.
             for (int32_t y = 0; y < b.GetHeight(); ++y)
                 std::memset(b.GetScanLine(y), y % 2 != 0 ? 0xAA : 0x55, 50);
         },
         [](TCVBitmap&, TCVBitmap& stored) {
             // Half the bits are set: every pixel is a grey near the middle, never black or white.
             for (int32_t y = 0; y < stored.GetHeight(); ++y)
                 for (int32_t x = 0; x < stored.GetWidth(); ++x) {
                     const uint8_t* p = stored.GetScanLine(y) + 3 * x;
                     ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && p[0] > 64 && p[0] < 192) << x << "," << y;
                 }
         }},
        {"another format keeps its own", cvtThumb, true, 400, 200, cv8g, rfFastLinear, 100, 50, cv8g, pattern, sampled},
        {"an empty picture takes the whole cell", cvtThumb, true, 0, 0, cv24RGB, rfFastLinear, 100, 100, cv24RGB,
         [](TCVBitmap&) {}, [](TCVBitmap&, TCVBitmap&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new view for each row keeps settings from leaking into the next, and they are made
        // before the picture is handed over so that they apply when it is stored.
        auto view = MakeThumbnailView();
        view->SetStoreType(c.type);
        view->SetEnableResamplingOnMinor(c.onMinor);
        view->SetStoreFilter(c.filter);
        view->AppendImage();
        TCVBitmap source(c.width, c.height, c.format);
        c.fill(source);
        view->SetCVBitmap(0, &source);
        EXPECT_EQ(view->GetImageWidth(0), c.storedWidth);
        EXPECT_EQ(view->GetImageHeight(0), c.storedHeight);
        // The original size is that of the source, whatever was stored: 400 by 200 next to a
        // stored 100 by 50, and 0 by 0 for the empty picture.
        EXPECT_EQ(view->GetImageOriginalWidth(0), c.width);
        EXPECT_EQ(view->GetImageOriginalHeight(0), c.height);
        TCVBitmap stored;
        view->CopyToCVBitmap(0, &stored);
        EXPECT_EQ(stored.GetPixelFormat(), c.storedFormat);
        c.check(source, stored);
    }
}

TEST(ThumbnailStore, ReducingPaintsTransparentPixelsGreyAndCarriesTheAlpha)
{
    for (const TResampleFilter filter : {rfNone, rfFastLinear}) {
        SCOPED_TRACE(filter);
        auto view = MakeThumbnailView();
        view->SetStoreType(cvtThumb);
        view->SetStoreFilter(filter);
        view->AppendImage();
        // Red, fully transparent on the left half.
        TCVBitmap source(400, 200, cv24RGB);
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 400; ++x) {
                uint8_t* p = source.GetScanLine(y) + 3 * x;
                p[0] = 0, p[1] = 0, p[2] = 255;
                source.SetAlpha(x, y, x < 200 ? 0 : 255);
            }
        // Storing writes into the caller's bitmap here: the transparent pixels of the source turn
        // grey before it is reduced. A caller that needs the original colours has to pass a copy.
        view->SetCVBitmap(0, &source);
        EXPECT_EQ(source.GetScanLine(10)[0], 128) << "the source itself is painted";
        TCVBitmap stored;
        view->CopyToCVBitmap(0, &stored);
        ASSERT_EQ(stored.GetWidth(), 100);
        ASSERT_TRUE(stored.GetHasAlphaChannel());
        // At a scale of 4, column 10 comes from source column 40 and column 90 from 360, with row
        // 25 from row 100. Both lie far from the edge at stored column 50, where a filter could
        // mix the halves.
        const uint8_t* left = stored.GetScanLine(25) + 3 * 10;
        const uint8_t* right = stored.GetScanLine(25) + 3 * 90;
        EXPECT_EQ(left[0], 128);
        EXPECT_EQ(left[1], 128);
        EXPECT_EQ(left[2], 128);
        EXPECT_EQ(right[2], 255);
        EXPECT_EQ(right[0], 0);
        EXPECT_EQ(stored.GetAlpha(10, 25), 0);
        EXPECT_EQ(stored.GetAlpha(90, 25), 255);
    }
}

// Lending out and taking back ------------------------------------------------------------------------------------

TEST(ThumbnailStore, ALentPictureWritesItsChangesBackWhenReleased)
{
    auto view = MakeThumbnailView();
    view->AppendImage();
    TCVBitmap picture(16, 8, cv24RGB);
    FillPattern(picture, 1);
    view->SetCVBitmap(0, &picture);

    const std::shared_ptr<TCVBitmap> lent = view->GetTCVBitmap(0);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(view->GetTCVBitmap(0), lent) << "one bitmap for every borrower";
    ASSERT_NE(view->GetBitmap(0), nullptr);
    lent->GetScanLine(2)[5] = 0xEE;
    // Three releases answer the three loans above, two through GetTCVBitmap and one through
    // GetBitmap.
    view->ReleaseBitmap(0);
    view->ReleaseBitmap(0);
    view->ReleaseBitmap(0);
    TCVBitmap back;
    view->CopyToCVBitmap(0, &back);
    EXPECT_EQ(back.GetScanLine(2)[5], 0xEE);
    // Making the same change in the original lets the whole picture be compared, which shows that
    // the write-back altered nothing else.
    picture.GetScanLine(2)[5] = 0xEE;
    EXPECT_TRUE(SamePixels(back, picture));
}

TEST(ThumbnailStore, TheCurrentPictureIsLentOnceAndGivenBackWhenTheSelectionMoves)
{
    auto view = MakeThumbnailView();
    EXPECT_EQ(view->GetCVBitmap(), nullptr) << "nothing selected";
    view->AppendImage2(8, 8, cv24RGB);
    view->AppendImage2(8, 8, cv24RGB);
    EXPECT_EQ(view->GetSelectedItem(), 1);
    TCVBitmap* current = view->GetCVBitmap();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(view->GetCVBitmap(), current);
    EXPECT_NE(view->GetFBitmap(), nullptr);
    current->GetScanLine(0)[0] = 0x42;
    // Moving the selection ends the loan without a call to ReleaseBitmap. The change made through
    // the pointer must then be in image 1, and its HandedOut flag must be down.
    view->SetSelectedItem(0);
    TCVBitmap back;
    view->CopyToCVBitmap(1, &back);
    EXPECT_EQ(back.GetScanLine(0)[0], 0x42);
    EXPECT_FALSE(view->GetImageStore().GetImageFromIndex(1)->HandedOut);
}

TEST(ThumbnailStore, ReplacingTheCurrentImageWithItsOwnLentBitmapKeepsThePicture)
{
    auto view = MakeThumbnailView();
    view->AppendImage2(8, 8, cv24RGB);
    TCVBitmap* current = view->GetCVBitmap();
    ASSERT_NE(current, nullptr);
    current->GetScanLine(3)[3] = 0x99;
    view->SetCVBitmap(0, current); // the old picture's loans end here
    // The result is read through a fresh copy, as the pointer in current belongs to a loan that
    // has ended and must not be used again.
    TCVBitmap back;
    view->CopyToCVBitmap(0, &back);
    EXPECT_EQ(back.GetWidth(), 8);
    EXPECT_EQ(back.GetScanLine(3)[3], 0x99);
    EXPECT_NE(view->GetCVBitmap(), nullptr) << "lent anew";
}

TEST(ThumbnailStore, ALentPictureOutlivesItsImageAndIsNotWrittenIntoTheNextOne)
{
    TCVBitmap first(16, 8, cv24RGB);
    FillPattern(first, 1);
    TCVBitmap second(6, 6, cv24RGB);
    FillPattern(second, 2);
    TCVBitmap replacement(5, 7, cv24RGB);
    FillPattern(replacement, 3);
    struct Case
    {
        const char* what;
        std::function<void(TCorvaneMView&)> end;
        // What image 0 holds afterwards (nil: no picture, or no image).
        TCVBitmap* after;
    };
    // The rectangle's right and bottom edges are inclusive, so 0, 0, 4, 6 covers the whole 5 by 7
    // replacement. After the deletion the second picture moves to index 0. In the release row the
    // request callback answers with null, so image 0 stays without a picture.
    const Case cases[] = {
        {"replaced", [&](TCorvaneMView& v) { v.SetCVBitmap(0, &replacement); }, &replacement},
        {"replaced by a rectangle", [&](TCorvaneMView& v) { v.SetImageRect(0, &replacement, 0, 0, 4, 6); },
         &replacement},
        {"deleted", [](TCorvaneMView& v) { v.DeleteImage(0); }, &second},
        {"released far from the visible images",
         [](TCorvaneMView& v) {
             v.SetImageID(0, 1);
             v.OnImageIDRequest = [](TObject*, int32_t, TBitmap*& Bitmap) { Bitmap = nullptr; };
             v.SetKeepMargin(0);
             v.LookAheadAndRelease(1, 1);
         },
         nullptr},
        {"cleared", [](TCorvaneMView& v) { v.Clear(); }, nullptr},
    };
    for (const Case& c : cases) {
        auto view = MakeThumbnailView();
        view->SetCVBitmap(view->AppendImage(), &first);
        view->SetCVBitmap(view->AppendImage(), &second);
        const auto lent = view->GetTCVBitmap(0);
        ASSERT_NE(lent, nullptr) << c.what;
        c.end(*view);
        // Still the borrower's picture, and still writable.
        EXPECT_TRUE(SamePixels(*lent, first)) << c.what;
        // The borrower changes its bitmap after the loan's image is gone. The release below names
        // index 0, which may now be another picture, and must not carry this change into it.
        lent->GetScanLine(1)[1] ^= 0xFF;
        // After Clear there is no index 0, and ReleaseBitmap and CopyToCVBitmap would raise
        // EListError. The copy then stays empty, as the null in the table expects.
        if (view->GetImageCount() > 0)
            view->ReleaseBitmap(0);
        TCVBitmap stored;
        if (view->GetImageCount() > 0)
            view->CopyToCVBitmap(0, &stored);
        EXPECT_TRUE(c.after != nullptr ? SamePixels(stored, *c.after) : stored.IsEmpty()) << c.what;
    }
}

TEST(ThumbnailStore, ARectangleIsStoredAsItIs)
{
    auto view = MakeThumbnailView();
    view->SetStoreType(cvtThumb);
    view->AppendImage();
    TCVBitmap source(300, 40, cv24RGB);
    FillPattern(source, 4);
    // Both edges count, so columns 10 to 209 are 200 wide, and rows 5 to 39 are 35 high once 500
    // is limited. Reduced to a width of 100, the height is 17.5, cut to 17.
    view->SetImageRect(0, &source, 10, 5, 209, 500); // the bottom edge is limited to the picture
    EXPECT_EQ(view->GetImageWidth(0), 100) << "the copy goes through the reduction rule";
    EXPECT_EQ(view->GetImageHeight(0), 17);
    view->SetStoreType(cvtNormal);
    view->SetImageRect(0, &source, 10, 5, 209, 500);
    EXPECT_EQ(view->GetImageWidth(0), 200);
    EXPECT_EQ(view->GetImageHeight(0), 35);
}

TEST(ThumbnailStore, ClearEmptiesTheListAndKeepsTheMappingLimit)
{
    auto view = MakeThumbnailView();
    view->SetImageCacheSize(3);
    view->AppendImage2(8, 8, cv24RGB);
    view->AppendImage2(8, 8, cv24RGB);
    view->Clear();
    EXPECT_EQ(view->GetImageCount(), 0);
    EXPECT_EQ(view->GetSelectedItem(), -1);
    // The view and its store each answer for the number of images, so both must drop to 0, while
    // the limit of 3 survives.
    EXPECT_EQ(view->GetImageStore().GetImageCount(), 0);
    EXPECT_EQ(view->GetImageStore().GetMaxMapped(), 3);
}

TEST(ThumbnailStore, TwoThousandPicturesReadBackExactly)
{
    auto view = MakeThumbnailView();
    view->SetImageCacheSize(10);
    constexpr int32_t kCount = 2000;
    TCVBitmap picture(256, 256, cv24RGB);
    // One bitmap is refilled for every image, so this only works if storing takes a copy. Each
    // picture is 196,608 bytes, about 393 million in all.
    for (int32_t i = 0; i < kCount; ++i) {
        FillPattern(picture, i);
        view->SetCVBitmap(view->AppendImage(), &picture);
    }
    // The limit is 10, and one more than that is accepted.
    EXPECT_LE(view->GetImageStore().GetMappedCount(), 11);
    TCVBitmap back;
    for (int32_t i = 0; i < kCount; ++i) {
        // The expected picture is made again from the same seed instead of keeping 2000 of them in
        // memory. Reading runs from the first image on, long after later ones took the few mapped
        // places.
        FillPattern(picture, i);
        view->CopyToCVBitmap(i, &back);
        ASSERT_TRUE(SamePixels(back, picture)) << "picture " << i;
    }
}

} // namespace

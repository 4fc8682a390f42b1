// Thumbnails read on demand: synchronously, by ID, frames of files of many frames, through the loader thread with
// its limit, cancelling, look-ahead and release of far pictures, and the placeholder.
#include "thumbnail_test_support.h"

#include "codecs/gif/gif.h"
#include "core/base/progress.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/gfx/bitmap.h"
#include "platform/ui/windows/application.h"
#include "support/byte_fixtures.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "support/wasteful_reader.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using qm::test::FillPattern;
using qm::test::MakeThumbnailView;

// Runs the on-demand reading of pictures, with PaintPass standing in for the paint that normally
// asks for them. A request waits, runs and leaves its picture in the view, and it moves between
// these states under the view's lock, so the tests wait until both job lists are empty before they
// look. The fixture writes one 12 x 9 bitmap, and grids of 20-pixel cells name that file or copies
// of it. With a pool size of 0 the reading is done inside the call that asks for it. Tests of
// change callbacks also serve the interface queue, through which a view with a window gets the
// news.
constexpr int32_t kPictureWidth = 12;
constexpr int32_t kPictureHeight = 9;

// Waits until the view's loader has nothing queued and nothing running. Loads of these tiny files end at once;
// the deadline only keeps a broken loader from hanging the suite.
// A view without a window is laid out by hand: Columns to a row.
void LayOut(TCorvaneMView& View, int32_t Columns)
{
    View.SetGridWidth(Columns);
    // The columns have to be set first, because the cell positions, and with them what counts as
    // visible, are worked out here.
    View.UpdateCoords();
}

// Polls both job lists and gives false after 30 seconds, which the callers turn into a failed
// test. The caller must not hold the view's lock, because the loader needs it to get on.
bool WaitForLoader(TCorvaneMView& View)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        {
            // Both lists at one moment: a request moves from one to the other under the lock.
            const auto lock = View.LockView();
            if (View.GetJobsRunning() == 0 && View.GetJobsWaiting() == 0)
                return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The lock has gone out of scope by now, so the loader can take it between two looks.
        std::this_thread::yield();
    }
}

bool IsColour(TRGB Pixel, uint8_t R, uint8_t G, uint8_t B)
{
    return Pixel.r == R && Pixel.g == G && Pixel.b == B;
}

bool HasPicture(TCorvaneMView& View, int32_t idx)
{
    // A worker may be storing this very picture, so the width is read under the lock; 0 means
    // there is no picture.
    const auto lock = View.LockView();
    return View.GetImageWidth(idx) > 0;
}

// Gives each test its own scratch folder with one small bitmap, and builds grids whose images name
// files there. Copies have to exist before a grid names them, so a test that needs distinct files
// sets FCopies and calls MakeCopies before MakeGrid.
class ThumbnailLoader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TCVBitmap picture(kPictureWidth, kPictureHeight, cv24RGB);
        FillPattern(picture, 3);
        // The component is declared after the bitmap it is given and so is destroyed before it.
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetAttachedCVBitmap(&picture);
        io->SaveToFile(File(0));
        // The grids read this file, so nothing after a failed save would mean anything.
        ASSERT_FALSE(io->GetAborting());
    }

    // The n-th copy of the one small picture.
    std::string File(int32_t n) const { return FFolder.Prefix() + "p" + std::to_string(n) + ".bmp"; }
    std::string Missing() const { return FFolder.Prefix() + "missing.bmp"; }

    void MakeCopies(int32_t Count) const
    {
        // Copy 0 is the file from SetUp. copy_file fails when its target exists, so the loop
        // starts at 1 and a test may call this only once.
        for (int32_t n = 1; n < Count; ++n)
            std::filesystem::copy_file(File(0), File(n));
    }

    // A view Columns cells wide and Rows cells high (cells 20 x 20, borders 4) holding Count on-demand files.
    TComponentPtr<TCorvaneMView> MakeGrid(int32_t Count, int32_t Columns, int32_t Rows)
    {
        auto view = MakeThumbnailView();
        view->SetThumbWidth(20);
        view->SetThumbHeight(20);
        // Three columns and one row give 76 x 28, with no room for part of another cell.
        view->SetBounds(0, 0, 4 + Columns * 24, 4 + Rows * 24);
        // Images past the number of copies all name copy 0, so a grid can be large without a file
        // for each image.
        for (int32_t i = 0; i < Count; ++i)
            view->SetImageFileName(view->AppendImage(), i < FCopies ? File(i) : File(0));
        // The selected image is read synchronously, so a selection left over from appending would
        // bypass the loader.
        view->Deselect();
        LayOut(*view, Columns);
        return view;
    }

    // What a paint pass does for loading: every visible image without a picture is fetched, then look-ahead and
    // release run over the visible range.
    static void PaintPass(TCorvaneMView& View)
    {
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t i = 0; i < View.GetImageCount(); ++i) {
            if (!View.IsVisible(i))
                continue;
            // The first visible index is kept from the first hit, while the last one moves on with
            // each hit.
            first = first < 0 ? i : first;
            last = i;
            if (!HasPicture(View, i))
                View.FetchImageForDrawing(i);
        }
        // When nothing is visible both indices are still -1, and the call is made all the same.
        View.LookAheadAndRelease(first, last);
    }

    qm::test::TScratchFolder FFolder;
    // The number of distinct files MakeGrid may name, from File(0) to File(FCopies - 1). Setting
    // it creates no files.
    int32_t FCopies = 1;
};

TEST_F(ThumbnailLoader, WithoutLoadsEveryVisibleImageIsReadDuringThePaint)
{
    auto view = MakeGrid(6, 3, 1);
    // Without loads each fetch reads its file before it returns, so this test needs no waiting.
    // One row of three cells is shown, hence pictures for 0 to 2 only.
    view->SetThreadPoolSize(0);
    PaintPass(*view);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(HasPicture(*view, i), i < 3) << i;
    EXPECT_EQ(view->GetJobsRunning(), 0);
    EXPECT_EQ(view->GetImageOriginalWidth(0), kPictureWidth);
}

TEST_F(ThumbnailLoader, TheLoaderThreadStoresPicturesWithTheirParameters)
{
    auto view = MakeGrid(6, 3, 1);
    // Pictures are now stored reduced to the cell, while their original size can still be asked
    // for.
    view->SetStoreType(cvtThumb);
    view->SetThumbWidth(6);
    view->SetThumbHeight(6);
    // The new cell size moves the cells, so they are laid out again before anything is requested.
    LayOut(*view, 3);
    EXPECT_TRUE(view->ObtainImageThreaded(1));
    ASSERT_TRUE(WaitForLoader(*view));
    EXPECT_EQ(view->GetImageWidth(1), 6) << "reduced to the cell";
    // Halving 12 x 9 to fit a cell 6 wide gives 6 x 4.5, and the height is cut to 4.
    EXPECT_EQ(view->GetImageHeight(1), 4);
    EXPECT_EQ(view->GetImageOriginalWidth(1), kPictureWidth);
    EXPECT_EQ(view->GetImageOriginalHeight(1), kPictureHeight);
    EXPECT_EQ(view->GetCorvaneMIO()->GetParams(1)->FileType, ioBMP);
    EXPECT_EQ(view->GetImageWidth(0), 0) << "only what was asked for is read";
}

TEST_F(ThumbnailLoader, TheSelectedImageIsReadSynchronously)
{
    auto view = MakeGrid(3, 3, 1);
    // The pool size is left alone here, so it is the selection that makes the fetch immediate.
    view->SetSelectedItem(2);
    EXPECT_TRUE(view->FetchImageForDrawing(2));
    EXPECT_TRUE(HasPicture(*view, 2)) << "there at once";
    EXPECT_EQ(view->GetJobsWaiting() + view->GetJobsRunning(), 0);
}

TEST_F(ThumbnailLoader, PicturesByIDAreAskedForOnTheSpotUntilSupplied)
{
    auto view = MakeGrid(0, 3, 1);
    for (int32_t i = 0; i < 2; ++i)
        view->SetImageID(view->AppendImage(), 40 + i);
    view->Deselect();
    LayOut(*view, 3);
    TBitmap supplied;
    supplied.SetPixelFormat(pf24bit);
    supplied.SetSize(7, 5);
    std::vector<int32_t> asked;
    bool supply = false;
    view->OnImageIDRequest = [&](TObject*, int32_t ID, TBitmap*& Bitmap) {
        asked.push_back(ID);
        // One local bitmap answers both IDs, so it still belongs to the test after the view has
        // received it.
        Bitmap = supply ? &supplied : nullptr;
    };
    EXPECT_TRUE(view->IsOnDemand(0));
    EXPECT_FALSE(view->ObtainImageThreaded(0)) << "never a job for the loader thread";
    EXPECT_EQ(view->GetJobsWaiting() + view->GetJobsRunning(), 0);

    // Each pass asks once for every visible image that has no picture, so an ID left unanswered
    // comes up again in the next pass.
    PaintPass(*view);
    EXPECT_EQ(asked, (std::vector<int32_t>{40, 41}));
    EXPECT_FALSE(HasPicture(*view, 0)) << "nil stores nothing";
    supply = true;
    PaintPass(*view);
    EXPECT_EQ(asked, (std::vector<int32_t>{40, 41, 40, 41})) << "asked again at the next drawing";
    EXPECT_EQ(view->GetImageWidth(0), 7);
    EXPECT_EQ(view->GetImageOriginalWidth(1), 7);

    // The other event supplies the library's own bitmap.
    auto other = MakeGrid(0, 3, 1);
    other->SetImageID(other->AppendImage(), 5);
    TCVBitmap own(3, 4, cv24RGB);
    other->OnImageIDRequestEx = [&](TObject*, int32_t ID, TCVBitmap*& Bitmap) { Bitmap = ID == 5 ? &own : nullptr; };
    // This reads the image whether or not it is visible, so the grid needs no new layout after the
    // append.
    EXPECT_TRUE(other->ObtainImageNow(0));
    EXPECT_EQ(other->GetImageHeight(0), 4);
}

TEST_F(ThumbnailLoader, AGifFrameIsReadOnItsFilesOwnComponentWithItsDelay)
{
    // Five frames of one colour each, red, lime, blue, white and black, shown 70 ms each.
    const std::string gif = FFolder.Prefix() + "anim.gif";
    // The channels are listed blue first, so {0, 0, 255} is red.
    const TRGB colours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {0, 0, 0}};
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    for (int32_t n = 0; n < 5; ++n) {
        TCVBitmap frame(8, 6, cv24RGB);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x)
                *frame.GetPPixels_cv24RGB(x, y) = colours[n];
        TIOParamsVals params(nullptr);
        // GIF counts delays in hundredths of a second, so 7 is 70 ms.
        params.GIF_DelayTime = 7;
        params.SetImageIndex(n);
        TProgressRec progress;
        // The first frame creates the file. The others are inserted at their index, and the
        // insertion returns the new number of frames, n + 1.
        if (n == 0) {
            io->SetAttachedCVBitmap(&frame);
            io->Params().GIF_DelayTime = 7;
            io->SaveToFile(gif);
            // The frame dies at the end of this round while the component lives on, so it is
            // detached here to leave no dangling pointer.
            io->SetAttachedCVBitmap(nullptr);
        } else {
            ASSERT_EQ(_InsertGIFIm(gif, frame, params, progress), n + 1);
        }
    }
    auto view = MakeGrid(0, 3, 1);
    // The number after the colons is the frame, counted from 0. "::x" has no number and reads as
    // frame 0.
    view->SetImageFileName(view->AppendImage(), gif + "::3");
    view->SetImageFileName(view->AppendImage(), gif + "::1");
    view->SetImageFileName(view->AppendImage(), gif + "::x");
    view->Deselect();
    EXPECT_FALSE(view->ObtainImageThreaded(0)) << "frames are never queued";
    // The order matters for the check below: "::x" is fetched last, which leaves the file's
    // component at frame 0.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(view->FetchImageForDrawing(i)) << i;
    int32_t frame = -1;
    // This splits the name into file and frame and hands back the file's component without reading
    // frame 4, so the component's own index is still that of the last fetch.
    TCorvaneIO* kept = view->GetOnDemandIO(gif + "::4", frame);
    EXPECT_EQ(frame, 4);
    EXPECT_EQ(kept->Params().FileName, gif) << "one component for the file, still named after it";
    EXPECT_EQ(kept->Params().GetImageIndex(), 0) << "the last frame read was the one after \"::x\"";
    EXPECT_EQ(view->GetImageDelayTime(0), 70) << "GIF delay x 10";
    EXPECT_EQ(view->GetCorvaneMIO()->GetParams(0)->GetImageIndex(), 3);
    TCVBitmap blue;
    view->CopyToCVBitmap(0, &blue);
    ASSERT_EQ(blue.GetWidth(), 8);
    EXPECT_TRUE(IsColour(blue.GetPixels(2, 2), 255, 255, 255)) << "frame 3 is the white one";
    TCVBitmap lime;
    view->CopyToCVBitmap(1, &lime);
    EXPECT_TRUE(IsColour(lime.GetPixels(2, 2), 0, 255, 0));
}

TEST_F(ThumbnailLoader, UnreadablePicturesGetThePlaceholderInEitherPath)
{
    // A metafile name whose file is no metafile: the import fails like any other load.
    const std::string damagedMetafile = FFolder.Prefix() + "drawing.emf";
    std::filesystem::copy_file(File(0), damagedMetafile);
    // A reader that allocates a gigabyte without weighing it: the load's budget stops it, on the loader's worker
    // as on the view's own thread.
    const qm::test::TWastefulFormat wastefulFormat;
    const std::string wasteful = FFolder.Prefix() + "wasteful." + qm::test::kWastefulExtension;
    qm::test::WriteFileBytes(wasteful, qm::test::TWastefulFormat::FileBytes());
    // Pool 0 reads on the calling thread and pool 5 through the loader; both have to end in the
    // same placeholder.
    for (const int32_t pool : {0, 5}) {
        SCOPED_TRACE(pool);
        auto view = MakeGrid(0, 4, 1);
        view->SetThreadPoolSize(pool);
        view->SetImageFileName(view->AppendImage(), Missing());
        view->SetImageFileName(view->AppendImage(), damagedMetafile);
        // No such file is written, so this load fails on a name that also carries a frame number.
        view->SetImageFileName(view->AppendImage(), FFolder.Prefix() + "clip.avi::12");
        view->SetImageFileName(view->AppendImage(), wasteful);
        view->Deselect();
        LayOut(*view, 4);
        // With icons off the question mark is drawn at the cell's 20 pixels; a file icon would be
        // stored 32 wide.
        view->SetIconForWrongImages(false);
        std::vector<int32_t> wrong;
        // With loads allowed this can run on a worker, so the list is read only after the loader
        // has come to rest.
        view->OnWrongImage = [&](TObject*, TCVBitmap*, int32_t idx, bool&) { wrong.push_back(idx); };
        PaintPass(*view);
        ASSERT_TRUE(WaitForLoader(*view));
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(view->GetImageWidth(i), 20) << i << ": the question mark fills the cell";
            // The loads may finish in any order, so the list is searched for each index and not
            // compared as a whole.
            EXPECT_NE(std::find(wrong.begin(), wrong.end(), i), wrong.end()) << i;
        }
    }
}

TEST_F(ThumbnailLoader, MetafilesAreRenderedAtTheThumbnailWidthInEitherPath)
{
    // The kept drawing of 200 x 150 pixels, its red rectangle over (20, 30)-(80, 70).
    const std::string wmf = FFolder.Prefix() + "drawing.wmf";
    std::filesystem::copy_file(qm::test::TestDataDir() + "/metafile/shapes.wmf", wmf);
    for (const int32_t pool : {0, 5}) {
        SCOPED_TRACE(pool);
        auto view = MakeGrid(0, 3, 1);
        view->SetThreadPoolSize(pool);
        view->SetImageFileName(view->AppendImage(), wmf);
        view->Deselect();
        LayOut(*view, 3);
        std::vector<int32_t> wrong;
        view->OnWrongImage = [&](TObject*, TCVBitmap*, int32_t idx, bool&) { wrong.push_back(idx); };
        PaintPass(*view);
        ASSERT_TRUE(WaitForLoader(*view));
        EXPECT_TRUE(wrong.empty());
        TCVBitmap thumbnail;
        view->CopyToCVBitmap(0, &thumbnail);
        ASSERT_EQ(thumbnail.GetWidth(), 20);
        // A width of 20 reduces 200 x 150 by ten to 20 x 15. Pixel (5, 5) then stands for about
        // (50, 50) in the drawing, inside the red rectangle.
        EXPECT_EQ(thumbnail.GetHeight(), 15);
        EXPECT_TRUE(IsColour(thumbnail.GetPixels(5, 5), 255, 0, 0));
    }
}

TEST_F(ThumbnailLoader, ACancelledLoadDrawsTheQuestionMarkWithoutARecord)
{
    auto view = MakeGrid(1, 3, 1);
    std::vector<int32_t> wrong;
    view->OnWrongImage = [&](TObject*, TCVBitmap*, int32_t idx, bool&) { wrong.push_back(idx); };
    for (const bool icon : {true, false}) {
        view->SetIconForWrongImages(icon);
        TCVBitmap placeholder;
        // Index -2 marks a cancelled load that has no image record. There is no file to take an
        // icon from, so both settings give the question mark at the cell's size.
        view->DoWrongImage(&placeholder, -2);
        EXPECT_EQ(placeholder.GetWidth(), 20) << "no file name to take an icon from";
        EXPECT_TRUE(IsColour(placeholder.GetPixels(0, 0), 255, 255, 255));
    }
    EXPECT_EQ(wrong, (std::vector<int32_t>{-2, -2})) << "the application is asked first";
}

TEST_F(ThumbnailLoader, ALoadScrolledAwayIsCancelledAndItsResultDropped)
{
    // A damaged file: the load ends with the placeholder, drawn by the application on the load's worker while
    // the view is locked; scrolling away at that moment cancels the load.
    const std::string damaged = FFolder.Prefix() + "damaged.bmp";
    std::filesystem::copy_file(File(0), damaged);
    // The pixels alone take 12 x 9 x 3 = 324 bytes, so a file of 60 bytes cannot be read to the
    // end.
    std::filesystem::resize_file(damaged, 60);
    auto view = MakeGrid(6, 3, 1);
    view->SetImageFileName(1, damaged);
    std::vector<int32_t> wrong;
    bool scrollAway = true;
    view->OnWrongImage = [&](TObject*, TCVBitmap*, int32_t idx, bool&) {
        wrong.push_back(idx);
        // Scrolling happens inside the load, before its result is stored. This fixes the moment of
        // the cancellation, which scrolling from the test's own thread would leave to chance.
        if (scrollAway) {
            view->SetViewY(200);
            view->DropFinishedLoads();
        }
    };
    ASSERT_TRUE(view->ObtainImageThreaded(1));
    ASSERT_TRUE(WaitForLoader(*view));
    EXPECT_EQ(wrong, (std::vector<int32_t>{1}));
    EXPECT_FALSE(HasPicture(*view, 1)) << "the cancelled result is dropped";

    // The loader is at rest, so no worker is reading the flag while it changes. From here on the
    // handler only records the index.
    scrollAway = false;
    view->SetViewY(0);
    PaintPass(*view);
    ASSERT_TRUE(WaitForLoader(*view));
    EXPECT_EQ(view->GetImageWidth(1), 32) << "asked for again when visible, the file icon is stored";
}

TEST_F(ThumbnailLoader, AbortingAndClearingForgetRequests)
{
    auto view = MakeGrid(6, 3, 1);
    view->AbortImageLoading(4);
    EXPECT_EQ(view->GetJobsWaiting() + view->GetJobsRunning(), 0) << "nothing to abort changes nothing";
    view->ClearThreadsAndRequests();
    EXPECT_EQ(view->GetJobsRunning(), 0);
    {
        // While the test holds the lock no request can start, so the counts are exact: two
        // waiting, then one after image 0 is aborted.
        const auto lock = view->LockView();
        view->ObtainImageThreaded(0);
        view->ObtainImageThreaded(2);
        EXPECT_EQ(view->GetJobsWaiting(), 2) << "the loader thread waits for the lock";
        view->AbortImageLoading(0);
        EXPECT_EQ(view->GetJobsWaiting(), 1);
    }
    // Once the lock is free, image 2 may still be waiting or may already be running, and clearing
    // has to deal with either.
    view->ClearThreadsAndRequests();
    ASSERT_TRUE(WaitForLoader(*view));
    EXPECT_FALSE(HasPicture(*view, 0));
}

TEST_F(ThumbnailLoader, ImagesInsertedOrDeletedMeanwhileKeepTheirRequests)
{
    auto view = MakeGrid(6, 6, 1);
    {
        // The lock keeps the request waiting while the indices shift under it. Image 3 becomes 4
        // with the first insertion, 3 again when index 1 is deleted, and 4 with the second
        // insertion.
        const auto lock = view->LockView();
        view->ObtainImageThreaded(3);
        view->InsertImageEx(0);
        view->DeleteImageNU(1);
        view->InsertImageEx(0);
        // Seven images now share one row. Index 4 starts at 4 + 4 x 24 = 100 in a view 148 wide,
        // so it is visible and its load is still wanted.
        LayOut(*view, 7);
    }
    ASSERT_TRUE(WaitForLoader(*view));
    for (int32_t i = 0; i < view->GetImageCount(); ++i)
        EXPECT_EQ(HasPicture(*view, i), i == 4) << i << ": the picture of the image once at 3";
}

TEST_F(ThumbnailLoader, EveryFinishedLoadWakesTheLoaderThreadAtOnce)
{
    // One load at a time and a pause between passes longer than the test's deadline: the next file can only
    // start because the finished one woke the loader thread.
    FCopies = 12;
    MakeCopies(FCopies);
    // Four columns and three rows show all twelve images, so a single pass requests every file.
    auto view = MakeGrid(12, 4, 3);
    view->SetThreadPoolSize(1);
    view->SetLoaderPoll(std::chrono::hours(1));
    PaintPass(*view);
    ASSERT_TRUE(WaitForLoader(*view)) << "the loader thread slept through a finished load";
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(view->GetImageOriginalWidth(i), kPictureWidth) << i;
}

TEST_F(ThumbnailLoader, LookAheadQueuesTheNextImages)
{
    auto view = MakeGrid(10, 3, 1);
    // Images 0 to 2 are visible and the four after them are queued ahead, so 0 to 6 get pictures.
    view->SetLookAheadCount(4);
    PaintPass(*view);
    ASSERT_TRUE(WaitForLoader(*view));
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(HasPicture(*view, i), i < 7) << i;
}

TEST_F(ThumbnailLoader, FarPicturesReadOnDemandAreReleased)
{
    auto view = MakeGrid(120, 10, 1);
    view->SetThreadPoolSize(0);
    // Every picture is read, visible or not, so that there is something to release far from the
    // range given below.
    for (int32_t i = 0; i < 120; ++i)
        view->ObtainImageNow(i);
    // This image gets index 120, well outside the range kept below, so distance alone would have
    // released it.
    const int32_t own = view->AppendImage2(4, 4, cv24RGB);
    view->Deselect();
    view->SetKeepMargin(-1);
    view->LookAheadAndRelease(80, 89);
    EXPECT_TRUE(HasPicture(*view, 0)) << "-1 never releases";
    // Fifteen images on either side of 80 to 89 are kept, that is 65 to 104.
    view->SetKeepMargin(15);
    view->LookAheadAndRelease(80, 89);
    for (int32_t i = 0; i < 120; ++i)
        EXPECT_EQ(HasPicture(*view, i), i >= 65 && i <= 104) << i;
    EXPECT_TRUE(HasPicture(*view, own)) << "a picture that was not read on demand stays";
    view->ObtainImageNow(10);
    // Counted from -1, the margin of 15 reaches up to index 14, so 10 stays and 100 goes.
    view->LookAheadAndRelease(-1, -1);
    EXPECT_TRUE(HasPicture(*view, 10)) << "with nothing visible, the first visible index counts as -1";
    EXPECT_FALSE(HasPicture(*view, 100));
}

TEST_F(ThumbnailLoader, ScrollingFiveHundredFilesKeepsTheLimitAndReleasesFarPictures)
{
    FCopies = 500;
    MakeCopies(FCopies);
    auto view = MakeGrid(500, 5, 2);
    view->SetIconForWrongImages(false);
    int32_t cancelled = 0;
    // A cancelled load reports index -2. How many there are depends on timing, so the number is
    // only recorded and never checked.
    view->OnWrongImage = [&](TObject*, TCVBitmap*, int32_t idx, bool&) { cancelled += idx == -2; };
    // The 500 images make 100 rows, of which two are shown, so the last step puts rows 98 and 99
    // in view.
    for (int32_t y = 0; y <= 98 * 24; y += 24) {
        view->SetViewY(y);
        PaintPass(*view);
        EXPECT_LE(view->GetJobsRunning(), 5) << y;
    }
    ASSERT_TRUE(WaitForLoader(*view));
    // The first wait ends the loads begun while scrolling. Another pass then fetches visible
    // images whose loads were dropped and releases pictures that arrived too far away.
    PaintPass(*view);
    ASSERT_TRUE(WaitForLoader(*view));
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t i = 0; i < 500; ++i)
        if (view->IsVisible(i)) {
            first = first < 0 ? i : first;
            last = i;
        }
    ASSERT_GE(first, 0);
    for (int32_t i = 0; i < 500; ++i) {
        const bool visible = i >= first && i <= last;
        // Images within 15 of the visible range may or may not have a picture, depending on which
        // loads got through, so nothing is claimed about them.
        const bool far = i < first - 15 || i > last + 15;
        if (visible) {
            EXPECT_TRUE(HasPicture(*view, i)) << i;
        }
        if (far) {
            EXPECT_FALSE(HasPicture(*view, i)) << i << ": released or never stored";
        }
        if (HasPicture(*view, i)) {
            // A placeholder would be 20 wide, like the cell, so a width of 12 tells a real picture
            // from it.
            EXPECT_EQ(view->GetImageWidth(i), kPictureWidth) << i << ": no placeholder of a cancelled load";
        }
    }
    RecordProperty("cancelled", cancelled);
}

// Serves the interface thread's queue until Done holds, as the application's loop would meanwhile; false when the
// deadline passes first.
template <class Condition>
bool PumpUntil(Condition Done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Application()->ProcessMessages();
        std::this_thread::yield();
    }
    return true;
}

// Counts the view's bitmap-change callbacks by the thread they run on, while it lives.
class TChangeThreads
{
public:
    explicit TChangeThreads(TCorvaneMView& View)
        : FView(View), FHandle(View.RegisterBitmapChangeEvent(
                           [this](TObject*, bool) { ++(std::this_thread::get_id() == FInterface ? Here : Elsewhere); }))
    {
    }
    // The callback holds this object's address, so it is removed before the object goes. The
    // counter must not outlive the view.
    ~TChangeThreads() { FView.RemoveBitmapChangeEvent(FHandle); }
    // A copy would remove the same handle a second time, while the callback would go on counting
    // in the original.
    TChangeThreads(const TChangeThreads&) = delete;
    TChangeThreads& operator=(const TChangeThreads&) = delete;

    // The counters are atomic because a callback on another thread is the very case they have to
    // catch.
    std::atomic<int32_t> Here{0};
    std::atomic<int32_t> Elsewhere{0};

private:
    // Declared before FHandle, whose initialiser registers the callback, so the thread to compare
    // with is set before the first call can come.
    const std::thread::id FInterface = std::this_thread::get_id();
    TCorvaneMView& FView;
    int32_t FHandle;
};

TEST_F(ThumbnailLoader, TheCurrentPictureFromALoaderIsToldOnTheInterfaceThread)
{
    // With a window the news comes through the queue; without one, when the current bitmap is next asked for.
    qm::test::TViewOnForm<TCorvaneMView> windowed(100, 100);
    auto alone = MakeThumbnailView();
    for (TCorvaneMView* view : {&*windowed, alone.get()}) {
        const bool hasWindow = view == &*windowed;
        SCOPED_TRACE(hasWindow);
        view->SetImageFileName(view->AppendImage(), File(0));
        view->SetSelectedItem(0);
        // Counting starts after the selection, so any news the selection itself causes is left
        // out.
        TChangeThreads changes(*view);
        ASSERT_TRUE(view->ObtainImageThreaded(0));
        ASSERT_TRUE(WaitForLoader(*view));
        if (hasWindow)
            ASSERT_TRUE(PumpUntil([&] { return changes.Here > 0; }));
        else
            EXPECT_EQ(changes.Here, 0) << "nothing told before the current bitmap is asked for";
        // For the view without a window this call delivers the pending news, on the thread that
        // asks.
        TCVBitmap* current = view->GetCVBitmap();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->GetWidth(), kPictureWidth);
        EXPECT_GE(changes.Here, 1);
        if (!hasWindow) {
            EXPECT_EQ(changes.Here, 1) << "told once, by asking";
        }
        EXPECT_EQ(changes.Elsewhere, 0);
    }
}

TEST_F(ThumbnailLoader, ResizingWhileTwoHundredPicturesLoadLoadsWhatIsVisibleAtTheEnd)
{
    FCopies = 200;
    MakeCopies(FCopies);
    qm::test::TViewOnForm<TCorvaneMView> view(5 * 24, 3 * 24);
    view->SetThumbWidth(20);
    view->SetThumbHeight(20);
    // As many columns as fit, so each change of width moves the images to other cells while they
    // load.
    view->SetGridWidth(-1);
    view->SetIconForWrongImages(false);
    for (int32_t i = 0; i < FCopies; ++i)
        view->SetImageFileName(view->AppendImage(), File(i));
    view->SetSelectedItem(0);
    TChangeThreads changes(*view);
    // The current image comes from a loader too.
    ASSERT_TRUE(view->ObtainImageThreaded(0));
    // Growing and shrinking while the visible cells load: the loader's checks meet every size on its way.
    const int32_t sizes[][2] = {{300, 300}, {60, 200}, {500, 120}, {90, 90}, {420, 380}, {150, 260}};
    for (int32_t round = 0; round < 4; ++round)
        for (const auto& size : sizes) {
            // Painting requests what is visible at the old size, and the new bounds then change
            // what is visible while those loads may still run. Serving the queue lets news of the
            // current picture through in between.
            qm::test::PaintAll(*view);
            view->SetBounds(0, 0, size[0], size[1]);
            Application()->ProcessMessages();
        }
    const auto settled = [&] {
        // The lock keeps a request from moving from one list to the other between the two counts.
        const auto lock = view->LockView();
        return view->GetJobsRunning() == 0 && view->GetJobsWaiting() == 0;
    };
    ASSERT_TRUE(PumpUntil(settled));
    // The last size of the loop may show images that were not visible at any earlier paint, so
    // they are requested now and waited for.
    qm::test::PaintAll(*view);
    ASSERT_TRUE(PumpUntil(settled));
    int32_t visible = 0;
    for (int32_t i = 0; i < FCopies; ++i)
        if (view->IsVisible(i)) {
            ++visible;
            // The picture or, when it was released, its cached thumbnail.
            EXPECT_EQ(view->GetImageOriginalWidth(i), kPictureWidth) << i << ": read, and no placeholder";
        }
    // About ten rows of five or six cells fit in 150 x 260. The bound makes sure the loop above
    // had images to check.
    EXPECT_GT(visible, 20);
    EXPECT_EQ(changes.Elsewhere, 0) << "the listeners run on the interface thread only";
}

TEST_F(ThumbnailLoader, DestroyingTheViewStopsRunningLoads)
{
    FCopies = 500;
    MakeCopies(FCopies);
    for (const int32_t pool : {1, 5}) {
        // Twenty-five columns and twenty rows show all 500 images, so the pass leaves far more
        // requests than either pool can run at once.
        auto view = MakeGrid(500, 25, 20);
        view->SetThreadPoolSize(pool);
        PaintPass(*view);
        // The destruction below proves something only if there is unfinished work at that moment.
        EXPECT_GT(view->GetJobsWaiting() + view->GetJobsRunning(), 0);
        view.reset(); // with loads running and waiting: nothing may leak or outlive the view
    }
}

} // namespace

// The thumbnail view's painting: the window against the back buffer on every screen path, the paint pass that
// fetches missing pictures, tells of its progress and of every thumbnail being shown, removes unreadable images,
// and the paint lock.
#include "platform/gfx/bitmap.h"
#include "support/bmp_picture.h"
#include "support/scratch_folder.h"
#include "tests/view/thumbnails/thumbnail_test_support.h"
#include "view/common/view_unit.h"
#include "view/thumbnails/thumbnail_view.h"
#include "view/view_fixture.h"
#include "view/view_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

namespace {

using qm::test::Pixel24;
using TThumbsOnForm = qm::test::TViewOnForm<TCorvaneMView>;

// Sets the screen depth the view paints for, and puts the real one back.
class TScreenDepth
{
public:
    // The depth and session flag are saved in the initialiser list, before the body overwrites
    // them. The session is set to local, so the path chosen depends on the depth alone.
    explicit TScreenDepth(int32_t Bits)
        : FBits(qm::ViewUnit().ScreenBitsPerPixel), FRemote(qm::ViewUnit().RemoteSession)
    {
        qm::SetViewUnitScreen(Bits, false);
    }
    ~TScreenDepth() { qm::SetViewUnitScreen(FBits, FRemote); }
    TScreenDepth(const TScreenDepth&) = delete;
    TScreenDepth& operator=(const TScreenDepth&) = delete;

private:
    int32_t FBits;
    bool FRemote;
};

// The first client point where the window's surface differs from the back buffer, or (-1, -1).
TPoint SurfaceDiffersFromBackBuffer(TCorvaneMView& v)
{
    TBitmap& surface = *v.GetSurface();
    TBitmap& buffer = *v.GetBackBuffer();
    // A size mismatch has its own result, so a failure tells a buffer never painted or not resized
    // from a wrong pixel, and the loops below stay inside both bitmaps.
    if (buffer.GetWidth() != v.GetClientWidth() || buffer.GetHeight() != v.GetClientHeight())
        return {-2, -2};
    for (int32_t y = 0; y < buffer.GetHeight(); ++y)
        for (int32_t x = 0; x < buffer.GetWidth(); ++x) {
            // The surface may have another pixel format than the buffer, so its pixel is decoded
            // to channels before comparing.
            const TRGBQuad s = qm::DecodeTBitmapPixel(surface.ScanLine(y), x, surface.GetPixelFormat(), nullptr);
            const TColor b = Pixel24(buffer, x, y);
            // A TColor keeps red in the low byte, green above it and blue in bits 16 to 23:
            // 0x2040C0 is blue 0x20, green 0x40, red 0xC0.
            if (static_cast<TColor>(s.rgbBlue) << 16 != (b & 0xFF0000) ||
                static_cast<TColor>(s.rgbGreen) << 8 != (b & 0x00FF00) || s.rgbRed != (b & 0xFF))
                return {x, y};
        }
    return {-1, -1};
}

TEST(ThumbnailPaint, TheWindowShowsTheBackBufferOnEveryScreenPath)
{
    for (const int32_t bits : {32, 16, 8}) {
        // Set before the form exists, so that the view is created and painted at this depth
        // throughout.
        const TScreenDepth screen(bits);
        TThumbsOnForm v(250, 180);
        qm::test::AppendSolidImages(*v, 7, 60, 40, {0x2040C0, 0x30A050, 0xC08010});
        v->GetImageBottomText(2)->SetCaption(u"caption");
        v->SetSelectedItem(1);
        qm::test::PaintAll(*v);
        EXPECT_EQ(SurfaceDiffersFromBackBuffer(*v), (TPoint{-1, -1})) << bits << " bits";
        // Without this check the three depths could all take one path and the comparison above
        // would still pass.
        EXPECT_EQ(v->GetLastScreenCopy(), qm::ChooseScreenCopy(bits, false, false)) << bits << " bits";
        EXPECT_EQ(Pixel24(*v->GetBackBuffer(), 4 + 50, 4 + 50), 0x2040C0) << "the first cell's picture";

        v->SetViewX(60);
        qm::test::PaintAll(*v);
        EXPECT_EQ(SurfaceDiffersFromBackBuffer(*v), (TPoint{-1, -1})) << bits << " bits, scrolled";
        // Cells repeat every 104 pixels, so the second cell's centre is at 158, and scrolling by
        // 60 brings it to 98.
        EXPECT_EQ(Pixel24(*v->GetBackBuffer(), 4 + 50 - 60 + 104, 4 + 50), 0x30A050) << "the second cell moved left";
    }
}

TEST(ThumbnailPaint, MessagesThatRepaintOrLayOutAgain)
{
    TThumbsOnForm v(420, 250);
    // Lets the column count follow the client width, which the resize at the end depends on.
    v->SetGridWidth(-1);
    qm::test::AppendSolidImages(*v, 6, 60, 40, {0x2040C0});
    int32_t passes = 0;
    // Each finished pass reports 100 percent once, so this counts whole passes and not single
    // thumbnails.
    v->OnDrawProgress = [&](TObject*, int32_t per, int32_t) { passes += per == 100 ? 1 : 0; };
    qm::test::PaintAll(*v);
    ASSERT_EQ(passes, 1);
    for (const uint32_t message : {WM_SETFOCUS, WM_KILLFOCUS, WM_PALETTECHANGED}) {
        v->Perform(message, 0, 0);
        v->Perform(WM_PAINT, 0, 0);
    }
    // One pass from the first paint and one for each of the three messages.
    EXPECT_EQ(passes, 4) << "focus and palette changes repaint";
    EXPECT_EQ(v->Perform(WM_ERASEBKGND, 0, 0), 0);

    EXPECT_EQ(v->GetImageRow(4), 1) << "four columns fit 420 pixels";
    EXPECT_EQ(v->GetImageCol(4), 0);
    // Four columns need 4 + 4 * 104 = 420 pixels and three need 316. The frame is added because
    // SetBounds takes the outer size. Image 4 then moves from column 0 to column 1 of the second
    // row.
    v->SetBounds(0, 0, 316 + qm::test::kViewFrame, 250 + qm::test::kViewFrame);
    EXPECT_EQ(v->GetImageRow(4), 1) << "three columns fit 316 pixels";
    EXPECT_EQ(v->GetImageCol(4), 1);
}

TEST(ThumbnailPaint, ThePaintLockKeepsTheWindowAsItIs)
{
    TThumbsOnForm v(250, 180);
    qm::test::AppendSolidImages(*v, 2, 60, 40, {0x2040C0});
    v->LockPaint();
    qm::test::PaintAll(*v);
    // The view has not been painted before the lock, so its back buffer still has no size.
    EXPECT_EQ(v->GetBackBuffer()->GetWidth(), 0) << "nothing is painted under the lock";
    qm::test::AppendSolidImages(*v, 1, 60, 40, {0x2040C0});
    EXPECT_EQ(v->GetGridExtentX(), 2 * 104 + 4) << "nor laid out";
    // Locks nest: UnLockPaint returns how many are still held, and the layout stays at two images
    // until that reaches 0.
    v->LockPaint();
    EXPECT_EQ(v->UnLockPaint(), 1) << "one lock is still held";
    EXPECT_EQ(v->GetGridExtentX(), 2 * 104 + 4);
    EXPECT_EQ(v->UnLockPaint(), 0);
    EXPECT_EQ(v->GetGridExtentX(), 3 * 104 + 4) << "the last unlock refreshes";
    qm::test::PaintAll(*v);
    EXPECT_EQ(v->GetBackBuffer()->GetWidth(), v->GetClientWidth());
}

TEST(ThumbnailPaint, AllDisplayedFiresOnceWhenTheLastMissingThumbnailArrives)
{
    TThumbsOnForm v(250, 180);
    qm::test::AppendSolidImages(*v, 1, 60, 40, {0x2040C0});
    // Image 1's picture is supplied by the application under an ID: the paint pass cannot read it.
    const int32_t supplied = v->AppendImage();
    v->SetImageID(supplied, 7);
    int32_t fired = 0;
    v->OnAllDisplayed = [&](TObject*) { ++fired; };
    std::vector<std::pair<int32_t, int32_t>> progress;
    v->OnDrawProgress = [&](TObject*, int32_t per, int32_t idx) { progress.emplace_back(per, idx); };

    qm::test::PaintAll(*v);
    EXPECT_FALSE(v->GetAllDisplayed());
    EXPECT_EQ(fired, 0);
    // The percentage is taken before each image, 0 of 2 and then 1 of 2, and a closing call
    // reports 100 with index 0. The missing picture does not stop the pass from completing.
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {50, 1}, {100, 0}}));

    TCVBitmap picture;
    qm::test::FillSolid(picture, 30, 30, 0x00FF00);
    // Supplying the picture raises nothing by itself; the event waits for the next pass to find
    // both thumbnails ready.
    v->SetCVBitmap(supplied, &picture);
    qm::test::PaintAll(*v);
    EXPECT_TRUE(v->GetAllDisplayed());
    EXPECT_EQ(fired, 1) << "the pass that finds every thumbnail ready after some were missing";
    qm::test::PaintAll(*v);
    qm::test::PaintAll(*v);
    // Later passes find nothing newly arrived, so the event stays silent.
    EXPECT_EQ(fired, 1) << "and only that one";
}

TEST(ThumbnailPaint, ThePassReadsMissingPicturesAndRemovesUnreadableOnes)
{
    const qm::test::TScratchFolder folder;
    const auto good = folder.Path() / "good.bmp";
    const auto bad = folder.Path() / "bad.bmp";
    qm::test::WriteBmp(good, qm::test::MakeRowPicture(40, 30));
    // Starts with the bitmap signature but has no usable header after it, so the read fails on
    // content and not on a missing file.
    std::ofstream(bad) << "BM not a bitmap";
    for (const bool remove : {false, true}) {
        TThumbsOnForm v(400, 180);
        v->SetRemoveCorrupted(remove);
        // Read during the pass itself: only a failed read made there removes an image.
        v->SetThreadPoolSize(0);
        // Two unreadable files in a row matter for removal: once image 1 is gone the second bad
        // one moves into its place, and a pass that stepped straight on would leave it behind.
        for (const auto& path : {good, bad, bad}) {
            const int32_t idx = v->AppendImage();
            v->SetImageFileName(idx, path.string());
        }
        int32_t fired = 0;
        v->OnAllDisplayed = [&](TObject*) { ++fired; };
        qm::test::PaintAll(*v);
        EXPECT_EQ(v->GetImageCount(), remove ? 1 : 3) << remove;
        EXPECT_EQ(v->GetImageWidth(0), 40) << remove << ": the readable picture was read";
        // The event comes in both modes: a placeholder counts as a thumbnail shown, and a removed
        // image is no longer waited for.
        EXPECT_EQ(fired, 1) << remove;
        // Image 2 exists only when nothing was removed.
        if (!remove) {
            EXPECT_GT(v->GetImageWidth(2), 0) << "an unreadable picture shows its placeholder";
        }
    }
}

} // namespace

// The I/O component's defaults, its attachments (own bitmap, caller's bitmap, class-library bitmap, image control,
// view), what it keeps when they go away, and its refresh, resolution and background rules.
#include "core/base/view_globals.h"
#include "io/io_test_support.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using TIOPtr = TComponentPtr<TTestIO>;

// A new component already owns an empty picture, so it can load without anything being attached.
// Everything that could be attached starts as null, and the parameters and scanner settings point
// back to the component as their owner.
TEST(CorvaneIOState, PublishedDefaults)
{
    TIOPtr io = MakeComponent<TTestIO>(nullptr);
    ASSERT_NE(io->GetCVBitmap(), nullptr);
    EXPECT_TRUE(io->GetCVBitmap()->IsEmpty());
    EXPECT_TRUE(io->GetOwnsBitmap());
    EXPECT_EQ(io->GetBitmap(), nullptr);
    EXPECT_EQ(io->GetAttachedCorvane(), nullptr);
    EXPECT_EQ(io->GetAttachedTImage(), nullptr);
    // Here -1 means that no change callback is registered with a view. Attaching a view turns it
    // into a handle of zero or more.
    EXPECT_EQ(io->GetBitmapChangeHandle(), -1);
    EXPECT_EQ(io->GetReBackground(), 0);
    EXPECT_EQ(io->GetMsgLanguage(), msSystem);
    EXPECT_TRUE(io->GetPreviewsParams().IsEmpty());
    EXPECT_TRUE(io->GetSimplifiedParamsDialogs());
    EXPECT_FALSE(io->GetBackgroundToView());
    EXPECT_FALSE(io->GetStreamHeaders());
    EXPECT_EQ(io->GetDialogsMeasureUnit(), cvduInches);
    EXPECT_FALSE(io->GetAutoAdjustDPI());
    EXPECT_FALSE(io->GetFilteredAdjustDPI());
    EXPECT_FALSE(io->GetAsyncMode());
    EXPECT_EQ(io->GetPrintSubsamplingFilter(), rfFastLinear);
    EXPECT_EQ(io->GetDefaultDitherMethod(), cvThreshold);
    EXPECT_TRUE(io->GetAutoResetPrinter());
    EXPECT_FALSE(io->GetAborting());
    EXPECT_FALSE(io->GetNativePixelFormat());
    EXPECT_TRUE(io->GetProxyAddress().empty());
    EXPECT_EQ(io->Params().GetOwner(), io.get());
    // The resolution starts at the global default, the same value CheckDPI falls back to for
    // unusable readings.
    EXPECT_EQ(io->Params().GetDpiX(), gDefaultDPIX);
    EXPECT_EQ(io->GetThreadsCount(), 0);
    EXPECT_EQ(io->GetTWainParams().GetOwner(), io.get());
    EXPECT_FALSE(io->OnProgress);
    EXPECT_FALSE(io->OnFinishWork);
}

// While a view with its own picture is attached, the component borrows that picture and owns none.
// One callback registered with the view tells it when to look again.
TEST(CorvaneIOAttach, ViewWithItsOwnPictureIsFollowedUntilDetached)
{
    TIOPtr io = MakeComponent<TTestIO>(nullptr);
    TComponentPtr<TIOViewDouble> view = MakeComponent<TIOViewDouble>(nullptr);
    io->SetAttachedCorvane(view.get());
    EXPECT_EQ(io->GetCVBitmap(), view->Picture.get());
    EXPECT_FALSE(io->GetOwnsBitmap());
    EXPECT_EQ(io->GetBitmap(), nullptr);
    EXPECT_EQ(view->CallbackCount(), 1);
    EXPECT_GE(io->GetBitmapChangeHandle(), 0);

    // The view replaces its picture object: the component follows, and takes the view's resolution.
    view->Picture = std::make_unique<TCVBitmap>(2, 2, cv8g);
    view->DPIX = 150;
    view->DPIY = 200;
    // The assignment above has already freed the old picture, so the notification comes before the
    // component is used again. It also carries 150 by 200 into the parameters.
    view->FireBitmapChange(false);
    EXPECT_EQ(io->GetCVBitmap(), view->Picture.get());
    EXPECT_EQ(io->Params().GetDpiX(), 150);
    EXPECT_EQ(io->Params().GetDpiY(), 200);

    // A nil bitmap does not detach a view.
    io->SetAttachedCVBitmap(nullptr);
    io->SetAttachedBitmap(nullptr);
    EXPECT_EQ(io->GetAttachedCorvane(), view.get());
    EXPECT_EQ(io->GetCVBitmap(), view->Picture.get());

    // Detaching takes the callback back and gives the component a new empty picture. The borrowed
    // one must survive, because the view still owns it.
    io->SetAttachedCorvane(nullptr);
    EXPECT_EQ(view->CallbackCount(), 0);
    EXPECT_TRUE(io->GetOwnsBitmap());
    EXPECT_NE(io->GetCVBitmap(), view->Picture.get());
    EXPECT_TRUE(io->GetCVBitmap()->IsEmpty());
    EXPECT_EQ(view->Picture->GetWidth(), 2); // the view's picture is untouched
}

// A view that holds a class-library bitmap has no picture to lend. The component therefore owns a
// picture wrapped around that bitmap, and GetOwnsBitmap is true even though a view is attached.
TEST(CorvaneIOAttach, ViewHoldingAClassLibraryBitmapIsWrappedIntoAnOwnPicture)
{
    TIOPtr io = MakeComponent<TTestIO>(nullptr);
    TComponentPtr<TIOViewDouble> view = MakeComponent<TIOViewDouble>(nullptr);
    view->Legacy = std::make_unique<TBitmap>();
    view->Legacy->SetPixelFormat(pf24bit);
    view->Legacy->SetSize(5, 4);
    io->SetAttachedCorvane(view.get());
    EXPECT_TRUE(io->GetOwnsBitmap());
    EXPECT_EQ(io->GetBitmap(), view->Legacy.get());
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 5);
    // An empty set of formats accepts the picture. The wrapped 24-bit picture also passes a set
    // that names cv24RGB, but a set with cv8g alone is refused.
    EXPECT_TRUE(io->MakeConsistentBitmap({}));
    EXPECT_TRUE(io->MakeConsistentBitmap({cv24RGB, cv8g}));
    EXPECT_FALSE(io->MakeConsistentBitmap({cv8g}));
}

// The view goes away while attached; afterwards the component must hold nothing of it. Loading into the
// component then works on a bitmap of its own (AddressSanitizer reports any use of the freed pictures).
void ExpectOwnPictureAfterViewLeft(TTestIO& io)
{
    EXPECT_EQ(io.GetAttachedCorvane(), nullptr);
    EXPECT_TRUE(io.GetOwnsBitmap());
    EXPECT_EQ(io.GetBitmap(), nullptr);
    // A fatal failure here returns from this helper alone, so the calling loop would still go on
    // with its next combination.
    ASSERT_NE(io.GetCVBitmap(), nullptr);
    EXPECT_TRUE(io.GetCVBitmap()->IsEmpty());
    auto stream = StreamOf(TinyPicture("BM", 3, 2, 9));
    io.LoadFromStream(stream.get());
    EXPECT_FALSE(io.GetAborting());
    EXPECT_EQ(io.GetCVBitmap()->GetWidth(), 3);
}

// Four combinations run: a view with its own picture or with a class-library bitmap, each leaving
// with and without a callback. Both ways of learning about the loss must end in the same state.
TEST(CorvaneIOAttach, DestroyedViewLeavesTheComponentWithANewOwnBitmap)
{
    for (const bool legacy : {false, true}) {
        for (const bool callbacks : {true, false}) {
            SCOPED_TRACE(std::string(legacy ? "class-library bitmap" : "own picture") +
                         (callbacks ? ", told through the callback" : ", told through the free notification"));
            TCodecLog::Get().Reset();
            TIOPtr io = MakeComponent<TTestIO>(nullptr);
            TComponentPtr<TIOViewDouble> view = MakeComponent<TIOViewDouble>(nullptr);
            if (legacy) {
                view->Legacy = std::make_unique<TBitmap>();
                view->Legacy->SetPixelFormat(pf24bit);
                view->Legacy->SetSize(4, 4);
            }
            // With false, the view dies without calling its callbacks, so the component has to
            // learn of it from the free notification. This must be set before the view is
            // destroyed.
            view->NotifyCallbacksOnDestroy = callbacks;
            io->SetAttachedCorvane(view.get());
            // The view owns both Picture and Legacy, so their memory goes with it. Any pointer the
            // component kept would now dangle.
            view.reset();
            ExpectOwnPictureAfterViewLeft(*io);
        }
    }
}

// The bitmap belongs to the image control, and the component wraps a picture around it. When the
// control dies, the wrapper has to be replaced too, not just the pointer to the control.
TEST(CorvaneIOAttach, DestroyedImageControlLeavesTheComponentWithANewOwnBitmap)
{
    TIOPtr io = MakeComponent<TTestIO>(nullptr);
    TComponentPtr<TCVImageHolder> image = MakeComponent<TCVImageHolder>(nullptr);
    image->GetPictureBitmap()->SetPixelFormat(pf24bit);
    image->GetPictureBitmap()->SetSize(6, 2);
    io->SetTImage(image.get());
    EXPECT_EQ(io->GetAttachedTImage(), image.get());
    EXPECT_EQ(io->GetBitmap(), image->GetPictureBitmap());
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 6);
    image.reset();
    EXPECT_EQ(io->GetAttachedTImage(), nullptr);
    EXPECT_EQ(io->GetBitmap(), nullptr);
    EXPECT_TRUE(io->GetOwnsBitmap());
    EXPECT_TRUE(io->GetCVBitmap()->IsEmpty());
    auto stream = StreamOf(TinyPicture("BM", 3, 2, 9));
    io->LoadFromStream(stream.get());
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 3);
}

// The component borrows the caller's picture and never frees it. The picture is a local declared
// after the component, so it is destroyed first, by which time the component no longer points at
// it.
TEST(CorvaneIOAttach, CallersBitmapStaysTheCallersToDetach)
{
    TIOPtr io = MakeComponent<TTestIO>(nullptr);
    TCVBitmap mine(2, 2, cv24RGB);
    io->SetAttachedCVBitmap(&mine);
    EXPECT_EQ(io->GetCVBitmap(), &mine);
    EXPECT_FALSE(io->GetOwnsBitmap());
    auto stream = StreamOf(TinyPicture("BM", 3, 1, 9));
    io->LoadFromStream(stream.get());
    // The load went straight into the caller's object, which grew from 2 to 3 pixels wide.
    EXPECT_EQ(mine.GetWidth(), 3);
    // Attaching a class-library bitmap does not turn the caller's picture into a wrapper.
    TBitmap legacy;
    legacy.SetPixelFormat(pf24bit);
    legacy.SetSize(7, 1);
    io->SetAttachedBitmap(&legacy);
    EXPECT_EQ(mine.GetWidth(), 3);
    // The component moved to a picture of its own, 7 wide like the class-library bitmap, and left
    // the caller's at 3.
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 7);
    EXPECT_TRUE(io->GetOwnsBitmap());
    // Nil with nothing attached leaves the component without a picture; loads then do nothing at all.
    io->SetAttachedCVBitmap(nullptr);
    EXPECT_EQ(io->GetCVBitmap(), nullptr);
    TEventLog events(*io);
    io->LoadFromFile("anything.bmp");
    // A file load without a picture leaves before its finish step. A stream load in the same state
    // does finish, with Aborting set.
    EXPECT_EQ(events.FinishCount(), 0);
}

TEST(CorvaneIOAttach, ClassLibraryBitmapWithoutViewIsMarkedModifiedOnUpdate)
{
    TIOPtr io = MakeComponent<TTestIO>(nullptr);
    TBitmap legacy;
    legacy.SetPixelFormat(pf24bit);
    legacy.SetSize(2, 2);
    io->SetAttachedBitmap(&legacy);
    // Setting up the bitmap may already have marked it, so the flag is cleared first and only
    // Update can account for it afterwards.
    legacy.SetModified(false);
    io->Update();
    EXPECT_TRUE(legacy.GetModified());
}

// Update must do its work before it returns. One recorded image change and an empty queue of
// posted calls show that nothing was left for later.
TEST(CorvaneIOAttach, UpdateRefreshesTheViewOnTheCallingThread)
{
    TIOPtr io = MakeComponent<TTestIO>(nullptr);
    TComponentPtr<TIOViewDouble> view = MakeComponent<TIOViewDouble>(nullptr);
    io->SetAttachedCorvane(view.get());
    io->Update();
    EXPECT_EQ(view->UpdateCount, 1);
    EXPECT_EQ(view->ImageChangeThreads.size(), 1u);
    EXPECT_TRUE(view->DeliverPosted().empty());
}

// Without a view the component keeps the colour itself. With one attached, the getter answers with
// the view's colour, and writing to the view needs SetBackgroundToView(true).
TEST(CorvaneIOAttach, BackgroundReachesTheViewOnlyWhenAllowed)
{
    TIOPtr io = MakeComponent<TTestIO>(nullptr);
    io->SetReBackground(0x0000FF);
    EXPECT_EQ(io->GetReBackground(), 0x0000FF);
    TComponentPtr<TIOViewDouble> view = MakeComponent<TIOViewDouble>(nullptr);
    io->SetAttachedCorvane(view.get());
    EXPECT_EQ(io->GetReBackground(), 0x102030);
    io->SetReBackground(0x00FF00);
    EXPECT_EQ(view->Background, 0x102030);
    io->SetBackgroundToView(true);
    io->SetReBackground(0x00FF00);
    EXPECT_EQ(view->Background, 0x00FF00);
    // A view in multi-view mode keeps its colour even when writing is allowed, so 0x00FF00 stays.
    view->MultiView = true;
    io->SetReBackground(0x0000FF);
    EXPECT_EQ(view->Background, 0x00FF00);
}

// CheckDPI replaces readings below 2 with the default and keeps the others: 1 becomes
// gDefaultDPIX, while 2 stays 2. The table runs before a view is attached, because the parameters'
// setters would also write to the view.
TEST(CorvaneIOAttach, ResolutionChecksAndTheViewersResolution)
{
    TIOPtr io = MakeComponent<TTestIO>(nullptr);
    const struct
    {
        int32_t Read;
        int32_t After;
    } cases[] = {{0, gDefaultDPIX}, {1, gDefaultDPIX}, {2, 2}, {-5, gDefaultDPIX}, {600, 600}};
    for (const auto& c : cases) {
        io->Params().SetDpiX(c.Read);
        io->Params().SetDpiY(c.Read);
        io->CheckDPI();
        EXPECT_EQ(io->Params().GetDpiX(), c.After) << c.Read;
        EXPECT_EQ(io->Params().GetDpiY(), c.After) << c.Read;
    }
    TComponentPtr<TIOViewDouble> view = MakeComponent<TIOViewDouble>(nullptr);
    io->SetAttachedCorvane(view.get());
    io->SetViewerDPI(123, 456);
    // Both axes arrive in a single call to the view, not one call for each axis.
    EXPECT_EQ(view->ViewerDPICount, 1);
    EXPECT_EQ(view->DPIX, 123);
    // The parameters' resolution setters reach the attached view.
    io->Params().SetDpiY(99);
    EXPECT_EQ(view->DPIY, 99);
}

// AssignParams accepts another component or a bare parameters object. An object of another class
// is ignored without an error, so JPEG_Quality stays 33.
TEST(CorvaneIOAttach, ParametersAreCopiedFromComponentsAndParameterObjects)
{
    TIOPtr io = MakeComponent<TTestIO>(nullptr);
    TIOPtr other = MakeComponent<TTestIO>(nullptr);
    other->Params().TIFF_Compression = ioTIFF_LZW;
    io->AssignParams(other.get());
    EXPECT_EQ(io->Params().TIFF_Compression, ioTIFF_LZW);
    TIOParamsVals params(nullptr);
    params.JPEG_Quality = 33;
    io->AssignParams(&params);
    EXPECT_EQ(io->Params().JPEG_Quality, 33);
    TObject unrelated;
    io->AssignParams(&unrelated);
    EXPECT_EQ(io->Params().JPEG_Quality, 33);
    // These two component properties are kept elsewhere: the native format flag in the parameters,
    // the dither method in the current picture.
    io->SetNativePixelFormat(true);
    EXPECT_TRUE(io->Params().IsNativePixelFormat);
    io->SetDefaultDitherMethod(cvOrdered);
    EXPECT_EQ(io->GetCVBitmap()->GetDitherMethod(), cvOrdered);
}

} // namespace
} // namespace qm::test

// The picture view's structure: its defaults, its picture in a class-library bitmap or the library's storage, the
// processing companion, the private messages, destruction with attached components, the stored-form start, copies
// from other views and bitmaps, moving the content, resolution changes, cursors and the view unit's start-up.
#include "view/picture/corvane_view.h"

#include "core/base/pixel_routines.h"
#include "core/base/view_globals.h"
#include "platform/base/exceptions.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "processing/component/corvane_proc.h"
#include "view/common/view_unit.h"
#include "view/view_test_util.h"

#include <QCursor>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using qm::test::Bitmap24;

// Handles every message waiting now.
void Drain()
{
    Application()->ProcessMessages();
}

TRGB PixelOf(TCVBitmap& b, int32_t x, int32_t y)
{
    return b.GetPixels(x, y);
}

TEST(CorvaneView, PublishedDefaults)
{
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    EXPECT_TRUE(v->GetLegacyBitmap());
    EXPECT_TRUE(v->GetDoubleBuffer());
    EXPECT_EQ(v->GetZoomFilter(), rfNone);
    EXPECT_FALSE(v->GetDelayZoomFilter());
    EXPECT_EQ(v->GetScrollBars(), ssBoth);
    EXPECT_FALSE(v->GetFlatScrollBars());
    EXPECT_TRUE(v->GetCenter());
    EXPECT_FALSE(v->GetAutoFit() || v->GetAutoStretch() || v->GetAutoShrink());
    EXPECT_TRUE(v->GetMouseInteract().IsEmpty());
    EXPECT_EQ(v->GetSelectionOptions().Bytes()[0], 71);
    EXPECT_EQ(v->GetSelectionBase(), cvsbClientArea);
    EXPECT_EQ(v->GetBackgroundStyle(), cvbsSolid);
    EXPECT_FALSE(v->GetWallPaper()->HasGraphic());
    EXPECT_EQ(v->GetWallPaperStyle(), cvwoNormal);
    EXPECT_TRUE(v->GetEnableAlphaChannel());
    EXPECT_FALSE(v->GetDrawVersion());
    EXPECT_TRUE(v->GetEnableInteractionHints());
    EXPECT_EQ(v->GetCursor(), 1785);
    EXPECT_EQ(v->GetCorvaneVersion(), "3.0.2");
    // The setter exists but discards its argument, so the version read back stays that of the
    // library.
    v->SetCorvaneVersion("9.9");
    EXPECT_EQ(v->GetCorvaneVersion(), "3.0.2") << "writing the version has no effect";
    EXPECT_EQ(v->GetDPIX(), 300);
    EXPECT_EQ(v->GetDPIY(), 300);
    EXPECT_EQ(v->GetWidth(), 105);
    EXPECT_EQ(v->GetHeight(), 105);
    EXPECT_EQ(v->GetBackground(), clBtnFace);
    EXPECT_FALSE(v->GetTabStop());
    EXPECT_EQ(v->GetDragCursor(), crDrag);
    EXPECT_EQ(v->GetGradientEndColor(), kDefaultGradientEndColor);
    EXPECT_EQ(v->GetChessboardSize(), 16);
    EXPECT_EQ(v->GetChessboardBrushStyle(), bsSolid);
    EXPECT_EQ(v->GetHighlightedPixel(), Point(-1, -1));
    EXPECT_FALSE(v->GetDisplayGrid());
    EXPECT_FALSE(v->GetUseDrawDib());
    EXPECT_EQ(v->GetZoomX(), 100.0);
    EXPECT_EQ(v->GetZoomY(), 100.0);
    EXPECT_EQ(v->GetViewX(), 0);
    EXPECT_EQ(v->GetSmoothScrollValue(), 8);
    EXPECT_EQ(v->GetMouseWheelParams()->Value, 8);
    EXPECT_EQ(v->GetVScrollBarParams()->LineStep, -1);

    // The picture: an empty 24-bit class-library bitmap wrapped by the view's bitmap, as layer 0.
    ASSERT_NE(v->GetFBitmap(), nullptr);
    EXPECT_EQ(v->GetFBitmap()->GetPixelFormat(), pf24bit);
    EXPECT_EQ(v->GetCVBitmap()->GetLocation(), cvTBitmap);
    EXPECT_EQ(v->GetCVBitmap()->GetWidth(), 0);
    EXPECT_EQ(v->GetLayersCount(), 1);
    EXPECT_EQ(v->GetLayersCurrent(), 0);
    EXPECT_EQ(v->GetLayer(0)->Bitmap, v->GetCVBitmap());
    EXPECT_FALSE(v->GetLayer(0)->VisibleBox);
    EXPECT_TRUE(v->GetLayer(0)->Locked);
    EXPECT_THROW(v->GetLayer(1), EListError);
    EXPECT_FALSE(v->GetSelected());
    EXPECT_EQ(v->GetSelectionPolygon().PointCount(), 0);
    // The back buffer already exists at a small size before the view has a window or has painted
    // anything.
    ASSERT_NE(v->GetBackBuffer(), nullptr);
    EXPECT_EQ(v->GetBackBuffer()->GetWidth(), 10);
    EXPECT_EQ(v->GetBackBuffer()->GetPixelFormat(), pf24bit);
    EXPECT_TRUE(v->GetIsEmpty());
}

TEST(CorvaneView, TheIOCompanionIsMadeOnceAttachedAndGetsTheEvents)
{
    std::vector<int32_t> progress;
    int32_t finished = 0;
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    // This handler is set before the companion exists, so it must be handed over when GetCorvaneIO
    // creates it. OnProgress below is set afterwards and takes the other path, where the view's
    // setter passes it on.
    v->SetOnFinishWork([&](TObject*) { ++finished; });
    TCorvaneIO* io = v->GetCorvaneIO();
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(v->GetCorvaneIO(), io);
    EXPECT_EQ(io->GetOwner(), v.get());
    // The companion knows the view through its TCVViewServices base, so the view pointer is cast
    // to that base before the two are compared.
    EXPECT_EQ(io->GetAttachedCorvane(), static_cast<TCVViewServices*>(v.get()));
    EXPECT_EQ(io->GetCVBitmap(), v->GetCVBitmap());
    ASSERT_TRUE(io->OnFinishWork);
    // An event given to the view after the component was made still reaches it.
    v->SetOnProgress([&](TObject*, int32_t per) { progress.push_back(per); });
    ASSERT_TRUE(io->OnProgress);
    // Raising the events on the companion itself shows that they end up in the handlers that were
    // given to the view.
    io->OnProgress(io, 42);
    io->OnFinishWork(io);
    EXPECT_EQ(progress, (std::vector<int32_t>{42}));
    EXPECT_EQ(finished, 1);
    // Leaving legacy mode moves the picture to other storage. A companion that kept working on the
    // earlier bitmap would no longer work on what the view shows.
    v->SetLegacyBitmap(false);
    EXPECT_EQ(io->GetCVBitmap(), v->GetCVBitmap()) << "the component follows the view's bitmap";
}

TEST(CorvaneView, TheProcessingCompanionIsMadeOnceAttachedAndGetsTheEvents)
{
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    int32_t undoEvents = 0;
    // The undo handler is set before the companion is made, so it tests the handover at creation,
    // while the progress and finish handlers below test the forwarding afterwards.
    v->SetOnSaveUndo([&](TObject*, TCVUndoSource) { ++undoEvents; });
    TCorvaneProc* proc = v->GetCorvaneProc();
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(v->GetCorvaneProc(), proc);
    EXPECT_EQ(proc->GetOwner(), v.get());
    EXPECT_EQ(proc->GetAttachedCorvane(), static_cast<TCVViewServices*>(v.get()));
    EXPECT_EQ(proc->GetCVBitmap(), v->GetCVBitmap());
    // Attaching the companion registers one bitmap-change callback on the view. Through such
    // callbacks an attached component learns of a new bitmap and of the view's destruction.
    EXPECT_EQ(v->BitmapChangeEventCount(), 1);

    // Events given to the view after the companion was made still reach it.
    std::vector<int32_t> progress;
    int32_t finished = 0;
    v->SetOnProgress([&](TObject*, int32_t per) { progress.push_back(per); });
    v->SetOnFinishWork([&](TObject*) { ++finished; });
    ASSERT_TRUE(proc->OnProgress);
    proc->OnProgress(proc, 17);
    proc->OnFinishWork(proc);
    // The view gets a real 4 x 4 picture before SaveUndo, so there is something to save, and
    // saving raises the view's undo event once.
    v->Blank();
    v->GetCVBitmap()->Allocate(4, 4, cv24RGB);
    proc->SaveUndo(cvuImage);
    EXPECT_EQ(progress, (std::vector<int32_t>{17}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(undoEvents, 1);
}

TEST(CorvaneView, DestroyingTheViewTellsAttachedComponentsOnce)
{
    TCorvaneView* v = TComponent::Create<TCorvaneView>(nullptr);
    // This component has no owner and outlives the view, so its links can be examined after Free.
    // The companion made two lines below is owned by the view and goes with it, so the destruction
    // meets both kinds.
    TComponentPtr<TCorvaneProc> outside = MakeComponent<TCorvaneProc>(nullptr);
    outside->SetAttachedCorvane(v);
    v->GetCorvaneProc();
    int32_t destroying = 0, changed = 0;
    // One callback counts both kinds of call, and the flag picks the counter. The switch of legacy
    // mode must add to changed, and Free must add to destroying alone.
    v->RegisterBitmapChangeEvent([&](TObject*, bool d) { d ? ++destroying : ++changed; });
    v->SetLegacyBitmap(false);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(outside->GetCVBitmap(), v->GetCVBitmap()) << "the attached component follows the new bitmap";
    v->Free();
    EXPECT_EQ(destroying, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(outside->GetAttachedCorvane(), nullptr) << "the processing component forgot the view";
    EXPECT_EQ(outside->GetCVBitmap(), nullptr);
}

// The messages are sent by number, so the five values are pinned at compile time and a renumbering
// stops the build.
static_assert(CVM_UPDATE == 8024 && CVM_DSHOWNEWFRAME == 8025 && CVM_DSHOWEVENT == 8026 && CVM_PROGRESS == 8027 &&
              CVM_FINISHWORK == 8028);

TEST(CorvaneView, PostedMessagesReachTheHandlersOnTheUserInterfaceThread)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TCorvaneView* v = TComponent::Create<TCorvaneView>(form.get());
    // The parent gives the view a place in a window, so that GetHandle can return a handle to post
    // to.
    v->SetParent(form.get());
    std::vector<int32_t> progress;
    int32_t finished = 0;
    v->SetOnFinishWork([&](TObject* sender) {
        EXPECT_EQ(sender, v);
        ++finished;
    });
    const HWND h = v->GetHandle();
    // Posting only queues the messages; the handlers run inside Drain. The progress message
    // carries its percentage in the first parameter and arrives while OnProgress is unset, so it
    // has to be dropped quietly without holding up the finish message behind it.
    ASSERT_TRUE(PostMessage(h, CVM_PROGRESS, 42, 0));
    ASSERT_TRUE(PostMessage(h, CVM_FINISHWORK, 0, 0));
    Drain();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(progress.empty()) << "no handler, nothing happens";

    v->SetOnProgress([&](TObject* sender, int32_t per) {
        EXPECT_EQ(sender, v);
        progress.push_back(per);
    });
    // As the I/O component's worker threads reach the view: through its link, posting only.
    TCVIOViewLink* link = v;
    EXPECT_TRUE(link->HasParentWindow());
    EXPECT_EQ(link->GetViewHandle(), h);
    bool posted = false;
    // The worker touches the link alone and never a handler. The && chain stops at the first post
    // that fails, so posted is true only when all three messages were queued.
    std::thread worker([&] {
        posted = link->PostViewMessage(CVM_PROGRESS, 42, 0) && link->PostViewMessage(CVM_PROGRESS, 100, 0) &&
                 link->PostViewMessage(CVM_UPDATE, 0, 0);
    });
    // Joining first makes the worker's write to posted visible here and has all messages queued
    // before Drain. The handlers then run on this thread, so the progress vector needs no lock.
    worker.join();
    EXPECT_TRUE(posted);
    Drain();
    EXPECT_EQ(progress, (std::vector<int32_t>{42, 100}));

    // Without a parent there is no window to post to, and the call reports this with false and
    // does not throw. Worker code can therefore go on when a view is not on a form.
    TComponentPtr<TCorvaneView> alone = MakeComponent<TCorvaneView>(nullptr);
    EXPECT_FALSE(alone->HasParentWindow());
    EXPECT_FALSE(alone->PostViewMessage(CVM_UPDATE, 0, 0)) << "no window, nothing queued";
    // A bare window handle counts as a parent window too, even though SetParent was never called.
    alone->SetParentWindow(h);
    EXPECT_TRUE(alone->HasParentWindow());
    // SetViewerDPI follows the same rule for zero as the base setters: X becomes 72 and Y keeps
    // its default of 300.
    alone->SetViewerDPI(72, 0);
    EXPECT_EQ(alone->GetDPIX(), 72);
    EXPECT_EQ(alone->GetDPIY(), 300);
}

TEST(CorvaneView, AViewReadFromAStoredFormStartsWithAPictureOfItsSize)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    // BeginRead and EndRead bracket the loading state that a view passes through when its form is
    // read from storage. The bounds set in between decide the size of the starting picture.
    form->BeginRead();
    TCorvaneView* v = form->Read<TCorvaneView>(form.get());
    v->SetParent(form.get());
    v->SetBounds(1, 1, 872, 574);
    // Turning legacy mode off while loading must still hold afterwards: the starting picture lies
    // in the library's storage and GetFBitmap returns null.
    v->SetLegacyBitmap(false);
    v->Update(); // nothing while loading
    form->EndRead();
    // Loading alone leaves the selection mask at width 0, which also shows that the Update made
    // during loading was ignored. The next Update gives the mask the picture's size.
    EXPECT_EQ(v->GetSelectionMask()->GetWidth(), 0);
    v->Update();
    TCVBitmap& picture = *v->GetCVBitmap();
    ASSERT_EQ(picture.GetWidth(), 872);
    ASSERT_EQ(picture.GetHeight(), 574);
    EXPECT_EQ(picture.GetPixelFormat(), cv24RGB);
    // clBtnFace is a system colour index, not a colour value, so it has to be resolved before it
    // can be compared with a pixel.
    const TColor face = ColorToRGB(clBtnFace);
    // The points are the first pixel, the last pixel of 872 x 574 and one inside, so a fill that
    // stops short at an edge is noticed.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{871, 573}, std::pair{400, 300}})
        EXPECT_EQ(TRGB2TColor(PixelOf(picture, x, y)), face);
    EXPECT_EQ(v->GetFBitmap(), nullptr);
    EXPECT_EQ(v->GetSelectionMask()->GetWidth(), 872) << "an update after loading sizes the mask";

    // Outside loading, bounds leave the picture alone.
    v->SetBounds(1, 1, 500, 300);
    EXPECT_EQ(picture.GetWidth(), 872);
}

TEST(CorvaneView, ClearBlankAndEmptiness)
{
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    // The qualified call runs the base class's setter and bypasses the override in the picture
    // view, so the colour is stored without the picture view's own reaction to it.
    v->TCVView::SetBackGround(0x336699);
    v->Blank();
    TCVBitmap& picture = *v->GetCVBitmap();
    // Blank leaves a single pixel in the background colour, and exactly that size counts as empty.
    // Both sides must be 1: the 1 x 5 and 2 x 1 pictures below are not empty.
    EXPECT_EQ(picture.GetWidth(), 1);
    EXPECT_EQ(picture.GetHeight(), 1);
    EXPECT_EQ(TRGB2TColor(PixelOf(picture, 0, 0)), 0x336699);
    EXPECT_TRUE(v->GetIsEmpty());
    picture.Allocate(1, 5, cv24RGB);
    EXPECT_FALSE(v->GetIsEmpty()) << "1 x 5 is a picture";
    picture.Allocate(2, 1, cv24RGB);
    EXPECT_FALSE(v->GetIsEmpty());

    picture.Allocate(3, 3, cv24RGB);
    // Asking for the alpha channel creates it, so that Clear has one to remove.
    picture.GetAlphaChannel();
    int32_t images = 0;
    v->OnImageChange = [&](TObject*) { ++images; };
    v->SetBackGround(0x00FF00);
    EXPECT_EQ(images, 1);
    // Clear drops the alpha channel and fills the picture with the current background; pixel (2,
    // 2) is the last one of the 3 x 3 picture.
    v->Clear();
    EXPECT_FALSE(v->GetHasAlphaChannel());
    EXPECT_EQ(TRGB2TColor(PixelOf(picture, 2, 2)), 0x00FF00);

    v->SetupDrawPixelBitmap();
    TBitmap* pixel = v->GetDrawPixelBitmap();
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel->GetWidth(), 1);
    EXPECT_EQ(pixel->GetPixelFormat(), pf24bit);
    // A second set-up keeps the existing bitmap, so a pointer fetched earlier stays valid.
    v->SetupDrawPixelBitmap();
    EXPECT_EQ(v->GetDrawPixelBitmap(), pixel) << "made once";
}

TEST(CorvaneView, AssignKeepsOneAndTwentyFourBitPicturesAndMakesOthersTwentyFourBit)
{
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    int32_t images = 0;
    v->OnImageChange = [&](TObject*) { ++images; };

    TBitmap eight;
    eight.SetPixelFormat(pf8bit);
    eight.SetSize(6, 4);
    // An 8-bit source is converted on the way in, while the 1-bit source further down keeps its
    // depth as cv1g. Each Assign raises the image event once, which makes two.
    v->Assign(&eight);
    EXPECT_EQ(v->GetCVBitmap()->GetPixelFormat(), cv24RGB);
    EXPECT_EQ(v->GetCVBitmap()->GetWidth(), 6);

    TBitmap one;
    one.SetPixelFormat(pf1bit);
    one.SetSize(9, 2);
    v->Assign(&one);
    EXPECT_EQ(v->GetCVBitmap()->GetPixelFormat(), cv1g);
    EXPECT_EQ(images, 2);

    TComponentPtr<TCorvaneView> source = MakeComponent<TCorvaneView>(nullptr);
    source->GetCVBitmap()->Allocate(5, 5, cv24RGB);
    source->GetCVBitmap()->Fill(0x0000FF);
    // The source's colour and its unequal resolutions differ from the target's defaults, so each
    // value found in the target afterwards must have come from the source.
    source->TCVView::SetBackGround(0x123456);
    source->SetDPI(72, 96);
    // Assigning from a view takes the pixels, the background and both resolutions, but still
    // raises a single image event.
    v->Assign(source.get());
    EXPECT_EQ(v->GetCVBitmap()->GetWidth(), 5);
    EXPECT_EQ(TRGB2TColor(PixelOf(*v->GetCVBitmap(), 4, 4)), 0x0000FF);
    EXPECT_EQ(v->GetBackground(), 0x123456);
    EXPECT_EQ(v->GetDPIX(), 72);
    EXPECT_EQ(v->GetDPIY(), 96);
    EXPECT_EQ(images, 3);

    // A plain TObject is neither a bitmap nor a view, so it is passed over without an exception or
    // an event.
    TObject other;
    v->Assign(&other);
    EXPECT_EQ(images, 3) << "other sources change nothing";
    // Null clears the picture to the view's own background, which by now is the 0x123456 copied
    // from the other view.
    v->Assign(nullptr);
    EXPECT_EQ(TRGB2TColor(PixelOf(*v->GetCVBitmap(), 0, 0)), 0x123456) << "nil clears";
}

TEST(CorvaneView, LegacyModeMovesThePixelsAndTellsTheListeners)
{
    int32_t changes = 0;
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    v->GetCVBitmap()->Allocate(7, 3, cv24RGB);
    v->GetCVBitmap()->Fill(0x00AA00);
    v->RegisterBitmapChangeEvent([&](TObject*, bool) { ++changes; });
    // Legacy mode is on by default, so this sets the value it already has and must not trouble the
    // listeners. The two real switches below account for the two calls.
    v->SetLegacyBitmap(true);
    EXPECT_EQ(changes, 0) << "unchanged";
    v->SetLegacyBitmap(false);
    EXPECT_EQ(v->GetFBitmap(), nullptr);
    EXPECT_NE(v->GetCVBitmap()->GetLocation(), cvTBitmap);
    EXPECT_EQ(TRGB2TColor(PixelOf(*v->GetCVBitmap(), 6, 2)), 0x00AA00);
    v->SetLegacyBitmap(true);
    ASSERT_NE(v->GetFBitmap(), nullptr);
    EXPECT_EQ(v->GetFBitmap()->GetWidth(), 7);
    // The pixel is read from the class-library bitmap itself, so this proves that the data arrived
    // there and not merely in the wrapper. (6, 2) is the last pixel of 7 x 3.
    EXPECT_EQ(qm::test::Pixel24(*v->GetFBitmap(), 6, 2), 0x00AA00);
    EXPECT_EQ(changes, 2);

    // An empty picture entering legacy mode gets an empty 24-bit class-library bitmap.
    TComponentPtr<TCorvaneView> empty = MakeComponent<TCorvaneView>(nullptr);
    // Going out of legacy mode and back with no pixels at all must still end with a usable
    // class-library bitmap, not with null.
    empty->SetLegacyBitmap(false);
    empty->SetLegacyBitmap(true);
    ASSERT_NE(empty->GetFBitmap(), nullptr);
    EXPECT_EQ(empty->GetFBitmap()->GetPixelFormat(), pf24bit);
}

TEST(CorvaneView, AnExternalBitmapIsShownButStaysTheCallers)
{
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCorvane(v.get());
    // The caller holds the bitmap in a unique_ptr, so a view that freed it as well would free it
    // twice.
    auto external = std::make_unique<TCVBitmap>(8, 8, cv24RGB);
    // The view's bitmap, the current layer and the attached component must all move to the
    // external bitmap together, or one of them would go on working with the picture it replaced.
    v->SetExternalBitmap(external.get());
    EXPECT_EQ(v->GetCVBitmap(), external.get());
    EXPECT_EQ(v->GetCurrentLayer()->Bitmap, external.get());
    EXPECT_FALSE(v->GetCurrentLayer()->OwnsBitmap);
    EXPECT_EQ(v->GetFBitmap(), nullptr) << "a bitmap in the library's storage has no class-library bitmap";
    EXPECT_EQ(proc->GetCVBitmap(), external.get()) << "the listeners heard of the new bitmap";

    // Null takes the external bitmap away and gives the view an empty one of its own.
    v->SetExternalBitmap(nullptr);
    EXPECT_NE(v->GetCVBitmap(), external.get());
    EXPECT_TRUE(v->GetCVBitmap()->IsEmpty());
    // The layer is compared after SyncLayers, which is the point where layer and view must agree
    // again and the layer owns its bitmap.
    v->SyncLayers();
    EXPECT_EQ(v->GetCurrentLayer()->Bitmap, v->GetCVBitmap());
    EXPECT_TRUE(v->GetCurrentLayer()->OwnsBitmap);
    // The view is destroyed here, ahead of the scope's end, while the component is still attached
    // and the external bitmap can still be read.
    v.reset();
    EXPECT_EQ(external->GetWidth(), 8) << "the caller's bitmap was not freed";
}

TEST(CorvaneView, MovingTheContentHandsTheLayersToTheTarget)
{
    std::vector<std::string> order; // outlives the views, whose destroying calls still reach it
    TComponentPtr<TCorvaneView> source = MakeComponent<TCorvaneView>(nullptr);
    TComponentPtr<TCorvaneView> target = MakeComponent<TCorvaneView>(nullptr);
    source->GetCVBitmap()->Allocate(6, 6, cv24RGB);
    source->GetCVBitmap()->Fill(0x0000FF);
    // The address is kept to show that the layer's bitmap object itself changes hands and is not
    // copied.
    TCVBitmap* moved = source->GetCVBitmap();
    target->RegisterBitmapChangeEvent([&](TObject*, bool) { order.push_back("target"); });
    source->RegisterBitmapChangeEvent([&](TObject*, bool) { order.push_back("source"); });
    source->GetCorvaneIO()->Params().SetDpiX(123);
    // After the move the target's layers name the target as Owner. The source cannot stay without
    // a picture, so it starts again with one empty, locked layer of its own. The target's
    // listeners are told first, then the source's.
    source->MoveContentTo(target.get());
    EXPECT_EQ(target->GetCorvaneIO()->Params().GetDpiX(), 123) << "the I/O parameters go with the picture";
    EXPECT_EQ(target->GetCVBitmap(), moved);
    EXPECT_EQ(target->GetLayersCount(), 1);
    EXPECT_EQ(target->GetLayer(0)->Owner, target.get());
    EXPECT_EQ(target->GetFBitmap(), moved->GetVclBitmap());
    EXPECT_EQ(source->GetLayersCount(), 1);
    EXPECT_NE(source->GetCVBitmap(), moved);
    EXPECT_TRUE(source->GetCVBitmap()->IsEmpty());
    ASSERT_NE(source->GetFBitmap(), nullptr) << "a new class-library bitmap in legacy mode";
    EXPECT_EQ(source->GetLayer(0)->Owner, source.get());
    EXPECT_TRUE(source->GetLayer(0)->Locked);
    EXPECT_EQ(order, (std::vector<std::string>{"target", "source"}));
    // Source and target are the same view here, so handing the layers over and starting afresh
    // would lose them. The move has to leave the view with its one layer.
    source->MoveContentTo(source.get());
    EXPECT_EQ(source->GetLayersCount(), 1);
}

TEST(CorvaneView, ChangeResolutionResamplesToTheSameSizeInInches)
{
    int32_t changes = 0;
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    // At the default 300 dpi, going to 150 scales by 150 / 300 = 0.5, so 200 x 600 pixels become
    // 100 x 300 and the printed size stays the same.
    v->GetCVBitmap()->Allocate(200, 600, cv24RGB);
    v->GetCVBitmap()->Fill(0x808080);
    v->RegisterBitmapChangeEvent([&](TObject*, bool) { ++changes; });
    v->ChangeResolution(150, rfTriangle);
    EXPECT_EQ(v->GetCVBitmap()->GetHeight(), 300);
    EXPECT_EQ(v->GetCVBitmap()->GetWidth(), 100);
    EXPECT_EQ(v->GetDPIX(), 150);
    EXPECT_EQ(v->GetDPIY(), 150);
    EXPECT_EQ(changes, 1);

    // Unequal resolutions keep their proportion.
    v->SetDPI(100, 200);
    v->ChangeResolution(100, rfNone);
    EXPECT_EQ(v->GetCVBitmap()->GetHeight(), 150);
    EXPECT_EQ(v->GetDPIY(), 100);
    EXPECT_EQ(v->GetDPIX(), 50);
}

TEST(CorvaneView, PolygonCopiesGoThroughTheLegacyBitmap)
{
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    v->GetCVBitmap()->Allocate(4, 4, cv24RGB);
    v->GetCVBitmap()->Fill(0);
    const auto source = Bitmap24(20, 20, 0x0000FF);
    // The square runs from 2 to 8, so its box is 6 pixels wide and the 4 x 4 picture has to grow
    // to hold the copy.
    const TPoint square[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    v->CopyFromPolygon(*source, square, 4, {0, 0});
    EXPECT_EQ(v->GetCVBitmap()->GetWidth(), 6) << "the picture grew to the copied box";
    EXPECT_EQ(TRGB2TColor(PixelOf(*v->GetCVBitmap(), 5, 5)), 0x0000FF);

    const auto dest = Bitmap24(10, 10, 0);
    // Going the other way, the polygon limits what is written to the destination: (4, 4) lies
    // inside the square and turns red, (1, 1) lies outside and keeps its 0.
    v->CopyToPolygon(*dest, square, 4, {0, 0});
    EXPECT_EQ(qm::test::Pixel24(*dest, 4, 4), 0x0000FF);
    EXPECT_EQ(qm::test::Pixel24(*dest, 1, 1), 0);
}

TEST(CorvaneView, ThePaintAndUpdateLocks)
{
    TComponentPtr<TCorvaneView> v = MakeComponent<TCorvaneView>(nullptr);
    // The paint lock is a counter, and both unlock calls return what is left of it: two locks give
    // 1, then 0. A surplus unlock stays at 0, so it cannot cancel a later lock.
    v->LockPaint();
    v->LockPaint();
    EXPECT_EQ(v->NPUnLockPaint(), 1);
    EXPECT_EQ(v->UnLockPaint(), 0);
    EXPECT_EQ(v->UnLockPaint(), 0) << "never below 0";

    v->GetCVBitmap()->Allocate(5, 4, cv24RGB);
    v->LockUpdate();
    v->Update();
    EXPECT_NE(v->GetSelectionMask()->GetWidth(), 5) << "no update while locked";
    // Releasing the update lock runs the update itself. No Update call follows, yet the mask now
    // has the picture's 5 x 4.
    v->UnLockUpdate();
    EXPECT_EQ(v->GetSelectionMask()->GetWidth(), 5);
    EXPECT_EQ(v->GetSelectionMask()->GetHeight(), 4);
}

TEST(CorvaneView, TheThirtySevenCursorsAreInstalledUnderTheirIds)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TCorvaneView* v = TComponent::Create<TCorvaneView>(form.get());
    v->SetParent(form.get());
    // The ids run without a gap from 1778 to 1814, both ends included, which makes 37.
    for (int32_t id = 1778; id <= 1814; ++id)
        EXPECT_NE(qm::CursorPicture(Screen()->GetCursors(static_cast<TCursor>(id))), nullptr) << id;
    // The two bit planes are compared and not the handles, because two ids can have different
    // handles and still show the same picture.
    const auto same = [](TCursor a, TCursor b) {
        const qm::TCursorPicture* pa = qm::CursorPicture(Screen()->GetCursors(a));
        const qm::TCursorPicture* pb = qm::CursorPicture(Screen()->GetCursors(b));
        return pa->AndPlane == pb->AndPlane && pa->XorPlane == pb->XorPlane;
    };
    EXPECT_TRUE(same(1795, 1796)) << "both CROCE2-";
    EXPECT_TRUE(same(1805, 1806)) << "both 1803";
    EXPECT_FALSE(same(1778, 1779));
    EXPECT_FALSE(same(1797, 1798));
    // A name that yields no cursor gives 0 and not an exception, so callers have to check the
    // result.
    EXPECT_EQ(CVLoadCursor("1804"), 0u);

    // The widget and its cursor exist once the window does, so the window is forced into being
    // before they are looked at.
    v->HandleNeeded();
    EXPECT_EQ(v->GetClientWidget()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(GetCursor(), Screen()->GetCursors(1785)) << "the default cursor is shown at once";
    // The temporary cursor covers the one set as the view's property and does not replace it, so
    // RestoreCursor can go back to 1785 without being told the number.
    v->SetTempCursor(1779);
    EXPECT_EQ(v->GetShownCursor(), 1779);
    v->RestoreCursor();
    EXPECT_EQ(v->GetShownCursor(), 1785);
    EXPECT_EQ(GetCursor(), Screen()->GetCursors(1785));

    TComponentPtr<TCorvaneView> ownerless = MakeComponent<TCorvaneView>(nullptr);
    ownerless->SetTempCursor(1779);
    EXPECT_EQ(ownerless->GetShownCursor(), 1785) << "a view without owner shows no temporary cursor";
}

TEST(CorvaneView, TheUnitStartUpTakesTheScreenAndSystemValues)
{
    EXPECT_EQ(gDefaultDPIX, 300);
    EXPECT_EQ(gDefaultDPIY, 300);
    const qm::TViewUnitValues& u = qm::ViewUnit();
    EXPECT_EQ(u.EdgeX, GetSystemMetrics(SM_CXEDGE));
    // The value is compared with the live system metric and also with a fixed 2, so a change in
    // the platform layer's metric shows up here too.
    EXPECT_EQ(u.EdgeX, 2);
    EXPECT_EQ(u.BorderY, 1);
    EXPECT_EQ(u.VScrollWidth, 17);
    EXPECT_EQ(u.GridMinZoom, 400);
    EXPECT_EQ(u.ScreenPixelsPerInchX, 96);
    EXPECT_GT(u.ScreenBitsPerPixel, 0);
    ASSERT_NE(qm::GridPen(), nullptr);
    // A pmNot pen inverts the pixels under it, so grid lines drawn with it need no colour of their
    // own.
    EXPECT_EQ(qm::GridPen()->GetMode(), pmNot);
    EXPECT_EQ(qm::GridPen()->GetWidth(), 1);
}

TEST(Corvane, MakesBothCompanionsAtConstruction)
{
    TComponentPtr<TCorvane> v = MakeComponent<TCorvane>(nullptr);
    // The components are counted before either getter is called, because in TCorvaneView the
    // getters create the companion on demand and would hide a constructor that made none. The I/O
    // component comes first.
    ASSERT_EQ(v->GetComponentCount(), 2);
    EXPECT_EQ(v->GetComponents(0), v->GetCorvaneIO());
    EXPECT_EQ(v->GetComponents(1), v->GetCorvaneProc());
}

} // namespace

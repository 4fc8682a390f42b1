// The I/O component's acquisition front ends against SANE's test backend: pages through TWAIN and WIA equal to
// scanimage's, the modeless acquisition into a view, the device choice, and the finish step on every way out.
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "io/acquire/twain_modeless.h"
#include "io/acquire/wia.h"
#include "io/component/io_unit.h"
#include "io/io_test_support.h"
#include "io/scanned_page_compare.h"
#include "platform/services/twain/scanner_source.h"
#include "platform/services/twain/source_manager.h"
#include "platform/services/twain/twain_dialogs.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/modal.h"
#include "support/sane_reference.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

class AcquireFrontEnds : public testing::Test
{
protected:
    void SetUp() override
    {
        KeepTestBackendLoaded();
        IO->GetTWainParams().ShowSourceUI = false;
    }
    void TearDown() override
    {
        IO->WaitThreads(true);
        qm::SetModalAnswer(nullptr);
        IO->AcquireClose();
        IO->GetTWainParams().FreeResources();
        qm::twain::ResetSourceManager();
        qm::scanner::ShutdownScanners();
        TMsg left;
        while (PeekMessage(left, 0, PM_REMOVE)) {
        }
    }

    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);
    TEventLog Events{*IO};
};

struct TApiCase
{
    const char* Label;
    TCVAcquireApi Api;
    std::function<void(TCorvaneIO&)> Ask; // the settings, as the API takes them
    const char* Args;                     // scanimage's options for the same page
};

TEST_F(AcquireFrontEnds, BothInterfacesGiveScanimagesPageWithOneFinishStep)
{
    const TApiCase cases[] = {
        {"TWAIN colour", cvaTWain, [](TCorvaneIO&) {}, ""},
        {"TWAIN grey", cvaTWain,
         [](TCorvaneIO& IO) {
             IO.GetTWainParams().GetPixelType().SetCurrentValue(qm::twain::TWPT_GRAY);
             IO.GetTWainParams().GetBitDepth().SetCurrentValue(8);
         },
         "--mode Gray --depth 8"},
        {"WIA colour", cvaWIA, [](TCorvaneIO&) {}, "--mode Color --resolution 75"},
        {"WIA grey", cvaWIA,
         [](TCorvaneIO& IO) {
             ASSERT_TRUE(
                 IO.GetWIAParams()->SetItemProperty(qm::wia::kIpaDatatype, qm::wia::kDatatypeGrayscale, nullptr));
         },
         "--mode Gray --resolution 75"},
    };
    for (const TApiCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const int finishesBefore = Events.FinishCount();
        c.Ask(*IO);
        ASSERT_TRUE(IO->Acquire(c.Api));
        ExpectEqualsNetpbm(*IO->GetCVBitmap(), ScanimagePage(c.Args));
        EXPECT_EQ(IO->Params().GetDpiX(), 75);
        EXPECT_EQ(Events.FinishCount(), finishesBefore + 1);
        EXPECT_FALSE(IO->GetAborting());
        IO->GetTWainParams().FreeResources();
        qm::scanner::ShutdownScanners();
    }
}

// A WIA device that has connected leaves the scanner free between its uses: TWAIN opens it meanwhile, and what was
// set through WIA still holds at WIA's next transfer.
TEST_F(AcquireFrontEnds, AConnectedWiaDeviceLeavesTheScannerToTwain)
{
    TCVWia& wia = *IO->GetWIAParams();
    ASSERT_TRUE(wia.SetItemProperty(qm::wia::kIpaDatatype, qm::wia::kDatatypeGrayscale, nullptr));
    ASSERT_NE(wia.GetRoot(), nullptr) << "connected";
    IO->GetTWainParams().GetPixelType().SetCurrentValue(qm::twain::TWPT_RGB);
    ASSERT_TRUE(IO->Acquire(cvaTWain)) << "the device is not kept busy by WIA";
    ExpectEqualsNetpbm(*IO->GetCVBitmap(), ScanimagePage("--mode Color"));
    IO->GetTWainParams().FreeResources();
    ASSERT_NE(wia.GetRoot(), nullptr) << "still connected";
    ASSERT_TRUE(IO->Acquire(cvaWIA));
    ExpectEqualsNetpbm(*IO->GetCVBitmap(), ScanimagePage("--mode Gray --resolution 75"));
}

TEST_F(AcquireFrontEnds, ACancelledDialogLeavesThePictureAndStillFinishes)
{
    IO->GetCVBitmap()->Allocate(5, 4, cv24RGB);
    IO->GetTWainParams().ShowSourceUI = true;
    qm::SetModalAnswer([](TObject&) { return mrCancel; });
    EXPECT_FALSE(IO->Acquire(cvaTWain));
    EXPECT_EQ(IO->GetCVBitmap()->GetWidth(), 5);
    EXPECT_EQ(Events.FinishCount(), 1);
}

TEST_F(AcquireFrontEnds, WithoutAPictureAcquisitionAndCaptureBothFinish)
{
    IO->SetAttachedCVBitmap(nullptr);
    ASSERT_EQ(IO->GetCVBitmap(), nullptr);
    EXPECT_FALSE(IO->Acquire(cvaTWain));
    EXPECT_EQ(Events.FinishCount(), 1);
    IO->CaptureFromScreen(cvcsScreen, crNone);
    EXPECT_EQ(Events.FinishCount(), 2);
}

TEST_F(AcquireFrontEnds, AnAbortDuringAWiaTransferStopsIt)
{
    IO->OnProgress = [&](TObject*, int32_t Percent) {
        if (Percent < 100)
            IO->SetAborting(true);
    };
    EXPECT_FALSE(IO->Acquire(cvaWIA));
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(Events.FinishCount(), 1);
}

TEST_F(AcquireFrontEnds, ACancelledSourceChoiceKeepsTheSelectedSource)
{
    TCVTWainParams& params = IO->GetTWainParams();
    params.SetSelectedSource(1);
    qm::SetModalAnswer([](TObject&) { return mrCancel; });
    EXPECT_FALSE(IO->SelectAcquireSource(cvaTWain));
    EXPECT_EQ(params.GetSelectedSource(), 1);

    params.SetSelectedSource(0);
    qm::SetModalAnswer([](TObject& W) {
        dynamic_cast<TTwainSelectSourceDialog&>(W).Chosen = 1;
        return mrOk;
    });
    EXPECT_TRUE(IO->SelectAcquireSource(cvaTWain));
    EXPECT_EQ(params.GetSelectedSource(), 1);
}

TEST_F(AcquireFrontEnds, InAsyncModeWiaFinishesThroughTheViewsMessagesAndTwainStaysOnThisThread)
{
    TComponentPtr<TIOViewDouble> view = MakeComponent<TIOViewDouble>(nullptr);
    int viewFinishes = 0;
    view->OnFinishWork = [&](TObject*) { ++viewFinishes; };
    IO->SetAttachedCorvane(view.get());
    IO->SetAsyncMode(true);
    const auto postedFinishes = [&] {
        int32_t finishes = 0;
        for (const auto& posted : view->DeliverPosted())
            finishes += posted.Msg == CVM_FINISHWORK ? 1 : 0;
        return finishes;
    };

    // TWAIN first: the component's WIA object keeps its device open once it has used it.
    EXPECT_TRUE(IO->Acquire(cvaTWain));
    EXPECT_EQ(IO->GetThreadsCount(), 0);
    EXPECT_EQ(Events.FinishCount(), 1);
    EXPECT_EQ(postedFinishes(), 0);
    ExpectEqualsNetpbm(*view->Picture, ScanimagePage(""));
    EXPECT_EQ(view->DPIX, 75) << "the view takes the page's resolution";
    IO->GetTWainParams().FreeResources();
    qm::scanner::ShutdownScanners();

    view->Picture->Allocate(2, 2, cv24RGB);
    EXPECT_TRUE(IO->Acquire(cvaWIA));
    IO->WaitThreads(false);
    EXPECT_EQ(Events.FinishCount(), 1) << "the worker posts its finish instead of calling it";
    EXPECT_EQ(postedFinishes(), 1);
    EXPECT_EQ(viewFinishes, 1);
    ExpectEqualsNetpbm(*view->Picture, ScanimagePage("--mode Color --resolution 75"));
}

// A view in a shown form, whose window the modeless session's proxy window lives in.
class ModelessAcquisition : public AcquireFrontEnds
{
protected:
    void SetUp() override
    {
        AcquireFrontEnds::SetUp();
        Form->Show();
        View->SetParent(Form.get());
        IO->SetAttachedCorvane(View.get());
        View->GetCVBitmap()->Allocate(3, 2, cv24RGB);
    }
    void TearDown() override
    {
        AcquireFrontEnds::TearDown();
        IO->SetAttachedCorvane(nullptr);
    }

    TComponentPtr<TForm> Form = MakeComponent<TForm>(nullptr);
    TComponentPtr<TCorvaneView> View = MakeComponent<TCorvaneView>(nullptr);
};

TEST_F(ModelessAcquisition, AHandlerTakesEachPageAndAcquireWaitsForTheSessionsEnd)
{
    std::vector<std::unique_ptr<TCVBitmap>> taken;
    IO->OnAcquireBitmap = [&](TObject* Sender, TCVBitmap* Page, bool& Handled) {
        EXPECT_EQ(Sender, IO.get());
        taken.push_back(std::make_unique<TCVBitmap>());
        taken.back()->Assign(Page);
        Handled = true;
    };
    ASSERT_TRUE(IO->AcquireOpen());
    EXPECT_TRUE(IO->IsAcquireOpen());
    EXPECT_FALSE(IO->AcquireOpen()) << "one session at a time";
    // While the session is open, a modal acquisition does nothing, not even its finish step.
    EXPECT_TRUE(IO->Acquire(cvaTWain));
    EXPECT_EQ(Events.FinishCount(), 0);
    EXPECT_EQ(View->GetCVBitmap()->GetWidth(), 3);

    Application()->ProcessMessages();
    ASSERT_EQ(taken.size(), 1U);
    ExpectEqualsNetpbm(*taken[0], ScanimagePage(""));
    EXPECT_EQ(View->GetCVBitmap()->GetWidth(), 3) << "the handled page leaves the picture";
    IO->AcquireClose();
    EXPECT_FALSE(IO->IsAcquireOpen());
}

TEST_F(ModelessAcquisition, UnhandledPagesBecomeTheViewsPicture)
{
    ASSERT_TRUE(IO->AcquireOpen());
    Application()->ProcessMessages();
    ExpectEqualsNetpbm(*View->GetCVBitmap(), ScanimagePage(""));
    EXPECT_EQ(IO->Params().Width, View->GetCVBitmap()->GetWidth());
    // The source asks to close, as its dialog's close button would: the component forgets the session.
    const TCVTWainSession* s = IO->GetTWainParams().SharedSession.Modeless->GetSession();
    PostMessage(s->ProxyHandle, qm::twain::kSourceEventMessage, qm::twain::ReadIdentity(s->SourceIdentity)->Id,
                qm::twain::MSG_CLOSEDSREQ);
    Application()->ProcessMessages();
    EXPECT_FALSE(IO->IsAcquireOpen());
    // Without a view there is nothing to acquire into.
    IO->SetAttachedCorvane(nullptr);
    EXPECT_FALSE(IO->AcquireOpen());
}

// A page handler that closes the acquisition, or frees the component, while the session still handles its page:
// the feeder's later pages reach no one, the closed session calls back no more, and nothing of the component is
// touched once it is gone (the sanitizers see any such use).
TEST_F(ModelessAcquisition, APageHandlerThatClosesOrFreesEndsTheFeedAtItsPage)
{
    for (const bool free : {false, true}) {
        SCOPED_TRACE(free ? "freed" : "closed");
        TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
        io->GetTWainParams().ShowSourceUI = false;
        io->GetTWainParams().SetFeederEnabled(true); // ten pages
        io->SetAttachedCorvane(View.get());
        int32_t pages = 0;
        io->OnAcquireBitmap = [&pages, &io, free](TObject*, TCVBitmap*, bool&) {
            ++pages;
            if (free)
                io.reset(); // the handler itself goes with the component: nothing of it is used afterwards
            else
                io->AcquireClose();
        };
        ASSERT_TRUE(io->AcquireOpen());
        const HWND proxy = io->GetTWainParams().SharedSession.Modeless->GetSession()->ProxyHandle;
        Application()->ProcessMessages();
        Application()->ProcessMessages();
        EXPECT_EQ(pages, 1);
        EXPECT_FALSE(IsWindow(proxy)) << "the session ended after its page";
        EXPECT_EQ(View->GetCVBitmap()->GetWidth(), 3) << "the page of a closed session is left";
        if (free) {
            EXPECT_EQ(io, nullptr);
        } else {
            EXPECT_FALSE(io->IsAcquireOpen());
            EXPECT_EQ(io->GetTWainParams().SharedSession.Modeless, nullptr);
        }
    }
}

} // namespace
} // namespace qm::test

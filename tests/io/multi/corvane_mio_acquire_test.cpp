// The thumbnail view's scanned pages, from SANE's test device: a feeder's pages through TWAIN and WIA inserted at
// the selected image's place, pages kept out by the application, and a modeless acquisition.
#include "mio_test_support.h"

#include "core/bitmap/picture_limit.h"
#include "io/acquire/wia.h"
#include "platform/services/twain/scanner_source.h"
#include "platform/services/twain/source_manager.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/window.h"
#include "tests/io/scanned_page_compare.h"
#include "tests/support/sane_reference.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// The test device's feeder holds ten pages while SANE runs.
constexpr int32_t kFeederPages = 10;
// Scans stay small: 10 dots per inch.
constexpr int kResolution = 10;
// Where a wasteful source's last gigabyte was: it escapes, so that no optimiser drops its allocation as unused.
uint8_t* volatile gWasted = nullptr;

class CorvaneMIOAcquire : public ::testing::TestWithParam<TCVAcquireApi>
{
protected:
    void SetUp() override
    {
        KeepTestBackendLoaded();
        V.AddImages(2);
        V.View->SetSelectedItem(1);
        ScanSmallFromTheFeeder(V.MIO->GetTWainParams());
        V.MIO->OnAfterAcquireBitmap = [this](TObject*, int32_t Index) { After.push_back(Index); };
    }
    void TearDown() override
    {
        V.MIO->AcquireClose();
        V.MIO->GetTWainParams().FreeResources();
        qm::twain::ResetSourceManager();
        qm::scanner::ShutdownScanners();
        TMsg left;
        while (PeekMessage(left, 0, PM_REMOVE)) {
        }
    }

    static void ScanSmallFromTheFeeder(TCVTWainParams& Twain)
    {
        Twain.ShowSourceUI = false;
        Twain.GetFromScanner();
        Twain.SetFeederEnabled(true);
        Twain.GetXResolution().SetCurrentValue(kResolution);
        Twain.GetYResolution().SetCurrentValue(kResolution);
    }

    // The WIA object holds its device open: it is made only for a WIA acquisition, and the TWAIN source can open
    // the device otherwise.
    bool Acquire()
    {
        if (GetParam() == cvaWIA) {
            EXPECT_TRUE(V.MIO->GetWIAParams()->SetItemProperty(qm::wia::kIpsXres, kResolution, nullptr));
        }
        return V.MIO->Acquire(GetParam());
    }

    // The scanned images stand at 1 .. Count, each with the page's pixels, size and resolution and the delay of a
    // page, in the order OnAfterAcquireBitmap told; the image that was selected follows them.
    void ExpectPagesInserted(int32_t Count)
    {
        ASSERT_EQ(V.View->GetImageCount(), 2 + Count);
        ASSERT_EQ(V.MIO->GetParamsCount(), 2 + Count);
        EXPECT_EQ(V.IDs().front(), 100);
        EXPECT_EQ(V.IDs().back(), 101);
        std::vector<int32_t> places;
        for (int32_t i = 1; i <= Count; ++i)
            places.push_back(i);
        EXPECT_EQ(After, places);
        const TNetpbm page = ScanimagePage("--resolution " + std::to_string(kResolution));
        for (int32_t i = 1; i <= Count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(V.View->GetImageDelayTime(i), 100);
            ExpectEqualsNetpbm(*V.Picture(i), page);
            EXPECT_EQ(V.MIO->GetParams(i)->Width, page.Width);
            EXPECT_EQ(V.MIO->GetParams(i)->GetDpiX(), kResolution);
        }
    }

    TMioView V;
    std::vector<int32_t> After;
};

TEST_P(CorvaneMIOAcquire, EveryPageOfTheFeederGoesToTheSelectedImagesPlace)
{
    EXPECT_TRUE(Acquire());
    ExpectPagesInserted(kFeederPages);
}

// Setting Aborting after the third page stops the scan there.
TEST_P(CorvaneMIOAcquire, AbortingStopsTheFeeder)
{
    V.MIO->OnAfterAcquireBitmap = [this](TObject*, int32_t Index) {
        After.push_back(Index);
        if (After.size() == 3)
            V.MIO->SetAborting(true);
    };
    Acquire();
    ExpectPagesInserted(3);
}

// A page the application handles stays out of the view.
TEST_P(CorvaneMIOAcquire, HandledPagesStayOutOfTheView)
{
    int32_t offered = 0;
    V.MIO->OnAcquireBitmap = [&offered](TObject*, TCVBitmap* Page, bool& Handled) {
        ++offered;
        Handled = offered % 2 == 0;
        if (Handled)
            Page->Fill(TRGB2TColor(TRGB{255, 0, 0})); // the application's to change as it likes
    };
    EXPECT_TRUE(Acquire());
    EXPECT_EQ(offered, kFeederPages);
    ExpectPagesInserted(kFeederPages / 2);
}

INSTANTIATE_TEST_SUITE_P(Api, CorvaneMIOAcquire, ::testing::Values(cvaTWain, cvaWIA));

class CorvaneMIOAcquireWia : public CorvaneMIOAcquire
{
};

// A page handler that raises ends the acquisition, and the WIA object points at no page of it afterwards.
TEST_F(CorvaneMIOAcquireWia, AHandlerThatRaisesLeavesNoPageBehind)
{
    ASSERT_TRUE(V.MIO->GetWIAParams()->SetItemProperty(qm::wia::kIpsXres, kResolution, nullptr));
    V.MIO->OnAfterAcquireBitmap = [this](TObject*, int32_t Index) {
        After.push_back(Index);
        throw std::runtime_error("stopped by the application");
    };
    EXPECT_FALSE(V.MIO->Acquire(cvaWIA));
    EXPECT_EQ(After, std::vector<int32_t>{1});
    EXPECT_EQ(V.MIO->GetWIAParams()->TargetBitmap, nullptr);
}

// The view in a shown form, whose window the modeless session's proxy window lives in; it leaves the form before
// the form goes.
class CorvaneMIOAcquireModeless : public CorvaneMIOAcquire
{
protected:
    void SetUp() override
    {
        CorvaneMIOAcquire::SetUp();
        Form->Show();
        V.View->SetParent(Form.get());
    }
    void TearDown() override
    {
        CorvaneMIOAcquire::TearDown();
        V.View->SetParent(nullptr);
    }

    TComponentPtr<TForm> Form = MakeComponent<TForm>(nullptr);
};

// Pages of a modeless acquisition come in the application's loop until it is closed; meanwhile no second one
// opens and a modal acquisition answers at once.
TEST_F(CorvaneMIOAcquireModeless, DeliversPagesUntilClosed)
{
    ASSERT_TRUE(V.MIO->AcquireOpen());
    EXPECT_TRUE(V.MIO->IsAcquireOpen());
    EXPECT_FALSE(V.MIO->AcquireOpen());
    EXPECT_TRUE(V.MIO->Acquire(cvaTWain)) << "answers at once";
    EXPECT_TRUE(After.empty()) << "pages come only through the application's loop";
    for (int i = 0; i < 50 && static_cast<int32_t>(After.size()) < kFeederPages; ++i)
        Application()->ProcessMessages();
    EXPECT_TRUE(V.MIO->IsAcquireOpen());
    V.MIO->AcquireClose();
    EXPECT_FALSE(V.MIO->IsAcquireOpen());
    Application()->ProcessMessages();
    ExpectPagesInserted(kFeederPages);
    EXPECT_FALSE(V.MIO->GetAborting());
    EXPECT_TRUE(V.MIO->AcquireOpen()) << "once closed, another opens";
    V.MIO->AcquireClose();

    auto alone = MakeComponent<TCorvaneMIO>(nullptr);
    EXPECT_FALSE(alone->AcquireOpen()) << "without a view";
}

// A page of a modeless acquisition that cannot be taken (the source spends a gigabyte on its third page's image
// information, past what a page may hold) ends the session by itself and sets Aborting, as a modal acquisition's
// does; the pages before it stay in the view.
TEST_F(CorvaneMIOAcquireModeless, APageThatCannotBeTakenEndsTheSessionWithAborting)
{
    int32_t informed = 0;
    twain::TSourceTestMode wasteful;
    wasteful.RewriteImageInfo = [&informed](twain::TImageInfo&) {
        if (++informed != 3)
            return;
        std::vector<uint8_t> waste(size_t{1} << 30);
        gWasted = waste.data();
    };
    struct TWasteful
    {
        int64_t SavedLimit = GetPictureLimit();
        explicit TWasteful(twain::TSourceTestMode& Mode)
        {
            twain::SetSourceTestMode(&Mode);
            SetPictureLimit(int64_t{256} << 20);
        }
        ~TWasteful()
        {
            SetPictureLimit(SavedLimit);
            twain::SetSourceTestMode(nullptr);
        }
    } hooks(wasteful);
    ASSERT_TRUE(V.MIO->AcquireOpen());
    for (int i = 0; i < 50 && V.MIO->IsAcquireOpen(); ++i)
        Application()->ProcessMessages();
    EXPECT_FALSE(V.MIO->IsAcquireOpen()) << "the session ended by itself";
    EXPECT_TRUE(V.MIO->GetAborting());
    EXPECT_EQ(informed, 3) << "no page is asked for after it";
    ExpectPagesInserted(2);
    EXPECT_TRUE(V.MIO->AcquireOpen()) << "the ended session left the way open";
    V.MIO->AcquireClose();
}

// A modeless acquisition closed from a page, or whose component is freed from a page, ends once that page is
// handled: no later page comes, and nothing reaches back to the component (the sanitizers watch for that).
class CorvaneMIOAcquireEndedFromAPage : public CorvaneMIOAcquireModeless
{
protected:
    void AcquireAndEndAtPageTwo(bool Freed)
    {
        TComponentPtr<TCorvaneMIO> mio = MakeComponent<TCorvaneMIO>(nullptr);
        mio->SetAttachedMView(V.View.get());
        ScanSmallFromTheFeeder(mio->GetTWainParams());
        int32_t pages = 0;
        mio->OnAfterAcquireBitmap = [&](TObject*, int32_t) {
            if (++pages != 2)
                return;
            if (Freed)
                mio.reset();
            else
                mio->AcquireClose();
        };
        ASSERT_TRUE(mio->AcquireOpen());
        for (int i = 0; i < 50 && pages < kFeederPages; ++i)
            Application()->ProcessMessages();
        EXPECT_EQ(pages, 2);
        EXPECT_EQ(V.View->GetImageCount(), 2 + 2);
        EXPECT_EQ(mio == nullptr, Freed);
        if (mio) {
            EXPECT_FALSE(mio->IsAcquireOpen());
            EXPECT_TRUE(mio->AcquireOpen()) << "the closed session left the way open";
            mio->AcquireClose();
        }
    }
};

TEST_F(CorvaneMIOAcquireEndedFromAPage, Closed)
{
    AcquireAndEndAtPageTwo(false);
}

TEST_F(CorvaneMIOAcquireEndedFromAPage, Freed)
{
    AcquireAndEndAtPageTwo(true);
}

} // namespace
} // namespace qm::test

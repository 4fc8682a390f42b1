// The thumbnail view's scanned pages, from SANE's test device: a feeder's pages through TWAIN and WIA inserted at
// the selected image's place, pages kept out by the application, and a modeless acquisition.
#include "mio_test_support.h"

#include "io/acquire/wia.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/twain/source_manager.h"
#include "platform/ui/window.h"
#include "tests/io/scanned_page_compare.h"
#include "tests/support/sane_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::test {
namespace {

// The test device's feeder holds ten pages while SANE runs.
constexpr int kFeederPages = 10;
// Scans stay small: 10 dots per inch.
constexpr int kResolution = 10;

class CorvaneMIOAcquire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KeepTestBackendLoaded();
        V.AddImages(2);
        V.View->SetSelectedItem(1);
        TCVTWainParams& twain = V.MIO->GetTWainParams();
        twain.ShowSourceUI = false;
        twain.GetFromScanner();
        twain.SetFeederEnabled(true);
        twain.GetXResolution().SetCurrentValue(kResolution);
        twain.GetYResolution().SetCurrentValue(kResolution);
    }
    void TearDown() override
    {
        V.MIO->AcquireClose();
        V.MIO->GetTWainParams().FreeResources();
        ResetSourceManager();
        qm::scanner::ShutdownScanners();
        TMsg left;
        while (PeekMessage(left, 0, PM_REMOVE)) {
        }
    }

    // Scans the feeder down to Pages sheets through the scanner itself, at the resolution the tests use.
    static void LeaveInFeeder(int Pages)
    {
        auto scanner = qm::scanner::TScanner::Open("test:0");
        ASSERT_NE(scanner, nullptr);
        ApplySaneSettings(*scanner,
                          {{"source", "Automatic Document Feeder"}, {"resolution", std::to_string(kResolution)}});
        for (int i = Pages; i < kFeederPages; ++i)
            ASSERT_TRUE(scanner->ReadPage().Ok()) << i;
    }

    // The scanned images stand at 1 .. Count, each with the page's size and resolution and the delay of a page;
    // the image that was selected follows them.
    void ExpectPagesInserted(int32_t Count)
    {
        ASSERT_EQ(V.View->GetImageCount(), 2 + Count);
        ASSERT_EQ(V.MIO->GetParamsCount(), 2 + Count);
        EXPECT_EQ(V.IDs().front(), 100);
        EXPECT_EQ(V.IDs().back(), 101);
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

TEST_F(CorvaneMIOAcquire, AFeedersPagesThroughTWAINGoToTheSelectedImagesPlace)
{
    LeaveInFeeder(3);
    V.MIO->OnAfterAcquireBitmap = [this](TObject*, int32_t Index) { After.push_back(Index); };
    EXPECT_TRUE(V.MIO->Acquire(cvaTWain));
    ExpectPagesInserted(3);
    EXPECT_EQ(After, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(CorvaneMIOAcquire, AFeedersPagesThroughWIAGoToTheSelectedImagesPlace)
{
    LeaveInFeeder(3);
    V.MIO->GetWIAParams()->SetItemProperty(qm::wia::kIpsXres, kResolution, nullptr);
    V.MIO->OnAfterAcquireBitmap = [this](TObject*, int32_t Index) { After.push_back(Index); };
    EXPECT_TRUE(V.MIO->Acquire(cvaWIA));
    ExpectPagesInserted(3);
    EXPECT_EQ(After, (std::vector<int32_t>{1, 2, 3}));
}

// A page the application handles stays out of the view, and the page before keeps its own parameters.
TEST_F(CorvaneMIOAcquire, HandledPagesStayOutOfTheView)
{
    LeaveInFeeder(3);
    int32_t offered = 0;
    V.MIO->OnAcquireBitmap = [&offered](TObject*, TCVBitmap& Page, bool& Handled) {
        ++offered;
        Handled = offered == 2;
        if (Handled)
            Page.Fill(clRed); // the application's copy to change as it likes
    };
    EXPECT_TRUE(V.MIO->Acquire(cvaTWain));
    EXPECT_EQ(offered, 3);
    ExpectPagesInserted(2);
}

// Pages of a modeless acquisition come in the application's loop until it is closed; meanwhile no second one
// opens and a modal acquisition answers at once.
TEST_F(CorvaneMIOAcquire, AModelessAcquisitionDeliversPagesUntilClosed)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->Show();
    V.View->SetParent(form.get());
    LeaveInFeeder(3);
    V.MIO->OnAfterAcquireBitmap = [this](TObject*, int32_t Index) {
        After.push_back(Index);
        if (After.size() == 2)
            V.MIO->AcquireClose();
    };
    ASSERT_TRUE(V.MIO->AcquireOpen());
    EXPECT_TRUE(V.MIO->IsAcquireOpen());
    EXPECT_FALSE(V.MIO->AcquireOpen());
    EXPECT_TRUE(V.MIO->Acquire(cvaTWain)) << "answers at once";
    EXPECT_TRUE(After.empty());
    for (int i = 0; i < 20 && V.MIO->IsAcquireOpen(); ++i)
        Application()->ProcessMessages();
    EXPECT_FALSE(V.MIO->IsAcquireOpen());
    EXPECT_EQ(After, (std::vector<int32_t>{1, 2}));
    ExpectPagesInserted(2);
    V.View->SetParent(nullptr);
}

TEST(CorvaneMIOAcquireOpen, NeedsAView)
{
    auto mio = MakeComponent<TCorvaneMIO>(nullptr);
    EXPECT_FALSE(mio->AcquireOpen());
    EXPECT_FALSE(mio->IsAcquireOpen());
}

} // namespace
} // namespace qm::test

// Dialog centring and the printer reset.
#include "io/print/interface_windows.h"

#include "platform/gfx/system_metrics.h"
#include "platform/ui/printing/printer.h"
#include "platform/ui/windows/window.h"
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The screen size and the placement hook outlive a test, so both are put back after each one;
// otherwise a size or hook set here would still apply in later tests.
class CenterWindow : public testing::Test
{
protected:
    void TearDown() override
    {
        qm::SetScreenSize(std::nullopt);
        CVDefDialogCenter = nullptr;
    }
};

TEST_F(CenterWindow, PlacesTheWindowInTheMiddleAndAThirdDown)
{
    struct Case
    {
        TSize screen;
        int32_t w, h;
        TPoint expected;
    };
    // Half of the free width goes to the left and a third of the free height above: (1920 - 400) /
    // 2 = 760 and (1080 - 300) / 3 = 260. In the second row (800 - 1001) / 2 = -100.5 gives -100,
    // and (600 - 700) / 3 gives -33.
    const Case cases[] = {
        {{1920, 1080}, 400, 300, {760, 260}},
        {{800, 600}, 1001, 700, {-100, -33}}, // larger than the screen: truncated toward zero
    };
    for (const Case& c : cases) {
        qm::SetScreenSize(c.screen);
        TPlatformWindow window;
        // Starts away from both expected places, so a window that was never moved fails the check.
        window.SetBounds(Rect(5, 6, 5 + c.w, 6 + c.h));
        CVCenterWindow(window.GetHandle());
        EXPECT_EQ(window.GetBounds(), Rect(c.expected.X, c.expected.Y, c.expected.X + c.w, c.expected.Y + c.h));
    }
}

std::vector<HWND> gCentred;

TEST_F(CenterWindow, HandsTheWindowToTheProgramsOwnPlacement)
{
    qm::SetScreenSize(TSize{1920, 1080});
    TPlatformWindow window;
    window.SetBounds(Rect(5, 6, 405, 306));
    gCentred.clear();
    // The lambda captures nothing and records into gCentred, which is why that list stands at
    // namespace scope.
    CVDefDialogCenter = [](HWND h) { gCentred.push_back(h); };
    CVCenterWindow(window.GetHandle());
    EXPECT_EQ(gCentred, std::vector<HWND>{window.GetHandle()});
    // Unmoved bounds show that the hook replaces the built-in placement instead of adding to it.
    EXPECT_EQ(window.GetBounds(), Rect(5, 6, 405, 306));
}

TEST(ResetPrinter, KeepsCopiesOrientationAndTitleAndRenewsTheRest)
{
    TPrinter* printer = Printer();
    std::string device, driver, port;
    TDeviceMode fresh;
    // Read before anything is changed, since these values are what the reset is measured against.
    printer->GetPrinter(device, driver, port, fresh);
    printer->SetCopies(3);
    printer->SetOrientation(poLandscape);
    printer->SetTitle("Job");
    printer->DeviceMode().PaperSize = 70;
    // Negated so that it differs from the fresh value whatever that is.
    printer->DeviceMode().Color = !fresh.Color;

    CVResetPrinter();
    EXPECT_EQ(printer->GetCopies(), 3);
    EXPECT_EQ(printer->GetOrientation(), poLandscape);
    EXPECT_EQ(printer->GetTitle(), "Job");
    EXPECT_EQ(printer->DeviceMode().PaperSize, fresh.PaperSize);
    EXPECT_EQ(printer->DeviceMode().Color, fresh.Color);
    std::string again;
    TDeviceMode mode;
    printer->GetPrinter(again, driver, port, mode);
    EXPECT_EQ(again, device);
}

} // namespace

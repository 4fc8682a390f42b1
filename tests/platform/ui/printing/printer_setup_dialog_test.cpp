// The printer-setup dialog answered in place of the user: the answer's result, and the printer it may change.
#include "platform/base/component.h"
#include "platform/ui/printing/printer.h"
#include "platform/ui/printing/printer_setup_dialog.h"
#include "platform/ui/windows/modal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The lambda stands in for the user: Execute hands it the window that would have been shown and
// treats its return value as the button pressed.
TEST(PrinterSetupDialog, TheAnswerConfirmsOrCancels)
{
    const TComponentPtr<TPrinterSetupDialog> dialog = MakeComponent<TPrinterSetupDialog>(nullptr);
    // This is a copy, not a reference, so the last line can put the printer back. Otherwise the
    // landscape setting would stay for whatever uses Printer() next.
    const TDeviceMode saved = Printer()->DeviceMode();
    TObject* asked = nullptr;
    for (const TModalResult answer : {mrOk, mrCancel}) {
        qm::SetModalAnswer([&](TObject& Window) {
            asked = &Window;
            Printer()->SetOrientation(poLandscape);
            return answer;
        });
        EXPECT_EQ(dialog->Execute(), answer == mrOk);
        EXPECT_EQ(asked, dialog.get()) << "the dialog is the window answered";
    }
    // The stored answer refers to locals of this test, so it is cleared before they go out of
    // scope.
    qm::SetModalAnswer(nullptr);
    EXPECT_EQ(Printer()->GetOrientation(), poLandscape) << "the answer's change of the printer stays";
    Printer()->DeviceMode() = saved;
}

// Margins that leave no page are refused in the setup, confirmed or not, and the printer keeps its own; margins
// that leave some of the paper are taken.
TEST(PrinterSetupDialog, MarginsThatLeaveNoPageAreRefused)
{
    const TComponentPtr<TPrinterSetupDialog> dialog = MakeComponent<TPrinterSetupDialog>(nullptr);
    const TDeviceMode saved = Printer()->DeviceMode();
    const qm::TPageMargins kept{10, 10, 10, 10};
    Printer()->DeviceMode().PaperSize = DMPAPER_A4; // 210 x 297 mm
    // Each case sets its own orientation in the answer; portrait is only the starting state, in
    // which 210 mm is the width.
    Printer()->SetOrientation(poPortrait);
    struct Case
    {
        const char* Name;
        qm::TPageMargins Chosen;
        TPrinterOrientation Orientation;
        bool Taken;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The first and third numbers are added across the page, the second and fourth down it. 105 +
    // 105 uses up all 210 mm and is refused, while 100 + 100 leaves 10 mm and 140 + 150 leaves 7
    // of 297. Landscape swaps the limits, so 100 + 120 is too much for a height of 210.
    for (const Case& c : {Case{"1e308 mm", {1e308, 10, 10, 10}, poPortrait, false},
                          Case{"wider than the paper", {110, 10, 100, 10}, poPortrait, false},
                          Case{"as wide as the paper", {105, 10, 105, 10}, poPortrait, false},
                          Case{"higher than the paper", {10, 150, 10, 150}, poPortrait, false},
                          Case{"higher than the turned paper", {10, 100, 10, 120}, poLandscape, false},
                          Case{"infinite", {10, 10, inf, 10}, poPortrait, false},
                          Case{"not a number", {10, std::nan(""), 10, 10}, poPortrait, false},
                          Case{"negative", {-5, 10, 10, 10}, poPortrait, false},
                          Case{"leaving a page", {100, 140, 100, 150}, poPortrait, true},
                          Case{"leaving a turned page", {140, 100, 150, 100}, poLandscape, true}}) {
        SCOPED_TRACE(c.Name);
        // Reset for each case, so margins taken in one case cannot pass for kept ones in the next.
        Printer()->DeviceMode().Margins = kept;
        qm::SetModalAnswer([&](TObject&) {
            Printer()->DeviceMode().Margins = c.Chosen;
            Printer()->SetOrientation(c.Orientation);
            return mrOk;
        });
        // The answer is mrOk in each case, so a false result comes from the margins and not from a
        // cancel.
        EXPECT_EQ(dialog->Execute(), c.Taken);
        // Margins is an optional; it must hold a value before the next line dereferences it.
        ASSERT_TRUE(Printer()->DeviceMode().Margins.has_value());
        EXPECT_EQ(*Printer()->DeviceMode().Margins, c.Taken ? c.Chosen : kept);
    }
    qm::SetModalAnswer(nullptr);
    Printer()->DeviceMode() = saved;
}

} // namespace

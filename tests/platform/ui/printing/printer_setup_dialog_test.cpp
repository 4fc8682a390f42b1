// The printer-setup dialog answered in place of the user: the answer's result, and the printer it may change.
#include "platform/base/component.h"
#include "platform/ui/printing/printer.h"
#include "platform/ui/printing/printer_setup_dialog.h"
#include "platform/ui/windows/modal.h"

#include <gtest/gtest.h>

namespace {

TEST(PrinterSetupDialog, TheAnswerConfirmsOrCancels)
{
    const TComponentPtr<TPrinterSetupDialog> dialog = MakeComponent<TPrinterSetupDialog>(nullptr);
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
    qm::SetModalAnswer(nullptr);
    EXPECT_EQ(Printer()->GetOrientation(), poLandscape) << "the answer's change of the printer stays";
    Printer()->DeviceMode() = saved;
}

} // namespace

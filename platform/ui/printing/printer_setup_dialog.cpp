// The printer-setup dialog on Qt's page-setup dialog.
#include "platform/ui/printing/printer_setup_dialog.h"

#include "platform/ui/printing/printer.h"
#include "platform/ui/windows/modal.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>

#include <optional>

namespace {

// The toolkit's page-setup dialog on the printer's current settings; a confirmed choice goes into the device mode.
bool ShowPageSetup()
{
    const qm::TPageMargins margins = Printer()->GetPageMargins();
    TDeviceMode& mode = Printer()->DeviceMode();
    QPrinter printer;
    printer.setPageSize(qm::PageSizeOfPaper(mode.Paper()));
    printer.setPageOrientation(mode.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The margins the pages keep now, so that confirming the dialog unchanged changes nothing.
    printer.setPageMargins(QMarginsF(margins.Left, margins.Top, margins.Right, margins.Bottom),
                           QPageLayout::Millimeter);
    QPageSetupDialog dialog(&printer);
    // The page-setup dialog hands the user's choice to its printer only when it ran its own loop (exec): finished
    // in another loop, it would leave the printer as it was and the choice would be lost.
    qm::KeepInFrontOfActiveWindow(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QPageLayout layout = printer.pageLayout();
    mode.SetPaper(qm::PaperOfPageSize(layout.pageSize()));
    mode.Orientation = layout.orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
    const QMarginsF chosen = layout.margins(QPageLayout::Millimeter);
    // Unchanged, the printer keeps its own margins, which follow its paper.
    if (const qm::TPageMargins m{chosen.left(), chosen.top(), chosen.right(), chosen.bottom()}; m != margins)
        mode.Margins = m;
    return true;
}

} // namespace

TPrinterSetupDialog::TPrinterSetupDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TPrinterSetupDialog::Execute()
{
    TDeviceMode& mode = Printer()->DeviceMode();
    const std::optional<qm::TPageMargins> kept = mode.Margins;
    const std::optional<TModalResult> answer = qm::AnswerModally(*this);
    const bool confirmed = answer ? *answer == mrOk : ShowPageSetup();
    // Margins that leave no page are refused here, where they were chosen: the printer keeps those it had.
    if (mode.Margins && !qm::MarginsFitPaper(*mode.Margins, mode.Paper(), mode.Orientation)) {
        mode.Margins = kept;
        return false;
    }
    return confirmed;
}

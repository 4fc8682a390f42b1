// The printer-setup dialog: the paper, orientation and margins of the program's printer, chosen on the toolkit's
// page-setup dialog.
#pragma once

#include "platform/base/component.h"

// Execute shows the dialog on the printer's current settings and, when the user confirms, writes the paper size
// (letter, A3 or A4; any other paper keeps the printer's), the orientation and margins changed back into Printer(). The
// answer a test set (qm::SetModalAnswer) is taken instead, with the dialog as the window: it may change the printer
// itself. Margins that leave no page (qm::MarginsFitPaper: wider than the paper, not finite) are refused, whoever
// chose them: Execute answers false and the printer keeps the margins it had.
class TPrinterSetupDialog : public TComponent
{
public:
    explicit TPrinterSetupDialog(TComponent* AOwner);
    // True when the user confirmed.
    bool Execute();
};

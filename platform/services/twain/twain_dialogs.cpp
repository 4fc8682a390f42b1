/*
 * Asks the user which source to scan from and whether to scan, each through a blocking Execute
 * that takes a prepared modal answer first and builds a window only when there is none.
 */
#include "platform/services/twain/twain_dialogs.h"

#include "platform/ui/dialogs/pick_list_dialog.h"
#include "platform/ui/windows/modal.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

bool TTwainSelectSourceDialog::Execute()
{
    // The answer may have set Chosen to anything, so it is checked against the list: with two
    // sources, 2 gives false, and with an empty list every index does.
    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this))
        return *answer == mrOk && Chosen >= 0 && static_cast<size_t>(Chosen) < Sources.size();
    const std::optional<int32_t> picked = qm::PickFromList("Select Source", Sources, Chosen, Owner);
    if (!picked)
        return false;
    // Reached only after a pick, so a cancelled list leaves the earlier Chosen.
    Chosen = *picked;
    return true;
}

bool TTwainSourceDialog::Execute()
{
    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this))
        return *answer == mrOk;
    QDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(SourceName));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QString::fromStdString("Scan a page with " + SourceName + "."), &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    buttons->addButton("Scan", QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return qm::RunModalDialog(dialog) == QDialog::Accepted;
}

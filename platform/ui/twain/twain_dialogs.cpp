/*
 * Asks the user to pick a scanner source, or to start a scan with one. Both Execute methods first
 * take an answer from AnswerModally, if it has one, and otherwise build a Qt dialog on the stack,
 * whose children go with it.
 */
#include "platform/ui/twain/twain_dialogs.h"

#include "platform/ui/modal.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

bool TTwainSelectSourceDialog::Execute()
{
    // No list widget vouches for the row on this path, so Chosen itself must lie within Sources
    // for mrOk to count.
    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this))
        return *answer == mrOk && Chosen >= 0 && static_cast<size_t>(Chosen) < Sources.size();
    QDialog dialog;
    dialog.setWindowTitle("Select Source");
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    for (const std::string& name : Sources)
        list->addItem(QString::fromStdString(name));
    // Chosen 5 with three sources selects row 2, and -1 selects row 0. With no sources there is no
    // row to select, currentRow stays -1, and even OK returns false below.
    list->setCurrentRow(std::clamp<int32_t>(Chosen, 0, std::max<int32_t>(0, static_cast<int32_t>(Sources.size()) - 1)));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (qm::RunModalDialog(dialog) != QDialog::Accepted || list->currentRow() < 0)
        return false;
    Chosen = list->currentRow();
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
    // The accept role makes this button raise accepted, as OK would.
    buttons->addButton("Scan", QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return qm::RunModalDialog(dialog) == QDialog::Accepted;
}

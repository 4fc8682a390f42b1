/*
 * Asks the user for one of a list of names in a modal Qt dialog placed over the widget found for
 * the owner's handle, and gives back the row or nothing.
 */
#include "platform/ui/dialogs/pick_list_dialog.h"

#include "platform/ui/windows/modal.h"
#include "platform/ui/windows/window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

QWidget* OwnerWidget(HWND Owner)
{
    const TPlatformWindow* window = FindPlatformWindow(Owner);
    return window != nullptr ? window->FrameWidget() : nullptr;
}

std::optional<int32_t> PickFromList(const std::string& Title, const std::vector<std::string>& Names, int32_t Chosen,
                                    HWND Owner)
{
    QDialog dialog(OwnerWidget(Owner));
    dialog.setWindowTitle(QString::fromStdString(Title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    for (const std::string& name : Names)
        list->addItem(QString::fromStdString(name));
    // Keeps the first selection within the list: with 5 names, 7 becomes 4 and -1 becomes 0. The
    // inner max holds the upper bound at 0 for an empty list, since clamp needs bounds in order.
    list->setCurrentRow(std::clamp<int32_t>(Chosen, 0, std::max<int32_t>(0, static_cast<int32_t>(Names.size()) - 1)));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // An empty list can still be confirmed with OK; its current row is -1, which counts as no
    // choice.
    if (RunModalDialog(dialog) != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return list->currentRow();
}

} // namespace qm

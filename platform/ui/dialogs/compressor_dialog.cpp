// The compressor dialog over a Qt list.
#include "platform/ui/dialogs/compressor_dialog.h"

#include "platform/ui/windows/modal.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace qm {

bool TCompressorDialog::Execute()
{
    // The answer is given this object and may set the item index itself, so the index is checked
    // as well: with 3 lines, mrOk with index 3 still gives false.
    if (const std::optional<TModalResult> answer = AnswerModally(*this))
        return *answer == mrOk && FItemIndex >= 0 && FItemIndex < static_cast<int32_t>(FLines.size());
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Video Compression"));
    auto* list = new QListWidget(&dialog);
    for (const std::string& line : FLines)
        list->addItem(QString::fromStdString(line));
    // An index of -1 leaves no row current.
    list->setCurrentRow(FItemIndex);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    // The index changes only after OK or a double click; a cancelled dialog leaves the earlier
    // choice. Confirming without a current row stores -1 and returns false.
    FItemIndex = list->currentRow();
    return FItemIndex >= 0;
}

} // namespace qm

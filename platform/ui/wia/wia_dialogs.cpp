/*
 * Shows the device list and the scan settings as Qt dialogs over the owner window. Both Execute
 * methods take their starting values from the object's fields, let AnswerModally answer first, and
 * write the user's input back only after OK, so a cancelled Qt dialog leaves the fields unchanged.
 */
#include "platform/ui/wia/wia_dialogs.h"

#include "platform/ui/modal.h"
#include "platform/ui/window.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Dialog is the parent and deletes the buttons, so callers only place them in a layout.
QDialogButtonBox* OkCancel(QDialog& Dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    return buttons;
}

// The owner's widget, when the owner window has one: the dialog stays above it and is centred on it.
QWidget* OwnerWidget(HWND Owner)
{
    // A handle that stands for no window gives nullptr, and the dialog then opens without a
    // parent.
    const TPlatformWindow* window = FindPlatformWindow(Owner);
    return window != nullptr ? window->FrameWidget() : nullptr;
}

const char* DatatypeText(int32_t Datatype)
{
    switch (Datatype) {
    case qm::wia::kDatatypeColor:
        return "Colour picture";
    case qm::wia::kDatatypeGrayscale:
        return "Greyscale picture";
    default:
        return "Black and white picture or text";
    }
}

} // namespace

bool TWiaSelectDeviceDialog::Execute()
{
    // Chosen is checked here because no list has limited it: with two devices only 0 and 1 pass.
    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this))
        return *answer == mrOk && Chosen >= 0 && static_cast<size_t>(Chosen) < Devices.size();
    QDialog dialog(OwnerWidget(Owner));
    dialog.setWindowTitle("Select Device");
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    for (const qm::wia::TDeviceInfo& d : Devices)
        list->addItem(QString::fromStdString(d.DeviceName + " (" + d.DeviceID + ")"));
    // A Chosen out of range moves to the nearest row. An empty list has no current row, which the
    // test after the dialog turns into false.
    list->setCurrentRow(std::clamp<int32_t>(Chosen, 0, std::max<int32_t>(0, static_cast<int32_t>(Devices.size()) - 1)));
    layout->addWidget(list);
    layout->addWidget(OkCancel(dialog));
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (qm::RunModalDialog(dialog) != QDialog::Accepted || list->currentRow() < 0)
        return false;
    Chosen = list->currentRow();
    return true;
}

bool TWiaAcquireDialog::Execute()
{
    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this))
        return *answer == mrOk;
    QDialog dialog(OwnerWidget(Owner));
    dialog.setWindowTitle(QString::fromStdString("Scan using " + DeviceName));
    auto* form = new QFormLayout(&dialog);
    auto* type = new QComboBox(&dialog);
    // The value travels with the entry as its data, so reading it back does not depend on the
    // text.
    for (int32_t t : Datatypes)
        type->addItem(DatatypeText(t), t);
    // findData returns -1 for a Datatype not on offer; the first entry is then selected.
    type->setCurrentIndex(std::max(0, type->findData(Datatype)));
    auto* resolution = new QSpinBox(&dialog);
    // The range must come before the value, because a spin box clamps to the range in force: with
    // Qt's default maximum of 99, a Resolution of 300 would become 99.
    resolution->setRange(MinResolution, MaxResolution);
    resolution->setValue(Resolution);
    resolution->setSuffix(" dpi");
    form->addRow("Picture type", type);
    form->addRow("Resolution", resolution);
    form->addRow(OkCancel(dialog));
    if (qm::RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    Datatype = type->currentData().toInt();
    Resolution = resolution->value();
    return true;
}

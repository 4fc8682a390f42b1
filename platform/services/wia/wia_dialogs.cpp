/*
 * Runs the two dialogs, each first offering itself to a modal answer and building real widgets
 * only when there is none. The device choice goes through the shared pick list; the scan settings
 * get a form built here. In both, the public fields carry the starting values in and the choices
 * out, and a cancelled widget dialog leaves them untouched.
 */
#include "platform/services/wia/wia_dialogs.h"

#include "platform/ui/dialogs/pick_list_dialog.h"
#include "platform/ui/windows/modal.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include <algorithm>
#include <optional>

namespace {

QDialogButtonBox* OkCancel(QDialog& Dialog)
{
    // The dialog owns the box as its parent and deletes it, so callers must not.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    return buttons;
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
    // The answer may have set any index, and callers use Chosen to index Devices, so it is checked
    // here.
    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this))
        return *answer == mrOk && Chosen >= 0 && static_cast<size_t>(Chosen) < Devices.size();
    std::vector<std::string> names;
    for (const qm::wia::TDeviceInfo& d : Devices)
        names.push_back(d.DeviceName + " (" + d.DeviceID + ")");
    // Names are in the order of Devices, so the picked position is the device's index.
    const std::optional<int32_t> picked = qm::PickFromList("Select Device", names, Chosen, Owner);
    if (!picked)
        return false;
    Chosen = *picked;
    return true;
}

bool TWiaAcquireDialog::Execute()
{
    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this))
        return *answer == mrOk;
    QDialog dialog(qm::OwnerWidget(Owner));
    dialog.setWindowTitle(QString::fromStdString("Scan using " + DeviceName));
    auto* form = new QFormLayout(&dialog);
    auto* type = new QComboBox(&dialog);
    for (int32_t t : Datatypes)
        type->addItem(DatatypeText(t), t);
    // findData gives -1 for a type not on offer; the first entry is then selected.
    type->setCurrentIndex(std::max(0, type->findData(Datatype)));
    auto* resolution = new QSpinBox(&dialog);
    // The range goes first: setValue clamps to the current one, and a new spin box ends at 99,
    // which would cut 300 down.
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

// The property pages over a Qt form.
#include "platform/services/media_pages/media_property_dialog.h"

#include "platform/ui/windows/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace qm {

namespace {

using media::TMediaProperty;

// An editor for the property, and the way to read its value back into it.
QWidget* MakeEditor(TMediaProperty& Property, std::vector<std::function<void()>>& ReadBack)
{
    // The two number kinds leave the switch and share the spin box built below it; the other kinds
    // return from their own case.
    switch (Property.Kind) {
    case TMediaProperty::Boolean: {
        auto* box = new QCheckBox;
        box->setChecked(Property.Value != 0);
        // The reader keeps the editor's pointer and a reference to the property, so it has to run
        // while the dialog lives and before the property list is resized.
        ReadBack.push_back([box, &Property] { Property.Value = box->isChecked() ? 1 : 0; });
        return box;
    }
    case TMediaProperty::String: {
        auto* edit = new QLineEdit(QString::fromStdString(Property.Text));
        ReadBack.push_back([edit, &Property] { Property.Text = edit->text().toStdString(); });
        return edit;
    }
    case TMediaProperty::Choice: {
        auto* list = new QComboBox;
        for (const std::string& choice : Property.Choices)
            list->addItem(QString::fromStdString(choice));
        // For a choice, Value is the index into Choices, and the reader stores an index again.
        list->setCurrentIndex(static_cast<int>(Property.Value));
        ReadBack.push_back([list, &Property] { Property.Value = list->currentIndex(); });
        return list;
    }
    case TMediaProperty::Integer:
    case TMediaProperty::Number:
        break;
    }
    // A double spin box holds the 64-bit ranges a whole-number one cannot.
    auto* spin = new QDoubleSpinBox;
    // The decimals go first, because Qt rounds the range and the value to the decimals then in
    // force: at its default of 2, 0.127 would already have become 0.13.
    spin->setDecimals(Property.Kind == TMediaProperty::Integer ? 0 : 3);
    spin->setRange(Property.Minimum, Property.Maximum);
    spin->setValue(Property.Value);
    // The box rounds and clamps what it shows: an untouched box gives back the property's own value, not that.
    const double shown = spin->value();
    // A value of 0.12345 shows as 0.123; left alone it stays 0.12345, and changed to 0.5 it
    // becomes 0.5.
    ReadBack.push_back([spin, shown, &Property] {
        if (spin->value() != shown)
            Property.Value = spin->value();
    });
    return spin;
}

} // namespace

bool TMediaPropertyDialog::Execute()
{
    // A test's answer returns before any widget is built, so the readers do not run over values
    // the test put into the properties.
    if (const std::optional<TModalResult> answer = AnswerModally(*this))
        return *answer == mrOk;
    QDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(FCaption));
    auto* form = new QWidget;
    auto* rows = new QFormLayout(form);
    std::vector<std::function<void()>> readBack;
    for (TMediaProperty& property : FProperties) {
        QWidget* editor = MakeEditor(property, readBack);
        editor->setToolTip(QString::fromStdString(property.Description));
        rows->addRow(QString::fromStdString(property.Name), editor);
    }
    auto* scroll = new QScrollArea(&dialog);
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    // Nothing has been written to the properties up to here, so cancelling leaves them as they
    // were. The readers run while the dialog, which owns the editors through the scroll area,
    // still exists.
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    for (const auto& read : readBack)
        read();
    return true;
}

} // namespace qm

// The property pages' own window: OK reads the editors back, but an editor left alone gives back the property's
// value as it came, not the value the editor rounded or clamped it to.
#include "platform/services/media_pages/media_property_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using qm::media::TMediaProperty;

TMediaProperty Numeric(const char* Name, TMediaProperty::TKind Kind, double Minimum, double Maximum, double Value)
{
    TMediaProperty property;
    property.Name = Name;
    property.Kind = Kind;
    property.Minimum = Minimum;
    property.Maximum = Maximum;
    property.Value = Value;
    return property;
}

// Runs the shown window: Edit acts on its spin boxes, then OK is clicked.
bool ConfirmShown(qm::TMediaPropertyDialog& Dialog, std::function<void(QList<QDoubleSpinBox*>)> Edit)
{
    QTimer::singleShot(0, [Edit] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        Edit(window->findChildren<QDoubleSpinBox*>());
        window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    return Dialog.Execute();
}

TEST(MediaPropertyDialog, ConfirmingWritesBackOnlyTheEditedNumbers)
{
    const std::vector<TMediaProperty> given = {
        Numeric("finer than the box", TMediaProperty::Number, 0, 1, 0.123456),
        Numeric("above the range", TMediaProperty::Number, 0, 1, 7.5),
        Numeric("below the range", TMediaProperty::Integer, 10, 20, 3),
    };
    qm::TMediaPropertyDialog dialog("Pages", given);
    ASSERT_TRUE(ConfirmShown(dialog, [](QList<QDoubleSpinBox*>) {}));
    for (size_t i = 0; i < given.size(); ++i)
        EXPECT_EQ(dialog.Properties()[i].Value, given[i].Value) << given[i].Name;

    ASSERT_TRUE(ConfirmShown(dialog, [](QList<QDoubleSpinBox*> Boxes) {
        ASSERT_EQ(Boxes.size(), 3);
        Boxes[2]->setValue(15);
    }));
    EXPECT_EQ(dialog.Properties()[2].Value, 15) << "an edit is read back";
    EXPECT_EQ(dialog.Properties()[0].Value, given[0].Value);
}

} // namespace

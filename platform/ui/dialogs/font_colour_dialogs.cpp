// The font and colour dialogs over Qt's, run in the platform's modal loop.
#include "platform/ui/dialogs/font_colour_dialogs.h"

#include "platform/gfx/qt_colour.h"
#include "platform/ui/windows/modal.h"

#include <QColorDialog>
#include <QFont>
#include <QFontDialog>
#include <QFontInfo>

#include <cmath>
#include <optional>

bool TFontDialog::Execute()
{
    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this))
        return *answer == mrOk;
    QFont shown = qm::QtFontStyled(FFont, QString::fromStdString(FFont.GetName()));
    // The dialog preselects its style by name, and a face whose upright style is not called "Regular" (DejaVu's
    // "Book") would open on another style, an italic one, that Return then takes: name the face's own style.
    shown.setStyleName(QFontInfo(shown).styleName());
    QFontDialog dialog(shown);
    if (qm::RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    FFont.SetName(chosen.family().toStdString());
    if (chosen.pixelSize() > 0)
        FFont.SetHeight(-chosen.pixelSize());
    else
        FFont.SetSize(static_cast<int32_t>(std::lround(chosen.pointSizeF())));
    TFontStyles style;
    if (chosen.bold())
        style.Include(fsBold);
    if (chosen.italic())
        style.Include(fsItalic);
    if (chosen.underline())
        style.Include(fsUnderline);
    if (chosen.strikeOut())
        style.Include(fsStrikeOut);
    FFont.SetStyle(style);
    return true;
}

bool TColorDialog::Execute()
{
    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this))
        return *answer == mrOk;
    QColorDialog dialog(qm::QtColorOf(FColor));
    if (qm::RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    const QColor chosen = dialog.selectedColor();
    FColor = static_cast<TColor>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    return true;
}

// Qt's translations of its own words, installed for the life of a scope.
#include "platform/ui/dialogs/qt_words.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QSizePolicy>
#include <QString>
#include <QTranslator>

#include <algorithm>

namespace qm {

TQtWordsScope::TQtWordsScope(const std::string& LocaleName)
{
    if (LocaleName.empty() || QCoreApplication::instance() == nullptr)
        return;
    auto translator = std::make_unique<QTranslator>();
    // "qt_<language>" gathers the translations of Qt's modules, its widgets' among them.
    const QString name = QStringLiteral("qt_") + QString::fromStdString(LocaleName);
    if (translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get()))
        FTranslator = std::move(translator);
}

TQtWordsScope::~TQtWordsScope()
{
    if (FTranslator)
        QCoreApplication::removeTranslator(FTranslator.get());
}

void FitQtWords(QWidget& Window)
{
    for (QDialogButtonBox* box : Window.findChildren<QDialogButtonBox*>()) {
        const QList<QAbstractButton*> buttons = box->buttons();
        int widest = 0;
        for (QAbstractButton* button : buttons) {
            // The style centres a button's words alone in either direction; beside an icon, right to left, it sets
            // them against the far end, over the frame.
            button->setIcon(QIcon());
            widest = std::max(widest, button->sizeHint().width());
        }
        for (QAbstractButton* button : buttons)
            button->setMinimumWidth(widest);
    }
    for (QLabel* label : Window.findChildren<QLabel*>()) {
        // A label kept to its line's height cuts the ink that reaches below the line (the dots under Arabic
        // letters); the height of its row, which a field or a list sets, holds it.
        QSizePolicy policy = label->sizePolicy();
        if (policy.verticalPolicy() == QSizePolicy::Fixed) {
            policy.setVerticalPolicy(QSizePolicy::Preferred);
            label->setSizePolicy(policy);
        }
    }
}

} // namespace qm

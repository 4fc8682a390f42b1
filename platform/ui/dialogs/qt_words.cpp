// Qt's translations of its own words, installed for the life of a scope.
#include "platform/ui/dialogs/qt_words.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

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

} // namespace qm

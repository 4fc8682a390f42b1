// Qt's own words (the buttons, labels, menus, tips and messages its widgets bring) in a chosen language, for as
// long as a window that shows them beside the program's own words runs.
#pragma once

#include <memory>
#include <string>

class QTranslator;

namespace qm {

class TQtWordsScope
{
public:
    // LocaleName is a language code with an optional territory ("de", "zh_TW"). Qt's words stay as they were when
    // it is empty or no translation of them is installed for it.
    explicit TQtWordsScope(const std::string& LocaleName);
    ~TQtWordsScope();
    TQtWordsScope(const TQtWordsScope&) = delete;
    TQtWordsScope& operator=(const TQtWordsScope&) = delete;

    // Whether Qt's words are in the language now.
    bool Installed() const { return FTranslator != nullptr; }

private:
    std::unique_ptr<QTranslator> FTranslator;
};

} // namespace qm

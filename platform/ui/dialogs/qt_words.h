// Qt's own words (the buttons, labels, menus, tips and messages its widgets bring) in a chosen language, for as
// long as a window that shows them beside the program's own words runs.
#pragma once

#include <memory>
#include <string>

class QTranslator;
class QWidget;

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

// Lays the words of a window of Qt's making out whole in whatever language they are in: the buttons of its button
// boxes show their words alone (a right-to-left language draws the words of a button with an icon over its
// frame), each box's buttons as wide as the widest of them needs, and its labels as tall as the row they stand in
// (the dots under some scripts' letters reach below the line). Called once the window is set up, before it shows.
void FitQtWords(QWidget& Window);

} // namespace qm

// Qt's file dialog in Farsi as Qt lays it out, judged from its pixels: the words its own layout cuts are found, and
// none are once its words are fitted.
#include "drawn_words.h"

#include "core/words/words.h"
#include "core/words/words_locale.h"
#include "platform/ui/dialogs/qt_words.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// Whether a fault names the widget.
bool Names(const std::vector<std::string>& Faults, const std::string& Widget)
{
    return std::any_of(Faults.begin(), Faults.end(),
                       [&](const std::string& Fault) { return Fault.find(Widget) != std::string::npos; });
}

TEST(DrawnWords, QtsFileDialogInFarsiCutsWordsUntilTheyAreFitted)
{
    if (const std::string why = RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TQtWordsScope words(MsgLanguageLocaleName(msFarsi));
    ASSERT_TRUE(words.Installed());
    QFileDialog window;
    window.setOption(QFileDialog::DontUseNativeDialog, true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kScreenStateBoundMs));
    ASSERT_EQ(window.layoutDirection(), Qt::RightToLeft);

    // As Qt lays it out: the buttons' words set against the far end of their icons, over the frame.
    const std::vector<std::string> before = DrawnWordFaults(window);
    EXPECT_TRUE(Names(before, "QPushButton")) << testing::PrintToString(before);

    FitQtWords(window);
    window.layout()->activate();
    const std::vector<std::string> after = DrawnWordFaults(window);
    EXPECT_TRUE(after.empty()) << testing::PrintToString(after);
}

// A label of Farsi words no taller than its font's ascent cuts the dots under its letters; one as tall as a row of
// fields shows them.
TEST(DrawnWords, ALabelShorterThanItsLineCutsTheDotsUnderFarsiLetters)
{
    if (const std::string why = RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    // Qt's "Files of type:" in Farsi.
    auto* label = new QLabel(QStringLiteral("پرونده‌هایی از نوع:"), &window);
    label->setObjectName(QStringLiteral("typeLabel"));
    label->setFixedSize(label->sizeHint().width(), label->fontMetrics().ascent());
    window.resize(label->width() + 20, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kScreenStateBoundMs));
    const std::vector<std::string> cut = DrawnWordFaults(window);
    EXPECT_TRUE(Names(cut, "typeLabel")) << testing::PrintToString(cut);

    label->setFixedHeight(label->sizeHint().height() + 10);
    const std::vector<std::string> whole = DrawnWordFaults(window);
    EXPECT_TRUE(whole.empty()) << testing::PrintToString(whole);
}

} // namespace
} // namespace qm::test

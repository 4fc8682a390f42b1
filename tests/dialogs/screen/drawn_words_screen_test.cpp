// Qt's file dialog in Farsi as Qt lays it out, judged from its pixels: the words its own layout cuts are found, and
// none are once its words are fitted.
#include "drawn_words.h"

#include "core/words/words.h"
#include "core/words/words_locale.h"
#include "platform/gfx/font.h"
#include "platform/gfx/qt_font.h"
#include "platform/ui/dialogs/qt_words.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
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

// A control as the class library places one: in a bare frame of its own, which it fills.
template <class TControlWidget>
TControlWidget* Framed(QWidget& Parent, const QRect& Where, TControlWidget* Control)
{
    auto* frame = new QWidget(&Parent);
    frame->setGeometry(Where);
    Control->setParent(frame);
    Control->setGeometry(0, 0, Where.width(), Where.height());
    return Control;
}

// Farsi words whose access key stands inside them draw wider than their advances (the underline parts the joined
// letters): a check box as wide as the advances cuts them, one as wide as they are drawn shows them whole; and words
// that run under the field beside them are found through the frames both lie in.
TEST(DrawnWords, AFarsiCheckBoxShowsItsWordsWholeAtTheirDrawnWidthAndClearOfItsNeighbour)
{
    if (const std::string why = RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    TFont font;
    font.SetName("Tahoma");
    font.SetHeight(-11);
    // "Progressive", its access key on its second letter.
    const std::string caption = "پ&يشرونده";
    const QString text = QString::fromStdString(caption);
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.setFont(QtFontOf(font));
    window.resize(300, 40);
    auto* box = Framed(window, QRect(150, 10, 100, 17), new QCheckBox(text));
    box->setObjectName(QStringLiteral("progressive"));
    auto* field = Framed(window, QRect(20, 8, 40, 21), new QLineEdit);
    field->setObjectName(QStringLiteral("quality"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kScreenStateBoundMs));
    const int advance = box->fontMetrics().size(Qt::TextShowMnemonic, text).width();
    // What the style draws around the words: the box and the gap after it.
    const int room = box->sizeHint().width() - advance;
    const int drawn = DrawnTextWidth(font, caption, TAccessKeys::Marked);
    ASSERT_GT(drawn, advance) << "the underline no longer parts the letters: the cut below cannot show";

    const auto faultsAt = [&](int Width) {
        // Right to left, the box stays at the frame's right end and its words reach left.
        QWidget& frame = *box->parentWidget();
        frame.setGeometry(250 - Width, frame.y(), Width, frame.height());
        box->resize(Width, box->height());
        return DrawnWordFaults(window);
    };
    const std::vector<std::string> advanced = faultsAt(advance + room);
    EXPECT_TRUE(Names(advanced, "progressive") && Names(advanced, "the rest is cut"))
        << testing::PrintToString(advanced);
    const std::vector<std::string> whole = faultsAt(drawn + room);
    EXPECT_TRUE(whole.empty()) << testing::PrintToString(whole);

    field->parentWidget()->move(250 - drawn - room - 10, 8);
    const std::vector<std::string> under = DrawnWordFaults(window);
    EXPECT_TRUE(Names(under, "runs into quality")) << testing::PrintToString(under);
}

} // namespace
} // namespace qm::test

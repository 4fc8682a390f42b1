// Every dialog of the components opened in turn as its component opens it, over a main window as large as the
// screen that is active at the time: the dialog lies wholly on the screen, in front of its owner (what the screen
// shows where it lies is the dialog's own picture), takes Return and Escape as its buttons say, and shows every
// word of each page uncut in the language of the word table whose words are widest. ctest runs these on a screen of
// 1024 x 700, with and without a window manager (QM_TEST_SCREEN, QM_TEST_WINDOW_MANAGER).
#include "../../vector/text/text_test_support.h"
#include "../print/print_forms_test_support.h"
#include "component_dialogs_support.h"
#include "drawn_labels.h"
#include "drawn_words.h"

#include "core/words/words.h"
#include "core/words/words_locale.h"
#include "dialogs/files/open_picture_dialog.h"
#include "dialogs/files/save_picture_dialog.h"
#include "dialogs/palette/palette_dialog.h"
#include "dialogs/previews/filter_file_dialog.h"
#include "dialogs/previews/previews_form.h"
#include "dialogs/save_params/io_previews_form.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/system_colours.h"
#include "platform/gfx/font.h"
#include "platform/gfx/qt_font.h"
#include "platform/services/media_pages/media_property_dialog.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/image_control.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/controls/up_down.h"
#include "platform/ui/dialogs/compressor_dialog.h"
#include "platform/ui/dialogs/qt_words.h"
#include "platform/ui/printing/printer_setup_dialog.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/modal.h"
#include "platform/ui/windows/timer.h"
#include "platform/ui/windows/window.h"
#include "platform/ui/windows/window_list.h"
#include "processing/component/corvane_proc.h"
#include "support/bmp_picture.h"
#include "support/scratch_folder.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "support/x_keys.h"
#include "view/picture/corvane_view.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QFontDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

// The colour the colour dialogs' tests pick: the same in Qt's order and the program's.
constexpr TColor kGreen = 0x00FF00;

void PickGreen(QWidget& ColourDialog)
{
    dynamic_cast<QColorDialog&>(ColourDialog).setCurrentColor(QColor(0, 255, 0));
}

// The language whose words take the most room in the dialogs' font.
TMsgLanguage WidestLanguage()
{
    TFont font;
    font.SetName("MS Sans Serif");
    font.SetHeight(-11);
    TMsgLanguage widest = msEnglish;
    int64_t most = 0;
    for (int32_t l = msEnglish; l < msUser; ++l) {
        int64_t width = 0;
        for (size_t w = 0; w < kMsgWordCount; ++w)
            width +=
                qm::TextExtent(font, cvmsgUtf8(static_cast<TMsgLanguageWords>(w), static_cast<TMsgLanguage>(l))).cx;
        if (width > most) {
            most = width;
            widest = static_cast<TMsgLanguage>(l);
        }
    }
    return widest;
}

// The form whose frame Frame is; nullptr for a window of the toolkit's own.
TCustomForm* FormOf(const QWidget* Frame)
{
    if (Frame == nullptr)
        return nullptr;
    for (const HWND handle : WindowHandles())
        if (TPlatformWindow* window = FindPlatformWindow(handle); window != nullptr && window->FrameWidget() == Frame)
            return dynamic_cast<TCustomForm*>(window->GetHost());
    return nullptr;
}

// The form the application's modal loop runs for now; nullptr when none.
TCustomForm* ModalForm()
{
    return FormOf(QApplication::activeModalWidget());
}

std::string Stripped(std::string Caption)
{
    std::erase(Caption, '&');
    return Caption;
}

// Where a windowed control's widgets draw in another font than the one the control says it has; empty when they
// draw in its font.
std::string OtherFont(TControl& Control)
{
    const QWidget* widget = Control.GetClientWidget();
    if (widget == nullptr || !Control.GetVisible())
        return {};
    const QFont said = qm::QtFontOf(*Control.GetFont());
    if (widget->font() == said)
        return {};
    return "\"" + Stripped(Control.GetCaption()) + "\" (" + Control.GetName() + ") draws in " +
           widget->font().toString().toStdString() + ", its control says " + said.toString().toStdString();
}

// The width of Text as the screen draws it for Control: in the metrics of the font of the widget that draws it,
// the control's own widget, or for a control its parent's canvas paints (a label), the font the canvas writes in.
int32_t DrawnWidth(TControl& Control, const std::string& Text)
{
    const QString text = QString::fromStdString(Text);
    if (const QWidget* widget = Control.GetClientWidget())
        return widget->fontMetrics().horizontalAdvance(text);
    return QFontMetrics(qm::QtFontOf(*Control.GetFont())).horizontalAdvance(text);
}

// The part of a button or a check box the style draws its words in, as it lays the widget out now.
QRect WordsArea(QWidget& Widget)
{
    if (auto* box = qobject_cast<QCheckBox*>(&Widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    if (auto* button = qobject_cast<QPushButton*>(&Widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (button->autoDefault() || button->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    return Widget.rect();
}

// The room a combo box has for its item: its edit field, as the style lays it out, less the pixel the style keeps
// on either side of the words.
int32_t ItemRoom(QComboBox& Combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&Combo);
    option.editable = Combo.isEditable();
    return Combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &Combo).width() -
           2;
}

// Where the words of Control do not fit: its caption, measured in the font the screen draws it in, wider than the
// room it has, or the control reaching out of its parent's client area or touching its edge; empty when they fit.
std::string CutWords(TControl& Control)
{
    const std::string caption = Stripped(Control.GetCaption());
    if (!Control.GetVisible() || caption.empty() || Control.GetParent() == nullptr)
        return {};
    const int32_t text = DrawnWidth(Control, caption);
    int32_t room = Control.GetWidth();
    if (QWidget* widget = Control.GetClientWidget();
        widget != nullptr &&
        (dynamic_cast<TButton*>(&Control) != nullptr || dynamic_cast<TCheckBox*>(&Control) != nullptr))
        room = WordsArea(*widget).width();
    else if (dynamic_cast<TGroupBox*>(&Control) != nullptr)
        room -= 16; // the caption sits inside the frame's corners
    else if (dynamic_cast<TSpeedButton*>(&Control) != nullptr)
        room -= 2; // the bevel's lines
    else if (dynamic_cast<TLabel*>(&Control) == nullptr)
        return {};
    const std::string name = "\"" + caption + "\"";
    if (text > room)
        return name + " needs " + std::to_string(text) + " pixels, has " + std::to_string(room);
    // Words reach out of their parent, or, on the form itself, touch its edge.
    const TWinControl& parent = *Control.GetParent();
    const int32_t gap = dynamic_cast<const TCustomForm*>(&parent) != nullptr ? 1 : 0;
    if (Control.GetLeft() < gap || Control.GetTop() < gap ||
        Control.GetLeft() + Control.GetWidth() > parent.GetClientWidth() - gap ||
        Control.GetTop() + Control.GetHeight() > parent.GetClientHeight() - gap)
        return name + (gap != 0 ? " touches the form's edge" : " reaches out of its parent") + " (" +
               std::to_string(Control.GetLeft()) + ", " + std::to_string(Control.GetTop()) + ", " +
               std::to_string(Control.GetWidth()) + " x " + std::to_string(Control.GetHeight()) + " in " +
               std::to_string(parent.GetClientWidth()) + " x " + std::to_string(parent.GetClientHeight()) + ")";
    return {};
}

// Every control of the form with words cut, each page of its page controls in turn.
void ExpectWordsUncut(TWinControl& Parent, const std::string& Where)
{
    for (int32_t i = 0; i < Parent.GetControlCount(); ++i) {
        TControl& control = *Parent.GetControls(i);
        EXPECT_EQ(CutWords(control), "") << Where;
        EXPECT_EQ(OtherFont(control), "") << Where;
        // A page whose tab is hidden is not offered in this layout.
        if (auto* page = dynamic_cast<TTabSheet*>(&control); page != nullptr && !page->GetTabVisible())
            continue;
        if (auto* container = dynamic_cast<TWinControl*>(&control))
            ExpectWordsUncut(*container, Where);
    }
}

// The English words of the table that Language says in words of its own, as a dialog shows them: without the
// accelerator's "&" and a trailing ":" or "...".
std::vector<std::string> EnglishWordsTranslated(TMsgLanguage Language)
{
    std::vector<std::string> words;
    for (size_t w = 0; w < kMsgWordCount; ++w) {
        const auto word = static_cast<TMsgLanguageWords>(w);
        const std::string english = cvmsgUtf8(word, msEnglish);
        if (cvmsgUtf8(word, Language) != english)
            words.push_back(english);
    }
    return words;
}

std::string Bare(std::string Text)
{
    Text = Stripped(Text);
    for (const std::string_view tail : {std::string_view("..."), std::string_view(":")})
        if (Text.size() >= tail.size() && Text.compare(Text.size() - tail.size(), tail.size(), tail) == 0)
            Text.resize(Text.size() - tail.size());
    while (!Text.empty() && Text.back() == ' ')
        Text.pop_back();
    return Text;
}

// The texts a control shows: its caption, a list's items.
std::vector<std::string> ShownTexts(TControl& Control)
{
    std::vector<std::string> texts{Control.GetCaption()};
    if (auto* list = dynamic_cast<TCustomListControl*>(&Control))
        for (int32_t i = 0; i < list->GetItems()->GetCount(); ++i)
            texts.push_back(list->GetItems()->GetStrings(i));
    return texts;
}

// A combo box whose edit field is narrower than its widest item, measured in the font its widget draws in, or a list
// box whose items (with a check list's boxes) are wider than the list shows.
std::string CutItems(TControl& Control)
{
    if (!Control.GetVisible())
        return {};
    if (auto* list = qobject_cast<QListView*>(Control.GetClientWidget());
        list != nullptr && dynamic_cast<TListBox*>(&Control) != nullptr) {
        // The room inside the frame, less a scroll bar where the rows do not all fit (from the widget's own size:
        // a list on a page not shown yet has laid out nothing inside).
        const int32_t needs = list->sizeHintForColumn(0);
        const QRect inside = list->contentsRect();
        const int32_t rows = list->model() != nullptr ? list->model()->rowCount() : 0;
        const bool scrolls = rows > 0 && list->sizeHintForRow(0) * rows > inside.height();
        const int32_t room = inside.width() - (scrolls ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
        if (needs > room)
            return Control.GetName() + ": the widest item needs " + std::to_string(needs) + " pixels, has " +
                   std::to_string(room);
        return {};
    }
    auto* combo = dynamic_cast<TComboBox*>(&Control);
    if (combo == nullptr)
        return {};
    auto* widget = qobject_cast<QComboBox*>(combo->GetClientWidget());
    if (widget == nullptr)
        return "the combo box has no widget";
    const int32_t room = ItemRoom(*widget);
    for (int32_t i = 0; i < combo->GetItems()->GetCount(); ++i) {
        const std::string& item = combo->GetItems()->GetStrings(i);
        const int32_t needs = DrawnWidth(*combo, item);
        if (needs > room)
            return "item \"" + item + "\" needs " + std::to_string(needs) + " pixels, has " + std::to_string(room);
    }
    return {};
}

// Where a label's or a check box's words run under another control of the same parent.
std::string OverlappedWords(TControl& Control)
{
    const std::string caption = Stripped(Control.GetCaption());
    const bool words = dynamic_cast<TLabel*>(&Control) != nullptr || dynamic_cast<TCheckBox*>(&Control) != nullptr;
    if (!words || caption.empty() || !Control.GetVisible() || Control.GetParent() == nullptr)
        return {};
    const int32_t height = QFontMetrics(qm::QtFontOf(*Control.GetFont())).height();
    const int32_t width = DrawnWidth(Control, caption);
    // A check box's words lie where the style puts them: beside the box, at the words area's start, which a mirrored
    // (right-to-left) layout puts at its right.
    int32_t from = 0;
    if (QWidget* box = Control.GetClientWidget(); box != nullptr && dynamic_cast<TCheckBox*>(&Control) != nullptr) {
        const QRect area = WordsArea(*box);
        from = box->isRightToLeft() ? area.left() + area.width() - width : area.left();
    }
    // The line of text, from the control's top: a label's box may be taller than its words.
    const TRect text{Control.GetLeft() + from, Control.GetTop(), Control.GetLeft() + from + width,
                     Control.GetTop() + std::max(1, std::min(Control.GetHeight(), height))};
    const TWinControl& parent = *Control.GetParent();
    for (int32_t i = 0; i < parent.GetControlCount(); ++i) {
        TControl& other = *parent.GetControls(i);
        if (&other == &Control || !other.GetVisible() || dynamic_cast<TLabel*>(&other) != nullptr)
            continue;
        const TRect r = other.GetBoundsRect();
        // A control the words lie on whole (a panel, a view behind them) is their ground, not in their way.
        if (r.Left <= text.Left && r.Top <= text.Top && r.Right >= text.Right && r.Bottom >= text.Bottom)
            continue;
        if (r.Left < text.Right && text.Left < r.Right && r.Top < text.Bottom && text.Top < r.Bottom)
            return "\"" + caption + "\" runs under " + (other.GetName().empty() ? "a control" : other.GetName()) +
                   " at (" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + "), the words at (" +
                   std::to_string(text.Left) + ", " + std::to_string(text.Top) + ") to " + std::to_string(text.Right);
    }
    return {};
}

// A control others lie on as their ground: a panel or a group's frame (a panel no taller than a row is a colour
// swatch, clicked), a page control, a picture or backdrop behind the rest, or anything filling its parent.
bool IsGround(const TControl& Control)
{
    constexpr int32_t kSwatchHeight = 25;
    return Control.GetAlign() == alClient || dynamic_cast<const TGroupBox*>(&Control) != nullptr ||
           dynamic_cast<const TPageControl*>(&Control) != nullptr || dynamic_cast<const TImage*>(&Control) != nullptr ||
           (dynamic_cast<const TPanel*>(&Control) != nullptr && Control.GetHeight() > kSwatchHeight);
}

// Where a control of any kind the user works or reads (a box, a field, a button, a slider, a list, a colour box, a
// view) lies over another of its parent's controls, so that one hides a part of the other: a slider moved clear of
// longer words under the colour boxes beside it. A ground may hold a control whole; cutting into its edge hides it.
std::string OverlappedControl(TControl& Control)
{
    const auto counted = [](const TControl& C) {
        return C.GetVisible() && dynamic_cast<const TLabel*>(&C) == nullptr &&
               dynamic_cast<const TTabSheet*>(&C) == nullptr;
    };
    if (!counted(Control) || IsGround(Control) || Control.GetParent() == nullptr)
        return {};
    const TRect own = Control.GetBoundsRect();
    const TWinControl& parent = *Control.GetParent();
    for (int32_t i = 0; i < parent.GetControlCount(); ++i) {
        TControl& other = *parent.GetControls(i);
        if (&other == &Control || !counted(other))
            continue;
        const TRect r = other.GetBoundsRect();
        const bool holds = r.Left <= own.Left && r.Top <= own.Top && r.Right >= own.Right && r.Bottom >= own.Bottom;
        if (IsGround(other) && holds)
            continue;
        if (r.Left < own.Right && own.Left < r.Right && r.Top < own.Bottom && own.Top < r.Bottom)
            return (Control.GetName().empty() ? "a control" : Control.GetName()) + " (" + std::to_string(own.Left) +
                   ", " + std::to_string(own.Top) + " to " + std::to_string(own.Right) + ", " +
                   std::to_string(own.Bottom) + ") lies over " +
                   (other.GetName().empty() ? "a control" : other.GetName()) + " at (" + std::to_string(r.Left) + ", " +
                   std::to_string(r.Top) + " to " + std::to_string(r.Right) + ", " + std::to_string(r.Bottom) + ")";
    }
    return {};
}

// A page control whose frame the parent's edge cuts.
std::string CutFrame(TControl& Control)
{
    if (dynamic_cast<TPageControl*>(&Control) == nullptr || !Control.GetVisible() || Control.GetParent() == nullptr)
        return {};
    const TWinControl& parent = *Control.GetParent();
    if (Control.GetLeft() + Control.GetWidth() > parent.GetClientWidth() ||
        Control.GetTop() + Control.GetHeight() > parent.GetClientHeight())
        return "the page control (" + std::to_string(Control.GetLeft()) + ", " + std::to_string(Control.GetTop()) +
               ", " + std::to_string(Control.GetWidth()) + " x " + std::to_string(Control.GetHeight()) +
               ") reaches out of " + std::to_string(parent.GetClientWidth()) + " x " +
               std::to_string(parent.GetClientHeight());
    return {};
}

// A control of any kind that the edge of its parent's client area cuts: the words of a box or a button there are not
// all on the screen.
std::string OutOfParent(TControl& Control)
{
    if (!Control.GetVisible() || Control.GetParent() == nullptr || dynamic_cast<TTabSheet*>(&Control) != nullptr)
        return {};
    const TWinControl& parent = *Control.GetParent();
    if (Control.GetLeft() >= 0 && Control.GetTop() >= 0 &&
        Control.GetLeft() + Control.GetWidth() <= parent.GetClientWidth() &&
        Control.GetTop() + Control.GetHeight() <= parent.GetClientHeight())
        return {};
    const std::string name = Control.GetName().empty() ? "a control" : Control.GetName();
    return name + " \"" + Stripped(Control.GetCaption()) + "\" (" + std::to_string(Control.GetLeft()) + ", " +
           std::to_string(Control.GetTop()) + ", " + std::to_string(Control.GetWidth()) + " x " +
           std::to_string(Control.GetHeight()) + ") reaches out of " + std::to_string(parent.GetClientWidth()) + " x " +
           std::to_string(parent.GetClientHeight());
}

// A form whose frame the screen's edge cuts.
std::string OffScreen(TCustomForm& Form)
{
    const QWidget* frame = Form.GetWindow() != nullptr ? Form.GetWindow()->FrameWidget() : nullptr;
    if (frame == nullptr)
        return "the form has no window";
    const QRect screen = QApplication::primaryScreen()->geometry();
    const QRect outer = frame->frameGeometry();
    if (screen.contains(outer))
        return {};
    return "the form (" + std::to_string(outer.x()) + ", " + std::to_string(outer.y()) + ", " +
           std::to_string(outer.width()) + " x " + std::to_string(outer.height()) + ") reaches off the screen of " +
           std::to_string(screen.width()) + " x " + std::to_string(screen.height());
}

// A name the table keeps in capitals (RGB, HSV) is the same in every list that shows it, not a word to translate.
bool IsAbbreviation(const std::string& Text)
{
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char C) { return C >= 'A' && C <= 'Z'; });
}

// What the words of a language are checked for: that the language's own show (none of the table's English words it
// has its own for, list items that fit their box, frames inside the form), and that every caption reads whole and
// clear of the controls beside it.
enum class TWordCheck : uint8_t
{
    OwnWords,
    Layout
};

// Every control of the form, each page of its page controls in turn.
void ExpectWords(TWinControl& Parent, const std::vector<std::string>& English, TWordCheck Check,
                 const std::string& Where)
{
    for (int32_t i = 0; i < Parent.GetControlCount(); ++i) {
        TControl& control = *Parent.GetControls(i);
        if (auto* page = dynamic_cast<TTabSheet*>(&control); page != nullptr && !page->GetTabVisible())
            continue;
        if (Check == TWordCheck::Layout) {
            EXPECT_EQ(OtherFont(control), "") << Where;
            EXPECT_EQ(CutWords(control), "") << Where;
            EXPECT_EQ(OutOfParent(control), "") << Where;
            EXPECT_EQ(OverlappedControl(control), "") << Where;
            EXPECT_EQ(OverlappedWords(control), "") << Where;
            if (auto* group = dynamic_cast<TGroupBox*>(&control);
                group != nullptr && !group->GetCaption().empty() && group->GetClientWidget()->isVisible()) {
                EXPECT_EQ(PaintedWordsFault(*group->GetClientWidget(), group->GetCaption(),
                                            [group](const std::string& T) { group->SetCaption(T); }),
                          "")
                    << Where;
            }
        } else {
            EXPECT_EQ(CutItems(control), "") << Where;
            EXPECT_EQ(CutFrame(control), "") << Where;
            for (const std::string& text : control.GetVisible() ? ShownTexts(control) : std::vector<std::string>{}) {
                const std::string bare = Bare(text);
                EXPECT_TRUE(IsAbbreviation(bare) || std::find(English.begin(), English.end(), bare) == English.end())
                    << Where << ": \"" << text << "\" stays English";
            }
        }
        if (auto* container = dynamic_cast<TWinControl*>(&control))
            ExpectWords(*container, English, Check, Where);
    }
}

// The toolkit's own words in a dialog of its making (the file dialogs, the page setup) that do not fit: a label
// narrower than its text, a button narrower than its face needs. Widgets inside Skip (the program's own panels, judged
// as the forms' controls are) are left out.
void ExpectToolkitWordsUncut(QWidget& Frame, const std::vector<QWidget*>& Skip, const std::string& Where)
{
    int32_t words = 0;
    for (QWidget* widget : Frame.findChildren<QWidget*>()) {
        if (!widget->isVisible() || std::any_of(Skip.begin(), Skip.end(), [&](QWidget* own) {
                return own == widget || own->isAncestorOf(widget);
            }))
            continue;
        std::string text;
        int32_t needs = 0;
        int32_t room = 0;
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->wordWrap()) {
            text = label->text().toStdString();
            needs = label->fontMetrics().horizontalAdvance(label->text().remove('&'));
            room = label->contentsRect().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr) {
            text = button->text().toStdString();
            needs = button->sizeHint().width();
            room = button->width();
        }
        if (!text.empty() && !Qt::mightBeRichText(QString::fromStdString(text))) {
            EXPECT_LE(needs, room) << Where << ": \"" << text << "\" is cut";
            ++words;
        }
    }
    EXPECT_GT(words, 0) << Where << " shows words of the toolkit";
}

// Why the part of the screen the frame covers is not the frame's own picture (something lies over it, or it does
// not lie on the screen); empty when it is.
std::string NotWhollyOnScreenAndInFront(QWidget& Frame)
{
    const QRect screen = QApplication::primaryScreen()->geometry();
    const QRect outer = Frame.frameGeometry();
    if (!screen.contains(outer))
        return "frame " + std::to_string(outer.x()) + "," + std::to_string(outer.y()) + " " +
               std::to_string(outer.width()) + "x" + std::to_string(outer.height()) + " off the screen";
    QApplication::processEvents();
    const QImage own = Frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = Frame.mapToGlobal(QPoint(0, 0));
    const QImage shown = QApplication::primaryScreen()
                             ->grabWindow(0, at.x(), at.y(), own.width(), own.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (shown.size() != own.size())
        return "the screen shows a part of another size";
    int64_t differ = 0;
    for (int32_t y = 0; y < own.height(); ++y)
        for (int32_t x = 0; x < own.width(); ++x)
            differ += own.pixel(x, y) != shown.pixel(x, y) ? 1 : 0;
    // A caret or a focus frame may blink between the two pictures; another window over the dialog covers far more.
    if (differ >= int64_t{own.width()} * own.height() / 100)
        return "the screen shows something else (" + std::to_string(differ) + " pixels differ)";
    return {};
}

// Every button's, label's and box's words in Window whole as its pixels show them.
void ExpectDrawnWordsWhole(QWidget& Window, const std::string& Where)
{
    for (const std::string& fault : DrawnWordFaults(Window))
        ADD_FAILURE() << Where << ": " << fault;
}

// Every label's words among Parent's controls whole and clear of the controls beside it, as its parent's pixels show.
void ExpectDrawnLabelsWhole(TWinControl& Parent, const std::string& Where)
{
    for (const std::string& fault : DrawnLabelFaults(Parent))
        ADD_FAILURE() << Where << ": " << fault;
}

// The frame, once a window manager has placed and raised it and it has painted, lies wholly on the screen, in front.
void ExpectWhollyOnScreenAndInFront(QWidget& Frame, const std::string& Where)
{
    std::string why;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return (why = NotWhollyOnScreenAndInFront(Frame)).empty(); }, kScreenStateBoundMs))
        << Where << ": " << why;
}

// Counts the key releases the application receives: once the release of a key pressed on the X server has come,
// whatever its press did has been done.
class TKeyReleases : public QObject
{
public:
    TKeyReleases() { QApplication::instance()->installEventFilter(this); }
    ~TKeyReleases() override { QApplication::instance()->removeEventFilter(this); }
    TKeyReleases(const TKeyReleases&) = delete;
    TKeyReleases& operator=(const TKeyReleases&) = delete;

    int32_t Count() const { return FCount; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyRelease)
            ++FCount;
        return QObject::eventFilter(Watched, Event);
    }

private:
    int32_t FCount = 0;
};

// What Return does in a dialog: confirms it, cancels it (where the button it presses is Cancel), or nothing (where it
// has no OK and Cancel buttons; Escape then does nothing either).
enum class TReturnKey : uint8_t
{
    Confirms,
    Cancels,
    Ignored
};

// What the user does with a dialog once it is up: checks it and answers with a key, or closes it in its own way.
struct TDialogCheck
{
    std::string Name;
    // Opens the dialog as its component does; the component's answer.
    std::function<bool()> Open;
    TReturnKey Return = TReturnKey::Confirms;
    // Ends a dialog that the keys leave open.
    std::function<void(TCustomForm&)> Close = nullptr;
    // The program's own panels placed into a dialog of the toolkit, their words judged as a form's.
    std::function<std::vector<TWinControl*>()> Panels = nullptr;
    // What the user picks before the key, so that Open's answer can tell whether the pick was taken.
    std::function<void(QWidget&)> Choose = nullptr;
    // The window the dialog opens over: the main window when none.
    QWidget* Over = nullptr;
};

class DialogsOnScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
            GTEST_SKIP() << why;
        Language = WidestLanguage();
        Grey.Allocate(120, 90, cv24RGB);
        Grey.Fill(128);
        const QRect screen = QApplication::primaryScreen()->geometry();
        Owner->SetBounds(0, 0, screen.width(), screen.height());
        Owner->SetCaption("Owner");
        Owner->Show();
        QWidget* window = Owner->GetWindow()->FrameWidget();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kScreenStateBoundMs));
    }

    // Opens the dialog with the owner active, checks it while it is up and answers with Key; the component's
    // answer.
    bool Run(const TDialogCheck& Dialog, uint32_t Key)
    {
        QWidget* owner = Dialog.Over != nullptr ? Dialog.Over : Owner->GetWindow()->FrameWidget();
        owner->activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(owner, kScreenStateBoundMs));
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QWidget* frame = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return (frame = QApplication::activeModalWidget()) != nullptr && frame != owner; },
                kScreenStateBoundMs))
                << Dialog.Name;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, kScreenStateBoundMs)) << Dialog.Name;
            EXPECT_TRUE(QTest::qWaitForWindowActive(frame, kScreenStateBoundMs))
                << Dialog.Name << " is the active window";
            seen = true;
            ExpectWhollyOnScreenAndInFront(*frame, Dialog.Name);
            TCustomForm* form = FormOf(frame);
            if (form != nullptr) {
                // Every page's controls are laid out, shown or not: one walk checks them all.
                ExpectWordsUncut(*form, Dialog.Name);
            } else {
                std::vector<QWidget*> own;
                for (TWinControl* panel : Dialog.Panels ? Dialog.Panels() : std::vector<TWinControl*>{}) {
                    own.push_back(panel->GetClientWidget());
                    ExpectWordsUncut(*panel, Dialog.Name);
                }
                ExpectToolkitWordsUncut(*frame, own, Dialog.Name);
            }
            if (Dialog.Choose)
                Dialog.Choose(*frame);
            frame->activateWindow();
            static_cast<void>(QTest::qWaitForWindowActive(frame, kScreenStateBoundMs));
            const TKeyReleases releases;
            EXPECT_TRUE(PressXKey(Key));
            if (Dialog.Return == TReturnKey::Ignored) {
                // Once the key's release has come, its press has done whatever it does.
                static_cast<void>(QTest::qWaitFor([&] { return releases.Count() > 0; }, kScreenStateBoundMs));
                EXPECT_EQ(QApplication::activeModalWidget(), frame) << Dialog.Name << " takes no key for itself";
                Dialog.Close(*form);
            }
        });
        const bool answer = Dialog.Open();
        EXPECT_TRUE(seen) << Dialog.Name << " was shown";
        return answer;
    }

    // Both keys, each on a dialog opened anew.
    void Check(const TDialogCheck& Dialog)
    {
        SCOPED_TRACE(Dialog.Name);
        EXPECT_EQ(Run(Dialog, kXKeyReturn), Dialog.Return == TReturnKey::Confirms) << "Return";
        EXPECT_FALSE(Run(Dialog, kXKeyEscape)) << "Escape";
    }

    TMsgLanguage Language = msEnglish;
    TComponentPtr<TForm> Owner = MakeComponent<TForm>(nullptr);
    // A picture of a known grey for the dialogs to work on: what their previews show and measure is the same every
    // run.
    TCVBitmap Grey;
};

TEST_F(DialogsOnScreen, TheProcessingDialog)
{
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(Owner.get());
    proc->SetAttachedCVBitmap(&Grey);
    proc->SetMsgLanguage(Language);
    Check({.Name = "the processing dialog", .Open = [&] { return proc->DoPreviews({peAll}); }});
}

// Which way the arrows in a grab of the screen point, read from their ink (what is much darker than Face): an
// arrowhead's tip is a point, its open end spread, so the ink's first column against its last tells. -1 for left,
// 1 for right, 0 when there is no ink or the ends do not tell.
int32_t ArrowsPointing(const QImage& Shown, QRgb Face)
{
    std::vector<std::pair<int32_t, int32_t>> ink(static_cast<size_t>(Shown.width()), {Shown.height(), -1});
    for (int32_t y = 0; y < Shown.height(); ++y)
        for (int32_t x = 0; x < Shown.width(); ++x)
            if (qGray(Shown.pixel(x, y)) < qGray(Face) / 2) {
                auto& [top, bottom] = ink[static_cast<size_t>(x)];
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const auto inked = [](const std::pair<int32_t, int32_t>& Column) { return Column.second >= 0; };
    const auto first = std::find_if(ink.begin(), ink.end(), inked);
    const auto last = std::find_if(ink.rbegin(), ink.rend(), inked);
    if (first == ink.end())
        return 0;
    const int32_t tip = first->second - first->first;
    const int32_t end = last->second - last->first;
    return tip < end ? -1 : (tip > end ? 1 : 0);
}

// The button that copies the result back to the source shows arrows pointing at the source view, which lies left of
// the result in every language. In one written from right to left, Qt's words in it turn the application's layout
// (as the open dialog has them while it runs); the arrows are a picture, not letters, and must not turn with it.
TEST_F(DialogsOnScreen, TheCopyBackArrowsPointAtTheSourceView)
{
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(Owner.get());
    proc->SetAttachedCVBitmap(&Grey);
    for (const TMsgLanguage language : {msEnglish, msFarsi}) {
        const std::string where = "language " + std::to_string(language);
        const TQtWordsScope qtWords(MsgLanguageLocaleName(language));
        const Qt::LayoutDirection direction = language == msFarsi ? Qt::RightToLeft : Qt::LeftToRight;
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::layoutDirection() == direction; }, kScreenStateBoundMs))
            << where << ": Qt's words turn the layout";
        proc->SetMsgLanguage(language);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            TfPreviews* form = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (form = dynamic_cast<TfPreviews*>(ModalForm())) != nullptr; },
                                        kScreenStateBoundMs))
                << where;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form->GetWindow()->FrameWidget(), kScreenStateBoundMs)) << where;
            seen = true;
            const QWidget& client = *form->GetClientWidget();
            const auto onScreen = [&](const TControl& Control) {
                return QRect(client.mapToGlobal(QPoint(Control.GetLeft(), Control.GetTop())),
                             QSize(Control.GetWidth(), Control.GetHeight()));
            };
            EXPECT_LT(onScreen(*form->Corvane1).right(), onScreen(*form->Corvane2).left())
                << where << ": the source view lies left of the result";
            const QRect button = onScreen(*form->ResultToSourceButton);
            const QRgb face = ColorToRGB(clBtnFace);
            int32_t pointing = 0;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const QImage shown = QApplication::primaryScreen()
                                             ->grabWindow(0, button.x(), button.y(), button.width(), button.height())
                                             .toImage()
                                             .convertToFormat(QImage::Format_RGB32);
                    return (pointing = ArrowsPointing(shown, qRgb(qBlue(face), qGreen(face), qRed(face)))) == -1;
                },
                kScreenStateBoundMs))
                << where << ": the arrows point " << (pointing > 0 ? "right" : "nowhere");
            form->SetModalResult(mrCancel);
        });
        proc->DoPreviews({peAll});
        EXPECT_TRUE(seen) << where;
    }
}

TEST_F(DialogsOnScreen, TheSaveParametersDialog)
{
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(Owner.get());
    io->SetAttachedCVBitmap(&Grey);
    io->SetMsgLanguage(Language);
    Check({.Name = "the save-parameters dialog", .Open = [&] { return io->DoPreviews({ppALL}); }});
    io->SetSimplifiedParamsDialogs(false);
    Check({.Name = "the save-parameters dialog's full layout", .Open = [&] { return io->DoPreviews({ppALL}); }});
}

// The save dialog's Advanced button opens the save-parameters dialog in front of the save dialog, which stays in
// front of its owner; Escape then closes the parameters alone, and the save dialog goes on.
TEST_F(DialogsOnScreen, TheSaveDialogsAdvancedOpensTheParametersInFront)
{
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(Owner.get());
    io->SetAttachedCVBitmap(&Grey);
    const TScratchFolder folder;
    const TComponentPtr<TSaveCorvaneDialog> dialog = MakeComponent<TSaveCorvaneDialog>(Owner.get());
    dialog->SetAttachedCorvaneIO(io.get());
    dialog->SetInitialDir(folder.Path().string());
    bool parametersSeen = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* window = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (window = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; },
            kScreenStateBoundMs));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kScreenStateBoundMs));
        window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("photo.jpg");
        qm::FireTimer(dialog->GetWatchTimer());
        ASSERT_TRUE(dialog->GetAdvancedButton()->GetEnabled());
        QTimer::singleShot(0, [&] {
            TCustomForm* form = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (form = ModalForm()) != nullptr; }, kScreenStateBoundMs));
            QWidget* frame = form->GetWindow()->FrameWidget();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, kScreenStateBoundMs));
            EXPECT_TRUE(QTest::qWaitForWindowActive(frame, kScreenStateBoundMs))
                << "the parameters are the active window";
            parametersSeen = true;
            EXPECT_EQ(frame->windowHandle()->transientParent(), window->windowHandle()) << "owned by the save dialog";
            ExpectWhollyOnScreenAndInFront(*frame, "the parameters over the save dialog");
            EXPECT_TRUE(PressXKey(kXKeyEscape));
        });
        dialog->GetAdvancedButton()->Click();
        EXPECT_EQ(QApplication::activeModalWidget(), window) << "the save dialog is back in charge";
        window->reject();
    });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(parametersSeen);
}

TEST_F(DialogsOnScreen, TheOpenAndSavePictureDialogs)
{
    const TScratchFolder folder;
    WriteBmp(folder.Path() / "picture.bmp", MakeRowPicture(40, 30));
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(Owner.get());
    io->GetCVBitmap()->Allocate(40, 30, cv24RGB);
    io->GetCVBitmap()->Fill(128);
    io->SetMsgLanguage(Language);
    // The picture panels the dialog places beside the file list.
    const auto panels = [&]() -> std::vector<TWinControl*> {
        for (int32_t i = 0; i < io->GetComponentCount(); ++i)
            if (auto* dialog = dynamic_cast<TOpenCorvaneDialog*>(io->GetComponents(i)))
                return {dialog->GetPicturePanel(), dialog->GetInfoPanel()};
        ADD_FAILURE() << "no picture dialog";
        return {};
    };
    const std::string dir = folder.Path().string();
    Check({.Name = "the open picture dialog",
           .Open = [&] { return !io->ExecuteOpenDialog(dir, "picture.bmp", false, 1, "", "").empty(); },
           .Panels = panels});
    Check({.Name = "the save picture dialog",
           .Open = [&] { return !io->ExecuteSaveDialog(dir, "saved.bmp", false, 1, "", "").empty(); },
           .Panels = panels});
}

// The user filter's load and save dialogs as the processing dialog's filter page makes them.
TEST_F(DialogsOnScreen, TheFilterFileDialogs)
{
    const TScratchFolder folder;
    std::ofstream(folder.Path() / "sharpen.flt", std::ios::binary) << std::string(40, '\0');
    for (const bool save : {false, true}) {
        const TComponentPtr<TFilterFileDialog> dialog = MakeComponent<TFilterFileDialog>(Owner.get(), save);
        dialog->SetTitle(cvmsgUtf8(save ? CVMSG_SAVEFILTER : CVMSG_LOADFILTER, Language));
        dialog->SetFilter("Filter (*.flt)|*.flt");
        dialog->SetDefaultExt("flt");
        dialog->SetInitialDir(folder.Path().string());
        dialog->SetFileName(save ? "new.flt" : "sharpen.flt");
        Check({.Name = save ? "the filter save dialog" : "the filter load dialog",
               .Open = [&] { return dialog->Execute(); }});
    }
}

// The colour dialog the save-parameters dialog opens for the background of a picture without a palette: the colour
// picked there reaches the background panel only when Return confirms it.
TEST_F(DialogsOnScreen, TheSaveParametersColourDialog)
{
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(Owner.get());
    io->SetAttachedCVBitmap(&Grey);
    io->SetMsgLanguage(Language);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        TfIOPreviews* form = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (form = dynamic_cast<TfIOPreviews*>(ModalForm())) != nullptr; },
                                    kScreenStateBoundMs));
        QWidget* frame = form->GetWindow()->FrameWidget();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, kScreenStateBoundMs));
        form->ComboBox10->SelectItem(2); // full colour: no palette to pick from
        Check({.Name = "the save-parameters colour dialog",
               .Open =
                   [&] {
                       form->Panel1->SetColor(clWhite);
                       form->Panel1Click();
                       return form->Panel1->GetColor() == kGreen;
                   },
               .Choose = PickGreen,
               .Over = frame});
        checked = true;
        form->SetModalResult(mrCancel);
    });
    EXPECT_FALSE(io->DoPreviews({ppPNG}));
    EXPECT_TRUE(checked);
}

// The vector text input's font (Ctrl+F) and background colour (Ctrl+G) dialogs over a text control in the main
// window; what is picked there reaches the text only when Return confirms it.
TEST_F(DialogsOnScreen, TheTextInputsFontAndColourDialogs)
{
    const auto pressed = [&](uint16_t Key) {
        TComponentPtr<TCVTextControl> text = MakeTextControl("ab");
        text->SetParent(Owner.get());
        text->SetBounds(10, 10, 200, 40);
        Press(*text, VK_RIGHT, TShiftState{ssShift});
        Press(*text, Key, TShiftState{ssCtrl});
        return text->GetCurrentFormat();
    };
    // A larger size picked; the style the dialog shows is the text's own, upright and not bold.
    Check({.Name = "the text input's font dialog",
           .Open =
               [&] {
                   const TCVCharInfo format = pressed('F');
                   return format.FontHeight == -16 && !format.FontStyle.Contains(fsItalic) &&
                          !format.FontStyle.Contains(fsBold);
               },
           .Choose =
               [](QWidget& Frame) {
                   auto& dialog = dynamic_cast<QFontDialog&>(Frame);
                   QFont larger = dialog.currentFont();
                   larger.setPixelSize(16);
                   dialog.setCurrentFont(larger);
               }});
    Check({.Name = "the text input's colour dialog",
           .Open = [&] { return pressed('G').BackColor == kGreen; },
           .Choose = PickGreen});
}

// The property pages of a capture device, with an editor of every kind and a long choice.
TEST_F(DialogsOnScreen, TheMediaPropertyPages)
{
    using qm::media::TMediaProperty;
    const auto property = [](const char* Name, TMediaProperty::TKind Kind, double Value) {
        TMediaProperty made;
        made.Name = Name;
        made.Kind = Kind;
        made.Maximum = 255;
        made.Value = Value;
        return made;
    };
    std::vector<TMediaProperty> properties = {
        property("brightness", TMediaProperty::Integer, 128),
        property("white_balance_temperature_auto", TMediaProperty::Boolean, 1),
        property("gamma", TMediaProperty::Number, 1.5),
        property("power_line_frequency", TMediaProperty::Choice, 1),
        property("device-name", TMediaProperty::String, 0),
    };
    properties[3].Choices = {"Disabled", "50 Hz", "60 Hz", "Auto"};
    properties[4].Text = "USB 2.0 Camera: HD 720P Webcam";
    qm::TMediaPropertyDialog pages("USB 2.0 Camera: HD 720P Webcam", properties);
    Check({.Name = "the media property pages", .Open = [&] { return pages.Execute(); }});
}

TEST_F(DialogsOnScreen, TheVideoCompressorDialog)
{
    qm::TCompressorDialog dialog({"Motion JPEG (MJPG)", "Uncompressed (DIB )"});
    Check({.Name = "the video compressor dialog", .Open = [&] { return dialog.Execute(); }});
}

// The palette picker as the save-parameters dialog opens it: Return presses its one button, Cancel.
TEST_F(DialogsOnScreen, ThePaletteDialog)
{
    std::vector<TRGB> palette(40);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = TRGB{static_cast<uint8_t>(6 * i), 90, static_cast<uint8_t>(250 - 6 * i)};
    const TComponentPtr<TCorvanePaletteDialog> picker = MakeComponent<TCorvanePaletteDialog>(nullptr);
    picker->SetPalette(palette.data(), static_cast<int32_t>(palette.size()));
    picker->SetCancelCaption("&" + cvmsgUtf8(CVMSG_CANCEL, Language));
    Check({.Name = "the palette dialog", .Open = [&] { return picker->Execute(); }, .Return = TReturnKey::Cancels});
}

TEST_F(DialogsOnScreen, ThePrinterSetupDialog)
{
    const TPrinterToFile printer(72);
    const TComponentPtr<TPrinterSetupDialog> setup = MakeComponent<TPrinterSetupDialog>(Owner.get());
    Check({.Name = "the printer setup dialog", .Open = [&] { return setup->Execute(); }});
}

TEST_F(DialogsOnScreen, ThePrintDialogs)
{
    TPrinterToFile printer(72);
    auto io = RedPictureIO(144, 72, 72);
    io->SetAutoResetPrinter(false);
    io->SetMsgLanguage(Language);
    Check({.Name = "the grouped print dialog",
           .Open = [&] { return io->DoPrintPreviewDialog(cvdtDialog, "Task", false, ""); }});
    // The forms that preview over the whole window print and close on Return, and close on Escape.
    Check({.Name = "the full-page print dialog",
           .Open = [&] { return io->DoPrintPreviewDialog(cvdtMaxi, "Task", false, ""); }});

    const TComponentPtr<TCorvaneMView> strip = MakeComponent<TCorvaneMView>(nullptr);
    TCorvaneMIO* mio = strip->GetCorvaneMIO();
    mio->SetAutoResetPrinter(false);
    mio->SetMsgLanguage(Language);
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t at = strip->AppendImage();
        strip->SetCVBitmap(at, io->GetCVBitmap());
    }
    Check({.Name = "the print dialog of many pictures",
           .Open = [&] { return mio->DoPrintPreviewDialog("Task", false, ""); }});
}

// Forms by name, each opened as its component opens it.
using TOpenedForms = std::vector<std::pair<std::string, std::function<void()>>>;

// The forms of the components that lay their controls out on pages.
TOpenedForms FormsWithPages(const TComponentDialogs& Components)
{
    return {
        {"the processing dialog", [&] { Components.Proc->DoPreviews({peAll}); }},
        {"the save-parameters dialog",
         [&] {
             Components.IO->SetSimplifiedParamsDialogs(true);
             Components.IO->DoPreviews({ppALL});
         }},
        {"the save-parameters dialog's full layout",
         [&] {
             Components.IO->SetSimplifiedParamsDialogs(false);
             Components.IO->DoPreviews({ppALL});
         }},
    };
}

// Where the screen does not show the page control's frame closing its pages below: the frame's margin under the
// pages holds no line across the control, or the control reaches within kMargin pixels of the form's lower edge,
// where the edge would cut it. Empty when the line shows.
std::string MissingPageFrame(TPageControl& Pages, TCustomForm& Form)
{
    constexpr int32_t kMargin = 2;
    // The form's own ground is sampled this far left of the control, beside the frame's margin.
    constexpr int32_t kGroundLeft = 3;
    const QWidget& area = *Pages.GetClientWidget();
    const QWidget& client = *Form.GetClientWidget();
    const QRect pages(area.mapToGlobal(QPoint(0, 0)), area.size());
    const QRect inside(client.mapToGlobal(QPoint(0, 0)), client.size());
    if (pages.bottom() > inside.bottom() - kMargin || pages.left() - kGroundLeft < inside.left())
        return "the page control ends at " + std::to_string(pages.bottom()) + ", the client area at " +
               std::to_string(inside.bottom());
    const QImage shown =
        QApplication::primaryScreen()
            ->grabWindow(0, pages.x() - kGroundLeft, pages.y(), pages.width() + kGroundLeft, pages.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QRgb ground = shown.pixel(0, shown.height() - 2);
    const int32_t from = kGroundLeft + TPageControl::kPageFrame;
    const int32_t to = shown.width() - TPageControl::kPageFrame;
    for (int32_t y = shown.height() - TPageControl::kPageFrame; y < shown.height(); ++y) {
        int32_t line = 0;
        for (int32_t x = from; x < to; ++x)
            line += shown.pixel(x, y) != ground ? 1 : 0;
        // A line across the control; a focus frame or a gap at the corners may take a few pixels.
        if (line * 10 >= (to - from) * 9)
            return {};
    }
    return "no line closes the pages below, in the " + std::to_string(TPageControl::kPageFrame) +
           " rows above the control's lower edge";
}

// The first page control among Parent's controls; nullptr when none.
TPageControl* PageControlOf(TWinControl& Parent)
{
    for (int32_t i = 0; i < Parent.GetControlCount(); ++i)
        if (auto* pages = dynamic_cast<TPageControl*>(Parent.GetControls(i)))
            return pages;
    return nullptr;
}

// The forms with pages show the frame that closes their pages below, inside the form and clear of its edge, as the
// screen shows them. ctest runs it on screens of 1024 x 700 (with and without a window manager) and 1400 x 900.
TEST_F(DialogsOnScreen, PageControlsShowTheirFrameClosedBelow)
{
    const TComponentDialogs components(120, 90, Owner.get());
    components.Proc->SetMsgLanguage(Language);
    components.IO->SetMsgLanguage(Language);
    for (const auto& [name, open] : FormsWithPages(components)) {
        bool seen = false;
        QTimer::singleShot(0, [&, &name = name] {
            TCustomForm* form = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (form = ModalForm()) != nullptr; }, kScreenStateBoundMs)) << name;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form->GetWindow()->FrameWidget(), kScreenStateBoundMs)) << name;
            seen = true;
            TPageControl* pages = PageControlOf(*form);
            EXPECT_NE(pages, nullptr) << name;
            // Wait for the form laid out and painted as the screen then shows it.
            std::string missing;
            EXPECT_TRUE(pages == nullptr ||
                        QTest::qWaitFor([&] { return (missing = MissingPageFrame(*pages, *form)).empty(); },
                                        kScreenStateBoundMs))
                << name << ": " << missing;
            form->SetModalResult(mrCancel);
        });
        open();
        EXPECT_TRUE(seen) << name;
    }
}

// The open picture dialog in the language IO speaks, as the component opens it: the program's panels beside the
// file list checked as Check says, as the forms' controls are, and, for the layout, the names of the places list
// whole. The dialog is rejected once checked.
void ExpectOpenDialogWords(TCorvaneIO& IO, const std::string& Dir, const std::vector<std::string>& English,
                           TWordCheck Check, const std::string& Where)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* frame = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (frame = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; },
            kScreenStateBoundMs))
            << Where;
        seen = true;
        std::vector<QWidget*> own;
        std::vector<TWinControl*> panels;
        for (int32_t i = 0; i < IO.GetComponentCount(); ++i)
            if (auto* dialog = dynamic_cast<TOpenCorvaneDialog*>(IO.GetComponents(i)))
                for (TWinControl* panel : {dialog->GetPicturePanel(), dialog->GetInfoPanel()}) {
                    own.push_back(panel->GetClientWidget());
                    panels.push_back(panel);
                    ExpectWords(*panel, English, Check, Where);
                }
        if (Check == TWordCheck::Layout) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, kScreenStateBoundMs)) << Where;
            // The toolkit's own words in the language (a right-to-left one lays the window out mirrored).
            ExpectToolkitWordsUncut(*frame, own, Where);
            ExpectDrawnWordsWhole(*frame, Where);
            for (TWinControl* panel : panels)
                ExpectDrawnLabelsWhole(*panel, Where);
            auto* places = frame->findChild<QListView*>(QStringLiteral("sidebar"));
            ASSERT_NE(places, nullptr) << Where;
            EXPECT_LE(places->sizeHintForColumn(0), places->viewport()->width())
                << Where << ": a name of the places list is cut";
        }
        frame->reject();
    });
    EXPECT_TRUE(IO.ExecuteOpenDialog(Dir, "picture.bmp", false, 1, "", "").empty()) << Where;
    EXPECT_TRUE(seen) << Where;
}

// Every form of the components in every language of the word table, shown as the component opens it, checked as
// Check says.
void CheckEveryLanguage(TForm& Owner, TWordCheck Check)
{
    const TComponentDialogs components(120, 90, &Owner);
    const TScratchFolder folder;
    WriteBmp(folder.Path() / "picture.bmp", MakeRowPicture(40, 30));
    TOpenedForms forms = FormsWithPages(components);
    forms.insert(
        forms.end(),
        {{"the grouped print dialog", [&] { components.Printed->DoPrintPreviewDialog(cvdtDialog, "Task", false, ""); }},
         {"the full-page print dialog", [&] { components.Printed->DoPrintPreviewDialog(cvdtMaxi, "Task", false, ""); }},
         {"the print dialog of many pictures", [&] { components.MIO->DoPrintPreviewDialog("Task", false, ""); }}});
    for (int32_t l = msEnglish; l < msUser; ++l) {
        const auto language = static_cast<TMsgLanguage>(l);
        components.Proc->SetMsgLanguage(language);
        components.IO->SetMsgLanguage(language);
        components.Printed->SetMsgLanguage(language);
        components.MIO->SetMsgLanguage(language);
        const std::vector<std::string> english =
            language == msEnglish ? std::vector<std::string>{} : EnglishWordsTranslated(language);
        for (const auto& [name, open] : forms) {
            const std::string where = name + " in language " + std::to_string(l);
            bool seen = false;
            SetModalAnswer([&](TObject& Window) {
                auto* form = dynamic_cast<TCustomForm*>(&Window);
                if (form == nullptr)
                    return mrCancel;
                seen = true;
                form->Show();
                if (Check == TWordCheck::Layout) {
                    EXPECT_EQ(OffScreen(*form), "") << where;
                    ExpectDrawnWordsWhole(*form->GetWindow()->FrameWidget(), where);
                    ExpectDrawnLabelsWhole(*form, where);
                }
                ExpectWords(*form, english, Check, where);
                form->Hide();
                return mrCancel;
            });
            open();
            SetModalAnswer(nullptr);
            EXPECT_TRUE(seen) << where;
        }
        ExpectOpenDialogWords(*components.IO, folder.Path().string(), english, Check,
                              "the open picture dialog in language " + std::to_string(l));
    }
}

// The language's own words show in every form, in every language of the word table: none of the table's English
// words where the language has its own, list items that fit their boxes, page frames inside the form.
TEST_F(DialogsOnScreen, EveryLanguageShowsItsOwnWords)
{
    CheckEveryLanguage(*Owner, TWordCheck::OwnWords);
}

// Every caption whole and clear of the controls beside it, in every language of the word table.
TEST_F(DialogsOnScreen, EveryLanguageShowsItsWordsWhole)
{
    CheckEveryLanguage(*Owner, TWordCheck::Layout);
}

} // namespace
} // namespace qm::test

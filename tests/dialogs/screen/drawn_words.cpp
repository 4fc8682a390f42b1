// The words' ink found as the difference between a widget's picture with its words and without them.
#include "drawn_words.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

namespace qm::test {
namespace {

// Channels this close are one paint: the steps of a gradient, not the edge of a glyph.
constexpr int kSamePaint = 8;

bool SamePaint(QRgb A, QRgb B)
{
    return std::abs(qRed(A) - qRed(B)) <= kSamePaint && std::abs(qGreen(A) - qGreen(B)) <= kSamePaint &&
           std::abs(qBlue(A) - qBlue(B)) <= kSamePaint && std::abs(qAlpha(A) - qAlpha(B)) <= kSamePaint;
}

// What the widget draws itself, its background left clear where it paints none.
QImage Picture(QWidget& Widget)
{
    return Widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The widget's words: what it draws, what it draws without them, and the ink that differs (an empty rectangle when
// none does).
struct TInk
{
    QImage Drawn;
    QImage Bare;
    QRect Box;
};

// Takes the words out for one picture and puts them back as they were: Text and SetText are the widget's own.
TInk InkOf(QWidget& Widget, const QString& Text, const std::function<void(const QString&)>& SetText)
{
    TInk ink{Picture(Widget), {}, {}};
    SetText(QString());
    ink.Bare = Picture(Widget);
    SetText(Text);
    if (ink.Bare.size() != ink.Drawn.size())
        return ink;
    for (int y = 0; y < ink.Drawn.height(); ++y)
        for (int x = 0; x < ink.Drawn.width(); ++x)
            if (!SamePaint(ink.Drawn.pixel(x, y), ink.Bare.pixel(x, y)))
                ink.Box |= QRect(x, y, 1, 1);
    return ink;
}

std::string Named(const QWidget& Widget, const QString& Text)
{
    const QString name =
        Widget.objectName().isEmpty() ? QString::fromUtf8(Widget.metaObject()->className()) : Widget.objectName();
    return name.toStdString() + " \"" + Text.toStdString() + "\"";
}

// The colour most of a row's pixels have.
QRgb MostCommon(const QImage& Picture, int Y)
{
    std::map<QRgb, int> counts;
    for (int x = 0; x < Picture.width(); ++x)
        ++counts[Picture.pixel(x, Y)];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& A, const auto& B) { return A.second < B.second; })
        ->first;
}

// A button's frame, read from its picture without words along its middle row: the first and last columns of the
// face inside the frame's lines (the face is the row's most common colour, the frame what differs towards the
// edges).
// Empty when the row shows no face.
std::pair<int, int> FaceColumns(const QImage& Bare)
{
    const int y = Bare.height() / 2;
    const QRgb face = MostCommon(Bare, y);
    int left = 0;
    while (left < Bare.width() && !SamePaint(Bare.pixel(left, y), face))
        ++left;
    int right = Bare.width() - 1;
    while (right >= left && !SamePaint(Bare.pixel(right, y), face))
        --right;
    return {left, right};
}

std::string ButtonFault(QPushButton& Button)
{
    const QString text = Button.text();
    const TInk ink = InkOf(Button, text, [&](const QString& T) { Button.setText(T); });
    const std::string name = Named(Button, text);
    if (ink.Box.isEmpty())
        return name + " draws no words";
    const auto [faceLeft, faceRight] = FaceColumns(ink.Bare);
    if (faceLeft > faceRight)
        return name + " shows no face inside its frame";
    const int before = ink.Box.left() - faceLeft;
    const int after = faceRight - ink.Box.right();
    if (before >= kButtonWordsMargin && after >= kButtonWordsMargin)
        return {};
    return name + ": its words' ink (columns " + std::to_string(ink.Box.left()) + " to " +
           std::to_string(ink.Box.right()) + ") keeps " + std::to_string(before) + " and " + std::to_string(after) +
           " columns from its frame (face " + std::to_string(faceLeft) + " to " + std::to_string(faceRight) +
           "), less than " + std::to_string(kButtonWordsMargin);
}

bool Bare(const QWidget& Widget)
{
    return Widget.metaObject() == &QWidget::staticMetaObject;
}

// Where a control lies among its neighbours: a control's widget that fills a bare frame of its own (the class
// library's controls) is placed by that frame.
const QWidget& Placed(const QWidget& Widget)
{
    const QWidget* frame = Widget.parentWidget();
    return frame != nullptr && Bare(*frame) && !frame->isWindow() && Widget.geometry().contains(frame->rect()) ? *frame
                                                                                                               : Widget;
}

// A neighbour of the words that is a control: the widget that shows it, and where it lies in their parent.
struct TNeighbour
{
    const QWidget* Control = nullptr;
    QRect Rect;
};

// The control Other holds: Other itself, or the control that fills its bare frame; none for labels (words
// themselves, placed by their own check) and for a bare widget that holds no control (a container or a room kept
// free).
TNeighbour ControlOf(const QWidget& Other)
{
    const auto control = [](const QWidget& W) {
        return W.isVisible() && !W.isWindow() && !Bare(W) && qobject_cast<const QLabel*>(&W) == nullptr;
    };
    if (control(Other))
        return {&Other, Other.geometry()};
    if (!Other.isVisible() || Other.isWindow())
        return {};
    for (const QObject* child : Other.children())
        if (const auto* inner = qobject_cast<const QWidget*>(child);
            inner != nullptr && &Placed(*inner) == &Other && control(*inner))
            return {inner, Other.geometry()};
    return {};
}

// A control beside the words whose rectangle their ink (Ink, in Widget) runs into, and that ink in their common
// parent; no control when none.
std::pair<TNeighbour, QRect> Underneath(const QWidget& Widget, const QRect& Ink)
{
    const QWidget& placed = Placed(Widget);
    const QWidget* parent = placed.parentWidget();
    if (parent == nullptr)
        return {};
    const QRect ink = Ink.translated(Widget.mapTo(parent, QPoint(0, 0)));
    for (const QObject* child : parent->children()) {
        const auto* other = qobject_cast<const QWidget*>(child);
        if (other == nullptr || other == &placed)
            continue;
        const TNeighbour neighbour = ControlOf(*other);
        // A control the words lie on whole is their ground.
        if (neighbour.Control == nullptr || neighbour.Rect.contains(placed.geometry()))
            continue;
        if (neighbour.Rect.intersects(ink))
            return {neighbour, ink};
    }
    return {};
}

// How a label draws the "&" of its words: only with a buddy to give the key to, the letter after it underlined
// where the style shows access keys.
int MnemonicFlags(const QWidget& Widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&Widget); label != nullptr && label->buddy() == nullptr)
        return 0;
    return Qt::TextShowMnemonic |
           (Widget.style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, &Widget) != 0 ? 0 : Qt::TextHideMnemonic);
}

// The size of Text's ink drawn whole, on a ground wide and tall enough for any of it, in Widget's font and
// direction.
QSize WholeInk(const QWidget& Widget, const QString& Text)
{
    const QFontMetrics metrics = Widget.fontMetrics();
    QImage ground(metrics.horizontalAdvance(Text) + 4 * metrics.height(), 4 * metrics.height(),
                  QImage::Format_ARGB32_Premultiplied);
    ground.fill(Qt::transparent);
    {
        QPainter painter(&ground);
        painter.setFont(Widget.font());
        painter.setLayoutDirection(Widget.layoutDirection());
        painter.setPen(Qt::black);
        painter.drawText(ground.rect(), Qt::AlignCenter | MnemonicFlags(Widget), Text);
    }
    QRect ink;
    for (int y = 0; y < ground.height(); ++y)
        for (int x = 0; x < ground.width(); ++x)
            if (qAlpha(ground.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
    return ink.size();
}

// Words whose ink on the screen is smaller than their ink drawn whole are cut by their widget's edge; words that
// lie over another control are hidden by it or hide it.
std::string WordsFault(QWidget& Widget, const QString& Text, const std::function<void(const QString&)>& SetText)
{
    const TInk ink = InkOf(Widget, Text, SetText);
    const std::string name = Named(Widget, Text);
    if (ink.Box.isEmpty())
        return name + " draws no words";
    // A pixel of tolerance either way for where the words start on the pixel grid (the edges' antialiasing).
    if (const QSize whole = WholeInk(Widget, Text);
        ink.Box.width() < whole.width() - 1 || ink.Box.height() < whole.height() - 1)
        return name + ": its words' ink is " + std::to_string(ink.Box.width()) + " x " +
               std::to_string(ink.Box.height()) + " (from " + std::to_string(ink.Box.left()) + ", " +
               std::to_string(ink.Box.top()) + " in " + std::to_string(ink.Drawn.width()) + " x " +
               std::to_string(ink.Drawn.height()) + "), drawn whole " + std::to_string(whole.width()) + " x " +
               std::to_string(whole.height()) + " (" +
               std::to_string(Widget.fontMetrics().size(MnemonicFlags(Widget), Text).width()) +
               " by its font's advances): the rest is cut";
    if (const auto [other, at] = Underneath(Widget, ink.Box); other.Control != nullptr)
        return name + ": its words' ink (columns " + std::to_string(at.left()) + " to " + std::to_string(at.right()) +
               ") runs into " + Named(*other.Control, {}) + " at " + std::to_string(other.Rect.left()) + " to " +
               std::to_string(other.Rect.right());
    return {};
}

bool PlainWords(const QString& Text)
{
    return !Text.trimmed().isEmpty() && !Qt::mightBeRichText(Text);
}

} // namespace

std::vector<std::string> DrawnWordFaults(QWidget& Window)
{
    std::vector<std::string> faults;
    const auto note = [&](const std::string& Fault) {
        if (!Fault.empty())
            faults.push_back(Fault);
    };
    for (QWidget* widget : Window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
            continue;
        if (auto* button = qobject_cast<QPushButton*>(widget); button != nullptr && !button->isFlat()) {
            if (PlainWords(button->text()))
                note(ButtonFault(*button));
        } else if (auto* box = qobject_cast<QCheckBox*>(widget); box != nullptr) {
            if (PlainWords(box->text()))
                note(WordsFault(*box, box->text(), [box](const QString& T) { box->setText(T); }));
        } else if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->wordWrap()) {
            if (PlainWords(label->text()) && label->textFormat() != Qt::RichText)
                note(WordsFault(*label, label->text(), [label](const QString& T) { label->setText(T); }));
        }
    }
    return faults;
}

std::string PaintedWordsFault(QWidget& Widget, const std::string& Text,
                              const std::function<void(const std::string&)>& SetText)
{
    return WordsFault(Widget, QString::fromStdString(Text), [&](const QString& T) { SetText(T.toStdString()); });
}

} // namespace qm::test

// A label's ink found as the difference between its parent's pixels with the label's caption and without it.
#include "drawn_labels.h"

#include "platform/gfx/font.h"
#include "platform/gfx/qt_font.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/std_controls.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdlib>

// A namespace of its own: the screen tests are compiled in batches, where drawn_words.cpp's helpers of the same
// names share the translation unit.
namespace qm::test::drawn_labels {
namespace {

// Channels this close are one paint: a glyph's faintest smoothing, not its ink.
constexpr int kSamePaint = 8;

bool SamePaint(QRgb A, QRgb B)
{
    return std::abs(qRed(A) - qRed(B)) <= kSamePaint && std::abs(qGreen(A) - qGreen(B)) <= kSamePaint &&
           std::abs(qBlue(A) - qBlue(B)) <= kSamePaint;
}

// The rectangle of the pixels that differ between two pictures of one size; empty when none do.
QRect Differing(const QImage& A, const QImage& B)
{
    QRect box;
    if (A.size() != B.size())
        return box;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x)
            if (!SamePaint(A.pixel(x, y), B.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The pixels of Area of Parent as its window draws them, the grounds the parent lies on included (a page paints
// none of its own; grabbed alone, what lies under its controls would be left undrawn).
QImage Shown(QWidget& Parent, const QRect& Area)
{
    QWidget& window = *Parent.window();
    return window.grab(QRect(Parent.mapTo(&window, Area.topLeft()), Area.size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The label's ink in its parent's coordinates, and the size of its ink drawn whole.
struct TLabelInk
{
    QRect Shown;
    QSize Whole;
};

// The label's ink from the parent's pixels over its box and a line's height around it, with the caption and
// without; and its words' whole ink from the label itself in a box with room all round them (the same canvas, font,
// direction and shaping as its own box). The caption goes back as it was; the label's own sizing is held off
// meanwhile, and its bounds are put back after it (a form may have widened it).
TLabelInk InkOf(TLabel& Label, QWidget& Parent)
{
    const int around = QFontMetrics(QtFontOf(*Label.GetFont())).height();
    const TRect bounds = Label.GetBoundsRect();
    const QRect box(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
    const QRect area = box.adjusted(-around, -around, around, around).intersected(Parent.rect());
    const std::string caption = Label.GetCaption();
    const bool autoSize = Label.GetAutoSize();
    QWidget& own = *Label.GetClientWidget();
    const QImage drawn = Shown(Parent, area);
    Label.SetAutoSize(false);
    const TSize cell = TextExtent(*Label.GetFont(), caption);
    Label.SetBounds(bounds.Left, bounds.Top, cell.cx + 4 * around, cell.cy + 4 * around);
    const QImage roomy = own.grab().toImage().convertToFormat(QImage::Format_RGB32);
    Label.SetCaption({});
    const QImage roomyBare = own.grab().toImage().convertToFormat(QImage::Format_RGB32);
    Label.SetBoundsRect(bounds);
    const QImage bare = Shown(Parent, area);
    Label.SetCaption(caption);
    Label.SetAutoSize(autoSize);
    Label.SetBoundsRect(bounds);
    const QRect ink = Differing(drawn, bare);
    return {ink.isEmpty() ? ink : ink.translated(area.topLeft()), Differing(roomy, roomyBare).size()};
}

std::string Named(const TControl& Control)
{
    return (Control.GetName().empty() ? std::string("a label") : Control.GetName()) + " \"" + Control.GetCaption() +
           "\"";
}

std::string Placed(const QRect& R)
{
    std::string placed = "(";
    placed += std::to_string(R.left()) + ", " + std::to_string(R.top()) + ") to (";
    placed += std::to_string(R.right()) + ", " + std::to_string(R.bottom()) + ")";
    return placed;
}

// A control of the label's parent its ink runs into; nullptr when none. Other labels are words themselves, judged
// by their own ink; a control the label lies on whole is its ground.
const TControl* Underneath(const TLabel& Label, const QRect& Ink)
{
    const TWinControl& parent = *Label.GetParent();
    const TRect own = Label.GetBoundsRect();
    for (int32_t i = 0; i < parent.GetControlCount(); ++i) {
        const TControl& other = *parent.GetControls(i);
        if (&other == &Label || !other.GetVisible() || dynamic_cast<const TLabel*>(&other) != nullptr)
            continue;
        const TRect r = other.GetBoundsRect();
        if (r.Left <= own.Left && r.Top <= own.Top && r.Right >= own.Right && r.Bottom >= own.Bottom)
            continue;
        if (QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top).intersects(Ink))
            return &other;
    }
    return nullptr;
}

std::string LabelFault(TLabel& Label, QWidget& Parent)
{
    const auto [ink, whole] = InkOf(Label, Parent);
    if (ink.isEmpty())
        return Named(Label) + " draws no words";
    if (ink.width() < whole.width() || ink.height() < whole.height()) {
        const TRect box = Label.GetBoundsRect();
        return Named(Label) + ": its ink is " + std::to_string(ink.width()) + " x " + std::to_string(ink.height()) +
               " at " + Placed(ink) + " in its box " +
               Placed(QRect(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top)) + ", drawn whole " +
               std::to_string(whole.width()) + " x " + std::to_string(whole.height()) +
               " in a box with room: the rest is cut";
    }
    if (const TControl* other = Underneath(Label, ink)) {
        const TRect r = other->GetBoundsRect();
        return Named(Label) + ": its ink at " + Placed(ink) + " runs into " +
               (other->GetName().empty() ? std::string("a control") : other->GetName()) + " at " +
               Placed(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    }
    return {};
}

bool HasWords(const std::string& Caption)
{
    return Caption.find_first_not_of(" \t") != std::string::npos;
}

void Collect(TWinControl& Parent, std::vector<std::string>& Faults)
{
    for (int32_t i = 0; i < Parent.GetControlCount(); ++i) {
        TControl& control = *Parent.GetControls(i);
        if (auto* container = dynamic_cast<TWinControl*>(&control)) {
            Collect(*container, Faults);
            continue;
        }
        auto* label = dynamic_cast<TLabel*>(&control);
        const QWidget* own = label != nullptr ? label->GetClientWidget() : nullptr;
        QWidget* ground = Parent.GetClientWidget();
        if (own == nullptr || ground == nullptr || !own->isVisible() || label->GetWidth() <= 0 ||
            label->GetHeight() <= 0 || !HasWords(label->GetCaption()))
            continue;
        if (std::string fault = LabelFault(*label, *ground); !fault.empty())
            Faults.push_back(std::move(fault));
    }
}

} // namespace
} // namespace qm::test::drawn_labels

namespace qm::test {

std::vector<std::string> DrawnLabelFaults(TWinControl& Parent)
{
    std::vector<std::string> faults;
    drawn_labels::Collect(Parent, faults);
    return faults;
}

} // namespace qm::test

// The self-painting controls: TCustomControl with its window and TGraphicControl on its parent's area, both
// painting through a canvas onto a persistent surface.
#include "platform/ui/controls/controls.h"

#include "platform/gfx/qt_font.h"
#include "platform/ui/controls/surface.h"
#include "platform/ui/controls/widget_events.h"

#include <QFont>
#include <QWidget>

// TCustomControl ----------------------------------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FSurface(std::make_unique<qm::TControlSurface>())
{
}

// Defined here because deleting through FSurface's unique_ptr needs the complete
// qm::TControlSurface, which the header only declares.
TCustomControl::~TCustomControl() = default;

// Fits the surface to the client area first, so a caller can draw before any window exists. The
// widget update is skipped during Paint, which would otherwise ask for another paint each time it
// fetched its canvas.
TCanvas* TCustomControl::GetCanvas()
{
    ClientResized();
    // Drawing outside Paint goes onto the surface; the widget shows it at its next paint.
    if (!FSurface->GetPainting())
        if (QWidget* client = GetClientWidget())
            client->update();
    return &FSurface->Canvas();
}

TRect TCustomControl::GetClipRect() const
{
    return FSurface->GetClip();
}

TBitmap* TCustomControl::GetSurface()
{
    // Handed out without a resize, so the bitmap has the size of the last fit; the control keeps
    // ownership.
    return &FSurface->Bitmap();
}

void TCustomControl::ClientResized()
{
    const TRect client = GetClientRect();
    const int32_t oldWidth = FSurface->Bitmap().GetWidth();
    const int32_t oldHeight = FSurface->Bitmap().GetHeight();
    // GetCanvas, InvalidateRect and PaintHandler all come through here, so an unchanged size must
    // cost nothing and mark nothing.
    if (client.Right == oldWidth && client.Bottom == oldHeight)
        return;
    FSurface->Resize(client.Right, client.Bottom);
    // Without the redraw class styles only the new area is repainted; with them, all of it.
    TCreateParams params;
    CreateParams(params);
    // Either style marks everything, whichever side changed: going from 100x50 to 120x50 with only
    // CS_VREDRAW set still repaints the whole surface.
    if (params.WindowClass.style & (CS_HREDRAW | CS_VREDRAW))
        FSurface->Invalidate(nullptr);
}

void TCustomControl::Invalidate()
{
    InvalidateRect(nullptr);
}

void TCustomControl::InvalidateRect(const TRect* Rect)
{
    // The surface takes its new size before Rect is marked on it.
    ClientResized();
    FSurface->Invalidate(Rect);
    TWinControl::InvalidateRect(Rect);
}

void TCustomControl::PaintHandler()
{
    ClientResized();
    FSurface->PaintInvalid([this] { Paint(); });
}

void TCustomControl::Update()
{
    // The surface is painted before the inherited update, so that the widget has the new picture
    // to show.
    PaintHandler();
    TWinControl::Update();
}

void TCustomControl::Repaint()
{
    Invalidate();
    Update();
}

void TCustomControl::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_PAINT) {
        PaintHandler();
        return;
    }
    TWinControl::WndProc(Message);
}

// TGraphicControl ---------------------------------------------------------------------------------------------------

void TGraphicControl::TWidgetDelete::operator()(QWidget* Widget) const
{
    delete Widget;
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FSurface(std::make_unique<qm::TControlSurface>())
{
}

TGraphicControl::~TGraphicControl()
{
    // The widget's events are forwarded to this control, so they must stop while its members still
    // exist.
    ParentHandleDestroying();
}

TCanvas* TGraphicControl::GetCanvas()
{
    FSurface->Resize(GetWidth(), GetHeight());
    if (!FSurface->GetPainting() && FWidget)
        FWidget->update();
    return &FSurface->Canvas();
}

TBitmap* TGraphicControl::GetSurface()
{
    return &FSurface->Bitmap();
}

QWidget* TGraphicControl::GetClientWidget() const
{
    return FWidget.get();
}

void TGraphicControl::ParentHandleCreated()
{
    if (FWidget || GetParent() == nullptr || GetParent()->GetClientWidget() == nullptr)
        return;
    // FWidget deletes the widget, but Qt also deletes children along with their parent;
    // ParentHandleDestroying therefore detaches it first.
    FWidget = std::shared_ptr<QWidget>(new QWidget(GetParent()->GetClientWidget()), TWidgetDelete());
    qm::MarkControlOwned(FWidget.get());
    FEvents = qm::ForwardWidgetEvents(FWidget.get(), this, true);
    FWidget->setGeometry(GetLeft(), GetTop(), GetWidth(), GetHeight());
    qm::ApplyCursorToWidget(FWidget.get(), Screen()->GetCursors(GetCursor()));
    FWidget->setEnabled(GetEnabled());
    // The font the canvas writes in, so that the widget measures the words as they are drawn.
    FWidget->setFont(qm::QtFontOf(*GetFont()));
    // Qt keeps a child added to an already visible parent hidden until it is shown explicitly.
    FWidget->setVisible(GetVisible());
    FSurface->Invalidate(nullptr);
}

void TGraphicControl::ParentHandleDestroying()
{
    if (!FWidget)
        return;
    // Forwarding stops first, because hiding and reparenting raise widget events themselves.
    qm::StopWidgetEvents(FEvents);
    FEvents = nullptr;
    // Moving the pointer out leaves FWidget null, so a repeated call returns at the check above.
    std::shared_ptr<QWidget> widget = std::move(FWidget);
    widget->hide();
    widget->setParent(nullptr);
    // The empty lambda holds a share of the widget, which lives as long as the lambda is kept,
    // beyond this function's return.
    qm::ReleaseAfterDispatch([widget] {});
}

void TGraphicControl::SetVisible(bool Value)
{
    TControl::SetVisible(Value);
    if (FWidget)
        FWidget->setVisible(Value);
}

void TGraphicControl::BoundsChanged(bool SizeChanged)
{
    // A mere move keeps the painted surface; a new size repaints all of it.
    if (SizeChanged) {
        FSurface->Resize(GetWidth(), GetHeight());
        FSurface->Invalidate(nullptr);
    }
    TControl::BoundsChanged(SizeChanged);
}

void TGraphicControl::Invalidate()
{
    FSurface->Resize(GetWidth(), GetHeight());
    FSurface->Invalidate(nullptr);
    TControl::Invalidate();
}

void TGraphicControl::PaintHandler()
{
    FSurface->Resize(GetWidth(), GetHeight());
    FSurface->PaintInvalid([this] { Paint(); });
}

void TGraphicControl::Update()
{
    PaintHandler();
    TControl::Update();
}

void TGraphicControl::Repaint()
{
    Invalidate();
    Update();
}

void TGraphicControl::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_PAINT) {
        PaintHandler();
        return;
    }
    // Without a widget nothing is lost: ParentHandleCreated applies the current font when it makes
    // one.
    if (Message.Msg == CM_FONTCHANGED && FWidget)
        FWidget->setFont(qm::QtFontOf(*GetFont()));
    TControl::WndProc(Message);
}

// The page control and its tab sheets: the pages kept in order, the active page shown in the display rectangle,
// and the Qt tab row that shows the visible pages' tabs.
#include "platform/ui/controls/page_control.h"

#include "platform/base/exceptions.h"
#include "platform/base/flag_scope.h"
#include "platform/ui/controls/widget_events.h"

#include <QApplication>
#include <QPaintEvent>
#include <QString>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {

QTabBar* TabRow(const TPageControl& Control)
{
    QWidget* client = Control.GetClientWidget();
    return client == nullptr ? nullptr : client->findChild<QTabBar*>();
}

// The page control's own area: the tab row lies on it, and it draws the frame that the style gives a tab widget
// around the display rectangle, in the margin of kPageFrame pixels that the pages leave, so that the user sees where
// the pages end.
class TPagesArea : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* /*Event*/) override
    {
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        frame.rect = QRect(0, TPageControl::kTabHeight, width(), std::max(height() - TPageControl::kTabHeight, 0));
        frame.shape = QTabBar::RoundedNorth;
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        if (const auto* row = findChild<QTabBar*>())
            frame.tabBarRect = QRect(0, 0, row->sizeHint().width(), TPageControl::kTabHeight);
        QStylePainter painter(this);
        painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
    }
};

} // namespace

// TTabSheet ---------------------------------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetColor(clBtnFace);
    SetVisible(false);
}

void TTabSheet::BeforeDestruction()
{
    SetPageControl(nullptr);
    TWinControl::BeforeDestruction();
}

void TTabSheet::SetPageControl(TPageControl* Value)
{
    if (Value == FPageControl)
        return;
    if (FPageControl != nullptr)
        FPageControl->RemovePage(this);
    FPageControl = Value;
    SetParent(Value);
    if (Value != nullptr)
        Value->InsertPage(this);
}

void TTabSheet::SetParent(TWinControl* AParent)
{
    if (FPageControl != nullptr && AParent != FPageControl) {
        FPageControl->RemovePage(this);
        FPageControl = nullptr;
    }
    TWinControl::SetParent(AParent);
}

void TTabSheet::SetTabVisible(bool Value)
{
    if (Value == FTabVisible)
        return;
    FTabVisible = Value;
    if (FPageControl != nullptr)
        FPageControl->PagesChanged();
}

int32_t TTabSheet::GetPageIndex() const
{
    if (FPageControl == nullptr)
        return -1;
    const auto& pages = FPageControl->FPages;
    return static_cast<int32_t>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetCaption(const std::string& Value)
{
    TWinControl::SetCaption(Value);
    if (FPageControl != nullptr)
        FPageControl->ShowTabs();
}

// TPageControl ------------------------------------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner)
{
    SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks});
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
    SetColor(clBtnFace);
}

TPageControl::~TPageControl()
{
    // Deleted without Free, the control frees its children only in ~TWinControl, when its page list is gone.
    for (TTabSheet* page : FPages)
        page->FPageControl = nullptr;
}

TTabSheet* TPageControl::GetPages(int32_t Index) const
{
    if (Index < 0 || Index >= GetPageCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FPages[static_cast<size_t>(Index)];
}

void TPageControl::InsertPage(TTabSheet* Page)
{
    FPages.push_back(Page);
    PagesChanged();
}

void TPageControl::RemovePage(TTabSheet* Page)
{
    FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
    if (FActivePage == Page)
        FActivePage = nullptr;
    PagesChanged();
}

void TPageControl::SetActivePage(TTabSheet* Page)
{
    if (Page != nullptr && Page->GetPageControl() != this)
        return;
    FActivePage = Page;
    PagesChanged();
}

void TPageControl::SelectPage(TTabSheet* Page)
{
    if (Page == nullptr || Page == FActivePage || Page->GetPageControl() != this || !Page->GetTabVisible())
        return;
    SetActivePage(Page);
    if (OnChange)
        OnChange(this);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* Current, bool GoForward) const
{
    const int32_t count = GetPageCount();
    if (count == 0)
        return nullptr;
    const int32_t start = Current == nullptr ? (GoForward ? count - 1 : 0) : Current->GetPageIndex();
    for (int32_t step = 1; step <= count; ++step) {
        const int32_t i = ((GoForward ? start + step : start - step) % count + count) % count;
        if (FPages[static_cast<size_t>(i)]->GetTabVisible())
            return FPages[static_cast<size_t>(i)];
    }
    return nullptr;
}

void TPageControl::SetHotTrack(bool Value)
{
    FHotTrack = Value;
    if (QTabBar* row = TabRow(*this))
        row->setAttribute(Qt::WA_Hover, Value);
}

TRect TPageControl::GetDisplayRect() const
{
    TRect r = TWinControl::GetClientRect();
    AdjustClientRect(r);
    return r;
}

void TPageControl::AdjustClientRect(TRect& Rect) const
{
    Rect = {Rect.Left + kPageFrame, Rect.Top + kTabHeight + kPageFrame, std::max(Rect.Right - kPageFrame, 0),
            std::max(Rect.Bottom - kPageFrame, 0)};
}

void TPageControl::ClientResized()
{
    TWinControl::ClientResized();
    PagesChanged();
}

void TPageControl::PagesChanged()
{
    const TRect display = GetDisplayRect();
    for (TTabSheet* page : FPages) {
        page->SetBoundsRect(display);
        page->SetVisible(page == FActivePage);
    }
    ShowTabs();
}

void TPageControl::ShowTabs()
{
    QTabBar* row = TabRow(*this);
    if (row == nullptr)
        return;
    const qm::TFlagScope syncing(FSyncing);
    while (row->count() > 0)
        row->removeTab(0);
    for (TTabSheet* page : FPages)
        if (page->GetTabVisible()) {
            const int tab = row->addTab(QString::fromStdString(page->GetCaption()));
            if (page == FActivePage)
                row->setCurrentIndex(tab);
        }
    row->setGeometry(0, 0, GetClientRect().Right, kTabHeight);
}

void TPageControl::TabChosen(int Index)
{
    if (FSyncing)
        return;
    int tab = 0;
    for (TTabSheet* page : FPages)
        if (page->GetTabVisible() && tab++ == Index) {
            SelectPage(page);
            return;
        }
}

QWidget* TPageControl::MakeClientWidget(QWidget* Frame)
{
    auto* client = new TPagesArea(Frame);
    auto* row = new QTabBar(client);
    row->setExpanding(false);
    row->setDrawBase(false);
    // The keyboard's stop is the tab row, where the arrow keys choose a page: Tab passes the frame around the
    // pages, and the row's scroll arrows, which are the mouse's.
    client->setFocusProxy(row);
    row->setFocusPolicy(Qt::StrongFocus);
    for (QToolButton* arrow : row->findChildren<QToolButton*>())
        arrow->setFocusPolicy(Qt::NoFocus);
    qm::ForwardWidgetEvents(client, this, false);
    QObject::connect(row, &QTabBar::currentChanged, row, [this](int Index) {
        if (!FSyncing)
            qm::RunAtBoundary([this, Index] { TabChosen(Index); });
    });
    return client;
}

void TPageControl::WndProc(TMessage& Message)
{
    if (Message.Msg == CM_DIALOGKEY && TurnsPage(static_cast<uint16_t>(Message.WParam))) {
        Message.Result = 1;
        return;
    }
    TWinControl::WndProc(Message);
}

namespace {

// The innermost page control that holds Control, or nullptr.
TPageControl* PageControlAround(TControl* Control)
{
    for (TControl* c = Control; c != nullptr; c = c->GetParent())
        if (auto* pages = dynamic_cast<TPageControl*>(c))
            return pages;
    return nullptr;
}

// The innermost page control that holds Widget (a control's widget or one of the toolkit's inside it), or nullptr.
TPageControl* PageControlAround(const QWidget* Widget)
{
    for (const QWidget* w = Widget; w != nullptr; w = w->parentWidget())
        if (TControl* control = qm::ControlOfWidget(w))
            return PageControlAround(control);
    return nullptr;
}

} // namespace

bool TPageControl::TurnsPage(uint16_t Key)
{
    const TShiftState shift = qm::KeyboardShiftState();
    QWidget* client = GetClientWidget();
    const QWidget* focus = QApplication::focusWidget();
    if (!shift.Contains(ssCtrl) || (Key != VK_TAB && Key != VK_NEXT && Key != VK_PRIOR) || client == nullptr ||
        focus == nullptr || !client->isVisible() || focus->window() != client->window())
        return false;
    // The pages around the focus turn; with the focus outside every page control (on a button below the pages,
    // on a preview), those of the form's outermost page control do.
    const bool inside = client->isAncestorOf(focus);
    if (!inside && (PageControlAround(focus) != nullptr || PageControlAround(GetParent()) != nullptr))
        return false;
    const bool forward = Key == VK_NEXT || (Key == VK_TAB && !shift.Contains(ssShift));
    TTabSheet* next = FindNextPage(FActivePage, forward);
    if (next == nullptr)
        return false;
    // The page that held the focus hides: the focus goes to the tab row, from where the keys go on turning pages.
    if (inside)
        client->setFocus(Qt::OtherFocusReason);
    SelectPage(next);
    return true;
}

void TPageControl::CreateWnd()
{
    SetHotTrack(FHotTrack);
    ShowTabs();
}

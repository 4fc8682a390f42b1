// A thumbnail view on a form with its window, a grid of small pictures, and the user's mouse and keys sent
// through the window as Qt delivers them.
#pragma once

#include "view/thumbnail_view.h"
#include "view_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qm::test {

// Cells are 20 x 20 pixels with borders of 4, so cell (row, col) starts at 4 + 24 col, 4 + 24 row.
inline constexpr int32_t kCell = 20;
inline constexpr int32_t kPitch = 24;

class TThumbnailGrid
{
public:
    // Count images of their own (none read on demand), Columns to a row, in a client area of ClientWidth x
    // ClientHeight without scroll bars; nothing selected.
    TThumbnailGrid(int32_t Count, int32_t Columns, int32_t ClientWidth, int32_t ClientHeight)
        : FView(ClientWidth, ClientHeight)
    {
        // No scroll bars: the client area stays as given.
        FView->SetScrollBars(ssNone);
        FView->SetThumbWidth(kCell);
        FView->SetThumbHeight(kCell);
        for (int32_t i = 0; i < Count; ++i)
            FView->AppendImage2(4, 4, cv24RGB);
        FView->Deselect();
        FView->SetGridWidth(Columns);
    }

    TCorvaneMView* operator->() const { return FView.operator->(); }
    TCorvaneMView& operator*() const { return *FView; }

    // The middle of image idx's cell, in client coordinates.
    QPointF Centre(int32_t idx) const
    {
        return QPointF(FView->GetImageX(idx) - FView->GetViewX() + kCell / 2,
                       FView->GetImageY(idx) - FView->GetViewY() + kCell / 2);
    }

    void Press(QPointF At, Qt::KeyboardModifiers Keys = Qt::NoModifier, Qt::MouseButton Button = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonPress, At, Button, Button, Keys);
    }
    void Release(QPointF At, Qt::KeyboardModifiers Keys = Qt::NoModifier, Qt::MouseButton Button = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonRelease, At, Button, Qt::NoButton, Keys);
    }
    void Click(int32_t idx, Qt::KeyboardModifiers Keys = Qt::NoModifier)
    {
        Press(Centre(idx), Keys);
        Release(Centre(idx), Keys);
    }
    void DoubleClick(QPointF At) { Mouse(QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton, {}); }
    // A move with the left button held (Held false: with no button).
    void Move(QPointF To, bool Held = true)
    {
        Mouse(QEvent::MouseMove, To, Qt::NoButton, Held ? Qt::LeftButton : Qt::NoButton, {});
    }
    void Key(int QtKey, Qt::KeyboardModifiers Keys = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, QtKey, Keys);
        QCoreApplication::sendEvent(FView->GetClientWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, QtKey, Keys);
        QCoreApplication::sendEvent(FView->GetClientWidget(), &release);
    }

    // The selection list in ascending order.
    std::vector<int32_t> Selection() const
    {
        std::vector<int32_t> list;
        for (int32_t i = 0; i < FView->GetMultiSelectedImagesCount(); ++i)
            list.push_back(FView->GetMultiSelectedImages(i));
        std::sort(list.begin(), list.end());
        return list;
    }

private:
    void Mouse(QEvent::Type Type, QPointF At, Qt::MouseButton Button, Qt::MouseButtons Buttons,
               Qt::KeyboardModifiers Keys)
    {
        QMouseEvent event(Type, At, At, Button, Buttons, Keys);
        QCoreApplication::sendEvent(FView->GetClientWidget(), &event);
    }

    TViewOnForm<TCorvaneMView> FView;
};

} // namespace qm::test

// A thumbnail dragged with the X server's own pointer reaches a control that accepts it, and none that refuses it
// or when Escape cancels the drag.
#include "dialogs/controls/histogram_box.h"
#include "dialogs/controls/ruler_box.h"
#include "platform/ui/windows/forms.h"
#include "support/virtual_display.h"
#include "support/x_input.h"
#include "support/x_keys.h"
#include "tests/view/thumbnails/thumbnail_test_support.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A thumbnail view that drags its thumbnails as a program does (CVBeginDrag on the press, started once the mouse has
// moved far enough), beside a ruler that takes them and a histogram that refuses them. The log records what the
// controls hear of the drag.
class ThumbnailDragScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
            GTEST_SKIP() << why;
        FForm = MakeComponent<TForm>(nullptr);
        FForm->SetBounds(0, 0, 540, 260);
        View = TComponent::Create<TCorvaneMView>(FForm.get());
        View->SetParent(FForm.get());
        View->SetBounds(0, 0, 250, 180);
        Ruler = TComponent::Create<TRulerBox>(FForm.get());
        Ruler->SetParent(FForm.get());
        Ruler->SetBounds(300, 20, 200, 40);
        Histogram = TComponent::Create<THistogramBox>(FForm.get());
        Histogram->SetParent(FForm.get());
        Histogram->SetBounds(300, 100, 200, 100);

        View->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { View->CVBeginDrag(false); };
        View->OnEndDrag = [this](TObject*, TObject* Target, int32_t X, int32_t Y) {
            Log.push_back("end on " + Name(Target) + " " + std::to_string(X) + "," + std::to_string(Y));
        };
        Ruler->OnDragOver = [this](TObject*, TObject* Source, int32_t, int32_t, TDragState, bool& Accept) {
            Accept = Source == View;
        };
        Histogram->OnDragOver = [this](TObject*, TObject*, int32_t, int32_t, TDragState State, bool& Accept) {
            if (State == dsDragEnter)
                Log.push_back("histogram asked");
            Accept = false;
        };
        for (TControl* c : {static_cast<TControl*>(Ruler), static_cast<TControl*>(Histogram)})
            c->OnDragDrop = [this](TObject* Sender, TObject* Source, int32_t X, int32_t Y) {
                Log.push_back(Name(Sender) + " drop of " + Name(Source) + " " + std::to_string(X) + "," +
                              std::to_string(Y));
            };

        FForm->Show();
        QWidget* window = View->GetClientWidget()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        qm::test::AppendSolidImages(*View, 6, 60, 40, {0x2040C0, 0x30A050, 0xC08010});
        qm::test::PaintAll(*View);
    }
    void TearDown() override
    {
        if (FForm)
            qm::test::PressXButton(1, false);
    }

    std::string Name(TObject* Object) const
    {
        return Object == nullptr                            ? "nothing"
               : Object == View                             ? "view"
               : Object == static_cast<TObject*>(Ruler)     ? "ruler"
               : Object == static_cast<TObject*>(Histogram) ? "histogram"
                                                            : "something else";
    }

    // Moves the server's pointer to (X, Y) of a control's client area and lets Qt take the motion.
    static void PointerTo(TControl& Control, int32_t X, int32_t Y)
    {
        const QPoint at = Control.GetClientWidget()->mapToGlobal(QPoint(X, Y));
        EXPECT_TRUE(qm::test::MoveXPointer(at.x(), at.y()));
        EXPECT_TRUE(qm::test::XEventsTaken());
    }
    static void LeftButton(bool Down)
    {
        EXPECT_TRUE(qm::test::PressXButton(1, Down));
        EXPECT_TRUE(qm::test::XEventsTaken());
    }
    // Presses on the second thumbnail and moves far enough for the drag to start.
    void DragSecondThumbnail()
    {
        const int32_t x = View->GetImageX(1) - View->GetViewX() + 20;
        const int32_t y = View->GetImageY(1) - View->GetViewY() + 20;
        PointerTo(*View, x, y);
        LeftButton(true);
        PointerTo(*View, x + 12, y + 12);
        ASSERT_TRUE(View->Dragging());
    }
    // A point of a control's client area in the view's, as "x,y".
    std::string InView(TControl& Control, int32_t X, int32_t Y) const
    {
        const QPoint p = View->GetClientWidget()->mapFromGlobal(Control.GetClientWidget()->mapToGlobal(QPoint(X, Y)));
        return std::to_string(p.x()) + "," + std::to_string(p.y());
    }
    static Qt::CursorShape Cursor()
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c != nullptr ? c->shape() : Qt::BitmapCursor;
    }

    TCorvaneMView* View = nullptr;
    TRulerBox* Ruler = nullptr;
    THistogramBox* Histogram = nullptr;
    std::vector<std::string> Log;

private:
    TComponentPtr<TForm> FForm;
};

TEST_F(ThumbnailDragScreen, AThumbnailDroppedOnAControlThatAcceptsItReachesItsDrop)
{
    DragSecondThumbnail();
    PointerTo(*Ruler, 40, 30);
    PointerTo(*Ruler, 50, 20);
    EXPECT_EQ(Cursor(), Qt::DragMoveCursor) << "the view's drag cursor over a control that accepts";
    LeftButton(false);
    EXPECT_EQ(Log, (std::vector<std::string>{"ruler drop of view 50,20", "end on ruler 50,20"}));
    EXPECT_FALSE(View->GetDragging());
    EXPECT_EQ(Cursor(), Qt::BitmapCursor);
}

TEST_F(ThumbnailDragScreen, AThumbnailDroppedOnAControlThatRefusesItReachesNothing)
{
    DragSecondThumbnail();
    PointerTo(*Histogram, 60, 50);
    EXPECT_EQ(Cursor(), Qt::ForbiddenCursor);
    LeftButton(false);
    // Without a target the end's point lies in the view's client area.
    EXPECT_EQ(Log, (std::vector<std::string>{"histogram asked", "end on nothing " + InView(*Histogram, 60, 50)}));
    EXPECT_FALSE(View->Dragging());
}

TEST_F(ThumbnailDragScreen, EscapeCancelsTheDrag)
{
    DragSecondThumbnail();
    PointerTo(*Ruler, 50, 20);
    EXPECT_TRUE(qm::test::PressXKey(qm::test::kXKeyEscape));
    EXPECT_TRUE(qm::test::XEventsTaken());
    EXPECT_FALSE(View->Dragging());
    LeftButton(false);
    EXPECT_EQ(Log, (std::vector<std::string>{"end on nothing " + InView(*Ruler, 50, 20)}));
    EXPECT_EQ(Cursor(), Qt::BitmapCursor);
}

} // namespace

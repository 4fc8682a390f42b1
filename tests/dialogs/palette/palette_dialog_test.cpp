// The palette picker: its form, the copied palette, the cell grid and mouse rules, and both ways of showing it.
#include "dialogs/palette/palette_dialog.h"

#include "platform/gfx/bitmap.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/windows/messages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Entry i: blue i, green 255 - i, red 7.
std::vector<TRGB> Ramp(int32_t count)
{
    // Blue and green both wrap at 256, so entries 256 apart look alike: 299 has the colour of 43.
    std::vector<TRGB> entries(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        entries[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i % 256), 7};
    return entries;
}

// The TColor a Ramp entry should come out as, with red in the low byte and blue in the third.
// Entry 299 wraps to blue 43 and green 212, giving 0x2BD407.
TColor ColourOfEntry(int32_t i)
{
    return 7 | ((255 - i % 256) << 8) | ((i & 0xFF) << 16);
}

// Gives each test a fresh dialog on a screen of known size, so that positions can be checked as
// plain numbers.
class PaletteDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        qm::SetScreenSize(TSize{1920, 1080});
        FDialog.reset(TComponent::Create<TCorvanePaletteDialog>(nullptr));
    }
    void TearDown() override
    {
        // The screen size and the modal answer outlive the fixture. An answer left behind would
        // keep a later test from opening a real window.
        qm::SetScreenSize(std::nullopt);
        qm::SetModalAnswer(nullptr);
    }
    TComponentPtr<TCorvanePaletteDialog> FDialog;
};

TEST_F(PaletteDialog, IsBuiltAsAPaletteFormCentredOnTheScreen)
{
    EXPECT_EQ(FDialog->GetCaption(), "Palette");
    // The form is 520 by 199: (1920 - 520) / 2 = 700, and (1080 - 199) / 2 = 440 with the half
    // dropped.
    EXPECT_EQ(FDialog->GetBounds(), Rect(700, 440, 1220, 639));
    EXPECT_EQ(FDialog->GetCancelButton().Caption, "&Cancel");
    EXPECT_EQ(FDialog->GetCancelButton().Left, 4);
    EXPECT_EQ(FDialog->GetCancelButton().Top, 136);
    EXPECT_EQ(FDialog->GetCancelButton().ModalResult, mrCancel);
    EXPECT_TRUE(FDialog->GetCancelButton().Cancel);
    EXPECT_EQ(FDialog->GetIndexUnderMouse(), -1);
}

TEST_F(PaletteDialog, KeepsItsOwnCopyOfThePalette)
{
    auto entries = std::make_unique<std::vector<TRGB>>(Ramp(40));
    FDialog->SetPalette(entries->data(), 40);
    entries.reset();                                     // the caller's array is gone before the dialog is used
    ASSERT_TRUE(FDialog->MouseMove(16 * 3 + 5, 16 + 5)); // row 1, column 3: entry 35
    FDialog->Click();
    EXPECT_EQ(FDialog->GetModalResult(), mrOk);
    EXPECT_EQ(FDialog->GetColor(), ColourOfEntry(35));
}

TEST_F(PaletteDialog, MouseRulesPickOnlyValidEntries)
{
    const std::vector<TRGB> entries = Ramp(40);
    FDialog->SetPalette(entries.data(), 40);
    FDialog->Click(); // before any entry was under the mouse
    EXPECT_EQ(FDialog->GetModalResult(), mrNone);

    EXPECT_TRUE(FDialog->MouseMove(1, 1));
    EXPECT_EQ(FDialog->GetIndexUnderMouse(), 0);
    // Cells repeat every 16 pixels starting at pixel 1, so 16 still falls in cell 0. MouseMove
    // returns true only when the entry under the mouse changes.
    EXPECT_FALSE(FDialog->MouseMove(16, 16)) << "the same cell";
    // Row 1, column 10 is 32 + 10 = 42, past the last entry 39; the index stays at the last valid
    // entry.
    EXPECT_FALSE(FDialog->MouseMove(16 * 10 + 3, 16 + 3)) << "entry 42 does not exist";
    EXPECT_EQ(FDialog->GetIndexUnderMouse(), 0);
    // x = 515 would be column 32, and 0 * 32 + 32 is an entry this palette does have, so only a
    // check on the column itself can reject it.
    EXPECT_FALSE(FDialog->MouseMove(515, 5)) << "right of the last column is no cell of the next row";
    EXPECT_EQ(FDialog->GetIndexUnderMouse(), 0);
    EXPECT_TRUE(FDialog->MouseMove(16 * 31 + 1, 8));
    EXPECT_EQ(FDialog->GetIndexUnderMouse(), 31);
}

TEST_F(PaletteDialog, ThreeHundredEntriesFillTenRowsOfThirtyTwo)
{
    const std::vector<TRGB> entries = Ramp(300);
    FDialog->SetPalette(entries.data(), 300);
    // 299 = 9 * 32 + 11, hence row 9, column 11. The move comes before Paint because the outline
    // colour depends on the entry under the mouse.
    FDialog->MouseMove(16 * 11 + 8, 16 * 9 + 8); // entry 299
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(520, 199);
    // The same size as the form. The fill has red 0x56 while each Ramp entry has red 7, so a pixel
    // that Paint left alone cannot pass for a cell.
    b.GetCanvas()->GetBrush()->SetColor(0x123456);
    b.GetCanvas()->FillRect(Rect(0, 0, 520, 199));
    FDialog->Paint(*b.GetCanvas());
    TCanvas& c = *b.GetCanvas();
    // 16 * 11 + 1 = 177 and 16 * 9 + 1 = 145. Right and bottom are exclusive, which leaves a
    // one-pixel gap before the next cell.
    EXPECT_EQ(TCorvanePaletteDialog::CellRect(299), Rect(177, 145, 192, 160));
    EXPECT_EQ(c.GetPixel(177, 145), clBlack) << "the outline of the entry under the mouse";
    EXPECT_EQ(c.GetPixel(184, 152), ColourOfEntry(299));
    EXPECT_EQ(c.GetPixel(1, 1), clWhite) << "the outline of another entry";
    EXPECT_EQ(c.GetPixel(8, 8), ColourOfEntry(0));
    EXPECT_EQ(c.GetPixel(16 * 31 + 8, 16 * 8 + 8), ColourOfEntry(287)) << "row 8 is full";
    EXPECT_EQ(c.GetPixel(16 * 12 + 8, 16 * 9 + 8), 0x123456) << "row 9 ends after 12 cells";
    EXPECT_EQ(c.GetPixel(8, 16 * 10 + 8), 0x123456) << "no row 10";
    // Cell 0 covers pixels 1 to 15 and cell 1 starts at 17, so pixel 16 keeps the fill.
    EXPECT_EQ(c.GetPixel(16, 8), 0x123456) << "cells are 15 pixels apart from their neighbours";
}

TEST_F(PaletteDialog, ExecuteIsTrueOnlyWhenAColourWasChosen)
{
    const std::vector<TRGB> entries = Ramp(20);
    FDialog->SetPalette(entries.data(), 20);
    qm::SetModalAnswer([](TObject& window) {
        auto& dialog = dynamic_cast<TCorvanePaletteDialog&>(window);
        dialog.MouseMove(16 * 5 + 2, 2);
        dialog.Click();
        // Click has set the modal result to mrOk; returning it ends the modal call the way a real
        // choice would.
        return dialog.GetModalResult();
    });
    EXPECT_TRUE(FDialog->Execute());
    EXPECT_EQ(FDialog->GetColor(), ColourOfEntry(5));
    // The dialog still holds the colour from the first run, yet a cancel must make Execute return
    // false.
    qm::SetModalAnswer([](TObject&) { return mrCancel; });
    EXPECT_FALSE(FDialog->Execute());
}

// Without an answer the dialog shows a window and runs its own loop; a click on a cell closes it.
TEST_F(PaletteDialog, TheShownWindowTakesAClickOnACell)
{
    const std::vector<TRGB> entries = Ramp(20);
    FDialog->SetPalette(entries.data(), 20);
    // Queued before Execute, which blocks: the timer can fire only once the dialog's own loop is
    // running and its window is up.
    QTimer::singleShot(0, [] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        QWidget* area = window->childAt(16 * 7 + 8, 8);
        ASSERT_NE(area, nullptr);
        const QPointF at(16 * 7 + 8, 8);
        QMouseEvent move(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // The move goes first because a click chooses the entry under the mouse, and none is there
        // yet. x = 120 lies in column 7.
        QApplication::sendEvent(area, &move);
        QMouseEvent press(QEvent::MouseButtonPress, at, area->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(area, &press);
    });
    EXPECT_TRUE(FDialog->Execute());
    EXPECT_EQ(FDialog->GetColor(), ColourOfEntry(7));

    // Closing the window without a click counts as a cancel, even after an earlier run chose a
    // colour.
    QTimer::singleShot(0, [] {
        if (QWidget* window = QApplication::activeModalWidget())
            window->close();
    });
    EXPECT_FALSE(FDialog->Execute());
}

// A window that notes whether the palette was open when its message arrived, then closes the palette.
class TProgressReceiver : public TWinControl
{
public:
    explicit TProgressReceiver(TComponent* AOwner) : TWinControl(AOwner) {}

    int32_t Received = 0;
    bool PaletteWasOpen = false;

protected:
    void WndProc(TMessage& Message) override
    {
        // Only the test's own message is counted; the rest must reach the base class for the
        // control to work as a window.
        if (Message.Msg != WM_USER + 7) {
            TWinControl::WndProc(Message);
            return;
        }
        ++Received;
        QWidget* window = QApplication::activeModalWidget();
        PaletteWasOpen = window != nullptr;
        // Closing the palette from inside the handler ends its loop, which lets the waiting
        // Execute return.
        if (window != nullptr)
            window->close();
    }
};

// The palette runs the platform's loop while it is open: what a worker posts meanwhile (its progress) is
// dispatched then, not held until the palette closes.
TEST_F(PaletteDialog, MessagesPostedWhileThePaletteIsOpenAreDispatched)
{
    const std::vector<TRGB> entries = Ramp(20);
    FDialog->SetPalette(entries.data(), 20);
    TComponentPtr<TProgressReceiver> receiver = MakeComponent<TProgressReceiver>(nullptr);
    // Taken on the test's thread before the worker starts, so the worker needs only the handle's
    // value and never touches the control.
    const HWND handle = receiver->GetHandle();
    std::thread worker([handle] { PostMessage(handle, WM_USER + 7, 0, 0); });
    // After the join the message is already posted but not yet dispatched, so the loop that
    // Execute runs has to deliver it.
    worker.join();
    // Should the message never come, the palette is closed after a while, and the test fails instead of hanging.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] {
        if (QWidget* window = QApplication::activeModalWidget())
            window->close();
    });
    fallback.start(10000);
    // False because the palette was closed with no entry chosen, whether by the receiver or by the
    // fallback; the two checks below tell these apart.
    EXPECT_FALSE(FDialog->Execute());
    EXPECT_EQ(receiver->Received, 1);
    EXPECT_TRUE(receiver->PaletteWasOpen);
}

} // namespace

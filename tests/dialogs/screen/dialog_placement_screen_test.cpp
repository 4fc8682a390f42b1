// Where the dialogs open: centred over the window that opens them, and kept on the screen when that window lies
// near its edge. Each dialog opens as its component opens it, over a small window placed off the screen's centre,
// and Escape closes it.
#include "component_dialogs_support.h"
#include "dialogs/palette/palette_dialog.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/ui/windows/forms.h"
#include "processing/component/corvane_proc.h"
#include "support/virtual_display.h"
#include "support/x_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

struct TPlacedDialog
{
    std::string Name;
    std::function<void()> Open;
};

// Opens the dialog over Over and closes it with Escape; the dialog's outer bounds on the screen as it showed.
QRect OpenedBounds(const TPlacedDialog& Dialog, QWidget& Over)
{
    Over.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Over)) << Dialog.Name;
    QRect bounds;
    QTimer::singleShot(0, [&] {
        QWidget* frame = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (frame = QApplication::activeModalWidget()) != nullptr && frame != &Over; }, 5000))
            << Dialog.Name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame)) << Dialog.Name;
        static_cast<void>(QTest::qWaitForWindowActive(frame));
        bounds = frame->frameGeometry();
        EXPECT_TRUE(PressXKey(kXKeyEscape)) << Dialog.Name;
    });
    Dialog.Open();
    EXPECT_FALSE(bounds.isEmpty()) << Dialog.Name << " was shown";
    return bounds;
}

TEST(DialogPlacementScreen, DialogsOpenCentredOverTheirOwnerAndOnTheScreen)
{
    if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const TComponentDialogs components(60, 40, nullptr);
    std::vector<TRGB> palette(20, TRGB{10, 20, 30});
    const TComponentPtr<TCorvanePaletteDialog> picker = MakeComponent<TCorvanePaletteDialog>(nullptr);
    picker->SetPalette(palette.data(), static_cast<int32_t>(palette.size()));

    const std::vector<TPlacedDialog> dialogs{
        {"the processing dialog", [&] { components.Proc->DoPreviews({peContrast}); }},
        {"the save-parameters dialog", [&] { components.IO->DoPreviews({ppJPEG}); }},
        {"the palette dialog", [&] { picker->Execute(); }},
        {"the grouped print dialog", [&] { components.Printed->DoPrintPreviewDialog(cvdtDialog, "Task", false, ""); }},
        {"the print dialog of many pictures", [&] { components.MIO->DoPrintPreviewDialog("Task", false, ""); }},
    };

    const QRect screen = QApplication::primaryScreen()->geometry();
    const TComponentPtr<TForm> owner = MakeComponent<TForm>(nullptr);
    owner->SetCaption("Owner");
    // Off the screen's centre, with room around it for each dialog centred over it; then in the corner.
    owner->SetBounds(screen.width() / 2 + 100, screen.height() / 2 - 150, 400, 300);
    owner->Show();
    QWidget& over = *owner->GetWindow()->FrameWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&over));
    for (const TPlacedDialog& dialog : dialogs) {
        const QRect bounds = OpenedBounds(dialog, over);
        const QPoint centre = over.frameGeometry().center();
        QRect centred(QPoint(0, 0), bounds.size());
        centred.moveCenter(centre);
        if (screen.contains(centred)) {
            EXPECT_LE(std::abs(bounds.center().x() - centre.x()), 16) << dialog.Name << " over its owner";
            EXPECT_LE(std::abs(bounds.center().y() - centre.y()), 24) << dialog.Name << " over its owner";
        } else {
            ADD_FAILURE() << dialog.Name << " does not fit centred over the owner: choose a larger screen";
        }
    }
    owner->SetBounds(screen.width() - 250, screen.height() - 180, 240, 170);
    QApplication::processEvents();
    for (const TPlacedDialog& dialog : dialogs) {
        const QRect bounds = OpenedBounds(dialog, over);
        EXPECT_TRUE(screen.contains(bounds)) << dialog.Name << " on the screen";
        EXPECT_GT(bounds.center().x(), screen.center().x()) << dialog.Name << " towards its owner";
    }
}

} // namespace
} // namespace qm::test

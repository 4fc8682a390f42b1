// The test's answer to modal windows, and the modal loop of dialogs built directly on Qt.
#include "platform/ui/windows/modal.h"

#include "platform/gfx/system_metrics.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"

#include <QApplication>
#include <QDialog>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <mutex>
#include <utility>

namespace {

constinit std::mutex gAnswerLock;

// Kept to the end of the process, so that nothing of it runs after main.
qm::TModalAnswer& Answer()
{
    static qm::TModalAnswer* const answer = new qm::TModalAnswer;
    return *answer;
}

} // namespace

namespace qm {

void SetModalAnswer(TModalAnswer Answer_)
{
    const std::lock_guard guard(gAnswerLock);
    Answer() = std::move(Answer_);
}

std::optional<TModalResult> AnswerModally(TObject& Window)
{
    TModalAnswer answer;
    {
        // The answer is copied under the lock and called after it is released: the lock is not
        // recursive, so an answer that sets another answer or opens a further modal window would
        // otherwise deadlock.
        const std::lock_guard guard(gAnswerLock);
        answer = Answer();
    }
    if (!answer)
        return std::nullopt;
    return answer(Window);
}

QWidget* OpeningWindow(const QWidget* Window)
{
    QWidget* active = QApplication::activeModalWidget();
    // Window may already be the active modal one, or hold it; the search then falls back to the
    // active window, so that a dialog never becomes its own opener.
    if (active == nullptr || active->window() == Window)
        active = QApplication::activeWindow();
    if (active == nullptr || active->window() == Window)
        return nullptr;
    return active->window();
}

void KeepInFrontOfActiveWindow(QWidget& Window)
{
    QWidget* opener = OpeningWindow(&Window);
    if (opener == nullptr)
        return;
    Window.winId(); // the native window, made before it is shown so that it carries its owner
    QWindow* own = Window.windowHandle();
    QWindow* owner = opener->windowHandle();
    if (own != nullptr && owner != nullptr && own->transientParent() == nullptr)
        own->setTransientParent(owner);
}

TRect CentredOver(const TRect& Over, int32_t Width, int32_t Height)
{
    // With Over from 100 to 500 and Width 200, left is 100 + (400 - 200) / 2 = 200. A Width of 600
    // gives 0: it sticks out by 100 on both sides until it is fitted.
    const int32_t left = Over.Left + (Over.Right - Over.Left - Width) / 2;
    const int32_t top = Over.Top + (Over.Bottom - Over.Top - Height) / 2;
    const TRect area = WorkArea();
    const TRect centred{left, top, left + Width, top + Height};
    // An empty work area has no room to fit anything into, so the centred bounds then stay as they
    // are.
    return area.Right > area.Left && area.Bottom > area.Top ? FitWithin(centred, area) : centred;
}

TRect CentredOverOpener(const QWidget* Window, int32_t Width, int32_t Height, const std::optional<TRect>& Fallback)
{
    TRect over = Fallback.value_or(WorkArea());
    if (const QWidget* opener = OpeningWindow(Window)) {
        const QRect frame = opener->frameGeometry();
        // TRect's right and bottom lie one past the last pixel, while QRect's right() is left +
        // width - 1; hence the sums.
        over = TRect{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    }
    return CentredOver(over, Width, Height);
}

int RunModalDialog(QDialog& Dialog)
{
    // Empty means still open; a plain 0 could not, since it is also QDialog::Rejected.
    std::optional<int> finished;
    const QMetaObject::Connection connection =
        QObject::connect(&Dialog, &QDialog::finished, [&finished](int Result) { finished = Result; });
    KeepInFrontOfActiveWindow(Dialog);
    // Set before show(), because Qt does not apply a changed modality to a window already visible.
    Dialog.setWindowModality(Qt::ApplicationModal);
    Dialog.show();
    Dialog.raise();
    Dialog.activateWindow();
    while (!finished && !Application()->GetTerminated())
        Application()->HandleMessage();
    if (!finished)
        Dialog.reject();
    // The connection writes to a local variable, and the dialog may outlive this call and finish
    // again.
    QObject::disconnect(connection);
    Dialog.hide();
    return finished.value_or(QDialog::Rejected);
}

} // namespace qm

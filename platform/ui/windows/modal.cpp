// The test's answer to modal windows, and the modal loop of dialogs built directly on Qt.
#include "platform/ui/windows/modal.h"

#include "platform/ui/windows/application.h"

#include <QApplication>
#include <QDialog>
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
        const std::lock_guard guard(gAnswerLock);
        answer = Answer();
    }
    if (!answer)
        return std::nullopt;
    return answer(Window);
}

void KeepInFrontOfActiveWindow(QWidget& Window)
{
    QWidget* active = QApplication::activeModalWidget();
    if (active == nullptr || active->window() == &Window)
        active = QApplication::activeWindow();
    if (active == nullptr || active->window() == &Window)
        return;
    Window.winId(); // the native window, made before it is shown so that it carries its owner
    QWindow* own = Window.windowHandle();
    QWindow* owner = active->window()->windowHandle();
    if (own != nullptr && owner != nullptr && own->transientParent() == nullptr)
        own->setTransientParent(owner);
}

int RunModalDialog(QDialog& Dialog)
{
    std::optional<int> finished;
    const QMetaObject::Connection connection =
        QObject::connect(&Dialog, &QDialog::finished, [&finished](int Result) { finished = Result; });
    KeepInFrontOfActiveWindow(Dialog);
    Dialog.setWindowModality(Qt::ApplicationModal);
    Dialog.show();
    Dialog.raise();
    Dialog.activateWindow();
    while (!finished && !Application()->GetTerminated())
        Application()->HandleMessage();
    if (!finished)
        Dialog.reject();
    QObject::disconnect(connection);
    Dialog.hide();
    return finished.value_or(QDialog::Rejected);
}

} // namespace qm

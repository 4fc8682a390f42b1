// The test's answer to modal windows, and the modal loop of dialogs built directly on Qt.
#include "platform/ui/windows/modal.h"

#include "platform/ui/windows/application.h"

#include <QDialog>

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

int RunModalDialog(QDialog& Dialog)
{
    std::optional<int> finished;
    const QMetaObject::Connection connection =
        QObject::connect(&Dialog, &QDialog::finished, [&finished](int Result) { finished = Result; });
    Dialog.setWindowModality(Qt::ApplicationModal);
    Dialog.show();
    while (!finished && !Application()->GetTerminated())
        Application()->HandleMessage();
    if (!finished)
        Dialog.reject();
    QObject::disconnect(connection);
    Dialog.hide();
    return finished.value_or(QDialog::Rejected);
}

} // namespace qm

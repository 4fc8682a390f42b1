// The test's answer to modal windows.
#include "platform/ui/modal.h"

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

} // namespace qm

// Modal results, and the answer a test gives in place of the user when a window would be shown modally.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <functional>
#include <optional>

class QDialog;
class QFileDialog;
class QWidget;

using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

namespace qm {

// The toolkit's dialog windows, as the components' common dialogs hold them: only the platform names the toolkit.
using TNativeDialog = QDialog;
using TNativeFileDialog = QFileDialog;

// Gets the window about to be shown modally, may act on it as a user would, and gives the modal result.
using TModalAnswer = std::function<TModalResult(TObject& Window)>;

// While an answer is set, no modal window is shown: each one is answered by it. Empty shows them again.
void SetModalAnswer(TModalAnswer Answer);
// The set answer's result for Window; empty when no answer is set.
std::optional<TModalResult> AnswerModally(TObject& Window);

// Makes the top-level Window (not yet shown) the transient window of the window the user works in now (the
// innermost modal window, else the active one) unless it has an owner already: the window system then keeps it
// in front of that window, and an owner hidden behind another program's window cannot hide it. No owner window
// (nothing active, or Window itself) leaves it as it is.
void KeepInFrontOfActiveWindow(QWidget& Window);
// The window a dialog opened now opens over (the one KeepInFrontOfActiveWindow chooses): the innermost modal
// window, else the active one; never Window itself. nullptr when there is none.
QWidget* OpeningWindow(const QWidget* Window);
// The outer bounds of a window of Width x Height centred over Over's outer bounds, moved into the screen's work
// area.
TRect CentredOver(const TRect& Over, int32_t Width, int32_t Height);
// The outer bounds of a dialog window (Window, or one not yet made) of Width x Height opened now: centred over the
// window it opens over, over Fallback without one, over the work area without either; kept within the work area.
TRect CentredOverOpener(const QWidget* Window, int32_t Width, int32_t Height,
                        const std::optional<TRect>& Fallback = std::nullopt);

// Shows the dialog application-modal and runs the platform's message loop (posted messages first, then Qt's
// input, paint and timers), as every modal loop does, until the dialog finishes or the application terminates;
// a dialog still open then is rejected and hidden. The result is the one the dialog finished with.
int RunModalDialog(QDialog& Dialog);

} // namespace qm

// A form shown as the window that takes the keys the screen tests press.
#pragma once

class TCustomForm;

namespace qm::test {

// Shows Form, and waits until the screen shows it as the active window.
void ShowActive(TCustomForm& Form);

} // namespace qm::test

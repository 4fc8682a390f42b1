// A form shown as the window that takes the keys the screen tests press.
#include "active_form.h"

#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/window.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

namespace qm::test {

void ShowActive(TCustomForm& Form)
{
    Form.Show();
    QWidget* window = Form.GetWindow()->FrameWidget();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

} // namespace qm::test

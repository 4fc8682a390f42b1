// Grouped speed buttons: a click puts its button down and the others up, then reports the button.
#include "platform/base/component.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/speed_button_group.h"
#include "platform/ui/windows/forms.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Puts three buttons in a group and follows through DownIndex which one is down, -1 meaning none,
// as buttons are clicked or chosen by program.
TEST(SpeedButtonGroup, AClickChoosesOneButtonOfTheGroup)
{
    const TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    TSpeedButtonGroup group;
    std::array<TSpeedButton*, 3> buttons{};
    for (TSpeedButton*& b : buttons) {
        b = TComponent::Create<TSpeedButton>(form.get());
        group.Add(b);
    }
    EXPECT_EQ(group.DownIndex(), -1);
    TSpeedButton* reported = nullptr;
    int32_t downWhenReported = -1;
    group.OnClick = [&](TSpeedButton* Button) {
        reported = Button;
        // Read inside the handler because the order matters: after Click returns, the index would
        // be 2 even if the report had come first.
        downWhenReported = group.DownIndex();
    };
    buttons[2]->Click();
    EXPECT_EQ(reported, buttons[2]);
    EXPECT_EQ(downWhenReported, 2) << "the choice is made before it is reported";
    buttons[0]->Click();
    EXPECT_TRUE(buttons[0]->GetDown());
    EXPECT_FALSE(buttons[2]->GetDown());
    EXPECT_EQ(group.DownIndex(), 0);

    // Cleared because buttons[0] is still noted from the last click and would look like a report
    // by Select.
    reported = nullptr;
    group.Select(buttons[1]);
    EXPECT_EQ(group.DownIndex(), 1);
    EXPECT_EQ(reported, nullptr) << "a choice by program reports nothing";
    // Choosing null puts the button that was down up again.
    group.Select(nullptr);
    EXPECT_EQ(group.DownIndex(), -1);
}

} // namespace

// What the two in-place editors take from the keyboard: TCVEdit drops Tab characters, and both take the navigation
// keys from their form, handing them to KeyUp.
#include "platform/gfx/clipboard.h"
#include "vector/text/text_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(TCVEdit, DropsTabsAndTypesEverythingElse)
{
    auto e = MakeComponent<TCVEdit>(nullptr);
    // Feeds the characters singly, as a keyboard would, so the Tab in the middle arrives as its
    // own KeyPress.
    for (char16_t c : std::u16string(u"a\tb"))
        e->KeyPress(c);
    EXPECT_EQ(e->GetText(), "ab");
    // A single Undo takes back both typed letters, not just the last one.
    e->Undo();
    EXPECT_EQ(e->GetText(), "") << "the edit's own undo";
}

TEST(TCVEdit, BothEditorsTakeTheNavigationKeysAndHandThemToKeyUp)
{
    auto edit = MakeComponent<TCVEdit>(nullptr);
    auto text = qm::test::MakeTextControl("abc");
    for (TWinControl* control : std::vector<TWinControl*>{edit.get(), text.get()}) {
        std::vector<uint16_t> released;
        // KeyUp is observed through its event: a key handed on by the control ends up in this
        // list, in order.
        control->OnKeyUp = [&](TObject*, uint16_t& Key, TShiftState) { released.push_back(Key); };
        for (const uint16_t key : {VK_TAB, VK_PRIOR, VK_END, VK_LEFT, VK_DOWN})
            EXPECT_EQ(control->Perform(CM_WANTSPECIALKEY, key, 0), 1) << key;
        // Return stays with the form: the answer is 0 and the key is missing from the released
        // list below.
        EXPECT_EQ(control->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0), 0);
        EXPECT_EQ(released, (std::vector<uint16_t>{VK_TAB, VK_PRIOR, VK_END, VK_LEFT, VK_DOWN}));
    }
}

TEST(TCVTextControl, CutCopyAndPasteMessagesRunTheirShortcuts)
{
    auto c = qm::test::MakeTextControl("abc");
    // KeyDown takes the key by reference, so it needs a variable. With Shift held it selects the
    // "a".
    uint16_t right = VK_RIGHT;
    c->KeyDown(right, TShiftState{ssShift});
    // Reads up to the first zero byte. A missing CF_TEXT gives an empty string, which fails the
    // comparison instead of the test crashing.
    const auto clipboardText = [] {
        EXPECT_TRUE(OpenClipboard(0));
        const std::vector<uint8_t> data = GetClipboardData(CF_TEXT).value_or(std::vector<uint8_t>{});
        CloseClipboard();
        return std::string(data.begin(), std::find(data.begin(), data.end(), uint8_t{0}));
    };
    // Emptied first, so that an "a" found afterwards must come from this WM_COPY.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
    c->Perform(WM_COPY, 0, 0);
    EXPECT_EQ(clipboardText(), "a");
    EXPECT_EQ(c->GetText(), "abc") << "copying leaves the text";
    c->Perform(WM_CUT, 0, 0);
    EXPECT_EQ(c->GetText(), "bc");
    // The first paste turns "bc" into "abc" and the second into "aabc", because pasting leaves the
    // clipboard's content in place.
    c->Perform(WM_PASTE, 0, 0);
    c->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(c->GetText(), "aabc");
}

} // namespace

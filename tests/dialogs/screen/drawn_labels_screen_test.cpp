// A form's label judged from its parent's pixels: a box that cuts its words' ink is found, and the same label given
// room is not.
#include "drawn_labels.h"

#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/forms.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

struct TCutLabel
{
    const char* Name;
    const char* Caption;
    // Narrows the label's box, once it has sized itself to its words, so that its ink is cut.
    std::function<void(TLabel&)> Cut;
};

TEST(DrawnLabels, ALabelWhoseBoxCutsItsInkIsFoundAndGivenRoomIsNot)
{
    if (const std::string why = RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const std::vector<TCutLabel> cases{
        // "Progressive" in Farsi: the dots and tails of its letters reach past its advances.
        {"advance", "پیشرونده", [](TLabel& L) { L.SetWidth(L.GetWidth() - 4); }},
        // Cut from below at the font's ascent: the tails under the line are lost.
        {"ascent", "پیشرونده", [](TLabel& L) { L.SetHeight(L.GetHeight() * 3 / 4); }},
        {"accents", "ÅÉÎ gjpq", [](TLabel& L) { L.SetHeight(L.GetHeight() / 2); }},
    };
    for (const TCutLabel& c : cases) {
        const auto form = MakeComponent<TForm>(nullptr);
        form->SetBounds(0, 0, 300, 120);
        auto* label = TComponent::Create<TLabel>(form.get());
        label->SetName("cutLabel");
        label->SetParent(form.get());
        label->GetFont()->SetHeight(-16);
        label->SetCaption(c.Caption);
        label->SetLeft(40);
        label->SetTop(40);
        label->SetAutoSize(false);
        c.Cut(*label);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(label->GetClientWidget()->window(), kScreenStateBoundMs)) << c.Name;

        const std::vector<std::string> cut = DrawnLabelFaults(*form);
        ASSERT_EQ(cut.size(), 1U) << c.Name << ": " << testing::PrintToString(cut);
        EXPECT_NE(cut[0].find("cutLabel"), std::string::npos) << c.Name << ": " << cut[0];
        EXPECT_EQ(label->GetCaption(), c.Caption) << c.Name << ": the check puts the caption back";
        EXPECT_FALSE(label->GetAutoSize()) << c.Name << ": and the label's own sizing";

        label->SetAutoSize(true);
        const std::vector<std::string> whole = DrawnLabelFaults(*form);
        EXPECT_TRUE(whole.empty()) << c.Name << ": " << testing::PrintToString(whole);
        form->Hide();
    }
}

// A label that follows its form's font takes the box of its words in the new font, as a form does when its language
// changes the font after the captions are set: the dots under the Farsi letters show.
TEST(DrawnLabels, ALabelTakesTheBoxOfItsWordsInTheFontItFollows)
{
    if (const std::string why = RunDisplayMissing(); !why.empty())
        GTEST_SKIP() << why;
    const auto form = MakeComponent<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 120);
    auto* label = TComponent::Create<TLabel>(form.get());
    label->SetName("followingLabel");
    label->SetParent(form.get());
    label->SetBounds(40, 40, 10, 10);
    label->SetCaption("اصلي:");
    const TRect before = label->GetBoundsRect();
    form->GetFont()->SetHeight(-22);
    EXPECT_GT(label->GetHeight(), before.Bottom - before.Top);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(label->GetClientWidget()->window(), kScreenStateBoundMs));
    const TRect fitted = label->GetBoundsRect();
    const std::vector<std::string> faults = DrawnLabelFaults(*form);
    EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
    EXPECT_EQ(label->GetBoundsRect(), fitted) << "the check puts the box back";
}

} // namespace
} // namespace qm::test

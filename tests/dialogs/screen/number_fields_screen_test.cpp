// The number fields of every dialog typed into on the screen, with the mouse and the keys of the X server: each
// edit of each page double-clicked or clicked and given Ctrl+A (either selects its value), typed over and left with
// Tab. What was typed shows as
// typed, the slider beside it follows while the user types, and the value the field's rule makes of it shows once
// the edit is left. The walk takes every edit a dialog has, so that a new one is typed into too.
#include "../print/print_forms_test_support.h"
#include "dialogs/previews/previews_form.h"
#include "dialogs/save_params/io_previews_form.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/controls/track_bar.h"
#include "platform/ui/windows/modal.h"
#include "processing/component/corvane_proc.h"
#include "support/virtual_display.h"
#include "support/x_input.h"
#include "support/x_keys.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// What is typed into an edit, what it shows once left, and the position of a slider beside it.
struct TTyped
{
    std::string Typed = "12";
    std::string Shown = "12";
    int32_t Slider = 12;
};

// The edits whose rule makes another number of the "12" typed into every other one, by design name.
const std::map<std::string, TTyped>& Exceptions()
{
    static const std::map<std::string, TTyped> rows{
        // The angle's slider counts hundredths of a degree.
        {"EditRotate", {.Slider = 1200}},
        // The gamma's slider counts tenths.
        {"edtGamma", {.Typed = "2.5", .Shown = "2.5", .Slider = 25}},
        // The morphology's window: typed beyond its arrows' 1 .. 64 and held to them once left.
        {"Edit35", {.Typed = "99", .Shown = "64"}},
        // Beyond a slider's end: clamped to it, the edit shows the end once left.
        {"Edit1", {.Typed = "150", .Shown = "100", .Slider = 100}},
    };
    return rows;
}

void CollectEdits(TWinControl& Parent, std::vector<TEdit*>& Edits)
{
    for (int32_t i = 0; i < Parent.GetControlCount(); ++i) {
        TControl* control = Parent.GetControls(i);
        if (auto* edit = dynamic_cast<TEdit*>(control))
            Edits.push_back(edit);
        else if (auto* container = dynamic_cast<TWinControl*>(control))
            CollectEdits(*container, Edits);
    }
}

// Makes the page that holds Control the shown one, as a click on its tab does; false when the page's tab is hidden.
bool ShowPageOf(TControl& Control)
{
    for (TWinControl* parent = Control.GetParent(); parent != nullptr; parent = parent->GetParent())
        if (auto* sheet = dynamic_cast<TTabSheet*>(parent)) {
            if (!sheet->GetTabVisible())
                return false;
            sheet->GetPageControl()->SelectPage(sheet);
        }
    QApplication::processEvents();
    return true;
}

// A slider of the same parent on the edit's row; nullptr when there is none.
TTrackBar* SliderBeside(const TEdit& Edit)
{
    TWinControl& parent = *Edit.GetParent();
    for (int32_t i = 0; i < parent.GetControlCount(); ++i)
        if (auto* bar = dynamic_cast<TTrackBar*>(parent.GetControls(i));
            bar != nullptr && std::abs(bar->GetTop() - Edit.GetTop()) <= 8)
            return bar;
    return nullptr;
}

bool EnabledUp(const TControl& Control)
{
    for (const TControl* c = &Control; c != nullptr; c = c->GetParent())
        if (!c->GetEnabled())
            return false;
    return true;
}

// How the user selects the value to type over.
enum class TSelect : uint8_t
{
    DoubleClick,
    ClickAndCtrlA
};

// Selects the value of Edit on the screen as Select says, types Row.Typed and leaves the edit with Tab.
void TypeInto(TEdit& Edit, const TTyped& Row, TSelect Select, const std::string& Where)
{
    QWidget* widget = Edit.GetClientWidget();
    const QPoint at = widget->mapToGlobal(QPoint(widget->width() / 2, widget->height() / 2));
    ASSERT_TRUE(ClickXPointer(at.x(), at.y(), 1, Select == TSelect::DoubleClick ? 2 : 1)) << Where;
    if (Select == TSelect::ClickAndCtrlA) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }, 2000)) << Where;
        ASSERT_TRUE(PressXKey('a', {kXKeyControl})) << Where;
    }
    const int32_t length = static_cast<int32_t>(QString::fromStdString(Edit.GetText()).size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Edit.Focused() && Edit.GetSelLength() == length; }, 2000))
        << Where << ": " << (Select == TSelect::DoubleClick ? "the double click" : "Ctrl+A") << " selects the value \""
        << Edit.GetText() << "\"";
    ASSERT_TRUE(TypeXText(Row.Typed)) << Where;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Edit.GetText() == Row.Typed; }, 2000))
        << Where << ": typed \"" << Row.Typed << "\", shows \"" << Edit.GetText() << "\" while typing";
    if (TTrackBar* bar = SliderBeside(Edit)) {
        EXPECT_EQ(bar->GetPosition(), Row.Slider) << Where << ": the slider follows the typing";
    }
    ASSERT_TRUE(PressXKey(kXKeyTab)) << Where;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !widget->hasFocus(); }, 2000)) << Where << ": Tab leaves the edit";
    EXPECT_EQ(Edit.GetText(), Row.Shown) << Where << " once left";
    if (TTrackBar* bar = SliderBeside(Edit)) {
        EXPECT_EQ(bar->GetPosition(), Row.Slider) << Where;
    }
}

// The shown form made the window that takes the keys.
void ActivateShown(TCustomForm& Form)
{
    QWidget* window = Form.GetWindow()->FrameWidget();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// Types into every edit of the shown form that the user can reach; the number typed into.
int32_t TypeIntoEveryEdit(TCustomForm& Form, const std::string& Dialog)
{
    ActivateShown(Form);
    std::vector<TEdit*> edits;
    CollectEdits(Form, edits);
    int32_t typed = 0;
    for (size_t i = 0; i < edits.size(); ++i) {
        TEdit& edit = *edits[i];
        if (!ShowPageOf(edit) || !EnabledUp(edit) || !edit.GetClientWidget()->isVisible())
            continue;
        const std::string name = edit.GetName().empty() ? "edit " + std::to_string(i) : edit.GetName();
        const auto row = Exceptions().find(edit.GetName());
        // Every other edit selected with the keyboard.
        TypeInto(edit, row != Exceptions().end() ? row->second : TTyped{},
                 typed % 2 == 0 ? TSelect::DoubleClick : TSelect::ClickAndCtrlA, Dialog + ", " + name);
        ++typed;
    }
    return typed;
}

class NumberFieldsScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = qm::test::RunDisplayMissing(); !why.empty())
            GTEST_SKIP() << why;
        picture.Allocate(60, 40, cv24RGB);
        // Known pixels: the previews and the sizes they report come out alike in every run.
        picture.Fill(kPictureRedColor);
    }
    void TearDown() override { SetModalAnswer(nullptr); }

    // The modal form of type Form the component opens, typed into and cancelled.
    template <class Form>
    void TypeIntoDialog(const std::function<void()>& Open, const std::string& Dialog, int32_t AtLeast)
    {
        bool seen = false;
        SetModalAnswer([&](TObject& Window) {
            auto* form = dynamic_cast<Form*>(&Window);
            if (form == nullptr)
                return mrCancel;
            seen = true;
            form->Show();
            EXPECT_GE(TypeIntoEveryEdit(*form, Dialog), AtLeast) << Dialog;
            form->Hide();
            return mrCancel;
        });
        Open();
        EXPECT_TRUE(seen) << Dialog;
    }

    TCVBitmap picture;
};

// Every page of the processing dialog: the slider pages (contrast, HSV, HSL, RGB), the user filter, the effects
// with their spin edits, rotation, gamma and sharpening.
TEST_F(NumberFieldsScreen, TheProcessingDialogsPages)
{
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);
    TypeIntoDialog<TfPreviews>([&] { proc->DoPreviews({peAll}); }, "the processing dialog", 30);
}

TEST_F(NumberFieldsScreen, TheSaveParametersPages)
{
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    io->SetSimplifiedParamsDialogs(false);
    TypeIntoDialog<TfIOPreviews>([&] { io->DoPreviews({ppALL}); }, "the save-parameters dialog", 10);
}

TEST_F(NumberFieldsScreen, ThePrintForms)
{
    TPrinterToFile printer(72);
    auto io = RedPictureIO(144, 72, 72);
    io->SetAutoResetPrinter(false);
    io->GetPrintPreviewParams().Size = psSpecifiedSize;
    TypeIntoDialog<TfcvPrnForm2>([&] { io->DoPrintPreviewDialog(cvdtDialog, "Task", false, ""); },
                                 "the grouped print dialog", 7);
    TypeIntoDialog<TfcvPrnForm1>([&] { io->DoPrintPreviewDialog(cvdtMaxi, "Task", false, ""); },
                                 "the full-page print dialog", 7);
    const TComponentPtr<TCorvaneMView> strip = MakeComponent<TCorvaneMView>(nullptr);
    TCorvaneMIO* mio = strip->GetCorvaneMIO();
    mio->SetAutoResetPrinter(false);
    mio->GetPrintPreviewParams().Size = psSpecifiedSize;
    strip->SetCVBitmap(strip->AppendImage(), io->GetCVBitmap());
    TypeIntoDialog<TfcvPrnForm3>([&] { mio->DoPrintPreviewDialog("Task", false, ""); },
                                 "the print dialog of many pictures", 7);
}

// The typing that gave wrong numbers, key by key: a click into the value, End, digits and BackSpace, then Tab.
TEST_F(NumberFieldsScreen, EndBackSpaceAndDigitsGiveTheNumberTyped)
{
    struct TKeys
    {
        std::vector<uint32_t> Keys;
        std::string Typed;
        std::string Shown;
    };
    const auto typeKeys = [](TEdit& Edit, const TKeys& Row) {
        QWidget* widget = Edit.GetClientWidget();
        const QPoint at = widget->mapToGlobal(QPoint(widget->width() / 2, widget->height() / 2));
        ASSERT_TRUE(ClickXPointer(at.x(), at.y()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }, 2000));
        for (const uint32_t key : Row.Keys)
            ASSERT_TRUE(key < 0x100 ? TypeXText(std::string(1, static_cast<char>(key))) : PressXKey(key));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Edit.GetText() == Row.Typed; }, 2000))
            << "typed " << Row.Typed << ", shows " << Edit.GetText();
        ASSERT_TRUE(PressXKey(kXKeyTab));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Edit.GetText() == Row.Shown; }, 2000))
            << "left with " << Edit.GetText() << " for " << Row.Shown;
    };
    const auto named = [](TCustomForm& Form, const std::string& Name) -> TEdit* {
        std::vector<TEdit*> edits;
        CollectEdits(Form, edits);
        for (TEdit* edit : edits)
            if (edit->GetName() == Name)
                return edit;
        return nullptr;
    };
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);
    bool contrastTyped = false;
    SetModalAnswer([&](TObject& Window) {
        auto& form = dynamic_cast<TfPreviews&>(Window);
        form.Show();
        ActivateShown(form);
        TEdit* contrast = named(form, "Edit1");
        EXPECT_NE(contrast, nullptr);
        if (contrast != nullptr && ShowPageOf(*contrast)) {
            typeKeys(*contrast, {{kXKeyEnd, '4', '5'}, "045", "45"});
            typeKeys(*contrast, {{kXKeyEnd, kXKeyBackSpace, kXKeyBackSpace, '7'}, "7", "7"});
            const TTrackBar* bar = SliderBeside(*contrast);
            EXPECT_TRUE(bar != nullptr && bar->GetPosition() == 7);
            contrastTyped = true;
        }
        form.Hide();
        return mrCancel;
    });
    proc->DoPreviews({peContrast});
    EXPECT_TRUE(contrastTyped);

    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    io->Params().FileType = ioJPEG;
    io->Params().JPEG_Quality = 100;
    bool typed = false;
    SetModalAnswer([&](TObject& Window) {
        auto& form = dynamic_cast<TfIOPreviews&>(Window);
        form.Show();
        ActivateShown(form);
        // The simplified layout's quality edit, or the full one's.
        TEdit& quality =
            ShowPageOf(*form.Edit16) && form.Edit16->GetClientWidget()->isVisible() ? *form.Edit16 : *form.Edit22;
        ShowPageOf(quality);
        typeKeys(quality, {{kXKeyEnd, kXKeyBackSpace, kXKeyBackSpace, '5', '0'}, "150", "100"});
        typeKeys(quality, {{kXKeyEnd, kXKeyBackSpace, kXKeyBackSpace, kXKeyBackSpace, '5', '0'}, "50", "50"});
        const TTrackBar* bar = SliderBeside(quality);
        EXPECT_TRUE(bar != nullptr && bar->GetPosition() == 50);
        typed = true;
        form.Hide();
        return mrCancel;
    });
    io->DoPreviews({ppJPEG});
    EXPECT_TRUE(typed);
}

} // namespace
} // namespace qm::test

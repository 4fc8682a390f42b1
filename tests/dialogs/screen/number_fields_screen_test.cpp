// The number fields of every dialog typed into on the screen, with the mouse and the keys of the X server: each
// edit of each page double-clicked or clicked and given Ctrl+A (either selects its value), then entered with Tab
// from the control before it and with Shift+Tab from the one after it (either selects its value), typed over and
// left with Tab. What was typed shows as typed, the slider beside it follows while the user types, and the value
// the field's rule makes of it shows once the edit is left. The walk takes every edit a dialog has, so that a new
// one is typed into too.
#include "../print/print_forms_test_support.h"
#include "core/words/words.h"
#include "dialogs/previews/previews_form.h"
#include "dialogs/save_params/io_previews_form.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/controls/track_bar.h"
#include "platform/ui/controls/up_down.h"
#include "platform/ui/controls/widget_events.h"
#include "platform/ui/windows/modal.h"
#include "processing/component/corvane_proc.h"
#include "support/virtual_display.h"
#include "support/x_input.h"
#include "support/x_keys.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// What is typed into an edit, what it shows once left, and the position of a slider beside it, which counts
// Scale steps for each unit the edit shows.
struct TTyped
{
    std::string Typed = "12";
    std::string Shown = "12";
    int32_t Slider = 12;
    int32_t Scale = 1;
};

// The edits whose rule makes another number of the "12" typed into every other one, by design name.
const std::map<std::string, TTyped>& Exceptions()
{
    static const std::map<std::string, TTyped> rows{
        // The angle's slider counts hundredths of a degree: a thousandth typed is cut to what is used.
        {"EditRotate", {.Typed = "12.345", .Shown = "12.34", .Slider = 1234, .Scale = 100}},
        // The gamma's slider counts tenths: a hundredth typed is cut to what is used.
        {"edtGamma", {.Typed = "2.55", .Shown = "2.5", .Slider = 25, .Scale = 10}},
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

// The edit of Form with the design name Name; nullptr when none.
TEdit* NamedEdit(TCustomForm& Form, const std::string& Name)
{
    std::vector<TEdit*> edits;
    CollectEdits(Form, edits);
    for (TEdit* edit : edits)
        if (edit->GetName() == Name)
            return edit;
    return nullptr;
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
    ClickAndCtrlA,
    Tab,
    ShiftTab
};

const char* SelectName(TSelect Select)
{
    switch (Select) {
    case TSelect::DoubleClick:
        return "the double click";
    case TSelect::ClickAndCtrlA:
        return "Ctrl+A";
    case TSelect::Tab:
        return "Tab";
    case TSelect::ShiftTab:
        return "Shift+Tab";
    }
    return "";
}

// The widget the keyboard's focus goes to from Widget with Tab (Forward) or Shift+Tab: the nearest one along the
// window's focus chain that Tab stops on.
QWidget* TabNeighbour(QWidget& Widget, bool Forward)
{
    for (QWidget* w = Forward ? Widget.nextInFocusChain() : Widget.previousInFocusChain(); w != &Widget;
         w = Forward ? w->nextInFocusChain() : w->previousInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->focusProxy() == nullptr && w->isVisible() && w->isEnabled() &&
            w->window() == Widget.window())
            return w;
    return nullptr;
}

// Brings the focus to Edit as Select says: a double click, a click and Ctrl+A, or Tab from the control before it
// or Shift+Tab from the one after it.
void EnterEdit(TEdit& Edit, TSelect Select, const std::string& Where)
{
    QWidget* widget = Edit.GetClientWidget();
    if (Select == TSelect::Tab || Select == TSelect::ShiftTab) {
        QWidget* from = TabNeighbour(*widget, Select == TSelect::ShiftTab);
        ASSERT_NE(from, nullptr) << Where << ": nothing to tab from";
        from->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return from->hasFocus(); }, 2000)) << Where;
        ASSERT_TRUE(Select == TSelect::Tab ? PressXKey(kXKeyTab) : PressXKey(kXKeyTab, {kXKeyShift})) << Where;
        return;
    }
    const QPoint at = widget->mapToGlobal(QPoint(widget->width() / 2, widget->height() / 2));
    ASSERT_TRUE(ClickXPointer(at.x(), at.y(), 1, Select == TSelect::DoubleClick ? 2 : 1)) << Where;
    if (Select == TSelect::ClickAndCtrlA) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }, 2000)) << Where;
        ASSERT_TRUE(PressXKey('a', {kXKeyControl})) << Where;
    }
}

// One way of typing into an edit: how the user enters it, what is typed, what the edit shows once left and where a
// slider beside it then stands (nothing: not checked). While a number is typed, the slider follows it already.
struct TRecipe
{
    TSelect Select = TSelect::Tab;
    std::string Typed;
    std::string Shown;
    std::optional<int32_t> Slider;
    bool Number = true;
};

// The up-down whose arrows step Edit; nullptr when none.
TUpDown* UpDownOf(const TEdit& Edit)
{
    TWinControl& parent = *Edit.GetParent();
    for (int32_t i = 0; i < parent.GetControlCount(); ++i)
        if (auto* upDown = dynamic_cast<TUpDown*>(parent.GetControls(i));
            upDown != nullptr && upDown->GetAssociate() == &Edit)
            return upDown;
    return nullptr;
}

// The ways every number field is typed into: Row's number entered in each way, a text that is no number (the
// number typed and shown before stays, not the one the dialog opened with), the number between blanks, and a
// number past the end of the field's range where the field has one (its arrows' or its slider's).
std::vector<TRecipe> RecipesFor(const TEdit& Edit, const TTyped& Row, TSelect Pointer, bool TextField)
{
    std::vector<TRecipe> recipes;
    for (const TSelect select : {Pointer, TSelect::Tab, TSelect::ShiftTab})
        recipes.push_back({select, Row.Typed, Row.Shown, Row.Slider});
    if (TextField)
        return recipes;
    recipes.push_back({TSelect::ShiftTab, "abc", Row.Shown, Row.Slider, false});
    recipes.push_back({TSelect::Tab, " " + Row.Typed + " ", Row.Shown, Row.Slider});
    if (const TUpDown* upDown = UpDownOf(Edit))
        recipes.push_back({TSelect::Tab, "99999", IntToStr(upDown->GetMax()), std::nullopt});
    else if (const TTrackBar* bar = SliderBeside(Edit))
        recipes.push_back(
            {TSelect::Tab, "99999", FloatToStr(static_cast<double>(bar->GetMax()) / Row.Scale), bar->GetMax()});
    return recipes;
}

// Selects the value of Edit on the screen as the recipe says, types its text and leaves the edit with Tab.
void TypeInto(TEdit& Edit, const TRecipe& Recipe, const std::string& Where)
{
    auto* widget = dynamic_cast<QLineEdit*>(Edit.GetClientWidget());
    ASSERT_NE(widget, nullptr) << Where;
    ASSERT_NO_FATAL_FAILURE(EnterEdit(Edit, Recipe.Select, Where));
    const QString value = QString::fromStdString(Edit.GetText());
    const auto length = static_cast<int32_t>(value.size());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Edit.Focused() && Edit.GetSelLength() == length && widget->selectedText() == value; }, 2000))
        << Where << ": " << SelectName(Recipe.Select) << " selects the value \"" << Edit.GetText()
        << "\" (the screen shows \"" << widget->selectedText().toStdString() << "\" selected)";
    ASSERT_TRUE(TypeXText(Recipe.Typed)) << Where;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Edit.GetText() == Recipe.Typed; }, 2000))
        << Where << ": typed \"" << Recipe.Typed << "\", shows \"" << Edit.GetText() << "\" while typing";
    TTrackBar* bar = Recipe.Slider ? SliderBeside(Edit) : nullptr;
    if (bar != nullptr && Recipe.Number) {
        EXPECT_EQ(bar->GetPosition(), *Recipe.Slider) << Where << ": the slider follows the typing";
    }
    ASSERT_TRUE(PressXKey(kXKeyTab)) << Where;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !widget->hasFocus(); }, 2000)) << Where << ": Tab leaves the edit";
    EXPECT_EQ(Edit.GetText(), Recipe.Shown) << Where << ": typed \"" << Recipe.Typed << "\", once left";
    if (bar != nullptr) {
        EXPECT_EQ(bar->GetPosition(), *Recipe.Slider) << Where << ": typed \"" << Recipe.Typed << "\", once left";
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

// The save-parameters form shown and active, with the page of its JPEG quality edit: the simplified layout's edit,
// or the full one's.
TEdit& ShownQualityEdit(TfIOPreviews& Form)
{
    Form.Show();
    ActivateShown(Form);
    TEdit& quality =
        ShowPageOf(*Form.Edit16) && Form.Edit16->GetClientWidget()->isVisible() ? *Form.Edit16 : *Form.Edit22;
    ShowPageOf(quality);
    return quality;
}

// Types into every edit of the shown form that the user can reach (those of TextFields take any text); the number
// typed into.
int32_t TypeIntoEveryEdit(TCustomForm& Form, const std::string& Dialog, const std::set<const TEdit*>& TextFields)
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
        const TTyped typing = row != Exceptions().end() ? row->second : TTyped{};
        // Every other edit selected with the keyboard.
        const TSelect pointer = typed % 2 == 0 ? TSelect::DoubleClick : TSelect::ClickAndCtrlA;
        for (const TRecipe& recipe : RecipesFor(edit, typing, pointer, TextFields.contains(&edit)))
            TypeInto(edit, recipe, Dialog + ", " + name + ", " + SelectName(recipe.Select));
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
    void TypeIntoDialog(const std::function<void()>& Open, const std::string& Dialog, int32_t AtLeast,
                        const std::function<std::set<const TEdit*>(Form&)>& TextFields = nullptr)
    {
        bool seen = false;
        SetModalAnswer([&](TObject& Window) {
            auto* form = dynamic_cast<Form*>(&Window);
            if (form == nullptr)
                return mrCancel;
            seen = true;
            form->Show();
            const std::set<const TEdit*> texts = TextFields ? TextFields(*form) : std::set<const TEdit*>{};
            EXPECT_GE(TypeIntoEveryEdit(*form, Dialog, texts), AtLeast) << Dialog;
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
    // The TIFF document's name, description and page name and the TGA image's name and descriptor take any text.
    TypeIntoDialog<TfIOPreviews>(
        [&] { io->DoPreviews({ppALL}); }, "the save-parameters dialog", 10,
        [](TfIOPreviews& Form) {
            return std::set<const TEdit*>{Form.Edit4, Form.Edit5, Form.Edit6, Form.Edit13, Form.Edit14};
        });
}

TEST_F(NumberFieldsScreen, ThePrintForms)
{
    TPrinterToFile printer(72);
    // A paper a metre square, on which the 12 typed into every margin leaves room, so that each shows as typed: the
    // margins held to a smaller paper have rows of their own.
    Printer()->DeviceMode().SetPaper({DMPAPER_USER, 10000, 10000});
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

// Tab into a field, type, Return: the dialog applies what the field shows, and Alt+7 between (no access key)
// changes nothing. The processing dialog's Brightness is reached with Tab from Contrast; the JPEG quality is typed
// past its end, with no number and between blanks.
TEST_F(NumberFieldsScreen, TabTypeAndReturnApplyTheValueTheFieldShows)
{
    // Types Typed into the edit Tab brings from From, then presses Return; what the edit then shows.
    const auto tabTypeReturn = [](TCustomForm& Form, TWinControl& From, TEdit& Edit, const std::string& Typed) {
        Form.Show();
        ActivateShown(Form);
        ShowPageOf(Edit);
        From.SetFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return From.Focused(); }, 2000));
        for (int32_t i = 0; i < 4 && !Edit.Focused(); ++i) {
            const QWidget* had = QApplication::focusWidget();
            EXPECT_TRUE(PressXKey(kXKeyTab));
            static_cast<void>(QTest::qWaitFor([&] { return QApplication::focusWidget() != had; }, 2000));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return Edit.Focused() && Edit.GetSelLength() > 0; }, 2000))
            << "Tab reaches the edit with its value selected";
        EXPECT_TRUE(TypeXText(Typed));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Edit.GetText() == Typed; }, 2000))
            << "typed " << Typed << ", shows " << Edit.GetText();
        // An Alt-key that is no access key types nothing.
        EXPECT_TRUE(PressXKey('7', {kXKeyAlt}));
        EXPECT_TRUE(XEventsTaken());
        EXPECT_EQ(Edit.GetText(), Typed) << "Alt+7 typed into the field";
        EXPECT_TRUE(PressXKey(kXKeyReturn));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form.GetModalResult() == mrOk; }, 2000)) << "Return presses OK";
        const std::string shown = Edit.GetText();
        Form.Hide();
        return shown;
    };

    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);
    SetModalAnswer([&](TObject& Window) {
        auto& form = dynamic_cast<TfPreviews&>(Window);
        std::vector<TEdit*> edits;
        CollectEdits(form, edits);
        TEdit* contrast = nullptr;
        TEdit* brightness = nullptr;
        for (TEdit* edit : edits) {
            contrast = edit->GetName() == "Edit1" ? edit : contrast;
            brightness = edit->GetName() == "Edit21" ? edit : brightness;
        }
        EXPECT_TRUE(contrast != nullptr && brightness != nullptr);
        if (contrast == nullptr || brightness == nullptr)
            return mrCancel;
        EXPECT_EQ(tabTypeReturn(form, *contrast, *brightness, "25"), "25");
        return form.GetModalResult();
    });
    EXPECT_TRUE(proc->DoPreviews({peContrast}));
    EXPECT_EQ(proc->GetIPDialogParams().CONTRAST_Brightness, 25) << "typed over the value Tab selected";

    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    io->Params().FileType = ioJPEG;
    struct TRow
    {
        std::string Typed;
        int32_t Applied;
    };
    for (const TRow& row : {TRow{"99999", 100}, TRow{"abc", 75}, TRow{" 40 ", 40}, TRow{"7", 7}}) {
        io->Params().JPEG_Quality = 75;
        SetModalAnswer([&](TObject& Window) {
            auto& form = dynamic_cast<TfIOPreviews&>(Window);
            TEdit& quality = ShownQualityEdit(form);
            QWidget* before = TabNeighbour(*quality.GetClientWidget(), false);
            TWinControl* from = before != nullptr ? dynamic_cast<TWinControl*>(ControlOfWidget(before)) : nullptr;
            EXPECT_NE(from, nullptr) << "a control before the quality";
            if (from == nullptr)
                return mrCancel;
            EXPECT_EQ(tabTypeReturn(form, *from, quality, row.Typed), IntToStr(row.Applied)) << row.Typed;
            return form.GetModalResult();
        });
        EXPECT_TRUE(io->DoPreviews({ppJPEG})) << row.Typed;
        EXPECT_EQ(io->Params().JPEG_Quality, row.Applied) << "typed \"" << row.Typed << "\"";
    }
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
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);
    bool contrastTyped = false;
    SetModalAnswer([&](TObject& Window) {
        auto& form = dynamic_cast<TfPreviews&>(Window);
        form.Show();
        ActivateShown(form);
        TEdit* contrast = NamedEdit(form, "Edit1");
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
        TEdit& quality = ShownQualityEdit(form);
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

// A decimal shows in the separator of the dialog's language: as the dialog opens with the value it keeps, and once
// typed with either separator and left. A language that writes its own digits (Farsi) has the point with Latin ones.
TEST_F(NumberFieldsScreen, DecimalsShowInTheLanguagesOwnSeparator)
{
    struct TRow
    {
        TMsgLanguage Language;
        std::string Edit;
        std::string Opened;
        TRecipe Typing;
    };
    const std::vector<TRow> rows{
        {msGerman, "edtGamma", "2,2", {TSelect::Tab, "2,5", "2,5", 25}},
        {msGerman, "EditRotate", "1,5", {TSelect::ShiftTab, "-12.25", "-12,25", -1225}},
        {msRussian, "edtGamma", "2,2", {TSelect::Tab, "3.5", "3,5", 35}},
        {msEnglish, "EditRotate", "1.5", {TSelect::Tab, "7,5", "7.5", 750}},
        {msFarsi, "edtGamma", "2.2", {TSelect::Tab, "2,5", "2.5", 25}},
    };
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);
    for (const TRow& row : rows) {
        const std::string where = row.Edit + " in language " + std::to_string(row.Language);
        proc->GetIPDialogParams().GAMMACORRECTION_Value = 2.2;
        proc->GetIPDialogParams().ROTATE_Angle = 1.5;
        proc->SetMsgLanguage(row.Language);
        bool typed = false;
        SetModalAnswer([&](TObject& Window) {
            auto& form = dynamic_cast<TfPreviews&>(Window);
            form.Show();
            ActivateShown(form);
            TEdit* edit = NamedEdit(form, row.Edit);
            EXPECT_NE(edit, nullptr) << where;
            if (edit != nullptr && ShowPageOf(*edit)) {
                EXPECT_EQ(edit->GetText(), row.Opened) << where << ", as the dialog opens";
                TypeInto(*edit, row.Typing, where);
                typed = true;
            }
            form.Hide();
            return mrCancel;
        });
        proc->DoPreviews({peAll});
        EXPECT_TRUE(typed) << where;
    }
}

} // namespace
} // namespace qm::test

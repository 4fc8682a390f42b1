// The pages' shared parts: control placement, edit parsing, words, and the slider pages' handlers.
#include "dialogs/previews/previews_page_parts.h"

#include "core/base/numeric.h"
#include "core/base/text_utils.h"
#include "core/words/words_locale.h"
#include "dialogs/previews/previews_form.h"
#include "io/component/corvane_io.h"
#include "platform/base/flag_scope.h"
#include "platform/base/strings.h"
#include "platform/gfx/font.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/controls/up_down.h"
#include "processing/component/dialog_params.h"
#include "view/picture/corvane_view.h"

#include <QChar>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::previews {

namespace {

// Every track bar of the form has this thumb length.
constexpr int32_t kThumbLength = 10;

} // namespace

std::string Word(TMsgLanguageWords Word, TMsgLanguage Language)
{
    return cvmsgUtf8(Word, Language);
}

std::string GroupWord(TMsgLanguageWords Word, TMsgLanguage Language)
{
    // Appended in place: GCC 12 warns of a false overlap in the chain of concatenations.
    std::string word = " ";
    word += previews::Word(Word, Language);
    word += ' ';
    return word;
}

int32_t ParsedOr(const TEdit& Edit, int32_t Default)
{
    return StrToIntDef(Trim(Edit.GetText()), Default);
}

namespace {

// The character after a caption's access-key '&' ("&&" shows an ampersand); 0 for a caption without one.
char16_t AccessKeyOf(const std::u16string& Caption)
{
    for (size_t i = 0; i + 1 < Caption.size(); ++i)
        if (Caption[i] == u'&') {
            if (Caption[i + 1] != u'&')
                return Caption[i + 1];
            ++i;
        }
    return 0;
}

// A character as an access key matches it: keys match whatever their case, in every script.
char16_t KeyFolded(char16_t C)
{
    return QChar(C).toLower().unicode();
}

// A letter or digit of any script: what an access key can stand on.
bool IsKeyCharacter(char16_t C)
{
    return QChar(C).isLetterOrNumber();
}

// The page of a form's page control that Control lies on; nullptr for a control outside the pages, shown with every
// page.
const TTabSheet* PageOf(const TControl& Control)
{
    for (const TControl* c = &Control; c != nullptr; c = c->GetParent())
        if (const auto* page = dynamic_cast<const TTabSheet*>(c))
            return page;
    return nullptr;
}

// Whether two controls are shown at once, so that one access key cannot stand for both: anything outside the pages
// shows with each page, and a page's controls with none of another page's.
bool ShownTogether(const TControl& A, const TControl& B)
{
    const TTabSheet* a = PageOf(A);
    const TTabSheet* b = PageOf(B);
    return a == nullptr || b == nullptr || a == b;
}

} // namespace

TAccessKeysScope::TAccessKeysScope(TWinControl& Parent)
{
    Collect(Parent);
}

void TAccessKeysScope::Collect(TWinControl& Parent)
{
    for (int32_t i = 0; i < Parent.GetControlCount(); ++i) {
        TControl* control = Parent.GetControls(i);
        // The buttons, check boxes and speed buttons, which take their access keys.
        const bool keyed = dynamic_cast<TButton*>(control) != nullptr || dynamic_cast<TCheckBox*>(control) != nullptr ||
                           dynamic_cast<TSpeedButton*>(control) != nullptr;
        if (const char16_t key = keyed ? AccessKeyOf(Utf8ToUtf16(control->GetCaption())) : char16_t{0}; key != 0)
            FKeyed.push_back({control, key});
        if (auto* container = dynamic_cast<TWinControl*>(control))
            Collect(*container);
    }
}

TAccessKeysScope::~TAccessKeysScope()
{
    // The keys given so far, each with its control: a key another control shown at the same time has is taken.
    std::vector<std::pair<const TControl*, char16_t>> given;
    for (const TKeyed& keyed : FKeyed)
        if (const char16_t key = AccessKeyOf(Utf8ToUtf16(keyed.Control->GetCaption())); key != 0)
            given.emplace_back(keyed.Control, KeyFolded(key));
    for (const TKeyed& keyed : FKeyed) {
        std::u16string caption = Utf8ToUtf16(keyed.Control->GetCaption());
        if (AccessKeyOf(caption) != 0)
            continue;
        const auto free = [&](char16_t C) {
            return IsKeyCharacter(C) && std::ranges::none_of(given, [&](const auto& Given) {
                       return Given.second == KeyFolded(C) && ShownTogether(*Given.first, *keyed.Control);
                   });
        };
        const auto same = [&](char16_t C) { return KeyFolded(C) == KeyFolded(keyed.Key); };
        // The design's letter where the words have it and it is free, else the first free letter; where every
        // letter is taken, the design's or the first, as it was.
        auto at = std::ranges::find_if(caption, [&](char16_t C) { return same(C) && free(C); });
        if (at == caption.end())
            at = std::ranges::find_if(caption, free);
        if (at == caption.end())
            at = std::ranges::find_if(caption, same);
        if (at == caption.end())
            at = std::ranges::find_if(caption, IsKeyCharacter);
        if (at == caption.end())
            continue;
        given.emplace_back(keyed.Control, KeyFolded(*at));
        caption.insert(at, u'&');
        keyed.Control->SetCaption(Utf16ToUtf8(caption));
    }
}

void KeepWholeNumber(TEdit& Edit, int32_t Min, int32_t Max)
{
    Edit.SetLeaveRule([Min, Max](const std::string& Text) { return WholeNumberIn(Text, Min, Max); });
}

void KeepDecimal(TEdit& Edit, double Min, double Max, int32_t StepsPerUnit, const TfPreviews& Form)
{
    Edit.SetLeaveRule([Min, Max, StepsPerUnit, &Form](const std::string& Text) -> std::optional<std::string> {
        const double value = CVStrToFloatDefS(Trim(Text), std::numeric_limits<double>::quiet_NaN());
        if (std::isnan(value))
            return std::nullopt;
        return Form.DecimalText(TruncDecimal(std::clamp(value, Min, Max) * StepsPerUnit) /
                                static_cast<double>(StepsPerUnit));
    });
}

char DecimalSeparatorOf(TMsgLanguage Language)
{
    // The locale's own separator in its native digits may be neither (Farsi's is U+066B); the fields show Latin
    // digits, which such a language writes with a point.
    const QLocale locale(QString::fromStdString(MsgLanguageLocaleName(Language)));
    return locale.decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

std::string DecimalText(double Value, char Separator)
{
    std::string text = CVFloatToStrS(Value);
    std::replace(text.begin(), text.end(), '.', Separator);
    return text;
}

int32_t Trunc(double Value)
{
    return TruncToInt32(Value);
}

int32_t TruncDecimal(double Value)
{
    // Far below what a form shows (two decimals), far above the error of a product of a few decimals.
    constexpr double kSlack = 1e-7;
    return Trunc(Value + std::copysign(kSlack, Value));
}

void SetLanguageFont(TFont& Font, TMsgLanguage Language)
{
    const TCVLANGUAGECHARINFO& info = CVLANGUAGECHARINFO[static_cast<size_t>(Language)];
    Font.SetCharset(static_cast<TFontCharset>(info.CharSet));
    if (!info.FontName.empty())
        Font.SetName(info.FontName);
}

void SetPreviewViewFont(TCorvaneView& View)
{
    TFont& font = View.GetCorvaneIO()->GetPreviewFont();
    font.SetCharset(DEFAULT_CHARSET);
    font.SetColor(clWindowText);
    font.SetHeight(-11);
    font.SetName("MS Sans Serif");
    font.SetStyle({});
}

int32_t CaptionWidth(TControl& Control)
{
    // A button's frame and focus rectangle, a check box's box and the gap after it.
    constexpr int32_t kButtonRoom = 16;
    constexpr int32_t kCheckBoxRoom = 26;
    const int32_t text = qm::DrawnTextWidth(*Control.GetFont(), Control.GetCaption(), qm::TAccessKeys::Marked);
    if (dynamic_cast<TButton*>(&Control) != nullptr)
        return text + kButtonRoom;
    if (dynamic_cast<TCheckBox*>(&Control) != nullptr)
        return text + kCheckBoxRoom;
    return text;
}

int32_t WidenToCaption(TControl& Control)
{
    const int32_t needed = CaptionWidth(Control);
    if (Control.GetWidth() < needed)
        Control.SetWidth(needed);
    return Control.GetWidth();
}

namespace {

bool RowsMeet(const TControl& A, const TControl& B)
{
    return A.GetTop() < B.GetTop() + B.GetHeight() && B.GetTop() < A.GetTop() + std::max(A.GetHeight(), 1);
}

// How far a control may reach above or below a row and still count as on it (a slider beside an edit).
constexpr int32_t kRowSlack = 8;
// The narrowest a slider gives way to: room for its thumb to travel over a useful distance.
constexpr int32_t kLeastSliderWidth = 60;

// Moves From and every control of its parent right of it on its row by Distance; how far the moved controls then
// reach past the parent's right edge (0 when they do not). A slider with a control beyond its end that stays (one
// taller than the row: the colour boxes beside a page's sliders) keeps its end where it was and gives up the width
// instead, rather than run under that control.
int32_t ShiftRowFrom(TControl& From, int32_t Distance)
{
    const TWinControl& parent = *From.GetParent();
    const int32_t left = From.GetLeft();
    std::vector<TControl*> moved;
    for (int32_t i = 0; i < parent.GetControlCount(); ++i) {
        TControl* control = parent.GetControls(i);
        // Only what lies on the row: a group or a view over several rows stays.
        if (control->GetLeft() >= left && control->GetTop() >= From.GetTop() - kRowSlack &&
            control->GetTop() + control->GetHeight() <= From.GetTop() + From.GetHeight() + kRowSlack)
            moved.push_back(control);
    }
    const auto blockedBeyond = [&](const TControl& Bar) {
        const int32_t end = Bar.GetLeft() + Bar.GetWidth();
        for (int32_t i = 0; i < parent.GetControlCount(); ++i)
            if (const TControl* other = parent.GetControls(i);
                other->GetVisible() && std::ranges::find(moved, other) == moved.end() && other->GetLeft() >= end &&
                other->GetLeft() < end + Distance && RowsMeet(*other, Bar))
                return true;
        return false;
    };
    int32_t beyond = 0;
    for (TControl* control : moved) {
        if (dynamic_cast<TTrackBar*>(control) != nullptr && control->GetWidth() - Distance >= kLeastSliderWidth &&
            blockedBeyond(*control))
            control->SetWidth(control->GetWidth() - Distance);
        control->SetLeft(control->GetLeft() + Distance);
        beyond = std::max(beyond, control->GetLeft() + control->GetWidth() - parent.GetClientWidth());
    }
    return beyond;
}

// A colour swatch: a panel no taller than a row, clicked to choose the colour its label names.
bool IsSwatch(const TControl& Control)
{
    constexpr int32_t kRowHeight = 25;
    return dynamic_cast<const TPanel*>(&Control) != nullptr && Control.GetHeight() <= kRowHeight;
}

bool TakesInput(const TControl& Control)
{
    return dynamic_cast<const TEdit*>(&Control) != nullptr || dynamic_cast<const TComboBox*>(&Control) != nullptr ||
           dynamic_cast<const TUpDown*>(&Control) != nullptr || IsSwatch(Control);
}

} // namespace

int32_t ItemsWidth(TComboBox& Combo)
{
    int32_t widest = 0;
    for (int32_t i = 0; i < Combo.GetItems()->GetCount(); ++i)
        widest = std::max(widest,
                          qm::DrawnTextWidth(*Combo.GetFont(), Combo.GetItems()->GetStrings(i), qm::TAccessKeys::None));
    // The drop-down arrow and the frame around the text.
    return widest + Combo.ItemFrameWidth();
}

int32_t WidenToItems(TComboBox& Combo)
{
    const int32_t grow = ItemsWidth(Combo) - Combo.GetWidth();
    if (grow <= 0)
        return 0;
    if (Combo.GetParent() != nullptr) {
        // The nearest control right of the box on its row moves, and every one right of that with it.
        const TWinControl& parent = *Combo.GetParent();
        const int32_t right = Combo.GetLeft() + Combo.GetWidth();
        TControl* nearest = nullptr;
        for (int32_t i = 0; i < parent.GetControlCount(); ++i)
            if (TControl* control = parent.GetControls(i);
                control != &Combo && control->GetLeft() >= right && RowsMeet(*control, Combo) &&
                (nearest == nullptr || control->GetLeft() < nearest->GetLeft()))
                nearest = control;
        if (nearest != nullptr)
            ShiftRowFrom(*nearest, grow);
    }
    Combo.SetWidth(Combo.GetWidth() + grow);
    return grow;
}

int32_t ClearWords(TWinControl& Parent)
{
    constexpr int32_t kWordsGap = 4;
    int32_t beyond = 0;
    for (int32_t i = 0; i < Parent.GetControlCount(); ++i) {
        TControl& words = *Parent.GetControls(i);
        const bool worded = dynamic_cast<TLabel*>(&words) != nullptr || dynamic_cast<TCheckBox*>(&words) != nullptr;
        if (worded && words.GetVisible() && !words.GetCaption().empty()) {
            const int32_t end = words.GetLeft() + CaptionWidth(words) + kWordsGap;
            for (int32_t j = 0; j < Parent.GetControlCount(); ++j) {
                TControl& other = *Parent.GetControls(j);
                if (TakesInput(other) && other.GetLeft() > words.GetLeft() && other.GetLeft() < end &&
                    RowsMeet(other, words))
                    beyond = std::max(beyond, ShiftRowFrom(other, end - other.GetLeft()));
            }
        }
        if (auto* container = dynamic_cast<TWinControl*>(&words))
            beyond = std::max(beyond, ClearWords(*container));
    }
    return beyond;
}

void RenameItems(TListItems& Items, std::span<const TMsgLanguageWords> Words, TMsgLanguage Language)
{
    for (size_t i = 0; i < Words.size(); ++i)
        Items.SetStrings(static_cast<int32_t>(i), previews::Word(Words[i], Language));
}

TQuietScope::TQuietScope(TfPreviews& Form) : FReady(Form.fReady, false, Form.fReady) {}

TLabel* PlaceLabel(TComponent& Form, TWinControl* Parent, int32_t Left, int32_t Top, const std::string& Caption)
{
    TLabel* label = PlaceOn<TLabel>(Form, Parent, Left, Top, 0, 0);
    label->SetTransparent(true);
    label->SetCaption(Caption);
    return label;
}

TTrackBar* PlaceTrackBar(TComponent& Form, TWinControl* Parent, int32_t Left, int32_t Top, int32_t Min, int32_t Max,
                         int32_t Frequency)
{
    TTrackBar* bar = PlaceOn<TTrackBar>(Form, Parent, Left, Top, 300, 30);
    bar->SetMin(Min);
    bar->SetMax(Max);
    bar->SetFrequency(Frequency);
    bar->SetThumbLength(kThumbLength);
    return bar;
}

} // namespace qm::previews

void TSliderPage::Build(TfPreviews& Form, TWinControl* Parent, std::initializer_list<TSliderDesign> Designs)
{
    using namespace qm::previews;
    FForm = &Form;
    int32_t top = 12;
    for (const TSliderDesign& design : Designs) {
        TRow row;
        row.Label = PlaceLabel(Form, Parent, 8, top + 4, design.Caption);
        row.Edit = PlaceOn<TEdit>(Form, Parent, 100, top, 41, 21);
        row.Edit->SetName(design.EditName);
        row.Edit->SetText("0");
        row.Edit->OnChange = [this](TObject*) { EditChange(); };
        row.Bar = PlaceTrackBar(Form, Parent, 150, top - 4, design.Min, design.Max, 10);
        KeepWholeNumber(*row.Edit, design.Min, design.Max);
        row.Bar->SetName(design.BarName);
        row.Bar->OnChange = [this](TObject*) { SliderChange(); };
        row.Word = design.Word;
        row.Suffix = design.Suffix;
        row.Key = design.Key;
        Rows.push_back(row);
        Values.push_back(0);
        top += 40;
    }
}

void TSliderPage::Load(const TIPDialogParams& Params)
{
    std::vector<int32_t> values;
    for (const TRow& row : Rows)
        values.push_back(Params.*row.Key);
    Show(values);
}

void TSliderPage::Store(TIPDialogParams& Params) const
{
    for (size_t i = 0; i < Rows.size(); ++i)
        Params.*Rows[i].Key = Values[i];
}

void TSliderPage::Show(const std::vector<int32_t>& Shown)
{
    for (size_t i = 0; i < Rows.size(); ++i) {
        Values[i] = Shown[i];
        Rows[i].Edit->SetText(IntToStr(Shown[i]));
        Rows[i].Bar->SetPosition(Shown[i]);
    }
}

void TSliderPage::SliderChange()
{
    if (!FForm->GetReady() || FPlacing)
        return;
    bool differs = false;
    for (size_t i = 0; i < Rows.size(); ++i)
        differs = differs || Rows[i].Bar->GetPosition() != Values[i];
    if (!differs)
        return;
    for (size_t i = 0; i < Rows.size(); ++i)
        Values[i] = Rows[i].Bar->GetPosition();
    {
        // The edits only show the values: read back one by one, the ones not yet rewritten would set their
        // sliders back.
        const qm::TFlagScope showing(FShowing);
        for (size_t i = 0; i < Rows.size(); ++i)
            Rows[i].Edit->SetText(IntToStr(Values[i]));
    }
    FForm->UpdatePreview();
}

void TSliderPage::EditChange()
{
    if (!FForm->GetReady() || FShowing)
        return;
    std::vector<int32_t> parsed;
    bool differs = false;
    for (size_t i = 0; i < Rows.size(); ++i) {
        parsed.push_back(qm::previews::ParsedOr(*Rows[i].Edit, 0));
        differs = differs || parsed[i] != Values[i];
    }
    if (!differs)
        return;
    SetPositions(parsed);
    // A number beyond a slider already at that end moves nothing, so the slider handler rewrites no edit.
    const qm::TFlagScope showing(FShowing);
    for (size_t i = 0; i < Rows.size(); ++i)
        if (parsed[i] != Rows[i].Bar->GetPosition())
            Rows[i].Edit->SetText(IntToStr(Rows[i].Bar->GetPosition()));
}

void TSliderPage::SetPositions(const std::vector<int32_t>& Positions)
{
    {
        const qm::TFlagScope placing(FPlacing);
        for (size_t i = 0; i < Rows.size() && i < Positions.size(); ++i)
            Rows[i].Bar->SetPosition(Positions[i]);
    }
    SliderChange();
}

void TSliderPage::SetWords(TMsgLanguage Language)
{
    for (const TRow& row : Rows)
        row.Label->SetCaption(qm::previews::Word(row.Word, Language) + row.Suffix);
}

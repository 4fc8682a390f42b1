// What the processing dialog's pages share: placing their controls, reading their edit boxes, their words, and
// the pattern of the pages that set each value with a slider and an edit kept in step.
#pragma once

#include "core/words/words.h"
#include "platform/base/flag_scope.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/controls/track_bar.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class TComboBox;
class TCorvaneView;
class TFont;
class TfPreviews;
class TIPDialogParams;
class TListItems;

namespace qm::previews {

// A word of the table in the language, as the controls take it.
std::string Word(TMsgLanguageWords Word, TMsgLanguage Language);
// A group box's caption: the word with one blank before and after.
std::string GroupWord(TMsgLanguageWords Word, TMsgLanguage Language);
// An edit box read as a decimal integer, blanks around it ignored; Default for text that is no number.
int32_t ParsedOr(const TEdit& Edit, int32_t Default);
// Once the user leaves Edit, it shows the whole number typed held to Min .. Max, or the number it showed before
// for a text that is none.
void KeepWholeNumber(TEdit& Edit, int32_t Min, int32_t Max);
// The same for a decimal number (a point or a comma before its fraction), cut to the steps of StepsPerUnit to
// the unit that the dialog takes of it (its slider's steps), so that the edit shows the value used, written as
// Form writes decimals in its language.
void KeepDecimal(TEdit& Edit, double Min, double Max, int32_t StepsPerUnit, const TfPreviews& Form);
// The character Language writes before a number's fraction: a comma where the language writes one, else a point
// (the fields read either).
char DecimalSeparatorOf(TMsgLanguage Language);
// Value in the general format (up to 15 significant digits, no trailing zeros), Separator before its fraction.
std::string DecimalText(double Value, char Separator);
// Towards zero, as the form's arithmetic truncates; held in the 32-bit range (NaN gives 0), since typed text
// and stored records can carry any double.
int32_t Trunc(double Value);
// Towards zero, forgiving the binary fractions' error: a value a hair short of an integer (0.29 x 100 comes out
// as 28.999...) counts as that integer, so that a decimal typed or stored comes back as written.
int32_t TruncDecimal(double Value);

// A dialog's font takes the character set and font name of a language shown in a script of its own.
void SetLanguageFont(TFont& Font, TMsgLanguage Language);
// The font a dialog's preview view writes its texts with (its I/O component's preview font).
void SetPreviewViewFont(TCorvaneView& View);

// The width Control needs to show its caption whole in its font: the words as drawn (their ink, where it reaches
// beyond their advances), and the room its kind of control draws around it (a button's frame, a check box's box).
int32_t CaptionWidth(TControl& Control);
// Widens Control to CaptionWidth, when it is narrower; its width after.
int32_t WidenToCaption(TControl& Control);

// The width a combo box needs to show its widest item whole, as drawn, beside its arrow, in its font.
int32_t ItemsWidth(TComboBox& Combo);
// Widens Combo to ItemsWidth, when it is narrower, and moves the controls right of it on its row by as much, so
// that they keep their distance; the width it grew by.
int32_t WidenToItems(TComboBox& Combo);
// Moves the edits, combo boxes and up-downs that a label's or a check box's words run under to the right, each with
// the controls right of it on its row, on Parent and inside its children: the words of a language read whole. How
// far the moved controls then reach past their parent's right edge (0 when they do not).
int32_t ClearWords(TWinControl& Parent);

// Gives a list's items the words in the language, one for one, in place: the chosen item and the ticks stay with
// their items.
void RenameItems(TListItems& Items, std::span<const TMsgLanguageWords> Words, TMsgLanguage Language);

// Keeps the access keys of the buttons, check boxes and speed buttons on Parent and inside its children while a
// language's words are set: one whose caption had one ('&' before a character) has one again in its new caption once
// the scope ends, before the same letter where the words have it, else before their first letter; a letter another
// control shown at the same time already has (outside the pages, or on the same page) is passed over while the words
// have another, so that each key presses one control.
class TAccessKeysScope
{
public:
    explicit TAccessKeysScope(TWinControl& Parent);
    ~TAccessKeysScope();
    TAccessKeysScope(const TAccessKeysScope&) = delete;
    TAccessKeysScope& operator=(const TAccessKeysScope&) = delete;

private:
    struct TKeyed
    {
        TControl* Control;
        char16_t Key;
    };
    void Collect(TWinControl& Parent);
    std::vector<TKeyed> FKeyed;
};

// Keeps the form's control handlers quiet while a page rewrites its own controls.
class TQuietScope
{
public:
    explicit TQuietScope(TfPreviews& Form);

private:
    TValueScope<bool> FReady;
};

// Puts Control on Parent at the given bounds.
template <class T>
T* Place(T* Control, TWinControl* Parent, int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    Control->SetParent(Parent);
    Control->SetBounds(Left, Top, Width, Height);
    return Control;
}
// Makes a control owned by the form, on Parent at the given bounds.
template <class T>
T* PlaceOn(TComponent& Form, TWinControl* Parent, int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    return Place(TComponent::Create<T>(&Form), Parent, Left, Top, Width, Height);
}
TLabel* PlaceLabel(TComponent& Form, TWinControl* Parent, int32_t Left, int32_t Top, const std::string& Caption);
// A horizontal track bar over Min .. Max with a tick every Frequency, and the form's thumb length.
TTrackBar* PlaceTrackBar(TComponent& Form, TWinControl* Parent, int32_t Left, int32_t Top, int32_t Min, int32_t Max,
                         int32_t Frequency);

} // namespace qm::previews

// One value of a slider page: the design names of its edit and slider, its design caption, its word and the
// suffix the word takes, the slider's range and the key of the parameters record it is kept under.
struct TSliderDesign
{
    const char* EditName;
    const char* BarName;
    const char* Caption;
    TMsgLanguageWords Word;
    const char* Suffix;
    int32_t Min;
    int32_t Max;
    int32_t TIPDialogParams::*Key;
};

// A page of values each shown by an edit and a slider. The slider handler takes every slider's position when any
// differs from its value, shows them in the edits and refreshes the preview when locked; the edit handler sets
// the sliders to the edits' numbers when any differs, then runs the slider handler, and a number outside a
// slider's range comes back clamped into the edit.
class TSliderPage
{
public:
    struct TRow
    {
        TLabel* Label = nullptr;
        TEdit* Edit = nullptr;
        TTrackBar* Bar = nullptr;
        TMsgLanguageWords Word{};
        std::string Suffix;
        int32_t TIPDialogParams::*Key = nullptr;
    };

    // Places one row per value on Parent and wires the handlers.
    void Build(TfPreviews& Form, TWinControl* Parent, std::initializer_list<TSliderDesign> Designs);
    void Load(const TIPDialogParams& Params);
    void Store(TIPDialogParams& Params) const;
    // Sets the values, the edits and the sliders at once, as a load does (the caller keeps the handlers quiet).
    void Show(const std::vector<int32_t>& Values);
    void SliderChange();
    void EditChange();
    // Moves the sliders to the given positions (clamped into their ranges) and then runs the slider handler once,
    // so that a change of several values at once refreshes the preview once.
    void SetPositions(const std::vector<int32_t>& Positions);
    // The rows' captions in the language.
    void SetWords(TMsgLanguage Language);

    std::vector<int32_t> Values;
    std::vector<TRow> Rows;

private:
    TfPreviews* FForm = nullptr;
    bool FShowing = false;
    // Raised while SetPositions moves the sliders: their handler waits for the last one.
    bool FPlacing = false;
};

// The mechanics the print forms share: a print layout shown in edits, position buttons and a size box in the
// display unit, read back into the stored layout, read as the layout a preview or print uses, and stepped by the
// up-downs.
#pragma once

#include "io/component/io_settings.h"
#include "io/print/print_layout.h"
#include "platform/ui/controls/up_down.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TComboBox;
class TEdit;
class TIOPrintPreviewParams;
class TSpeedButtonGroup;

namespace qm::print {

// The controls of one layout on a form. Margins are top, left, right, bottom; the position buttons run row by row
// from the top left; the size box lists normal, fit to page, stretch to page and specified size.
struct TLayoutControls
{
    std::array<TEdit*, 4> Margins{};
    TSpeedButtonGroup* Positions = nullptr;
    TComboBox* Size = nullptr;
    TEdit* Width = nullptr;
    TEdit* Height = nullptr;
    TEdit* Gamma = nullptr;
};

// The factor of the display unit to inches: 2.54 when the dialogs measure in centimetres, else 1.
double XMult(TCVDialogsMeasureUnit Unit);
// Lengths and gamma as the edits show them: the general format with 4 significant digits.
std::string FormatNumber(double Value);

// The picture the layout is for: its size in pixels and resolution in pixels per inch.
struct TLayoutPicture
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t DpiX = 0;
    int32_t DpiY = 0;
};

// Shows Params. A width or height of 0 or less shows the picture's own size at its resolution in the display
// unit, or leaves the edit's text as it is without a picture (a form of many pictures has no one size to show);
// the specified-size edits are enabled and shown only for that size mode (ShowSpecifiedSize does that).
void LoadParameters(const TLayoutControls& Controls, const TIOPrintPreviewParams& Params,
                    const std::optional<TLayoutPicture>& Picture, double XMult);
// Reads the controls into Params: text that is not a number, or a number the stored layout refuses (a length that
// is not printable, a gamma that is not), stores 1 for a margin and gamma, 6 and 4 for a specified width and
// height; another size mode stores -1 for both.
void SaveParameters(const TLayoutControls& Controls, TIOPrintPreviewParams& Params);

// The layout a preview or print uses, lengths in inches. The page's own size is left 0: the printing component
// measures the page it draws on.
struct TPageChoice
{
    TPrintPageLayout Page;
    double Gamma = 1;
};

// What a specified width or height of 0 becomes: the least length of 0.001 inch, or 0 left for the printing
// component to handle.
enum class TZeroLength : uint8_t
{
    Least,
    Kept
};

// The controls as a layout: text that is not a number, or a number the stored layout refuses, reads 0 for a margin
// and 1 for width, height and gamma; no size chosen fits to page.
TPageChoice LayoutOf(const TLayoutControls& Controls, double XMult, TZeroLength Zero = TZeroLength::Least);

// Whether the specified-size controls apply: the size box shows "Specified size".
bool SpecifiedSizeChosen(const TLayoutControls& Controls);

// One press of an up-down beside Edit: Step added (btNext) or taken away, never below 0, written back.
void StepEdit(TEdit& Edit, TUDBtnType Button, double Step);

// The largest margin that leaves the least room on a side of the paper Paper long beside the opposite margin
// Opposite (a margin below 0 counts as 0), all in the display unit of XMult; rounded down to the hundredths the
// margins' arrows step by (tenths and units where four digits leave no room for them). Below 0 when the opposite
// margin alone leaves no room.
double LargestMargin(double Paper, double Opposite, double XMult);

// A margin as the user leaves it: the text shown, and whether it was held to 0 .. Largest.
struct THeldMargin
{
    std::string Text;
    bool Held = false;
};

// The margin Text stands for, blanks round it dropped: below 0 held to 0, above Largest held to it (to 0 when
// Largest is below 0); nothing when Text is no number.
std::optional<THeldMargin> HoldMargin(const std::string& Text, double Largest);

// An edit's number, or Default when its text is not one.
double EditNumber(const TEdit& Edit, double Default);
// Once the user leaves Edit, it shows the number typed, blanks around it dropped; a text that is no number, or a
// number the layout refuses (Accepts false: a margin of 1e300, a gamma of -3), gives way to the number shown before.
void KeepPrintable(TEdit& Edit, bool (*Accepts)(double));

} // namespace qm::print

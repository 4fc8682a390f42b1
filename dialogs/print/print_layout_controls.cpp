// The print layout between the stored parameters and the controls of a print form.
#include "dialogs/print/print_layout_controls.h"

#include "core/base/text_utils.h"
#include "io/print/print_layout.h"
#include "io/print/print_preview_params.h"
#include "platform/base/strings.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/speed_button_group.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace qm::print {

namespace {

// Carries a print layout from the stored parameters to a form's controls and back, and turns the
// controls into the layout in inches that a preview or print uses. Edits and stored lengths share
// the display unit, so loading and saving convert nothing but a picture's own size, and LayoutOf
// divides by XMult. Numbers read for saving or layout pass the same acceptance rules, but each
// reader brings its own defaults. The margin helpers work on the typed text and keep it unless the
// value has to change.
constexpr double kCmPerInch = 2.54;
// The smallest specified length in inches: a size of 0 would give the picture no pixel.
constexpr double kLeastLength = 0.001;

// The picture's length in the display unit; a resolution below 1 is taken as 1 rather than dividing by 0.
double PictureLength(int32_t Pixels, int32_t Dpi, double XMult)
{
    // The cast keeps the fraction: 1200 pixels at 300 dpi are 4 inches, or 10.16 with an XMult of
    // 2.54.
    return static_cast<double>(Pixels) / std::max(Dpi, 1) * XMult;
}

// A length or gamma the stored layout's rules refuse (Accepts) reads as text that is not a number would: a margin
// of 1e300 or a gamma of -3 would print nothing or a white page.
double EditValue(const TEdit& Edit, double Default, bool (*Accepts)(double))
{
    // Default comes back unchecked, so a caller may pass one that Accepts would refuse.
    const double value = EditNumber(Edit, Default);
    return Accepts(value) ? value : Default;
}

double EditLength(const TEdit& Edit, double Default)
{
    return EditValue(Edit, Default, qm::IsPrintableLength);
}

double EditGamma(const TEdit& Edit, double Default)
{
    return EditValue(Edit, Default, qm::IsPrintableGamma);
}

} // namespace

double XMult(TCVDialogsMeasureUnit Unit)
{
    return Unit == cvduCm || Unit == cvduSelectableDefCm ? kCmPerInch : 1.0;
}

std::string FormatNumber(double Value)
{
    // Showing a value rounds it: 8.26772 becomes 8.268, and a later SaveParameters stores what the
    // edit shows.
    return FloatToStrF(Value, ffGeneral, 4, 4);
}

double EditNumber(const TEdit& Edit, double Default)
{
    // No range is checked here; EditValue adds that for lengths and gamma.
    return CVStrToFloatDefS(Trim(Edit.GetText()), Default);
}

void KeepPrintable(TEdit& Edit, bool (*Accepts)(double))
{
    Edit.SetLeaveRule([Accepts](const std::string& Text) -> std::optional<std::string> {
        std::string typed = Trim(Text);
        // NaN marks text that is no number, since an ordinary default could also have been typed.
        const double value = CVStrToFloatDefS(typed, std::numeric_limits<double>::quiet_NaN());
        if (std::isnan(value) || !Accepts(value))
            return std::nullopt;
        return typed;
    });
}

double LargestMargin(double Paper, double Opposite, double XMult)
{
    // The least room is kept in inches and scaled to the display unit. A negative opposite margin
    // counts as 0, or it would enlarge the result.
    const double largest = Paper - std::max(Opposite, 0.0) - kLeastPrintRoom * XMult;
    // Four significant digits: hundredths below 100, tenths below 1000, whole units above.
    const double scale = largest < 100 ? 100 : largest < 1000 ? 10 : 1;
    // A value a hair below a hundredth it stands for (9.9 computed as 9.8999...) is that hundredth.
    constexpr double kSlack = 1e-7;
    // Rounding goes down, as rounding up could eat into the least room: 7.996 gives 7.99 and
    // 123.46 gives 123.4.
    return std::floor(largest * scale + kSlack) / scale;
}

std::optional<THeldMargin> HoldMargin(const std::string& Text, double Largest)
{
    std::string typed = Trim(Text);
    const double value = CVStrToFloatDefS(typed, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(value))
        return std::nullopt;
    // The upper bound comes first, so that 0 wins when Largest is negative: 3 with a Largest of
    // -0.5 becomes -0.5, then 0.
    const double held = std::max(std::min(value, Largest), 0.0);
    // Exact comparison works because held is a copy of value, Largest or 0. Unchanged text keeps
    // the digits as typed.
    if (held == value)
        return THeldMargin{std::move(typed), false};
    return THeldMargin{FormatNumber(held), true};
}

bool SpecifiedSizeChosen(const TLayoutControls& Controls)
{
    return Controls.Size->GetItemIndex() == psSpecifiedSize;
}

void LoadParameters(const TLayoutControls& Controls, const TIOPrintPreviewParams& Params,
                    const std::optional<TLayoutPicture>& Picture, double XMult)
{
    // The order must match TLayoutControls::Margins, and SaveParameters reads by the same indices.
    const std::array<double, 4> margins{Params.MarginTop, Params.MarginLeft, Params.MarginRight, Params.MarginBottom};
    for (size_t i = 0; i < margins.size(); ++i)
        Controls.Margins[i]->SetText(FormatNumber(margins[i]));
    // A position past the last button leaves the selection as it was.
    if (Params.Position < Controls.Positions->Count())
        Controls.Positions->Select(Controls.Positions->At(Params.Position));
    Controls.Size->SetItemIndex(Params.Size);
    // The -1 that SaveParameters stores for the other size modes lands in the picture's branch.
    if (Params.Width > 0)
        Controls.Width->SetText(FormatNumber(Params.Width));
    else if (Picture)
        Controls.Width->SetText(FormatNumber(PictureLength(Picture->Width, Picture->DpiX, XMult)));
    if (Params.Height > 0)
        Controls.Height->SetText(FormatNumber(Params.Height));
    else if (Picture)
        Controls.Height->SetText(FormatNumber(PictureLength(Picture->Height, Picture->DpiY, XMult)));
    Controls.Gamma->SetText(FormatNumber(Params.Gamma));
}

void SaveParameters(const TLayoutControls& Controls, TIOPrintPreviewParams& Params)
{
    constexpr double kMarginDefault = 1;
    Params.MarginTop = EditLength(*Controls.Margins[0], kMarginDefault);
    Params.MarginLeft = EditLength(*Controls.Margins[1], kMarginDefault);
    Params.MarginRight = EditLength(*Controls.Margins[2], kMarginDefault);
    Params.MarginBottom = EditLength(*Controls.Margins[3], kMarginDefault);
    // With no button down the stored position stays.
    if (const int32_t down = Controls.Positions->DownIndex(); down >= 0)
        Params.Position = static_cast<TIOPrintPreviewPosition>(down);
    // With nothing chosen the forms preview as fitted to the page, so that is what is kept.
    const int32_t size = Controls.Size->GetItemIndex();
    // The range check comes before the cast, so an index of -1 never becomes an enum value.
    Params.Size = size >= psNormal && size <= psSpecifiedSize ? static_cast<TIOPrintPreviewSize>(size) : psFitToPage;
    if (Params.Size == psSpecifiedSize) {
        Params.Width = EditLength(*Controls.Width, 6);
        Params.Height = EditLength(*Controls.Height, 4);
    } else {
        Params.Width = -1;
        Params.Height = -1;
    }
    Params.Gamma = EditGamma(*Controls.Gamma, 1);
}

TPageChoice LayoutOf(const TLayoutControls& Controls, double XMult, TZeroLength Zero)
{
    TPageChoice c;
    const int32_t down = Controls.Positions->DownIndex();
    // Button 5 is row 1, column 2: centred vertically, at the right. No button down counts as the
    // middle one.
    const int32_t row = down < 0 ? 1 : down / 3;
    const int32_t column = down < 0 ? 1 : down % 3;
    c.Page.Vertical = row == 0 ? cvvpTOP : row == 2 ? cvvpBOTTOM : cvvpCENTER;
    c.Page.Horizontal = column == 0 ? cvhpLEFT : column == 2 ? cvhpRIGHT : cvhpCENTER;
    const int32_t size = Controls.Size->GetItemIndex();
    // The box index is cast to TCVSize here and to TIOPrintPreviewSize when saving, so both enums
    // and the box's items must keep one order.
    c.Page.Size = size >= cvsNORMAL && size <= cvsSPECIFIEDSIZE ? static_cast<TCVSize>(size) : cvsFITTOPAGE;
    c.Page.MarginTop = EditLength(*Controls.Margins[0], 0) / XMult;
    c.Page.MarginLeft = EditLength(*Controls.Margins[1], 0) / XMult;
    c.Page.MarginRight = EditLength(*Controls.Margins[2], 0) / XMult;
    c.Page.MarginBottom = EditLength(*Controls.Margins[3], 0) / XMult;
    // The default is divided too: in centimetres an unreadable width is 1 cm, about 0.39 inch.
    c.Page.SpecifiedWidth = EditLength(*Controls.Width, 1) / XMult;
    c.Page.SpecifiedHeight = EditLength(*Controls.Height, 1) / XMult;
    if (Zero == TZeroLength::Least) {
        if (c.Page.SpecifiedWidth == 0)
            c.Page.SpecifiedWidth = kLeastLength;
        if (c.Page.SpecifiedHeight == 0)
            c.Page.SpecifiedHeight = kLeastLength;
    }
    c.Gamma = EditGamma(*Controls.Gamma, 1);
    return c;
}

void StepEdit(TEdit& Edit, TUDBtnType Button, double Step)
{
    // Text that is no number counts as 0, so a step up from it shows the step itself; 0.05 less a
    // step of 0.1 stops at 0.
    const double value = EditNumber(Edit, 0) + (Button == btNext ? Step : -Step);
    Edit.SetText(FormatNumber(std::max(value, 0.0)));
}

} // namespace qm::print

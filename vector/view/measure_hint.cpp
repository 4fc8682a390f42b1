// The measure hint's box on the vector view's surface.
#include "vector/view/measure_hint.h"

#include "render/interface_utils.h"
#include "vector/geometry/measure.h"
#include "vector/view/corvane_vect.h"

#include <cmath>

namespace {

// A pale yellow: red 255, green 255, blue 96.
constexpr TColor kHintBrushColor = 0x60FFFF;
constexpr TColor kHintGrey = 0x808080;

} // namespace

namespace qm {

TMeasureHint::TMeasureHint()
{
    FFont.SetColor(clBlack);
    FFont.SetStyle(TFontStyles{fsBold});
    FBrush.SetColor(kHintBrushColor);
    FBrush.SetStyle(bsSolid);
}

void TMeasureHint::Show(TCanvas& Canvas, int32_t X, int32_t Y, const std::string& Text, int32_t Width, int32_t Height)
{
    CVDrawHint(Canvas, X, Y, Text, FFont, FBrush, FSaved, Width, Height, clWhite, kHintGrey);
    FPosition = TPoint{X, Y};
}

TRect TMeasureHint::GetBox() const
{
    if (!HasSaved())
        return {};
    return {FPosition.X, FPosition.Y, FPosition.X + FSaved->GetWidth(), FPosition.Y + FSaved->GetHeight()};
}

void TMeasureHint::Restore(TCanvas& Canvas)
{
    if (!HasSaved())
        return;
    Canvas.Draw(FPosition.X, FPosition.Y, *FSaved);
    FSaved->SetWidth(1);
}

} // namespace qm

// The vector view's measure hint ------------------------------------------------------------------------------------

double TCorvaneVect::HintValue(int32_t X, int32_t Y, std::string& Suffix)
{
    // Filled in place: GCC 12 warns of a false overlap when a literal is assigned here.
    Suffix.assign(1, ' ');
    Suffix += qm::strunits[FMUnit];
    if (FMouseInteractVt.Contains(miArea)) {
        Suffix += "\xC2\xB2"; // the superscript two, in UTF-8
        return GetSelectionArea();
    }
    if (FMouseInteractVt.Contains(miLineLen))
        return GetSelectionLen();
    if (FMouseInteractVt.Contains(miDragLen)) {
        // The pixels from the press point to the mouse, both included.
        const double dx = (X - FPress.X + 1) * FCoefX * (100.0 / GetZoomX());
        const double dy = (Y - FPress.Y + 1) * FCoefY * (100.0 / GetZoomY());
        return std::sqrt(dx * dx + dy * dy);
    }
    return 0.0;
}

void TCorvaneVect::HintShow(int32_t X, int32_t Y)
{
    if (!FHint.GetOn())
        return;
    if (X == kHintLastPosition || Y == kHintLastPosition) {
        X = FHintPoint.X;
        Y = FHintPoint.Y;
    }
    std::string suffix;
    double value = HintValue(X, Y, suffix);
    // A measure of nothing yet (a selection being started) keeps showing the last one.
    if (value == 0)
        value = FLastMeasured;
    FLastMeasured = value;
    std::string text = qm::MeasureText(value, FFloatPrecision, FFloatDigits, suffix);
    if (OnMeasureHint)
        OnMeasureHint(this, text, value);
    FHint.Show(*GetCanvas(), X, Y, text, GetClientWidth(), GetClientHeight());
    FHintPoint = TPoint{X, Y};
}

void TCorvaneVect::HintRestore()
{
    if (FHint.GetOn())
        FHint.Restore(*GetCanvas());
}

void TCorvaneVect::ShowHintAfterPaint()
{
    if (GetFilterDelay() == 0)
        HintShow(kHintLastPosition, kHintLastPosition);
}

// The histogram control: counting through the attached processing component and drawing labels, axis, colour
// ramp and plot into the back buffer.
#include "dialogs/controls/histogram_box.h"

#include "core/base/numeric.h"
#include "platform/base/strings.h"
#include "platform/gfx/font.h"
#include "processing/analysis/statistics.h"
#include "processing/component/corvane_proc.h"
#include "render/cv_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The class library's red, (dark) green and blue.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x008000;
constexpr TColor kBlue = 0xFF0000;

// A channel of the plot: its member of the kind, its colour and its count in a histogram entry.
struct TChannel
{
    THistogramKindItem Kind;
    TColor Color;
    uint32_t THistogramItem::*Count;
};

// The plot's order: a later channel paints over an earlier one.
std::array<TChannel, 4> Channels(TColor GrayColor)
{
    return {TChannel{hkRed, kRed, &THistogramItem::R}, TChannel{hkGreen, kGreen, &THistogramItem::G},
            TChannel{hkBlue, kBlue, &THistogramItem::B}, TChannel{hkGray, GrayColor, &THistogramItem::Gray}};
}

// Bars and the axis run along the pixel grid: the plain canvas draws them whole pixels deep, end point excluded,
// where a smoothed line would half-cover its end pixels. Only the lines of hsLines are smoothed.
void SetPen(TCanvas& Canvas, TColor Color)
{
    Canvas.GetPen()->SetColor(Color);
    Canvas.GetPen()->SetStyle(psSolid);
    Canvas.GetPen()->SetWidth(1);
    Canvas.GetPen()->SetMode(pmCopy);
}

// The height of a count in a plot h rows high.
int32_t CountHeight(uint32_t Count, uint32_t Max, int32_t h)
{
    return qm::RoundToInt32(static_cast<double>(Count) / Max * h);
}

} // namespace

THistogramBox::THistogramBox(TComponent* AOwner) : TBackBufferedControl(AOwner)
{
    TControlStyle style = GetControlStyle();
    style.Include(csAcceptsControls);
    SetControlStyle(style);
    SetBounds(GetLeft(), GetTop(), 256, 105);
}

THistogramBox::~THistogramBox() = default;

void THistogramBox::SetAIEP(TCorvaneProc* Value)
{
    if (FAttachedProc != nullptr && FAttachedProc != Value)
        FAttachedProc->RemoveFreeNotification(this);
    FAttachedProc = Value;
    if (Value != nullptr)
        Value->FreeNotification(this);
}

void THistogramBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAttachedProc)
        FAttachedProc = nullptr;
}

void THistogramBox::SetBackground(TColor Value)
{
    FBackground = Value;
    Update();
}

void THistogramBox::SetHistogramKind(THistogramKind Value)
{
    if (Value == FHistogramKind)
        return;
    FHistogramKind = Value;
    Update();
}

void THistogramBox::SetLabels(THistogramLabels Value)
{
    if (Value == FLabels)
        return;
    FLabels = Value;
    Update();
}

void THistogramBox::SetCompBar(bool Value)
{
    if (Value == FCompBar)
        return;
    FCompBar = Value;
    Update();
}

void THistogramBox::SetHistogramStyle(THistogramStyle Value)
{
    if (Value == FHistogramStyle)
        return;
    FHistogramStyle = Value;
    Update();
}

void THistogramBox::Update()
{
    TCanvas& canvas = *FBackBuffer.GetCanvas();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(FBackground);
    canvas.FillRect(Rect(0, 0, FBackBuffer.GetWidth(), FBackBuffer.GetHeight()));
    TCVBitmap* picture = FAttachedProc != nullptr ? FAttachedProc->GetCVBitmap() : nullptr;
    if (picture == nullptr) {
        Invalidate();
        return;
    }
    THistogram histogram{};
    FAttachedProc->GetHistogram(&histogram);
    const std::array<TChannel, 4> channels = Channels(GrayColor);
    uint32_t max = 0;
    for (const TChannel& c : channels)
        if (FHistogramKind.Contains(c.Kind))
            for (const THistogramItem& item : histogram)
                max = std::max(max, item.*c.Count);
    if (max == 0) {
        Invalidate();
        return;
    }

    TFont& font = *GetFont();
    const int32_t fontHeight = std::abs(font.GetHeight());
    int32_t w = GetWidth(), h = GetHeight(), left = 0, bar = 0;
    if (FCompBar) {
        bar = qm::TruncToInt32(fontHeight * 1.2);
        h -= bar + 2;
    }
    // The widest count that can occur: every pixel of the picture at one level.
    const std::string widest = IntToStr(int64_t{picture->GetWidth()} * picture->GetHeight());
    if (FLabels.Contains(hlVertical)) {
        const int32_t column = qm::TextExtent(font, widest).cx;
        qm::TextOut(canvas, font, 0, h / 2, IntToStr(max / 2));
        qm::TextOut(canvas, font, 0, 0, IntToStr(max));
        w -= column + 2;
        left += column + 2;
    }
    TCVCanvas smooth(&canvas, true, true);
    if (FLabels.Contains(hlHorizontal)) {
        const int32_t cy = qm::TextExtent(font, widest).cy;
        const int32_t y = h - fontHeight - 1;
        for (int32_t k = 0; k < 4; ++k)
            qm::TextOut(canvas, font, qm::RoundToInt32(k * 64 / 256.0 * w) + left, y, IntToStr(k * 64));
        qm::TextOut(canvas, font, left + w - qm::TextExtent(font, "255").cx, y, "255");
        h -= cy + 2;
        SetPen(canvas, font.GetColor());
        canvas.MoveTo(left - 1, 0);
        canvas.LineTo(left - 1, h);
        canvas.LineTo(left + w, h);
    }
    FHistogramXPos = GetLeft() + left;
    if (w <= 0) {
        Invalidate();
        return;
    }

    if (FCompBar) {
        const bool red = FHistogramKind.Contains(hkRed) || FHistogramKind.Contains(hkGray);
        const bool green = FHistogramKind.Contains(hkGreen) || FHistogramKind.Contains(hkGray);
        const bool blue = FHistogramKind.Contains(hkBlue) || FHistogramKind.Contains(hkGray);
        // Every row of the ramp is the same: the first is worked out, the others copy it.
        const int32_t top = std::max(FBackBuffer.GetHeight() - bar, 0);
        const int32_t columns = std::min(w, FBackBuffer.GetWidth() - left);
        if (top < FBackBuffer.GetHeight() && columns > 0) {
            uint8_t* first = FBackBuffer.ScanLine(top) + 3 * left;
            for (int32_t x = 0; x < columns; ++x) {
                const uint8_t v =
                    static_cast<uint8_t>(std::min(qm::RoundToInt32(x / static_cast<double>(w) * 256), 255));
                uint8_t* p = first + 3 * x;
                p[0] = blue ? v : 0;
                p[1] = green ? v : 0;
                p[2] = red ? v : 0;
            }
            for (int32_t y = top + 1; y < FBackBuffer.GetHeight(); ++y)
                std::copy_n(first, 3 * columns, FBackBuffer.ScanLine(y) + 3 * left);
        }
    }

    // Column x shows level trunc(x / w x 256): narrower plots skip levels, wider ones repeat them.
    const auto level = [w](int32_t x) { return qm::TruncToInt32(x / static_cast<double>(w) * 256); };
    for (const TChannel& c : channels) {
        if (!FHistogramKind.Contains(c.Kind))
            continue;
        if (FHistogramStyle == hsBars) {
            SetPen(canvas, c.Color);
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t count = histogram[level(x)].*c.Count;
                int32_t height = CountHeight(count, max, h);
                if (count != 0 && height == 0)
                    height = 1;
                canvas.MoveTo(left + x, h - 1);
                canvas.LineTo(left + x, h - 1 - height);
            }
        } else {
            smooth.GetPen()->SetTColor(c.Color);
            std::vector<TPoint> line;
            line.reserve(static_cast<size_t>(w) + 1);
            line.push_back({left, h - 1});
            for (int32_t x = 0; x < w; ++x)
                line.push_back({left + x, h - CountHeight(histogram[level(x)].*c.Count, max, h)});
            smooth.Polyline(line);
        }
    }
    Invalidate();
}

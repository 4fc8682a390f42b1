// Dialog backgrounds, font styles, session and mouse-button questions, and clipboard formats by name.
#include "render/interface_utils.h"

#include "core/base/numeric.h"
#include "platform/base/clipboard_formats.h"
#include "platform/base/exceptions.h"
#include "platform/gfx/clipboard.h"
#include "platform/gfx/logical_font.h"
#include "platform/gfx/system_metrics.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Grey levels from a bell curve over n points x_i = 2i/n - 1, scaled so that its top maps to Hi and 0 to Lo.
std::vector<double> BellCurve(int32_t n, double lo, double hi, double sigma)
{
    std::vector<double> v(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        const double x = 2.0 * i / n - 1.0;
        v[static_cast<size_t>(i)] =
            std::exp(-sigma * sigma * x * x / 2.0) / (sigma * std::sqrt(2.0 * std::numbers::pi));
    }
    const double top = v.empty() ? 1.0 : *std::max_element(v.begin(), v.end());
    for (double& c : v)
        c = c / top * (hi - lo) + lo;
    return v;
}

// The textures' own pseudo-random numbers, from a fixed start, so that a background has the same pixels every
// time: a 32-bit linear congruential generator, its state scaled into the range asked for.
class TTextureRandom
{
public:
    // A number in 0 .. Range - 1; 0 for an empty range.
    int32_t Next(int32_t range)
    {
        FState = FState * 1664525u + 1013904223u;
        return range <= 0 ? 0
                          : static_cast<int32_t>((static_cast<uint64_t>(FState) * static_cast<uint32_t>(range)) >> 32);
    }

private:
    uint32_t FState = 0x2F6B3A91u;
};

// Makes Bitmap an empty 24-bit bitmap of the size (negative extents give none); false when it cannot be had, the
// bitmap then as it was.
bool PrepareBackground(TBitmap& bitmap, int32_t width, int32_t height)
{
    try {
        bitmap.SetSize(0, 0);
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(std::max(width, 0), std::max(height, 0));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void SetGrey(uint8_t* row, int32_t x, int32_t grey)
{
    std::fill_n(row + 3 * static_cast<int64_t>(x), 3, static_cast<uint8_t>(grey));
}

} // namespace

void CVCreateOSXBackgroundPaper(TBitmap& Bitmap, int32_t width, int32_t height)
{
    if (!PrepareBackground(Bitmap, width, height))
        return;
    const std::vector<double> stripes = BellCurve(4, 130.0, 255.0, 0.5);
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        uint8_t* row = Bitmap.ScanLine(y);
        const int32_t grey = qm::TruncToInt32(stripes[static_cast<size_t>(y % 4)]);
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
            SetGrey(row, x, grey);
    }
}

void CVCreateOSXBackgroundMetal(TBitmap& Bitmap, int32_t width, int32_t height)
{
    if (!PrepareBackground(Bitmap, width, height))
        return;
    const int32_t w = Bitmap.GetWidth();
    const std::vector<double> base = BellCurve(w, 160.0, 208.0, 3.0);
    TTextureRandom random;
    // The brightness offset changes at random intervals of at least 100 pixels and carries on across rows.
    int32_t offset = 0;
    int64_t sinceChange = 0;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        uint8_t* row = Bitmap.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            ++sinceChange;
            if (random.Next(w) + 100 < sinceChange) {
                offset = random.Next(11);
                sinceChange = 0;
            }
            SetGrey(row, x, qm::TruncToInt32(base[static_cast<size_t>(x)]) + offset);
        }
    }
}

TFontStyles CVExtractStylesFromLogFont(const LOGFONTA* LogFont)
{
    return LogFont != nullptr ? qm::LogFontStyles(*LogFont) : TFontStyles{};
}

bool CVIsRemoteSession()
{
    return GetSystemMetrics(SM_REMOTESESSION) != 0;
}

bool CVIsLeftMouseButtonPressed()
{
    const int32_t primary = GetSystemMetrics(SM_SWAPBUTTON) == 0 ? VK_LBUTTON : VK_RBUTTON;
    return GetAsyncKeyState(primary) < 0;
}

std::unique_ptr<TStringList> CVEnumClipboardNames()
{
    auto names = std::make_unique<TStringList>();
    for (uint32_t format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        std::string name;
        if (GetClipboardFormatName(format, name))
            // The list carries the number in the object slot, as its readers expect.
            names->AddObject(name.substr(0, 512), reinterpret_cast<TObject*>(static_cast<uintptr_t>(format)));
    }
    return names;
}

uint32_t CVGetClipboardDataByName(const std::string& Name)
{
    const std::unique_ptr<TStringList> names = CVEnumClipboardNames();
    const int32_t index = names->IndexOf(Name);
    return index < 0 ? 0 : qm::CVClipboardFormatOf(names->GetObjects(index));
}

bool CVOpenClipboard()
{
    return qm::OpenClipboardWithRetries();
}

namespace qm {

uint32_t CVClipboardFormatOf(const TObject* Item)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Item));
}

} // namespace qm

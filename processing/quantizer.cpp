// The colour quantiser: palette choice, the exact-colour shortcut, the grey ramp and index lookup.
#include "processing/quantizer.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "processing/quantizer_source.h"

#include <algorithm>
#include <bit>
#include <vector>

constinit int32_t cvgColorReductionAlgorithm = -1;
constinit int32_t cvgColorReductionQuality = -1;

namespace qm {

// The distinct colours of a picture in the order first met, found again by hashing, so that both building
// the list and looking colours up cost the same for 2 colours as for 256.
class TExactColourList
{
public:
    explicit TExactColourList(int32_t Capacity)
        : FCapacity(Capacity), FSlots(std::bit_ceil(static_cast<size_t>(Capacity) * 2 + 2), -1)
    {
        FColours.reserve(static_cast<size_t>(Capacity));
    }

    // Lists Color unless it is listed already; false when that would take more than Capacity colours.
    bool Add(const TRGB& Color)
    {
        size_t slot = SlotOf(Color);
        if (FSlots[slot] >= 0)
            return true;
        if (static_cast<int32_t>(FColours.size()) == FCapacity)
            return false;
        FSlots[slot] = static_cast<int32_t>(FColours.size());
        FColours.push_back(Color);
        return true;
    }

    int32_t IndexOf(const TRGB& Color) const { return FSlots[SlotOf(Color)]; }

    const std::vector<TRGB>& Colours() const { return FColours; }

private:
    static uint32_t KeyOf(const TRGB& c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

    // The slot holding Color, or the empty slot where it would go (linear probing; never full).
    size_t SlotOf(const TRGB& Color) const
    {
        const size_t mask = FSlots.size() - 1;
        size_t slot = (KeyOf(Color) * 2654435761u) & mask;
        while (FSlots[slot] >= 0 && !EqualRGB(FColours[static_cast<size_t>(FSlots[slot])], Color))
            slot = (slot + 1) & mask;
        return slot;
    }

    int32_t FCapacity;
    std::vector<int32_t> FSlots;   // -1 empty, else a position in FColours
    std::vector<TRGB> FColours;
};

} // namespace qm

namespace {

constexpr int32_t kNeuralNetwork = 0;
constexpr int32_t kMedianCut = 1;
// Below this many colours the automatic choice takes the median cut.
constexpr int32_t kAutomaticNeuralFrom = 128;

int32_t ChosenMethod(int32_t NCol)
{
    switch (cvgColorReductionAlgorithm) {
    case -1:
        return NCol < kAutomaticNeuralFrom ? kMedianCut : kNeuralNetwork;
    case kMedianCut:
        return kMedianCut;
    default:
        return kNeuralNetwork;
    }
}

} // namespace

TCVQuantizer::TCVQuantizer(TCVBitmap& Bitmap, std::span<TRGB> ColorMap, int32_t NCol)
    : FBitmap(&Bitmap),
      FNCol(static_cast<int32_t>(std::clamp<int64_t>(NCol, 0, static_cast<int64_t>(ColorMap.size()))))
{
    FGrey = Bitmap.IsGrayScale();
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (FGrey || format != cv24RGB) {
        if (format == cv8p) {
            FOwnPalette = true;
            const int32_t n = std::min(FNCol, Bitmap.GetPaletteLen());
            for (int32_t i = 0; i < n; ++i)
                ColorMap[static_cast<size_t>(i)] = Bitmap.GetPalette(i);
        } else if (FGrey) {
            for (int32_t i = 0; i < FNCol; ++i) {
                const auto v = static_cast<uint8_t>(int64_t{256} * i / FNCol);
                ColorMap[static_cast<size_t>(i)] = TRGB{v, v, v};
            }
        }
        return;
    }
    if (TryExactColours(ColorMap) || FNCol < 1)
        return;
    const auto source = qm::MakeQuantizerSource(Bitmap);
    if (ChosenMethod(FNCol) == kMedianCut)
        FMedianCut = std::make_unique<TCVMedianCutState>(*source, ColorMap, FNCol);
    else
        FNeural = std::make_unique<qm::TCVNeuralQuantizer>(*source, ColorMap, cvgColorReductionQuality, FNCol);
}

TCVQuantizer::~TCVQuantizer() = default;

// Lists the picture's colours from the top row down; gives up as soon as there are more than NCol.
bool TCVQuantizer::TryExactColours(std::span<TRGB> ColorMap)
{
    auto list = std::make_unique<qm::TExactColourList>(FNCol);
    const int32_t width = FBitmap->GetWidth();
    for (int32_t y = 0; y < FBitmap->GetHeight(); ++y) {
        const auto* row = reinterpret_cast<const TRGB*>(FBitmap->GetScanLine(y));
        for (int32_t x = 0; x < width; ++x)
            if (!list->Add(row[x]))
                return false;
    }
    std::copy(list->Colours().begin(), list->Colours().end(), ColorMap.begin());
    FExact = std::move(list);
    return true;
}

int32_t TCVQuantizer::GetRGBIndex(const TRGB& Color) const
{
    if (FExact)
        return FExact->IndexOf(Color);
    // A cv8p picture's palette was copied, not ramped, so its colours are found in that palette below.
    if (FGrey && !FOwnPalette)
        return static_cast<int32_t>(int64_t{Color.r} * FNCol / 256);
    if (FNeural)
        return FNeural->Search(Color.b, Color.g, Color.r);
    if (FMedianCut)
        return FMedianCut->FindIndex(Color);
    if (FBitmap->GetPixelFormat() == cv8p) {
        const int32_t n = FBitmap->GetPaletteLen();
        for (int32_t i = 0; i < n; ++i) {
            if (EqualRGB(FBitmap->GetPalette(i), Color))
                return i;
        }
        return n;
    }
    return 0;
}

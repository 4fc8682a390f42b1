// The colour quantiser: palette choice, the exact-colour shortcut, the grey ramp and index lookup.
#include "processing/convert/quantizer.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "processing/convert/quantizer_source.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

constinit int32_t cvgColorReductionAlgorithm = -1;
constinit int32_t cvgColorReductionQuality = -1;

namespace qm {

namespace {

// A colour as one number, below 2^24.
uint32_t ColourKey(const TRGB& c)
{
    return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

} // namespace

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
    // The slot holding Color, or the empty slot where it would go (linear probing; never full).
    size_t SlotOf(const TRGB& Color) const
    {
        const size_t mask = FSlots.size() - 1;
        size_t slot = (ColourKey(Color) * 2654435761u) & mask;
        while (FSlots[slot] >= 0 && !EqualRGB(FColours[static_cast<size_t>(FSlots[slot])], Color))
            slot = (slot + 1) & mask;
        return slot;
    }

    int32_t FCapacity;
    std::vector<int32_t> FSlots; // -1 empty, else a position in FColours
    std::vector<TRGB> FColours;
};

// A palette's colours found again by hashing: the first entry of each colour, or the palette's length for a
// colour it does not hold, at the same cost for every colour.
class TPaletteIndex
{
public:
    explicit TPaletteIndex(TCVBitmap& Picture)
        : FLength(Picture.GetPaletteLen()),
          FSlots(std::bit_ceil(static_cast<size_t>(FLength) * 2 + 2), TSlot{kEmpty, 0})
    {
        for (int32_t i = 0; i < FLength; ++i) {
            const uint32_t key = ColourKey(Picture.GetPalette(i));
            TSlot& slot = FSlots[SlotOf(key)];
            if (slot.Key == kEmpty)
                slot = TSlot{key, i};
        }
    }

    int32_t IndexOf(const TRGB& Color) const
    {
        const TSlot& slot = FSlots[SlotOf(ColourKey(Color))];
        return slot.Key == kEmpty ? FLength : slot.Index;
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu; // no colour has this key
    struct TSlot
    {
        uint32_t Key;
        int32_t Index;
    };
    // The slot holding Key, or the empty slot where it would go (linear probing; never full).
    size_t SlotOf(uint32_t Key) const
    {
        const size_t mask = FSlots.size() - 1;
        size_t slot = (Key * 2654435761u) & mask;
        while (FSlots[slot].Key != kEmpty && FSlots[slot].Key != Key)
            slot = (slot + 1) & mask;
        return slot;
    }

    int32_t FLength;
    std::vector<TSlot> FSlots;
};

// A direct-mapped cache of colour -> index: each colour has one slot, and a colour that lands in a taken slot
// replaces its holder. Answers are whatever the search gave, so a cached index is the searched one.
class TColourIndexCache
{
public:
    // Slots for about one per pixel of a picture of Pixels, between 2^10 and 2^20 (8 MB).
    explicit TColourIndexCache(int64_t Pixels)
        : FBits(std::clamp(static_cast<int32_t>(std::bit_width(static_cast<uint64_t>(std::max<int64_t>(Pixels, 1)))),
                           10, 20)),
          FSlots(size_t{1} << FBits, TSlot{kEmpty, 0})
    {
    }

    template <typename TSearch>
    int32_t Find(const TRGB& Color, TSearch Search)
    {
        const uint32_t key = ColourKey(Color);
        TSlot& slot = FSlots[(key * 2654435761u) >> (32 - FBits)];
        if (slot.Key != key)
            slot = TSlot{key, Search()};
        return slot.Index;
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu; // no colour has this key
    struct TSlot
    {
        uint32_t Key;
        int32_t Index;
    };
    int32_t FBits;
    std::vector<TSlot> FSlots;
};

} // namespace qm

namespace {

constexpr int32_t kNeuralNetwork = 0;
constexpr int32_t kMedianCut = 1;
// Below this many colours the automatic choice takes the median cut.
constexpr int32_t kAutomaticNeuralFrom = 128;

// N grey levels spread evenly from black to white (a single level is black). White is always among them, and a
// picture that holds no more than N evenly spaced levels keeps every one of them.
uint8_t GreyLevel(int32_t I, int32_t N)
{
    return N < 2 ? 0 : static_cast<uint8_t>((255 * I + (N - 1) / 2) / (N - 1));
}

// The level of N nearest to V; the lower one of two at the same distance.
int32_t NearestGreyLevel(uint8_t V, int32_t N)
{
    if (N < 2)
        return 0;
    const int32_t guess = (V * (N - 1) + 127) / 255;
    int32_t best = guess;
    for (const int32_t i : {guess - 1, guess + 1})
        if (i >= 0 && i < N && std::abs(V - GreyLevel(i, N)) < std::abs(V - GreyLevel(best, N)))
            best = i;
    return best;
}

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

TCVQuantizer::TCVQuantizer(TCVBitmap& Bitmap, std::span<TRGB> ColorMap, int32_t NCol, TCVGreyPalette Grey)
    : FBitmap(&Bitmap), FNCol(static_cast<int32_t>(std::clamp<int64_t>(NCol, 0, static_cast<int64_t>(ColorMap.size()))))
{
    FGrey = Bitmap.IsGrayScale();
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (FGrey && format == cv24RGB && Grey == TCVGreyPalette::ExactFirst && TryExactColours(ColorMap))
        return;
    if (FGrey || format != cv24RGB) {
        if (format == cv8p) {
            FOwnPalette = true;
            FPaletteIndex = std::make_unique<qm::TPaletteIndex>(Bitmap);
            const int32_t n = std::min(FNCol, Bitmap.GetPaletteLen());
            for (int32_t i = 0; i < n; ++i)
                ColorMap[static_cast<size_t>(i)] = Bitmap.GetPalette(i);
        } else if (FGrey) {
            for (int32_t i = 0; i < FNCol; ++i) {
                const uint8_t v = GreyLevel(i, FNCol);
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

namespace {

// The picture's colours from the top row down, or null as soon as there are more than Limit. A 24-bit picture is
// read by its rows, any other through its pixels.
std::unique_ptr<qm::TExactColourList> ListExactColours(TCVBitmap& Bitmap, int32_t Limit)
{
    auto list = std::make_unique<qm::TExactColourList>(std::max(Limit, 0));
    const int32_t width = Bitmap.GetWidth();
    const bool rows = Bitmap.GetPixelFormat() == cv24RGB;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const auto* row = rows ? reinterpret_cast<const TRGB*>(Bitmap.GetScanLine(y)) : nullptr;
        for (int32_t x = 0; x < width; ++x)
            if (!list->Add(rows ? row[x] : Bitmap.GetPixels(x, y)))
                return nullptr;
    }
    return list;
}

} // namespace

std::optional<std::vector<TRGB>> CVDistinctColours(TCVBitmap& Bitmap, int32_t Limit)
{
    const std::unique_ptr<qm::TExactColourList> list = ListExactColours(Bitmap, Limit);
    if (!list)
        return std::nullopt;
    return list->Colours();
}

// Takes the picture's own colours as the palette when there are no more than NCol of them.
bool TCVQuantizer::TryExactColours(std::span<TRGB> ColorMap)
{
    std::unique_ptr<qm::TExactColourList> list = ListExactColours(*FBitmap, FNCol);
    if (!list)
        return false;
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
        return NearestGreyLevel(Color.r, FNCol);
    if (FNeural) {
        if (!FCache)
            FCache = std::make_unique<qm::TColourIndexCache>(int64_t{FBitmap->GetWidth()} * FBitmap->GetHeight());
        return FCache->Find(Color, [&] { return FNeural->Search(Color.b, Color.g, Color.r); });
    }
    if (FMedianCut)
        return FMedianCut->FindIndex(Color); // a table look-up already
    if (FPaletteIndex)
        return FPaletteIndex->IndexOf(Color);
    return 0;
}

// kFill noise removal for 1-bit pictures: cores of k x k windows are filled OFF or ON by table look-ups on their
// perimeter, in passes that alternate between the two fills.
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"
#include "processing/filters/morphology.h"
#include "processing/tone/tone.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint8_t kOffLevel = 0;
constexpr uint8_t kOnLevel = 255;
// Intervals that start fewer columns than this after the previous one's end continue it.
constexpr int32_t kIntervalGap = 5;

struct TOffset
{
    int32_t dx;
    int32_t dy;
};

// The perimeter of the k x k window round (0, 0): the top-left corner, the top row rightwards, the right column
// down, the bottom row leftwards and the left column up.
std::vector<TOffset> PerimeterOffsets(int32_t k)
{
    const int32_t lo = k % 2 == 1 ? -(k - 1) / 2 : -(k - 2) / 2;
    const int32_t hi = lo + k - 1;
    std::vector<TOffset> offsets;
    for (int32_t x = lo; x <= hi; ++x)
        offsets.push_back({x, lo});
    for (int32_t y = lo + 1; y <= hi; ++y)
        offsets.push_back({hi, y});
    for (int32_t x = hi - 1; x >= lo; --x)
        offsets.push_back({x, hi});
    for (int32_t y = hi - 1; y > lo; --y)
        offsets.push_back({lo, y});
    return offsets;
}

struct TInterval
{
    int32_t Start;
    int32_t End;
};

// One call's state: the level map, the thresholds, the phase, the tables and the first pass's intervals.
class TKFill
{
public:
    TKFill(TCVBitmap& Bitmap, bool Connectivity, bool StrictOffFill, int32_t MaxWindow)
        : FWidth(Bitmap.GetWidth()), FHeight(Bitmap.GetHeight()), FMaxWindow(MaxWindow)
    {
        for (int32_t k = 3; k <= MaxWindow; ++k) {
            const size_t size = size_t{1} << (4 * (k - 1));
            std::vector<uint8_t> offFill(size);
            std::vector<uint8_t> onFill(size);
            for (size_t p = 0; p < size; ++p) {
                offFill[p] = qm::KFillAllows(k, static_cast<uint32_t>(p), false, Connectivity, StrictOffFill);
                onFill[p] = qm::KFillAllows(k, static_cast<uint32_t>(p), true, Connectivity, StrictOffFill);
            }
            FOffFill.push_back(std::move(offFill));
            FOnFill.push_back(std::move(onFill));
            FPerimeters.push_back(PerimeterOffsets(k));
        }
        FLevels.resize(static_cast<size_t>(FWidth) * FHeight);
        FIntervals.resize(static_cast<size_t>(FHeight));
    }

    void Run(TCVBitmap& Bitmap, int32_t MaxIterations)
    {
        ReadLevels(Bitmap);
        std::vector<bool> changed{FirstPass()};
        FOnPhase = true;
        --FTOn;
        int32_t passes = 1;
        while (passes < MaxIterations && FTOff + 1 < FTOn) {
            if (passes >= 2 && !changed[passes - 1] && !changed[passes - 2])
                break;
            changed.push_back(LaterPass());
            ++passes;
            const bool passBeforeChanged = changed[passes - 2];
            if (FOnPhase)
                ++FTOff;
            else
                --FTOn;
            if (passBeforeChanged)
                FOnPhase = !FOnPhase;
        }
        WriteLevels(Bitmap);
    }

private:
    uint8_t& Level(int32_t x, int32_t y) { return FLevels[static_cast<size_t>(y) * FWidth + x]; }
    bool IsCore(uint8_t Level) const { return FOnPhase ? Level < FTOn : Level > FTOff; }
    bool IsOn(uint8_t Level) const { return FOnPhase ? Level > FTOn : Level >= FTOff; }

    void ReadLevels(TCVBitmap& Bitmap)
    {
        for (int32_t y = 0; y < FHeight; ++y) {
            const uint8_t* const row = Bitmap.GetRow(y);
            for (int32_t x = 0; x < FWidth; ++x) {
                const bool frame = x == 0 || y == 0 || x == FWidth - 1 || y == FHeight - 1;
                Level(x, y) = !frame && _GetPixelbw(row, static_cast<uint32_t>(x)) != 0 ? kOnLevel : kOffLevel;
            }
            Bitmap.FreeRow(y);
        }
    }

    void WriteLevels(TCVBitmap& Bitmap)
    {
        for (int32_t y = 1; y < FHeight - 1; ++y) {
            uint8_t* const row = Bitmap.GetRow(y);
            for (int32_t x = 1; x < FWidth - 1; ++x) {
                uint8_t& level = Level(x, y);
                if (level <= FTOff)
                    level = kOffLevel;
                else if (level >= FTOn)
                    level = kOnLevel;
                _SetPixelbw(row, x, level != kOffLevel);
            }
            Bitmap.FreeRow(y);
        }
    }

    // Core columns x - Before .. x + After (rows likewise) of window size k.
    static int32_t CoreAfter(int32_t k) { return k % 2 == 1 ? (k - 3) / 2 : (k - 2) / 2; }
    static int32_t CoreBefore(int32_t k) { return k % 2 == 1 ? (k - 3) / 2 : (k - 4) / 2; }

    bool CoreFits(int32_t x, int32_t y, int32_t k)
    {
        const int32_t before = CoreBefore(k);
        const int32_t after = CoreAfter(k);
        if (x - before < 1 || y - before < 1 || x + after > FWidth - 2 || y + after > FHeight - 2)
            return false;
        for (int32_t cy = y - before; cy <= y + after; ++cy)
            for (int32_t cx = x - before; cx <= x + after; ++cx)
                if (!IsCore(Level(cx, cy)))
                    return false;
        return true;
    }

    uint32_t Pattern(int32_t x, int32_t y, int32_t k)
    {
        uint32_t pattern = 0;
        const std::vector<TOffset>& perimeter = FPerimeters[static_cast<size_t>(k - 3)];
        for (size_t i = 0; i < perimeter.size(); ++i)
            if (IsOn(Level(x + perimeter[i].dx, y + perimeter[i].dy)))
                pattern |= uint32_t{1} << i;
        return pattern;
    }

    // The core test and fill at one pixel; true when a pixel changed.
    bool Visit(int32_t x, int32_t y)
    {
        if (!IsCore(Level(x, y)))
            return false;
        int32_t kmax = 3;
        for (int32_t k = 4; k <= FMaxWindow && CoreFits(x, y, k); ++k)
            kmax = k;
        for (int32_t k = kmax; k >= std::max(kmax - 1, 3); --k) {
            const std::vector<uint8_t>& table = (FOnPhase ? FOnFill : FOffFill)[static_cast<size_t>(k - 3)];
            if (table[Pattern(x, y, k)] != 0)
                return FillCore(x, y, k);
        }
        return false;
    }

    bool FillCore(int32_t x, int32_t y, int32_t k)
    {
        const uint8_t value = FOnPhase ? FTOn : FTOff;
        bool changed = false;
        for (int32_t cy = y - CoreBefore(k); cy <= y + CoreAfter(k); ++cy)
            for (int32_t cx = x - CoreBefore(k); cx <= x + CoreAfter(k); ++cx) {
                uint8_t& level = Level(cx, cy);
                if (IsCore(level)) {
                    level = value;
                    changed = true;
                }
            }
        return changed;
    }

    // The whole interior, recording each row's ON intervals as the scan meets them.
    bool FirstPass()
    {
        bool changed = false;
        for (int32_t y = 1; y < FHeight - 1; ++y) {
            std::vector<TInterval>& intervals = FIntervals[static_cast<size_t>(y)];
            bool previousOn = false;
            for (int32_t x = 1; x < FWidth - 1; ++x) {
                const bool on = Level(x, y) > FTOff;
                if (on && !previousOn && (intervals.empty() || x - intervals.back().End >= kIntervalGap))
                    intervals.push_back({x, x});
                if (on)
                    intervals.back().End = x;
                previousOn = on;
                changed = Visit(x, y) || changed;
            }
            if (!intervals.empty())
                intervals.back().End = FWidth - 1;
        }
        return changed;
    }

    // Only the neighbourhood of the recorded intervals, each column at most once per row.
    bool LaterPass()
    {
        bool changed = false;
        for (int32_t y = 1; y < FHeight - 1; ++y) {
            int32_t lastScanned = 0;
            for (const TInterval& interval : FIntervals[static_cast<size_t>(y)]) {
                const int32_t from = std::max(lastScanned + 1, interval.Start - FMaxWindow + 2);
                const int32_t to = std::min(FWidth - 2, interval.End + FMaxWindow - 2);
                for (int32_t x = from; x <= to; ++x)
                    changed = Visit(x, y) || changed;
                lastScanned = std::max(lastScanned, to);
            }
        }
        return changed;
    }

    int32_t FWidth;
    int32_t FHeight;
    int32_t FMaxWindow;
    uint8_t FTOff = 1;
    uint8_t FTOn = 254;
    bool FOnPhase = false;
    std::vector<uint8_t> FLevels;
    std::vector<std::vector<uint8_t>> FOffFill;
    std::vector<std::vector<uint8_t>> FOnFill;
    std::vector<std::vector<TOffset>> FPerimeters;
    std::vector<std::vector<TInterval>> FIntervals;
};

} // namespace

namespace qm {

bool KFillAllows(int32_t k, uint32_t Pattern, bool OnFill, bool Connectivity, bool StrictOffFill)
{
    const int32_t count = 4 * (k - 1);
    const auto on = [&](int32_t i) { return ((Pattern >> ((i + count) % count)) & 1u) != 0; };
    const auto isCorner = [&](int32_t i) { return i % (k - 1) == 0; };
    // ON groups: OFF-to-ON steps round the perimeter without its corners, plus corners ON between two OFFs.
    int32_t groups = 0;
    int32_t previous = count - 1; // the last non-corner position, compared with position 1
    for (int32_t i = 1; i < count; ++i) {
        if (isCorner(i))
            continue;
        if (!on(previous) && on(i))
            ++groups;
        previous = i;
    }
    int32_t corners = 0;
    for (int32_t i = 0; i < count; i += k - 1) {
        if (!on(i))
            continue;
        ++corners;
        if (!on(i - 1) && !on(i + 1))
            ++groups;
    }
    const int32_t ones = std::popcount(Pattern & ((uint32_t{1} << count) - 1));
    const int32_t n = OnFill ? ones : count - ones;
    const int32_t t = 3 * k - 4;
    if (Connectivity && groups > 1)
        return false;
    if (!OnFill && StrictOffFill)
        return n == count || (n == t && corners == 2);
    return n > t || (n == t && corners == 2);
}

} // namespace qm

void _kf_kfill(TCVBitmap& Bitmap, bool Connectivity, bool StrictOffFill, int32_t MaxIterations, int32_t MaxWindow,
               bool Invert)
{
    if (!kRemoveNoiseFormats.Contains(Bitmap.GetPixelFormat()) || Bitmap.GetWidth() < 3 || Bitmap.GetHeight() < 3)
        return;
    MaxWindow = std::max(MaxWindow, 3);
    if (MaxWindow > qm::kKFillLargestWindow)
        return; // its tables would not fit in memory
    // No memory for the tables or the level map raises std::bad_alloc before the picture changes.
    const auto kfill = std::make_unique<TKFill>(Bitmap, Connectivity, StrictOffFill, MaxWindow);
    if (Invert)
        _Negative1BitEx(Bitmap);
    try {
        // The passes write the picture only at their end: one stopped on the way leaves it as it was.
        kfill->Run(Bitmap, MaxIterations);
    } catch (...) {
        if (Invert)
            _Negative1BitEx(Bitmap); // the whole rows back, as they were inverted
        throw;
    }
    if (Invert)
        _Negative(Bitmap, 0, 0, Bitmap.GetWidth(), Bitmap.GetHeight(), {}, nullptr);
}

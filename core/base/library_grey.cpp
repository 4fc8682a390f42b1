// Rows of library greys, compiled for the baseline processor and, chosen at run time, for one with AVX2: the
// sums are integers, so both give the same bytes.
#include "core/base/library_grey.h"

#include "platform/base/cpu_features.h"

#include <algorithm>

namespace qm {
namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Converts rows of pixels to greys, each a weighted sum divided by 100. The constructor copies the
// global weights once and picks a sum type wide enough for them, and both row methods switch on
// that choice. The 16-bit and 32-bit paths go through a dispatcher that tests the processor per
// row call and runs one shared loop body, while the 64-bit path works pixel by pixel through the
// class's inline methods.
#define QM_GREY_AVX2 1
#endif

enum class TStore : uint8_t
{
    Wrap,  // the low byte
    Clamp, // held to 255 (unsigned sums are never below 0)
};

// Forced inline so that the loop is compiled for the instruction set of the wrapper that calls it.
// In and Out must not overlap, as __restrict promises.
template <typename Sum, TStore Store>
[[gnu::always_inline]] inline void GreysBody(const TRGB* __restrict In, uint8_t* __restrict Out, int32_t Count, Sum r,
                                             Sum g, Sum b)
{
    for (int32_t i = 0; i < Count; ++i) {
        const auto grey = static_cast<Sum>(static_cast<Sum>(In[i].r * r + In[i].g * g + In[i].b * b) / 100u);
        // A grey of 300 is stored as 44 by Wrap and as 255 by Clamp.
        Out[i] = static_cast<uint8_t>(Store == TStore::Wrap ? grey : std::min<Sum>(grey, 255));
    }
}

template <typename Sum, TStore Store>
void GreysBaseline(const TRGB* In, uint8_t* Out, int32_t Count, Sum r, Sum g, Sum b)
{
    GreysBody<Sum, Store>(In, Out, Count, r, g, b);
}

#if defined(QM_GREY_AVX2)
template <typename Sum, TStore Store>
[[gnu::target("avx2")]] void GreysAvx2(const TRGB* In, uint8_t* Out, int32_t Count, Sum r, Sum g, Sum b)
{
    GreysBody<Sum, Store>(In, Out, Count, r, g, b);
}
#endif

template <typename Sum, TStore Store>
void Greys(const TRGB* In, uint8_t* Out, int32_t Count, int32_t r, int32_t g, int32_t b)
{
#if defined(QM_GREY_AVX2)
    if (CpuHasAvx2())
        return GreysAvx2<Sum, Store>(In, Out, Count, static_cast<Sum>(r), static_cast<Sum>(g), static_cast<Sum>(b));
#endif
    GreysBaseline<Sum, Store>(In, Out, Count, static_cast<Sum>(r), static_cast<Sum>(g), static_cast<Sum>(b));
}

} // namespace

TGreyWeights::TSums TGreyWeights::SumsFor(int32_t r, int32_t g, int32_t b)
{
    // A negative weight can make the sum negative, which the unsigned types cannot hold.
    if (r < 0 || g < 0 || b < 0)
        return TSums::Bits64;
    // The largest sum is 255 * 257 = 65,535, exactly the uint16_t maximum. Adding in 64 bits keeps
    // large weights from overflowing this test.
    if (int64_t{r} + g + b <= 257)
        return TSums::Bits16;
    // At most 3 * 255 * 65,535 = 50,134,275, well inside 32 bits.
    return r <= 0xFFFF && g <= 0xFFFF && b <= 0xFFFF ? TSums::Bits32 : TSums::Bits64;
}

// FSums is declared after the weights, so they are already set when SumsFor reads them.
TGreyWeights::TGreyWeights()
    : FRed(gRedToGrayCoef), FGreen(gGreenToGrayCoef), FBlue(gBlueToGrayCoef), FSums(SumsFor(FRed, FGreen, FBlue))
{
}

void TGreyWeights::WrappedGreys(const TRGB* In, uint8_t* Out, int32_t Count) const
{
    switch (FSums) {
    case TSums::Bits16:
        return Greys<uint16_t, TStore::Wrap>(In, Out, Count, FRed, FGreen, FBlue);
    case TSums::Bits32:
        return Greys<uint32_t, TStore::Wrap>(In, Out, Count, FRed, FGreen, FBlue);
    case TSums::Bits64:
        for (int32_t i = 0; i < Count; ++i)
            Out[i] = static_cast<uint8_t>(Of(In[i]));
        return;
    }
}

void TGreyWeights::LevelGreys(const TRGB* In, uint8_t* Out, int32_t Count) const
{
    switch (FSums) {
    case TSums::Bits16:
        return Greys<uint16_t, TStore::Clamp>(In, Out, Count, FRed, FGreen, FBlue);
    case TSums::Bits32:
        return Greys<uint32_t, TStore::Clamp>(In, Out, Count, FRed, FGreen, FBlue);
    case TSums::Bits64:
        for (int32_t i = 0; i < Count; ++i)
            Out[i] = Level(In[i]);
        return;
    }
}

} // namespace qm

// The batch this file may be compiled in goes on after it.
#undef QM_GREY_AVX2

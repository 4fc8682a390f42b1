// The built-in CMYK profile, inflated on first use, and the CMYK profile pair behind the CMYK conversions.
#include "core/colour/cmyk_profile.h"

#include <zlib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "core/colour/icc.h"

constinit bool cvgUseCMYKProfile = false;

namespace {

// The built-in profile holds its transform towards sRGB and the sRGB profile its transform back.
struct TCMYKProfilePair
{
    TCVICC Cmyk;
    TCVICC Srgb;
};

// Made once under the lock and then only read: the conversions run the cached transforms, which change nothing.
constinit std::mutex gPairLock;
constinit std::atomic<TCMYKProfilePair*> gPair{nullptr};
// Set when the built-in profile was tried and could not be used.
constinit std::atomic<bool> gPairRefused{false};

std::unique_ptr<TCMYKProfilePair> MakePair()
{
    const std::vector<uint8_t> bytes = qm::InflateCMYKProfile();
    auto pair = std::make_unique<TCMYKProfilePair>();
    pair->Cmyk.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!pair->Cmyk.IsValid())
        return nullptr;
    pair->Srgb.Assign_sRGBProfile();
    // One black pixel each way builds the two transforms the conversions use.
    const TCMYK black{0, 0, 0, 0};
    TRGB rgb{};
    TCMYK back{};
    if (!pair->Cmyk.Transform(&pair->Srgb, cvcmsCMYK, cvcmsBGR, 0, 0, &black, &rgb, 1) ||
        !pair->Srgb.Transform(&pair->Cmyk, cvcmsBGR, cvcmsCMYK, 0, 0, &rgb, &back, 1))
        return nullptr;
    return pair;
}

const TCMYKProfilePair* PreparedPair()
{
    if (const TCMYKProfilePair* pair = gPair.load(std::memory_order_acquire))
        return pair;
    if (gPairRefused.load(std::memory_order_acquire))
        return nullptr;
    const std::lock_guard lock(gPairLock);
    if (const TCMYKProfilePair* pair = gPair.load(std::memory_order_acquire))
        return pair;
    if (gPairRefused.load(std::memory_order_acquire))
        return nullptr;
    try {
        std::unique_ptr<TCMYKProfilePair> pair = MakePair();
        if (!pair) {
            gPairRefused.store(true, std::memory_order_release);
            return nullptr;
        }
        gPair.store(pair.get(), std::memory_order_release);
        return pair.release();
    } catch (const std::bad_alloc&) {
        return nullptr; // no memory now: the next conversion tries again
    }
}

} // namespace

bool CVPrepareCMYKProfile()
{
    return PreparedPair() != nullptr;
}

namespace qm {

std::vector<uint8_t> InflateCMYKProfile()
{
    std::vector<uint8_t> bytes(static_cast<size_t>(kCMYKProfileInflatedSize));
    uLongf size = static_cast<uLongf>(bytes.size());
    if (uncompress(bytes.data(), &size, CVCMYKPROFILE.data(), static_cast<uLong>(CVCMYKPROFILE.size())) != Z_OK ||
        size != bytes.size())
        return {};
    return bytes;
}

void FreeCMYKProfilePair()
{
    const std::lock_guard lock(gPairLock);
    delete gPair.exchange(nullptr, std::memory_order_acq_rel);
    gPairRefused.store(false, std::memory_order_release);
}

bool ProfileCMYKToRGB(const TCMYK& cmyk, TRGB& rgb)
{
    const TCMYKProfilePair* pair = cvgUseCMYKProfile ? PreparedPair() : nullptr;
    return pair != nullptr && pair->Cmyk.TransformCached(&cmyk, &rgb, 1);
}

bool ProfileRGBToCMYK(const TRGB& rgb, TCMYK& cmyk)
{
    const TCMYKProfilePair* pair = cvgUseCMYKProfile ? PreparedPair() : nullptr;
    return pair != nullptr && pair->Srgb.TransformCached(&rgb, &cmyk, 1);
}

} // namespace qm

// The built-in CMYK profile and the CMYK profile pair through which the CMYK conversions run when enabled.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/base/defs.h"

// The built-in CMYK colour profile as a zlib stream: an ICC output profile, colour space CMYK, connection space
// Lab (made by tools/make_cmyk_profile.cpp).
extern constinit const std::span<const uint8_t> CVCMYKPROFILE;

// Whether CVCMYK2RGB and CVRGB2CMYK go through the CMYK profile pair. The I/O unit's start-up turns it on;
// before that the plain formulas run. Changed, like the I/O unit's other switches, while no work runs.
extern constinit bool cvgUseCMYKProfile;

// Makes the CMYK profile pair ready on its first call: the built-in profile and the sRGB profile, each holding
// its transform towards the other. True when the pair is usable. A profile that cannot be used is not tried
// again until the pair is freed. Safe when several threads ask at once: the pair is made once.
bool CVPrepareCMYKProfile();

namespace qm {

// Bytes of the built-in profile once inflated.
extern constinit const int32_t kCMYKProfileInflatedSize;

// The built-in profile inflated; empty when the stream does not inflate to its stated size.
std::vector<uint8_t> InflateCMYKProfile();

// Frees the pair (the I/O unit's shut-down); the next conversion with the profile switch on makes it again. Not
// while a conversion runs.
void FreeCMYKProfilePair();

// The profile paths of CVCMYK2RGB and CVRGB2CMYK: the pair's transform, in 16-bit words, with 8-bit values
// widened by 257 and narrowed to their high byte. False, leaving the result alone, when the switch is off or
// the pair is not usable.
bool ProfileCMYKToRGB(const TCMYK& cmyk, TRGB& rgb);
bool ProfileRGBToCMYK(const TRGB& rgb, TCMYK& cmyk);

} // namespace qm

// Little CMS references for the colour-management tests: profiles made by Little CMS, run layouts in its own
// 16-bit formats, and what its transforms make of a run with the holders' intent and flags.
#pragma once

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/bitmap/bitmap.h"
#include "core/colour/cmyk_profile.h"
#include "core/colour/icc.h"

namespace qm::test {

// Little CMS objects the tests make for their references.
struct LcmsProfileCloser
{
    void operator()(void* p) const { cmsCloseProfile(p); }
};
struct LcmsTransformDeleter
{
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using LcmsProfile = std::unique_ptr<void, LcmsProfileCloser>;
using LcmsTransform = std::unique_ptr<void, LcmsTransformDeleter>;

inline std::vector<uint8_t> SaveLcms(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

// The reference sRGB profile: Little CMS's own, marked version 2 as the holder marks it.
inline LcmsProfile LcmsSrgb()
{
    LcmsProfile srgb(cmsCreate_sRGBProfile());
    cmsSetProfileVersion(srgb.get(), 2.1);
    return srgb;
}

inline LcmsProfile LcmsGrey()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    LcmsProfile grey(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
    cmsFreeToneCurve(gamma);
    return grey;
}

// An RGB profile with sRGB's primaries and linear channels: the same colour space, different numbers.
inline LcmsProfile LcmsLinearRgb()
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    LcmsProfile rgb(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(linear);
    return rgb;
}

inline LcmsProfile LcmsLab()
{
    return LcmsProfile(cmsCreateLab4Profile(nullptr));
}

// A profile as a holder sees it: saved and opened again (a saved profile may store its curves as tables).
template <LcmsProfile (*Make)()>
inline LcmsProfile Stored()
{
    const LcmsProfile made = Make();
    const std::vector<uint8_t> bytes = SaveLcms(made.get());
    return LcmsProfile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

inline void Load(TCVICC& holder, const std::vector<uint8_t>& bytes)
{
    holder.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

inline void Load(TCVICC& holder, cmsHPROFILE profile)
{
    Load(holder, SaveLcms(profile));
}

// Sets the CMYK conversions' profile switch for a test and restores it after, freeing the profile pair on both
// sides, so that every test starts from nothing.
struct ProfileSwitch
{
    explicit ProfileSwitch(bool on) : Saved(cvgUseCMYKProfile)
    {
        qm::FreeCMYKProfilePair();
        cvgUseCMYKProfile = on;
    }
    ~ProfileSwitch()
    {
        cvgUseCMYKProfile = Saved;
        qm::FreeCMYKProfilePair();
    }
    ProfileSwitch(const ProfileSwitch&) = delete;
    ProfileSwitch& operator=(const ProfileSwitch&) = delete;
    bool Saved;
};

inline std::vector<uint8_t> BuiltInCMYK()
{
    return qm::InflateCMYKProfile();
}

// One colour space of a run, in Little CMS's own 16-bit layouts: how the test widens a run's bytes and
// narrows the results (an 8-bit value v is v * 257 on the way in and the high byte of its word on the way out).
struct RunLayout
{
    int32_t Code;
    cmsUInt32Number Format;
    std::vector<uint16_t> (*In)(const std::vector<uint8_t>& run);
    std::vector<uint8_t> (*Out)(const std::vector<uint16_t>& words);
};

inline std::vector<uint16_t> Widened(const std::vector<uint8_t>& run)
{
    std::vector<uint16_t> words;
    for (uint8_t v : run)
        words.push_back(static_cast<uint16_t>(v * 257));
    return words;
}

inline std::vector<uint8_t> HighBytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> run;
    for (uint16_t w : words)
        run.push_back(static_cast<uint8_t>(w >> 8));
    return run;
}

inline std::vector<uint16_t> InvertedWidened(const std::vector<uint8_t>& run)
{
    std::vector<uint16_t> words;
    for (uint8_t v : run)
        words.push_back(static_cast<uint16_t>((255 - v) * 257));
    return words;
}

inline std::vector<uint8_t> InvertedHighBytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> run;
    for (uint16_t w : words)
        run.push_back(static_cast<uint8_t>(255 - (w >> 8)));
    return run;
}

// TCIELab bytes: l, then a and b as signed bytes; Little CMS's 16-bit Lab puts a* = 0 at 128 * 257.
inline std::vector<uint16_t> LabWidened(const std::vector<uint8_t>& run)
{
    std::vector<uint16_t> words;
    for (size_t i = 0; i < run.size(); ++i)
        words.push_back(static_cast<uint16_t>(i % 3 == 0 ? run[i] * 257 : (static_cast<int8_t>(run[i]) + 128) * 257));
    return words;
}

inline std::vector<uint8_t> LabHighBytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> run;
    for (size_t i = 0; i < words.size(); ++i)
        run.push_back(static_cast<uint8_t>(i % 3 == 0 ? words[i] >> 8 : static_cast<int8_t>((words[i] >> 8) - 128)));
    return run;
}

inline std::vector<uint16_t> Words(const std::vector<uint8_t>& run)
{
    std::vector<uint16_t> words(run.size() / 2);
    std::memcpy(words.data(), run.data(), words.size() * 2);
    return words;
}

inline std::vector<uint8_t> WordBytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> run(words.size() * 2);
    std::memcpy(run.data(), words.data(), run.size());
    return run;
}

inline const RunLayout kBGR{cvcmsBGR, TYPE_BGR_16, Widened, HighBytes};
inline const RunLayout kRGB{cvcmsRGB, TYPE_RGB_16, Widened, HighBytes};
inline const RunLayout kCMYK{cvcmsCMYK, TYPE_CMYK_16, InvertedWidened, InvertedHighBytes};
inline const RunLayout kGrey{cvcmsGray8, TYPE_GRAY_16, Widened, HighBytes};
inline const RunLayout kLab{cvcmsCIELab, TYPE_Lab_16, LabWidened, LabHighBytes};
inline const RunLayout kRGB48{cvcmsRGB48, TYPE_RGB_16, Words, WordBytes};
inline const RunLayout kRGB48SE{cvcmsRGB48_SE, TYPE_RGB_16_SE, Words, WordBytes};

// What Little CMS makes of a run with the holder's intent and flags.
inline std::vector<uint8_t> Reference(cmsHPROFILE from, const RunLayout& in, cmsHPROFILE to, const RunLayout& out,
                                      const std::vector<uint8_t>& run, int32_t pixels)
{
    const LcmsTransform transform(cmsCreateTransform(from, in.Format, to, out.Format, INTENT_PERCEPTUAL,
                                                     cmsFLAGS_NOCACHE | cmsFLAGS_HIGHRESPRECALC));
    EXPECT_TRUE(transform);
    const std::vector<uint16_t> words = in.In(run);
    std::vector<uint16_t> result(static_cast<size_t>(pixels) * T_CHANNELS(out.Format));
    cmsDoTransform(transform.get(), words.data(), result.data(), static_cast<cmsUInt32Number>(pixels));
    return out.Out(result);
}

// A run of bytes spread over 0..255 in no simple order: pixels times bytes of them.
inline std::vector<uint8_t> Ramp(int32_t pixels, int32_t bytes)
{
    std::vector<uint8_t> run(static_cast<size_t>(pixels * bytes));
    for (size_t i = 0; i < run.size(); ++i)
        run[i] = static_cast<uint8_t>((i * 37 + i / 7 * 11) & 0xFF);
    return run;
}

// The built-in CMYK profile as Little CMS opens it.
inline LcmsProfile LcmsCMYK()
{
    const std::vector<uint8_t> bytes = BuiltInCMYK();
    return LcmsProfile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

// A picture whose rows differ, filled with the ramp.
inline std::unique_ptr<TCVBitmap> Picture(int32_t width, int32_t height, TCVPixelFormat format)
{
    auto picture = std::make_unique<TCVBitmap>(width, height, format);
    const int32_t bytes = CVPixelFormatBitCount[format] / 8;
    const std::vector<uint8_t> ramp = Ramp(width * height, bytes);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(picture->GetScanLine(y), ramp.data() + static_cast<size_t>(y) * width * bytes,
                    static_cast<size_t>(width) * bytes);
    return picture;
}

// A picture's pixel bytes, row after row, without the rows' padding.
inline std::vector<uint8_t> Pixels(TCVBitmap& picture)
{
    const auto bytes = static_cast<size_t>(picture.GetWidth()) * (picture.GetBitCount() / 8);
    std::vector<uint8_t> all;
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        const uint8_t* row = picture.GetScanLine(y);
        all.insert(all.end(), row, row + bytes);
    }
    return all;
}

} // namespace qm::test

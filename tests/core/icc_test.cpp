// Colour management: profile holders, their texts and streams, the transform cache, run and picture conversions
// checked against Little CMS's own transforms, and the built-in CMYK profile behind the CMYK conversions.
#include "core/icc.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/bitmap.h"
#include "core/cmyk.h"
#include "core/cmyk_profile.h"
#include "core/colour_space.h"
#include "core/streams.h"
#include "platform/base/exceptions.h"
#include "support/scratch_folder.h"

namespace {

// Little CMS objects the tests make for their references.
struct LcmsProfileCloser
{
    // Little CMS handles are plain void pointers, so the deleter type is what tells a profile from
    // a transform. unique_ptr skips the deleter for a null handle.
    void operator()(void* p) const { cmsCloseProfile(p); }
};
// A type apart from LcmsProfileCloser, so that a transform handle cannot be moved into a profile
// owner and end in cmsCloseProfile.
struct LcmsTransformDeleter
{
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using LcmsProfile = std::unique_ptr<void, LcmsProfileCloser>;
using LcmsTransform = std::unique_ptr<void, LcmsTransformDeleter>;

// Serialises a profile into memory in two passes, since its length is not known until Little CMS
// has laid it out.
std::vector<uint8_t> SaveLcms(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    // With a null buffer the call writes no profile and only fills in size, which the second call
    // needs as the buffer's capacity.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

// The reference sRGB profile: Little CMS's own, marked version 2 as the holder marks it.
LcmsProfile LcmsSrgb()
{
    LcmsProfile srgb(cmsCreate_sRGBProfile());
    cmsSetProfileVersion(srgb.get(), 2.1);
    return srgb;
}

// A single-channel profile with a D50 white and a 2.2 gamma, for the grey runs and pictures.
LcmsProfile LcmsGrey()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    LcmsProfile grey(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
    // The profile took its own copy of the curve when it was made, so the curve is freed here and
    // the profile stays usable.
    cmsFreeToneCurve(gamma);
    return grey;
}

// An RGB profile with sRGB's primaries and linear channels: the same colour space, different numbers.
LcmsProfile LcmsLinearRgb()
{
    cmsCIExyY white;
    // The white point is worked out from a temperature in kelvin; 6504 K gives the D65 white that
    // sRGB uses.
    cmsWhitePointFromTemp(&white, 6504);
    // Chromaticity x and y of red, green and blue; the third number of each is the luminance Y.
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    // One curve serves the three channels, so it is freed once below and not once for each array
    // element.
    cmsToneCurve* curves[3] = {linear, linear, linear};
    LcmsProfile rgb(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(linear);
    return rgb;
}

// A version 4 Lab profile; a null white point makes Little CMS use D50.
LcmsProfile LcmsLab()
{
    return LcmsProfile(cmsCreateLab4Profile(nullptr));
}

// A profile as a holder sees it: saved and opened again (a saved profile may store its curves as tables).
template <LcmsProfile (*Make)()>
LcmsProfile Stored()
{
    const LcmsProfile made = Make();
    const std::vector<uint8_t> bytes = SaveLcms(made.get());
    // Opening from memory copies the block, so the profile outlives the local bytes that are
    // destroyed on return.
    return LcmsProfile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

// Goes through LoadFromBuffer, whose length is a signed 32-bit number, so the size is narrowed
// here. Bytes that are no profile may be passed too: the holder keeps them and reports itself not
// valid.
void Load(TCVICC& holder, const std::vector<uint8_t>& bytes)
{
    holder.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Hands the holder the profile's saved bytes and not the Little CMS handle, so the caller keeps
// ownership and may close the handle afterwards.
void Load(TCVICC& holder, cmsHPROFILE profile)
{
    Load(holder, SaveLcms(profile));
}

// The library's own CMYK profile, unpacked afresh on each call. Tests use it wherever they need a
// real profile whose bytes and texts the holder keeps.
std::vector<uint8_t> BuiltInCMYK()
{
    return qm::InflateCMYKProfile();
}

// One colour space of a run, in Little CMS's own 16-bit layouts: how the test widens a run's bytes and
// narrows the results (an 8-bit value v is v * 257 on the way in and the high byte of its word on the way out).
struct RunLayout
{
    // The colour space code handed to TCVICC::Transform; Format below must describe the same
    // channel order to Little CMS, or the two sides compare different things.
    int32_t Code;
    cmsUInt32Number Format;
    // Turns the run's bytes into the words Format expects, one word per channel.
    std::vector<uint16_t> (*In)(const std::vector<uint8_t>& run);
    // The way back, from Little CMS's words to the bytes the holder is expected to write.
    std::vector<uint8_t> (*Out)(const std::vector<uint16_t>& words);
};

// Multiplying by 257 repeats the byte in both halves of the word: 0 stays 0, 128 becomes 0x8080
// and 255 becomes 0xFFFF, so the full range is covered.
std::vector<uint16_t> Widened(const std::vector<uint8_t>& run)
{
    std::vector<uint16_t> words;
    for (uint8_t v : run)
        words.push_back(static_cast<uint16_t>(v * 257));
    return words;
}

// Undoes Widened by cutting off the low byte without rounding, so 0x80FF gives 0x80. The holder's
// output is compared for equality, so rounding here would shift some expected values by one.
std::vector<uint8_t> HighBytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> run;
    for (uint16_t w : words)
        run.push_back(static_cast<uint8_t>(w >> 8));
    return run;
}

// CMYK runs hold ink inverted: byte 255 is no ink and becomes word 0, byte 0 is a solid and
// becomes 65535, the sense in which TYPE_CMYK_16 reads ink.
std::vector<uint16_t> InvertedWidened(const std::vector<uint8_t>& run)
{
    std::vector<uint16_t> words;
    for (uint8_t v : run)
        words.push_back(static_cast<uint16_t>((255 - v) * 257));
    return words;
}

// Inverts after taking the high byte, mirroring InvertedWidened: word 0 gives 255, no ink, and
// 0xFFFF gives 0, a solid.
std::vector<uint8_t> InvertedHighBytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> run;
    for (uint16_t w : words)
        run.push_back(static_cast<uint8_t>(255 - (w >> 8)));
    return run;
}

// TCIELab bytes: l, then a and b as signed bytes; Little CMS's 16-bit Lab puts a* = 0 at 128 * 257.
std::vector<uint16_t> LabWidened(const std::vector<uint8_t>& run)
{
    // The position modulo three tells l from a and b, so a run must start on a pixel. For a = -30,
    // stored as byte 226, the word is (-30 + 128) * 257 = 25186.
    std::vector<uint16_t> words;
    for (size_t i = 0; i < run.size(); ++i)
        words.push_back(static_cast<uint16_t>(i % 3 == 0 ? run[i] * 257 : (static_cast<int8_t>(run[i]) + 128) * 257));
    return words;
}

// Reverses LabWidened: the word 25186 has the high byte 98, and 98 - 128 = -30 is stored again as
// byte 226. The l byte is taken as it is.
std::vector<uint8_t> LabHighBytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> run;
    for (size_t i = 0; i < words.size(); ++i)
        run.push_back(static_cast<uint8_t>(i % 3 == 0 ? words[i] >> 8 : static_cast<int8_t>((words[i] >> 8) - 128)));
    return run;
}

// Regroups the bytes in pairs without changing their order. Copying with memcpy avoids reading
// 16-bit values through a byte pointer.
std::vector<uint16_t> Words(const std::vector<uint8_t>& run)
{
    std::vector<uint16_t> words(run.size() / 2);
    std::memcpy(words.data(), run.data(), words.size() * 2);
    return words;
}

// The inverse of Words; the two together leave every bit of a 48-bit run as it was, so no
// precision is lost in the comparison.
std::vector<uint8_t> WordBytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> run(words.size() * 2);
    std::memcpy(run.data(), words.data(), run.size());
    return run;
}

const RunLayout kBGR{cvcmsBGR, TYPE_BGR_16, Widened, HighBytes};
const RunLayout kRGB{cvcmsRGB, TYPE_RGB_16, Widened, HighBytes};
// The layout with the inverting helpers, because the format constant itself describes plain ink.
const RunLayout kCMYK{cvcmsCMYK, TYPE_CMYK_16, InvertedWidened, InvertedHighBytes};
const RunLayout kGrey{cvcmsGray8, TYPE_GRAY_16, Widened, HighBytes};
const RunLayout kLab{cvcmsCIELab, TYPE_Lab_16, LabWidened, LabHighBytes};
const RunLayout kRGB48{cvcmsRGB48, TYPE_RGB_16, Words, WordBytes};
// Uses the same untouched words as kRGB48; the byte swap is left to Little CMS through the _SE
// format, on input and on output.
const RunLayout kRGB48SE{cvcmsRGB48_SE, TYPE_RGB_16_SE, Words, WordBytes};

// What Little CMS makes of a run with the holder's intent and flags.
std::vector<uint8_t> Reference(cmsHPROFILE from, const RunLayout& in, cmsHPROFILE to, const RunLayout& out,
                               const std::vector<uint8_t>& run, int32_t pixels)
{
    // Intent and flags must match the holder's, since the tests compare byte for byte: another
    // intent or a coarser precalculated table would give slightly different numbers.
    const LcmsTransform transform(cmsCreateTransform(from, in.Format, to, out.Format, INTENT_PERCEPTUAL,
                                                     cmsFLAGS_NOCACHE | cmsFLAGS_HIGHRESPRECALC));
    EXPECT_TRUE(transform);
    const std::vector<uint16_t> words = in.In(run);
    // Sized in words, not bytes: 50 CMYK pixels need 50 * 4 = 200 words, with the channel count
    // read out of the format constant.
    std::vector<uint16_t> result(static_cast<size_t>(pixels) * T_CHANNELS(out.Format));
    cmsDoTransform(transform.get(), words.data(), result.data(), static_cast<cmsUInt32Number>(pixels));
    return out.Out(result);
}

// A run of every byte pattern a few levels apart, Count pixels of Bytes each.
std::vector<uint8_t> Ramp(int32_t pixels, int32_t bytes)
{
    std::vector<uint8_t> run(static_cast<size_t>(pixels * bytes));
    // The step of 37 is odd and so runs through the byte values, and the extra 11 after every
    // seventh byte breaks the regular pattern. Byte 7 is (7 * 37 + 1 * 11) & 0xFF = 270 & 0xFF =
    // 14.
    for (size_t i = 0; i < run.size(); ++i)
        run[i] = static_cast<uint8_t>((i * 37 + i / 7 * 11) & 0xFF);
    return run;
}

// --- Profile texts ---------------------------------------------------------------------------------------------

struct Tag
{
    // Four characters, copied without their terminating zero.
    const char* Signature;
    // Signed, as is Size, so that a case can store a negative number in the table.
    int32_t Offset;
    int32_t Size;
};

// Writes four bytes from position at, which must already exist in the vector. The value is made
// unsigned first, so -1 is shifted out cleanly as FF FF FF FF.
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    bytes[at] = uint8_t(u >> 24);
    bytes[at + 1] = uint8_t(u >> 16);
    bytes[at + 2] = uint8_t(u >> 8);
    bytes[at + 3] = uint8_t(u);
}

// A header of zeros, the tag table, then Tail; offsets count from the start of the profile.
std::vector<uint8_t> ProfileWithTags(int32_t count, const std::vector<Tag>& tags, const std::string& tail)
{
    // 128 header bytes, four for the count, twelve for each entry. The tail therefore starts at
    // 144 with one tag and at 156 with two, and the offsets in the tests depend on that.
    std::vector<uint8_t> bytes(132 + 12 * tags.size());
    // The stored count is independent of the number of entries given, which lets a case promise
    // more entries than it has or a negative number.
    PutBigEndian(bytes, 128, count);
    for (size_t i = 0; i < tags.size(); ++i) {
        // Each entry is a signature, an offset and a size of four bytes each; the first entry
        // fills 132 to 143.
        std::memcpy(&bytes[132 + 12 * i], tags[i].Signature, 4);
        PutBigEndian(bytes, 136 + 12 * i, tags[i].Offset);
        PutBigEndian(bytes, 140 + 12 * i, tags[i].Size);
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Reads both texts from a real profile, where the tests after it use hand-made tag tables.
TEST(ICCTexts, BuiltInProfileCarriesItsNoticeAndDescription)
{
    TCVICC cmyk;
    Load(cmyk, BuiltInCMYK());
    // The tables below do not open as profiles, so this test is the one that has texts and an open
    // profile together.
    EXPECT_TRUE(cmyk.IsValid());
    EXPECT_EQ(cmyk.GetDescriptionText(), "Quillmere press CMYK");
    EXPECT_EQ(cmyk.GetNoticeText(), "Public domain: made from a simple ink model");
}

// Feeds the text scan hand-made tables whose counts, offsets and sizes lie. What is expected is
// either the text or an empty string, with the bytes kept in both cases.
TEST(ICCTexts, EveryReadStaysInsideTheProfile)
{
    // Tables of two entries: the texts' tags start at 156 (copyright), 171 (description) and 189 (copyright).
    const std::string body = std::string("text\0\0\0\0Notice\0", 15) +
                             std::string("desc\0\0\0\0\0\0\0\x05Title\0", 18) +
                             std::string("text\0\0\0\0Second\0", 15);
    // The string lengths above are given explicitly because the literals contain zeros, at which a
    // plain constructor would stop.
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Notice;
        const char* Description;
    };
    // Just the header: the count would be at bytes 128 to 131, so there is nothing to scan.
    std::vector<uint8_t> exactly128(128, 0);
    // In "text starts at the end" the profile has 144 + 10 = 154 bytes, but the text would begin
    // at 150 + 8 = 158. In "text without its zero" the tag itself fits, and its text from 152 runs
    // to the last byte, 163, with no zero. The long tag ends at 171 + 1000 = 1171 of 1204 bytes,
    // so its length and not its position gets it skipped.
    const Case cases[] = {
        {"both texts", ProfileWithTags(2, {{"cprt", 156, 15}, {"desc", 171, 18}}, body), "Notice", "Title"},
        {"128 bytes", exactly128, "", ""},
        {"count 1001", ProfileWithTags(1001, {{"cprt", 156, 15}, {"desc", 171, 18}}, body), "", ""},
        {"negative count", ProfileWithTags(-1, {{"cprt", 156, 15}}, body), "", ""},
        // The count promises more entries than the bytes hold: the scan ends at the last whole entry.
        {"table past the end", ProfileWithTags(900, {{"cprt", 156, 15}, {"desc", 171, 18}}, body), "Notice", "Title"},
        // A negative or too large offset or size ends the scan; tags before it keep their text.
        {"negative offset", ProfileWithTags(2, {{"cprt", 156, 15}, {"desc", -4, 18}}, body), "Notice", ""},
        {"offset past the end", ProfileWithTags(2, {{"desc", 100000, 18}, {"cprt", 156, 15}}, body), "", ""},
        {"size past the end", ProfileWithTags(2, {{"desc", 171, 100000}, {"cprt", 156, 15}}, body), "", ""},
        // A tag of 1000 bytes or more is skipped, and the scan goes on.
        {"long tag skipped", ProfileWithTags(2, {{"desc", 171, 1000}, {"cprt", 156, 15}}, body + std::string(1000, ' ')),
         "Notice", ""},
        // The text's start or its terminating zero would lie beyond the profile.
        {"text starts at the end", ProfileWithTags(1, {{"cprt", 150, 4}}, "abcdefghij"), "", ""},
        {"text without its zero", ProfileWithTags(1, {{"cprt", 144, 8}}, "xxxxxxxxunterminated"), "", ""},
        // A later tag of the same signature replaces the text.
        {"later tag wins", ProfileWithTags(2, {{"cprt", 156, 15}, {"cprt", 189, 15}}, body), "Second", ""},
    };
    for (const Case& c : cases) {
        TCVICC holder;
        Load(holder, c.Bytes);
        EXPECT_EQ(holder.GetNoticeText(), c.Notice) << c.Name;
        EXPECT_EQ(holder.GetDescriptionText(), c.Description) << c.Name;
        // A header of zeros is not a profile Little CMS opens, so the texts must come from the
        // bytes themselves and not depend on an open profile.
        EXPECT_FALSE(holder.IsValid()) << c.Name;
        EXPECT_EQ(holder.GetProfileSize(), static_cast<int32_t>(c.Bytes.size())) << c.Name;
    }
}

// Pins the limit on the text's own length from both sides: 1000 characters give an empty text, 999
// are taken whole.
TEST(ICCTexts, TextOfAThousandCharactersIsNotTaken)
{
    const std::string longText(1000, 'x');
    // The tag's size says 20 so that the separate limit on tag sizes does not apply. The eight
    // zeros fill the place before the text, which starts at 144 + 8 = 152 and is read up to its
    // zero, past the size in the table.
    const auto bytes = ProfileWithTags(1, {{"cprt", 144, 20}}, std::string(8, '\0') + longText + '\0');
    TCVICC holder;
    Load(holder, bytes);
    EXPECT_EQ(holder.GetNoticeText(), "");
    const auto shorter = ProfileWithTags(1, {{"cprt", 144, 20}}, std::string(8, '\0') + longText.substr(1) + '\0');
    // Loads into the same holder, so the text must be worked out again on each load.
    Load(holder, shorter);
    EXPECT_EQ(holder.GetNoticeText(), longText.substr(1));
}

// --- Holders, streams and files ---------------------------------------------------------------------------------

TEST(ICCHolder, StatesFromEmptyToOpenAndBack)
{
    TCVICC holder;
    EXPECT_FALSE(holder.IsValid());
    EXPECT_EQ(holder.GetProfileSize(), 0);

    // An open profile without stored bytes: IsValid and GetProfileSize answer separate questions,
    // and code that saves a holder cannot rely on IsValid alone.
    holder.Assign_sRGBProfile();
    EXPECT_TRUE(holder.IsValid());
    EXPECT_EQ(holder.GetProfileSize(), 0); // keeps no bytes, so no texts and an empty save
    EXPECT_EQ(holder.GetNoticeText(), "");
    TMemoryStream saved;
    // Raw form, so not even a length goes in front; that is why the stream stays at zero bytes.
    holder.SaveToStream(&saved, true);
    EXPECT_EQ(saved.GetSize(), 0);

    Load(holder, BuiltInCMYK());
    EXPECT_TRUE(holder.IsValid());
    TCVICC copy;
    copy.Assign(&holder);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetProfileBytes(), holder.GetProfileBytes());
    EXPECT_EQ(copy.GetDescriptionText(), holder.GetDescriptionText());
    // Assigning a holder to itself must keep the profile, which would be lost if the target were
    // cleared before the source is read.
    copy.Assign(&copy);
    EXPECT_TRUE(copy.IsValid());
    // A null source empties the target instead of failing.
    copy.Assign(nullptr);
    EXPECT_FALSE(copy.IsValid());

    holder.CloseProfileFromRaw(); // the profile ends, the bytes stay
    EXPECT_FALSE(holder.IsValid());
    EXPECT_GT(holder.GetProfileSize(), 0);
    // Works from the bytes that CloseProfileFromRaw left behind.
    holder.OpenProfileFromRaw();
    EXPECT_TRUE(holder.IsValid());

    // Bytes that are no profile replace the old ones and are kept, but the profile that was open
    // before must not stay open.
    const std::vector<uint8_t> garbage(600, 0x5A);
    Load(holder, garbage);
    EXPECT_FALSE(holder.IsValid());
    EXPECT_EQ(holder.GetProfileSize(), 600);
}

// These four calls open no profile: they leave the holder empty, without bytes or texts, whatever
// it held before.
TEST(ICCHolder, LabAndXYZProfilesOnlyClear)
{
    using Assign = void (*)(TCVICC&);
    // Lambdas without captures convert to function pointers, so calls with different arguments fit
    // one table.
    const Assign assigns[] = {
        [](TCVICC& h) { h.Assign_LabProfile(0.9642, 1.0, 0.8249); },
        [](TCVICC& h) { h.Assign_LabProfileFromTemp(5000); },
        [](TCVICC& h) { h.Assign_LabProfileD50(); },
        [](TCVICC& h) { h.Assign_XYZProfile(); },
    };
    for (const Assign assign : assigns) {
        TCVICC holder;
        // The holder is filled first, since on an empty one the clearing could not be seen.
        Load(holder, BuiltInCMYK());
        assign(holder);
        EXPECT_FALSE(holder.IsValid());
        EXPECT_EQ(holder.GetProfileSize(), 0);
        EXPECT_EQ(holder.GetDescriptionText(), "");
    }
}

// The stream has two forms: raw bytes alone, or a four-byte length followed by the bytes. Saving
// and loading must be given the same flag.
TEST(ICCHolder, StreamRoundTripsKeepTheBytes)
{
    TCVICC holder;
    Load(holder, BuiltInCMYK());
    for (const bool rawOnly : {false, true}) {
        TMemoryStream stream;
        stream.WriteBuffer("ab", 2); // loading starts at the position
        holder.SaveToStream(&stream, rawOnly);
        EXPECT_EQ(stream.GetSize(), 2 + holder.GetProfileSize() + (rawOnly ? 0 : 4));
        // Back to the place where saving began; the two bytes before it belong to other data and
        // must not be taken into the profile.
        stream.SetPosition(2);
        TCVICC back;
        // In the raw form no length is stored, so the bytes are taken up to the end of the stream.
        back.LoadFromStream(&stream, rawOnly);
        EXPECT_EQ(back.GetProfileBytes(), holder.GetProfileBytes()) << rawOnly;
        EXPECT_TRUE(back.IsValid());
    }
}

// The length in front of the bytes is checked against what is left, and a wrong one raises
// nothing.
TEST(ICCHolder, StoredLengthNeverTakesMoreThanTheStreamHolds)
{
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> Stream;
        int32_t Size;
    };
    // The lengths are little-endian. 0x7FFFFFFF with three bytes left gives 3, a negative one
    // gives 0, and two bytes where four are needed give 0. In "exact" the length 2 leaves the
    // third byte unread.
    const Case cases[] = {
        {"length past the end", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}, 3},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}, 0},
        {"length cut short", {5, 0}, 0},
        {"exact", {2, 0, 0, 0, 9, 8, 7}, 2},
    };
    for (const Case& c : cases) {
        TCVMemStream stream(c.Stream.data(), static_cast<int32_t>(c.Stream.size()));
        TCVICC holder;
        holder.LoadFromStream(&stream, false);
        EXPECT_EQ(holder.GetProfileSize(), c.Size) << c.Name;
        EXPECT_FALSE(holder.IsValid()) << c.Name;
    }
}

// A file holds the bare profile with no length in front, as .icc files do.
TEST(ICCHolder, LoadsWholeFilesAndRaisesForMissingOnes)
{
    const qm::test::TScratchFolder folder;
    const std::vector<uint8_t> bytes = BuiltInCMYK();
    const std::string name = folder.Prefix() + "press.icc";
    {
        // The inner block ends the stream's life before the file is read.
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.SaveToFile(name);
    }
    TCVICC holder;
    holder.LoadFromFile(name);
    EXPECT_TRUE(holder.IsValid());
    EXPECT_EQ(holder.GetProfileBytes(), bytes);
    EXPECT_THROW(holder.LoadFromFile(folder.Prefix() + "missing.icc"), EFOpenError);
}

// --- Transforms -------------------------------------------------------------------------------------------------

TEST(ICCTransform, CacheIsKeyedByCodesKeysAndTheDestinationProfile)
{
    // The holder keeps one transform and uses it again while the codes, both keys and the
    // destination profile stay the same. GetConverted tells whether the last call had to release
    // an older transform first.
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    TCVICC dest;
    dest.Assign_sRGBProfile();
    const std::vector<uint8_t> run = Ramp(40, 3);
    std::vector<uint8_t> out(run.size());

    // Arguments 4 and 5 are the keys. The cache only compares them here: changing a key alone does
    // not change the colours asked for.
    ASSERT_TRUE(srgb.Transform(&dest, cvcmsBGR, cvcmsBGR, 1, 2, run.data(), out.data(), 40));
    EXPECT_TRUE(srgb.IsTransforming());
    EXPECT_TRUE(srgb.Transform(&dest, cvcmsBGR, cvcmsBGR, 1, 2, run.data(), out.data(), 40));
    EXPECT_FALSE(srgb.GetConverted()); // the second call used the first transform
    EXPECT_TRUE(srgb.Transform(&dest, cvcmsBGR, cvcmsBGR, 7, 2, run.data(), out.data(), 40));
    EXPECT_TRUE(srgb.GetConverted()); // a new key: the old transform was released

    // The destination holder now holds another profile at the same address: the cached transform must go.
    const LcmsProfile linear = Stored<LcmsLinearRgb>();
    // Codes, keys and the destination's address are the same as in the call before, so a cache
    // that compared only those would go on giving the sRGB result. The comparison with the
    // reference shows that.
    Load(dest, linear.get());
    ASSERT_TRUE(srgb.Transform(&dest, cvcmsBGR, cvcmsBGR, 7, 2, run.data(), out.data(), 40));
    const LcmsProfile reference = LcmsSrgb();
    EXPECT_EQ(out, Reference(reference.get(), kBGR, linear.get(), kBGR, run, 40));
    // And another destination object with the first profile again.
    TCVICC other;
    // The reverse case: a different address and a different profile from the one last used, with
    // the keys still 7 and 2.
    other.Assign_sRGBProfile();
    ASSERT_TRUE(srgb.Transform(&other, cvcmsBGR, cvcmsBGR, 7, 2, run.data(), out.data(), 40));
    EXPECT_EQ(out, Reference(reference.get(), kBGR, reference.get(), kBGR, run, 40));

    // Clear drops the cached transform and resets both flags, not just the profile.
    srgb.Clear();
    EXPECT_FALSE(srgb.GetConverted());
    EXPECT_FALSE(srgb.IsTransforming());
}

// Codes that do not fit a profile's channels, missing profiles and codes outside the table return
// false. No byte is written and no transform is left behind.
TEST(ICCTransform, RefusalsLeaveTheOutputAlone)
{
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    TCVICC empty;
    TCVICC cmyk;
    Load(cmyk, BuiltInCMYK());
    // Four pixels at four bytes, enough input for the CMYK cases as well as the three-byte ones.
    const std::vector<uint8_t> run = Ramp(4, 4);
    struct Case
    {
        const char* Name;
        TCVICC* From;
        TCVICC* Dest;
        int32_t In;
        int32_t Out;
    };
    const Case cases[] = {
        {"no source profile", &empty, &srgb, cvcmsBGR, cvcmsBGR},
        {"no destination profile", &srgb, &empty, cvcmsBGR, cvcmsBGR},
        {"no destination", &srgb, nullptr, cvcmsBGR, cvcmsBGR},
        {"CMYK run into an RGB profile", &srgb, &cmyk, cvcmsCMYK, cvcmsCMYK},
        {"grey out of an RGB profile", &cmyk, &srgb, cvcmsCMYK, cvcmsGray8},
        {"three channels out of CMYK", &cmyk, &srgb, cvcmsYCBCR, cvcmsBGR},
        {"code past the end", &srgb, &srgb, kCVColorSpaceCount, cvcmsBGR},
        {"negative code", &srgb, &srgb, cvcmsBGR, -1},
    };
    for (const Case& c : cases) {
        // Filled with a fixed pattern so that any written byte shows; zeros could hide a cleared
        // buffer.
        std::vector<uint8_t> out(16, 0xA5);
        EXPECT_FALSE(c.From->Transform(c.Dest, c.In, c.Out, 0, 0, run.data(), out.data(), 4)) << c.Name;
        EXPECT_EQ(out, std::vector<uint8_t>(16, 0xA5)) << c.Name;
        EXPECT_FALSE(c.From->IsTransforming()) << c.Name;
    }
}

// One pair of profile and layout on each side. The makers are kept as function pointers, so each
// test makes and closes its own profiles.
struct RunCase
{
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* Name;
    LcmsProfile (*From)();
    const RunLayout* In;
    LcmsProfile (*To)();
    const RunLayout* Out;
};

// Opens the unpacked bytes directly; no Stored is needed, since they already are a saved profile.
LcmsProfile LcmsCMYK()
{
    const std::vector<uint8_t> bytes = BuiltInCMYK();
    return LcmsProfile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

// Holds no state; TEST_P needs a class that carries the parameter type.
class ICCRuns : public testing::TestWithParam<RunCase>
{
};

// Converts 50 pixels through two holders and demands exactly the bytes that Reference gets from
// Little CMS in 16-bit form.
TEST_P(ICCRuns, MatchLittleCMS)
{
    const RunCase& c = GetParam();
    const LcmsProfile from = c.From();
    const LcmsProfile to = c.To();
    TCVICC source;
    TCVICC dest;
    Load(source, from.get());
    Load(dest, to.get());
    constexpr int32_t pixels = 50;
    // Input and output lengths come from the code's own pixel size, so one body handles one-byte
    // grey as well as six-byte RGB.
    const std::vector<uint8_t> run = Ramp(pixels, qm::ColorSpacePixelBytes(c.In->Code));
    const std::vector<uint8_t> original = run;
    std::vector<uint8_t> out(static_cast<size_t>(pixels * qm::ColorSpacePixelBytes(c.Out->Code)));
    ASSERT_TRUE(source.Transform(&dest, c.In->Code, c.Out->Code, 0, 0, run.data(), out.data(), pixels));
    EXPECT_EQ(out, Reference(from.get(), *c.In, to.get(), *c.Out, run, pixels));
    EXPECT_EQ(run, original); // the input stays as it was, in its own order
}

// CMYK and Lab stand on either side of the table, because their bytes need inverting or a signed
// reading both when they are read and when they are written.
const RunCase kRunCases[] = {
    {"CMYK_to_BGR", LcmsCMYK, &kCMYK, Stored<LcmsSrgb>, &kBGR},
    {"BGR_to_CMYK", Stored<LcmsSrgb>, &kBGR, LcmsCMYK, &kCMYK},
    {"RGB_to_BGR", Stored<LcmsSrgb>, &kRGB, Stored<LcmsLinearRgb>, &kBGR},
    {"BGR_to_RGB", Stored<LcmsLinearRgb>, &kBGR, Stored<LcmsSrgb>, &kRGB},
    {"Grey_to_BGR", Stored<LcmsGrey>, &kGrey, Stored<LcmsSrgb>, &kBGR},
    {"BGR_to_Grey", Stored<LcmsSrgb>, &kBGR, Stored<LcmsGrey>, &kGrey},
    {"Lab_to_BGR", Stored<LcmsLab>, &kLab, Stored<LcmsSrgb>, &kBGR},
    {"BGR_to_Lab", Stored<LcmsSrgb>, &kBGR, Stored<LcmsLab>, &kLab},
    {"RGB48_to_RGB48", Stored<LcmsSrgb>, &kRGB48, Stored<LcmsLinearRgb>, &kRGB48},
    {"RGB48SE_to_RGB48SE", Stored<LcmsLinearRgb>, &kRGB48SE, Stored<LcmsSrgb>, &kRGB48SE},
    {"CMYK_to_Lab", LcmsCMYK, &kCMYK, Stored<LcmsLab>, &kLab},
};

INSTANTIATE_TEST_SUITE_P(Pairs, ICCRuns, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.Name); });

TEST(ICCTransform, SixByteCMYKReadsPlainInkAndKeepsItsLastTwoBytes)
{
    TCVICC cmyk;
    Load(cmyk, BuiltInCMYK());
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    // Six-byte pixels of plain ink give the same colours as the inverted four-byte ones.
    const std::vector<uint8_t> inverted = Ramp(20, 4);
    // 0xEE fills the two spare bytes of each pixel, so a reader that took them for ink would give
    // other colours.
    std::vector<uint8_t> six(20 * 6, 0xEE);
    for (size_t i = 0; i < 20; ++i)
        for (size_t k = 0; k < 4; ++k)
            six[6 * i + k] = static_cast<uint8_t>(255 - inverted[4 * i + k]);
    std::vector<uint8_t> fromFour(60);
    std::vector<uint8_t> fromSix(60);
    ASSERT_TRUE(cmyk.Transform(&srgb, cvcmsCMYK, cvcmsBGR, 0, 0, inverted.data(), fromFour.data(), 20));
    // Same colours in another layout: the expected result comes from the four-byte run, not from
    // Little CMS directly.
    ASSERT_TRUE(cmyk.Transform(&srgb, cvcmsCMYK6, cvcmsBGR, 0, 0, six.data(), fromSix.data(), 20));
    EXPECT_EQ(fromSix, fromFour);
    // Back out as six-byte pixels: the ink bytes change, the two after them do not.
    std::vector<uint8_t> back(20 * 6, 0xEE);
    // The six-byte output is plain ink and the four-byte one inverted, so the loop below compares
    // back with 255 minus back4.
    ASSERT_TRUE(srgb.Transform(&cmyk, cvcmsBGR, cvcmsCMYK6, 0, 0, fromSix.data(), back.data(), 20));
    std::vector<uint8_t> back4(80);
    ASSERT_TRUE(srgb.Transform(&cmyk, cvcmsBGR, cvcmsCMYK, 0, 0, fromSix.data(), back4.data(), 20));
    for (size_t i = 0; i < 20; ++i) {
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(back[6 * i + k], 255 - back4[4 * i + k]);
        EXPECT_EQ(back[6 * i + 4], 0xEE);
        EXPECT_EQ(back[6 * i + 5], 0xEE);
    }
}

// Input and output may be the same buffer even when pixels grow. Writing pixel 0 as four bytes
// would overwrite byte 3, the first byte of pixel 1, so the input has to be read before it is
// written over.
TEST(ICCTransform, RunConvertsOntoItself)
{
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    TCVICC cmyk;
    Load(cmyk, BuiltInCMYK());
    // Three-byte pixels become four-byte ones in the same buffer.
    std::vector<uint8_t> buffer(30 * 4, 0);
    const std::vector<uint8_t> run = Ramp(30, 3);
    // Only the first 90 of the 120 bytes are input; the caller must size the buffer for the larger
    // of the two forms.
    std::copy(run.begin(), run.end(), buffer.begin());
    std::vector<uint8_t> apart(30 * 4);
    ASSERT_TRUE(srgb.Transform(&cmyk, cvcmsBGR, cvcmsCMYK, 0, 0, run.data(), apart.data(), 30));
    ASSERT_TRUE(srgb.Transform(&cmyk, cvcmsBGR, cvcmsCMYK, 0, 0, buffer.data(), buffer.data(), 30));
    EXPECT_EQ(buffer, apart);
}

// --- Pictures ---------------------------------------------------------------------------------------------------

// A picture whose rows differ, filled with the ramp.
std::unique_ptr<TCVBitmap> Picture(int32_t width, int32_t height, TCVPixelFormat format)
{
    auto picture = std::make_unique<TCVBitmap>(width, height, format);
    // Holds for formats of whole bytes per pixel, which are the only ones the tests pass.
    const int32_t bytes = CVPixelFormatBitCount[format] / 8;
    const std::vector<uint8_t> ramp = Ramp(width * height, bytes);
    // Rows are reached through GetScanLine one at a time, so neither padding between rows nor
    // their order in memory matters.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(picture->GetScanLine(y), ramp.data() + static_cast<size_t>(y) * width * bytes,
                    static_cast<size_t>(width) * bytes);
    return picture;
}

// Collects the rows from top to bottom without padding, which gives one run that Reference can
// convert in a single call.
std::vector<uint8_t> Pixels(TCVBitmap& picture)
{
    const auto bytes = static_cast<size_t>(picture.GetWidth()) * (picture.GetBitCount() / 8);
    std::vector<uint8_t> all;
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        const uint8_t* row = picture.GetScanLine(y);
        all.insert(all.end(), row, row + bytes);
    }
    return all;
}

// Like RunCase, with the pixel format on each side in addition; format, profile and layout of a
// side must describe the same channels.
struct PictureCase
{
    const char* Name;
    TCVPixelFormat From;
    LcmsProfile (*FromProfile)();
    const RunLayout* In;
    TCVPixelFormat To;
    LcmsProfile (*ToProfile)();
    const RunLayout* Out;
};

// Empty for the same reason as ICCRuns.
class ICCPictures : public testing::TestWithParam<PictureCase>
{
};

TEST_P(ICCPictures, ConvertThroughBothProfiles)
{
    const PictureCase& c = GetParam();
    const LcmsProfile from = c.FromProfile();
    const LcmsProfile to = c.ToProfile();
    TCVICC source;
    TCVICC dest;
    Load(source, from.get());
    Load(dest, to.get());
    // The odd width makes a 24-bit row 39 bytes, not a multiple of four, so padding that was
    // converted as pixels would shift the result.
    const auto picture = Picture(13, 7, c.From);
    const std::vector<uint8_t> before = Pixels(*picture);
    // One marked alpha value, away from the edges, to be found again after the pixel format has
    // changed.
    picture->GetAlphaChannel()->SetPixels_cv8(3, 2, 77);

    // ConvertBitmap replaces the picture's contents in place, which is why the pixels were copied
    // out beforehand.
    ASSERT_TRUE(source.ConvertBitmap(*picture, c.To, &dest));
    EXPECT_EQ(picture->GetPixelFormat(), c.To);
    EXPECT_EQ(picture->GetWidth(), 13);
    EXPECT_EQ(picture->GetHeight(), 7);
    EXPECT_EQ(Pixels(*picture), Reference(from.get(), *c.In, to.get(), *c.Out, before, 13 * 7));
    EXPECT_EQ(picture->GetAlphaChannel()->GetPixels_cv8(3, 2), 77); // the alpha channel stays
    EXPECT_TRUE(source.GetConverted()); // the transform was released afterwards
    EXPECT_FALSE(source.IsTransforming());
}

// Pairs an 8-bit, 24-bit, 32-bit or 48-bit format with its layout, so the pixel size shrinks in
// some cases, as in CMYK to RGB, and grows in others, as in RGB to CMYK.
const PictureCase kPictureCases[] = {
    {"CMYK_to_RGB", cvCMYK, LcmsCMYK, &kCMYK, cv24RGB, Stored<LcmsSrgb>, &kBGR},
    {"RGB_to_CMYK", cv24RGB, Stored<LcmsSrgb>, &kBGR, cvCMYK, LcmsCMYK, &kCMYK},
    {"RGB_to_Grey", cv24RGB, Stored<LcmsSrgb>, &kBGR, cv8g, Stored<LcmsGrey>, &kGrey},
    {"Grey_to_RGB", cv8g, Stored<LcmsGrey>, &kGrey, cv24RGB, Stored<LcmsSrgb>, &kBGR},
    {"RGB_to_RGB48", cv24RGB, Stored<LcmsSrgb>, &kBGR, cv48RGB, Stored<LcmsLinearRgb>, &kRGB48},
    {"RGB48_to_RGB", cv48RGB, Stored<LcmsLinearRgb>, &kRGB48, cv24RGB, Stored<LcmsSrgb>, &kBGR},
    {"RGB_to_Lab", cv24RGB, Stored<LcmsSrgb>, &kBGR, cvCIELab, Stored<LcmsLab>, &kLab},
    {"Lab_to_CMYK", cvCIELab, Stored<LcmsLab>, &kLab, cvCMYK, LcmsCMYK, &kCMYK},
    {"CMYK_to_Grey", cvCMYK, LcmsCMYK, &kCMYK, cv8g, Stored<LcmsGrey>, &kGrey},
};

INSTANTIATE_TEST_SUITE_P(Formats, ICCPictures, testing::ValuesIn(kPictureCases),
                         [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.Name); });

// Compares two independent ways from Lab to RGB, the profile and CVCIELAB2RGB, so it allows ten
// levels of difference.
TEST(ICCPicture, LabPixelsReadAsTheFormulasReadThem)
{
    // TCIELab pixels: l for L* 0..100 over 0..255, a and b signed. Through a Lab profile they must show as the
    // library's own formula shows them (reading a and b unsigned would put neutral grey at a* = -128). The two
    // differ a little in bluish colours: the formula's Lab is relative to D65, a profile's to D50 adapted.
    const LcmsProfile lab = Stored<LcmsLab>();
    TCVICC source;
    Load(source, lab.get());
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    const TCIELab pixels[] = {{255, 0, 0},    {128, 0, 0},     {140, 40, -30}, {100, -50, 60},
                              {200, -10, -20}, {60, 20, 20}, {90, 30, 40}};
    // Must equal the number of entries in pixels, which both loops index.
    constexpr int32_t count = 7;
    TCVBitmap picture(count, 1, cvCIELab);
    for (int32_t x = 0; x < count; ++x)
        picture.SetPixels_cvCIELab(x, 0, pixels[x]);
    ASSERT_TRUE(source.ConvertBitmap(picture, cv24RGB, &srgb));
    for (int32_t x = 0; x < count; ++x) {
        const TRGB formula = CVCIELAB2RGB(pixels[x]);
        const TRGB profiled = picture.GetPixels_cv24RGB(x, 0);
        EXPECT_NEAR(profiled.r, formula.r, 10) << x;
        EXPECT_NEAR(profiled.g, formula.g, 10) << x;
        EXPECT_NEAR(profiled.b, formula.b, 10) << x;
    }
    // Neutral pixels stay neutral.
    const TRGB grey = picture.GetPixels_cv24RGB(1, 0);
    // Pixel 1 has a = b = 0, so its channels must agree exactly; the ten levels allowed above
    // would let a slight tint pass.
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
}

// A refused conversion must be noticed before anything is changed: format and pixels are both
// compared afterwards.
TEST(ICCPicture, RefusedConversionsLeaveThePicture)
{
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    TCVICC empty;
    struct Case
    {
        const char* Name;
        TCVPixelFormat From;
        TCVPixelFormat To;
        TCVICC* Dest;
    };
    const Case cases[] = {
        {"grey out of an RGB profile", cv24RGB, cv8g, &srgb},
        {"Lab out of an RGB profile", cv24RGB, cvCIELab, &srgb},
        {"48-bit RGB into a grey source profile", cv48RGB, cv24RGB, &srgb}, // the source holder is grey below
        {"no destination profile", cv24RGB, cv24RGB, &empty},
        {"to one bit", cv24RGB, cv1g, &srgb},
        {"from a palette", cv8p, cv24RGB, &srgb},
    };
    for (const Case& c : cases) {
        TCVICC source;
        // The source profile is chosen by the picture's format: the 48-bit case gets a grey one,
        // whose single channel does not fit three-channel pixels.
        if (c.From == cv48RGB) {
            const LcmsProfile grey = LcmsGrey();
            Load(source, grey.get());
        } else {
            source.Assign_sRGBProfile();
        }
        const auto picture = Picture(9, 5, c.From);
        const std::vector<uint8_t> before = Pixels(*picture);
        EXPECT_FALSE(source.ConvertBitmap(*picture, c.To, c.Dest)) << c.Name;
        EXPECT_EQ(picture->GetPixelFormat(), c.From) << c.Name;
        EXPECT_EQ(Pixels(*picture), before) << c.Name;
    }
    // A picture without size is refused too.
    TCVBitmap nothing;
    EXPECT_FALSE(srgb.ConvertBitmap(nothing, cv24RGB, &srgb));
}

TEST(ICCPicture, ApplyConvertsRowByRowAndChecksTheRows)
{
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    TCVICC cmyk;
    Load(cmyk, BuiltInCMYK());
    const auto source = Picture(11, 6, cv24RGB);
    // Starts at 2 by 2 so that the test can see Apply give the target the source's size.
    TCVBitmap target(2, 2, cvCMYK);
    ASSERT_TRUE(srgb.Apply(*source, cvcmsBGR, target, cvcmsCMYK, &cmyk, 0, 0));
    EXPECT_EQ(target.GetWidth(), 11);
    EXPECT_EQ(target.GetHeight(), 6);
    EXPECT_EQ(target.GetPixelFormat(), cvCMYK);
    const LcmsProfile from = LcmsSrgb();
    const LcmsProfile to = LcmsCMYK();
    // 11 * 6 = 66 pixels, read back from a source that Apply leaves unchanged.
    EXPECT_EQ(Pixels(target), Reference(from.get(), kBGR, to.get(), kCMYK, Pixels(*source), 66));

    // Rows too short for the colour spaces named: nothing is read or written past them.
    TCVBitmap grey(3, 3, cv8g);
    // The target's format has one byte per pixel while the code named needs four. The format is
    // not changed to fit; the call is refused.
    EXPECT_FALSE(srgb.Apply(*source, cvcmsBGR, grey, cvcmsCMYK, &cmyk, 0, 0));
    TCVBitmap formatless;
    EXPECT_FALSE(srgb.Apply(*source, cvcmsBGR, formatless, cvcmsCMYK, &cmyk, 0, 0));
    const auto small = Picture(11, 6, cv8g);
    // Here the source is the short one: a row holds 11 bytes where BGR would read 33.
    EXPECT_FALSE(srgb.Apply(*small, cvcmsBGR, target, cvcmsCMYK, &cmyk, 0, 0));

    // In place: a three-byte row cannot take four-byte pixels, but can take three-byte ones.
    const std::vector<uint8_t> before = Pixels(*source);
    // Each row has room for 11 * 3 = 33 pixel bytes, and CMYK would need 44.
    EXPECT_FALSE(srgb.Apply2(*source, cvcmsBGR, cvcmsCMYK, &cmyk, 0, 0));
    EXPECT_EQ(Pixels(*source), before);
    TCVICC linear;
    const LcmsProfile linearProfile = Stored<LcmsLinearRgb>();
    Load(linear, linearProfile.get());
    ASSERT_TRUE(srgb.Apply2(*source, cvcmsBGR, cvcmsBGR, &linear, 0, 0));
    EXPECT_EQ(Pixels(*source), Reference(from.get(), kBGR, linearProfile.get(), kBGR, before, 66));
}

// --- The built-in CMYK profile and the CMYK conversions ---------------------------------------------------------

TEST(CMYKProfile, IsAPressOutputProfileWithBothTables)
{
    const std::vector<uint8_t> bytes = BuiltInCMYK();
    ASSERT_EQ(bytes.size(), static_cast<size_t>(qm::kCMYKProfileInflatedSize));
    // Positions fixed by the ICC header: the device class at 12, the colour space at 16, the
    // connection space at 20 and the file signature at 36.
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "prtr");
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "CMYK");
    EXPECT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 24), "Lab ");
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "acsp");
    const LcmsProfile profile = LcmsCMYK();
    ASSERT_TRUE(profile);
    // One table leads from ink to Lab and the other from Lab to ink; without either, the CMYK
    // conversions would work in one direction only.
    EXPECT_TRUE(cmsIsTag(profile.get(), cmsSigAToB0Tag));
    EXPECT_TRUE(cmsIsTag(profile.get(), cmsSigBToA0Tag));
}

// Restores the profile switch and frees the pair after a test, so that every test starts from nothing.
struct ProfileSwitch
{
    // The old switch value is saved in the initialiser, before the body changes it. The pair is
    // freed so that the test does not inherit one made earlier.
    explicit ProfileSwitch(bool on) : Saved(cvgUseCMYKProfile)
    {
        qm::FreeCMYKProfilePair();
        cvgUseCMYKProfile = on;
    }
    ~ProfileSwitch()
    {
        // Runs at the end of the scope, also when an ASSERT leaves the test early, so the global
        // switch does not leak into later tests.
        cvgUseCMYKProfile = Saved;
        qm::FreeCMYKProfilePair();
    }
    bool Saved;
};

// What one CMYK pixel should be according to Little CMS. TRGB's fields are in the order b, g, r,
// the order kBGR writes, so the three bytes go in as they come.
TRGB ReferenceCMYKToRGB(const TCMYK& cmyk)
{
    const LcmsProfile from = LcmsCMYK();
    const LcmsProfile to = LcmsSrgb();
    const std::vector<uint8_t> out = Reference(from.get(), kCMYK, to.get(), kBGR, {cmyk.c, cmyk.m, cmyk.y, cmyk.k}, 1);
    return TRGB{out[0], out[1], out[2]};
}

TEST(CMYKProfile, SolidInksShowAsTheModelSays)
{
    const ProfileSwitch on(true);
    struct Case
    {
        const char* Name;
        TCMYK Ink; // stored inverted: 0 is a solid
        TRGB Shown; // b, g, r
    };
    // The ink model's solids: bare paper is white, the colour solids near their commonly quoted sRGB look
    // lifted by the press's flare, all four inks a dark grey.
    const Case cases[] = {
        {"paper", {255, 255, 255, 255}, {255, 255, 255}},
        {"cyan", {0, 255, 255, 255}, {240, 175, 27}},
        {"magenta", {255, 0, 255, 255}, {142, 26, 236}},
        {"yellow", {255, 255, 0, 255}, {25, 243, 255}},
        {"black", {255, 255, 255, 0}, {43, 42, 46}},
        {"all four", {0, 0, 0, 0}, {25, 25, 25}},
    };
    // Goes through the library's single-pixel conversion with the switch on; three levels either
    // way are allowed because the expected colours are rounded figures.
    for (const Case& c : cases) {
        const TRGB rgb = CVCMYK2RGB(c.Ink);
        EXPECT_NEAR(rgb.r, c.Shown.r, 3) << c.Name;
        EXPECT_NEAR(rgb.g, c.Shown.g, 3) << c.Name;
        EXPECT_NEAR(rgb.b, c.Shown.b, 3) << c.Name;
    }
}

// The same two functions give the plain formulas with the switch off and the profile's colours
// with it on.
TEST(CMYKProfile, ConversionsFollowTheSwitch)
{
    const TCMYK ink{40, 130, 220, 90};
    const TRGB red{0, 0, 255};
    {
        // Ends with its block, before the second switch is made, so that one saves the original
        // setting and not this one.
        const ProfileSwitch off(false);
        // The plain formulas: red = c * k / 255 ..., and k = the largest channel.
        const TRGB plain = CVCMYK2RGB(ink);
        // Whole-number division cuts off the fraction: 40 * 90 / 255 is 14, 130 * 90 / 255 is 45
        // and 220 * 90 / 255 is 77.
        EXPECT_EQ(plain.r, 40 * 90 / 255);
        EXPECT_EQ(plain.g, 130 * 90 / 255);
        EXPECT_EQ(plain.b, 220 * 90 / 255);
        const TCMYK plainRed = CVRGB2CMYK(red);
        // Stored inverted: 255 is no cyan, while 0 for m and y means solid magenta and yellow.
        EXPECT_EQ(plainRed.c, 255);
        EXPECT_EQ(plainRed.m, 0);
        EXPECT_EQ(plainRed.y, 0);
        EXPECT_EQ(plainRed.k, 255);
        const TCMYK black = CVRGB2CMYK(TRGB{0, 0, 0});
        // For black k comes back as 1 and not 0, although the largest channel is 0.
        EXPECT_EQ((std::vector<int>{black.c, black.m, black.y, black.k}), (std::vector<int>{0, 0, 0, 1}));
        const TRGB white = CVCMYK2RGB(TCMYK{255, 255, 255, 255});
        EXPECT_EQ((std::vector<int>{white.r, white.g, white.b}), (std::vector<int>{255, 255, 255}));
        const TRGB noLight = CVCMYK2RGB(TCMYK{255, 255, 255, 0});
        EXPECT_EQ((std::vector<int>{noLight.r, noLight.g, noLight.b}), (std::vector<int>{0, 0, 0}));
    }
    const ProfileSwitch on(true);
    const TRGB profiled = CVCMYK2RGB(ink);
    const TRGB expected = ReferenceCMYKToRGB(ink);
    EXPECT_EQ(profiled.r, expected.r);
    EXPECT_EQ(profiled.g, expected.g);
    EXPECT_EQ(profiled.b, expected.b);
    // With the switch on, this reports that the pair of profiles is ready.
    EXPECT_TRUE(CVPrepareCMYKProfile());

    const LcmsProfile from = LcmsSrgb();
    const LcmsProfile to = LcmsCMYK();
    // The list gives the bytes in kBGR order, blue first.
    const std::vector<uint8_t> separated = Reference(from.get(), kBGR, to.get(), kCMYK, {red.b, red.g, red.r}, 1);
    const TCMYK cmyk = CVRGB2CMYK(red);
    EXPECT_EQ((std::vector<uint8_t>{cmyk.c, cmyk.m, cmyk.y, cmyk.k}), separated);
    EXPECT_GT(cmyk.k, 200); // red needs no black ink
    EXPECT_LT(cmyk.m, 30);
}

TEST(CMYKProfile, PictureConversionsGoThroughTheProfile)
{
    const ProfileSwitch on(true);
    // The picture is changed by SetPixelFormat alone, with no holder involved, so the switch must
    // reach whole pictures as well as single pixels.
    const auto picture = Picture(16, 4, cvCMYK);
    const std::vector<uint8_t> ink = Pixels(*picture);
    ASSERT_TRUE(picture->SetPixelFormat(cv24RGB));
    const LcmsProfile from = LcmsCMYK();
    const LcmsProfile to = LcmsSrgb();
    EXPECT_EQ(Pixels(*picture), Reference(from.get(), kCMYK, to.get(), kBGR, ink, 64));
}

// Each ink's level out of 255 after a CMYK picture went to sRGB and back.
std::vector<int> RoundTripErrors(TCVBitmap& picture, TCVICC& cmyk, TCVICC& srgb)
{
    // Taken before the first conversion, because both conversions work on the picture in place. It
    // must be CMYK on entry, so that before and after have the same length.
    const std::vector<uint8_t> before = Pixels(picture);
    EXPECT_TRUE(cmyk.ConvertBitmap(picture, cv24RGB, &srgb));
    EXPECT_TRUE(srgb.ConvertBitmap(picture, cvCMYK, &cmyk));
    const std::vector<uint8_t> after = Pixels(picture);
    std::vector<int> errors;
    for (size_t i = 0; i < before.size(); ++i)
        errors.push_back(std::abs(int(after[i]) - int(before[i])));
    return errors;
}

TEST(CMYKProfile, CMYKPictureComesBackFromRGBWithinAFewLevels)
{
    TCVICC cmyk;
    Load(cmyk, BuiltInCMYK());
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    // A CMYK picture as the profile separates: colours from the lighter three quarters of the sRGB cube (each
    // channel 64..255), whose ink the profile can tell apart. Deep shadows may trade colour ink for black.
    TCVBitmap picture(64, 64, cv24RGB);
    // Each channel takes eight steps from 64 to 64 + 7 * 27 = 253. x gives two of the channels and
    // y the third, so the 512 colours fill eight rows and repeat.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            picture.SetPixels_cv24RGB(x, y, TRGB{uint8_t(64 + (x % 8) * 27), uint8_t(64 + (x / 8) * 27),
                                                 uint8_t(64 + (y % 8) * 27)});
    // The first separation is not measured: it only replaces the RGB colours by ink the profile
    // itself would choose, since many ink mixtures give the same colour.
    ASSERT_TRUE(srgb.ConvertBitmap(picture, cvCMYK, &cmyk));

    const std::vector<int> errors = RoundTripErrors(picture, cmyk, srgb);
    // The worst case and the average are checked apart, so that neither one bad pixel nor a small
    // drift everywhere goes unseen.
    const int worst = *std::max_element(errors.begin(), errors.end());
    double sum = 0;
    for (int e : errors)
        sum += e;
    // Each ink within 16 levels of 255, on average within 2.5.
    EXPECT_LE(worst, 16);
    EXPECT_LE(sum / static_cast<double>(errors.size()), 2.5);
}

// The first use makes the pair of profiles, and here eight threads try to be first. The switch
// above the threads has freed any earlier pair, so it has to be made during the race.
TEST(CMYKProfile, PairIsMadeOnceWhenThreadsAskTogether)
{
    const ProfileSwitch on(true);
    constexpr int kThreads = 8;
    const TCMYK ink{10, 200, 120, 60};
    // A starting gate: each thread counts itself in and spins until the count reaches 0, so the
    // conversions begin as close together as possible.
    std::atomic<int> waiting{kThreads};
    // Given its full size beforehand, so each thread writes its own element and the vector does
    // not move.
    std::vector<TRGB> results(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop changes t while the threads are running.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0) {
            }
            results[static_cast<size_t>(t)] = CVCMYK2RGB(ink);
        });
    // Joining comes before the results are read; without it the reads would race with the writes.
    for (std::thread& thread : threads)
        thread.join();
    const TRGB expected = ReferenceCMYKToRGB(ink);
    // A thread that used a half-made pair would show here as a colour different from Little CMS's.
    for (const TRGB& rgb : results) {
        EXPECT_EQ(rgb.r, expected.r);
        EXPECT_EQ(rgb.g, expected.g);
        EXPECT_EQ(rgb.b, expected.b);
    }
}

} // namespace

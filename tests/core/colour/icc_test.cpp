// Colour management: profile holders, their texts and streams, the transform cache, and run and picture
// conversions checked against Little CMS's own transforms.
#include "core/colour/icc.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/colour_space.h"
#include "core/pixel_format_names.h"
#include "platform/base/exceptions.h"
#include "support/lcms_reference.h"
#include "support/scratch_folder.h"

namespace qm::test {
namespace {

// --- Profile texts ---------------------------------------------------------------------------------------------

struct Tag
{
    // Exactly four bytes are copied from here, so the string must have at least four characters.
    const char* Signature;
    // Signed, as is the size, so that a row can ask for a negative number; -4 is stored as the
    // bytes FF FF FF FC.
    int32_t Offset;
    int32_t Size;
};

// ICC profiles store their numbers with the high byte first: 1001 is written as 00 00 03 E9. The
// caller must leave four bytes from the given place on, as nothing here checks the length.
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, int32_t v)
{
    // The shifts work on the unsigned pattern, so a negative value keeps its 32 bits and -1 comes
    // out as four bytes of FF.
    const auto u = static_cast<uint32_t>(v);
    bytes[at] = uint8_t(u >> 24);
    bytes[at + 1] = uint8_t(u >> 16);
    bytes[at + 2] = uint8_t(u >> 8);
    bytes[at + 3] = uint8_t(u);
}

// A header of zeros, the tag table, then Tail; offsets count from the start of the profile.
std::vector<uint8_t> ProfileWithTags(int32_t count, const std::vector<Tag>& tags, const std::string& tail)
{
    // 128 header bytes, four for the count and twelve for each entry. With two tags the tail
    // therefore begins at 156, and with one at 144, which is where the offsets in the tests come
    // from.
    std::vector<uint8_t> bytes(132 + 12 * tags.size());
    // The count is taken from the caller and not from the list, so a test can make the table claim
    // more or fewer entries than it has.
    PutBigEndian(bytes, 128, count);
    for (size_t i = 0; i < tags.size(); ++i) {
        // An entry is the signature, then the offset four bytes in, then the size eight bytes in.
        std::memcpy(&bytes[132 + 12 * i], tags[i].Signature, 4);
        PutBigEndian(bytes, 136 + 12 * i, tags[i].Offset);
        PutBigEndian(bytes, 140 + 12 * i, tags[i].Size);
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(ICCTexts, BuiltInProfileCarriesItsNoticeAndDescription)
{
    TCVICC cmyk;
    Load(cmyk, BuiltInCMYK());
    EXPECT_TRUE(cmyk.IsValid());
    EXPECT_EQ(cmyk.GetDescriptionText(), "Quillmere press CMYK");
    EXPECT_EQ(cmyk.GetNoticeText(), "Public domain: made from a simple ink model");
}

// These bytes never open as a profile, yet their texts are found, so the texts come from the
// holder's own walk over the tag table. That walk must check each count, offset and size itself.
// In the body a "text" element has its characters 8 bytes in and a "desc" element 12 bytes in,
// after a four-byte length.
TEST(ICCTexts, EveryReadStaysInsideTheProfile)
{
    // Tables of two entries: the texts' tags start at 156 (copyright), 171 (description) and 189 (copyright).
    const std::string body = std::string("text\0\0\0\0Notice\0", 15) +
                             std::string("desc\0\0\0\0\0\0\0\x05Title\0", 18) + std::string("text\0\0\0\0Second\0", 15);
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Notice;
        const char* Description;
    };
    // A bare header: the count would sit at 128..131, already past the end.
    std::vector<uint8_t> exactly128(128, 0);
    // Two rows turn on exact sums. "text starts at the end" is 154 bytes long, and its tag at 150
    // with size 4 just fits, but the characters would start at 158. "text without its zero" starts
    // its characters at 152 and reaches the end at 164 without meeting a zero.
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
        {"long tag skipped",
         ProfileWithTags(2, {{"desc", 171, 1000}, {"cprt", 156, 15}}, body + std::string(1000, ' ')), "Notice", ""},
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
        EXPECT_FALSE(holder.IsValid()) << c.Name;
        // Bytes that cannot be opened are still kept whole, so size and validity are separate
        // questions.
        EXPECT_EQ(holder.GetProfileSize(), static_cast<int32_t>(c.Bytes.size())) << c.Name;
    }
}

// The limit lies between 999 characters, which are taken, and 1000, which are not. The tag's size
// of 20 does not cut the text: it passes the check on tag length, and the characters then run on
// to their zero.
TEST(ICCTexts, TextOfAThousandCharactersIsNotTaken)
{
    const std::string longText(1000, 'x');
    const auto bytes = ProfileWithTags(1, {{"cprt", 144, 20}}, std::string(8, '\0') + longText + '\0');
    TCVICC holder;
    Load(holder, bytes);
    EXPECT_EQ(holder.GetNoticeText(), "");
    const auto shorter = ProfileWithTags(1, {{"cprt", 144, 20}}, std::string(8, '\0') + longText.substr(1) + '\0');
    // The same holder is loaded again, so the new bytes must also replace the empty text left by
    // the first load.
    Load(holder, shorter);
    EXPECT_EQ(holder.GetNoticeText(), longText.substr(1));
}

// --- Holders, streams and files ---------------------------------------------------------------------------------

TEST(ICCHolder, StatesFromEmptyToOpenAndBack)
{
    TCVICC holder;
    EXPECT_FALSE(holder.IsValid());
    EXPECT_EQ(holder.GetProfileSize(), 0);

    // This profile is open without any stored bytes, which makes it the one state here where
    // IsValid is true while the size is 0.
    holder.Assign_sRGBProfile();
    EXPECT_TRUE(holder.IsValid());
    EXPECT_EQ(holder.GetProfileSize(), 0); // keeps no bytes, so no texts and an empty save
    EXPECT_EQ(holder.GetNoticeText(), "");
    TMemoryStream saved;
    // Asked for raw bytes alone, the save has no length to put in front, so with no bytes the
    // stream stays empty.
    holder.SaveToStream(&saved, true);
    EXPECT_EQ(saved.GetSize(), 0);

    Load(holder, BuiltInCMYK());
    EXPECT_TRUE(holder.IsValid());
    TCVICC copy;
    copy.Assign(&holder);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetProfileBytes(), holder.GetProfileBytes());
    EXPECT_EQ(copy.GetDescriptionText(), holder.GetDescriptionText());
    // Assigning a holder to itself must keep the profile; clearing the target before reading the
    // source would lose it.
    copy.Assign(&copy);
    EXPECT_TRUE(copy.IsValid());
    // A null source is accepted and empties the holder.
    copy.Assign(nullptr);
    EXPECT_FALSE(copy.IsValid());

    holder.CloseProfileFromRaw(); // the profile ends, the bytes stay
    EXPECT_FALSE(holder.IsValid());
    EXPECT_GT(holder.GetProfileSize(), 0);
    holder.OpenProfileFromRaw();
    EXPECT_TRUE(holder.IsValid());

    // Bytes that are no profile: loading them must drop the profile that was open, keep the 600
    // bytes and raise nothing.
    const std::vector<uint8_t> garbage(600, 0x5A);
    Load(holder, garbage);
    EXPECT_FALSE(holder.IsValid());
    EXPECT_EQ(holder.GetProfileSize(), 600);
}

TEST(ICCHolder, LabAndXYZProfilesOnlyClear)
{
    using Assign = void (*)(TCVICC&);
    // Without captures the lambdas convert to plain function pointers, so calls with different
    // arguments share one loop.
    const Assign assigns[] = {
        [](TCVICC& h) { h.Assign_LabProfile(0.9642, 1.0, 0.8249); },
        [](TCVICC& h) { h.Assign_LabProfileFromTemp(5000); },
        [](TCVICC& h) { h.Assign_LabProfileD50(); },
        [](TCVICC& h) { h.Assign_XYZProfile(); },
    };
    for (const Assign assign : assigns) {
        TCVICC holder;
        // Each holder starts with a real profile and its texts, since on an empty one the clearing
        // could not be seen.
        Load(holder, BuiltInCMYK());
        assign(holder);
        EXPECT_FALSE(holder.IsValid());
        EXPECT_EQ(holder.GetProfileSize(), 0);
        EXPECT_EQ(holder.GetDescriptionText(), "");
    }
}

TEST(ICCHolder, StreamRoundTripsKeepTheBytes)
{
    TCVICC holder;
    Load(holder, BuiltInCMYK());
    // The full form puts a four-byte length before the profile, and the raw form writes the
    // profile alone, hence the 4 in the expected size. Both ends must use the same form: read as
    // raw, a stored length would become the first bytes of the profile.
    for (const bool rawOnly : {false, true}) {
        TMemoryStream stream;
        stream.WriteBuffer("ab", 2); // loading starts at the position
        holder.SaveToStream(&stream, rawOnly);
        EXPECT_EQ(stream.GetSize(), 2 + holder.GetProfileSize() + (rawOnly ? 0 : 4));
        // Skips the two bytes written first. The raw form has no length to go by and takes
        // everything from here to the end of the stream.
        stream.SetPosition(2);
        TCVICC back;
        back.LoadFromStream(&stream, rawOnly);
        EXPECT_EQ(back.GetProfileBytes(), holder.GetProfileBytes()) << rawOnly;
        EXPECT_TRUE(back.IsValid());
    }
}

TEST(ICCHolder, StoredLengthNeverTakesMoreThanTheStreamHolds)
{
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> Stream;
        int32_t Size;
    };
    // The length is a signed number with its low byte first. FF FF FF 7F is 2147483647 and is cut
    // down to the 3 bytes that follow, four times FF is -1 and counts as nothing, and 2, 0, 0, 0
    // takes 9 and 8 and leaves the 7.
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
        // The size shows how much was taken; a few stray bytes never make an open profile, so
        // validity stays false in each row.
        EXPECT_EQ(holder.GetProfileSize(), c.Size) << c.Name;
        EXPECT_FALSE(holder.IsValid()) << c.Name;
    }
}

TEST(ICCHolder, LoadsWholeFilesAndRaisesForMissingOnes)
{
    const qm::test::TScratchFolder folder;
    const std::vector<uint8_t> bytes = BuiltInCMYK();
    const std::string name = folder.Prefix() + "press.icc";
    {
        // The inner block ends the writing stream before the holder opens the file.
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.SaveToFile(name);
    }
    TCVICC holder;
    holder.LoadFromFile(name);
    EXPECT_TRUE(holder.IsValid());
    EXPECT_EQ(holder.GetProfileBytes(), bytes);
    // A file that cannot be opened raises, whereas bytes that are no profile just leave the holder
    // invalid, so callers have two kinds of failure to handle.
    EXPECT_THROW(holder.LoadFromFile(folder.Prefix() + "missing.icc"), EFOpenError);
}

// --- Transforms -------------------------------------------------------------------------------------------------

TEST(ICCTransform, CacheIsKeyedByCodesKeysAndTheDestinationProfile)
{
    // The holder keeps its last transform and reuses it while the codes, the two key numbers and
    // the destination's profile stay the same. GetConverted tells whether an earlier transform has
    // been released, which is how the test sees a hit or a miss from outside.
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    TCVICC dest;
    dest.Assign_sRGBProfile();
    const std::vector<uint8_t> run = Ramp(40, 3);
    std::vector<uint8_t> out(run.size());

    // The 1 and 2 are the caller's keys; the steps below change one part of the cache key at a
    // time.
    ASSERT_TRUE(srgb.Transform(&dest, cvcmsBGR, cvcmsBGR, 1, 2, run.data(), out.data(), 40));
    EXPECT_TRUE(srgb.IsTransforming());
    EXPECT_TRUE(srgb.Transform(&dest, cvcmsBGR, cvcmsBGR, 1, 2, run.data(), out.data(), 40));
    EXPECT_FALSE(srgb.GetConverted()); // the second call used the first transform
    EXPECT_TRUE(srgb.Transform(&dest, cvcmsBGR, cvcmsBGR, 7, 2, run.data(), out.data(), 40));
    EXPECT_TRUE(srgb.GetConverted()); // a new key: the old transform was released

    // The destination holder now holds another profile at the same address: the cached transform must go.
    const LcmsProfile linear = Stored<LcmsLinearRgb>();
    Load(dest, linear.get());
    // Codes, keys and the address of the destination are as before, so a cache that compared just
    // those would give the old sRGB result here.
    ASSERT_TRUE(srgb.Transform(&dest, cvcmsBGR, cvcmsBGR, 7, 2, run.data(), out.data(), 40));
    const LcmsProfile reference = LcmsSrgb();
    EXPECT_EQ(out, Reference(reference.get(), kBGR, linear.get(), kBGR, run, 40));
    // And another destination object with the first profile again.
    TCVICC other;
    // The keys stay 7 and 2, so the output must change back to the sRGB result because of the
    // destination alone.
    other.Assign_sRGBProfile();
    ASSERT_TRUE(srgb.Transform(&other, cvcmsBGR, cvcmsBGR, 7, 2, run.data(), out.data(), 40));
    EXPECT_EQ(out, Reference(reference.get(), kBGR, reference.get(), kBGR, run, 40));

    // Clearing resets the released mark together with the cached transform, so the holder reports
    // as a new one does.
    srgb.Clear();
    EXPECT_FALSE(srgb.GetConverted());
    EXPECT_FALSE(srgb.IsTransforming());
}

// Holders assigned from one another hold one copy of the bytes and of the profile opened from them: each goes on
// transforming through it when the other lets it go.
TEST(ICCTransform, AHolderAssignedFromAnotherTransformsAfterTheOtherLetsTheProfileGo)
{
    const LcmsProfile linear = Stored<LcmsLinearRgb>();
    TCVICC source;
    Load(source, linear.get());
    TCVICC copy;
    copy.Assign(&source);
    // Equal identities show that the assignment shared the opened profile instead of opening the
    // bytes a second time.
    EXPECT_EQ(copy.Identity(), source.Identity());
    // The first owner goes before the copy has made a transform, so the copy cannot lean on one
    // made earlier; the profile must live as long as its last holder.
    source.Clear();
    ASSERT_TRUE(copy.IsValid());
    TCVICC dest;
    dest.Assign_sRGBProfile();
    const std::vector<uint8_t> run = Ramp(40, 3);
    std::vector<uint8_t> out(run.size());
    ASSERT_TRUE(copy.Transform(&dest, cvcmsBGR, cvcmsBGR, 1, 2, run.data(), out.data(), 40));
    const LcmsProfile reference = LcmsSrgb();
    EXPECT_EQ(out, Reference(linear.get(), kBGR, reference.get(), kBGR, run, 40));
}

// A refusal is a false return with no byte written and no transform left behind. The reasons fall
// into three groups: a profile missing on either side, a colour space code with the wrong kind of
// channels for its profile, and a code outside the table.
TEST(ICCTransform, RefusalsLeaveTheOutputAlone)
{
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    TCVICC empty;
    TCVICC cmyk;
    Load(cmyk, BuiltInCMYK());
    const std::vector<uint8_t> run = Ramp(4, 4);
    struct Case
    {
        const char* Name;
        TCVICC* From;
        // May be null, which counts as a refusal like a holder without a profile.
        TCVICC* Dest;
        int32_t In;
        int32_t Out;
    };
    // The channels must suit the profile on their own side. YCbCr has three where the CMYK source
    // needs four inks, and grey has one where the sRGB destination needs three. kCVColorSpaceCount
    // is the first code past the valid ones.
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
        // Filled with a marker byte, so that even a partial write before the refusal would show.
        std::vector<uint8_t> out(16, 0xA5);
        EXPECT_FALSE(c.From->Transform(c.Dest, c.In, c.Out, 0, 0, run.data(), out.data(), 4)) << c.Name;
        EXPECT_EQ(out, std::vector<uint8_t>(16, 0xA5)) << c.Name;
        EXPECT_FALSE(c.From->IsTransforming()) << c.Name;
    }
}

// The profiles are given as functions that make them, so the static table opens nothing and each
// test gets profiles of its own.
struct RunCase
{
    const char* Name;
    LcmsProfile (*From)();
    // Points to a layout that serves both sides of the comparison: its Code goes to the holder,
    // and the whole layout goes to the reference made with Little CMS.
    const RunLayout* In;
    LcmsProfile (*To)();
    const RunLayout* Out;
};

class ICCRuns : public testing::TestWithParam<RunCase>
{
};

// The same two profiles and the same run go through the holder and straight through Little CMS,
// and the bytes must agree exactly. Any swapped channel, inverted ink or wrong byte order in the
// holder's own handling therefore shows as a difference.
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
    const std::vector<uint8_t> run = Ramp(pixels, qm::ColorSpacePixelBytes(c.In->Code));
    // Kept because some layouts differ from the order or polarity the library works in, and
    // rearranging the caller's bytes in place would go unnoticed in the output.
    const std::vector<uint8_t> original = run;
    // Input and output are sized apart, as pixel widths differ: 50 pixels of BGR take 150 bytes
    // and become 200 bytes of CMYK.
    std::vector<uint8_t> out(static_cast<size_t>(pixels * qm::ColorSpacePixelBytes(c.Out->Code)));
    ASSERT_TRUE(source.Transform(&dest, c.In->Code, c.Out->Code, 0, 0, run.data(), out.data(), pixels));
    EXPECT_EQ(out, Reference(from.get(), *c.In, to.get(), *c.Out, run, pixels));
    EXPECT_EQ(run, original); // the input stays as it was, in its own order
}

// Each of the seven layouts appears once or more as source and as destination. Pairs that stay
// within RGB go between sRGB and linear RGB, so a transform that merely copied or swapped bytes
// would fail.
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

// The row's name becomes part of the test name, so names must be unique and keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, ICCRuns, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.Name); });

// The two CMYK layouts carry opposite polarity: four-byte pixels store ink inverted, with 0 a
// solid, and six-byte pixels store it plainly, with 255 a solid. The two extra bytes belong to the
// caller and must neither affect the colour nor be written.
TEST(ICCTransform, SixByteCMYKReadsPlainInkAndKeepsItsLastTwoBytes)
{
    TCVICC cmyk;
    Load(cmyk, BuiltInCMYK());
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    // Six-byte pixels of plain ink give the same colours as the inverted four-byte ones.
    const std::vector<uint8_t> inverted = Ramp(20, 4);
    // The marker fills the two bytes after the inks too, so they hold something other than zero
    // while the colours are compared.
    std::vector<uint8_t> six(20 * 6, 0xEE);
    for (size_t i = 0; i < 20; ++i)
        for (size_t k = 0; k < 4; ++k)
            six[6 * i + k] = static_cast<uint8_t>(255 - inverted[4 * i + k]);
    std::vector<uint8_t> fromFour(60);
    std::vector<uint8_t> fromSix(60);
    ASSERT_TRUE(cmyk.Transform(&srgb, cvcmsCMYK, cvcmsBGR, 0, 0, inverted.data(), fromFour.data(), 20));
    ASSERT_TRUE(cmyk.Transform(&srgb, cvcmsCMYK6, cvcmsBGR, 0, 0, six.data(), fromSix.data(), 20));
    // Compared with the four-byte result and not with a reference, so this test relies on the
    // CMYK_to_BGR run case for the colours themselves.
    EXPECT_EQ(fromSix, fromFour);
    // Back out as six-byte pixels: the ink bytes change, the two after them do not.
    std::vector<uint8_t> back(20 * 6, 0xEE);
    ASSERT_TRUE(srgb.Transform(&cmyk, cvcmsBGR, cvcmsCMYK6, 0, 0, fromSix.data(), back.data(), 20));
    std::vector<uint8_t> back4(80);
    ASSERT_TRUE(srgb.Transform(&cmyk, cvcmsBGR, cvcmsCMYK, 0, 0, fromSix.data(), back4.data(), 20));
    // Ink is compared through the inversion: where the four-byte pixel has 0, the six-byte one
    // must have 255.
    for (size_t i = 0; i < 20; ++i) {
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(back[6 * i + k], 255 - back4[4 * i + k]);
        EXPECT_EQ(back[6 * i + 4], 0xEE);
        EXPECT_EQ(back[6 * i + 5], 0xEE);
    }
}

// Source and destination may be the same buffer even when pixels grow. Written front to back, the
// first CMYK pixel would fill bytes 0..3, and byte 3 is the start of the second BGR pixel, so the
// input must be read or saved before it is overwritten.
TEST(ICCTransform, RunConvertsOntoItself)
{
    TCVICC srgb;
    srgb.Assign_sRGBProfile();
    TCVICC cmyk;
    Load(cmyk, BuiltInCMYK());
    // Three-byte pixels become four-byte ones in the same buffer.
    std::vector<uint8_t> buffer(30 * 4, 0);
    const std::vector<uint8_t> run = Ramp(30, 3);
    // The run fills the first 90 of the 120 bytes; the buffer has to be sized for the wider output
    // from the start.
    std::copy(run.begin(), run.end(), buffer.begin());
    std::vector<uint8_t> apart(30 * 4);
    // Converting into a separate buffer first gives the answer that the overlapping call must
    // match. It uses the same codes and keys, so both calls can go through one cached transform.
    ASSERT_TRUE(srgb.Transform(&cmyk, cvcmsBGR, cvcmsCMYK, 0, 0, run.data(), apart.data(), 30));
    ASSERT_TRUE(srgb.Transform(&cmyk, cvcmsBGR, cvcmsCMYK, 0, 0, buffer.data(), buffer.data(), 30));
    EXPECT_EQ(buffer, apart);
}

// --- Pictures ---------------------------------------------------------------------------------------------------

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

class ICCPictures : public testing::TestWithParam<PictureCase>
{
};

// Carries whole pictures from one pixel format to another through the holders. The picture object
// stays and changes its format, so size and alpha must survive the change, and the transform made
// for the job is released at the end instead of staying cached.
TEST_P(ICCPictures, ConvertThroughBothProfiles)
{
    const PictureCase& c = GetParam();
    const LcmsProfile from = c.FromProfile();
    const LcmsProfile to = c.ToProfile();
    TCVICC source;
    TCVICC dest;
    Load(source, from.get());
    Load(dest, to.get());
    const auto picture = Picture(13, 7, c.From);
    // Taken now because the conversion replaces these pixels, and the reference needs them as
    // input.
    const std::vector<uint8_t> before = Pixels(*picture);
    // A single marked pixel away from the corners, so an alpha channel that was rebuilt or moved
    // would lose it.
    picture->GetAlphaChannel()->SetPixels_cv8(3, 2, 77);

    ASSERT_TRUE(source.ConvertBitmap(*picture, c.To, &dest));
    EXPECT_EQ(picture->GetPixelFormat(), c.To);
    EXPECT_EQ(picture->GetWidth(), 13);
    EXPECT_EQ(picture->GetHeight(), 7);
    EXPECT_EQ(Pixels(*picture), Reference(from.get(), *c.In, to.get(), *c.Out, before, 13 * 7));
    EXPECT_EQ(picture->GetAlphaChannel()->GetPixels_cv8(3, 2), 77); // the alpha channel stays
    EXPECT_TRUE(source.GetConverted());                             // the transform was released afterwards
    EXPECT_FALSE(source.IsTransforming());
}

// The layouts name the bytes in memory, so cv24RGB goes with kBGR: its pixels are stored blue
// first. The pairs cover pixels that shrink, as CMYK to grey does from four bytes to one, and
// pixels that grow, as RGB to RGB48 does from three to six.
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
    // The values take both signs of a and b. A stored l of 128 stands for L* 128*100/255 = 50.2.
    const TCIELab pixels[] = {{255, 0, 0},     {128, 0, 0},  {140, 40, -30}, {100, -50, 60},
                              {200, -10, -20}, {60, 20, 20}, {90, 30, 40}};
    constexpr int32_t count = 7;
    TCVBitmap picture(count, 1, cvCIELab);
    for (int32_t x = 0; x < count; ++x)
        picture.SetPixels_cvCIELab(x, 0, pixels[x]);
    ASSERT_TRUE(source.ConvertBitmap(picture, cv24RGB, &srgb));
    for (int32_t x = 0; x < count; ++x) {
        const TRGB formula = CVCIELAB2RGB(pixels[x]);
        const TRGB profiled = picture.GetPixels_cv24RGB(x, 0);
        // The tolerance of 10 leaves room for the two white points, yet a and b read with the
        // wrong sign or offset would miss by far more on the coloured pixels.
        EXPECT_NEAR(profiled.r, formula.r, 10) << x;
        EXPECT_NEAR(profiled.g, formula.g, 10) << x;
        EXPECT_NEAR(profiled.b, formula.b, 10) << x;
    }
    // Neutral pixels stay neutral.
    const TRGB grey = picture.GetPixels_cv24RGB(1, 0);
    // Pixel 1 is the one with l 128 and a and b 0. Equality is exact here, because even a small
    // colour cast on a neutral would mean that zero is misplaced.
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
}

// A refusal must come before the picture is touched, so format and pixels are both compared
// afterwards. The rows fail on a profile that does not suit the format, on a missing profile, or
// on a format such as one bit or a palette that has no colour space to convert through.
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
        // The row's format also chooses the source profile: the one 48-bit row gets a grey
        // profile, whose single channel cannot take RGB pixels.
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
    // A bitmap made without size or format has nothing to convert, and the answer is false even
    // though both profiles are usable.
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
    // The target starts in the wrong size and the right format. Apply resizes it to the source but
    // does not choose a format for it, which is why the grey and formatless targets below are
    // refused.
    TCVBitmap target(2, 2, cvCMYK);
    ASSERT_TRUE(srgb.Apply(*source, cvcmsBGR, target, cvcmsCMYK, &cmyk, 0, 0));
    EXPECT_EQ(target.GetWidth(), 11);
    EXPECT_EQ(target.GetHeight(), 6);
    EXPECT_EQ(target.GetPixelFormat(), cvCMYK);
    const LcmsProfile from = LcmsSrgb();
    const LcmsProfile to = LcmsCMYK();
    // The source is read again here, which also relies on Apply leaving it as it was; 66 is 11 * 6
    // pixels.
    EXPECT_EQ(Pixels(target), Reference(from.get(), kBGR, to.get(), kCMYK, Pixels(*source), 66));

    // Rows too short for the colour spaces named: nothing is read or written past them.
    TCVBitmap grey(3, 3, cv8g);
    // A grey row of 11 pixels has 11 bytes of pixel data, and CMYK would need 44.
    EXPECT_FALSE(srgb.Apply(*source, cvcmsBGR, grey, cvcmsCMYK, &cmyk, 0, 0));
    TCVBitmap formatless;
    EXPECT_FALSE(srgb.Apply(*source, cvcmsBGR, formatless, cvcmsCMYK, &cmyk, 0, 0));
    const auto small = Picture(11, 6, cv8g);
    // The same check on the reading side: 11 pixels of BGR need 33 bytes, and the grey source has
    // 11 a row.
    EXPECT_FALSE(srgb.Apply(*small, cvcmsBGR, target, cvcmsCMYK, &cmyk, 0, 0));

    // In place: a three-byte row cannot take four-byte pixels, but can take three-byte ones.
    const std::vector<uint8_t> before = Pixels(*source);
    // Apply2 writes back into the rows it reads and cannot widen them: 11 pixels hold 33 bytes,
    // four-byte output needs 44.
    EXPECT_FALSE(srgb.Apply2(*source, cvcmsBGR, cvcmsCMYK, &cmyk, 0, 0));
    EXPECT_EQ(Pixels(*source), before);
    TCVICC linear;
    const LcmsProfile linearProfile = Stored<LcmsLinearRgb>();
    Load(linear, linearProfile.get());
    // The destination is linear RGB, so the bytes really change and a call that did nothing would
    // fail the comparison below.
    ASSERT_TRUE(srgb.Apply2(*source, cvcmsBGR, cvcmsBGR, &linear, 0, 0));
    EXPECT_EQ(Pixels(*source), Reference(from.get(), kBGR, linearProfile.get(), kBGR, before, 66));
}

} // namespace
} // namespace qm::test

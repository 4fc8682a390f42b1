// The DICOM reader over files dcmtk and GDCM made (tests/data/dicom/MAKE.txt): native samples against the pixel
// data dcmdump wrote, compressed frames against the native files the tools decoded them to, the tone steps
// against a few-line reference, the tag list against dcmdump's listing, and cut or damaged files.
#include "codecs/compression/packbits.h"
#include "codecs/dicom/dicom.h"
#include "codecs/dicom/dicom_dictionary.h"
#include "codecs/dicom/dicom_internal.h"
#include "support/test_paths.h"
#include "tests/codecs/pnm/pnm_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace qm::test {
namespace {

using qm::dicom::TImageAttributes;

TBytes DicomFile(const std::string& Name)
{
    return DataFile("dicom", Name);
}

// The picture and the call state of one read, kept together so that a test can still check the
// abort flag, the parameters and the samples after the stream is gone.
struct TDicomRead
{
    TCVBitmap Bitmap;
    TCodecCall Call;
};

// Reads one frame, counted from 0, into a fresh picture with a fresh call state. A failed read is
// not reported through the return value: callers look at Call.Aborting before they trust the
// bitmap.
std::unique_ptr<TDicomRead> ReadDicom(const TBytes& Bytes, int32_t Frame = 0, bool Preview = false)
{
    auto r = std::make_unique<TDicomRead>();
    r->Call.Params.SetImageIndex(Frame);
    TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    CVDICOMRead(&stream, &r->Call.Params, &r->Bitmap, r->Call.Progress, Preview);
    return r;
}

// The grey samples of a cv8g or cv16g picture in row order.
std::vector<int64_t> GreySamples(TCVBitmap& Bitmap)
{
    std::vector<int64_t> out;
    // Rows are fetched one by one through GetScanLine and read only up to the width, so the result
    // does not depend on how rows are laid out or padded in memory.
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
            out.push_back(Bitmap.GetPixelFormat() == cv16g ? reinterpret_cast<const uint16_t*>(row)[x] : row[x]);
    }
    return out;
}

// Little-endian samples of Width bytes from dcmdump's pixel file, sign-extended from Bits when Signed.
std::vector<int64_t> StoredSamples(const TBytes& Bytes, int32_t Width, int32_t Bits, bool Signed, size_t Count)
{
    // Bytes must hold at least Count * Width bytes. Anything after that, such as later frames or a
    // padding byte, is ignored.
    std::vector<int64_t> out;
    for (size_t i = 0; i < Count; ++i) {
        int64_t v = Width == 1 ? Bytes[i] : Bytes[i * 2] | (Bytes[i * 2 + 1] << 8);
        // Bits above the stored ones are dropped before the sign is looked at: with 12 bits, the
        // bytes 34 F2 give 0xF234 and then 0x234.
        v &= (int64_t{1} << Bits) - 1;
        // Two's complement by hand: with 16 bits, 65534 is not below 32768, so 65536 is taken off
        // and -2 remains.
        if (Signed && v >= (int64_t{1} << (Bits - 1)))
            v -= int64_t{1} << Bits;
        out.push_back(v);
    }
    return out;
}

// The tone steps written out plainly: rescale, window, lift negatives by the largest met so far, stretch.
std::vector<int64_t> ReferenceTone(const std::vector<int64_t>& S, double C, double W, double Slope, double Icpt,
                                   double M)
{
    // S must not be empty, since the smallest and largest values are taken from it below. M is the
    // top of the output range, 255 or 65535.
    std::vector<double> v;
    double lift = 0;
    for (const int64_t s : S) {
        double y = static_cast<double>(s) * Slope + Icpt;
        // A centre or width of -1 switches the window off, so the rescaled value passes on as it
        // is.
        if (C != -1 && W != -1) {
            // For centre 100.5 and width 101 the bounds are 50 and 150. A value of 75 gives ((75 -
            // 100) / 100 + 0.5) * 255 = 63.75, cut to 63 further down. With width 1 both bounds
            // coincide, so each value takes one of the two outer branches and the division by W -
            // 1 = 0 is not reached.
            const double lo = std::trunc(C - 0.5 - (W - 1) / 2), hi = std::trunc(C - 0.5 + (W - 1) / 2);
            y = y <= lo ? 0 : y >= hi ? M : ((y - (C - 0.5)) / (W - 1) + 0.5) * M;
        }
        // The lift only grows and is not applied to values already stored, so the order of the
        // samples matters: 10, -5, 0 become 10, 0, 5, because the 10 came before the first
        // negative value.
        lift = std::max(lift, -y);
        v.push_back(std::trunc(y + lift));
    }
    // The stretch maps the smallest value to 0 and the largest to M, cutting fractions: 100 in a
    // range of 0 to 200 gives 127.5 and so 127. When all values are equal they stay as they are,
    // which also avoids dividing zero by zero.
    const double d = *std::min_element(v.begin(), v.end()), e = *std::max_element(v.begin(), v.end());
    std::vector<int64_t> out;
    for (const double x : v)
        out.push_back(static_cast<int64_t>(e == d ? x : std::trunc((x - d) / (e - d) * M)));
    return out;
}

// Samples in one plane of one frame of the 7 by 5 fixture pictures.
constexpr size_t kPixels = 7 * 5;

TEST(DicomRead, NativeGreySamplesAreTheStoredPixelDataAfterTheToneSteps)
{
    struct TCase
    {
        const char* File;
        const char* Pixels;
        // Width is the number of bytes a sample takes in the pixel file, Bits the number of those
        // bits that carry the value.
        int32_t Width;
        int32_t Bits;
        bool Signed;
        TCVPixelFormat Format;
    };
    const TCase cases[] = {
        {"grey8.dcm", "grey8.pixels", 1, 8, false, cv8g},
        {"grey12.dcm", "grey12.pixels", 2, 12, false, cv16g},
        {"grey12_big.dcm", "grey12_big.pixels", 2, 12, false, cv16g},
        {"grey16s.dcm", "grey16s.pixels", 2, 16, true, cv16g},
        {"grey16s_implicit.dcm", "grey16s.pixels", 2, 16, true, cv16g},
        // 8 bits stored in 16 allocated: two bytes a sample, an 8-bit picture.
        {"grey8in16.dcm", "grey8in16.pixels", 2, 8, false, cv8g},
        {"frames.dcm", "frames.pixels", 1, 8, false, cv8g},
        {"frames_implicit.dcm", "frames.pixels", 1, 8, false, cv8g},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        auto r = ReadDicom(DicomFile(c.File));
        // A failed ASSERT leaves the whole test, not just this case, so the files after it are not
        // tried. The trace names the file that stopped it.
        ASSERT_FALSE(r->Call.Aborting);
        ASSERT_EQ(r->Bitmap.GetPixelFormat(), c.Format);
        ASSERT_EQ(r->Bitmap.GetWidth(), 7);
        ASSERT_EQ(r->Bitmap.GetHeight(), 5);
        // Only the first 35 samples are taken, which for the files with several frames is frame 0.
        // With no window, slope 1 and intercept 0, only the lift and the stretch of the reference
        // have an effect.
        const std::vector<int64_t> stored = StoredSamples(DicomFile(c.Pixels), c.Width, c.Bits, c.Signed, kPixels);
        EXPECT_EQ(GreySamples(r->Bitmap), ReferenceTone(stored, -1, -1, 1, 0, c.Format == cv16g ? 65535 : 255));
    }
}

TEST(DicomRead, NativeColourInEitherPlanarConfigurationAndByteOrder)
{
    TBytes expected = DicomFile("rgb.pixels");
    expected.resize(kPixels * 3); // the value's padding byte off
    // All three files are held to the same bytes, so sample order and byte order in the file must
    // leave no trace in the picture.
    for (const char* file : {"rgb.dcm", "rgbplanar.dcm", "rgb_big.dcm"}) {
        SCOPED_TRACE(file);
        auto r = ReadDicom(DicomFile(file));
        ASSERT_FALSE(r->Call.Aborting);
        ASSERT_EQ(r->Bitmap.GetPixelFormat(), cv24RGB);
        EXPECT_EQ(RGBBytes(r->Bitmap), expected);
    }
}

TEST(DicomRead, CompressedFramesDecodeToThePictureOfTheirNativeForm)
{
    struct TCase
    {
        const char* Compressed;
        int32_t Frame;
    };
    const TCase cases[] = {
        {"grey8_rle.dcm", 0},        {"grey12_rle.dcm", 0},      {"grey16s_rle.dcm", 0},
        {"grey16s_gdcm_rle.dcm", 0}, {"rgb_rle.dcm", 0},         {"rgbplanar_rle.dcm", 0},
        {"frames_rle.dcm", 1},       {"frames_rle.dcm", 2},      {"grey8_jpeg.dcm", 0},
        {"rgb_jpeg.dcm", 0},         {"frames_jpeg.dcm", 2},     {"grey12_ljpeg.dcm", 0},
        {"grey16s_ljpeg.dcm", 0},    {"grey8_sv1_jpeg.dcm", 0},  {"rgb_sv1_jpeg.dcm", 0},
        {"frames_ljpeg.dcm", 1},     {"grey8_gdcm_jpeg.dcm", 0}, {"grey16s_gdcm_ljpeg.dcm", 0},
        {"photo_img2dcm.dcm", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Compressed) + " frame " + std::to_string(c.Frame));
        auto packed = ReadDicom(DicomFile(c.Compressed), c.Frame);
        // The native file bears the compressed file's name behind "native_" and is read at the
        // same frame index. Both sides pass through the same reader and tone steps, so a
        // difference points to the decoding of the frame.
        auto native = ReadDicom(DicomFile(std::string("native_") + c.Compressed), c.Frame);
        ASSERT_FALSE(packed->Call.Aborting);
        ASSERT_FALSE(native->Call.Aborting);
        ASSERT_EQ(packed->Bitmap.GetPixelFormat(), native->Bitmap.GetPixelFormat());
        ASSERT_EQ(packed->Bitmap.GetWidth(), native->Bitmap.GetWidth());
        ASSERT_EQ(packed->Bitmap.GetHeight(), native->Bitmap.GetHeight());
        // The format was found equal above, so asking one of the two pictures is enough to choose
        // the comparison.
        if (packed->Bitmap.GetPixelFormat() == cv24RGB)
            EXPECT_EQ(RGBBytes(packed->Bitmap), RGBBytes(native->Bitmap));
        else
            EXPECT_EQ(GreySamples(packed->Bitmap), GreySamples(native->Bitmap));
    }
}

TEST(DicomRead, FramesFollowImageIndexAndAnIndexPastTheEndGivesTheLast)
{
    const TBytes stored = DicomFile("frames.pixels");
    for (const char* file : {"frames.dcm", "frames_rle.dcm"}) {
        SCOPED_TRACE(file);
        for (const int32_t frame : {1, 2, 9}) {
            auto r = ReadDicom(DicomFile(file), frame);
            ASSERT_FALSE(r->Call.Aborting);
            // Index 9 is held to the last frame, 2, whose samples start at 35 * 2 = 70.
            const size_t at = kPixels * static_cast<size_t>(std::min(frame, 2));
            const TBytes part(stored.begin() + static_cast<std::ptrdiff_t>(at),
                              stored.begin() + static_cast<std::ptrdiff_t>(at + kPixels));
            // The reference sees this frame alone, so the stretch has to use the frame's own
            // smallest and largest values, not those of the whole file.
            EXPECT_EQ(GreySamples(r->Bitmap),
                      ReferenceTone(StoredSamples(part, 1, 8, false, kPixels), -1, -1, 1, 0, 255));
            EXPECT_EQ(r->Call.Params.GetImageCount(), 3);
        }
    }
    // Counting works from a path without decoding into a bitmap, and a file that is not there
    // counts 0 images.
    EXPECT_EQ(CVDICOMImageCount(TestDataDir() + "/dicom/frames_jpeg.dcm"), 3);
    EXPECT_EQ(CVDICOMImageCount(TestDataDir() + "/dicom/missing.dcm"), 0);
}

TEST(DicomRead, WindowRescaleAndMonochrome1FollowTheReference)
{
    // dcmodify gave grey12_window.dcm centre 1500, width 2000, intercept -100, slope 2; both byte orders, the
    // big-endian one with undefined-length sequences before the pixels.
    const std::vector<int64_t> grey12 = StoredSamples(DicomFile("grey12.pixels"), 2, 12, false, kPixels);
    for (const char* file : {"grey12_window.dcm", "grey12_window_big_undefined.dcm"}) {
        SCOPED_TRACE(file);
        auto r = ReadDicom(DicomFile(file));
        ASSERT_FALSE(r->Call.Aborting);
        // The window runs from 500 to 2499 in rescaled values. With slope 2 and intercept -100,
        // stored samples up to 300 therefore become 0 and those from 1300 on become 65535, before
        // the stretch.
        EXPECT_EQ(GreySamples(r->Bitmap), ReferenceTone(grey12, 1500, 2000, 2, -100, 65535));
    }
    auto mono1 = ReadDicom(DicomFile("grey16s_mono1.dcm"));
    ASSERT_FALSE(mono1->Call.Aborting);
    // The inversion comes last, on the stretched values, so the smallest stored sample ends at
    // 65535 and the largest at 0.
    std::vector<int64_t> inverted =
        ReferenceTone(StoredSamples(DicomFile("grey16s.pixels"), 2, 16, true, kPixels), -1, -1, 1, 0, 65535);
    for (int64_t& v : inverted)
        v = 65535 - v;
    EXPECT_EQ(GreySamples(mono1->Bitmap), inverted);
}

// Calls the reader's tone step directly and compares it with written-out results, so these cases
// do not depend on ReferenceTone being right.
TEST(DicomRead, ToneStepsPinnedByHand)
{
    struct TCase
    {
        std::vector<int64_t> Samples;
        double Centre, Width, Slope, Intercept;
        std::vector<int64_t> Expected;
    };
    // In the last case the rescaled values are 200, 400 and 600. The middle one becomes (400 -
    // 200) / 400 * 255 = 127.5, cut to 127; narrowing to 8 bits before the stretch would give
    // something else.
    const TCase cases[] = {
        {{0, 100, 200}, -1, -1, 1, 0, {0, 127, 255}},             // stretched to the full range
        {{0, 75, 100, 200}, 100.5, 101, 1, 0, {0, 63, 127, 255}}, // window 50..150
        {{10, -5, 0}, -1, -1, 1, 0, {255, 0, 127}},               // lifted from the first negative value on
        {{5, 5, 5}, -1, -1, 1, 0, {5, 5, 5}},                     // one value: left unstretched
        {{1, 2, 3}, -1, -1, 200, 0, {0, 127, 255}},               // a slope past the range wraps nothing
    };
    for (const TCase& c : cases) {
        TImageAttributes a;
        a.WindowCentre = c.Centre;
        a.WindowWidth = c.Width;
        a.RescaleSlope = c.Slope;
        a.RescaleIntercept = c.Intercept;
        EXPECT_EQ(qm::dicom::RescaleSamples(c.Samples, a, 255), c.Expected);
    }
}

// dcmdump's listing: (gggg,eeee) VR and the text in brackets, for elements with a defined length.
struct TListed
{
    uint16_t Group, Element;
    std::string VR, Text;
};

// Turns each usable line of the listing into one entry, in the order of the listing, which the
// test below pairs with the tag list by index.
std::vector<TListed> ListedElements(const std::string& Dump)
{
    std::vector<TListed> out;
    std::istringstream in(Dump);
    for (std::string text; std::getline(in, text);) {
        const size_t open = text.find('(');
        // The last '#' is the one that starts the remark with the length, so a '#' inside a value
        // does not cut it short.
        const size_t hash = text.rfind('#');
        // Passes over lines that are not elements (no comma after four digits), elements of
        // undefined length (marked "u/l") and the pixel group.
        if (open == std::string::npos || hash == std::string::npos || text.compare(open + 5, 1, ",") != 0 ||
            text.find("u/l", hash) != std::string::npos || text.compare(open + 1, 4, "7fe0") == 0)
            continue;
        // The columns are counted from the bracket, so the indentation of nested elements does not
        // matter: in "(0010,0010) PN" the group is at 1, the element at 6 and the VR at 12.
        TListed e{static_cast<uint16_t>(std::stoi(text.substr(open + 1, 4), nullptr, 16)),
                  static_cast<uint16_t>(std::stoi(text.substr(open + 6, 4), nullptr, 16)), text.substr(open + 12, 2),
                  ""};
        const size_t bracket = text.find('[', open);
        // Values not printed in square brackets leave Text empty, and the test then compares only
        // the tag and the VR.
        if (bracket != std::string::npos && bracket < hash)
            e.Text = text.substr(bracket + 1, text.find(']', bracket) - bracket - 1);
        out.push_back(e);
    }
    return out;
}

TEST(DicomRead, TheTagListHoldsEveryElementDcmdumpLists)
{
    const TBytes dump = DicomFile("grey12_window_big_undefined.dump");
    const std::vector<TListed> listed = ListedElements(std::string(dump.begin(), dump.end()));
    auto r = ReadDicom(DicomFile("grey12_window_big_undefined.dcm"));
    const TCVDICOMTags& tags = r->Call.Params.DICOM_Tags;
    // The counts must agree before the loop, because both lists are walked with one index.
    ASSERT_EQ(tags.GetCount(), static_cast<int32_t>(listed.size()));
    for (int32_t i = 0; i < tags.GetCount(); ++i) {
        const TCVDICOMTag* tag = tags.GetTag(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(tag->Group, listed[static_cast<size_t>(i)].Group);
        EXPECT_EQ(tag->Element, listed[static_cast<size_t>(i)].Element);
        // The listing writes "na" where an element has no VR, and the tag list holds "!!" there.
        const std::string vr = listed[static_cast<size_t>(i)].VR == "na" ? "!!" : listed[static_cast<size_t>(i)].VR;
        EXPECT_EQ(std::string(tag->VR.data(), 2), vr);
        if (!listed[static_cast<size_t>(i)].Text.empty()) {
            std::string value = tags.GetTagString(i);
            // Strips the spaces that pad a value to an even length. For a value of nothing but
            // spaces the search gives npos, npos + 1 wraps to 0, and the whole string goes.
            value.erase(value.find_last_not_of(' ') + 1);
            EXPECT_EQ(value, listed[static_cast<size_t>(i)].Text);
        }
    }
    EXPECT_EQ(tags.GetTagString(tags.IndexOf(0x0010, 0x0010)), "Test^Fixture");
}

TEST(DicomRead, APreviewFillsTheParametersAndStopsAtThePixels)
{
    // A preview succeeds with an empty bitmap, so the abort flag and not the bitmap tells whether
    // it worked.
    auto r = ReadDicom(DicomFile("frames_rle.dcm"), 0, true);
    EXPECT_FALSE(r->Call.Aborting);
    EXPECT_TRUE(r->Bitmap.IsEmpty());
    const TIOParamsVals& p = r->Call.Params;
    EXPECT_EQ(p.Width, 7);
    EXPECT_EQ(p.Height, 5);
    EXPECT_EQ(p.BitsPerSample, 8);
    EXPECT_EQ(p.SamplesPerPixel, 1);
    EXPECT_EQ(p.GetImageCount(), 3);
    EXPECT_GE(p.DICOM_Tags.IndexOf(0x0028, 0x0008), 0);
}

TEST(DicomRead, ABareDataSetReadsButIsNotRecognised)
{
    const TBytes file = DicomFile("grey12.dcm");
    TCVMemStream whole(file.data(), static_cast<int32_t>(file.size()));
    EXPECT_TRUE(CVDICOMTryStream(&whole));
    // Recognising a stream must leave its position where it was, so that a read can follow on the
    // same stream.
    EXPECT_EQ(whole.GetPosition(), 0);
    // Drops the 128-byte preamble and the four characters "DICM" after it, leaving the data set
    // alone. Recognition needs them, reading does not.
    const TBytes bare(file.begin() + 132, file.end());
    TCVMemStream stream(bare.data(), static_cast<int32_t>(bare.size()));
    EXPECT_FALSE(CVDICOMTryStream(&stream));
    auto r = ReadDicom(bare);
    EXPECT_FALSE(r->Call.Aborting);
    EXPECT_EQ(GreySamples(r->Bitmap), GreySamples(ReadDicom(file)->Bitmap));
}

TEST(DicomRead, CutFilesFailThroughTheAbortFlagOnly)
{
    for (const char* file : {"grey12_window_big_undefined.dcm", "rgbplanar.dcm", "frames_rle.dcm", "rgb_jpeg.dcm",
                             "grey16s_gdcm_rle.dcm", "frames_implicit.dcm"}) {
        SCOPED_TRACE(file);
        const TBytes bytes = DicomFile(file);
        // Tries the lengths 0, 3, 6 and so on, the empty file included. Nothing is asked of the
        // flag here, but an exception that left the reader would fail the test.
        for (size_t cut = 0; cut < bytes.size(); cut += 3) {
            const TBytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            auto r = ReadDicom(part);
            // Whatever was cut, a picture that came out is the file's size.
            if (!r->Bitmap.IsEmpty()) {
                EXPECT_EQ(r->Bitmap.GetWidth(), 7);
            }
        }
    }
    // A native frame cut short: a failure, not a half-read success.
    for (const char* file : {"grey12_window_big_undefined.dcm", "rgbplanar.dcm"}) {
        const TBytes bytes = DicomFile(file);
        EXPECT_TRUE(ReadDicom(TBytes(bytes.begin(), bytes.end() - 4))->Call.Aborting) << file;
    }
}

TEST(DicomRead, ALosslessFrameOfAnotherSizeThanThePictureIsRefused)
{
    auto r = ReadDicom(DicomFile("grey12_ljpeg_rows4.dcm"));
    EXPECT_TRUE(r->Call.Aborting);
    // The height from the header is still reported after the refusal, so the parameters are filled
    // before the frame is turned down.
    EXPECT_EQ(r->Call.Params.Height, 4);
}

TEST(DicomRunLength, SegmentsNeverRunPastTheirPlane)
{
    struct TCase
    {
        TBytes Data;
        size_t Size;
        TBytes Expected;
    };
    // A control byte is read as a signed number n: from 0 up it copies n + 1 bytes, from -1 to
    // -127 it repeats the next byte 1 - n times. So 0x81 is -127 and asks for 128 copies, and 0xFE
    // is -2 and asks for three.
    const TCase cases[] = {
        {{0x81, 7}, 3, {7, 7, 7}},                         // a run of 128 into three bytes
        {{0x7F, 1, 2}, 4, {1, 2, 0, 0}},                   // a literal of 128 the data cut short
        {{0x80, 0x01, 5, 6, 0xFE, 9}, 5, {5, 6, 9, 9, 9}}, // -128 does nothing
        {{0xFF}, 2, {0, 0}},                               // a repeat with no byte to repeat
    };
    for (const TCase& c : cases) {
        // The output has exactly the size the plane has and starts as zeros, so bytes the data do
        // not reach are expected to be 0.
        std::vector<uint8_t> out(c.Size);
        qm::UnpackBits(c.Data, out);
        EXPECT_EQ(out, c.Expected);
    }
}

TEST(DicomDictionary, StandardTagsRangesAndTheRest)
{
    struct TCase
    {
        uint16_t Group, Element;
        const char* VR;
    };
    // Group 0x6002 finds an entry given for a range of groups, while the odd 0x6003 does not and
    // gives "xs", as 0x0029 does. Delimiters of group 0xFFFE give "!!".
    const TCase cases[] = {
        {0x0028, 0x0010, "US"}, {0x0010, 0x0010, "PN"}, {0x7FE0, 0x0010, "xs"}, {0xFFFE, 0xE000, "!!"},
        {0xFFFE, 0xE0DD, "!!"}, {0x6002, 0x0010, "US"}, {0x6003, 0x0010, "xs"}, {0x6000, 0x3000, "xs"},
        {0x0020, 0x3105, "CS"}, {0x0029, 0x1010, "xs"}, {0x0028, 0x1052, "DS"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(std::string(qm::dicom::LookUpVR(c.Group, c.Element).data(), 2), c.VR)
            << std::hex << c.Group << "," << c.Element;
    // The table ends with an entry of the highest possible group.
    EXPECT_EQ(qm::dicom::kDictionary[qm::dicom::kDictionarySize - 1].Group, 0xFFFF);
    // Ascending by group, then by element within a group. Equal neighbours would pass, since the
    // check fails only where an entry is less than the one before it.
    EXPECT_TRUE(std::is_sorted(
        qm::dicom::kDictionary, qm::dicom::kDictionary + qm::dicom::kDictionarySize,
        [](const auto& A, const auto& B) { return A.Group != B.Group ? A.Group < B.Group : A.Element < B.Element; }));
}

} // namespace
} // namespace qm::test

// The I/O parameters: every published default and EXIF reset value, the setters that keep fields in step, the
// owner's part in the defaults, the reset operations, the EXIF arrays, the objects made on first use, the
// thumbnail, and deep copies of every field and object.
#include "codecs/params/io_params.h"

#include "io_params_test_fields.h"

#include "codecs/jpeg/xmp_markers.h"
#include "core/base/view_globals.h"
#include "core/colour/cmyk_profile.h"
#include "platform/base/datetime.h"
#include "platform/base/exceptions.h"
#include "platform/gfx/bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace qm::test {
namespace {

// An I/O component as the parameters see it: a class-library bitmap, a picture, and the resolutions handed on
// to its view.
class FakeOwner : public TIOParamsOwner
{
public:
    // Hands back a borrowed pointer: the fake owns neither bitmap. A test declares the bitmap
    // before the parameters, so it outlives every call they make to their owner.
    TBitmap* GetBitmap() override { return Bitmap; }
    TCVBitmap* GetCVBitmap() override { return Picture; }
    // Appending rather than overwriting lets a test check both the values passed on and how many
    // calls were made.
    void SetAttachedViewDPIX(int32_t Value) override { ViewDPIX.push_back(Value); }
    void SetAttachedViewDPIY(int32_t Value) override { ViewDPIY.push_back(Value); }
    // There is no attached view here, so the DPI calls recorded above are the only trace of what a
    // view would have received.
    TCVViewServices* GetAttachedCorvane() const override { return nullptr; }

    TBitmap* Bitmap = nullptr;
    TCVBitmap* Picture = nullptr;
    std::vector<int32_t> ViewDPIX;
    std::vector<int32_t> ViewDPIY;
};

// The EXIF arrays through their indexed accessors.
struct TExifArray
{
    const char* Name;
    // Valid indexes run from 0 to Size - 1. Size itself serves as the first index past the end in
    // the range test.
    int32_t Size;
    // Values travel as double so that the integer ISO ratings and the floating-point arrays share
    // one table. An int32_t converts to double exactly, so comparing with == is sound.
    std::function<double(const TIOParamsVals&, int32_t)> Get;
    std::function<void(TIOParamsVals&, int32_t, double)> Set;
};

// Built once, on the first call, and shared by reference afterwards. A test that loops over the
// table reaches every array listed here, so a new indexed EXIF array needs a row with its true
// size.
const std::vector<TExifArray>& ExifArrays()
{
    static const std::vector<TExifArray> arrays = {
        {"ISOSpeedRatings", 2, [](const TIOParamsVals& p, int32_t i) { return double(p.GetEXIF_ISOSpeedRatings(i)); },
         [](TIOParamsVals& p, int32_t i, double v) { p.SetEXIF_ISOSpeedRatings(i, static_cast<int32_t>(v)); }},
        {"WhitePoint", 2, [](const TIOParamsVals& p, int32_t i) { return p.GetEXIF_WhitePoint(i); },
         [](TIOParamsVals& p, int32_t i, double v) { p.SetEXIF_WhitePoint(i, v); }},
        {"PrimaryChromaticities", 6,
         [](const TIOParamsVals& p, int32_t i) { return p.GetEXIF_PrimaryChromaticities(i); },
         [](TIOParamsVals& p, int32_t i, double v) { p.SetEXIF_PrimaryChromaticities(i, v); }},
        {"YCbCrCoefficients", 3, [](const TIOParamsVals& p, int32_t i) { return p.GetEXIF_YCbCrCoefficients(i); },
         [](TIOParamsVals& p, int32_t i, double v) { p.SetEXIF_YCbCrCoefficients(i, v); }},
        {"ReferenceBlackWhite", 6, [](const TIOParamsVals& p, int32_t i) { return p.GetEXIF_ReferenceBlackWhite(i); },
         [](TIOParamsVals& p, int32_t i, double v) { p.SetEXIF_ReferenceBlackWhite(i, v); }},
    };
    return arrays;
}

void FillExifArrays(TIOParamsVals& p)
{
    // Each slot gets 10 * (i + 1), so a six-element array holds 10, 20, 30, 40, 50, 60. No slot is
    // left at 0, the reset value, so a missed copy shows up.
    for (const TExifArray& a : ExifArrays())
        for (int32_t i = 0; i < a.Size; ++i)
            a.Set(p, i, 10 * (i + 1));
}

// JPEG's APP1 marker, which carries EXIF blocks and also XMP packets, so the type alone does not
// tell them apart.
constexpr uint8_t kApp1 = 0xE1;

void AddMarker(TIOParamsVals& p, uint8_t type, const std::string& payload)
{
    // The length comes from the string, not from a terminator, so payloads with embedded zero
    // bytes arrive whole. It is narrowed to 16 bits, so a payload must not exceed 65535 bytes.
    p.JPEG_MarkerList.AddMarker(type, payload.data(), static_cast<uint16_t>(payload.size()));
}

// The two stub decoders exist for their addresses: tests store them in the function fields and
// compare them, and never call them.
void TestGifDecoder(TStream*, int32_t, int32_t, bool, uint8_t*) {}
void* TestTiffDecoder(void*, int32_t, int32_t, void*&, int32_t)
{
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------- defaults

TEST(TIOParamsVals, EveryPlainFieldStartsAtItsPublishedDefault)
{
    TIOParamsVals p(nullptr);
    // The field table pairs each plain field with its own check. EXPECT rather than ASSERT lets
    // one run name all the fields that are off.
    for (const TField& f : PlainFields())
        EXPECT_TRUE(f.HasDefault(p)) << f.Name;
}

TEST(TIOParamsVals, LinkedFieldsListsAndObjectsStartAtTheirDefaults)
{
    // Taken before the construction, with a second Date() call in the checks below, so the test
    // still holds if midnight passes in between.
    const TDateTime today = Date();
    TIOParamsVals p(nullptr);
    EXPECT_EQ(p.GetOwner(), nullptr);
    EXPECT_EQ(p.GetImageIndex(), 0);
    EXPECT_EQ(p.GetImageCount(), 0);
    EXPECT_FALSE(p.GetGetThumbnail());
    EXPECT_FALSE(p.GetEnableAdjustOrientation());
    EXPECT_FALSE(p.GetJPEG_GetExifThumbnail());
    EXPECT_FALSE(p.GetRAW_GetExifThumbnail());
    // The two orientations are linked through their setters, yet they start apart: setting TIFF to
    // 1 also reaches EXIF, and the EXIF reset that follows puts only EXIF back to 0. Swapping
    // those two steps would leave EXIF at 1.
    EXPECT_EQ(p.GetTIFF_Orientation(), 1);
    EXPECT_EQ(p.GetEXIF_Orientation(), 0) << "ResetEXIF runs after the TIFF orientation is set";
    EXPECT_EQ(p.GetEXIF_XResolution(), 0.0);
    EXPECT_EQ(p.GetEXIF_YResolution(), 0.0);
    for (const TExifArray& a : ExifArrays())
        for (int32_t i = 0; i < a.Size; ++i)
            EXPECT_EQ(a.Get(p, i), 0.0) << a.Name << " " << i;
    EXPECT_GE(p.TGA_Date, today);
    EXPECT_LE(p.TGA_Date, Date());
    EXPECT_EQ(p.GetColorMapCount(), 0);
    EXPECT_TRUE(p.ColorMap.empty());

    // Only the first icon slot is filled, as 64x64 with 8 bits. The remaining 15 have zero size
    // and zero depth.
    EXPECT_EQ(p.ICO_Sizes[0], (TSize{64, 64}));
    EXPECT_EQ(p.ICO_BitCount[0], 8);
    for (size_t i = 1; i < p.ICO_Sizes.size(); ++i) {
        EXPECT_EQ(p.ICO_Sizes[i], (TSize{0, 0})) << i;
        EXPECT_EQ(p.ICO_BitCount[i], 0) << i;
    }
    EXPECT_EQ(p.ICO_Sizes.size(), 16u);

    EXPECT_EQ(p.TIFF_LZWDecompFunc, DefTIFF_LZWDECOMPFUNC);
    EXPECT_EQ(p.TIFF_LZWCompFunc, DefTIFF_LZWCOMPFUNC);
    EXPECT_EQ(p.GIF_LZWDecompFunc, DefGIF_LZWDECOMPFUNC);
    EXPECT_EQ(p.GIF_LZWCompFunc, DefGIF_LZWCOMPFUNC);

    EXPECT_EQ(p.JPEG_MarkerList.GetCount(), 0);
    EXPECT_EQ(p.IPTC_Info.GetCount(), 0);
    EXPECT_EQ(p.DICOM_Tags.GetCount(), 0);
    // Counts are not negative, so a sum of 0 means that both lists are empty.
    EXPECT_EQ(p.PXM_Comments.GetCount() + p.GIF_Comments.GetCount(), 0);
    EXPECT_EQ(p.PNG_TextKeys.GetCount() + p.PNG_TextValues.GetCount(), 0);
    EXPECT_EQ(p.EXIF_MakerNote.GetData()->GetSize(), 0);
    // The members are read directly. Going through a getter such as GetInputICC would create the
    // object and hide whether the constructor had left it null.
    EXPECT_EQ(p.EXIF_Bitmap, nullptr);
    EXPECT_EQ(p.ImagingAnnot, nullptr);
    EXPECT_EQ(p.InputICC, nullptr);
    EXPECT_EQ(p.OutputICC, nullptr);
    EXPECT_EQ(p.DefaultICC, nullptr);
}

TEST(TIOParamsVals, WithoutOwnerSizeAndResolutionStartAtZeroAndSurviveTheDefaults)
{
    TIOParamsVals p(nullptr);
    EXPECT_EQ(p.GetDpiX(), 0);
    EXPECT_EQ(p.GetDpiY(), 0);
    EXPECT_EQ(p.Width, 0);
    EXPECT_EQ(p.Height, 0);
    // Nonzero values, because the starting zeros could not show whether SetDefaultParams keeps
    // these fields or resets them.
    p.SetDpiX(72);
    p.SetDpiY(96);
    p.Width = 5;
    p.Height = 6;
    p.SetDefaultParams();
    EXPECT_EQ(p.GetDpiX(), 72);
    EXPECT_EQ(p.GetDpiY(), 96);
    EXPECT_EQ(p.Width, 5);
    EXPECT_EQ(p.Height, 6);
}

TEST(TIOParamsVals, WithOwnerDefaultsTakeItsBitmapSizeAndTheDefaultResolution)
{
    TBitmap bitmap;
    bitmap.SetSize(40, 30);
    FakeOwner owner;
    owner.Bitmap = &bitmap;
    // The constructor already applies the defaults through the owner, so size, resolution and view
    // calls can be checked without any further call.
    TIOParamsVals p(&owner);
    EXPECT_EQ(p.GetOwner(), &owner);
    EXPECT_EQ(p.Width, 40);
    EXPECT_EQ(p.Height, 30);
    EXPECT_EQ(p.GetDpiX(), gDefaultDPIX);
    EXPECT_EQ(p.GetDpiY(), gDefaultDPIY);
    // Exactly one entry is expected: construction must tell the view once, not once per internal
    // step.
    EXPECT_EQ(owner.ViewDPIX, (std::vector<int32_t>{gDefaultDPIX})) << "the attached view follows";
    EXPECT_EQ(owner.ViewDPIY, (std::vector<int32_t>{gDefaultDPIY}));
    EXPECT_EQ(p.GetEXIF_XResolution(), 0.0) << "while DpiX keeps the default";

    // Size and resolution depend on the owner in different ways. Without a bitmap the width 7
    // stays, but having an owner at all is enough to bring the resolution back from 50 to the
    // default.
    owner.Bitmap = nullptr;
    p.Width = 7;
    p.SetDpiX(50);
    p.SetDefaultParams();
    EXPECT_EQ(p.Width, 7) << "an owner without a class-library bitmap leaves the size";
    EXPECT_EQ(p.GetDpiX(), gDefaultDPIX);
}

TEST(TIOParamsVals, SetDefaultParamsResetsEveryChangedFieldAndKeepsTheReadBackCounters)
{
    TIOParamsVals p(nullptr);
    // Moves every plain field away from its default first, so the same table can show after the
    // reset that each one came back. The linked fields, lists and objects are changed by hand
    // below.
    for (const TField& f : PlainFields())
        f.Change(p);
    p.ColorMap.assign(4, TRGB{1, 2, 3});
    p.ICO_Sizes[3] = {16, 16};
    p.ICO_BitCount[0] = 32;
    p.SetImageIndex(4);
    // This also writes MEDIAFILE_FrameCount, which is where the 9 checked at the end comes from.
    // The reset clears the image count itself but leaves that field.
    p.SetImageCount(9);
    p.SetGetThumbnail(true);
    p.SetEnableAdjustOrientation(true);
    p.SetTIFF_Orientation(6);
    FillExifArrays(p);
    p.JPEG_WarningTot = 3;
    p.JPEG_WarningCode = 4;
    p.MEDIAFILE_FrameDelayTime = 40;
    p.TIFF_LZWDecompFunc = &TestTiffDecoder;
    p.GIF_LZWDecompFunc = &TestGifDecoder;
    // A date far in the past, so that a value above 1.0 after the reset can only mean the date was
    // set again.
    p.TGA_Date = 1.0;
    AddMarker(p, 0xE0, "JFIF");
    p.IPTC_Info.AddStringItem(2, 5, "t");
    p.PXM_Comments.Add("c");
    p.DICOM_Tags.AddTag(8, 16, "CS", "x", 1);
    p.EXIF_Bitmap = std::make_unique<TCVBitmap>();
    // These four getters are called for their side effect: each creates its object, giving the
    // reset something to free.
    p.GetImagingAnnot();
    p.GetInputICC();
    p.GetOutputICC();
    p.GetDefaultICC();

    p.SetDefaultParams();
    for (const TField& f : PlainFields())
        EXPECT_TRUE(f.HasDefault(p)) << f.Name;
    EXPECT_TRUE(p.ColorMap.empty());
    EXPECT_EQ(p.ICO_Sizes[3], (TSize{0, 0}));
    EXPECT_EQ(p.ICO_BitCount[0], 8);
    EXPECT_EQ(p.GetImageIndex(), 0);
    EXPECT_EQ(p.GetImageCount(), 0);
    EXPECT_FALSE(p.GetGetThumbnail() || p.GetJPEG_GetExifThumbnail() || p.GetRAW_GetExifThumbnail());
    EXPECT_FALSE(p.GetEnableAdjustOrientation());
    EXPECT_EQ(p.GetTIFF_Orientation(), 1);
    EXPECT_EQ(p.GetEXIF_Orientation(), 0);
    EXPECT_EQ(p.GetEXIF_WhitePoint(1), 0.0);
    EXPECT_EQ(p.TIFF_LZWDecompFunc, DefTIFF_LZWDECOMPFUNC);
    EXPECT_EQ(p.GIF_LZWDecompFunc, DefGIF_LZWDECOMPFUNC);
    EXPECT_GT(p.TGA_Date, 1.0);
    EXPECT_EQ(p.JPEG_MarkerList.GetCount() + p.IPTC_Info.GetCount() + p.PXM_Comments.GetCount(), 0);
    EXPECT_EQ(p.DICOM_Tags.GetCount(), 0);
    EXPECT_EQ(p.EXIF_Bitmap, nullptr);
    EXPECT_EQ(p.ImagingAnnot, nullptr);
    EXPECT_EQ(p.InputICC, nullptr);
    EXPECT_EQ(p.OutputICC, nullptr);
    EXPECT_EQ(p.DefaultICC, nullptr);
    // Left from the last read.
    EXPECT_EQ(p.JPEG_WarningTot, 3);
    EXPECT_EQ(p.JPEG_WarningCode, 4);
    EXPECT_EQ(p.MEDIAFILE_FrameCount, 9);
    EXPECT_EQ(p.MEDIAFILE_FrameDelayTime, 40);
}

// ---------------------------------------------------------------------------------------------- linked setters

TEST(TIOParamsVals, ImageIndexAndCountSettersReachEveryFormatsField)
{
    TIOParamsVals p(nullptr);
    p.SetImageIndex(3);
    EXPECT_EQ(p.GetImageIndex(), 3);
    // CUR and DCX have fields of their own too, so a format added without a line in the setter
    // would keep its old index.
    for (int32_t v : {p.TIFF_ImageIndex, p.DCX_ImageIndex, p.GIF_ImageIndex, p.ICO_ImageIndex, p.CUR_ImageIndex})
        EXPECT_EQ(v, 3);
    p.SetImageCount(12);
    EXPECT_EQ(p.GetImageCount(), 12);
    for (int32_t v : {p.TIFF_ImageCount, p.MEDIAFILE_FrameCount, p.GIF_ImageCount, p.AVI_FrameCount})
        EXPECT_EQ(v, 12);
}

TEST(TIOParamsVals, ThumbnailAndOrientationFlagsMoveTogetherAsTheSettersSay)
{
    TIOParamsVals p(nullptr);
    p.SetJPEG_GetExifThumbnail(true);
    EXPECT_TRUE(p.GetGetThumbnail());
    EXPECT_TRUE(p.GetJPEG_GetExifThumbnail());
    EXPECT_FALSE(p.GetRAW_GetExifThumbnail()) << "the JPEG setter leaves the RAW flag";
    // Lowers the general flag so that the next step can show that the RAW setter, unlike the JPEG
    // one, does not raise it.
    p.SetGetThumbnail(false);
    p.SetRAW_GetExifThumbnail(true);
    EXPECT_FALSE(p.GetGetThumbnail());
    EXPECT_TRUE(p.GetRAW_GetExifThumbnail());
    // RAW is lowered first, so its true value in the check below can come only from
    // SetGetThumbnail.
    p.SetRAW_GetExifThumbnail(false);
    p.SetGetThumbnail(true);
    EXPECT_TRUE(p.GetGetThumbnail() && p.GetJPEG_GetExifThumbnail() && p.GetRAW_GetExifThumbnail());

    p.SetEnableAdjustOrientation(true);
    EXPECT_TRUE(p.GetEnableAdjustOrientation() && p.TIFF_EnableAdjustOrientation && p.JPEG_EnableAdjustOrientation);

    // The link works both ways: 6 set on the EXIF side appears in TIFF, then 3 set on the TIFF
    // side appears in EXIF.
    p.SetEXIF_Orientation(6);
    EXPECT_EQ(p.GetTIFF_Orientation(), 6);
    p.SetTIFF_Orientation(3);
    EXPECT_EQ(p.GetEXIF_Orientation(), 3);
}

TEST(TIOParamsVals, ResolutionSettersKeepDpiExifAndTheViewInStep)
{
    FakeOwner owner;
    TIOParamsVals p(&owner);
    // Construction has already reported the default resolution to the owner. Clearing the records
    // leaves only the calls made by the setters under test.
    owner.ViewDPIX.clear();
    owner.ViewDPIY.clear();

    // The integer DPI becomes 299 while EXIF keeps 299.9. The DPI update must therefore not end by
    // writing its truncated value back over the EXIF one.
    p.SetEXIF_XResolution(299.9);
    EXPECT_EQ(p.GetDpiX(), 299);
    EXPECT_EQ(p.GetEXIF_XResolution(), 299.9);
    p.SetEXIF_YResolution(-72.5);
    EXPECT_EQ(p.GetDpiY(), -72) << "truncated toward zero";
    EXPECT_EQ(p.GetEXIF_YResolution(), -72.5);
    p.SetDpi(150);
    EXPECT_EQ(p.GetEXIF_XResolution(), 150.0);
    EXPECT_EQ(p.GetEXIF_YResolution(), 150.0);
    // One entry per resolution change: 299 from the EXIF setter, then 150 from SetDpi. A second
    // notification inside either setter would lengthen the list.
    EXPECT_EQ(owner.ViewDPIX, (std::vector<int32_t>{299, 150}));
    EXPECT_EQ(owner.ViewDPIY, (std::vector<int32_t>{-72, 150}));

    // Values no 32-bit resolution holds clamp instead of wrapping.
    p.SetEXIF_XResolution(1e12);
    EXPECT_EQ(p.GetDpiX(), std::numeric_limits<int32_t>::max());
    // NaN compares false against both limits, so range clamping alone does not catch it, and
    // converting it to an integer is undefined in C++. It needs its own case, which gives 0.
    p.SetEXIF_XResolution(std::nan(""));
    EXPECT_EQ(p.GetDpiX(), 0);
}

TEST(TIOParamsVals, ExifArraysKeepEachIndexAndRefuseOthers)
{
    TIOParamsVals p(nullptr);
    for (const TExifArray& a : ExifArrays()) {
        // All slots are written before the first is read, so a setter that also touches a
        // neighbouring index is caught. The values 100, 101 and so on differ within an array.
        for (int32_t i = 0; i < a.Size; ++i)
            a.Set(p, i, 100 + i);
        for (int32_t i = 0; i < a.Size; ++i)
            EXPECT_EQ(a.Get(p, i), 100 + i) << a.Name << " " << i;
        // The nearest wrong index on each side, for example -1 and 6 for a six-element array. Both
        // reading and writing must throw.
        for (int32_t bad : {-1, a.Size}) {
            EXPECT_THROW(a.Get(p, bad), EListError) << a.Name << " " << bad;
            EXPECT_THROW(a.Set(p, bad, 1), EListError) << a.Name << " " << bad;
        }
    }
}

// ---------------------------------------------------------------------------------------------- resets

TEST(TIOParamsVals, ResetExifRemovesOnlyTheFirstExifMarker)
{
    TIOParamsVals p(nullptr);
    // The explicit length is needed because the signature contains zero bytes: 4 letters, 2 zeros
    // and 1 letter make 7. Without it the string would stop after "Exif".
    const std::string exifA("Exif\0\0A", 7);
    const std::string exifB("Exif\0\0B", 7);
    AddMarker(p, 0xE0, "JFIF");
    // An XMP packet shares the APP1 type with EXIF, so the reset has to look at the payload, not
    // just the type, or it would remove this marker.
    AddMarker(p, kApp1, std::string(CVXMPNamespaceSignature) + std::string(1, '\0') + "<x/>");
    AddMarker(p, 0xE2, exifA); // EXIF bytes in another marker type are no EXIF block
    AddMarker(p, kApp1, exifA);
    // The list is now JFIF, XMP, 0xE2, exifA, exifB at indexes 0 to 4. Removing only exifA must
    // move exifB from 4 to 3.
    AddMarker(p, kApp1, exifB);
    p.EXIF_Make = "maker";
    p.EXIF_XPRating = 4;
    // Through the linked setters this also sets the TIFF orientation to 8, and the next line sets
    // DpiX to 72. Both must outlive the EXIF reset, so the reset cannot go through these setters.
    p.SetEXIF_Orientation(8);
    p.SetEXIF_XResolution(72);
    p.SetEXIF_ISOSpeedRatings(1, 400);
    p.EXIF_Bitmap = std::make_unique<TCVBitmap>(4, 4, cv24RGB);
    p.EXIF_MakerNote.GetData()->WriteBuffer("\1\0", 2);

    p.ResetEXIF();
    EXPECT_EQ(p.EXIF_Make, "");
    // The rating rests at -1 rather than 0, unlike the numeric EXIF fields checked below.
    EXPECT_EQ(p.EXIF_XPRating, -1);
    EXPECT_EQ(p.GetEXIF_Orientation(), 0);
    EXPECT_EQ(p.GetTIFF_Orientation(), 8) << "the TIFF orientation is no EXIF field";
    EXPECT_EQ(p.GetEXIF_XResolution(), 0.0);
    EXPECT_EQ(p.GetDpiX(), 72);
    EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(1), 0);
    EXPECT_EQ(p.EXIF_Bitmap, nullptr);
    EXPECT_EQ(p.EXIF_MakerNote.GetData()->GetSize(), 0);
    // ASSERT stops the test here on a wrong count, because the lines below index markers 2 and 3.
    ASSERT_EQ(p.JPEG_MarkerList.GetCount(), 4);
    EXPECT_EQ(p.JPEG_MarkerList.GetMarkerType(2), 0xE2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.JPEG_MarkerList.GetMarkerData(3)), 7), exifB);
}

TEST(TIOParamsVals, ResetInfoForgetsWhatTheLastReadLeftAndKeepsTheFileType)
{
    TIOParamsVals p(nullptr);
    // File type and quality are set to values that must survive, in contrast to the descriptive
    // data filled in below.
    p.FileType = 3;
    p.JPEG_Quality = 55;
    p.IPTC_Info.AddStringItem(2, 5, "t");
    p.GetImagingAnnot();
    AddMarker(p, 0xE0, "JFIF");
    p.EXIF_Make = "maker";
    p.GIF_Comments.Add("c");
    p.DICOM_Tags.AddTag(8, 16, "CS", "x", 1);
    p.PNG_TextKeys.Add("k");
    p.PNG_TextValues.Add("v");
    p.TIFF_DocumentName = p.TIFF_ImageDescription = p.TIFF_PageName = "tiff";
    p.TGA_Descriptor = p.TGA_Author = p.TGA_ImageName = "tga";
    p.PXM_Comments.Add("c");
    p.XMP_Info = "<x/>";
    // Both profiles are created so that the test can tell them apart afterwards: the input one
    // goes with the file, the output one stays.
    p.GetInputICC();
    p.GetOutputICC();

    p.ResetInfo();
    EXPECT_EQ(p.IPTC_Info.GetCount() + p.JPEG_MarkerList.GetCount() + p.GIF_Comments.GetCount(), 0);
    EXPECT_EQ(p.DICOM_Tags.GetCount() + p.PNG_TextKeys.GetCount() + p.PNG_TextValues.GetCount(), 0);
    EXPECT_EQ(p.PXM_Comments.GetCount(), 0);
    EXPECT_EQ(p.ImagingAnnot, nullptr);
    EXPECT_EQ(p.EXIF_Make, "");
    EXPECT_EQ(p.TIFF_DocumentName + p.TIFF_ImageDescription + p.TIFF_PageName, "");
    EXPECT_EQ(p.TGA_Descriptor + p.TGA_Author + p.TGA_ImageName + p.XMP_Info.Get(), "");
    EXPECT_EQ(p.InputICC, nullptr);
    EXPECT_NE(p.OutputICC, nullptr) << "only the input profile belongs to the file read";
    EXPECT_EQ(p.FileType, 3);
    EXPECT_EQ(p.JPEG_Quality, 55);
}

// ---------------------------------------------------------------------------------------------- objects

TEST(TIOParamsVals, ObjectsAreMadeOnFirstUseAndKeptUntilTheDefaults)
{
    TIOParamsVals p(nullptr);
    // The caller gets a borrowed pointer. The parameters keep ownership, and the annotation object
    // points back to them as its parent.
    TCVImagingAnnot* annot = p.GetImagingAnnot();
    EXPECT_EQ(annot->GetParent(), &p);
    EXPECT_EQ(p.GetImagingAnnot(), annot);

    TCVICC* output = p.GetOutputICC();
    EXPECT_TRUE(output->IsValid()) << "the output profile starts as sRGB";
    EXPECT_EQ(p.GetOutputICC(), output);
    // A non-null input or default profile is not yet a usable one: both start empty, so callers
    // have to check IsValid.
    EXPECT_FALSE(p.GetInputICC()->IsValid());
    EXPECT_FALSE(p.GetDefaultICC()->IsValid());
    EXPECT_EQ(p.GetInputICC(), p.InputICC.get());

    // Frees the objects made above, so the pointers annot and output must not be used after this
    // line.
    p.SetDefaultParams();
    EXPECT_EQ(p.OutputICC, nullptr);
    EXPECT_TRUE(p.GetOutputICC()->IsValid()) << "made again after the defaults";
}

TEST(TIOParamsVals, ExifThumbnailIs160WideWithTheProportionalHeight)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        int32_t thumbHeight;
    };
    // The height is 160 * height / width, rounded down and at least 1. 200x100 gives 80, 100x250
    // gives 400, and 3x2 gives 106 from 106.67. 255x1 gives 0.63, which would be 0 without the
    // minimum.
    for (const Case& c : {Case{200, 100, 80}, Case{100, 250, 400}, Case{255, 1, 1}, Case{3, 2, 106}}) {
        TCVBitmap picture(c.width, c.height, cv24RGB);
        // Green is 90 in every pixel, so any averaging during the resize leaves it at 90, whereas
        // an unfilled thumbnail would not show it. Sides stay within 255, so the coordinates fit
        // the byte casts.
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                picture.SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x), 90, static_cast<uint8_t>(y)});
        FakeOwner owner;
        owner.Picture = &picture;
        TIOParamsVals p(&owner);
        p.UpdateEXIFThumbnail();
        ASSERT_NE(p.EXIF_Bitmap, nullptr);
        EXPECT_EQ(p.EXIF_Bitmap->GetWidth(), 160) << c.width << "x" << c.height;
        EXPECT_EQ(p.EXIF_Bitmap->GetHeight(), c.thumbHeight) << c.width << "x" << c.height;
        EXPECT_EQ(p.EXIF_Bitmap->GetPixelFormat(), cv24RGB);
        // Row 0 is read because it exists even in the thumbnail that is 1 pixel high. Column 80 is
        // the middle of the 160.
        EXPECT_EQ(p.EXIF_Bitmap->GetPixels_cv24RGB(80, 0).g, 90) << "the picture is resampled into it";
    }

    TIOParamsVals alone(nullptr);
    alone.UpdateEXIFThumbnail();
    EXPECT_EQ(alone.EXIF_Bitmap, nullptr) << "without an owner's picture nothing is made";
    FakeOwner emptyOwner;
    // A picture that exists but was given no size has no proportions to scale, so it is treated
    // like a missing one.
    TCVBitmap empty;
    emptyOwner.Picture = &empty;
    TIOParamsVals withEmpty(&emptyOwner);
    withEmpty.UpdateEXIFThumbnail();
    EXPECT_EQ(withEmpty.EXIF_Bitmap, nullptr);
}

// ---------------------------------------------------------------------------------------------- copies

TEST(TIOParamsVals, AssignCopiesEveryPlainField)
{
    TIOParamsVals source(nullptr);
    for (const TField& f : PlainFields())
        f.Change(source);
    TIOParamsVals target(nullptr);
    target.Assign(&source);
    for (const TField& f : PlainFields()) {
        EXPECT_TRUE(f.Equal(target, source)) << f.Name;
        // Guards the check above: if Change had left a field at its default, source and target
        // would be equal even without a copy.
        EXPECT_FALSE(f.HasDefault(target)) << f.Name;
    }
}

TEST(TIOParamsVals, AssignCopiesLinkedFieldsThroughTheirSetters)
{
    FakeOwner sourceOwner;
    TIOParamsVals source(&sourceOwner);
    source.SetDpiX(120);
    source.SetDpiY(130);
    // Sets EXIF to 120.5 while DpiX stays 120. The copy has to bring over the DPI first and the
    // EXIF value last, because the DPI setter would overwrite 120.5 with 120.
    source.SetEXIF_XResolution(120.5);
    source.Width = 11;
    source.Height = 12;
    source.SetImageIndex(2);
    // Written directly, past the shared setter, so the source holds 2 in the other formats and 5
    // here. This shows which of the fields decides the copied index.
    source.CUR_ImageIndex = 5;
    source.SetImageCount(7);
    source.MEDIAFILE_FrameDelayTime = 33;
    source.JPEG_WarningTot = 1;
    source.JPEG_WarningCode = 2;
    source.SetGetThumbnail(true);
    source.SetEnableAdjustOrientation(true);
    source.SetTIFF_Orientation(6);
    FillExifArrays(source);
    source.ColorMap = {TRGB{1, 2, 3}, TRGB{4, 5, 6}};
    source.ICO_Sizes[1] = {32, 32};
    source.ICO_BitCount[1] = 4;
    source.TIFF_LZWDecompFunc = &TestTiffDecoder;
    source.GIF_LZWDecompFunc = &TestGifDecoder;
    source.TGA_Date = 40000.5;

    FakeOwner targetOwner;
    TIOParamsVals target(&targetOwner);
    targetOwner.ViewDPIX.clear();
    target.Assign(&source);
    EXPECT_EQ(target.GetOwner(), &targetOwner) << "the owner is not copied";
    EXPECT_EQ(target.GetDpiX(), 120);
    EXPECT_EQ(target.GetDpiY(), 130);
    // A single entry also shows that copying the EXIF value 120.5 does not notify the view a
    // second time.
    EXPECT_EQ(targetOwner.ViewDPIX, (std::vector<int32_t>{120})) << "the target's view follows";
    EXPECT_EQ(target.GetEXIF_XResolution(), 120.5) << "Source's own EXIF resolution stays";
    // The source never set this itself: it followed from SetDpiY(130), and the copy keeps it.
    EXPECT_EQ(target.GetEXIF_YResolution(), 130.0);
    EXPECT_EQ(target.Width, 11);
    EXPECT_EQ(target.Height, 12);
    EXPECT_EQ(target.GetImageIndex(), 5) << "every image index ends at Source's CUR_ImageIndex";
    for (int32_t v : {target.TIFF_ImageIndex, target.DCX_ImageIndex, target.GIF_ImageIndex, target.ICO_ImageIndex})
        EXPECT_EQ(v, 5);
    EXPECT_EQ(target.GetImageCount(), 7);
    EXPECT_EQ(target.MEDIAFILE_FrameCount, 7);
    EXPECT_EQ(target.MEDIAFILE_FrameDelayTime, 33);
    EXPECT_EQ(target.JPEG_WarningTot, 1);
    EXPECT_EQ(target.JPEG_WarningCode, 2);
    EXPECT_TRUE(target.GetGetThumbnail() && target.GetJPEG_GetExifThumbnail() && target.GetRAW_GetExifThumbnail());
    EXPECT_TRUE(target.GetEnableAdjustOrientation());
    EXPECT_EQ(target.GetTIFF_Orientation(), 6);
    EXPECT_EQ(target.GetEXIF_Orientation(), 6);
    for (const TExifArray& a : ExifArrays())
        for (int32_t i = 0; i < a.Size; ++i)
            EXPECT_EQ(a.Get(target, i), 10 * (i + 1)) << a.Name << " " << i;
    ASSERT_EQ(target.GetColorMapCount(), 2);
    EXPECT_EQ(target.ColorMap[1].g, 5);
    EXPECT_EQ(target.ICO_Sizes[1], (TSize{32, 32}));
    EXPECT_EQ(target.ICO_BitCount[1], 4);
    EXPECT_EQ(target.TIFF_LZWDecompFunc, &TestTiffDecoder);
    EXPECT_EQ(target.GIF_LZWDecompFunc, &TestGifDecoder);
    EXPECT_EQ(target.TGA_Date, 40000.5);
}

TEST(TIOParamsVals, AssignCopiesEveryOwnedObjectDeeply)
{
    TIOParamsVals source(nullptr);
    AddMarker(source, 0xE0, "JFIF");
    source.IPTC_Info.AddStringItem(2, 120, "caption");
    source.PXM_Comments.Add("pxm");
    source.GIF_Comments.Add("gif");
    source.PNG_TextKeys.Add("key");
    source.PNG_TextValues.Add("value");
    source.DICOM_Tags.AddTag(0x10, 0x10, "PN", "name", 4);
    // Six bytes, with a zero in second place, so a copy that treats the note as text would stop
    // after the first byte.
    source.EXIF_MakerNote.GetData()->WriteBuffer("\1\0note", 6);
    source.EXIF_Bitmap = std::make_unique<TCVBitmap>(3, 2, cv24RGB);
    source.EXIF_Bitmap->SetPixels_cv24RGB(2, 1, TRGB{7, 8, 9});
    source.GetImagingAnnot();
    // Real profile bytes are needed because an input profile starts invalid. The ASSERT below
    // confirms that they loaded before the copy is judged.
    const std::vector<uint8_t> profile = qm::InflateCMYKProfile();
    source.GetInputICC()->LoadFromBuffer(profile.data(), static_cast<int32_t>(profile.size()));
    ASSERT_TRUE(source.InputICC->IsValid());
    // Created but not loaded, so it is the built-in sRGB profile without bytes. Copying profile
    // bytes alone would leave the target's output profile unusable.
    source.GetOutputICC();

    TIOParamsVals target(nullptr);
    target.GetDefaultICC(); // Source has none: freed by the copy
    target.Assign(&source);

    ASSERT_EQ(target.JPEG_MarkerList.GetCount(), 1);
    EXPECT_EQ(target.IPTC_Info.GetStrings(0), "caption");
    // GetText ends each line with a carriage return and line feed, which is why a single comment
    // reads back as "pxm\r\n".
    EXPECT_EQ(target.PXM_Comments.GetText() + target.GIF_Comments.GetText(), "pxm\r\ngif\r\n");
    EXPECT_EQ(target.PNG_TextKeys.GetStrings(0) + target.PNG_TextValues.GetStrings(0), "keyvalue");
    ASSERT_EQ(target.DICOM_Tags.GetCount(), 1);
    EXPECT_EQ(target.DICOM_Tags.GetTag(0)->DataLength, 4);
    EXPECT_EQ(target.EXIF_MakerNote.GetData()->GetSize(), 6);
    ASSERT_NE(target.EXIF_Bitmap, nullptr);
    EXPECT_NE(target.EXIF_Bitmap.get(), source.EXIF_Bitmap.get());
    // Red is the third member of TRGB, so the 9 from TRGB{7, 8, 9} is the red value.
    EXPECT_EQ(target.EXIF_Bitmap->GetPixels_cv24RGB(2, 1).r, 9);
    ASSERT_NE(target.ImagingAnnot, nullptr);
    // The copied annotation must belong to its new holder. Keeping the source as parent would
    // leave a dangling pointer once the source is destroyed.
    EXPECT_EQ(target.ImagingAnnot->GetParent(), &target);
    ASSERT_NE(target.InputICC, nullptr);
    EXPECT_EQ(target.InputICC->GetProfileBytes(), profile);
    EXPECT_TRUE(target.InputICC->IsValid());
    EXPECT_NE(target.InputICC.get(), source.InputICC.get());
    ASSERT_NE(target.OutputICC, nullptr);
    EXPECT_TRUE(target.OutputICC->IsValid()) << "the built-in sRGB profile, which has no bytes, stays usable";
    EXPECT_EQ(target.DefaultICC, nullptr);

    // Changing the source afterwards leaves the copy alone.
    source.JPEG_MarkerList.GetMarkerData(0)[0] = '?';
    source.IPTC_Info.SetStrings(0, "other");
    source.PXM_Comments.Clear();
    source.EXIF_MakerNote.GetData()->Clear();
    source.EXIF_Bitmap->SetPixels_cv24RGB(2, 1, TRGB{0, 0, 0});
    EXPECT_EQ(target.JPEG_MarkerList.GetMarkerData(0)[0], 'J');
    EXPECT_EQ(target.IPTC_Info.GetStrings(0), "caption");
    EXPECT_EQ(target.PXM_Comments.GetCount(), 1);
    // Index 2 is the first letter after the two leading bytes of the note.
    EXPECT_EQ(target.EXIF_MakerNote.GetData()->GetMemory()[2], 'n');
    EXPECT_EQ(target.EXIF_Bitmap->GetPixels_cv24RGB(2, 1).r, 9);
}

TEST(TIOParamsVals, AssignFromAnObjectWithoutOptionalObjectsFreesThem)
{
    TIOParamsVals source(nullptr);
    TIOParamsVals target(nullptr);
    // The target holds all five optional objects and the source none, so each null below means
    // that the copy released something rather than skipped it.
    target.EXIF_Bitmap = std::make_unique<TCVBitmap>(2, 2, cv8g);
    target.GetImagingAnnot();
    target.GetInputICC();
    target.GetOutputICC();
    target.GetDefaultICC();
    target.Assign(&source);
    EXPECT_EQ(target.EXIF_Bitmap, nullptr);
    EXPECT_EQ(target.ImagingAnnot, nullptr);
    EXPECT_EQ(target.InputICC, nullptr);
    EXPECT_EQ(target.OutputICC, nullptr);
    EXPECT_EQ(target.DefaultICC, nullptr);

    target.JPEG_Quality = 12;
    // Self-assignment and a null source must both leave the object as it is. The quality of 12
    // would be lost if either fell back to the defaults.
    target.Assign(&target);
    target.Assign(nullptr);
    EXPECT_EQ(target.JPEG_Quality, 12);
}

} // namespace qm::test

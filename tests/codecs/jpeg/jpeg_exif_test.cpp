// JPEG files given EXIF blocks by exiftool: the fields as exiftool lists them, the resolution taken from the
// block when the JFIF header gives only the aspect, the thumbnail as djpeg decodes it, and each orientation
// turned upright as jpegtran turns the plain file.
#include "codecs/exif/exif_reader.h"
#include "jpeg_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace qm::jpeg_exif_test {

using namespace qm::test::jpeg;

namespace {

// "Name : value" lines of `exiftool -n -s` as a map.
std::map<std::string, std::string> ExiftoolFields(const std::string& Name)
{
    std::map<std::string, std::string> fields;
    std::istringstream lines(FileBytes(Name));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(" : ");
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        name.erase(name.find_last_not_of(' ') + 1);
        // Thumbnail (IFD1) tags of the same name follow the picture's; the picture's count.
        fields.emplace(name, line.substr(colon + 3));
    }
    return fields;
}

double Number(const std::map<std::string, std::string>& Fields, const std::string& Name)
{
    const auto it = Fields.find(Name);
    EXPECT_NE(it, Fields.end()) << Name;
    return it == Fields.end() ? -1 : std::stod(it->second);
}

double Degrees(double D, double M, double S)
{
    return D + M / 60 + S / 3600;
}

class JpegExifFixture : public ::testing::TestWithParam<const char*>
{
};

TEST_P(JpegExifFixture, FieldsAreThoseExiftoolListsAndTheResolutionComesFromTheBlock)
{
    const std::string name = GetParam();
    const auto want = ExiftoolFields(name + ".exif.txt");
    TLoad load;
    ASSERT_TRUE(load.FromFile(name + ".jpg"));
    const TIOParamsVals& p = load.Params;
    EXPECT_TRUE(p.EXIF_HasEXIF);
    EXPECT_EQ(p.EXIF_Make, want.at("Make"));
    EXPECT_EQ(p.EXIF_Model, want.at("Model"));
    EXPECT_EQ(p.EXIF_Software, want.at("Software"));
    EXPECT_EQ(p.EXIF_ExifVersion, want.at("ExifVersion"));
    EXPECT_EQ(p.EXIF_FlashPixVersion, want.at("FlashpixVersion"));
    EXPECT_EQ(p.EXIF_DateTimeOriginal, want.at("DateTimeOriginal"));
    EXPECT_EQ(p.EXIF_ResolutionUnit, Number(want, "ResolutionUnit"));
    EXPECT_EQ(p.GetEXIF_XResolution(), Number(want, "XResolution"));
    EXPECT_EQ(p.GetEXIF_YResolution(), Number(want, "YResolution"));
    EXPECT_EQ(p.EXIF_YCbCrPositioning, Number(want, "YCbCrPositioning"));
    EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime, Number(want, "ExposureTime"));
    EXPECT_DOUBLE_EQ(p.EXIF_FNumber, Number(want, "FNumber"));
    EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(0), Number(want, "ISO"));
    EXPECT_EQ(p.EXIF_ColorSpace, Number(want, "ColorSpace"));
    // The GPS version as dotted numbers; the coordinates as degrees, minutes and seconds.
    std::string version = want.at("GPSVersionID");
    std::replace(version.begin(), version.end(), ' ', '.');
    EXPECT_EQ(p.EXIF_GPSVersionID, version);
    EXPECT_EQ(p.EXIF_GPSLatitudeRef, want.at("GPSLatitudeRef"));
    EXPECT_EQ(p.EXIF_GPSLongitudeRef, want.at("GPSLongitudeRef"));
    EXPECT_EQ(p.EXIF_GPSDestLatitudeRef, want.at("GPSDestLatitudeRef"));
    EXPECT_EQ(p.EXIF_GPSDestLongitudeRef, want.at("GPSDestLongitudeRef"));
    EXPECT_EQ(p.EXIF_GPSAltitudeRef, want.at("GPSAltitudeRef"));
    EXPECT_DOUBLE_EQ(p.EXIF_GPSAltitude, Number(want, "GPSAltitude"));
    EXPECT_DOUBLE_EQ(Degrees(p.EXIF_GPSLatitudeDegrees, p.EXIF_GPSLatitudeMinutes, p.EXIF_GPSLatitudeSeconds),
                     Number(want, "GPSLatitude"));
    EXPECT_DOUBLE_EQ(Degrees(p.EXIF_GPSLongitudeDegrees, p.EXIF_GPSLongitudeMinutes, p.EXIF_GPSLongitudeSeconds),
                     Number(want, "GPSLongitude"));
    EXPECT_DOUBLE_EQ(
        Degrees(p.EXIF_GPSDestLatitudeDegrees, p.EXIF_GPSDestLatitudeMinutes, p.EXIF_GPSDestLatitudeSeconds),
        Number(want, "GPSDestLatitude"));
    EXPECT_DOUBLE_EQ(
        Degrees(p.EXIF_GPSDestLongitudeDegrees, p.EXIF_GPSDestLongitudeMinutes, p.EXIF_GPSDestLongitudeSeconds),
        Number(want, "GPSDestLongitude"));
    // cjpeg's JFIF header gives only the aspect (1:1), so the block's 300 per inch is the resolution.
    EXPECT_EQ(p.GetDpiX(), 300);
    EXPECT_EQ(p.GetDpiY(), 300);
}

TEST_P(JpegExifFixture, TheThumbnailIsTheOneDjpegDecodesFromTheBlock)
{
    const std::string name = GetParam();
    const TPnm thumbnail("exif-thumb.ppm");
    TLoad picture;
    ASSERT_TRUE(picture.FromFile(name + ".jpg"));
    ASSERT_TRUE(picture.Params.EXIF_Bitmap);
    EXPECT_EQ(CompareWithPnm(*picture.Params.EXIF_Bitmap, thumbnail), "");

    TLoad request;
    request.Params.SetJPEG_GetExifThumbnail(true);
    ASSERT_TRUE(request.FromFile(name + ".jpg"));
    EXPECT_EQ(CompareWithPnm(request.Bitmap, thumbnail), "") << "the thumbnail instead of the picture";
    EXPECT_TRUE(request.Params.GetJPEG_GetExifThumbnail());
}

INSTANTIATE_TEST_SUITE_P(Files, JpegExifFixture, ::testing::Values("exif-colour", "exif-grey"));

// The JFIF density against the block's resolution.
std::string WithDensity(std::string Data, uint8_t Unit, uint16_t Density)
{
    EXPECT_EQ(Data.substr(6, 5), std::string("JFIF\0", 5));
    Data[13] = static_cast<char>(Unit);
    for (const size_t at : {size_t{14}, size_t{16}}) {
        Data[at] = static_cast<char>(Density >> 8);
        Data[at + 1] = static_cast<char>(Density);
    }
    return Data;
}

TEST(JpegExifResolution, AnAspectOnlyJfifHeaderYieldsToTheBlockAndARealDensityStands)
{
    const std::string file = FileBytes("exif-colour.jpg");
    TLoad aspect;
    ASSERT_TRUE(aspect.FromBytes(WithDensity(file, 0, 1)));
    EXPECT_EQ(aspect.Params.GetDpiX(), 300);
    EXPECT_EQ(aspect.Params.GetDpiY(), 300);
    TLoad inches;
    ASSERT_TRUE(inches.FromBytes(WithDensity(file, 1, 72)));
    EXPECT_EQ(inches.Params.GetDpiX(), 72);
    EXPECT_EQ(inches.Params.GetDpiY(), 72);
    EXPECT_EQ(inches.Params.GetEXIF_XResolution(), 72) << "the JFIF value is mirrored into the EXIF field";
    EXPECT_EQ(inches.Params.GetEXIF_YResolution(), 72);
    // Without LoadMetadata the block is not read.
    TLoad plain;
    TReadFlags flags;
    flags.LoadMetadata = false;
    ASSERT_TRUE(plain.FromBytes(WithDensity(file, 0, 1), flags));
    EXPECT_FALSE(plain.Params.EXIF_HasEXIF);
    EXPECT_EQ(plain.Params.GetDpiX(), 1);
}

// The file with the ResolutionUnit value of its EXIF page (big-endian, as exiftool writes it) set to Unit.
std::string WithExifUnit(std::string Data, uint16_t Unit)
{
    const size_t tiff = Data.find(std::string("Exif\0\0MM", 8)) + 6;
    auto word = [&](size_t At) { return static_cast<uint8_t>(Data[At]) << 8 | static_cast<uint8_t>(Data[At + 1]); };
    const size_t ifd = tiff + (static_cast<size_t>(word(tiff + 4)) << 16 | word(tiff + 6));
    for (int32_t e = 0; e < word(ifd); ++e) {
        const size_t entry = ifd + 2 + 12 * static_cast<size_t>(e);
        if (word(entry) == 296) {
            Data[entry + 8] = static_cast<char>(Unit >> 8);
            Data[entry + 9] = static_cast<char>(Unit);
            return Data;
        }
    }
    ADD_FAILURE() << "no ResolutionUnit entry";
    return Data;
}

TEST(JpegExifResolution, ABlockInCentimetresGivesItsResolutionPerInchCountedOnce)
{
    // 300 per centimetre is 762 per inch; the EXIF field holds it per inch already.
    TLoad load;
    ASSERT_TRUE(load.FromBytes(WithExifUnit(FileBytes("exif-colour.jpg"), 3)));
    EXPECT_EQ(load.Params.EXIF_ResolutionUnit, 3);
    EXPECT_EQ(load.Params.GetEXIF_XResolution(), 762);
    EXPECT_EQ(load.Params.GetDpiX(), 762);
    EXPECT_EQ(load.Params.GetDpiY(), 762);
}

// ------------------------------------------------------------------------------------------ orientation

struct TOrientationCase
{
    const char* Kind;
    bool Native; // grey files in their own cv8g format
    int32_t Orientation;
};

class JpegOrientation : public ::testing::TestWithParam<TOrientationCase>
{
};

TEST_P(JpegOrientation, TurnsUprightAsJpegtranTurnsThePlainFile)
{
    const TOrientationCase c = GetParam();
    const std::string stem = std::string("orient-") + c.Kind;
    TReadFlags flags;
    flags.Native = c.Native;
    TLoad turned;
    turned.Params.JPEG_EnableAdjustOrientation = true;
    ASSERT_TRUE(turned.FromFile(stem + "-" + std::to_string(c.Orientation) + ".jpg", flags));
    EXPECT_EQ(turned.Params.GetEXIF_Orientation(), c.Orientation);
    TLoad reference;
    ASSERT_TRUE(reference.FromFile(
        c.Orientation == 1 ? stem + ".jpg" : stem + "-" + std::to_string(c.Orientation) + ".ref.jpg", flags));
    TCVBitmap& a = turned.Bitmap;
    TCVBitmap& b = reference.Bitmap;
    ASSERT_EQ(a.GetPixelFormat(), b.GetPixelFormat());
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    // jpegtran moves the coefficients, so its file decodes through the inverse DCT transposed: a level apart at
    // most where the rounding falls the other way, up to three in colour once YCbCr becomes RGB. A wrong turn or
    // mirror differs by far more.
    const bool colour = a.GetPixelFormat() == cv24RGB && std::string(c.Kind) == "colour";
    const int32_t bytes = a.GetWidth() * (a.GetPixelFormat() == cv8g ? 1 : 3);
    int32_t worst = 0;
    int64_t total = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t i = 0; i < bytes; ++i) {
            const int32_t d = std::abs(a.GetScanLine(y)[i] - b.GetScanLine(y)[i]);
            worst = std::max(worst, d);
            total += d;
        }
    EXPECT_LE(worst, colour ? 3 : 1);
    EXPECT_LT(static_cast<double>(total) / (int64_t{bytes} * a.GetHeight()), 0.25);

    // Without the option the picture stays as stored.
    TLoad stored;
    ASSERT_TRUE(stored.FromFile(stem + "-" + std::to_string(c.Orientation) + ".jpg", flags));
    EXPECT_EQ(stored.Bitmap.GetWidth(), 64);
    EXPECT_EQ(stored.Bitmap.GetHeight(), 48);
}

std::vector<TOrientationCase> OrientationCases()
{
    std::vector<TOrientationCase> cases;
    for (int32_t n = 1; n <= 8; ++n) {
        cases.push_back({"colour", false, n});
        cases.push_back({"grey", true, n});
        cases.push_back({"grey", false, n});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, JpegOrientation, ::testing::ValuesIn(OrientationCases()));

} // namespace
} // namespace qm::jpeg_exif_test

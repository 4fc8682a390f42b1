// The camera RAW reader over synthetic CRW files: what a load writes into the parameters and the picture, its
// fixed progress, preview, half size and thumbnail modes, the sensor entry point, and the CRW heap's EXIF fields
// and embedded JPEG pictures (made by cjpeg, see tests/data/camera_raw/MAKE.txt).
#include "codecs/camera_raw/camera_raw.h"

#include "camera_raw_builder.h"
#include "camera_raw_encoders.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/params/io_params.h"
#include "core/base/io_globals.h"
#include "core/base/streams.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "support/byte_fixtures.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace qm::test::camera_raw_reader_test {
namespace {

using namespace qm::test::camera_raw;

TBytes SmallJpeg()
{
    return ReadFileBytes(TestDataDir() + "/camera_raw/small.jpg"); // 16 x 8
}

TBytes LargeJpeg()
{
    return ReadFileBytes(TestDataDir() + "/camera_raw/large.jpg"); // 48 x 32
}

// One read of a file's bytes, with the progress reports it made.
struct TRead
{
    explicit TRead(const TBytes& Bytes) : File(Bytes), Stream(File.data(), static_cast<int32_t>(File.size()))
    {
        Progress.AbortFlag = &Aborted;
        Progress.OnProgress = [this](TObject*, int32_t Percent) { Reports.push_back(Percent); };
    }
    void Run(bool Preview = false) { CVReadCameraRAWStream(&Stream, Picture, Params, Progress, Preview); }

    TBytes File;
    TCVMemStream Stream;
    TCVBitmap Picture;
    TIOParamsVals Params{nullptr};
    std::atomic<bool> Aborted{false};
    TProgressRec Progress;
    std::vector<int32_t> Reports;
};

// The picture a JPEG's bytes decode to on their own.
std::unique_ptr<TCVBitmap> DecodeJpeg(const TBytes& Bytes)
{
    TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    auto bitmap = std::make_unique<TCVBitmap>();
    TIOParamsVals params(nullptr);
    TProgressRec progress;
    ReadJPegStream(&stream, nullptr, *bitmap, params, progress, {.DropAppliedICC = true});
    return bitmap;
}

void ExpectSamePixels(TCVBitmap& Actual, TCVBitmap& Expected)
{
    ASSERT_EQ(Actual.GetWidth(), Expected.GetWidth());
    ASSERT_EQ(Actual.GetHeight(), Expected.GetHeight());
    for (int32_t y = 0; y < Expected.GetHeight(); ++y)
        for (int32_t x = 0; x < Expected.GetWidth(); ++x) {
            const TRGB a = Actual.GetPixels_cv24RGB(x, y), e = Expected.GetPixels_cv24RGB(x, y);
            ASSERT_TRUE(a.r == e.r && a.g == e.g && a.b == e.b) << x << "," << y;
        }
}

TEST(CameraRawReader, AFullLoadWritesTheIdentifiedCameraAndTheWorkingPicture)
{
    TRead read(MakeCanonCRW("Canon EOS D60", 20, 14));
    read.Run();
    ASSERT_FALSE(read.Aborted);
    EXPECT_EQ(read.Params.RAW_Camera, "Canon EOS D60 ");
    // The identified size minus 2, which the interpolation's trimmed border also leaves the picture.
    EXPECT_EQ(read.Params.Width, 18);
    EXPECT_EQ(read.Params.Height, 12);
    EXPECT_EQ(read.Params.OriginalWidth, 18);
    EXPECT_EQ(read.Picture.GetWidth(), 18);
    EXPECT_EQ(read.Picture.GetHeight(), 12);
    EXPECT_EQ(read.Picture.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(read.Params.BitsPerSample, 8);
    EXPECT_EQ(read.Params.SamplesPerPixel, 3);
    EXPECT_EQ(read.Params.GetDpiX(), gDefaultDPIX);
    // The loader reports each of its two bands of 8 rows over the first half, then the fixed stages.
    EXPECT_EQ(read.Reports, (std::vector<int32_t>{0, 25, 70, 85, 90, 100}));

    TRead wide(MakeCanonCRW("Canon EOS D60", 20, 14));
    wide.Params.IsNativePixelFormat = true;
    wide.Run();
    EXPECT_EQ(wide.Picture.GetPixelFormat(), cv48RGB);
    EXPECT_EQ(wide.Params.BitsPerSample, 16);
}

TEST(CameraRawReader, PreviewFillsTheParametersOnly)
{
    TRead read(MakeCanonCRW("Canon EOS D60", 20, 14));
    read.Run(true);
    ASSERT_FALSE(read.Aborted);
    EXPECT_EQ(read.Params.Width, 18);
    EXPECT_EQ(read.Params.RAW_Camera, "Canon EOS D60 ");
    EXPECT_EQ(read.Params.EXIF_Model, "Canon EOS D60");
    EXPECT_TRUE(read.Picture.IsEmpty());
    EXPECT_EQ(read.Reports, std::vector<int32_t>{100});
}

TEST(CameraRawReader, HalfSizeHalvesThePictureButNotTheReportedSize)
{
    TRead read(MakeCanonCRW("Canon EOS D60", 21, 15));
    read.Params.RAW_HalfSize = true;
    read.Run();
    ASSERT_FALSE(read.Aborted);
    EXPECT_EQ(read.Picture.GetWidth(), 11); // odd sizes go up
    EXPECT_EQ(read.Picture.GetHeight(), 8);
    EXPECT_EQ(read.Params.Width, 19);
    EXPECT_EQ(read.Params.Height, 13);
}

TEST(CameraRawReader, AnUnrecognisedFileSetsTheAbortFlagAndLeavesThePicture)
{
    for (const TBytes& bytes : {SmallJpeg(), TBytes(64, 0), TBytes{}}) {
        TRead read(bytes);
        read.Picture.Allocate(3, 2, cv24RGB);
        EXPECT_NO_THROW(read.Run());
        EXPECT_TRUE(read.Aborted);
        EXPECT_EQ(read.Picture.GetWidth(), 3);
    }
}

TEST(CameraRawReader, AFileOfACameraLeftOutSaysTheCameraIsNotSupported)
{
    // The row of the Pro90 IS is left out: the file is the camera's own, not a damaged one, and the failure says so.
    TRead read(MakeCanonCRW("Canon PowerShot Pro90 IS", 2144, 1560));
    read.Picture.Allocate(3, 2, cv24RGB);
    try {
        read.Run();
        ADD_FAILURE() << "no exception";
    } catch (const ECVCameraRawError& e) {
        EXPECT_EQ(e.Message(), ": camera not supported: Canon PowerShot Pro90 IS");
    }
    EXPECT_TRUE(read.Aborted);
    EXPECT_EQ(read.Picture.GetWidth(), 3);
}

TEST(CameraRawReader, TheSensorEntryHandsBackTheWorkingPicture)
{
    const TBytes file = MakeCanonCRW("Canon EOS D60", 21, 15);
    for (const bool half : {false, true}) {
        SCOPED_TRACE(half);
        TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
        TIOParamsVals params(nullptr);
        params.RAW_HalfSize = half;
        std::atomic<bool> aborted{false};
        TProgressRec progress;
        progress.AbortFlag = &aborted;
        TCVRawSensor sensor;
        ASSERT_TRUE(CVReadCameraRAWSensor(&stream, params, progress, sensor));
        EXPECT_EQ(sensor.Width, half ? 11 : 21);
        EXPECT_EQ(sensor.Height, half ? 8 : 15);
        EXPECT_EQ(sensor.Samples.size(), static_cast<size_t>(sensor.Width * sensor.Height * 4));
        EXPECT_EQ(sensor.FilterPattern, 0x94949494u);
        EXPECT_EQ(sensor.Colors, 3);
        EXPECT_EQ(sensor.WhiteLevel, 0x4000);
    }

    const TBytes huge =
        MakeCRW(TCiffHeap().Add(0x080A, MakeModel("Canon", "EOS D60")).Add(0x1031, SensorSize(30000, 30000)));
    TCVMemStream stream(huge.data(), static_cast<int32_t>(huge.size()));
    TIOParamsVals params(nullptr);
    std::atomic<bool> aborted{false};
    TProgressRec progress;
    progress.AbortFlag = &aborted;
    TCVRawSensor sensor;
    EXPECT_FALSE(CVReadCameraRAWSensor(&stream, params, progress, sensor));
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(sensor.Samples.empty());
}

TEST(CameraRawReader, TheCRWHeapBecomesEXIFFieldsMakerNoteAndThumbnail)
{
    const TBytes file = MakeCRWWithPictures(SmallJpeg(), LargeJpeg());
    TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
    TIOParamsVals params(nullptr);
    CVCRWGetCIFFAsExif(&stream, params);
    EXPECT_EQ(params.EXIF_Make, "Canon");
    EXPECT_EQ(params.EXIF_Model, "Canon EOS D60");
    EXPECT_EQ(params.EXIF_ImageDescription, "a description");
    EXPECT_EQ(params.EXIF_Software, "Firmware 1.0");
    EXPECT_EQ(params.EXIF_ExifImageWidth, 640);
    EXPECT_EQ(params.EXIF_ExifImageHeight, 480);
    std::vector<int32_t> values;
    EXPECT_EQ(params.EXIF_MakerNote.GetIntegerArray(4, values), 4);
    EXPECT_EQ(values, (std::vector<int32_t>{5, 6, 7, 8}));
    EXPECT_EQ(params.EXIF_MakerNote.GetInteger(1), 9);
    ASSERT_NE(params.EXIF_Bitmap, nullptr);
    ExpectSamePixels(*params.EXIF_Bitmap, *DecodeJpeg(SmallJpeg())); // the smallest picture

    TCVBitmap largest;
    stream.SetPosition(0);
    CVCRWGetJpeg(largest, &stream);
    ExpectSamePixels(largest, *DecodeJpeg(LargeJpeg()));
}

TEST(CameraRawReader, AHeapWithoutPicturesLeavesTheThumbnailEmptyAndTheBitmapAsItWas)
{
    const TBytes file = MakeCanonCRW("Canon EOS D60", 20, 14);
    TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
    TIOParamsVals params(nullptr);
    CVCRWGetCIFFAsExif(&stream, params);
    ASSERT_NE(params.EXIF_Bitmap, nullptr);
    EXPECT_TRUE(params.EXIF_Bitmap->IsEmpty());

    TCVBitmap bitmap(5, 4, cv24RGB);
    stream.SetPosition(0);
    CVCRWGetJpeg(bitmap, &stream);
    EXPECT_EQ(bitmap.GetWidth(), 5);
}

TEST(CameraRawReader, ThumbnailModeGivesTheSmallestPictureOrAFullDecodeWithoutOne)
{
    TRead withPictures(MakeCRWWithPictures(SmallJpeg(), LargeJpeg()));
    withPictures.Params.SetRAW_GetExifThumbnail(true);
    withPictures.Run();
    EXPECT_TRUE(withPictures.Params.GetRAW_GetExifThumbnail());
    ExpectSamePixels(withPictures.Picture, *DecodeJpeg(SmallJpeg()));

    TRead without(MakeCanonCRW("Canon EOS D60", 20, 14));
    without.Params.SetRAW_GetExifThumbnail(true);
    without.Run();
    ASSERT_FALSE(without.Aborted);
    EXPECT_EQ(without.Picture.GetWidth(), 18); // less the border the interpolation trims
    EXPECT_EQ(without.Picture.GetHeight(), 12);
}

TEST(CameraRawReader, CyclicHeapsEndInEveryWalk)
{
    // The root heap holds a picture and an entry that names the root itself as a sub-heap.
    const TBytes file =
        MakeSelfContainingCRW(TCiffHeap().Add(0x2007, SmallJpeg()).Add(0x080A, MakeModel("Canon", "EOS D60")));
    TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
    TIOParamsVals params(nullptr);
    CVCRWGetCIFFAsExif(&stream, params);
    EXPECT_EQ(params.EXIF_Model, "EOS D60");
    TCVBitmap picture;
    stream.SetPosition(0);
    CVCRWGetJpeg(picture, &stream);
    EXPECT_EQ(picture.GetWidth(), 16);
    stream.SetPosition(0);
    EXPECT_FALSE(CVRAWTryStream(&stream)); // no sensor size
    EXPECT_EQ(stream.GetPosition(), 0);
}

// Entries that all point at one long block would each read it again; a walk reads a few times the file at most,
// so once such a flood has spent that, the entries after it are not read.
TEST(CameraRawReader, EntriesSharingOneBlockSpendWhatTheHeapWalkMayRead)
{
    const TBytes text(4096, 'x'); // no zero: each text entry reads all of it
    const TBytes junk = JpegStartOnly(4096);
    struct TCase
    {
        uint32_t Readers;
        bool Spent;
    };
    for (const TCase c : {TCase{1, false}, TCase{64, true}}) {
        SCOPED_TRACE(c.Readers);
        const TBytes texts = MakeSharedBlockCRW(text, 0x080B, c.Readers, 0x0805, TextBytes("the last text"));
        TCVMemStream textStream(texts.data(), static_cast<int32_t>(texts.size()));
        TIOParamsVals textParams(nullptr);
        CVCRWGetCIFFAsExif(&textStream, textParams);
        EXPECT_EQ(textParams.EXIF_ImageDescription, c.Spent ? "" : "the last text");
        if (!c.Spent) {
            EXPECT_EQ(textParams.EXIF_Software, std::string(text.begin(), text.end()));
        }

        const TBytes pictures = MakeSharedBlockCRW(junk, 0x2007, c.Readers, 0x2007, SmallJpeg());
        TCVMemStream pictureStream(pictures.data(), static_cast<int32_t>(pictures.size()));
        TIOParamsVals pictureParams(nullptr);
        CVCRWGetCIFFAsExif(&pictureStream, pictureParams);
        ASSERT_NE(pictureParams.EXIF_Bitmap, nullptr);
        EXPECT_EQ(pictureParams.EXIF_Bitmap->IsEmpty(), c.Spent);
        TCVBitmap largest;
        pictureStream.SetPosition(0);
        CVCRWGetJpeg(largest, &pictureStream);
        EXPECT_EQ(largest.IsEmpty(), c.Spent);
        if (!c.Spent)
            ExpectSamePixels(largest, *DecodeJpeg(SmallJpeg()));
    }
}

TEST(CameraRawReader, TheSignatureTestPutsThePositionBack)
{
    const TBytes file = MakeCanonCRW("Canon EOS D60", 20, 14);
    TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
    EXPECT_TRUE(CVRAWTryStream(&stream));
    EXPECT_EQ(stream.GetPosition(), 0);
    const TBytes jpeg = SmallJpeg();
    TCVMemStream other(jpeg.data(), static_cast<int32_t>(jpeg.size()));
    EXPECT_FALSE(CVRAWTryStream(&other));
}

// The signature test takes the file to start where the reader does: at the stream's position with relative
// streams, else at its start.
TEST(CameraRawReader, TheSignatureTestAndTheReaderAgreeWhereTheFileStarts)
{
    const TBytes crw = MakeCanonCRW("Canon EOS D60", 20, 14);
    TBytes behind(16 + crw.size(), 0xAA);
    std::copy(crw.begin(), crw.end(), behind.begin() + 16);
    struct TCase
    {
        const char* Name;
        const TBytes& Bytes;
        int64_t Position;
        bool Relative;
        bool Recognised;
    };
    const TCase cases[] = {
        {"a file at the start, the stream further on", crw, 10, false, true},
        {"a file behind other data, relative streams", behind, 16, true, true},
        {"a file behind other data, absolute streams", behind, 16, false, false},
    };
    struct TRelative // the switch as it was, after the test
    {
        const bool Saved = cvgUseRelativeStreams;
        ~TRelative() { cvgUseRelativeStreams = Saved; }
    } relative;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        cvgUseRelativeStreams = c.Relative;
        TRead read(c.Bytes);
        read.Stream.SetPosition(c.Position);
        EXPECT_EQ(CVRAWTryStream(&read.Stream), c.Recognised);
        EXPECT_EQ(read.Stream.GetPosition(), c.Position);
        read.Run(true);
        EXPECT_EQ(read.Aborted, !c.Recognised);
    }
}

} // namespace
} // namespace qm::test::camera_raw_reader_test

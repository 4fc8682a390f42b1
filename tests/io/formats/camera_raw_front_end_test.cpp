// The camera RAW front ends: a load by name reads the sensor picture and names the camera, and the CRW method
// loads the largest embedded JPEG picture instead.
#include "tests/io/io_test_support.h"

#include "codecs/params/io_params.h"
#include "io/formats/format_registry.h"
#include "support/test_paths.h"
#include "tests/codecs/camera_raw/camera_raw_builder.h"
#include "tests/codecs/camera_raw/camera_raw_encoders.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::test {
namespace {

const std::string kCRW = TestDataDir() + "/camera_raw/canon.crw"; // 20 x 14, JPEG pictures of 16 x 8 and 48 x 32

TEST(CameraRawFrontEnd, ALoadByNameReadsTheSensorPictureAndNamesTheCamera)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->LoadFromFileRAW(kCRW);
    ASSERT_FALSE(io->GetAborting());
    EXPECT_EQ(io->Params().FileType, ioRAW);
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 18); // less the border the interpolation trims
    EXPECT_EQ(io->GetCVBitmap()->GetHeight(), 12);
    EXPECT_EQ(io->GetCVBitmap()->GetPixelFormat(), cv24RGB);
    EXPECT_EQ(GetFileTypeStr(io->Params()), "Camera RAW (CRW) (Canon EOS D60)");

    io->Params().IsNativePixelFormat = true;
    io->LoadFromFileRAW(kCRW);
    ASSERT_FALSE(io->GetAborting());
    EXPECT_EQ(io->GetCVBitmap()->GetPixelFormat(), cv48RGB);
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 18);
}

TEST(CameraRawFrontEnd, AFileLeftOutOrCutShortRaisesWhy)
{
    // The failure reaches the caller in words, after the failed load's finish step, by name and by the RAW method:
    // a camera whose row is left out, which loads nothing, and a Fuji RAF that holds 45 of its 2144 rows, whose
    // picture is developed from them.
    TTempFolder folder;
    camera_raw::TRawFile raf(true);
    raf.Bytes = camera_raw::MakeFujiRAF("FinePixS2Pro", 2048, 2048);
    raf.Fit(2048 + 141376 + 45 * 2944 * 2);
    const struct
    {
        std::string Path;
        std::string Message;
        bool Developed;
    } cases[] = {
        {folder.Write("pro90.crw", camera_raw::MakeCanonCRW("Canon PowerShot Pro90 IS", 2144, 1560)),
         ": camera not supported: Canon PowerShot Pro90 IS", false},
        {folder.Write("cut.raf", raf.Bytes), ": file cut short", true},
    };
    for (const auto& c : cases)
        for (const bool byMethod : {false, true}) {
            SCOPED_TRACE(c.Path + (byMethod ? " by LoadFromFileRAW" : " by LoadFromFile"));
            auto io = MakeComponent<TCorvaneIO>(nullptr);
            int32_t finished = 0;
            io->OnFinishWork = [&](TObject*) { ++finished; };
            try {
                if (byMethod)
                    io->LoadFromFileRAW(c.Path);
                else
                    io->LoadFromFile(c.Path);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), c.Message);
            }
            EXPECT_TRUE(io->GetAborting());
            EXPECT_EQ(finished, 1);
            EXPECT_EQ(!io->GetCVBitmap()->IsEmpty(), c.Developed);
        }
}

TEST(CameraRawFrontEnd, TheCRWMethodLoadsTheLargestEmbeddedPicture)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    int32_t finished = 0;
    io->OnFinishWork = [&](TObject*) { ++finished; };
    io->LoadJpegFromFileCRW("");
    EXPECT_EQ(finished, 0); // an empty name does nothing, not even the finish step

    io->LoadJpegFromFileCRW(kCRW);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(io->Params().FileType, ioRAW);
    EXPECT_EQ(io->Params().FileName, kCRW);
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 48);
    EXPECT_EQ(io->GetCVBitmap()->GetHeight(), 32);

    // A heap without pictures leaves the picture as it was.
    TTempFolder folder;
    const std::string plain = folder.Write("plain.crw", camera_raw::MakeCanonCRW("Canon EOS D60", 20, 14));
    io->LoadJpegFromFileCRW(plain);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 48);
}

} // namespace
} // namespace qm::test

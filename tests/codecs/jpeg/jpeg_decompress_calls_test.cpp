// The thin decompression calls: a whole decode through them matches the library's own tool, and a library error
// leaves them as ECVJpegException.
#include "codecs/jpeg/jpeg_decompress_calls.h"

#include "core/base/streams.h"
#include "support/byte_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qm::test::JpegToolsFixture;

// A decompressor made and freed the way the camera-RAW decoder does it.
class TThinDecoder
{
public:
    TThinDecoder() : Info(CVJPEG_CreateDecompStruct()), Err(CVJPEG_CreateErrMgr(Info))
    {
        // The error manager is in place before this call, because the library reports failures
        // through it even while creating the decompressor.
        CVJPEG_CreateDecompress(Info);
    }
    ~TThinDecoder()
    {
        // Teardown reverses the setup: the library's state goes while its error manager still
        // exists, and the struct's memory goes last.
        CVJPEG_DestroyDecompress(Info);
        CVJPEG_FreeErrMgr(Err);
        CVJPEG_FreeDecompStruct(Info);
    }
    TThinDecoder(const TThinDecoder&) = delete;
    TThinDecoder& operator=(const TThinDecoder&) = delete;

    // Declared before Err, since members initialise in declaration order and Err's initialiser
    // takes Info.
    jpeg_decompress_struct* Info;
    qm::jpeg::TJpegErrorManager* Err;
};

TEST(JpegDecompressCalls, DecodeLikeTheLibrarysOwnTool)
{
    const std::vector<uint8_t> jpeg = JpegToolsFixture("c420-100x60.jpg");
    const std::vector<uint8_t> ppm = JpegToolsFixture("c420-100x60.djpeg.ppm");
    const std::string header = "P6\n100 60\n255\n";
    // The header is 14 bytes: 3 for "P6\n", 7 for "100 60\n" and 4 for "255\n". The samples start
    // at offset 14.
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + 14), header);
    TCVMemStream stream(jpeg.data(), static_cast<int32_t>(jpeg.size()));
    TThinDecoder d;
    CVJPEG_SetReadStream(d.Info, &stream);
    EXPECT_EQ(CVJPEG_ReadHeader(d.Info, true), JPEG_HEADER_OK);
    ASSERT_TRUE(CVJPEG_StartDecompress(d.Info));
    ASSERT_EQ(CVJPEG_GetOutputWidth(d.Info), 100u);
    ASSERT_EQ(CVJPEG_GetOutputHeight(d.Info), 60u);
    ASSERT_EQ(CVJPEG_GetOutputComponents(d.Info), 3);
    // One row of 100 pixels times 3 components is 300 samples. The image pool owns it, so nothing
    // here frees it.
    JSAMPARRAY row = CVJPEG_AllocSArray(d.Info, JPOOL_IMAGE, 300, 1);
    std::vector<uint8_t> pixels;
    // Each read advances the output scanline. The assertion inside also ends the test if a read
    // yields no row, which would otherwise loop forever.
    while (CVJPEG_GetOutputScanline(d.Info) < 60) {
        ASSERT_EQ(CVJPEG_ReadScanlines(d.Info, row, 1), 1u);
        pixels.insert(pixels.end(), row[0], row[0] + 300);
    }
    EXPECT_TRUE(CVJPEG_FinishDecompress(d.Info));
    // The four-iterator form compares lengths too, so both sides must hold 100 * 60 * 3 = 18000
    // bytes.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), ppm.begin() + 14, ppm.end()));
}

// Hands the decoder one fixed block of data, then the end of the picture.
const std::vector<uint8_t>* gFeed = nullptr;
// Called when the decoder runs out of input. gFeed is cleared after its one use, so later calls
// give the end marker; kEnd is static because the decoder reads it after the return.
boolean FeedOnce(j_decompress_ptr Info)
{
    static const JOCTET kEnd[] = {0xFF, 0xD9};
    if (gFeed != nullptr) {
        CVJPEG_SetNextInput(Info, gFeed->data(), gFeed->size());
        gFeed = nullptr;
    } else {
        CVJPEG_SetNextInput(Info, kEnd, sizeof kEnd);
    }
    return TRUE;
}

TEST(JpegDecompressCalls, AReplacedFillRoutineFeedsTheDecoder)
{
    const std::vector<uint8_t> jpeg = JpegToolsFixture("grey-70x50.jpg");
    gFeed = &jpeg;
    TThinDecoder d;
    CVJPEG_SetReadStream(d.Info, nullptr);
    CVJPEG_SetFillInputBuffer(d.Info, &FeedOnce);
    EXPECT_EQ(CVJPEG_ReadHeader(d.Info, true), JPEG_HEADER_OK);
    ASSERT_TRUE(CVJPEG_StartDecompress(d.Info));
    EXPECT_EQ(CVJPEG_GetOutputComponents(d.Info), 1);
    EXPECT_EQ(CVJPEG_GetOutputWidth(d.Info), 70u);
}

TEST(JpegDecompressCalls, LibraryErrorsRaiseWithTheLibrarysMessage)
{
    // A JPEG starts with FF D8, so a run of 0x42 fails at the first marker.
    const std::vector<uint8_t> junk(64, 0x42);
    TCVMemStream stream(junk.data(), static_cast<int32_t>(junk.size()));
    TThinDecoder d;
    CVJPEG_SetReadStream(d.Info, &stream);
    try {
        CVJPEG_ReadHeader(d.Info, true);
        FAIL() << "no exception";
    } catch (const ECVJpegException& e) {
        EXPECT_EQ(e.Message(), "Not a JPEG file: starts with ?");
    }
    // Out of order: the library refuses to start before a header.
    EXPECT_THROW(CVJPEG_StartDecompress(d.Info), ECVJpegException);
}

} // namespace

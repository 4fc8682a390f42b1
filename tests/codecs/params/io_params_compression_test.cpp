// Copying only the compression settings of one set of I/O parameters into another.
#include "codecs/params/io_params.h"
#include "core/base/io_globals.h"
#include "tests/codecs/params/io_params_test_fields.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>

namespace {

using qm::test::PlainFields;
using qm::test::TField;

// This set is the whole expectation of the first test: a plain field named here must be copied,
// and one not named must still have its default. When AssignCompressionInfo starts to copy another
// plain field, its name has to be added here, or that field is reported as copied.
const std::set<std::string> kCompressionFields = {"BitsPerSample",         "SamplesPerPixel",
                                                  "TIFF_Compression",      "TIFF_PhotometIntepret",
                                                  "TIFF_PlanarConf",       "TIFF_EnableAdjustOrientation",
                                                  "TIFF_JPEGQuality",      "TIFF_JPEGColorSpace",
                                                  "TIFF_FillOrder",        "TIFF_ZIPCompression",
                                                  "GIF_Interlaced",        "JPEG_ColorSpace",
                                                  "JPEG_Quality",          "JPEG_DCTMethod",
                                                  "JPEG_CromaSubsampling", "JPEG_OptimalHuffman",
                                                  "JPEG_Smooth",           "JPEG_Progressive",
                                                  "J2000_ColorSpace",      "J2000_Rate",
                                                  "J2000_ScalableBy",      "PCX_Version",
                                                  "PCX_Compression",       "BMP_Version",
                                                  "BMP_Compression",       "BMP_HandleTransparency",
                                                  "PNG_Interlaced",        "PNG_Filter",
                                                  "PNG_Compression",       "TGA_Compressed",
                                                  "TGA_GrayLevel"};

// Stand-in codec routines, told apart by their addresses only.
void* TiffDecompress(void*, int32_t, int32_t, void*&, int32_t)
{
    // The result does not matter, because these tests compare the pointers and never call through
    // them.
    return nullptr;
}
void TiffCompress(void*, int32_t, TStream*, void*&, std::atomic<bool>&) {}
void GifCompress(TStream*, int32_t, int32_t, bool, const uint8_t*, int32_t) {}

TEST(TIOParamsVals, AssignCompressionInfoCopiesTheCompressionSettingsAndNothingElse)
{
    TIOParamsVals source(nullptr);
    // Each plain field is changed first; a source left at its defaults would compare equal to the
    // target even if nothing were copied.
    for (const TField& f : PlainFields())
        f.Change(source);
    source.SetTIFF_Orientation(6);
    TIOParamsVals target(nullptr);
    target.AssignCompressionInfo(&source);

    // Counts the listed names that the walk really meets, for the check after the loop.
    int32_t copied = 0;
    for (const TField& f : PlainFields()) {
        if (kCompressionFields.count(f.Name) != 0) {
            EXPECT_TRUE(f.Equal(target, source)) << f.Name;
            ++copied;
        } else {
            EXPECT_TRUE(f.HasDefault(target)) << f.Name << " was copied";
        }
    }
    // A misspelt name in the set would match no field and so would never be tested. Equal counts
    // show that each listed name was met.
    EXPECT_EQ(copied, static_cast<int32_t>(kCompressionFields.size())) << "a listed field is no plain field";
    // The orientation goes through its setter, so the EXIF orientation follows.
    EXPECT_EQ(target.GetTIFF_Orientation(), 6);
    // Only the orientation was set on the source, so a 6 here shows that the link between the two
    // values holds in the target too.
    EXPECT_EQ(target.GetEXIF_Orientation(), 6);
}

TEST(TIOParamsVals, AssignCompressionInfoCopiesTheCodecHooks)
{
    TIOParamsVals source(nullptr);
    source.TIFF_LZWDecompFunc = &TiffDecompress;
    source.TIFF_LZWCompFunc = &TiffCompress;
    // The source holds null here while the target starts from DefGIF_LZWDECOMPFUNC, so this pair
    // covers copying a null hook over one already in place.
    source.GIF_LZWDecompFunc = nullptr;
    source.GIF_LZWCompFunc = &GifCompress;
    TIOParamsVals target(nullptr);
    target.GIF_LZWDecompFunc = DefGIF_LZWDECOMPFUNC;
    // The opposite case: an empty hook in the target has to take the routine of the source.
    target.TIFF_LZWDecompFunc = nullptr;
    target.AssignCompressionInfo(&source);
    EXPECT_EQ(target.TIFF_LZWDecompFunc, source.TIFF_LZWDecompFunc);
    EXPECT_EQ(target.TIFF_LZWCompFunc, source.TIFF_LZWCompFunc);
    EXPECT_EQ(target.GIF_LZWDecompFunc, source.GIF_LZWDecompFunc);
    EXPECT_EQ(target.GIF_LZWCompFunc, source.GIF_LZWCompFunc);
}

} // namespace

// The save-parameters dialog's working copy: the TIFF compression list with and without an LZW encoder, the colour
// items derived from the parameters, and what each page writes back.
#include "dialogs/save_params/io_previews_values.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// LZW sits in the middle of the list, so its absence shifts the items after it down by one: JPEG
// goes from 6 to 5, PACKBITS from 7 to 6 and ZIP from 8 to 7. The items before it keep their
// places.
TEST(IOPreviewsCompressionList, MapsEachCompressionToItsItemWithAndWithoutLZW)
{
    struct TCase
    {
        TIOTIFFCompression Compression;
        int32_t WithLZW;
        int32_t WithoutLZW;
    };
    // Without an encoder LZW itself maps to 6, which is then the PACKBITS item. The last three
    // compressions have no item of their own and give 0, uncompressed.
    const TCase cases[] = {
        {ioTIFF_UNCOMPRESSED, 0, 0}, {ioTIFF_CCITT1D, 1, 1}, {ioTIFF_G3FAX1D, 2, 2}, {ioTIFF_G3FAX2D, 3, 3},
        {ioTIFF_G4FAX, 4, 4},        {ioTIFF_LZW, 5, 6},     {ioTIFF_JPEG, 6, 5},    {ioTIFF_PACKBITS, 7, 6},
        {ioTIFF_ZIP, 8, 7},          {ioTIFF_OLDJPEG, 0, 0}, {ioTIFF_DEFLATE, 0, 0}, {ioTIFF_UNKNOWN, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Compression));
        EXPECT_EQ(CompToCombo(c.Compression, true), c.WithLZW);
        EXPECT_EQ(CompToCombo(c.Compression, false), c.WithoutLZW);
    }
}

// Checks both directions against one ordered list, so CompToCombo, ComboToComp and the captions
// have to agree on the order of the items.
TEST(IOPreviewsCompressionList, ItemsReadBackAsTheirCompressionAndOthersAsUncompressed)
{
    for (const bool lzw : {true, false}) {
        int32_t count = 0;
        const auto items = TIFFCompressionItems(lzw, count);
        EXPECT_EQ(count, lzw ? 9 : 8);
        const TIOTIFFCompression expected[] = {ioTIFF_UNCOMPRESSED, ioTIFF_CCITT1D,  ioTIFF_G3FAX1D,
                                               ioTIFF_G3FAX2D,      ioTIFF_G4FAX,    ioTIFF_LZW,
                                               ioTIFF_JPEG,         ioTIFF_PACKBITS, ioTIFF_ZIP};
        int32_t item = 0;
        for (const TIOTIFFCompression compression : expected) {
            // The skip comes before the item is used or advanced, so without LZW the item after
            // G4FAX (4) is JPEG at 5 and the last, ZIP, is 7.
            if (compression == ioTIFF_LZW && !lzw)
                continue;
            SCOPED_TRACE(items[static_cast<size_t>(item)]);
            EXPECT_EQ(ComboToComp(item, lzw), compression);
            EXPECT_EQ(CompToCombo(compression, lzw), item);
            ++item;
        }
        // The count itself is the first item past the end: 9 with LZW, 8 without.
        for (const int32_t outside : {-1, count, 40})
            EXPECT_EQ(ComboToComp(outside, lzw), ioTIFF_UNCOMPRESSED);
    }
    int32_t count = 0;
    EXPECT_STREQ(TIFFCompressionItems(false, count)[6], "PACKBITS");
    EXPECT_STREQ(TIFFCompressionItems(true, count)[5], "LZW");
}

// Reset turns a bit depth and sample count into list items. BMP and PCX keep their item for a
// depth they do not list: 16x1 leaves BMP at 4 and PCX at 1. PNG and TGA get 0 for 1x1, 1 for the
// other single-sample depths and 2 for three or four samples.
TEST(IOPreviewsValues, ColourItemsFollowBitsAndSamplesOrKeepTheirs)
{
    struct TCase
    {
        int32_t Bits;
        int32_t Samples;
        int32_t BMP;
        int32_t PCX;
        int32_t PNG;
    };
    // Starting from BMP 4 and PCX 1, which a depth they do not list leaves.
    const TCase cases[] = {
        {1, 1, 0, 0, 0}, {4, 1, 1, 1, 1},  {8, 1, 2, 2, 1},  {8, 3, 3, 3, 2},
        {5, 3, 3, 3, 2}, {16, 3, 4, 3, 2}, {16, 1, 4, 1, 1}, {8, 4, 4, 1, 2},
    };
    TIOParamsVals params(nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Bits) + "x" + std::to_string(c.Samples));
        // A new object for each case, so an item kept by one case cannot come from the case
        // before.
        TIOPreviewsValues values;
        values.BMP_Colours = 4;
        values.PCX_Colours = 1;
        params.BitsPerSample = c.Bits;
        params.SamplesPerPixel = c.Samples;
        values.Reset(params);
        EXPECT_EQ(values.BMP_Colours, c.BMP);
        EXPECT_EQ(values.PCX_Colours, c.PCX);
        EXPECT_EQ(values.PNG_Colours, c.PNG);
        EXPECT_EQ(values.TGA_Colours, c.PNG);
        // The GIF depth is taken over as it is, even 16.
        EXPECT_EQ(values.GIF_Bits, c.Bits);
    }
}

// Both resets go to the same object, because the method kept the second time is the one the first
// Reset stored.
TEST(IOPreviewsValues, ADCTMethodOutsideItsListKeepsTheWorkingOne)
{
    TIOParamsVals params(nullptr);
    TIOPreviewsValues values;
    params.JPEG_DCTMethod = ioJPEG_FLOAT;
    values.Reset(params);
    EXPECT_EQ(values.Fields.JPEG_DCTMethod, ioJPEG_FLOAT);
    // 7 stands for a value outside the dialog's list; the cast is the only way to get it into the
    // enum.
    params.JPEG_DCTMethod = static_cast<TIOJPEGDctMethod>(7);
    values.Reset(params);
    EXPECT_EQ(values.Fields.JPEG_DCTMethod, ioJPEG_FLOAT);
}

TEST(IOPreviewsValues, EachPageWritesItsFileType)
{
    const std::pair<TIOPreviewsPage, TIOFileTypeCode> cases[] = {
        {pgJPEG1, ioJPEG}, {pgJPEG2, ioJPEG}, {pgTIFF1, ioTIFF}, {pgTIFF2, ioTIFF}, {pgGIF1, ioGIF},  {pgGIF2, ioGIF},
        {pgBMP, ioBMP},    {pgPCX, ioPCX},    {pgPNG, ioPNG},    {pgTGA, ioTGA},    {pgJ2000, ioJ2K},
    };
    for (const auto& [page, fileType] : cases) {
        // New parameters for each page, so a file type left by the page before cannot pass the
        // check.
        TIOParamsVals params(nullptr);
        TIOPreviewsValues().StorePage(page, params);
        EXPECT_EQ(params.FileType, fileType) << page;
    }
}

// The working copy gets distinct values for several formats, then two pages are stored one after
// the other into the same parameters. What belongs to neither page has to stay as it was.
TEST(IOPreviewsValues, PagesWriteTheirOwnKeysOnly)
{
    TIOPreviewsValues values;
    values.Fields.JPEG_Quality = 12;
    values.Fields.GIF_DelayTime = 33;
    values.Fields.GIF_ImageIndex = 2;
    values.Fields.TIFF_ImageIndex = 5;
    values.Fields.TIFF_PageName = "page";
    // A page that copied this pointer would replace the one in the parameters with null.
    values.Fields.TIFF_LZWCompFunc = nullptr;
    values.Fields.BitsPerSample = 1;
    values.Fields.SamplesPerPixel = 1;
    values.PNG_Colours = 1;
    values.Fields.PNG_Background = {1, 2, 3};

    TIOParamsVals params(nullptr);
    const TTIFFLZWCompFunc lzw = params.TIFF_LZWCompFunc;
    values.StorePage(pgTIFF1, params);
    EXPECT_EQ(params.TIFF_PageName, "page");
    EXPECT_EQ(params.BitsPerSample, 1);
    // The image index goes through the setter that moves every format's index.
    EXPECT_EQ(params.GIF_ImageIndex, 5);
    EXPECT_EQ(params.GetImageIndex(), 5);
    // The dialog only borrows the LZW functions.
    EXPECT_EQ(params.TIFF_LZWCompFunc, lzw);
    EXPECT_EQ(params.JPEG_Quality, TIOParamsVals(nullptr).JPEG_Quality);
    EXPECT_EQ(params.GIF_DelayTime, 0);

    // The depth now comes from PNG_Colours, not from Fields: item 1 gives 8x1, replacing the 1 bit
    // that the TIFF page wrote.
    values.StorePage(pgPNG, params);
    EXPECT_EQ(params.BitsPerSample, 8);
    EXPECT_EQ(params.SamplesPerPixel, 1);
    EXPECT_EQ(params.PNG_Background.b, 1);
    EXPECT_EQ(params.GIF_DelayTime, 0);
}

TEST(IOPreviewsValues, JPEG2000PhotometricGivesDepthAndColourSpace)
{
    const std::pair<TIOJ2000ColorSpace, int32_t> cases[] = {{ioJ2000_GRAYLEV, 1}, {ioJ2000_RGB, 3}, {ioJ2000_YCbCr, 3}};
    for (const auto& [space, samples] : cases) {
        TIOPreviewsValues values;
        values.Fields.J2000_ColorSpace = space;
        values.Fields.J2000_Rate = 0.25;
        TIOParamsVals params(nullptr);
        // Starts at 1 bit, so the 8 expected below has to come from StorePage.
        params.BitsPerSample = 1;
        values.StorePage(pgJ2000, params);
        EXPECT_EQ(params.J2000_ColorSpace, space);
        EXPECT_EQ(params.SamplesPerPixel, samples);
        EXPECT_EQ(params.BitsPerSample, 8);
        EXPECT_DOUBLE_EQ(params.J2000_Rate, 0.25);
    }
}

// The way back from item to depth. It is not a full inverse of Reset: items 3 and 4 both write
// 8x3, which Reset reads as item 3.
TEST(IOPreviewsValues, BMPColoursWriteTheirDepth)
{
    // "16M (32bit)" is written as three 8-bit samples, as the full-colour item.
    const TIOColourDepth expected[] = {{1, 1}, {4, 1}, {8, 1}, {8, 3}, {8, 3}};
    for (int32_t item = 0; item < 5; ++item) {
        TIOPreviewsValues values;
        values.BMP_Colours = item;
        // RLE is expected back with each of the five items, whatever depth the item writes.
        values.Fields.BMP_Compression = ioBMP_RLE;
        TIOParamsVals params(nullptr);
        values.StorePage(pgBMP, params);
        EXPECT_EQ(params.BitsPerSample, expected[item].Bits) << item;
        EXPECT_EQ(params.SamplesPerPixel, expected[item].Samples) << item;
        EXPECT_EQ(params.BMP_Compression, ioBMP_RLE);
    }
}

} // namespace

// The format registry after start-up, its lookups, the file-type text, and the I/O unit's start-up values.
#include "codecs/compression/tiff_lzw.h"
#include "codecs/params/io_params.h"
#include "core/base/io_globals.h"
#include "core/colour/cmyk_profile.h"
#include "io/component/io_unit.h"
#include "io/formats/format_descriptor.h"
#include "io/formats/format_registry.h"
#include "io/io_test_support.h"
#include "processing/convert/quantizer.h"
#include "startup/startup.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::test {
namespace {

// One expected registry entry. The two flags are compared with whether the entry's reader and
// writer pointers are set, so a row with CanRead false demands a null reader.
struct TEntryRow
{
    // The table gives these codes as plain numbers, so a constant that is renumbered fails the
    // comparison instead of moving along with it. The rows follow registration order, not code
    // order: 28 stands between 8 and 9.
    TIOFileTypeCode FileType;
    const char* FullName;
    // Extensions separated by semicolons, in a fixed order: lookups by index count from the first
    // one, and the file-type text shows the first one in brackets.
    const char* Extension;
    bool CanRead;
    bool CanWrite;
};

// The registry as start-up builds it, in its order.
constexpr TEntryRow kEntries[] = {
    {1, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F;XIF", true, true},
    {2, "CompuServe Bitmap", "GIF", true, true},
    {3, "JPEG Bitmap", "JPG;JPEG;JPE;JIF", true, true},
    {4, "PaintBrush", "PCX", true, true},
    {5, "Windows Bitmap", "BMP;DIB;RLE", true, true},
    {6, "Windows Icon", "ICO", true, true},
    {7, "Windows Cursor", "CUR", true, false},
    {8, "Portable Network Graphics", "PNG", true, true},
    {28, "DICOM Bitmap", "DCM;DIC;DICOM", true, false},
    {9, "Windows Metafile", "WMF", true, false},
    {10, "Enhanced Windows Metafile", "EMF", true, false},
    {11, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX;WIN", true, true},
    {12, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM", true, true},
    {16, "Wireless Bitmap", "WBMP", true, true},
    {13, "JPEG2000", "JP2", true, true},
    {14, "JPEG2000 Code Stream", "J2K;JPC;J2C", true, true},
    {17, "PostScript Level 2", "PS;EPS", false, true},
    {18, "Adobe PDF", "PDF", false, true},
    {19, "Multipage PCX", "DCX", true, true},
    {20, "Camera RAW", "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2", true, false},
    {24, "Photoshop PSD", "PSD", true, true},
    {25, "Vectorial objects", "CVV", true, true},
    {26, "Layers", "LYR", true, true},
    {27, "Layers and objects", "ALL", true, true},
};

// Walks table and registry side by side by position, so a format inserted, dropped or moved fails
// here even if its own fields are right.
TEST(FormatRegistry, StartUpRegistersTheBuiltInFormatsInOrderWithTheirCodecs)
{
    // An exact count also requires that no plug-in is still registered, so a test that adds one
    // must remove it again. ASSERT stops the test here, before a wrong count could make every
    // later row misleading.
    ASSERT_EQ(CVFileFormatCount(), 24);
    for (int32_t i = 0; i < 24; ++i) {
        const TEntryRow& row = kEntries[i];
        SCOPED_TRACE(row.FullName);
        const TCVFileFormatInfo* entry = CVFileFormatAt(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->FileType, row.FileType);
        EXPECT_EQ(entry->FullName, row.FullName);
        EXPECT_EQ(entry->Extension, row.Extension);
        EXPECT_TRUE(entry->InternalFormat);
        EXPECT_EQ(entry->ReadFunction != nullptr, row.CanRead);
        EXPECT_EQ(entry->WriteFunction != nullptr, row.CanWrite);
        // Detection tests the built-in formats in its own order, never through the entry.
        EXPECT_EQ(entry->TryFunction, nullptr);
        // An entry whose format has a codec holds that codec's reader and writer.
        const TCVFormatDescriptor* format = FindFormatDescriptor(row.FileType);
        ASSERT_NE(format, nullptr);
        // The descriptor's reader may be null although the entry has one, so the pointers are
        // compared only where the descriptor supplies a codec. The flags above have already
        // checked whether the entry's pointer is set.
        if (format->Read != nullptr) {
            EXPECT_EQ(entry->ReadFunction, format->Read);
        }
        if (format->Write != nullptr) {
            EXPECT_EQ(entry->WriteFunction, format->Write);
        }
    }
    // With 24 entries the last index is 23, so 24 is the first one past the end and must give
    // null.
    EXPECT_EQ(CVFileFormatAt(24), nullptr);
    EXPECT_TRUE(CVFileFormatGetInfo(ioTIFF)->DialogPage.Contains(ppTIFF));
    EXPECT_TRUE(CVFileFormatGetInfo(ioJ2K)->DialogPage.Contains(ppJ2000));
    EXPECT_TRUE(CVFileFormatGetInfo(ioICO)->DialogPage.IsEmpty());
}

TEST(FormatRegistry, ExtensionLookupIgnoresCaseAndOneLeadingDot)
{
    for (const char* extension : {"tiff", ".tiff", "TiFf", ".TIF"})
        EXPECT_EQ(CVFileFormatGetInfo2(extension), CVFileFormatGetInfo(ioTIFF)) << extension;
    // The match covers the whole list, not just its first name: PIX is the sixth of the Targa
    // extensions.
    EXPECT_EQ(CVFileFormatGetInfo2("pix"), CVFileFormatGetInfo(ioTGA));
    EXPECT_EQ(CVFileFormatGetInfo2("xyz"), nullptr);
    EXPECT_EQ(CVFileFormatGetInfo2(""), nullptr);
    EXPECT_EQ(CVFileFormatGetInfo2("..tif"), nullptr); // only one dot is removed
    EXPECT_EQ(CVExtToFileFormat("dcm"), ioDICOM);
    EXPECT_EQ(CVExtToFileFormat(".DCM"), ioDICOM);
    EXPECT_EQ(CVExtToFileFormat("xyz"), ioUnknown);
    EXPECT_TRUE(CVIsInternalFormat(".png"));
    EXPECT_FALSE(CVIsInternalFormat(".xyz"));
}

TEST(FormatRegistry, ExtensionsAreCountedAndIndexedFromTheList)
{
    // Indexes start at 0. The TIFF list has six names, so 5 is the last valid index, and both 6
    // and -1 give an empty string instead of failing.
    EXPECT_EQ(CVFileFormatGetExt(ioTIFF, 0), "TIF");
    EXPECT_EQ(CVFileFormatGetExt(ioTIFF, 5), "XIF");
    EXPECT_EQ(CVFileFormatGetExt(ioTIFF, 6), "");
    EXPECT_EQ(CVFileFormatGetExt(ioTIFF, -1), "");
    EXPECT_EQ(CVFileFormatGetExtCount(ioTIFF), 6);
    // No row of the table is a video format, and a code without an entry counts as zero
    // extensions.
    EXPECT_EQ(CVFileFormatGetExtCount(ioAVI), 0);
    EXPECT_EQ(CVFileFormatGetExtCount(ioRAW), 13);
}

TEST(FormatRegistry, KnownFormatsAreTheReadableOnes)
{
    // PostScript and PDF are registered with a writer but no reader, so they do not count as
    // known. The cursor format is the reverse case, and it does.
    EXPECT_FALSE(IsKnownFormat("a.ps"));
    EXPECT_FALSE(IsKnownFormat("a.pdf"));
    EXPECT_TRUE(IsKnownFormat("a.cur"));
    EXPECT_TRUE(IsKnownFormat("dir/Photo.JPG"));
    EXPECT_FALSE(IsKnownFormat("noextension"));
}

TEST(FormatRegistry, CountsTheKnownFilesOfAFolder)
{
    TTempFolder folder;
    // Three of these count: a.bmp, b.PNG and e.cur. The PDF entry has no reader and TXT has no
    // entry. Three arbitrary bytes are enough as content, because the files are judged by name.
    for (const char* name : {"a.bmp", "b.PNG", "c.pdf", "d.txt", "e.cur"})
        folder.Write(name, {1, 2, 3});
    std::filesystem::create_directory(folder.File("f.bmp")); // a folder named like a picture does not count
    EXPECT_EQ(CVFindNumberWithKnownFormat(folder.File("")), 3);
    // A folder that does not exist counts as empty; the call does not raise.
    EXPECT_EQ(CVFindNumberWithKnownFormat(folder.File("missing")), 0);
}

// Frames of a file by its format's own counter; an unknown extension is a media file.
TEST(FormatRegistry, CountsTheFramesOfAFileByItsFormat)
{
    // A still picture has one frame, while a missing file gives 0 and no exception, whichever
    // format its extension names.
    const struct
    {
        const char* File;
        int32_t Frames;
    } cases[] = {
        {"tiff/pages3-strips.tif", 3}, {"gif/gifsicle_anim.gif", 4}, {"ico/im-32bit.ico", 3},
        {"pcx/im-pages.dcx", 3},       {"dicom/frames.dcm", 3},      {"png/grey8.png", 1},
        {"png/grey8.xyz", 0},          {"tiff/missing.tif", 0},      {"gif/missing.gif", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVGetFileFramesCount(TestDataDir() + "/" + c.File), c.Frames) << c.File;
    TTempFolder folder;
    folder.Write("clip.avi", {1, 2, 3});
    EXPECT_EQ(CVGetFileFramesCount(folder.File("clip.avi")), 0) << "a file that is no video has no frames";
}

// A file named as a DCX or an icon that fails the format's signature test has no frames: read as a DCX header,
// a TIFF's first bytes would give hundreds of pages.
TEST(FormatRegistry, AFileThatIsNotItsExtensionsFormatCountsNoFrames)
{
    TTempFolder folder;
    // This file really has three pages, so a result of 3 would mean that its content had been
    // counted as TIFF in spite of the name.
    const std::vector<uint8_t> tiff = TTempFolder::Read(TestDataDir() + "/tiff/pages3-strips.tif");
    for (const char* name : {"tiff.dcx", "tiff.ico"}) {
        const std::string file = folder.Write(name, tiff);
        EXPECT_EQ(CVGetFileFramesCount(file), 0) << name;
    }
}

TEST(FormatRegistry, PluginsAreAddedAfterTheBuiltInsAndRemovedByCode)
{
    {
        // The plug-in is registered for the lifetime of this object. The inner braces end that
        // lifetime, so the count goes from 25 back to 24 before the checks that follow.
        TPluginFormat plugin;
        EXPECT_EQ(CVFileFormatCount(), 25);
        EXPECT_EQ(CVFileFormatGetInfo2("qpl")->FileType, kPluginCode);
        EXPECT_FALSE(CVIsInternalFormat("qpl"));
        EXPECT_TRUE(IsKnownFormat("x.qpl"));
    }
    EXPECT_EQ(CVFileFormatCount(), 24);
    EXPECT_EQ(CVFileFormatGetInfo(kPluginCode), nullptr);
    // Removing a code that is not registered must leave the other entries alone.
    CVFileFormatRemove(kPluginCode); // nothing left to remove
    EXPECT_EQ(CVFileFormatCount(), 24);
}

TEST(FormatRegistry, TheIOStartUpInstallsTheTiffLzwCodec)
{
    EXPECT_EQ(DefTIFF_LZWDECOMPFUNC, &TIFFLZWDecompress);
    EXPECT_EQ(DefTIFF_LZWCOMPFUNC, &TIFFLZWCompress);
    // A new parameters object takes its LZW functions from the defaults, so the start-up hooks
    // must be in place before it is built.
    const TIOParamsVals params(nullptr);
    EXPECT_EQ(params.TIFF_LZWDecompFunc, &TIFFLZWDecompress);
    EXPECT_EQ(params.TIFF_LZWCompFunc, &TIFFLZWCompress);
}

TEST(FormatRegistry, GifStatusFollowsTheLzwHooks)
{
    // The hooks are globals shared with the other tests, so they are saved here and put back at
    // the end. The checks between are EXPECT, which carries on after a failure; an ASSERT could
    // return before the restore.
    const TGIFLZWDecompFunc savedDecoder = DefGIF_LZWDECOMPFUNC;
    const TGIFLZWCompFunc savedEncoder = DefGIF_LZWCOMPFUNC;
    // Never called here: only its being non-null matters.
    const auto decoder = [](TStream*, int32_t, int32_t, bool, uint8_t*) {};
    DefGIF_LZWDECOMPFUNC = nullptr;
    DefGIF_LZWCOMPFUNC = nullptr;
    CVUpdateGIFStatus();
    EXPECT_EQ(CVFileFormatGetInfo(ioGIF)->ReadFunction, nullptr);
    EXPECT_EQ(CVFileFormatGetInfo(ioGIF)->WriteFunction, nullptr);
    DefGIF_LZWDECOMPFUNC = decoder;
    // The two hooks are judged separately: with a decoder alone the reader comes back and the
    // writer stays null.
    CVUpdateGIFStatus();
    EXPECT_EQ(CVFileFormatGetInfo(ioGIF)->ReadFunction, FindFormatDescriptor(ioGIF)->Read);
    EXPECT_NE(CVFileFormatGetInfo(ioGIF)->ReadFunction, nullptr);
    EXPECT_EQ(CVFileFormatGetInfo(ioGIF)->WriteFunction, nullptr);
    // Restore the entry as start-up left it.
    DefGIF_LZWDECOMPFUNC = savedDecoder;
    DefGIF_LZWCOMPFUNC = savedEncoder;
    CVUpdateGIFStatus();
    EXPECT_NE(CVFileFormatGetInfo(ioGIF)->WriteFunction, nullptr);
}

TEST(FormatRegistry, FileTypeTextNamesTheFormatAndWhatTheParametersSay)
{
    TIOParamsVals params(nullptr);
    // All cases share one parameters object, so each call first resets it to the defaults;
    // otherwise a field set for one format could carry over into the next. The format code and the
    // case's own change are applied after the reset.
    const auto text = [&params](TIOFileTypeCode code, auto&& adjust) {
        params.SetDefaultParams();
        params.FileType = code;
        adjust(params);
        return GetFileTypeStr(params);
    };
    const auto none = [](TIOParamsVals&) {};
    // The text is the full name, the first extension in brackets, then any detail: "TIFF Bitmap",
    // "(TIF)" and "LZW". Some values, such as an unknown compression or JPEG in RGB, add no
    // detail.
    EXPECT_EQ(text(ioTIFF, [](TIOParamsVals& p) { p.TIFF_Compression = ioTIFF_LZW; }), "TIFF Bitmap (TIF) LZW");
    EXPECT_EQ(text(ioTIFF, [](TIOParamsVals& p) { p.TIFF_Compression = ioTIFF_UNKNOWN; }), "TIFF Bitmap (TIF)");
    EXPECT_EQ(text(ioGIF, [](TIOParamsVals& p) { p.GIF_Interlaced = true; }), "CompuServe Bitmap (GIF) Interlaced");
    EXPECT_EQ(text(ioJPEG, [](TIOParamsVals& p) { p.JPEG_ColorSpace = ioJPEG_RGB; }), "JPEG Bitmap (JPG)");
    EXPECT_EQ(text(ioJPEG, [](TIOParamsVals& p) { p.JPEG_ColorSpace = ioJPEG_YCbCrK; }), "JPEG Bitmap (JPG) YCbCrK");
    EXPECT_EQ(text(ioPCX, [](TIOParamsVals& p) { p.PCX_Compression = ioPCX_UNCOMPRESSED; }),
              "PaintBrush (PCX) Uncompressed");
    EXPECT_EQ(text(ioBMP, [](TIOParamsVals& p) { p.BMP_Version = ioBMP_BMOS2V2; }), "Windows Bitmap (BMP) OS/2 v.2");
    EXPECT_EQ(text(ioTGA, [](TIOParamsVals& p) { p.TGA_Compressed = false; }), "Targa Bitmap (TGA) Uncompressed");
    EXPECT_EQ(text(ioJ2K, [](TIOParamsVals& p) { p.J2000_ColorSpace = ioJ2000_YCbCr; }),
              "JPEG2000 Code Stream (J2K) YCbCr");
    EXPECT_EQ(text(ioRAW, [](TIOParamsVals& p) { p.RAW_Camera = "Model 5"; }), "Camera RAW (CRW) (Model 5)");
    EXPECT_EQ(text(ioPSD, none), "Photoshop PSD (PSD)");
    // A code without a registry entry gives an empty text, not a placeholder.
    EXPECT_EQ(text(ioAVI, none), "");
    EXPECT_EQ(text(ioUnknown, none), "");
}

TEST(FormatRegistry, TheParametersFileTypeKeyReadsTheRegistrysText)
{
    // No load has run here, so the property's text comes from the fields as they stand when it is
    // asked for.
    TIOParamsVals params(nullptr);
    params.FileType = ioGIF;
    params.GIF_Interlaced = true;
    EXPECT_EQ(params.GetProperty("FILETYPESTR"), "CompuServe Bitmap (GIF) Interlaced");
}

TEST(IOUnit, StartUpSetsTheCodecSwitches)
{
    // Change what start-up resets, then start the library afresh.
    cvgEnableCMS = true;
    // The values set here differ from the ones expected after the restart, so a reset left out of
    // start-up shows up: 1 must turn back into 40101.
    cvgObjectsTIFFTag = 1;
    cvgUseRelativeStreams = true;
    cvgUseCMYKProfile = false;
    cvgColorReductionAlgorithm = 1;
    cvgColorReductionQuality = 50;
    cvgMaxImageEMFSize = 1;
    cvgTWainLogName = "scan.log";
    DefTEMPPATH = "/tmp/elsewhere";
    // Shutting down empties the registry, and the start-up below fills it again. The check between
    // them must not be an ASSERT, since returning there would leave later tests without any
    // registered format.
    CVFinalizeCorvane();
    EXPECT_EQ(CVFileFormatCount(), 0);
    CVInitializeCorvane();
    EXPECT_FALSE(cvgEnableCMS);
    EXPECT_EQ(cvgObjectsTIFFTag, 40101);
    EXPECT_FALSE(cvgUseRelativeStreams);
    EXPECT_TRUE(cvgUseCMYKProfile);
    EXPECT_EQ(cvgColorReductionAlgorithm, -1);
    EXPECT_EQ(cvgColorReductionQuality, -1);
    EXPECT_EQ(cvgMaxImageEMFSize, 8000);
    EXPECT_EQ(cvgTWainLogName, "");
    EXPECT_EQ(DefTEMPPATH, "");
    // Not changed above, so this checks only the value after start-up, not a reset.
    EXPECT_FALSE(gAVIFILEinit);
    // Exactly 24 again: the restart registered each built-in format once, and later tests find the
    // registry as they expect it.
    EXPECT_EQ(CVFileFormatCount(), 24);
}

} // namespace
} // namespace qm::test

// Key access to the I/O parameters: every key read and written through its text, the fallbacks, the palette
// entries, the linked keys and the normalisation of keys, all under a locale whose decimal separator is a comma.
#include "codecs/params/io_params.h"
#include "codecs/params/io_params_table.h"
#include "core/base/component_hooks.h"

#include "io_params_test_fields.h"

#include "platform/base/datetime.h"
#include "platform/base/streams.h"
#include "platform/base/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// GetProperty answers this for a key it does not know. An empty text is a different answer and
// belongs to known keys, as FILETYPESTR shows when no hook is set.
const std::string kInvalid = "INVALID PROPERTY";

// Every key, in the order they are compared.
const std::vector<std::string> kKeys = {
    "FILENAME",
    "FILETYPESTR",
    "FILETYPE",
    "BITSPERSAMPLE",
    "SAMPLESPERPIXEL",
    "WIDTH",
    "HEIGHT",
    "DPIX",
    "DPIY",
    "COLORMAPITEM",
    "COLORMAPCOUNT",
    "ISNATIVEPIXELFORMAT",
    "ENABLEADJUSTORIENTATION",
    "TIFF_COMPRESSION",
    "TIFF_IMAGEINDEX",
    "TIFF_SUBINDEX",
    "TIFF_IMAGECOUNT",
    "TIFF_JPEGQUALITY",
    "TIFF_ZIPCOMPRESSION",
    "TIFF_PHOTOMETINTEPRET",
    "TIFF_PLANARCONF",
    "TIFF_XPOS",
    "TIFF_YPOS",
    "TIFF_GETTILE",
    "TIFF_DOCUMENTNAME",
    "TIFF_IMAGEDESCRIPTION",
    "TIFF_PAGENAME",
    "TIFF_PAGENUMBER",
    "TIFF_PAGECOUNT",
    "TIFF_JPEGCOLORSPACE",
    "TIFF_FILLORDER",
    "TIFF_ORIENTATION",
    "TIFF_ENABLEADJUSTORIENTATION",
    "TIFF_BYTEORDER",
    "DCX_IMAGEINDEX",
    "GIF_VERSION",
    "GIF_IMAGEINDEX",
    "GIF_IMAGECOUNT",
    "GIF_XPOS",
    "GIF_YPOS",
    "GIF_DELAYTIME",
    "GIF_TRANSPARENT",
    "GIF_TRANSPCOLOR",
    "GIF_INTERLACED",
    "GIF_WINWIDTH",
    "GIF_WINHEIGHT",
    "GIF_BACKGROUND",
    "GIF_RATIO",
    "JPEG_COLORSPACE",
    "JPEG_QUALITY",
    "JPEG_DCTMETHOD",
    "JPEG_OPTIMALHUFFMAN",
    "JPEG_SMOOTH",
    "JPEG_PROGRESSIVE",
    "JPEG_SCALE_USED",
    "JPEG_SCALE",
    "JPEG_ENABLEADJUSTORIENTATION",
    "JPEG_GETEXIFTHUMBNAIL",
    "JPEG_WARNINGTOT",
    "JPEG_WARNINGCODE",
    "JPEG_ORIGINALWIDTH",
    "JPEG_ORIGINALHEIGHT",
    "ORIGINALWIDTH",
    "ORIGINALHEIGHT",
    "JPEG_CROMASUBSAMPLING",
    "PCX_VERSION",
    "PCX_COMPRESSION",
    "BMP_VERSION",
    "BMP_COMPRESSION",
    "BMP_HANDLETRANSPARENCY",
    "BMPRAW_CHANNELORDER",
    "BMPRAW_PLANES",
    "BMPRAW_ROWALIGN",
    "BMPRAW_HEADERSIZE",
    "ICO_IMAGEINDEX",
    "ICO_BACKGROUND",
    "CUR_IMAGEINDEX",
    "CUR_XHOTSPOT",
    "CUR_YHOTSPOT",
    "CUR_BACKGROUND",
    "PNG_INTERLACED",
    "PNG_BACKGROUND",
    "PNG_FILTER",
    "PNG_COMPRESSION",
    "PSD_LOADLAYERS",
    "PSD_REPLACELAYERS",
    "PSD_HASPREMULTIPLIEDALPHA",
    "TGA_XPOS",
    "TGA_YPOS",
    "TGA_COMPRESSED",
    "TGA_DESCRIPTOR",
    "TGA_AUTHOR",
    "TGA_DATE",
    "TGA_IMAGENAME",
    "TGA_BACKGROUND",
    "TGA_ASPECTRATIO",
    "TGA_GAMMA",
    "TGA_GRAYLEVEL",
    "J2000_COLORSPACE",
    "J2000_RATE",
    "J2000_SCALABLEBY",
    "PS_PAPERWIDTH",
    "PS_PAPERHEIGHT",
    "PS_COMPRESSION",
    "PS_TITLE",
    "PDF_PAPERWIDTH",
    "PDF_PAPERHEIGHT",
    "PDF_COMPRESSION",
    "PDF_TITLE",
    "PDF_AUTHOR",
    "PDF_SUBJECT",
    "PDF_KEYWORDS",
    "PDF_CREATOR",
    "PDF_PRODUCER",
    "EXIF_HASEXIF",
    "EXIF_IMAGEDESCRIPTION",
    "EXIF_MAKE",
    "EXIF_MODEL",
    "EXIF_ORIENTATION",
    "EXIF_XRESOLUTION",
    "EXIF_YRESOLUTION",
    "EXIF_RESOLUTIONUNIT",
    "EXIF_SOFTWARE",
    "EXIF_DATETIME",
    "EXIF_COPYRIGHT",
    "EXIF_EXPOSURETIME",
    "EXIF_FNUMBER",
    "EXIF_EXPOSUREPROGRAM",
    "EXIF_EXIFVERSION",
    "EXIF_DATETIMEORIGINAL",
    "EXIF_DATETIMEDIGITIZED",
    "EXIF_COMPRESSEDBITSPERPIXEL",
    "EXIF_SHUTTERSPEEDVALUE",
    "EXIF_APERTUREVALUE",
    "EXIF_BRIGHTNESSVALUE",
    "EXIF_EXPOSUREBIASVALUE",
    "EXIF_MAXAPERTUREVALUE",
    "EXIF_SUBJECTDISTANCE",
    "EXIF_METERINGMODE",
    "EXIF_LIGHTSOURCE",
    "EXIF_FLASH",
    "EXIF_FOCALLENGTH",
    "EXIF_SUBSECTIME",
    "EXIF_SUBSECTIMEORIGINAL",
    "EXIF_SUBSECTIMEDIGITIZED",
    "EXIF_FLASHPIXVERSION",
    "EXIF_COLORSPACE",
    "EXIF_EXIFIMAGEWIDTH",
    "EXIF_EXIFIMAGEHEIGHT",
    "EXIF_RELATEDSOUNDFILE",
    "EXIF_FOCALPLANEXRESOLUTION",
    "EXIF_FOCALPLANEYRESOLUTION",
    "EXIF_FOCALPLANERESOLUTIONUNIT",
    "EXIF_EXPOSUREINDEX",
    "EXIF_SENSINGMETHOD",
    "EXIF_FILESOURCE",
    "EXIF_SCENETYPE",
    "EXIF_USERCOMMENT",
    "EXIF_USERCOMMENTCODE",
    "EXIF_EXPOSUREMODE",
    "EXIF_WHITEBALANCE",
    "EXIF_DIGITALZOOMRATIO",
    "EXIF_FOCALLENGTHIN35MMFILM",
    "EXIF_SCENECAPTURETYPE",
    "EXIF_GAINCONTROL",
    "EXIF_CONTRAST",
    "EXIF_SATURATION",
    "EXIF_SHARPNESS",
    "EXIF_SUBJECTDISTANCERANGE",
    "EXIF_IMAGEUNIQUEID",
    "EXIF_ARTIST",
    "EXIF_XPRATING",
    "EXIF_XPTITLE",
    "EXIF_XPCOMMENT",
    "EXIF_XPAUTHOR",
    "EXIF_XPKEYWORDS",
    "EXIF_XPSUBJECT",
    "EXIF_GPSVERSIONID",
    "EXIF_GPSLATITUDEREF",
    "EXIF_GPSLATITUDEDEGREES",
    "EXIF_GPSLATITUDEMINUTES",
    "EXIF_GPSLATITUDESECONDS",
    "EXIF_GPSLONGITUDEREF",
    "EXIF_GPSLONGITUDEDEGREES",
    "EXIF_GPSLONGITUDEMINUTES",
    "EXIF_GPSLONGITUDESECONDS",
    "EXIF_GPSALTITUDEREF",
    "EXIF_GPSALTITUDE",
    "EXIF_GPSTIMESTAMPHOUR",
    "EXIF_GPSTIMESTAMPMINUTE",
    "EXIF_GPSTIMESTAMPSECOND",
    "EXIF_GPSSATELLITES",
    "EXIF_GPSSTATUS",
    "EXIF_GPSMEASUREMODE",
    "EXIF_GPSDOP",
    "EXIF_GPSSPEEDREF",
    "EXIF_GPSSPEED",
    "EXIF_GPSTRACKREF",
    "EXIF_GPSTRACK",
    "EXIF_GPSIMGDIRECTIONREF",
    "EXIF_GPSIMGDIRECTION",
    "EXIF_GPSMAPDATUM",
    "EXIF_GPSDESTLATITUDEREF",
    "EXIF_GPSDESTLATITUDEDEGREES",
    "EXIF_GPSDESTLATITUDEMINUTES",
    "EXIF_GPSDESTLATITUDESECONDS",
    "EXIF_GPSDESTLONGITUDEREF",
    "EXIF_GPSDESTLONGITUDEDEGREES",
    "EXIF_GPSDESTLONGITUDEMINUTES",
    "EXIF_GPSDESTLONGITUDESECONDS",
    "EXIF_GPSDESTBEARINGREF",
    "EXIF_GPSDESTBEARING",
    "EXIF_GPSDESTDISTANCEREF",
    "EXIF_GPSDESTDISTANCE",
    "EXIF_GPSDATESTAMP",
    "RAW_HALFSIZE",
    "RAW_GAMMA",
    "RAW_BRIGHT",
    "RAW_REDSCALE",
    "RAW_BLUESCALE",
    "RAW_QUICKINTERPOLATE",
    "RAW_USEAUTOWB",
    "RAW_USECAMERAWB",
    "RAW_FOURCOLORRGB",
    "RAW_CAMERA",
    "RAW_GETEXIFTHUMBNAIL",
    "RAW_AUTOADJUSTCOLORS",
    "RAW_EXTRAPARAMS",
    "MEDIAFILE_FRAMECOUNT",
    "MEDIAFILE_FRAMEDELAYTIME",
    "IMAGEINDEX",
    "IMAGECOUNT",
    "GETTHUMBNAIL",
    "XMP_INFO",
};

// Keys whose SetProperty does nothing.
const std::set<std::string> kNotWritten = {"FILENAME",
                                           "FILETYPESTR",
                                           "FILETYPE",
                                           "COLORMAPCOUNT",
                                           "TIFF_IMAGECOUNT",
                                           "GIF_IMAGECOUNT",
                                           "PSD_HASPREMULTIPLIEDALPHA"};

// Every test here runs with "," as the decimal separator, which key texts must not follow.
class IOParamsKeys : public ::testing::Test
{
protected:
    // FormatSettings is global, so the old value is saved before the separators are changed. Code
    // that formatted a number with these settings would give "2,2" where the tests expect "2.2".
    void SetUp() override
    {
        FSaved = FormatSettings;
        FormatSettings.DecimalSeparator = ',';
        FormatSettings.ThousandSeparator = '.';
    }
    // GoogleTest calls this after a failed assertion in the test body as well, so the comma does
    // not leak into tests that run later in the same process.
    void TearDown() override { FormatSettings = FSaved; }

private:
    TFormatSettings FSaved;
};

// Every field away from its default, and a palette of four entries.
void FillDonor(TIOParamsVals& p)
{
    // This runs before the explicit assignments so that their values win wherever a setter below
    // writes a field that the walk has also changed.
    for (const TField& f : PlainFields())
        f.Change(p);
    p.FileName = "pict\xC3\xA9.tif";
    p.FileType = 3;
    p.Width = 320;
    p.Height = 200;
    // The two resolutions are linked to DPIX and DPIY, so these calls serve four keys. The
    // fractions also make the EXIF texts depend on the decimal separator.
    p.SetEXIF_XResolution(150.5);
    p.SetEXIF_YResolution(75.25);
    p.JPEG_WarningTot = 2;
    p.JPEG_WarningCode = 5;
    p.MEDIAFILE_FrameCount = 11;
    p.MEDIAFILE_FrameDelayTime = 40;
    p.SetImageIndex(3);
    p.SetImageCount(9);
    p.SetGetThumbnail(true);
    p.SetEnableAdjustOrientation(true);
    p.SetTIFF_Orientation(6);
    // A whole day is used because the key's text has only day, month and year; a time of day could
    // not come back from it.
    p.TGA_Date = EncodeDate(2021, 3, 14);
    // The entries give COLORMAPCOUNT a text other than a fresh object's and let COLORMAPITEM,
    // which means entry 0, be read at all.
    p.ColorMap = {TRGB{0, 0, 0}, TRGB{1, 2, 3}, TRGB{4, 5, 6}, TRGB{7, 8, 9}};
}

// Takes a snapshot of what the stream carries, so that two states can be compared in one step. The
// bytes are copied out because the stream and its memory end with this function.
std::vector<uint8_t> Stream(TIOParamsVals& p)
{
    TMemoryStream s;
    p.SaveToStream(&s);
    const auto* b = static_cast<const uint8_t*>(s.GetMemory());
    return std::vector<uint8_t>(b, b + s.GetSize());
}

// Checks both directions: GetProperty must know each listed key, and a key found in the table must
// be in the list. A key added to the table therefore fails here until kKeys has it.
TEST_F(IOParamsKeys, EveryKeyIsKnownAndTheTableHasNoOthers)
{
    // The fixed number catches a line lost from or added to the list, which the loops below could
    // miss. It has to change together with kKeys.
    ASSERT_EQ(kKeys.size(), 234u);
    TIOParamsVals p(nullptr);
    // A filled object is needed because COLORMAPITEM answers with the invalid text when its entry
    // lies outside the palette.
    FillDonor(p);
    for (const std::string& key : kKeys)
        EXPECT_NE(p.GetProperty(key), kInvalid) << key;
    // Table entries without a key are passed over. Names are raised to upper case first, since the
    // list is written that way and std::find compares exactly.
    for (const qm::TParamField& f : qm::IOParamsFields()) {
        if (f.HasKey()) {
            EXPECT_NE(std::find(kKeys.begin(), kKeys.end(), UpperCase(f.Name)), kKeys.end()) << f.Name;
        }
    }
}

// Each key's text from an object whose fields all differ from the defaults, written into a fresh object, reads
// back the same; the keys that are not written leave the fresh value.
TEST_F(IOParamsKeys, EveryKeyCarriesItsValueThroughItsText)
{
    TIOParamsVals donor(nullptr);
    FillDonor(donor);
    for (const std::string& key : kKeys) {
        // A fresh object has no palette entry to write into, and the FILETYPESTR text comes from a
        // hook instead of a stored value; both keys have tests of their own below.
        if (key == "COLORMAPITEM" || key == "FILETYPESTR")
            continue;
        // A new object for each key keeps linked setters from carrying a value over from the key
        // tested before.
        TIOParamsVals p(nullptr);
        const std::string before = p.GetProperty(key);
        const std::string text = donor.GetProperty(key);
        // If both texts were equal, the check below would pass even when SetProperty did nothing.
        // A failure here usually means that FillDonor needs a value for a new key.
        ASSERT_NE(before, text) << key << ": the donor must differ";
        p.SetProperty(key, text);
        // Keys in kNotWritten must ignore the donor's text without an error and read as they did
        // before the call.
        EXPECT_EQ(p.GetProperty(key), kNotWritten.count(key) > 0 ? before : text) << key;
    }
}

TEST_F(IOParamsKeys, TextsThatAreNotNumbersWriteTheKeysFallback)
{
    struct Case
    {
        const char* Key;
        const char* Value;
        const char* Expected;
    };
    // The fallback belongs to the key and not to the type: an empty text gives 8 for
    // SAMPLESPERPIXEL, 595 for PS_PAPERWIDTH and -1 for EXIF_XPRATING. The last two rows hold
    // valid numbers. In the final one 257 is 256 + 1, so the low byte leaves 1.
    const Case cases[] = {
        {"DPIX", "abc", "1"},
        {"DPIY", "", "1"},
        {"SAMPLESPERPIXEL", "", "8"},
        {"BITSPERSAMPLE", "x", "8"},
        {"WIDTH", "-", "1"},
        {"HEIGHT", "1.5", "1"},
        {"TIFF_GETTILE", "?", "-1"},
        {"TIFF_ORIENTATION", "up", "1"},
        {"TIFF_FILLORDER", "", "1"},
        {"TIFF_BYTEORDER", "", "1"},
        {"JPEG_CROMASUBSAMPLING", "", "1"},
        {"PNG_COMPRESSION", "max", "1"},
        {"BMPRAW_ROWALIGN", "", "8"},
        {"PS_PAPERWIDTH", "A4", "595"},
        {"PDF_PAPERWIDTH", "", "595"},
        {"PS_PAPERHEIGHT", "", "842"},
        {"PDF_PAPERHEIGHT", "", "842"},
        {"EXIF_XPRATING", "", "-1"},
        {"JPEG_QUALITY", "best", "0"},
        {"TGA_GAMMA", "bright", "0"},
        {"JPEG_QUALITY", "9\t5", "95"},   // control characters leave the value too
        {"TIFF_COMPRESSION", "257", "1"}, // an enumeration keeps the low byte
    };
    for (const Case& c : cases) {
        TIOParamsVals p(nullptr);
        p.SetProperty(c.Key, c.Value);
        // The fallback really is written, and the old value is not kept. TGA_GAMMA shows it: a
        // fresh object reads 2.2, but after "bright" the key reads 0.
        EXPECT_EQ(p.GetProperty(c.Key), c.Expected) << c.Key << " = \"" << c.Value << "\"";
    }
}

TEST_F(IOParamsKeys, ValuesAreWrittenAndReadInTheirOwnForms)
{
    TIOParamsVals p(nullptr);
    EXPECT_EQ(p.GetProperty("TGA_GAMMA"), "2.2") << "a point, whatever the locale";
    // Input takes either separator but output has only the point, so "0,45" goes in and "0.45"
    // comes out.
    p.SetProperty("RAW_GAMMA", "0,45");
    EXPECT_EQ(p.GetProperty("RAW_GAMMA"), "0.45") << "a comma is read as well";
    EXPECT_EQ(p.GetProperty("GIF_BACKGROUND"), "0,0,0");
    EXPECT_EQ(p.GetProperty("ICO_BACKGROUND"), "255,255,255");
    // Colour texts run red, green, blue. The first and last numbers differ, so a swap of the two
    // channels would show in the checks below.
    p.SetProperty("PNG_BACKGROUND", "10,20,30");
    EXPECT_EQ(p.PNG_Background.r, 10);
    EXPECT_EQ(p.PNG_Background.b, 30);

    for (const char* yes : {"1", "TRUE", "true", "T", "t"}) {
        // The flag is cleared before each spelling; otherwise a text that was not accepted would
        // pass on the 1 left by the one before it.
        p.SetProperty("GIF_TRANSPARENT", "0");
        p.SetProperty("GIF_TRANSPARENT", yes);
        EXPECT_EQ(p.GetProperty("GIF_TRANSPARENT"), "1") << yes;
    }
    // The loop left the flag at 1, so reading 0 afterwards shows that an unknown word is written
    // as false and is not skipped.
    p.SetProperty("GIF_TRANSPARENT", "yes");
    EXPECT_EQ(p.GetProperty("GIF_TRANSPARENT"), "0");

    p.SetProperty("TGA_DATE", "14/03/2021");
    EXPECT_EQ(p.TGA_Date, EncodeDate(2021, 3, 14));
    EXPECT_EQ(p.GetProperty("TGA_DATE"), "14/03/2021");
    // This text has the right shape but names a day that February does not have, while the next
    // one has no date shape at all. Unlike the number keys, a date key has no fallback and keeps
    // its old value.
    p.SetProperty("TGA_DATE", "31/02/2021");
    p.SetProperty("TGA_DATE", "yesterday");
    EXPECT_EQ(p.TGA_Date, EncodeDate(2021, 3, 14)) << "a text that is no date leaves the date";

    // Key texts are UTF-8, and the field is converted on the way in and out: C3 A9 becomes the
    // single byte E9, and E2 82 AC becomes 80. Code that reads the field directly must expect the
    // 8-bit form.
    p.SetProperty("PDF_TITLE", "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(p.PDF_Title, "Caf\xE9 \x80") << "8-bit fields hold Windows-1252";
    EXPECT_EQ(p.GetProperty("PDF_TITLE"), "Caf\xC3\xA9 \xE2\x82\xAC");
    // This character has no place in Windows-1252, so it would be lost if the key took the 8-bit
    // path. Its three UTF-8 bytes become one 16-bit unit.
    p.SetProperty("EXIF_XPTITLE", "\xE6\x97\xA5");
    EXPECT_EQ(p.EXIF_XPTitle, u"\u65E5") << "wide fields keep every character";
    p.SetProperty("XMP_INFO", "<x:xmpmeta>\xE6\x97\xA5</x:xmpmeta>");
    EXPECT_EQ(p.XMP_Info, "<x:xmpmeta>\xE6\x97\xA5</x:xmpmeta>") << "the XMP packet is UTF-8 text";
}

TEST_F(IOParamsKeys, KeysLoseControlCharactersAndCaseButNotSpaces)
{
    TIOParamsVals p(nullptr);
    p.TIFF_Compression = ioTIFF_LZW;
    // Dropping the tab, carriage return and line feed and raising the case leaves
    // TIFF_COMPRESSION. The answer is the ordinal of ioTIFF_LZW as a number, not its name.
    EXPECT_EQ(p.GetProperty("tiff_\tcompres\r\nsion"), "5");
    // The trailing space stays part of the key, so this is an unknown name.
    EXPECT_EQ(p.GetProperty("TIFF_COMPRESSION "), kInvalid);
    EXPECT_EQ(p.GetProperty("NO_SUCH_KEY"), kInvalid);

    // Comparing whole streams also catches a side effect on some other field. Fields that the
    // stream does not carry, such as the EXIF ones, are outside this comparison.
    const std::vector<uint8_t> before = Stream(p);
    p.SetProperty("NO_SUCH_KEY", "5");
    p.SetProperty("FILENAME", "x.png");
    // The palette of this object is empty, so a write that took effect would change the count in
    // the stream.
    p.SetProperty("COLORMAPCOUNT", "5");
    p.SetProperty("PSD_HASPREMULTIPLIEDALPHA", "1");
    EXPECT_EQ(Stream(p), before) << "unknown and read-only keys change nothing";
}

TEST_F(IOParamsKeys, LinkedKeysGoThroughTheirSetters)
{
    TIOParamsVals p(nullptr);
    // One write through a format's own key has to reach the general index and the index of each
    // other format in the list.
    p.SetProperty("GIF_IMAGEINDEX", "2");
    for (const char* key :
         {"IMAGEINDEX", "TIFF_IMAGEINDEX", "DCX_IMAGEINDEX", "GIF_IMAGEINDEX", "ICO_IMAGEINDEX", "CUR_IMAGEINDEX"})
        EXPECT_EQ(p.GetProperty(key), "2") << key;

    // Key written, its text, a key the setter keeps in step, what that one reads.
    const char* const linked[][4] = {
        {"IMAGECOUNT", "4", "GIF_IMAGECOUNT", "4"},         {"TIFF_ORIENTATION", "8", "EXIF_ORIENTATION", "8"},
        {"DPIX", "200", "EXIF_XRESOLUTION", "200"},         {"EXIF_YRESOLUTION", "72.5", "DPIY", "72"},
        {"GETTHUMBNAIL", "1", "RAW_GETEXIFTHUMBNAIL", "1"}, {"JPEG_ORIGINALWIDTH", "640", "ORIGINALWIDTH", "640"},
    };
    // The rows share one object, so each starts from what the earlier ones left. DPIY holds whole
    // numbers and reads 72 after 72.5; this row does not tell cutting off the fraction from
    // rounding a half to the even number.
    for (const auto& c : linked) {
        p.SetProperty(c[0], c[1]);
        EXPECT_EQ(p.GetProperty(c[2]), c[3]) << c[0];
    }
}

TEST_F(IOParamsKeys, PaletteEntriesAreReachedOnlyInsideThePalette)
{
    TIOParamsVals p(nullptr);
    // TRGB is filled in the order blue, green, red, while the text runs red, green, blue. Entry 3,
    // given as {30, 20, 10}, therefore reads "10,20,30".
    p.ColorMap = {TRGB{0, 0, 0}, TRGB{0, 0, 0}, TRGB{0, 0, 0}, TRGB{30, 20, 10}};
    EXPECT_EQ(p.GetProperty("COLORMAPITEM3"), "10,20,30");
    EXPECT_EQ(p.GetProperty("COLORMAPITEM"), "0,0,0") << "no number is entry 0";
    // Four entries make 0 to 3 the valid numbers, so 4 is the first one past the end. The
    // lower-case key also shows that case is ignored when a number follows.
    EXPECT_EQ(p.GetProperty("colormapitem4"), kInvalid);
    EXPECT_EQ(p.GetProperty("COLORMAPITEM-1"), kInvalid);

    p.SetProperty("COLORMAPITEM1", "1,2,3");
    // The text "1,2,3" sets red to 1 and blue to 3, which is {3, 2, 1} in the order of the
    // structure.
    EXPECT_TRUE(Same(p.ColorMap[1], TRGB{3, 2, 1}));
    // A short text must not change the entry in part: red would become 7 and green 8 if numbers
    // were stored as they were read.
    p.SetProperty("COLORMAPITEM1", "7,8");
    EXPECT_TRUE(Same(p.ColorMap[1], TRGB{3, 2, 1})) << "fewer than three numbers leave the entry";
    p.SetProperty("COLORMAPITEM4", "1,2,3");
    // The write must not make the palette grow either, so the count is still 4.
    EXPECT_EQ(p.GetColorMapCount(), 4) << "an entry outside the palette is not written";
}

// Stands in for the registry and builds its text from the object it is handed, so the test also
// sees that the right parameters reach the hook.
std::string TestFileTypeText(const TIOParamsVals& Params)
{
    return "type " + IntToStr(Params.FileType);
}

TEST_F(IOParamsKeys, FileTypeTextComesFromTheRegistryHook)
{
    TIOParamsVals p(nullptr);
    p.FileType = 4;
    // The hook is shared by the whole process, so the old one is kept and put back at the end. The
    // checks between are EXPECT and not ASSERT, since an ASSERT that failed would return before
    // the hook was restored.
    const TCVFileTypeStrFunc saved = qm::ComponentHooks().FileTypeStr;
    qm::SetComponentHook(&qm::TComponentHooks::FileTypeStr, nullptr);
    // Without a hook the key is still known; it answers with an empty text and not with the
    // invalid one.
    EXPECT_EQ(p.GetProperty("FILETYPESTR"), "");
    // The hook is looked up at each read, so the same object answers differently once it is set.
    qm::SetComponentHook(&qm::TComponentHooks::FileTypeStr, &TestFileTypeText);
    EXPECT_EQ(p.GetProperty("FILETYPESTR"), "type 4");
    qm::SetComponentHook(&qm::TComponentHooks::FileTypeStr, saved);
}

} // namespace
} // namespace qm::test

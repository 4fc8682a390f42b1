// What the TIFF reader takes from a page besides its pixels: the EXIF-named fields of the page, the Exif and GPS
// directories, the maker note, SubIFDs and the IPTC, XMP and annotation blocks; over built files in both byte
// orders, standing at the start of their stream or behind other data, and over files exiftool wrote.
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/bitmap/mask.h"
#include "tests/codecs/pnm/pnm_test_support.h"
#include "tiff_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace qm::test {
namespace {

enum : uint16_t
{
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kUndefined = 7
};

// Reads the parameters of Page from File standing Prefix bytes into its stream (offsets count from there).
std::unique_ptr<TCodecCall> ReadParams(const TBytes& File, size_t Prefix = 0, int32_t SubIndex = -1)
{
    auto call = std::make_unique<TCodecCall>();
    call->Params.TIFF_SubIndex = SubIndex;
    TBytes bytes(Prefix, 0xA5);
    bytes.insert(bytes.end(), File.begin(), File.end());
    TCVMemStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(static_cast<int64_t>(Prefix));
    TCVBitmap bitmap;
    std::unique_ptr<TCVMask> mask;
    int32_t pages = 0;
    TIFFReadStream(&bitmap, &stream, pages, &call->Params, call->Progress, true, mask, true, true, false);
    return call;
}

TTiffEntry Bytes(uint16_t Tag, uint16_t Type, const std::string& Text)
{
    TTiffEntry e = Entry(Tag, Type, {});
    for (const char c : Text)
        e.Values.push_back(static_cast<uint8_t>(c));
    return e;
}

TTiffDirectory Page(std::vector<TTiffEntry> More)
{
    TTiffDirectory d = {Entry(256, kShort, {4}), Entry(257, kShort, {2}), Entry(258, kShort, {8}),
                        Entry(262, kShort, {1})};
    d.insert(d.end(), More.begin(), More.end());
    return d;
}

// A page with an Exif and a GPS directory.
TBytes ExifFile(bool Little)
{
    const TTiffDirectory page = Page({
        Ascii(271, "HP"), // short enough to sit in the entry
        Ascii(272, "Model Nine"),
        Bytes(40091, kByte, std::string("H\0i\0\0\0", 6)),
        Entry(318, kRational, {3127, 10000, 329, 1000}),
        Entry(531, kShort, {2}),
        Entry(18246, kShort, {3}),
        Pointer(34665, {1}),
        Pointer(34853, {2}),
    });
    const TTiffDirectory exif = {
        Entry(33434, kRational, {1, 250}),
        Entry(33437, kRational, {56, 10}),
        Entry(34855, kShort, {200, 400}),
        Bytes(36864, kUndefined, "0230"),
        Ascii(36867, "2024:05:06 07:08:09"),
        Ascii(37521, "42"),
        Entry(37385, kShort, {16}),
        Entry(40962, kLong, {640}),
        Entry(41728, kUndefined, {3}),
        Entry(41986, kShort, {1}),
        Bytes(37510, kUndefined, std::string("ASCII\0\0\0hello", 13)),
        Entry(41988, kRational, {2, 1}),
    };
    const TTiffDirectory gps = {
        Entry(0, kByte, {2, 3, 0, 0}),
        Ascii(1, "N"),
        Entry(2, kRational, {48, 1, 51, 1, 3024, 100}),
        Entry(5, kByte, {1}),
        Entry(6, kRational, {355, 10}),
        Entry(7, kRational, {7, 1, 8, 1, 9, 1}),
        Ascii(18, "WGS-84"),
        Ascii(29, "2024:05:06"),
    };
    return TTiffBuilder(Little).Build({page, exif, gps});
}

// The Exif and GPS directories are found from the page's own start, so a page behind other data in its stream
// (as a camera file carries one) reads the same fields as a file of its own, in either byte order.
TEST(TiffMetadata, ExifAndGpsFieldsInBothByteOrdersAtAnyStreamPosition)
{
    for (const bool little : {true, false})
        for (const size_t prefix : {size_t{0}, size_t{37}}) {
            SCOPED_TRACE(std::string(little ? "II" : "MM") + " behind " + std::to_string(prefix) + " bytes");
            const auto call = ReadParams(ExifFile(little), prefix);
            const TIOParamsVals& p = call->Params;
            ASSERT_FALSE(call->Aborting);
            EXPECT_EQ(p.EXIF_Make, "HP");
            EXPECT_EQ(p.EXIF_Model, "Model Nine");
            EXPECT_EQ(p.EXIF_XPTitle, u"Hi");
            EXPECT_EQ(p.EXIF_XPComment, u"");
            EXPECT_DOUBLE_EQ(p.GetEXIF_WhitePoint(1), 0.329);
            EXPECT_EQ(p.EXIF_YCbCrPositioning, 2);
            EXPECT_EQ(p.EXIF_XPRating, 3);
            EXPECT_TRUE(p.EXIF_HasEXIF);
            EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime, 0.004);
            EXPECT_DOUBLE_EQ(p.EXIF_FNumber, 5.6);
            EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(0), 200);
            EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(1), 400);
            EXPECT_EQ(p.EXIF_ExifVersion, "0230");
            EXPECT_EQ(p.EXIF_DateTimeOriginal, "2024:05:06 07:08:09");
            EXPECT_EQ(p.EXIF_SubsecTimeOriginal, "42");
            EXPECT_EQ(p.EXIF_Flash, 16);
            EXPECT_EQ(p.EXIF_ExifImageWidth, 640);
            EXPECT_EQ(p.EXIF_FileSource, 3);
            EXPECT_EQ(p.EXIF_ExposureMode, 1);
            EXPECT_EQ(p.EXIF_WhiteBalance, -1); // a missing field keeps its unset value
            EXPECT_EQ(p.EXIF_UserCommentCode, std::string("ASCII\0\0\0", 8));
            EXPECT_EQ(p.EXIF_UserComment, "hello");
            EXPECT_DOUBLE_EQ(p.EXIF_DigitalZoomRatio, 2.0);
            EXPECT_EQ(p.EXIF_GPSVersionID, "2.3.0.0");
            EXPECT_EQ(p.EXIF_GPSLatitudeRef, "N");
            EXPECT_DOUBLE_EQ(p.EXIF_GPSLatitudeDegrees, 48);
            EXPECT_DOUBLE_EQ(p.EXIF_GPSLatitudeMinutes, 51);
            EXPECT_DOUBLE_EQ(p.EXIF_GPSLatitudeSeconds, 30.24);
            EXPECT_EQ(p.EXIF_GPSAltitudeRef, "1");
            EXPECT_DOUBLE_EQ(p.EXIF_GPSAltitude, 35.5);
            EXPECT_DOUBLE_EQ(p.EXIF_GPSTimeStampSecond, 9);
            EXPECT_EQ(p.EXIF_GPSMapDatum, "WGS-84");
            EXPECT_EQ(p.EXIF_GPSDateStamp, "2024:05:06");
            EXPECT_EQ(p.EXIF_GPSLongitudeRef, "");
        }
}

TEST(TiffMetadata, APageWithoutExifLeavesTheExifFlagAndReadsZeros)
{
    const auto call = ReadParams(TTiffBuilder(true).Build({Page({})}));
    EXPECT_FALSE(call->Params.EXIF_HasEXIF);
    EXPECT_EQ(call->Params.EXIF_XPRating, -1);
    EXPECT_EQ(call->Params.EXIF_Flash, 0);
    EXPECT_EQ(call->Params.EXIF_GPSVersionID, "");
    EXPECT_EQ(call->Params.EXIF_GPSAltitudeRef, "0");
}

// Fields whose unset value is -1 keep it when their tag is missing, with or without an Exif directory, so that a
// resave does not write a 0 the file never had; a tag present gives its value.
TEST(TiffMetadata, FieldsUnsetAtMinusOneStaySoWithoutTheirTag)
{
    using TFields = TIOParamsEXIFFields;
    const struct
    {
        const char* Name;
        int32_t TFields::*Field;
        uint16_t Tag;
        int32_t InExifFile; // ExifFile holds ExposureMode 1 and none of the others
    } integers[] = {{"ExposureMode", &TFields::EXIF_ExposureMode, 41986, 1},
                    {"WhiteBalance", &TFields::EXIF_WhiteBalance, 41987, -1},
                    {"FocalLengthIn35mmFilm", &TFields::EXIF_FocalLengthIn35mmFilm, 41989, -1},
                    {"SceneCaptureType", &TFields::EXIF_SceneCaptureType, 41990, -1},
                    {"GainControl", &TFields::EXIF_GainControl, 41991, -1},
                    {"Contrast", &TFields::EXIF_Contrast, 41992, -1},
                    {"Saturation", &TFields::EXIF_Saturation, 41993, -1},
                    {"Sharpness", &TFields::EXIF_Sharpness, 41994, -1},
                    {"SubjectDistanceRange", &TFields::EXIF_SubjectDistanceRange, 41996, -1}};
    const auto bare = ReadParams(TTiffBuilder(true).Build({Page({})}));
    const auto exif = ReadParams(ExifFile(true));
    ASSERT_TRUE(exif->Params.EXIF_HasEXIF);
    for (const auto& f : integers) {
        EXPECT_EQ(bare->Params.*f.Field, -1) << f.Name;
        EXPECT_EQ(exif->Params.*f.Field, f.InExifFile) << f.Name;
    }
    EXPECT_EQ(bare->Params.EXIF_DigitalZoomRatio, -1.0);
    EXPECT_EQ(exif->Params.EXIF_DigitalZoomRatio, 2.0);

    // A resave of the Exif page writes the one that was there and none of the others.
    TCVBitmap picture(4, 2, cv24RGB);
    TMemoryStream saved;
    TIFFWriteStream(&saved, false, &picture, exif->Params, exif->Progress);
    const TBytes file(saved.GetMemory(), saved.GetMemory() + saved.GetSize());
    const auto again = ReadParams(file);
    for (const auto& f : integers)
        EXPECT_EQ(again->Params.*f.Field, f.InExifFile) << f.Name;
}

// A page whose Exif directory holds Note as its maker note.
TBytes MakerNoteFile(bool Little, std::vector<TTiffEntry> Note)
{
    const TTiffDirectory page = Page({Pointer(34665, {1})});
    TTiffEntry note = Pointer(37500, {2}, kUndefined);
    note.CountIsSize = true;
    return TTiffBuilder(Little).Build({page, {note}, Note});
}

// Inline SHORTs (one of them 0) and values kept elsewhere: LONGs, a RATIONAL, text, SHORTs.
std::vector<TTiffEntry> SixEntries()
{
    return {Entry(1, kShort, {7}),   Entry(2, kLong, {10, 20, 30}), Entry(3, kRational, {1, 3}),
            Ascii(4, "Quill maker"), Entry(5, kShort, {0}),         Entry(6, kShort, {1, 2, 3})};
}

TEST(TiffMetadata, TheMakerNoteBecomesALittleEndianDirectoryInBothByteOrders)
{
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "II" : "MM");
        // Behind other data: the note's offsets count from the page's start too.
        const auto call = ReadParams(MakerNoteFile(little, SixEntries()), 11);
        const TCVTagsHandler& note = call->Params.EXIF_MakerNote;
        EXPECT_EQ(note.GetInteger(1), 7);
        EXPECT_EQ(note.TagLength(2), 3);
        EXPECT_EQ(note.GetIntegerIndexed(2, 2), 30);
        std::vector<int32_t> longs;
        EXPECT_EQ(note.GetIntegerArray(2, longs), 3);
        EXPECT_EQ(longs, (std::vector<int32_t>{10, 20, 30}));
        EXPECT_DOUBLE_EQ(note.GetRational(3), 1.0 / 3);
        EXPECT_EQ(note.GetString(4), "Quill maker");
        EXPECT_TRUE(note.TagExists(5));
        EXPECT_EQ(note.GetInteger(5), 0);
        EXPECT_EQ(note.GetIntegerIndexed(6, 2), 3);
        ASSERT_GT(note.GetData()->GetSize(), 0);
        EXPECT_EQ(note.GetData()->GetMemory()[0], 6);
    }
}

TEST(TiffMetadata, MakerNoteValuesOutsideTheFileAreLeftOut)
{
    std::vector<TTiffEntry> entries = SixEntries();
    TBytes file = MakerNoteFile(true, entries);
    // Point entry 2's values far past the end: the entry is dropped, the others stay, the count stays 6.
    const uint8_t table[] = {2, 0, 4, 0, 3, 0, 0, 0};
    const auto at = std::search(file.begin(), file.end(), std::begin(table), std::end(table));
    ASSERT_NE(at, file.end());
    at[8] = 0xF0;
    at[9] = 0xFF;
    const auto call = ReadParams(file);
    const TCVTagsHandler& note = call->Params.EXIF_MakerNote;
    EXPECT_FALSE(note.TagExists(2));
    EXPECT_EQ(note.GetInteger(1), 7);
    EXPECT_EQ(note.GetString(4), "Quill maker");
    ASSERT_GT(note.GetData()->GetSize(), 0);
    EXPECT_EQ(note.GetData()->GetMemory()[0], 6);
}

TEST(TiffMetadata, MakerNotesThatAreNoDirectoryLeaveTheHolderEmpty)
{
    const std::vector<std::pair<const char*, std::vector<TTiffEntry>>> cases = {
        {"a type past 12", {Entry(1, kShort, {7}), Entry(2, 13, {5})}},
        {"more than 256 entries", std::vector<TTiffEntry>(257, Entry(1, kShort, {7}))},
    };
    for (const auto& [what, entries] : cases) {
        SCOPED_TRACE(what);
        const auto call = ReadParams(MakerNoteFile(true, entries));
        EXPECT_EQ(call->Params.EXIF_MakerNote.GetData()->GetSize(), 0);
        EXPECT_FALSE(call->Params.EXIF_MakerNote.TagExists(1));
    }
    // A count that promises more entries than the note holds.
    TBytes file = MakerNoteFile(true, {Entry(1, kShort, {7})});
    const uint8_t table[] = {1, 0, 1, 0, 3, 0, 1, 0};
    const auto at = std::search(file.begin(), file.end(), std::begin(table), std::end(table));
    ASSERT_NE(at, file.end());
    at[0] = 40;
    EXPECT_EQ(ReadParams(file)->Params.EXIF_MakerNote.GetData()->GetSize(), 0);
}

// A page that names smaller versions of itself in SubIFDs reads the one TIFF_SubIndex names in its place.
TEST(TiffMetadata, SubIndexReadsThatSubDirectoryInPlaceOfThePage)
{
    for (const uint16_t type : std::initializer_list<uint16_t>{kLong, 13}) {
        const TTiffDirectory page = Page({Pointer(330, {1, 2}, type)});
        const TTiffDirectory small = {Entry(256, kShort, {2}), Entry(257, kShort, {1})};
        const TTiffDirectory smaller = {Entry(256, kShort, {1}), Entry(257, kShort, {1})};
        const TBytes file = TTiffBuilder(false).Build({page, small, smaller});
        EXPECT_EQ(ReadParams(file, 0, -1)->Params.Width, 4);
        EXPECT_EQ(ReadParams(file, 0, 0)->Params.Width, 2);
        EXPECT_EQ(ReadParams(file, 0, 1)->Params.Width, 1);
        EXPECT_EQ(ReadParams(file, 0, 2)->Params.Width, 4); // no such element: the page itself
    }
}

TEST(TiffMetadata, IptcXmpAndAnnotationBlocksTravelWithThePage)
{
    const std::string iptc = std::string("\x1c\x02\x19\x00\x04rose", 9);
    // The header, then one filled rectangle: its attribute record and 164 bytes whose first field is its type.
    std::string annot = std::string("\0\0\0\0\1\0\0\0\5\0\0\0\xa4\0\0\0\6", 17);
    annot.resize(8 + 8 + 164, '\0');
    const TBytes file = TTiffBuilder(true).Build(
        {Page({Bytes(33723, kUndefined, iptc), Bytes(700, kByte, "<x:xmpmeta/>"), Bytes(32932, kByte, annot)})});
    const auto call = ReadParams(file);
    TIOParamsVals& p = call->Params;
    ASSERT_EQ(p.IPTC_Info.GetCount(), 1);
    EXPECT_EQ(p.IPTC_Info.GetStrings(0), "rose");
    EXPECT_EQ(p.XMP_Info, "<x:xmpmeta/>");
    ASSERT_NE(p.ImagingAnnot, nullptr);
    ASSERT_EQ(p.ImagingAnnot->GetObjectsCount(), 1);
    EXPECT_EQ(p.ImagingAnnot->GetObject(0)->GetType(), cvmFilledRect);

    // An IPTC block longer than the file counts as missing and clears what an earlier read left.
    TBytes cut = TTiffBuilder(true).Build({Page({Bytes(33723, kUndefined, iptc)})});
    cut.resize(cut.size() - 4);
    TCodecCall again;
    again.Params.IPTC_Info.AddStringItem(2, 25, "old");
    TCVMemStream stream(cut.data(), static_cast<int32_t>(cut.size()));
    TCVBitmap bitmap;
    std::unique_ptr<TCVMask> mask;
    int32_t pages = 0;
    TIFFReadStream(&bitmap, &stream, pages, &again.Params, again.Progress, true, mask, true, true, false);
    EXPECT_EQ(again.Params.IPTC_Info.GetCount(), 0);
}

// Files exiftool wrote (tests/data/tiff/MAKE.txt): the fields it reports, in both byte orders, and the same
// fields when the file stands behind other data in its stream.
TEST(TiffMetadata, FieldsEqualWhatExiftoolWrote)
{
    for (const char* name : {"rgb-exif.tif", "rgb-mm-exif.tif"})
        for (const size_t prefix : {size_t{0}, size_t{100}}) {
            SCOPED_TRACE(name);
            const auto call = ReadParams(DataFile("tiff", name), prefix);
            const TIOParamsVals& p = call->Params;
            ASSERT_FALSE(call->Aborting);
            EXPECT_EQ(p.EXIF_Make, "Quill Camera");
            EXPECT_EQ(p.EXIF_Model, "QM-1");
            EXPECT_EQ(p.EXIF_Artist, "A. Tester");
            EXPECT_EQ(p.EXIF_Copyright, "(c) test");
            EXPECT_EQ(p.EXIF_Software, "quill");
            EXPECT_EQ(p.EXIF_XPTitle, u"Rose title");
            EXPECT_EQ(p.EXIF_XPComment, u"A rose");
            EXPECT_NEAR(p.GetEXIF_PrimaryChromaticities(0), 0.64, 1e-6);
            EXPECT_TRUE(p.EXIF_HasEXIF);
            EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime, 0.004);
            EXPECT_DOUBLE_EQ(p.EXIF_FNumber, 5.6);
            EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(0), 200);
            EXPECT_EQ(p.EXIF_ExifVersion, "0230");
            EXPECT_EQ(p.EXIF_FlashPixVersion, "0100");
            EXPECT_EQ(p.EXIF_DateTimeOriginal, "2024:05:06 07:08:09");
            EXPECT_EQ(p.EXIF_SubsecTimeOriginal, "42");
            EXPECT_DOUBLE_EQ(p.EXIF_FocalLength, 35);
            EXPECT_EQ(p.EXIF_Flash, 16);
            EXPECT_EQ(p.EXIF_ColorSpace, 65535);
            EXPECT_EQ(p.EXIF_FileSource, 3);
            EXPECT_EQ(p.EXIF_ExposureMode, 1);
            EXPECT_EQ(p.EXIF_WhiteBalance, 1);
            EXPECT_EQ(p.EXIF_UserComment, "hello tiff");
            EXPECT_EQ(p.EXIF_GPSVersionID, "2.3.0.0");
            EXPECT_EQ(p.EXIF_GPSLatitudeRef, "N");
            EXPECT_EQ(p.EXIF_GPSLongitudeRef, "E");
            EXPECT_NEAR(p.EXIF_GPSLatitudeDegrees + p.EXIF_GPSLatitudeMinutes / 60 + p.EXIF_GPSLatitudeSeconds / 3600,
                        48.8584, 1e-6);
            EXPECT_NEAR(p.EXIF_GPSLongitudeDegrees + p.EXIF_GPSLongitudeMinutes / 60 +
                            p.EXIF_GPSLongitudeSeconds / 3600,
                        2.2945, 1e-6);
            EXPECT_EQ(p.EXIF_GPSAltitudeRef, "1");
            EXPECT_DOUBLE_EQ(p.EXIF_GPSAltitude, 35.5);
            EXPECT_DOUBLE_EQ(p.EXIF_GPSTimeStampHour, 7);
            EXPECT_DOUBLE_EQ(p.EXIF_GPSTimeStampSecond, 9);
            EXPECT_EQ(p.EXIF_GPSMapDatum, "WGS-84");
            EXPECT_EQ(p.EXIF_GPSDateStamp, "2024:05:06");
            ASSERT_GE(p.IPTC_Info.GetCount(), 2);
            EXPECT_NE(p.IPTC_Info.IndexOf(2, 25), -1);
            EXPECT_NE(p.XMP_Info.find("<rdf:li xml:lang='x-default'>Rose</rdf:li>"), std::string::npos);
        }
}

} // namespace
} // namespace qm::test

// What a TIFF page says besides its pixels: the EXIF-named fields of the page's own directory, the Exif and GPS
// directories it points to, the maker note, and the IPTC, XMP, annotation and profile blocks.
#include "codecs/common/little_endian.h"
#include "codecs/common/page_walks.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff_internal.h"
#include "codecs/tiff/tiff_tag_numbers.h"
#include "platform/base/streams.h"

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using TFields = TIOParamsEXIFFields;

struct TTextField
{
    uint16_t Tag;
    std::string TFields::*Field;
    bool Mini; // read from the value field itself when the count is 4 or less
};

// Missing: the value a field takes when the directory lacks its tag, the field's "unset" value, so that a
// resave does not write a tag the file did not have.
struct TNumberField
{
    uint16_t Tag;
    double TFields::*Field;
    double Missing = 0;
};

struct TIntegerField
{
    uint16_t Tag;
    int32_t TFields::*Field;
    int32_t Missing = 0;
};

// A rational triple: degrees, minutes and seconds, or hours, minutes and seconds.
struct TTripleField
{
    uint16_t Tag;
    std::array<double TFields::*, 3> Fields;
};

constexpr TTextField kMainTexts[] = {
    {kMake, &TFields::EXIF_Make, false},         {kModel, &TFields::EXIF_Model, false},
    {kDateTime, &TFields::EXIF_DateTime, false}, {kSoftware, &TFields::EXIF_Software, false},
    {kArtist, &TFields::EXIF_Artist, false},     {kCopyright, &TFields::EXIF_Copyright, false},
};

constexpr TNumberField kExifNumbers[] = {
    {33434, &TFields::EXIF_ExposureTime},           {33437, &TFields::EXIF_FNumber},
    {37122, &TFields::EXIF_CompressedBitsPerPixel}, {37377, &TFields::EXIF_ShutterSpeedValue},
    {37378, &TFields::EXIF_ApertureValue},          {37379, &TFields::EXIF_BrightnessValue},
    {37380, &TFields::EXIF_ExposureBiasValue},      {37381, &TFields::EXIF_MaxApertureValue},
    {37382, &TFields::EXIF_SubjectDistance},        {37386, &TFields::EXIF_FocalLength},
    {41486, &TFields::EXIF_FocalPlaneXResolution},  {41487, &TFields::EXIF_FocalPlaneYResolution},
    {41493, &TFields::EXIF_ExposureIndex},          {41988, &TFields::EXIF_DigitalZoomRatio, -1},
};

constexpr TTextField kExifTexts[] = {
    {36864, &TFields::EXIF_ExifVersion, true},         {36867, &TFields::EXIF_DateTimeOriginal, false},
    {36868, &TFields::EXIF_DateTimeDigitized, false},  {37520, &TFields::EXIF_SubsecTime, false},
    {37521, &TFields::EXIF_SubsecTimeOriginal, false}, {37522, &TFields::EXIF_SubsecTimeDigitized, false},
    {40960, &TFields::EXIF_FlashPixVersion, true},     {40964, &TFields::EXIF_RelatedSoundFile, false},
    {42016, &TFields::EXIF_ImageUniqueID, false},
};

constexpr TIntegerField kExifIntegers[] = {
    {34850, &TFields::EXIF_ExposureProgram},
    {37383, &TFields::EXIF_MeteringMode},
    {37384, &TFields::EXIF_LightSource},
    {37385, &TFields::EXIF_Flash},
    {40961, &TFields::EXIF_ColorSpace},
    {40962, &TFields::EXIF_ExifImageWidth},
    {40963, &TFields::EXIF_ExifImageHeight},
    {41488, &TFields::EXIF_FocalPlaneResolutionUnit},
    {41495, &TFields::EXIF_SensingMethod},
    {41728, &TFields::EXIF_FileSource},
    {41729, &TFields::EXIF_SceneType},
    {41986, &TFields::EXIF_ExposureMode, -1},
    {41987, &TFields::EXIF_WhiteBalance, -1},
    {41989, &TFields::EXIF_FocalLengthIn35mmFilm, -1},
    {41990, &TFields::EXIF_SceneCaptureType, -1},
    {41991, &TFields::EXIF_GainControl, -1},
    {41992, &TFields::EXIF_Contrast, -1},
    {41993, &TFields::EXIF_Saturation, -1},
    {41994, &TFields::EXIF_Sharpness, -1},
    {41996, &TFields::EXIF_SubjectDistanceRange, -1},
};

constexpr TTextField kGPSTexts[] = {
    {1, &TFields::EXIF_GPSLatitudeRef, true},       {3, &TFields::EXIF_GPSLongitudeRef, true},
    {8, &TFields::EXIF_GPSSatellites, false},       {9, &TFields::EXIF_GPSStatus, true},
    {10, &TFields::EXIF_GPSMeasureMode, true},      {12, &TFields::EXIF_GPSSpeedRef, true},
    {14, &TFields::EXIF_GPSTrackRef, true},         {16, &TFields::EXIF_GPSImgDirectionRef, true},
    {18, &TFields::EXIF_GPSMapDatum, false},        {19, &TFields::EXIF_GPSDestLatitudeRef, true},
    {21, &TFields::EXIF_GPSDestLongitudeRef, true}, {23, &TFields::EXIF_GPSDestBearingRef, true},
    {25, &TFields::EXIF_GPSDestDistanceRef, true},  {29, &TFields::EXIF_GPSDateStamp, false},
};

constexpr TNumberField kGPSNumbers[] = {
    {6, &TFields::EXIF_GPSAltitude},      {11, &TFields::EXIF_GPSDOP},          {13, &TFields::EXIF_GPSSpeed},
    {15, &TFields::EXIF_GPSTrack},        {17, &TFields::EXIF_GPSImgDirection}, {24, &TFields::EXIF_GPSDestBearing},
    {26, &TFields::EXIF_GPSDestDistance},
};

constexpr TTripleField kGPSTriples[] = {
    {2, {&TFields::EXIF_GPSLatitudeDegrees, &TFields::EXIF_GPSLatitudeMinutes, &TFields::EXIF_GPSLatitudeSeconds}},
    {4, {&TFields::EXIF_GPSLongitudeDegrees, &TFields::EXIF_GPSLongitudeMinutes, &TFields::EXIF_GPSLongitudeSeconds}},
    {7, {&TFields::EXIF_GPSTimeStampHour, &TFields::EXIF_GPSTimeStampMinute, &TFields::EXIF_GPSTimeStampSecond}},
    {20,
     {&TFields::EXIF_GPSDestLatitudeDegrees, &TFields::EXIF_GPSDestLatitudeMinutes,
      &TFields::EXIF_GPSDestLatitudeSeconds}},
    {22,
     {&TFields::EXIF_GPSDestLongitudeDegrees, &TFields::EXIF_GPSDestLongitudeMinutes,
      &TFields::EXIF_GPSDestLongitudeSeconds}},
};

constexpr std::array<uint16_t, 5> kXPTags = {40091, 40092, 40093, 40094, 40095};
constexpr std::array<std::u16string TFields::*, 5> kXPFields = {&TFields::EXIF_XPTitle, &TFields::EXIF_XPComment,
                                                                &TFields::EXIF_XPAuthor, &TFields::EXIF_XPKeywords,
                                                                &TFields::EXIF_XPSubject};

// Text as the field holds it. Files store ASCII values with their closing NUL, which short values keep in the
// value field; the NULs are no part of the text, so "N" reads as "N" whatever the count says.
std::string ReadText(const TTIFFEnv& Env, uint16_t Tag, bool Mini)
{
    std::string text = Mini ? TIFFReadMiniString(Env, Tag) : TIFFReadString(Env, Tag);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// The first integer of a single-valued field, Missing without the tag. One UNDEFINED or SBYTE byte (the file
// source, the scene type) is a byte like a BYTE one, wherever a big-endian file's swapped value field has put it.
int32_t ReadInteger(const TTIFFEnv& Env, uint16_t Tag, int32_t Missing)
{
    const int32_t i = TIFFFindTAG(Tag, Env);
    if (i >= 0 &&
        (Env.Tags[static_cast<size_t>(i)].Type == cvtUndefined || Env.Tags[static_cast<size_t>(i)].Type == cvtSByte)) {
        const uint32_t value = Env.Tags[static_cast<size_t>(i)].Value;
        return static_cast<int32_t>(Env.LittleEndian ? (value & 0xFF) : (value >> 24));
    }
    return i < 0 ? Missing : static_cast<int32_t>(TIFFReadSingleValDef(Env, Tag, 0));
}

// A Windows text tag: UTF-16 characters, little-endian, closing NULs dropped.
std::u16string ReadWideText(const TTIFFEnv& Env, uint16_t Tag)
{
    const uint32_t count = TIFFGetDataLength(Env, Tag);
    std::vector<uint8_t> bytes;
    if (count > 4)
        bytes = TIFFReadRawData(Env, Tag);
    else if (count > 0) {
        const std::string inline_ = TIFFReadMiniString(Env, Tag);
        bytes.assign(inline_.begin(), inline_.end());
    }
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(qm::GetWord(bytes.data() + 2 * i));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

void ReadTexts(const TTIFFEnv& Env, std::span<const TTextField> Fields, TIOParamsVals& P)
{
    for (const TTextField& f : Fields)
        P.*f.Field = ReadText(Env, f.Tag, f.Mini);
}

void ReadNumbers(const TTIFFEnv& Env, std::span<const TNumberField> Fields, TIOParamsVals& P)
{
    for (const TNumberField& f : Fields)
        P.*f.Field = TIFFFindTAG(f.Tag, Env) < 0 ? f.Missing : TIFFReadSingleRational(Env, f.Tag);
}

// The directory a pointer tag names (its value an offset, taken from StreamBase like every other offset); an
// empty directory when the tag is missing or the directory cannot be read.
TTIFFEnv LoadPointedDirectory(const TTIFFEnv& Main, uint16_t Tag)
{
    TTIFFEnv env;
    env.LittleEndian = Main.LittleEndian;
    env.Stream = Main.Stream;
    env.StreamBase = Main.StreamBase;
    const int64_t offset = static_cast<int32_t>(TIFFReadSingleValDef(Main, Tag, 0));
    int32_t count = 0;
    if (offset > 0)
        TIFFReadIFD(0, offset, env, count);
    return env;
}

void ReadMainDirectoryFields(const TTIFFEnv& Env, TIOParamsVals& P)
{
    ReadTexts(Env, kMainTexts, P);
    P.EXIF_XPRating = static_cast<int32_t>(TIFFReadSingleValDef(Env, kXPRating, -1));
    for (size_t i = 0; i < kXPTags.size(); ++i)
        P.*kXPFields[i] = ReadWideText(Env, kXPTags[i]);
    for (int32_t i = 0; i < 2; ++i)
        P.SetEXIF_WhitePoint(i, TIFFReadRationalIndex(Env, kWhitePoint, static_cast<uint32_t>(i)));
    P.EXIF_YCbCrPositioning = static_cast<int32_t>(TIFFReadSingleValDef(Env, kYCbCrPositioning, 0));
    for (int32_t i = 0; i < 6; ++i)
        P.SetEXIF_PrimaryChromaticities(i,
                                        TIFFReadRationalIndex(Env, kPrimaryChromaticities, static_cast<uint32_t>(i)));
    for (int32_t i = 0; i < 3; ++i)
        P.SetEXIF_YCbCrCoefficients(i, TIFFReadRationalIndex(Env, kYCbCrCoefficients, static_cast<uint32_t>(i)));
    for (int32_t i = 0; i < 6; ++i)
        P.SetEXIF_ReferenceBlackWhite(i, TIFFReadRationalIndex(Env, kReferenceBlackWhite, static_cast<uint32_t>(i)));
}

void ReadExifFields(const TTIFFEnv& Exif, TIOParamsVals& P)
{
    ReadNumbers(Exif, kExifNumbers, P);
    ReadTexts(Exif, kExifTexts, P);
    for (const TIntegerField& f : kExifIntegers)
        P.*f.Field = ReadInteger(Exif, f.Tag, f.Missing);
    for (int32_t i = 0; i < 2; ++i)
        P.SetEXIF_ISOSpeedRatings(
            i, static_cast<int32_t>(TIFFReadIndexValN(Exif, kISOSpeedRatings, static_cast<uint32_t>(i))));
}

void ReadUserComment(const TTIFFEnv& Exif, TIOParamsVals& P)
{
    // Eight characters name the character code, the comment follows.
    const std::string comment = ReadText(Exif, kUserComment, false);
    if (comment.empty())
        P.EXIF_UserComment.clear();
    else {
        P.EXIF_UserCommentCode = comment.substr(0, 8);
        P.EXIF_UserComment = comment.size() > 8 ? comment.substr(8) : std::string();
    }
}

void ReadGPSFields(const TTIFFEnv& GPS, TIOParamsVals& P)
{
    // The version's bytes as dotted decimals, "2.2.0.0".
    std::string version;
    for (const char c : TIFFReadMiniString(GPS, 0)) {
        if (!version.empty())
            version += '.';
        version += std::to_string(static_cast<uint8_t>(c));
    }
    P.EXIF_GPSVersionID = version;
    ReadTexts(GPS, kGPSTexts, P);
    ReadNumbers(GPS, kGPSNumbers, P);
    for (const TTripleField& f : kGPSTriples)
        for (uint32_t i = 0; i < 3; ++i)
            P.*f.Fields[i] = TIFFReadRationalIndex(GPS, f.Tag, i);
    P.EXIF_GPSAltitudeRef = std::to_string(TIFFReadSingleValDef(GPS, 5, 0));
}

// Count values of Size bytes, in file order at From, laid down little-endian at To. Rationals are pairs of
// 4-byte numbers.
void ToLittleEndian(const uint8_t* From, uint8_t* To, uint16_t Type, int64_t Bytes, bool LittleEndian)
{
    const int32_t size = (Type == cvtRational || Type == cvtSRational) ? 4 : TIFFTagTypeSize(Type);
    if (LittleEndian || size <= 1) {
        std::memcpy(To, From, static_cast<size_t>(Bytes));
        return;
    }
    for (int64_t at = 0; at + size <= Bytes; at += size)
        for (int32_t b = 0; b < size; ++b)
            To[at + b] = From[at + size - 1 - b];
}

// Copies the maker note of the Exif directory into the holder as one little-endian directory: the entry
// count, the entries, then the values that do not fit in an entry. Entries whose values cannot be read whole
// are left out; a type the directory cannot have ends the copy with an empty holder.
void CopyMakerNote(const TTIFFEnv& Exif, TCVTagsHandler& Holder)
{
    Holder.Clear();
    const int32_t at = TIFFFindTAG(kMakerNote, Exif);
    if (at < 0 || static_cast<int32_t>(Exif.Tags[static_cast<size_t>(at)].Value) < 0)
        return;
    const std::vector<uint8_t> block = TIFFReadRawData(Exif, kMakerNote);
    if (block.size() <= 1)
        return;
    const uint32_t entries = TIFFSwap16(qm::GetWord(block.data()), Exif.LittleEndian);
    if (entries > 256 || block.size() < 2 + 12 * size_t{entries})
        return;
    TMemoryStream* out = Holder.GetData();
    const int64_t streamSize = Exif.Stream->GetSize();
    std::vector<uint8_t> table(2 + 12 * size_t{entries}, 0);
    qm::PutWord(table.data(), entries);
    std::vector<uint8_t> data;
    // Kept entries are written one after the other; the slots of those left out stay zero at the table's end.
    size_t kept = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = block.data() + 2 + 12 * size_t{i};
        const uint16_t tag = TIFFSwap16(qm::GetWord(e), Exif.LittleEndian);
        const uint16_t type = TIFFSwap16(qm::GetWord(e + 2), Exif.LittleEndian);
        const uint32_t count = TIFFSwap32(qm::GetLong(e + 4), Exif.LittleEndian);
        const uint32_t value = TIFFSwap32(qm::GetLong(e + 8), Exif.LittleEndian);
        if (type > 12) {
            Holder.Clear();
            return;
        }
        const int64_t bytes = int64_t{count} * TIFFTagTypeSize(type);
        // Values kept in the entry are kept whatever they are (a 0 included); values elsewhere need an offset
        // that lies in the stream with all their bytes. The copied values together stay within the size of the
        // file they come from, so no entry list can make the holder grow past it.
        const bool outside = bytes > 4;
        if (count >= streamSize ||
            (outside && (static_cast<int32_t>(value) <= 0 || Exif.StreamBase + value + bytes > streamSize ||
                         static_cast<int64_t>(data.size()) + bytes > streamSize)))
            continue;
        std::array<uint8_t, 4> field{};
        if (!outside)
            ToLittleEndian(e + 8, field.data(), type, bytes, Exif.LittleEndian);
        else {
            std::vector<uint8_t> values(static_cast<size_t>(bytes));
            if (!TIFFReadAt(Exif, value, values.data(), bytes))
                continue;
            qm::PutLong(field.data(), static_cast<uint32_t>(table.size() + data.size()));
            const size_t start = data.size();
            data.resize(start + values.size());
            ToLittleEndian(values.data(), data.data() + start, type, bytes, Exif.LittleEndian);
        }
        uint8_t* slot = table.data() + 2 + 12 * kept;
        qm::PutWord(slot, tag);
        qm::PutWord(slot + 2, type);
        qm::PutLong(slot + 4, count);
        std::memcpy(slot + 8, field.data(), 4);
        ++kept;
    }
    out->WriteBuffer(table.data(), static_cast<int32_t>(table.size()));
    if (!data.empty())
        out->WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    Holder.Update();
}

// The blocks that travel with the page. A block whose bytes do not lie in the stream counts as missing.
void ReadIPTC(const TTIFFEnv& Env, TIOParamsVals& P)
{
    const int32_t iptc = TIFFFindTAG(kIPTC, Env);
    std::vector<uint8_t> datasets;
    if (iptc >= 0) {
        const TTIFFTAG& e = Env.Tags[static_cast<size_t>(iptc)];
        const int64_t bytes = int64_t{e.Count} * TIFFTagTypeSize(e.Type);
        if (bytes > 0 && bytes <= INT32_MAX && bytes <= Env.Stream->GetSize()) {
            datasets.resize(static_cast<size_t>(bytes));
            if (!TIFFReadAt(Env, e.Value, datasets.data(), bytes))
                datasets.clear();
        }
    }
    if (datasets.empty())
        P.IPTC_Info.Clear();
    else
        P.IPTC_Info.LoadFromStandardBuffer(datasets.data(), static_cast<int32_t>(datasets.size()));
}

void ReadXMP(const TTIFFEnv& Env, TIOParamsVals& P)
{
    P.XMP_Info.clear();
    const int32_t xmp = TIFFFindTAG(kXMP, Env);
    if (xmp >= 0 && (Env.Tags[static_cast<size_t>(xmp)].Type == cvtByte ||
                     Env.Tags[static_cast<size_t>(xmp)].Type == cvtUndefined)) {
        const std::vector<uint8_t> block = TIFFReadRawData(Env, kXMP);
        P.XMP_Info.assign(block.begin(), block.end());
    }
}

void ReadAnnotations(const TTIFFEnv& Env, TIOParamsVals& P)
{
    const std::vector<uint8_t> annotations = TIFFReadRawData(Env, kAnnotations);
    if (!annotations.empty())
        P.GetImagingAnnot()->LoadFromStandardBuffer(annotations.data(), static_cast<int32_t>(annotations.size()));
}

void ReadProfile(const TTIFFEnv& Env, TIOParamsVals& P)
{
    const std::vector<uint8_t> icc = TIFFReadRawData(Env, kICCProfile);
    if (!icc.empty())
        P.GetInputICC()->LoadFromBuffer(icc.data(), static_cast<int32_t>(icc.size()));
}

// What the pages of a load of many read of one block, kept for the pages after the first that name it: each takes
// the holder's contents, held once by all of them.
struct TKeptIPTC
{
    TCVIPTCInfoList List;
    bool Modified = false;
};

struct TKeptAnnotations
{
    TCVImagingAnnot Marks{nullptr};
    bool Any = false;
};

struct TKeptProfile
{
    TCVICC Profile;
    bool Any = false;
};

void KeepBlock(const TIOParamsVals& P, TKeptIPTC& Kept)
{
    Kept.List.Assign(&P.IPTC_Info);
    Kept.Modified = P.IPTC_Info.GetModified();
}

void TakeBlock(const TKeptIPTC& Kept, TIOParamsVals& P)
{
    P.IPTC_Info.Assign(&Kept.List);
    P.IPTC_Info.SetModified(Kept.Modified);
}

void KeepBlock(const TIOParamsVals& P, qm::TSharedText& Kept)
{
    Kept = P.XMP_Info;
}

void TakeBlock(const qm::TSharedText& Kept, TIOParamsVals& P)
{
    P.XMP_Info = Kept;
}

void KeepBlock(const TIOParamsVals& P, TKeptAnnotations& Kept)
{
    Kept.Any = P.ImagingAnnot != nullptr;
    if (Kept.Any)
        Kept.Marks.Assign(P.ImagingAnnot.get());
}

void TakeBlock(const TKeptAnnotations& Kept, TIOParamsVals& P)
{
    if (Kept.Any)
        P.GetImagingAnnot()->Assign(&Kept.Marks);
}

void KeepBlock(const TIOParamsVals& P, TKeptProfile& Kept)
{
    Kept.Any = P.InputICC != nullptr;
    if (Kept.Any)
        Kept.Profile.Assign(P.InputICC.get());
}

void TakeBlock(const TKeptProfile& Kept, TIOParamsVals& P)
{
    if (Kept.Any)
        P.GetInputICC()->Assign(&Kept.Profile);
}

// The user comment of an Exif directory, which the pages naming one directory share.
struct TKeptComment
{
    std::string Code;
    qm::TSharedText Text;
};

void KeepBlock(const TIOParamsVals& P, TKeptComment& Kept)
{
    Kept.Code = P.EXIF_UserCommentCode;
    Kept.Text = P.EXIF_UserComment;
}

void TakeBlock(const TKeptComment& Kept, TIOParamsVals& P)
{
    // As its read: an empty comment leaves the code as it was.
    if (!Kept.Text.empty())
        P.EXIF_UserCommentCode = Kept.Code;
    P.EXIF_UserComment = Kept.Text;
}

template <typename THolder>
struct TKeptBlock
{
    bool Made = false;
    uint16_t Type = 0;
    uint32_t Count = 0;
    THolder Holder;
};

// Reads the block of the entry for Tag with Read, once in a load of many pages (the thumbnail view's): the block
// that a page before named at the same place, of the same type and count, is taken as that page's read made it,
// so that pages naming one block hold it once, however many there are. A block held in its entry is read again.
template <typename THolder>
void ReadBlockOnce(const TTIFFEnv& Env, uint16_t Tag, TIOParamsVals& P, void (*Read)(const TTIFFEnv&, TIOParamsVals&))
{
    const int32_t at = TIFFFindTAG(Tag, Env);
    TKeptBlock<THolder>* kept = nullptr;
    if (at >= 0) {
        const TTIFFTAG& e = Env.Tags[static_cast<size_t>(at)];
        if (int64_t{e.Count} * TIFFTagTypeSize(e.Type) > 4)
            kept = qm::TPageWalkScope::KeptWalk<TKeptBlock<THolder>>(Env.Stream, Env.StreamBase + e.Value);
        if (kept != nullptr && kept->Made && (kept->Type != e.Type || kept->Count != e.Count))
            kept = nullptr;
    }
    if (kept != nullptr && kept->Made) {
        TakeBlock(kept->Holder, P);
        return;
    }
    Read(Env, P);
    if (kept != nullptr) {
        const TTIFFTAG& e = Env.Tags[static_cast<size_t>(at)];
        KeepBlock(P, kept->Holder);
        kept->Made = true;
        kept->Type = e.Type;
        kept->Count = e.Count;
    }
}

void ReadBlocks(const TTIFFEnv& Env, TIOParamsVals& P)
{
    ReadBlockOnce<TKeptIPTC>(Env, kIPTC, P, &ReadIPTC);
    ReadBlockOnce<qm::TSharedText>(Env, kXMP, P, &ReadXMP);
    ReadBlockOnce<TKeptAnnotations>(Env, kAnnotations, P, &ReadAnnotations);
    ReadBlockOnce<TKeptProfile>(Env, kICCProfile, P, &ReadProfile);
}

} // namespace

namespace qm::tiff {

void TIFFReadMetadata(const TTIFFEnv& Env, TIOParamsVals& P)
{
    ReadBlocks(Env, P);
    ReadMainDirectoryFields(Env, P);
    const TTIFFEnv exif = LoadPointedDirectory(Env, kExifIFD);
    if (!exif.Tags.empty())
        P.EXIF_HasEXIF = true;
    ReadExifFields(exif, P);
    ReadBlockOnce<TKeptComment>(exif, kUserComment, P, &ReadUserComment);
    CopyMakerNote(exif, P.EXIF_MakerNote);
    const TTIFFEnv gps = LoadPointedDirectory(Env, kGPSIFD);
    ReadGPSFields(gps, P);
}

} // namespace qm::tiff

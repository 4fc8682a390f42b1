// The EXIF fields as TIFF entries: the camera tags of the main directory, the Exif directory with the maker
// note, and the GPS directory.
#include "codecs/tiff/tiff_write_internal.h"

#include "platform/base/streams.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qm::tiff {

namespace {

// A decimal value as numerator / 1, the fraction dropped.
void AddWholeRational(TTIFFEntryList& List, uint16_t Tag, double Value)
{
    // A negative value becomes 0 and one above the 32-bit range is held to its maximum, so the
    // cast below fits. 72.9 goes out as 72/1, where AddRational would give 72900000/1000000.
    const double whole = std::trunc(std::clamp(Value, 0.0, double{std::numeric_limits<uint32_t>::max()}));
    std::vector<uint8_t> bytes;
    PutLE32(bytes, static_cast<uint32_t>(whole));
    PutLE32(bytes, 1);
    List.AddBlock(Tag, cvtRational, 1, bytes);
}

// Missing is the value that marks a field as not set; such a field gets no entry at all, so a
// reader can tell it from a stored zero.
void AddShortUnless(TTIFFEntryList& List, uint16_t Tag, int32_t Value, int32_t Missing)
{
    if (Value != Missing)
        List.AddShort(Tag, static_cast<uint32_t>(Value));
}

// The decimal value of a text, 0 when it is not a number.
int32_t DecimalOf(std::string_view Text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    // The whole text has to be consumed: "2x" gives 0, not 2. An empty text and a number outside
    // the 32-bit range give 0 as well.
    return error == std::errc() && end == Text.data() + Text.size() ? value : 0;
}

// Adds to the caller's list and writes no directory; only values too large for an entry reach the
// output here. The order of the calls does not matter for the tags, since WriteDirectory sorts
// them.
void AddMainEntries(TTIFFEntryList& List, TIOParamsVals& P)
{
    List.AddString(270, P.EXIF_ImageDescription);
    // A resolution of zero counts as not set and leaves its entry out.
    if (P.GetEXIF_XResolution() != 0)
        AddWholeRational(List, 282, P.GetEXIF_XResolution());
    if (P.GetEXIF_YResolution() != 0)
        AddWholeRational(List, 283, P.GetEXIF_YResolution());
    List.AddShort(274, static_cast<uint32_t>(P.GetTIFF_Orientation()));
    // Fixed at 2 and written even when both resolutions above were left out.
    List.AddShort(296, 2);
    List.AddString(305, P.EXIF_Software);
    // Only a negative rating means not set; a rating of 0 is written.
    if (P.EXIF_XPRating >= 0)
        List.AddShort(18246, static_cast<uint32_t>(P.EXIF_XPRating));
    List.AddWideString(40091, P.EXIF_XPTitle);
    List.AddWideString(40092, P.EXIF_XPComment);
    List.AddWideString(40093, P.EXIF_XPAuthor);
    List.AddWideString(40094, P.EXIF_XPKeywords);
    List.AddWideString(40095, P.EXIF_XPSubject);
    List.AddString(315, P.EXIF_Artist);
    List.AddString(271, P.EXIF_Make);
    List.AddString(272, P.EXIF_Model);
    List.AddString(306, P.EXIF_DateTime);
    const std::array<double, 2> white{P.GetEXIF_WhitePoint(0), P.GetEXIF_WhitePoint(1)};
    List.AddRationals(318, white);
    List.AddShort(531, static_cast<uint32_t>(P.EXIF_YCbCrPositioning));
    // One array serves both tags of six values. AddRationals has turned the numbers into bytes and
    // written them before it returns, and the second loop overwrites all six, so nothing carries
    // over.
    std::array<double, 6> six{};
    for (int32_t i = 0; i < 6; ++i)
        six[static_cast<size_t>(i)] = P.GetEXIF_PrimaryChromaticities(i);
    List.AddRationals(319, six);
    const std::array<double, 3> coefficients{P.GetEXIF_YCbCrCoefficients(0), P.GetEXIF_YCbCrCoefficients(1),
                                             P.GetEXIF_YCbCrCoefficients(2)};
    List.AddRationals(529, coefficients);
    for (int32_t i = 0; i < 6; ++i)
        six[static_cast<size_t>(i)] = P.GetEXIF_ReferenceBlackWhite(i);
    List.AddRationals(532, six);
    List.AddString(33432, P.EXIF_Copyright);
}

// The maker-note table of the holder, rebuilt at Position of the output: entries of known types and of less
// than 1,024 bytes, their larger values after the entries on even offsets, every offset absolute. Entries
// whose values do not lie in the holder's bytes are left out too.
std::vector<uint8_t> MakerNoteTable(const TCVTagsHandler& Holder, uint32_t Position)
{
    TMemoryStream* data = Holder.GetData();
    const auto* bytes = data->GetMemory();
    const int64_t size = data->GetSize();
    // The empty result makes WriteExifDirectory leave the maker-note entry out.
    if (size < 12 || bytes == nullptr)
        return {};
    // The holder's table is read as little-endian: a 16-bit count, then entries of 12 bytes
    // holding tag, type, count and a value or an offset.
    auto u16 = [&](int64_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8); };
    auto u32 = [&](int64_t at) { return u16(at) | u16(at + 2) << 16; };
    const int64_t count = u16(0);
    struct TKept
    {
        uint16_t Tag, Type;
        uint32_t Count;
        std::vector<uint8_t> Value;
    };
    std::vector<TKept> kept;
    // An entry is read only if all its 12 bytes lie in the data, whatever the count claims: with
    // 30 bytes the entries ending at 14 and 26 are read, and a third, ending at 38, stops the
    // loop.
    for (int64_t i = 0; i < count && 2 + 12 * (i + 1) <= size; ++i) {
        const int64_t at = 2 + 12 * i;
        const auto type = static_cast<uint16_t>(u16(at + 2));
        const uint32_t n = u32(at + 4);
        // The product is taken in 64 bits, because a large count times the type size can pass the
        // 32-bit range and would then look small enough to keep.
        const int64_t length = int64_t{n} * TIFFTagTypeSize(type);
        if (TIFFTagTypeSize(type) == 0 || length >= 1024)
            continue;
        TKept entry{static_cast<uint16_t>(u16(at)), type, n, {}};
        // Values of up to 4 bytes sit in the entry itself, 8 bytes in; for larger ones that field
        // is an offset from the start of the holder's bytes.
        const int64_t from = length <= 4 ? at + 8 : int64_t{u32(at + 8)};
        // The inline field is taken whole even for a shorter value, so that the copy below always
        // fills the 4 bytes an entry needs.
        const int64_t take = length <= 4 ? 4 : length;
        if (from + take > size)
            continue;
        entry.Value.assign(bytes + from, bytes + from + take);
        kept.push_back(std::move(entry));
    }
    std::vector<uint8_t> table;
    PutLE16(table, static_cast<uint32_t>(kept.size()));
    // Larger values start right behind the last entry, as no link to a next directory is written.
    // Only the kept entries count, so this has to wait until the loop above has finished. Two of
    // them put the data at 26.
    size_t dataAt = 2 + 12 * kept.size();
    std::vector<uint8_t> blocks;
    for (const TKept& e : kept) {
        PutLE16(table, e.Tag);
        PutLE16(table, e.Type);
        PutLE32(table, e.Count);
        if (e.Value.size() <= 4) {
            table.insert(table.end(), e.Value.begin(), e.Value.end());
            continue;
        }
        // Position comes in even, so an even offset within the table is also even in the file.
        // With values of 5 and 8 bytes behind two entries, the first lies at 26; the next would
        // fall on 31, so a zero byte moves it to 32.
        if ((dataAt + blocks.size()) % 2 != 0)
            blocks.push_back(0);
        // The offset counts from the start of the file, not of the table: with Position 1000 the
        // values of the example above get 1026 and 1032. The table is therefore valid only at the
        // position it was built for.
        PutLE32(table, Position + static_cast<uint32_t>(dataAt + blocks.size()));
        blocks.insert(blocks.end(), e.Value.begin(), e.Value.end());
    }
    table.insert(table.end(), blocks.begin(), blocks.end());
    return table;
}

uint32_t WriteExifDirectory(TTIFFEntryList& Main, TIOParamsVals& P)
{
    // The new list has its own entries but shares output and base with Main, so its offsets count
    // from the same file start. The returned position is what the main directory stores to reach
    // this one.
    TTIFFEntryList list(Main.Out(), Main.Base());
    list.AddRational(33434, P.EXIF_ExposureTime);
    list.AddRational(33437, P.EXIF_FNumber);
    list.AddShort(34850, static_cast<uint32_t>(P.EXIF_ExposureProgram));
    // Two 16-bit values fill the 4 bytes of an entry exactly, so AddShorts keeps them inline.
    const std::array<uint16_t, 2> iso{static_cast<uint16_t>(P.GetEXIF_ISOSpeedRatings(0)),
                                      static_cast<uint16_t>(P.GetEXIF_ISOSpeedRatings(1))};
    list.AddShorts(34855, iso);
    list.AddMiniString(36864, P.EXIF_ExifVersion);
    list.AddString(36867, P.EXIF_DateTimeOriginal);
    list.AddString(36868, P.EXIF_DateTimeDigitized);
    list.AddRational(37122, P.EXIF_CompressedBitsPerPixel);
    list.AddRational(37377, P.EXIF_ShutterSpeedValue);
    list.AddRational(37378, P.EXIF_ApertureValue);
    list.AddRational(37379, P.EXIF_BrightnessValue);
    list.AddRational(37380, P.EXIF_ExposureBiasValue);
    list.AddRational(37381, P.EXIF_MaxApertureValue);
    list.AddRational(37382, P.EXIF_SubjectDistance);
    list.AddShort(37383, static_cast<uint32_t>(P.EXIF_MeteringMode));
    list.AddShort(37384, static_cast<uint32_t>(P.EXIF_LightSource));
    list.AddShort(37385, static_cast<uint32_t>(P.EXIF_Flash));
    list.AddRational(37386, P.EXIF_FocalLength);
    list.AddString(37520, P.EXIF_SubsecTime);
    list.AddString(37521, P.EXIF_SubsecTimeOriginal);
    list.AddString(37522, P.EXIF_SubsecTimeDigitized);
    // AddMiniString would add an entry with a count of 0 for an empty text, hence the test here.
    if (!P.EXIF_FlashPixVersion.empty())
        list.AddMiniString(40960, P.EXIF_FlashPixVersion);
    list.AddShort(40961, static_cast<uint32_t>(P.EXIF_ColorSpace));
    list.AddShort(40962, static_cast<uint32_t>(P.EXIF_ExifImageWidth));
    list.AddShort(40963, static_cast<uint32_t>(P.EXIF_ExifImageHeight));
    list.AddString(40964, P.EXIF_RelatedSoundFile);
    list.AddRational(41486, P.EXIF_FocalPlaneXResolution);
    list.AddRational(41487, P.EXIF_FocalPlaneYResolution);
    list.AddShort(41488, static_cast<uint32_t>(P.EXIF_FocalPlaneResolutionUnit));
    list.AddRational(41493, P.EXIF_ExposureIndex);
    list.AddShort(41495, static_cast<uint32_t>(P.EXIF_SensingMethod));
    list.AddShort(41728, static_cast<uint32_t>(P.EXIF_FileSource));
    list.AddShort(41729, static_cast<uint32_t>(P.EXIF_SceneType));
    AddShortUnless(list, 41986, P.EXIF_ExposureMode, -1);
    AddShortUnless(list, 41987, P.EXIF_WhiteBalance, -1);
    if (P.EXIF_DigitalZoomRatio != -1)
        list.AddRational(41988, P.EXIF_DigitalZoomRatio);
    AddShortUnless(list, 41989, P.EXIF_FocalLengthIn35mmFilm, -1);
    AddShortUnless(list, 41990, P.EXIF_SceneCaptureType, -1);
    AddShortUnless(list, 41991, P.EXIF_GainControl, -1);
    AddShortUnless(list, 41992, P.EXIF_Contrast, -1);
    AddShortUnless(list, 41993, P.EXIF_Saturation, -1);
    AddShortUnless(list, 41994, P.EXIF_Sharpness, -1);
    AddShortUnless(list, 41996, P.EXIF_SubjectDistanceRange, -1);
    list.AddString(42016, P.EXIF_ImageUniqueID);
    // Written once in a save of pages that share it, as the file they came from held it.
    const qm::TSharedText& comment = P.EXIF_UserComment;
    if (!comment.empty())
        AddBlockOnce(
            list, 37510, cvtUndefined, comment.KeepAlive(),
            [&] {
                // The block is the character code followed directly by the text; no NUL is added.
                std::vector<uint8_t> bytes(P.EXIF_UserCommentCode.begin(), P.EXIF_UserCommentCode.end());
                bytes.insert(bytes.end(), comment.begin(), comment.end());
                return bytes;
            },
            P.EXIF_UserCommentCode);
    // The table holds absolute offsets, so it has to land exactly at the position passed in.
    // AlignedPosition has already padded the output, and AddBlock writes next; output written
    // between the two would shift the table and make its offsets wrong.
    const std::vector<uint8_t> makerNote = MakerNoteTable(P.EXIF_MakerNote, list.AlignedPosition());
    if (!makerNote.empty())
        list.AddBlock(37500, cvtUndefined, static_cast<uint32_t>(makerNote.size()), makerNote);
    // The zero says that no directory follows this one.
    return list.WriteDirectory(0);
}

// "2.2.0.0" as the bytes 2, 2, 0, 0.
std::vector<uint8_t> VersionBytes(const std::string& Dotted)
{
    std::vector<uint8_t> bytes;
    size_t from = 0;
    while (from <= Dotted.size()) {
        const size_t dot = std::min(Dotted.find('.', from), Dotted.size());
        bytes.push_back(static_cast<uint8_t>(DecimalOf(std::string_view(Dotted).substr(from, dot - from))));
        from = dot + 1;
    }
    return bytes;
}

// Works like WriteExifDirectory, with its own entries on the shared output. The fields are grouped
// by the form of their value, not by tag, which the sort in WriteDirectory allows.
uint32_t WriteGPSDirectory(TTIFFEntryList& Main, TIOParamsVals& P)
{
    TTIFFEntryList list(Main.Out(), Main.Base());
    list.AddMiniBytes(0, VersionBytes(P.EXIF_GPSVersionID));
    const std::pair<uint16_t, const std::string*> references[] = {
        {1, &P.EXIF_GPSLatitudeRef},      {3, &P.EXIF_GPSLongitudeRef},     {9, &P.EXIF_GPSStatus},
        {10, &P.EXIF_GPSMeasureMode},     {12, &P.EXIF_GPSSpeedRef},        {14, &P.EXIF_GPSTrackRef},
        {16, &P.EXIF_GPSImgDirectionRef}, {19, &P.EXIF_GPSDestLatitudeRef}, {21, &P.EXIF_GPSDestLongitudeRef},
        {23, &P.EXIF_GPSDestBearingRef},  {25, &P.EXIF_GPSDestDistanceRef}};
    // An empty reference still gets an entry, with a count of 0.
    for (const auto& [tag, text] : references)
        list.AddMiniString(tag, *text);
    const std::pair<uint16_t, std::array<double, 3>> triples[] = {
        {2, {P.EXIF_GPSLatitudeDegrees, P.EXIF_GPSLatitudeMinutes, P.EXIF_GPSLatitudeSeconds}},
        {4, {P.EXIF_GPSLongitudeDegrees, P.EXIF_GPSLongitudeMinutes, P.EXIF_GPSLongitudeSeconds}},
        {7, {P.EXIF_GPSTimeStampHour, P.EXIF_GPSTimeStampMinute, P.EXIF_GPSTimeStampSecond}},
        {20, {P.EXIF_GPSDestLatitudeDegrees, P.EXIF_GPSDestLatitudeMinutes, P.EXIF_GPSDestLatitudeSeconds}},
        {22, {P.EXIF_GPSDestLongitudeDegrees, P.EXIF_GPSDestLongitudeMinutes, P.EXIF_GPSDestLongitudeSeconds}}};
    // Three rationals take 24 bytes, so each triple goes out as a data block and its entry keeps
    // the position.
    for (const auto& [tag, values] : triples)
        list.AddRationals(tag, values);
    // The parameters hold this reference as text while the entry stores a number; a text that is
    // not a number is written as 0.
    list.AddByte(5, static_cast<uint32_t>(DecimalOf(P.EXIF_GPSAltitudeRef)));
    const std::pair<uint16_t, double> singles[] = {
        {6, P.EXIF_GPSAltitude},      {11, P.EXIF_GPSDOP},         {13, P.EXIF_GPSSpeed},       {15, P.EXIF_GPSTrack},
        {17, P.EXIF_GPSImgDirection}, {24, P.EXIF_GPSDestBearing}, {26, P.EXIF_GPSDestDistance}};
    for (const auto& [tag, value] : singles)
        list.AddRational(tag, value);
    list.AddString(8, P.EXIF_GPSSatellites);
    list.AddString(18, P.EXIF_GPSMapDatum);
    list.AddString(29, P.EXIF_GPSDateStamp);
    return list.WriteDirectory(0);
}

} // namespace

void TIFFAddEXIF(TTIFFEntryList& List, TIOParamsVals& Params)
{
    AddMainEntries(List, Params);
    // The Exif directory is written during this call, before its position becomes an entry of
    // List. List has to be written later by the caller, or nothing points to the two directories.
    List.AddLong(34665, WriteExifDirectory(List, Params));
    // The version text decides for the whole GPS directory: when it is empty, no other GPS field
    // is written.
    if (!Params.EXIF_GPSVersionID.empty())
        List.AddLong(34853, WriteGPSDirectory(List, Params));
}

} // namespace qm::tiff

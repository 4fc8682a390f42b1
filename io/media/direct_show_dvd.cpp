// The media graph object's DVD navigation and the disc's properties.
#include "io/media/direct_show.h"

#include "core/base/text_utils.h"

namespace qm::direct_show_dvd {

using namespace qm::media;

namespace {

// Passes DVD commands to the graph's navigator and answers property queries as text. Dvd() looks
// the navigator up afresh in each call, so without one the commands do nothing and DVDGetProperty
// returns an empty string. Numbers and times read from the disc go through Numbered and
// TimeCodeText, which turn a missing or out-of-range value into the same invalid text that an
// unknown property name gets.
constexpr const char* kInvalidProperty = "Invalid Property";

// A disc holds up to 99 titles of up to 999 chapters each, on up to 99 volumes of two sides: a count or a number
// past those is not the disc's.
constexpr uint32_t kMaxTitles = 99;
constexpr uint32_t kMaxChapters = 999;
constexpr uint32_t kMaxVolumes = 99;
constexpr uint32_t kMaxSide = 2;
// Frames count up to 30 a second.
constexpr uint8_t kMaxFrames = 30;

// Disc numbers start at 1, so zero is refused like a missing value. With Last at 99, 99 gives "99"
// and 100 gives the invalid text.
std::string Numbered(const std::optional<uint32_t>& Value, uint32_t Last)
{
    return Value && *Value >= 1 && *Value <= Last ? std::to_string(*Value) : kInvalidProperty;
}

// "hh:mm:ss:ff", each part two digits at least.
std::string TimeCodeText(const std::optional<TDvdTimeCode>& Code)
{
    // Hours have no limit here beyond their byte, while frames stop at 29 because the bound itself
    // is refused.
    if (!Code || Code->Minutes >= 60 || Code->Seconds >= 60 || Code->Frames >= kMaxFrames)
        return kInvalidProperty;
    std::string text;
    for (const uint8_t part : {Code->Hours, Code->Minutes, Code->Seconds, Code->Frames}) {
        const std::string digits = std::to_string(part);
        // The colon goes before each part except the first, so 1, 2, 30 and 4 build "01:02:30:04".
        text += (text.empty() ? "" : ":") + (digits.size() == 1 ? "0" + digits : digits);
    }
    return text;
}

} // namespace
} // namespace qm::direct_show_dvd

// Null means either no graph or a graph without a navigator, so callers test the result before
// using it. ShowPropertyPages also uses it to recognise a DVD graph.
qm::media::TDvdNavigator* TCVDirectShow::Dvd() const
{
    return FGraph ? FGraph->DvdNavigator() : nullptr;
}

void TCVDirectShow::DVDSelectAt(int32_t X, int32_t Y)
{
    if (qm::media::TDvdNavigator* dvd = Dvd())
        dvd->SelectAt(X, Y);
}

void TCVDirectShow::DVDActivateButton()
{
    if (qm::media::TDvdNavigator* dvd = Dvd())
        dvd->ActivateButton();
}

void TCVDirectShow::DVDPlayAt(int32_t Title, int32_t Chapter)
{
    if (qm::media::TDvdNavigator* dvd = Dvd())
        dvd->PlayChapter(Title, Chapter);
}

void TCVDirectShow::DVDPlayAt(int32_t Title, int32_t Hours, int32_t Minutes, int32_t Seconds, int32_t Frames)
{
    // The time code holds one byte of each.
    if (qm::media::TDvdNavigator* dvd = Dvd())
        dvd->PlayAtTime(Title, qm::media::TDvdTimeCode{static_cast<uint8_t>(Hours), static_cast<uint8_t>(Minutes),
                                                       static_cast<uint8_t>(Seconds), static_cast<uint8_t>(Frames)});
}

void TCVDirectShow::DVDShowMenu(TCVDVDMenu Menu)
{
    // The enum's values are shifted by the navigator's first menu number, so the order of
    // TCVDVDMenu has to follow the navigator's numbering.
    if (qm::media::TDvdNavigator* dvd = Dvd())
        dvd->ShowMenu(static_cast<int32_t>(Menu) + qm::media::kDvdFirstMenu);
}

void TCVDirectShow::DVDPlayAdvanced(bool Forward, double Speed)
{
    if (qm::media::TDvdNavigator* dvd = Dvd())
        dvd->Play(Forward, Speed);
}

std::string TCVDirectShow::DVDGetProperty(const std::string& Name, const std::string& Parameter)
{
    // Upper-casing makes property names case-insensitive, which is why the comparisons below are
    // all against capitals.
    const std::string name = CVUpperCase(Name);
    const std::string parameter = CVUpperCase(Parameter);
    // A missing navigator gives an empty string, which a caller can tell apart from the invalid
    // text.
    qm::media::TDvdNavigator* dvd = Dvd();
    if (dvd == nullptr)
        return "";
    if (name == "NUMOFVOLUMES" || name == "VOLUME" || name == "SIDE" || name == "NUMOFTITLES") {
        // One query serves all four names. A volume count outside 1 to 99 discredits the whole
        // answer, so even SIDE and NUMOFTITLES are then invalid.
        const std::optional<qm::media::TDvdVolumes> volumes = dvd->Volumes();
        if (!volumes || volumes->Volumes < 1 || volumes->Volumes > qm::direct_show_dvd::kMaxVolumes)
            return qm::direct_show_dvd::kInvalidProperty;
        if (name == "NUMOFVOLUMES")
            return std::to_string(volumes->Volumes);
        // The bound is the set's own volume count, so volume 3 of a set of 2 is refused.
        if (name == "VOLUME")
            return qm::direct_show_dvd::Numbered(volumes->Volume, volumes->Volumes);
        if (name == "SIDE")
            return qm::direct_show_dvd::Numbered(volumes->Side, qm::direct_show_dvd::kMaxSide);
        return qm::direct_show_dvd::Numbered(volumes->Titles, qm::direct_show_dvd::kMaxTitles);
    }
    if (name == "DISCID") {
        const std::optional<uint64_t> id = dvd->DiscId();
        if (!id)
            return qm::direct_show_dvd::kInvalidProperty;
        // The 64-bit id is converted as two 32-bit halves, high half first: 0x123456789 is passed
        // as 1 and then 0x23456789, with 8 digits asked for each.
        return CVIntToHex(static_cast<int32_t>(*id >> 32), 8) + CVIntToHex(static_cast<int32_t>(*id), 8);
    }
    // NUMOFCHAPTERS is the one property that reads Parameter, as a title number. An empty one is
    // refused before the conversion, whose default of 1 would otherwise stand in for it.
    if (name == "NUMOFCHAPTERS")
        return parameter.empty() ? qm::direct_show_dvd::kInvalidProperty
                                 : qm::direct_show_dvd::Numbered(dvd->Chapters(CVStrToIntDef(parameter, 1)),
                                                                 qm::direct_show_dvd::kMaxChapters);
    if (name == "TITLE" || name == "CHAPTER" || name == "TIME") {
        const std::optional<qm::media::TDvdLocation> here = dvd->Location();
        if (!here)
            return qm::direct_show_dvd::kInvalidProperty;
        if (name == "TITLE")
            return qm::direct_show_dvd::Numbered(here->Title, qm::direct_show_dvd::kMaxTitles);
        if (name == "CHAPTER")
            return qm::direct_show_dvd::Numbered(here->Chapter, qm::direct_show_dvd::kMaxChapters);
        return qm::direct_show_dvd::TimeCodeText(here->Time);
    }
    if (name == "TOTALTITLETIME")
        return qm::direct_show_dvd::TimeCodeText(dvd->TotalTitleTime());
    return qm::direct_show_dvd::kInvalidProperty;
}

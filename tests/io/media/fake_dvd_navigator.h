// A DVD navigator that writes down each command with its arguments and answers the queries from its fields.
#pragma once

#include "platform/devices/media/dvd_navigator.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// Every command passes through Note, which appends one line of text and reports success, so a
// caller never sees a command refused. A test fills the answer fields first, runs the code that
// drives the navigator, then compares Commands in order. Queries stay out of Commands; only
// Chapters leaves a trace, in a list of its own.
class TFakeDvdNavigator final : public media::TDvdNavigator
{
public:
    std::vector<std::string> Commands;
    // Empty until a test sets it, so the query then answers that nothing is known.
    std::optional<media::TDvdVolumes> VolumeAnswer;
    std::optional<uint64_t> DiscIdAnswer;
    // Chapters by title; the titles asked about, in order.
    std::map<int32_t, uint32_t> ChapterAnswers;
    std::vector<int32_t> ChapterQuestions;
    std::optional<media::TDvdLocation> LocationAnswer;
    std::optional<media::TDvdTimeCode> TotalAnswer;

    bool SelectAt(int32_t X, int32_t Y) override { return Note("SelectAt " + Text(X) + " " + Text(Y)); }
    bool ActivateButton() override { return Note("ActivateButton"); }
    bool PlayChapter(int32_t Title, int32_t Chapter) override
    {
        return Note("PlayChapter " + Text(Title) + " " + Text(Chapter));
    }
    bool PlayAtTime(int32_t Title, const media::TDvdTimeCode& Time) override
    {
        // Numbers are not padded: title 2 at 1:02:03, frame 4, gives "PlayAtTime 2 1 2 3 4".
        return Note("PlayAtTime " + Text(Title) + " " + Text(Time.Hours) + " " + Text(Time.Minutes) + " " +
                    Text(Time.Seconds) + " " + Text(Time.Frames));
    }
    bool ShowMenu(int32_t Menu) override { return Note("ShowMenu " + Text(Menu)); }
    bool Play(bool Forward, double Speed) override
    {
        // std::to_string writes six decimals, so an expected line reads "PlayForwards 2.000000",
        // not "PlayForwards 2".
        return Note(std::string(Forward ? "PlayForwards " : "PlayBackwards ") + std::to_string(Speed));
    }

    std::optional<media::TDvdVolumes> Volumes() override { return VolumeAnswer; }
    std::optional<uint64_t> DiscId() override { return DiscIdAnswer; }
    std::optional<uint32_t> Chapters(int32_t Title) override
    {
        // Noted before the lookup, so titles without an answer are listed too.
        ChapterQuestions.push_back(Title);
        const auto found = ChapterAnswers.find(Title);
        return found != ChapterAnswers.end() ? std::optional<uint32_t>(found->second) : std::nullopt;
    }
    std::optional<media::TDvdLocation> Location() override { return LocationAnswer; }
    std::optional<media::TDvdTimeCode> TotalTitleTime() override { return TotalAnswer; }

private:
    static std::string Text(int64_t Value) { return std::to_string(Value); }
    bool Note(std::string Command)
    {
        Commands.push_back(std::move(Command));
        return true;
    }
};

} // namespace qm::test

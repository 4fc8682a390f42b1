// The commands and queries a DVD graph takes: buttons, menus, where to play and how fast, and what the disc says
// of its volumes, titles, chapters and times. GStreamer's DVD element answers them through its navigation events
// and its title and chapter formats; the tests put a navigator of their own in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstEvent GstEvent;

namespace qm::media {

// Hours, minutes, seconds and frames, one byte each.
struct TDvdTimeCode
{
    uint8_t Hours = 0;
    uint8_t Minutes = 0;
    uint8_t Seconds = 0;
    uint8_t Frames = 0;
};

struct TDvdVolumes
{
    uint32_t Volumes = 0;
    uint32_t Volume = 0;
    uint32_t Side = 0; // 1 side A, 2 side B
    uint32_t Titles = 0;
};

struct TDvdLocation
{
    uint32_t Title = 0;
    uint32_t Chapter = 0;
    TDvdTimeCode Time;
};

// The menus by their identifiers: title 2, root 3, sub-picture 4, audio 5, angle 6, chapter 7.
inline constexpr int32_t kDvdFirstMenu = 2;
inline constexpr int32_t kDvdLastMenu = 7;

class TDvdNavigator
{
public:
    virtual ~TDvdNavigator() = default;

    // Commands: true when the navigator took them. Titles and chapters count from 1.
    virtual bool SelectAt(int32_t X, int32_t Y) = 0;
    virtual bool ActivateButton() = 0;
    virtual bool PlayChapter(int32_t Title, int32_t Chapter) = 0;
    virtual bool PlayAtTime(int32_t Title, const TDvdTimeCode& Time) = 0;
    virtual bool ShowMenu(int32_t Menu) = 0;
    virtual bool Play(bool Forward, double Speed) = 0;

    // Queries: nothing when the disc does not say.
    virtual std::optional<TDvdVolumes> Volumes() = 0;
    virtual std::optional<uint64_t> DiscId() = 0;
    virtual std::optional<uint32_t> Chapters(int32_t Title) = 0;
    virtual std::optional<TDvdLocation> Location() = 0;
    virtual std::optional<TDvdTimeCode> TotalTitleTime() = 0;
};

// The navigator of a pipeline holding GStreamer's DVD element: navigation events go upstream through Send (the
// renderer's way in), seeks and queries to the pipeline. The pipeline outlives the navigator.
std::shared_ptr<TDvdNavigator> MakeGstDvdNavigator(GstElement* Pipeline, std::function<bool(GstEvent*)> Send);

} // namespace qm::media

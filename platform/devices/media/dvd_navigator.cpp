// The DVD navigator over GStreamer's DVD element.
#include "platform/devices/media/dvd_navigator.h"

#include <gst/gst.h>
#include <gst/video/navigation.h>

#include <utility>

namespace qm::media {

namespace {

// A time in nanoseconds as a time code, whole seconds only: the element states no frame rate for its times.
std::optional<TDvdTimeCode> TimeCodeOf(gint64 Nanoseconds)
{
    // GStreamer states an unknown time as -1, which becomes nothing here instead of a wrapped time
    // code.
    if (Nanoseconds < 0)
        return std::nullopt;
    const gint64 seconds = Nanoseconds / static_cast<gint64>(GST_SECOND);
    // Hours is a single byte, so 256 hours or more would wrap round to a small number.
    if (seconds / 3600 > 255)
        return std::nullopt;
    // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds; Frames stays 0.
    TDvdTimeCode code;
    code.Hours = static_cast<uint8_t>(seconds / 3600);
    code.Minutes = static_cast<uint8_t>(seconds / 60 % 60);
    code.Seconds = static_cast<uint8_t>(seconds % 60);
    return code;
}

// Keeps no playback state of its own: each answer is asked of the pipeline at the time of the
// call.
class TGstDvdNavigator final : public TDvdNavigator
{
public:
    // The title and chapter formats are looked up by name once, here, so they must be registered
    // by then; a name not yet known stays GST_FORMAT_UNDEFINED and SeekTo refuses it from then on.
    TGstDvdNavigator(GstElement* Pipeline, std::function<bool(GstEvent*)> Send)
        : FPipeline(Pipeline), FSend(std::move(Send)), FTitle(gst_format_get_by_nick("title")),
          FChapter(gst_format_get_by_nick("chapter"))
    {
    }

    bool SelectAt(int32_t X, int32_t Y) override
    {
        // Moves the pointer only, which highlights the button under it; ActivateButton is what
        // presses it.
        return FSend(gst_navigation_event_new_mouse_move(X, Y, GST_NAVIGATION_MODIFIER_NONE));
    }
    bool ActivateButton() override { return FSend(gst_navigation_event_new_command(GST_NAVIGATION_COMMAND_ACTIVATE)); }
    bool ShowMenu(int32_t Menu) override
    {
        // The navigation commands number the DVD menus as the menu identifiers do.
        if (Menu < kDvdFirstMenu || Menu > kDvdLastMenu)
            return false;
        return FSend(gst_navigation_event_new_command(static_cast<GstNavigationCommand>(Menu)));
    }
    bool PlayChapter(int32_t Title, int32_t Chapter) override
    {
        // The title goes first because a chapter is counted within the current title. If the
        // chapter seek then fails, the title has already changed.
        return SeekTo(FTitle, Title) && SeekTo(FChapter, Chapter);
    }
    bool PlayAtTime(int32_t Title, const TDvdTimeCode& Time) override
    {
        // Time.Frames is ignored. 1:02:05 gives 3600 + 120 + 5 = 3725 seconds.
        const gint64 seconds = Time.Hours * 3600 + Time.Minutes * 60 + Time.Seconds;
        return SeekTo(FTitle, Title) &&
               gst_element_seek_simple(FPipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, seconds * GST_SECOND);
    }
    bool Play(bool Forward, double Speed) override
    {
        // A seek needs a place to start from, so the current position is read first to change
        // speed without jumping; a rate of 0 is not valid in a seek.
        gint64 now = 0;
        if (Speed <= 0 || !gst_element_query_position(FPipeline, GST_FORMAT_TIME, &now))
            return false;
        // A segment with a negative rate plays from its stop down to its start, so the current
        // position is the start going forward and the stop going back. At 90 s with Speed 2,
        // forward sets rate 2 and start 90 s, backward rate -2 and stop 90 s; the end marked NONE
        // is left as it was.
        return gst_element_seek(FPipeline, Forward ? Speed : -Speed, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH,
                                Forward ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, Forward ? now : 0,
                                Forward ? GST_SEEK_TYPE_NONE : GST_SEEK_TYPE_SET, Forward ? -1 : now) != FALSE;
    }

    // GStreamer plays one side of one volume, and does not say which disc it is.
    std::optional<TDvdVolumes> Volumes() override
    {
        gint64 titles = 0;
        if (!gst_element_query_duration(FPipeline, FTitle, &titles) || titles <= 0)
            return std::nullopt;
        return TDvdVolumes{1, 1, 1, static_cast<uint32_t>(titles)};
    }
    std::optional<uint64_t> DiscId() override { return std::nullopt; }
    std::optional<uint32_t> Chapters(int32_t Title) override
    {
        // The chapter count is known of the current title only.
        const std::optional<TDvdLocation> here = Location();
        gint64 chapters = 0;
        // Widened to signed 64 bits so that a negative Title matches no title number.
        if (!here || static_cast<int64_t>(here->Title) != Title ||
            !gst_element_query_duration(FPipeline, FChapter, &chapters) || chapters <= 0)
            return std::nullopt;
        return static_cast<uint32_t>(chapters);
    }
    std::optional<TDvdLocation> Location() override
    {
        gint64 title = 0, chapter = 0, time = 0;
        if (!gst_element_query_position(FPipeline, FTitle, &title) ||
            !gst_element_query_position(FPipeline, FChapter, &chapter) ||
            !gst_element_query_position(FPipeline, GST_FORMAT_TIME, &time) || title < 0 || chapter < 0)
            return std::nullopt;
        const std::optional<TDvdTimeCode> code = TimeCodeOf(time);
        if (!code)
            return std::nullopt;
        // Positions 0 and 4 become title 1, chapter 5.
        return TDvdLocation{static_cast<uint32_t>(title + 1), static_cast<uint32_t>(chapter + 1), *code};
    }
    std::optional<TDvdTimeCode> TotalTitleTime() override
    {
        gint64 duration = 0;
        if (!gst_element_query_duration(FPipeline, GST_FORMAT_TIME, &duration))
            return std::nullopt;
        return TimeCodeOf(duration);
    }

private:
    // Titles and chapters count from 1; the element's positions in them from 0.
    bool SeekTo(GstFormat Format, int32_t Number)
    {
        // Title 1 is sought as position 0.
        return Format != GST_FORMAT_UNDEFINED && Number >= 1 &&
               gst_element_seek_simple(FPipeline, Format, GST_SEEK_FLAG_FLUSH, Number - 1) != FALSE;
    }

    // Borrowed: no reference is taken or dropped.
    GstElement* FPipeline;
    std::function<bool(GstEvent*)> FSend;
    GstFormat FTitle;
    GstFormat FChapter;
};

} // namespace

std::shared_ptr<TDvdNavigator> MakeGstDvdNavigator(GstElement* Pipeline, std::function<bool(GstEvent*)> Send)
{
    return std::make_shared<TGstDvdNavigator>(Pipeline, std::move(Send));
}

} // namespace qm::media

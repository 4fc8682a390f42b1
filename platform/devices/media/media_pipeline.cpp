// The pipeline wrapper over GStreamer's parser, state changes and bus.
#include "platform/devices/media/media_pipeline.h"

#include "platform/devices/media/media_runtime.h"

#include <gst/gst.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace qm::media {

// Builds a GStreamer pipeline from a launch description, drives its state and turns its bus
// messages into plain TMediaMessage values. Parse starts the runtime and passes the parsed element
// to the constructor, which installs HandOn as the bus's sync handler. A message then goes two
// ways: at once to the owner's callback, on the posting thread, and onto the bus queue, from which
// TakeError and WaitForEnd pop it later. This slot is what the owner and the handler share, and
// its lock covers both replacing the callback and running it.
struct TMediaPipeline::TCallbackSlot
{
    std::mutex Lock;
    TMediaBusCallback Callback;
};

namespace {

// A negative timeout counts as 0, so the wait only polls. Cast directly, -1 would become
// GST_CLOCK_TIME_NONE, which waits forever. 250 gives 250,000,000 ns.
constexpr GstClockTime Milliseconds(int32_t Ms)
{
    return static_cast<GstClockTime>(Ms < 0 ? 0 : Ms) * GST_MSECOND;
}

} // namespace

std::string ErrorReason(const GError* Error, const char* Details)
{
    if (Error == nullptr)
        return {};
    if (Error->domain == GST_RESOURCE_ERROR && Error->code == GST_RESOURCE_ERROR_NO_SPACE_LEFT)
        return std::strerror(ENOSPC);
    // GStreamer gives the system's reason for a resource as the last line of the details.
    const char* line = Details != nullptr ? std::strrchr(Details, '\n') : nullptr;
    // Details of "write failed\nPermission denied" give "Permission denied"; without a line break
    // the whole text is taken, and null gives an empty string, which leads on to the message.
    const std::string last = line != nullptr ? line + 1 : (Details != nullptr ? Details : "");
    if (Error->domain == GST_RESOURCE_ERROR && !last.empty())
        return last;
    return Error->message != nullptr ? Error->message : "";
}

namespace {

TMediaMessage Describe(GstMessage* Message)
{
    TMediaMessage result;
    if (GST_MESSAGE_SRC(Message) != nullptr)
        result.Source = GST_OBJECT_NAME(GST_MESSAGE_SRC(Message));
    switch (GST_MESSAGE_TYPE(Message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_WARNING: {
        // Parsing hands out copies of the error and the debug text, so both are freed here. A
        // message of a kind not listed in the switch keeps the default, Other.
        GError* error = nullptr;
        gchar* debug = nullptr;
        if (GST_MESSAGE_TYPE(Message) == GST_MESSAGE_ERROR) {
            gst_message_parse_error(Message, &error, &debug);
            result.Kind = TMediaMessage::Error;
        } else {
            gst_message_parse_warning(Message, &error, &debug);
            result.Kind = TMediaMessage::Warning;
        }
        if (error != nullptr) {
            result.Text = error->message;
            if (result.Kind == TMediaMessage::Error)
                result.Reason = ErrorReason(error, debug);
            g_error_free(error);
        }
        g_free(debug);
        break;
    }
    case GST_MESSAGE_EOS:
        result.Kind = TMediaMessage::EndOfStream;
        break;
    case GST_MESSAGE_STATE_CHANGED:
        result.Kind = TMediaMessage::StateChanged;
        break;
    default:
        break;
    }
    return result;
}

GstBusSyncReply HandOn(GstBus*, GstMessage* Message, gpointer Data)
{
    // Data is the heap copy of the shared pointer made in the constructor; it keeps the slot alive
    // for as long as the handler is installed.
    auto* slot = static_cast<std::shared_ptr<TMediaPipeline::TCallbackSlot>*>(Data);
    // The lock is held while the callback runs and is not recursive: a callback that sets another
    // one, or posts to this bus on the same thread, would block on itself.
    std::lock_guard<std::mutex> lock((*slot)->Lock);
    if ((*slot)->Callback)
        (*slot)->Callback(Describe(Message));
    // The message stays on the bus as well, for the waits of the pipeline's owner.
    return GST_BUS_PASS;
}

void DropCallbackSlot(gpointer Data)
{
    delete static_cast<std::shared_ptr<TMediaPipeline::TCallbackSlot>*>(Data);
}

} // namespace

std::unique_ptr<TMediaPipeline> TMediaPipeline::Parse(const std::string& Description, std::string* Error)
{
    if (!StartMediaRuntime()) {
        if (Error != nullptr)
            *Error = "GStreamer could not be started";
        return nullptr;
    }
    GError* error = nullptr;
    // Strict: a missing element or a link that cannot be made is a failure, not a half-built pipeline.
    GstElement* pipeline = gst_parse_launch_full(Description.c_str(), nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error);
    // The parser can return an error together with an element, so both are released before giving
    // up.
    if (error != nullptr) {
        if (Error != nullptr)
            *Error = error->message;
        g_error_free(error);
        if (pipeline != nullptr)
            gst_object_unref(pipeline);
        return nullptr;
    }
    if (pipeline == nullptr)
        return nullptr;
    return std::unique_ptr<TMediaPipeline>(new TMediaPipeline(pipeline));
}

TMediaPipeline::TMediaPipeline(GstElement* Pipeline)
    : FPipeline(Pipeline), FBus(gst_element_get_bus(Pipeline)), FCallback(std::make_shared<TCallbackSlot>())
{
    // The bus owns this extra shared pointer and frees it through DropCallbackSlot when the
    // handler is replaced or the bus goes.
    gst_bus_set_sync_handler(FBus, &HandOn, new std::shared_ptr<TCallbackSlot>(FCallback), &DropCallbackSlot);
}

TMediaPipeline::~TMediaPipeline()
{
    // The owner's callback hears nothing of the teardown: what it captured may already be gone.
    SetBusCallback({});
    // NULL first: it stops the streaming threads, so nothing runs on the elements once they are released.
    gst_element_set_state(FPipeline, GST_STATE_NULL);
    gst_bus_set_sync_handler(FBus, nullptr, nullptr, nullptr);
    gst_object_unref(FBus);
    gst_object_unref(FPipeline);
}

GstElement* TMediaPipeline::Element(const char* Name) const
{
    if (!GST_IS_BIN(FPipeline)) // a description of one element parses to the element itself
        return g_strcmp0(GST_OBJECT_NAME(FPipeline), Name) == 0 ? FPipeline : nullptr;
    // The search goes down into nested bins too and returns a new reference, which is given back
    // below; callers get a borrowed pointer and must not release it.
    GstElement* element = gst_bin_get_by_name(GST_BIN(FPipeline), Name);
    if (element != nullptr)
        gst_object_unref(element); // the bin keeps it alive as long as the pipeline lives
    return element;
}

void TMediaPipeline::SetBusCallback(TMediaBusCallback Callback)
{
    // This waits for a callback that is running, so once SetBusCallback returns the old one is
    // neither running nor called again.
    std::lock_guard<std::mutex> lock(FCallback->Lock);
    FCallback->Callback = std::move(Callback);
}

bool TMediaPipeline::ChangeState(int State, int32_t TimeoutMs)
{
    const GstStateChangeReturn change = gst_element_set_state(FPipeline, static_cast<GstState>(State));
    if (change == GST_STATE_CHANGE_FAILURE)
        return false;
    // Only a change still under way is waited for. When the time runs out the result is false, but
    // the change is not undone and may still complete later.
    if (change == GST_STATE_CHANGE_ASYNC &&
        gst_element_get_state(FPipeline, nullptr, nullptr, Milliseconds(TimeoutMs)) != GST_STATE_CHANGE_SUCCESS)
        return false;
    return true;
}

bool TMediaPipeline::Pause(int32_t TimeoutMs)
{
    return ChangeState(GST_STATE_PAUSED, TimeoutMs);
}

bool TMediaPipeline::Play(int32_t TimeoutMs)
{
    return ChangeState(GST_STATE_PLAYING, TimeoutMs);
}

bool TMediaPipeline::Start()
{
    // A change still under way counts as started; if it fails later, the error arrives on the bus,
    // where TakeError finds it.
    return gst_element_set_state(FPipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

std::optional<TMediaMessage> TMediaPipeline::TakeError()
{
    // This does not wait. An end of stream queued before the error, or with no error at all, is
    // dropped as well, so a later WaitForEnd would not see it.
    GstMessage* message = gst_bus_pop_filtered(FBus, GST_MESSAGE_ERROR);
    if (message == nullptr)
        return std::nullopt;
    TMediaMessage result = Describe(message);
    gst_message_unref(message);
    return result;
}

bool TMediaPipeline::WaitForEnd(int32_t TimeoutMs, std::string* Failure)
{
    GstMessage* message = gst_bus_timed_pop_filtered(FBus, Milliseconds(TimeoutMs),
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // On a timeout Failure is left as it was; only an error message writes to it.
    if (message == nullptr)
        return false;
    const bool end = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (!end && Failure != nullptr)
        *Failure = Describe(message).Reason;
    gst_message_unref(message);
    return end;
}

} // namespace qm::media

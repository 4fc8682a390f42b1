// A GStreamer pipeline owned by one object: built from a description, its bus messages handed to a callback, torn
// down (state NULL, then released) when the object goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GError GError;

namespace qm::media {

// What the bus said, reduced to what the layer's users act on.
struct TMediaMessage
{
    enum TKind : uint8_t
    {
        Error,
        Warning,
        EndOfStream,
        StateChanged,
        Other
    };
    TKind Kind = Other;
    // The element that sent it, and for errors and warnings GStreamer's text.
    std::string Source;
    std::string Text;
    // For an error: what to tell the user, the system's reason for a resource that failed (a file sink's write),
    // else Text.
    std::string Reason;
};

// The user's text of a GStreamer error and its details (ErrorReason of TMediaMessage).
std::string ErrorReason(const GError* Error, const char* Details);

// Called on the thread that posted the message (often a streaming thread): a component hands it on to its
// user-interface thread through the platform message queue, and does nothing slow here.
using TMediaBusCallback = std::function<void(const TMediaMessage&)>;

class TMediaPipeline
{
public:
    // Parses a launch description (gst-launch syntax). Empty, with GStreamer's text in Error, when the layer cannot
    // start or an element is missing.
    static std::unique_ptr<TMediaPipeline> Parse(const std::string& Description, std::string* Error = nullptr);
    ~TMediaPipeline();
    TMediaPipeline(const TMediaPipeline&) = delete;
    TMediaPipeline& operator=(const TMediaPipeline&) = delete;

    // The named element of the description, owned by the pipeline; nullptr when there is none.
    GstElement* Element(const char* Name) const;
    GstElement* Native() const { return FPipeline; }

    // The callback, shared with the bus's handler, which may run on a streaming thread while it is replaced.
    struct TCallbackSlot;

    // Every later bus message goes to Callback too (empty: none), until the pipeline is torn down. Callback must not
    // set another callback.
    void SetBusCallback(TMediaBusCallback Callback);

    // Changes the state and waits up to TimeoutMs for it; false when the change failed or an error came first.
    bool Pause(int32_t TimeoutMs);
    bool Play(int32_t TimeoutMs);
    // Sets it playing without waiting: a pipeline fed by the program prerolls only once data comes. False when the
    // change failed at once.
    bool Start();
    // Takes the first error waiting on the bus, dropping the other messages before it.
    std::optional<TMediaMessage> TakeError();
    // Waits up to TimeoutMs for the end of the stream or an error; true at the end of the stream. An error's reason
    // goes to Failure, when given.
    bool WaitForEnd(int32_t TimeoutMs, std::string* Failure = nullptr);

private:
    explicit TMediaPipeline(GstElement* Pipeline);
    bool ChangeState(int State, int32_t TimeoutMs);

    GstElement* FPipeline = nullptr;
    GstBus* FBus = nullptr;
    std::shared_ptr<TCallbackSlot> FCallback;
};

} // namespace qm::media

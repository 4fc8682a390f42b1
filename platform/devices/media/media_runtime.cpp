// GStreamer's start, once per process.
#include "platform/devices/media/media_runtime.h"

#include "platform/devices/media/compressors.h"

#include <gst/gst.h>

#include <atomic>
#include <mutex>

namespace qm::media {

namespace {

std::once_flag gStartOnce;
std::atomic<bool> gStarted{false};

} // namespace

bool StartMediaRuntime()
{
    std::call_once(gStartOnce, [] {
        GError* error = nullptr;
        // No command line: the program's own options are none of GStreamer's business.
        const bool ok = gst_init_check(nullptr, nullptr, &error) != FALSE;
        if (error != nullptr)
            g_error_free(error);
        gStarted = ok;
    });
    return gStarted.load();
}

bool MediaRuntimeStarted()
{
    return gStarted.load();
}

void ReleaseMediaState()
{
    ForgetCompressors();
}

} // namespace qm::media

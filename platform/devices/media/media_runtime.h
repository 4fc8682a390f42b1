// The media layer's start: GStreamer once per process, on first use.
#pragma once

namespace qm::media {

// Starts GStreamer the first time any thread asks; later calls only report how that went. Creating a layer object
// never starts it: every entry point that needs it calls this first.
bool StartMediaRuntime();
// True once StartMediaRuntime succeeded.
bool MediaRuntimeStarted();
// Frees what the layer keeps between calls (the compressor list). GStreamer itself stays up: it cannot be started
// a second time in one process.
void ReleaseMediaState();

} // namespace qm::media

// External I/O plug-ins: shared libraries that add file formats at run time through the C interface of
// docs/quillmere_io_plugin.h, each format registered in the format registry from ioPluginBase on.
#pragma once

#include <cstdint>
#include <string>

// Loads the library (a name without "/" is looked up on the loader's search path) and registers each format it
// offers, with the codes ioPluginBase + the number of plug-in formats registered before it. Returns the code of
// the last format registered; 0 when the library is already loaded (the same file name), cannot be loaded or
// lacks one of the nine entry points (formats registered before that stay).
int32_t CVAddExtIOPlugin(const std::string& LibraryName);

// Whether a plug-in library of this file name (the folder left out, letter case counting) is loaded.
bool CVIsExtIOPluginLoaded(const std::string& LibraryName);

namespace qm {

// The I/O unit's shut-down: each plug-in format's registry entry removed and its library closed.
void UnloadExtIOPlugins();

} // namespace qm

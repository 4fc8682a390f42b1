// The I/O unit: its own globals, its start-up (the format registry and the codec switches) and shut-down, which
// CVRegisterComponentUnits puts into the unit's slot of the hook table.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

// The largest side, in pixels, a metafile is rendered at when imported.
extern constinit int32_t cvgMaxImageEMFSize;
// The scanner log's file name; empty means no log.
extern QM_CONSTINIT_STRING std::string cvgTWainLogName;

// Start-up: the codec hooks and switches to their start values (the default colour converter, the CMYK
// conversions through the built-in profile), the format registry built with the built-in formats, the library's
// graphic classes made known to the class library's pictures by name, and the internet layer set up. Shut-down: the
// CMYK profile pair freed, the plug-in formats unloaded, the registry freed and the internet layer cleaned up.
void CVInitialize_corvaneio();
void CVFinalize_corvaneio();

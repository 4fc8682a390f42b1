// Globals of the view unit that the image library reads: the default resolution and the eight-byte-path flag.
#pragma once

#include <cstdint>

// Resolution in dots per inch used when no view is attached; the view unit's start-up sets both to 300.
extern constinit int32_t gDefaultDPIX;
extern constinit int32_t gDefaultDPIY;

// Whether the processor offers the eight-byte integer instructions; set by the view unit's start-up, read by
// routines that choose an eight-byte path.
extern constinit bool gMMX;

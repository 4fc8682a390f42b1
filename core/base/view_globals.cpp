// Storage of the view unit's globals that the image library reads.
#include "core/base/view_globals.h"

constinit int32_t gDefaultDPIX = 300;
constinit int32_t gDefaultDPIY = 300;
constinit bool gMMX = false;

// Storage of the I/O unit's globals.
#include "core/io_globals.h"

constinit std::string DefTEMPPATH;

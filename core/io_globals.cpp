// Storage of the I/O unit's globals.
#include "core/io_globals.h"

QM_CONSTINIT_STRING std::string DefTEMPPATH;

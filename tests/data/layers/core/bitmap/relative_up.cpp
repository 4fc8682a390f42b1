// Deliberate: a relative include that climbs into the I/O component.
#include "../../io/corvane_io.h"

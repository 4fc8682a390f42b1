// Violation: the multi-image component ranks above the vector view.
#include "io/multi/corvane_mio.h"

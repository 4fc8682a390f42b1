// Violation: the multi-image component ranks above the thumbnail view it fills; the view reaches it through a
// link the I/O folder declares.
#include "io/multi/corvane_mio.h"

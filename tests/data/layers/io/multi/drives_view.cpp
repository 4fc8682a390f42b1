// Allowed: the multi-image component uses the thumbnail view below it, and the I/O folders it ranks above.
#include "io/component/multi_io_link.h"
#include "view/thumbnails/thumbnail_view.h"

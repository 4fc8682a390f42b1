// Deliberate: one codec borrows another codec's internal header.
#include "codecs/tiff/tiff_write_internal.h"

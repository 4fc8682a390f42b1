// Allowed: processing includes the core folders below it, and a comment may name QImage.
#include "core/base/numeric.h"
#include "core/bitmap/bitmap.h"

// Allowed: a shared codec folder includes the other shared folders.
#include "codecs/common/codec_guard.h"
#include "codecs/compression/packbits.h"

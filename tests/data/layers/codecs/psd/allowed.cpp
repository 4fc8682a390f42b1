// Allowed: another codec's public header, its own internal header, and the shared codec folders whole.
#include "codecs/tiff/tiff.h"
#include "codecs/psd/psd_internal.h"
#include "codecs/compression/packbits.h"
#include "codecs/compression/coder_internal.h"
#include "codecs/common/codec_guard.h"

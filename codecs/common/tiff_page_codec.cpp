// The slots through which the EXIF code reads and writes TIFF pages.
#include "codecs/common/tiff_page_codec.h"

constinit TTIFFPageCodec CVTIFFPageCodec{};

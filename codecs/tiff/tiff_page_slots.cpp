// The TIFF codec's reader and writer put where the EXIF code reaches them.
#include "codecs/tiff/tiff.h"

#include "codecs/common/tiff_page_codec.h"
#include "codecs/tiff/tiff_writer.h"

void CVInstallTIFFPageCodec()
{
    CVTIFFPageCodec = TTIFFPageCodec{&TIFFReadStream, &TIFFWriteStream};
}

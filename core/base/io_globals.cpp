// Storage of the I/O unit's globals.
#include "core/base/io_globals.h"

// Gives the I/O settings their starting values, with no LZW hooks and colour management off; the
// constinit ones are set before any dynamic initialiser runs.
QM_CONSTINIT_STRING std::string DefTEMPPATH;

constinit TGIFLZWDecompFunc DefGIF_LZWDECOMPFUNC = nullptr;
constinit TGIFLZWCompFunc DefGIF_LZWCOMPFUNC = nullptr;
constinit TTIFFLZWDecompFunc DefTIFF_LZWDECOMPFUNC = nullptr;
constinit TTIFFLZWCompFunc DefTIFF_LZWCOMPFUNC = nullptr;

constinit bool cvgEnableCMS = false;
constinit int32_t cvgObjectsTIFFTag = 40101;
constinit bool cvgUseRelativeStreams = false;

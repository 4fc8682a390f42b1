// The formats whose codec this build lacks: their registry entries, and what the component's dispatch, resolution
// steps, stream headers and detection know of them. Loads and saves of these formats fail through Aborting; when a
// format's codec is built, its record moves to a file of its own beside the codec's adapters.
#include "io/formats/format_list.h"

#include "codecs/params/io_params.h"
#include "vector/files/vector_files.h"

#include <array>
#include <cstring>

namespace qm {

constinit const TCVFormatDescriptor kCVVFormat{
    .FileType = ioCVV,
    .FullName = "Vectorial objects",
    .Extension = "CVV",
    .CanRead = true,
    .CanWrite = true,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVTryCVV(Stream); },
    .Routes = kViewerFileRoutes,
};

constinit const TCVFormatDescriptor kLYRFormat{
    .FileType = ioLYR,
    .FullName = "Layers",
    .Extension = "LYR",
    .CanRead = true,
    .CanWrite = true,
    .Routes = kViewerFileRoutes,
};

constinit const TCVFormatDescriptor kALLFormat{
    .FileType = ioALL,
    .FullName = "Layers and objects",
    .Extension = "ALL",
    .CanRead = true,
    .CanWrite = true,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVTryALL(Stream); },
    .Routes = kViewerFileRoutes,
};

} // namespace qm

// The views' own files: vector objects, layers, and layers with objects. The views read and write them; the
// component's loads hand them to the attached view or to a scratch vector view (corvane_io_viewer_files.cpp),
// never to the front-end frame, and its saves of them fail.
#include "io/formats/format_list.h"

#include "codecs/params/io_params.h"
#include "core/bitmap/layer_stream.h"
#include "vector/files/vector_files.h"

namespace qm {
namespace {

// A layers file starts with its magic; the stream is left where it was.
bool TryLayersFile(TStream* Stream, TIOFileTypeCode)
{
    const int64_t start = Stream->GetPosition();
    TLayersFileHeader header;
    const bool found = ReadLayersFileHeader(*Stream, header);
    Stream->SetPosition(start);
    return found;
}

} // namespace

constinit const TCVFormatDescriptor kCVVFormat{
    .FileType = ioCVV,
    .CodecName = "cvv",
    .FullName = "Vectorial objects",
    .Extension = "CVV",
    .CanRead = true,
    .CanWrite = true,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVTryCVV(Stream); },
    .Routes = kViewerFileRoutes,
};

constinit const TCVFormatDescriptor kLYRFormat{
    .FileType = ioLYR,
    .CodecName = "layers_file",
    .FullName = "Layers",
    .Extension = "LYR",
    .CanRead = true,
    .CanWrite = true,
    .Try = TryLayersFile,
    .Routes = kViewerFileRoutes,
};

constinit const TCVFormatDescriptor kALLFormat{
    .FileType = ioALL,
    .CodecName = "all_stream",
    .FullName = "Layers and objects",
    .Extension = "ALL",
    .CanRead = true,
    .CanWrite = true,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVTryALL(Stream); },
    .Routes = kViewerFileRoutes,
};

} // namespace qm

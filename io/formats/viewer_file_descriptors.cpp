// The views' own files: vector objects, layers, and layers with objects. The views read and write them; the
// component's loads hand them to the attached view or to the hook table's flattening read
// (corvane_io_viewer_files.cpp), never to the front-end frame, and its saves of them fail. The stored forms of
// objects belong to the vector files, which the hook table's content test reaches.
#include "io/formats/format_list.h"

#include "codecs/params/io_params.h"
#include "core/base/component_hooks.h"
#include "core/bitmap/layer_stream.h"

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

// A file of vector objects, or of layers with objects, as the registered vector files recognise it.
bool TryVectorFile(TStream* Stream, TIOFileTypeCode FileType)
{
    const TCVViewerFileTest test = ComponentHooks().ViewerFileTest;
    return test != nullptr && test(Stream, FileType);
}

// The component's own loads of the kind: into the attached view that holds it, or flattened.
template <TIOFileTypeCode FileType>
void ImportViewerFile(TCVFormatHost& Host, const std::string& FileName)
{
    Host.LoadViewerFile(FileName, FileType);
}
template <TIOFileTypeCode FileType>
void ImportViewerStream(TCVFormatHost& Host, TStream* Stream)
{
    Host.LoadViewerStream(Stream, FileType);
}

} // namespace

constinit const TCVFormatDescriptor kCVVFormat{
    .FileType = ioCVV,
    .CodecName = "cvv",
    .FullName = "Vectorial objects",
    .Extension = "CVV",
    .CanRead = true,
    .CanWrite = true,
    .Try = &TryVectorFile,
    .Routes = kViewerFileRoutes,
    .ImportFile = &ImportViewerFile<ioCVV>,
    .ImportStream = &ImportViewerStream<ioCVV>,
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
    .Pictures = TCVFilePictures::Layers,
    .ImportFile = &ImportViewerFile<ioLYR>,
    .ImportStream = &ImportViewerStream<ioLYR>,
};

constinit const TCVFormatDescriptor kALLFormat{
    .FileType = ioALL,
    .CodecName = "all_stream",
    .FullName = "Layers and objects",
    .Extension = "ALL",
    .CanRead = true,
    .CanWrite = true,
    .Try = &TryVectorFile,
    .Routes = kViewerFileRoutes,
    .Pictures = TCVFilePictures::Layers,
    .ImportFile = &ImportViewerFile<ioALL>,
    .ImportStream = &ImportViewerStream<ioALL>,
};

} // namespace qm

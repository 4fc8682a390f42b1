// AVI files as the I/O component sees them: found by content or by their extension, loaded through the component's
// own AVI path (io/avi/avi_files.cpp: a frame read through the media layer), never listed in the registry.
#include "io/formats/format_list.h"

#include "io/formats/format_detection.h"

namespace qm {

constinit const TCVFormatDescriptor kAVIFormat{
    .FileType = ioAVI,
    .Registered = false,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return AVITryStream(Stream); },
    // Files load frame by frame through the media layer, not through the frame; streams do not load.
    .Routes = kFileImportRoutes,
    // The stream header states the frames; the index may name one frame's data for many of them.
    .Pictures = TCVFilePictures::Pages,
    .ImportFile = [](TCVFormatHost& Host, const std::string& FileName) { Host.LoadAVIFile(FileName); },
    // The file loads know an AVI file by its name before the registry, which does not list it.
    .ImportExtensions = "avi",
};

} // namespace qm

// Windows and enhanced metafiles: detection knows their signatures, and the component imports them from files
// through the platform's metafile player, at the metafile's own size with an alpha channel. Streams do not load
// them.
#include "io/formats/format_list.h"

#include "codecs/metafile/metafile_tests.h"

namespace qm {

namespace {

void ImportAtOwnSize(TCVFormatHost& Host, const std::string& FileName)
{
    Host.ImportMetafile(FileName, -1, -1, true);
}

} // namespace

constinit const TCVFormatDescriptor kWMFFormat{
    .FileType = ioWMF,
    .FullName = "Windows Metafile",
    .Extension = "WMF",
    .CanRead = true,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVWMFTryStream(Stream); },
    .Routes = kFileImportRoutes,
    .ImportFile = &ImportAtOwnSize,
};

constinit const TCVFormatDescriptor kEMFFormat{
    .FileType = ioEMF,
    .FullName = "Enhanced Windows Metafile",
    .Extension = "EMF",
    .CanRead = true,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVEMFTryStream(Stream); },
    .Routes = kFileImportRoutes,
    .ImportFile = &ImportAtOwnSize,
};

} // namespace qm

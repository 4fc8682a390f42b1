// Windows and enhanced metafiles: detection knows their signatures; the component imports them from files
// through its metafile player, which this build lacks, so their loads fail.
#include "io/formats/format_list.h"

#include "codecs/metafile/metafile_tests.h"

namespace qm {

constinit const TCVFormatDescriptor kWMFFormat{
    .FileType = ioWMF,
    .FullName = "Windows Metafile",
    .Extension = "WMF",
    .CanRead = true,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVWMFTryStream(Stream); },
    .Routes = kFileImportRoutes,
};

constinit const TCVFormatDescriptor kEMFFormat{
    .FileType = ioEMF,
    .FullName = "Enhanced Windows Metafile",
    .Extension = "EMF",
    .CanRead = true,
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVEMFTryStream(Stream); },
    .Routes = kFileImportRoutes,
};

} // namespace qm

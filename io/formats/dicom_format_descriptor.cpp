// DICOM pictures as the I/O component loads them: found by the "DICM" after the preamble, read only, with no
// resolution steps (the files carry no resolution the component uses).
#include "io/formats/format_list.h"

#include "codecs/dicom/dicom.h"

namespace qm {

constinit const TCVFormatDescriptor kDICOMFormat{
    .FileType = ioDICOM,
    .CodecName = "dicom",
    .FullName = "DICOM Bitmap",
    .Extension = "DCM;DIC;DICOM",
    .CanRead = true,
    .Read = [](TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
               bool Preview) { CVDICOMRead(Stream, &Params, Bitmap, Progress, Preview); },
    .Try = [](TStream* Stream, TIOFileTypeCode) { return CVDICOMTryStream(Stream); },
    .TryMinSize = 131, // the preamble and "DICM"
    .Routes = kReadOnlyRoutes,
    .Pictures = TCVFilePictures::Pages,
    .DPI = {.Check = false, .Adjust = false, .ViewerFromFile = false, .ViewerFromStream = false},
};

} // namespace qm

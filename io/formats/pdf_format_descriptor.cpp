// PDF as the I/O component writes it: a one-page document a save, never read.
#include "io/formats/format_list.h"

#include "codecs/pdf/pdf_writer.h"

namespace qm {

constinit const TCVFormatDescriptor kPDFFormat{
    .FileType = ioPDF,
    .FullName = "Adobe PDF",
    .Extension = "PDF",
    .CanWrite = true,
    .Write = [](TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params,
                TProgressRec& Progress) { CVPDFSaveOneStep(Stream, *Bitmap, Params, Progress); },
    .Routes = kWriteOnlyRoutes,
    .SaveFormats = sf24Or1,
    .SaveExtensions = "pdf",
};

} // namespace qm

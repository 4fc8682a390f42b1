// PostScript as the I/O component writes it: a one-page document a save, never read.
#include "io/formats/format_list.h"

#include "codecs/pdf/ps_writer.h"
#include "io/corvane_io.h"

namespace qm {

constinit const TCVFormatDescriptor kPSFormat{
    .FileType = ioPS,
    .FullName = "PostScript Level 2",
    .Extension = "PS;EPS",
    .CanWrite = true,
    .Write = [](TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params,
                TProgressRec& Progress) { CVPostScriptSaveOneStep(Stream, *Bitmap, Params, Progress); },
    .Routes = kWriteOnlyRoutes,
    .SaveFormats = sf24Or1,
    .SaveExtensions = "ps;eps",
    .Named = SaveNamedMethods<&TCorvaneIO::SaveToFilePS, &TCorvaneIO::SaveToStreamPS>(),
};

} // namespace qm

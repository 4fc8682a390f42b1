// PostScript as the I/O component writes it: a one-page document a save, never read; Encapsulated PostScript
// for a file named ".eps".
#include "io/formats/format_list.h"

#include "codecs/pdf/ps_writer.h"
#include "core/base/text_utils.h"

namespace qm {

namespace {

// The two forms differ in their writer only.
constexpr TCVFormatDescriptor PostScriptDescriptor(TCVWriteFunction Write)
{
    return {
        .FileType = ioPS,
        .FullName = "PostScript Level 2",
        .Extension = "PS;EPS",
        .CanWrite = true,
        .Write = Write,
        .Routes = kWriteOnlyRoutes,
        .SaveFormats = sf24Or1,
        .SaveExtensions = "ps;eps",
    };
}

} // namespace

constinit const TCVFormatDescriptor kPSFormat =
    PostScriptDescriptor([](TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
        CVPostScriptSaveOneStep(Stream, *Bitmap, Params, Progress);
    });

constinit const TCVFormatDescriptor kEPSWriting =
    PostScriptDescriptor([](TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
        CVEncapsulatedPostScriptSave(Stream, *Bitmap, Params, Progress);
    });

bool NamesEncapsulatedPostScript(std::string_view FileName)
{
    return CVExtractFileExtS(FileName, true) == ".eps";
}

const TCVFormatDescriptor& WritingForFileName(const TCVFormatDescriptor& Format, std::string_view FileName)
{
    return &Format == &kPSFormat && NamesEncapsulatedPostScript(FileName) ? kEPSWriting : Format;
}

} // namespace qm

// The thumbnail view's I/O component: every image of the view written into one GIF, TIFF, ICO, DCX, PostScript
// or PDF file.
#include "io/multi/corvane_mio.h"

#include "codecs/common/page_walks.h"
#include "codecs/gif/gif.h"
#include "codecs/ico/ico.h"
#include "codecs/pcx/pcx.h"
#include "codecs/pdf/pdf_writer.h"
#include "codecs/pdf/ps_writer.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/base/progress.h"
#include "core/base/text_utils.h"
#include "io/formats/format_descriptor.h"
#include "platform/base/temp_file.h"
#include "view/thumbnails/thumbnail_view.h"

#include <memory>
#include <utility>
#include <vector>

// How one format writes image Index (its copy in Picture, the writer's to keep or drop, with its parameters) into
// the stream.
struct TCorvaneMIO::TSaveRun
{
    // GIF, TIFF and DCX edit the file that starts at the stream's position: each image is written from there,
    // with its parameters' image index naming its place.
    bool FromStart = false;
    std::function<void(int32_t Index, std::unique_ptr<TCVBitmap> Picture, TIOParamsVals& Params,
                       TProgressRec& Progress)>
        Write;
};

namespace {

// The parameters of image Index, or Defaults where the list has none (entries may be removed from it by hand):
// such an image is written with defaults rather than not at all.
TIOParamsVals& ParamsOr(const TCorvaneMIO& MIO, int32_t Index, TIOParamsVals& Defaults)
{
    TIOParamsVals* params = MIO.GetParams(Index);
    return params != nullptr ? *params : Defaults;
}

} // namespace

bool TCorvaneMIO::HasImagesToSave() const
{
    const TCorvaneMView* view = MView();
    return view != nullptr && view->GetImageCount() > 0;
}

void TCorvaneMIO::SaveImages(TStream* Stream, const TSaveRun& Run)
{
    TCorvaneMView* view = MView();
    TProgressRec quiet = MakeQuietProgressRec();
    const int64_t start = Stream->GetPosition();
    const int32_t count = view->GetImageCount();
    for (int32_t i = 0; i < count; ++i) {
        TIOParamsVals defaults(nullptr);
        TIOParamsVals& params = ParamsOr(*this, i, defaults);
        if (Run.FromStart) {
            params.SetImageIndex(i);
            Stream->SetPosition(start);
        }
        auto picture = std::make_unique<TCVBitmap>();
        view->CopyToCVBitmap(i, picture.get());
        // An image without a picture gives a page or frame no reader can draw: the save fails, whatever format.
        if (picture->IsEmpty()) {
            FAborting = true;
            break;
        }
        picture->SetDitherMethod(FDefaultDitherMethod);
        Run.Write(i, std::move(picture), params, quiet);
        ReportImage(i, count);
        if (FAborting)
            break;
    }
}

// Stream savers: nothing to save is a failure; the finish step runs once, also when a writer raises.
void TCorvaneMIO::SaveStreamWith(TStream* Stream, void (TCorvaneMIO::*Writer)(TStream*))
{
    FAborting = false;
    if (!HasImagesToSave()) {
        FAborting = true;
        DoFinishWork();
        return;
    }
    try {
        (this->*Writer)(Stream);
    } catch (...) {
        FAborting = true;
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}

// File savers write beside the target, which takes the new file only when the save succeeded: a save that fails,
// raises, is stopped or has nothing to save leaves an existing file byte for byte.
void TCorvaneMIO::SaveFileWith(const std::string& FileName, void (TCorvaneMIO::*Writer)(TStream*))
{
    FAborting = false;
    if (!HasImagesToSave()) {
        FAborting = true;
        DoFinishWork();
        return;
    }
    try {
        // A file that cannot be created or replaced raises here, as a failing write does: Aborting set, the
        // finish step run.
        qm::TReplacingFileStream file(FileName);
        (this->*Writer)(&file);
        if (!file.Complete(!FAborting))
            FAborting = true;
    } catch (...) {
        FAborting = true;
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}

void TCorvaneMIO::SaveToFile(const std::string& FileName)
{
    if (CVTrim(FileName).empty()) {
        FAborting = true;
        return;
    }
    FAborting = false;
    const std::string extension = CVExtractFileExtS(CVTrim(FileName), true);
    if (extension == ".gif")
        SaveToFileGIF(FileName);
    else if (extension == ".tif" || extension == ".tiff" || extension == ".fax" || extension == ".g3f" ||
             extension == ".g3n")
        SaveToFileTIFF(FileName);
    else if (extension == ".avi")
        SaveToFileAVI(FileName, "");
    else if (extension == ".ps" || extension == ".eps")
        SaveToFilePS(FileName);
    else if (extension == ".pdf")
        SaveToFilePDF(FileName);
    else if (extension == ".dcx")
        SaveToFileDCX(FileName);
    else if (extension == ".ico")
        SaveToFileICO(FileName);
    else
        FAborting = true; // a format this component does not write: nothing is written
}

void TCorvaneMIO::SaveToFileGIF(const std::string& FileName)
{
    SaveFileWith(FileName, &TCorvaneMIO::WriteLoopingGIF);
}

void TCorvaneMIO::SaveToFileTIFF(const std::string& FileName)
{
    SaveFileWith(FileName, &TCorvaneMIO::WriteTIFF);
}

void TCorvaneMIO::SaveToFileICO(const std::string& FileName)
{
    SaveFileWith(FileName, &TCorvaneMIO::WriteICO);
}

void TCorvaneMIO::SaveToFileDCX(const std::string& FileName)
{
    SaveFileWith(FileName, &TCorvaneMIO::WriteDCX);
}

void TCorvaneMIO::SaveToFilePS(const std::string& FileName)
{
    SaveFileWith(FileName, qm::NamesEncapsulatedPostScript(FileName) ? &TCorvaneMIO::WriteEPS : &TCorvaneMIO::WritePS);
}

void TCorvaneMIO::SaveToFilePDF(const std::string& FileName)
{
    SaveFileWith(FileName, &TCorvaneMIO::WritePDF);
}

void TCorvaneMIO::SaveToStreamGIF(TStream* Stream)
{
    SaveStreamWith(Stream, &TCorvaneMIO::WriteGIF);
}

void TCorvaneMIO::SaveToStreamTIFF(TStream* Stream)
{
    SaveStreamWith(Stream, &TCorvaneMIO::WriteTIFF);
}

void TCorvaneMIO::SaveToStreamICO(TStream* Stream)
{
    SaveStreamWith(Stream, &TCorvaneMIO::WriteICO);
}

void TCorvaneMIO::SaveToStreamDCX(TStream* Stream)
{
    SaveStreamWith(Stream, &TCorvaneMIO::WriteDCX);
}

void TCorvaneMIO::SaveToStreamPS(TStream* Stream)
{
    SaveStreamWith(Stream, &TCorvaneMIO::WritePS);
}

void TCorvaneMIO::SaveToStreamPDF(TStream* Stream)
{
    SaveStreamWith(Stream, &TCorvaneMIO::WritePDF);
}

// The writers ------------------------------------------------------------------------------------------------------

void TCorvaneMIO::WriteGIF(TStream* Stream)
{
    SaveImages(Stream, {true, [Stream](int32_t Index, std::unique_ptr<TCVBitmap> Picture, TIOParamsVals& Params,
                                       TProgressRec& Progress) {
                            // A fully opaque alpha channel would only cost a colour for transparency.
                            if (Picture->GetHasAlphaChannel()) {
                                Picture->GetAlphaChannel()->SyncFull();
                                if (Picture->GetAlphaChannel()->GetFull())
                                    Picture->RemoveAlphaChannel(true, clWhite);
                            }
                            if (Index == 0)
                                WriteGIFStream(Stream, *Picture, Params, Progress);
                            else if (_InsertGIFImStream(Stream, *Picture, Params, Progress) == 0)
                                qm::SetAborted(Progress);
                        }});
}

// The looping block goes into the new file before it replaces the target, so a save never rewrites a file in
// place.
void TCorvaneMIO::WriteLoopingGIF(TStream* Stream)
{
    const int64_t start = Stream->GetPosition();
    WriteGIF(Stream);
    if (FAborting)
        return;
    Stream->SetPosition(start);
    _GIFMakeAnimateStream(Stream, 0, 0, 0);
}

void TCorvaneMIO::WriteTIFF(TStream* Stream)
{
    // A block several images hold (the XMP packet every page of the file they came from named) is written once.
    const qm::TPageWalkScope written(Stream);
    SaveImages(Stream, {true, [Stream](int32_t Index, std::unique_ptr<TCVBitmap> Picture, TIOParamsVals& Params,
                                       TProgressRec& Progress) {
                            if (TIFFWriteStream(Stream, Index > 0, Picture.get(), Params, Progress) == 0)
                                qm::SetAborted(Progress);
                        }});
}

void TCorvaneMIO::WriteDCX(TStream* Stream)
{
    SaveImages(Stream,
               {true, [Stream](int32_t, std::unique_ptr<TCVBitmap> Picture, TIOParamsVals& Params,
                               TProgressRec& Progress) { CVDCXInsertStream(Stream, *Picture, Params, Progress); }});
}

void TCorvaneMIO::WritePS(TStream* Stream)
{
    TIOParamsVals defaults(nullptr);
    TCVPSHandle document = CVPostScriptCreate(Stream, ParamsOr(*this, 0, defaults));
    SaveImages(Stream,
               {false, [&](int32_t, std::unique_ptr<TCVBitmap> Picture, TIOParamsVals& Params, TProgressRec& Progress) {
                    CVPostScriptSave(document.get(), Stream, *Picture, Params, Progress);
                }});
    CVPostScriptClose(document, Stream);
}

// Encapsulated PostScript holds one page: a view of several images is refused rather than cut to its first.
void TCorvaneMIO::WriteEPS(TStream* Stream)
{
    if (MView()->GetImageCount() != 1) {
        FAborting = true;
        return;
    }
    SaveImages(Stream,
               {false, [&](int32_t, std::unique_ptr<TCVBitmap> Picture, TIOParamsVals& Params, TProgressRec& Progress) {
                    CVEncapsulatedPostScriptSave(Stream, *Picture, Params, Progress);
                }});
}

void TCorvaneMIO::WritePDF(TStream* Stream)
{
    TIOParamsVals defaults(nullptr);
    TCVPDFHandle document = CVPDFCreate(ParamsOr(*this, 0, defaults));
    SaveImages(Stream, {false, [&](int32_t, std::unique_ptr<TCVBitmap> Picture, TIOParamsVals& Params,
                                   TProgressRec& Progress) { CVPDFSave(document.get(), *Picture, Params, Progress); }});
    // A refused page fails the save: no document is written without it.
    if (!FAborting)
        CVPDFClose(document, Stream, ParamsOr(*this, 0, defaults));
}

// Every image becomes an icon entry at its own size. The parameters' size table has room for the first images
// only; later ones are written at their size all the same.
void TCorvaneMIO::WriteICO(TStream* Stream)
{
    std::vector<std::unique_ptr<TCVBitmap>> bitmaps;
    std::vector<std::unique_ptr<TIOParamsVals>> params;
    SaveImages(Stream,
               {false, [&](int32_t Index, std::unique_ptr<TCVBitmap> Picture, TIOParamsVals& Params, TProgressRec&) {
                    auto own = std::make_unique<TIOParamsVals>(nullptr);
                    own->Assign(&Params);
                    if (Index < IOMaxICOImages)
                        own->ICO_Sizes[static_cast<size_t>(Index)] = {Picture->GetWidth(), Picture->GetHeight()};
                    own->ICO_ImageIndex = Index;
                    bitmaps.push_back(std::move(Picture));
                    params.push_back(std::move(own));
                }});
    if (FAborting)
        return;
    std::vector<TICOPicture> pictures;
    for (size_t i = 0; i < bitmaps.size(); ++i)
        pictures.push_back({bitmaps[i].get(), params[i].get()});
    TProgressRec quiet = MakeQuietProgressRec();
    ICOWriteStream2(Stream, pictures, quiet);
}

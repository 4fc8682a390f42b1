// TCorvaneIO's PostScript and PDF documents: the one-page saves, which run in the front-end frame, and the
// documents of many pages, kept open between calls.
#include "io/component/corvane_io.h"

#include "io/formats/format_descriptor.h"

// One-page documents -----------------------------------------------------------------------------------------

void TCorvaneIO::SaveToFilePS(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioPS));
}

void TCorvaneIO::SaveToStreamPS(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioPS));
}

void TCorvaneIO::SaveToFilePDF(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioPDF));
}

void TCorvaneIO::SaveToStreamPDF(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioPDF));
}

// Documents of many pages -------------------------------------------------------------------------------------

template <typename TWrite>
void TCorvaneIO::AddDocumentPage(bool Open, TWrite Write)
{
    if (!Open) {
        FAborting = true; // no document to add the page to
        return;
    }
    if (!MakeConsistentBitmap({}))
        return;
    // The writers take cv24RGB and cv1g.
    if (!ConvertForWriter({cv24RGB, cv1g}))
        return;
    FAborting = false;
    TProgressRec progress = MakeProgressRec();
    RunWriter([&] { Write(*FPictures.Picture(), progress); });
}

void TCorvaneIO::CreatePSFile(const std::string& FileName)
{
    // A document left open is completed rather than lost with its pages; a close that fails leaves Aborting set.
    FAborting = false;
    ClosePSFile();
    auto stream = std::make_unique<TCVWideFileStream>(FileName, fmCreate);
    // The header is written at once: a file that takes no bytes opens no document.
    RunWriter([&] { FPSContext = CVPostScriptCreate(stream.get(), *FParams); });
    if (FPSContext)
        FPSStream = std::move(stream);
}

void TCorvaneIO::SaveToPS()
{
    AddDocumentPage(FPSContext != nullptr, [this](TCVBitmap& Picture, TProgressRec& Progress) {
        CVPostScriptSave(FPSContext.get(), FPSStream.get(), Picture, *FParams, Progress);
    });
}

void TCorvaneIO::ClosePSFile()
{
    if (FPSContext)
        RunWriter([this] { CVPostScriptClose(FPSContext, FPSStream.get()); });
    // The document is closed even when its trailer could not be written: the file cannot be completed later.
    FPSContext.reset();
    FPSStream.reset();
}

void TCorvaneIO::CreatePDFFile(const std::string& FileName)
{
    FAborting = false;
    ClosePDFFile();
    auto stream = std::make_unique<TCVWideFileStream>(FileName, fmCreate);
    FPDFContext = CVPDFCreate(*FParams);
    FPDFStream = std::move(stream);
}

void TCorvaneIO::SaveToPDF()
{
    AddDocumentPage(FPDFContext != nullptr, [this](TCVBitmap& Picture, TProgressRec& Progress) {
        CVPDFSave(FPDFContext.get(), Picture, *FParams, Progress);
    });
}

void TCorvaneIO::ClosePDFFile()
{
    if (FPDFContext)
        RunWriter([this] { CVPDFClose(FPDFContext, FPDFStream.get(), *FParams); });
    FPDFContext.reset();
    FPDFStream.reset();
}

void TCorvaneIO::CloseDocuments() noexcept
{
    ClosePSFile();
    ClosePDFFile();
}

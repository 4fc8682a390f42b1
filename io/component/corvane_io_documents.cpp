// TCorvaneIO's PostScript and PDF documents: the one-page saves, which run in the front-end frame, and the
// documents of many pages, kept open between calls.
#include "io/component/corvane_io.h"

#include "io/formats/format_descriptor.h"
#include "platform/base/temp_file.h"

#include <functional>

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
void TCorvaneIO::AddDocumentPage(bool Open, bool& Failed, TWrite Write)
{
    if (!Open) {
        FAborting = true; // no document to add the page to
        return;
    }
    if (!MakeConsistentBitmap({}))
        return;
    // The writers take cv24RGB and cv1g. A page refused leaves the document without it: the document fails at its
    // close, whatever the pages after it say.
    if (!ConvertForWriter({cv24RGB, cv1g})) {
        Failed = true;
        return;
    }
    FAborting = false;
    TProgressRec progress = MakeProgressRec();
    RunWriter([&] { Write(*FPictures.Picture(), progress); });
    if (FAborting)
        Failed = true;
}

void TCorvaneIO::CreatePSFile(const std::string& FileName)
{
    // A document left open is completed rather than lost with its pages; a close that fails leaves Aborting set,
    // and does not keep the new document from being created.
    FAborting = false;
    CloseDocumentQuietly(&TCorvaneIO::ClosePSFile);
    auto stream = OpenDocumentFile(FileName);
    // The header is written at once: a file that takes no bytes opens no document, and says why.
    RunWriter([&] { FPSContext = CVPostScriptCreate(stream.get(), *FParams); });
    if (!FPSContext) {
        CompleteDocument(*stream, false);
        return;
    }
    FPSStream = std::move(stream);
    FPSFailed = false;
}

void TCorvaneIO::SaveToPS()
{
    AddDocumentPage(FPSContext != nullptr, FPSFailed, [this](TCVBitmap& Picture, TProgressRec& Progress) {
        CVPostScriptSave(FPSContext.get(), FPSStream.get(), Picture, *FParams, Progress);
    });
}

void TCorvaneIO::ClosePSFile()
{
    bool written = false;
    if (FPSContext)
        written = RunCloseWriter([this] { CVPostScriptClose(FPSContext, FPSStream.get()); }) && !FPSFailed;
    // The document is closed even when its trailer could not be written: the file cannot be completed later.
    FPSContext.reset();
    if (auto stream = std::move(FPSStream))
        CompleteDocument(*stream, written);
}

void TCorvaneIO::CreatePDFFile(const std::string& FileName)
{
    FAborting = false;
    CloseDocumentQuietly(&TCorvaneIO::ClosePDFFile);
    auto stream = OpenDocumentFile(FileName);
    FPDFContext = CVPDFCreate(*FParams);
    FPDFStream = std::move(stream);
    FPDFFailed = false;
}

void TCorvaneIO::SaveToPDF()
{
    AddDocumentPage(FPDFContext != nullptr, FPDFFailed, [this](TCVBitmap& Picture, TProgressRec& Progress) {
        CVPDFSave(FPDFContext.get(), Picture, *FParams, Progress);
    });
}

void TCorvaneIO::ClosePDFFile()
{
    bool written = false;
    if (FPDFContext)
        written = RunCloseWriter([this] { CVPDFClose(FPDFContext, FPDFStream.get(), *FParams); }) && !FPDFFailed;
    FPDFContext.reset();
    if (auto stream = std::move(FPDFStream))
        CompleteDocument(*stream, written);
}

std::unique_ptr<qm::TReplacingFileStream> TCorvaneIO::OpenDocumentFile(const std::string& FileName)
{
    try {
        return std::make_unique<qm::TReplacingFileStream>(FileName);
    } catch (...) {
        FAborting = true; // no document is open
        throw;
    }
}

bool TCorvaneIO::RunCloseWriter(const std::function<void()>& Close)
{
    // Aborting tells of this close alone here; what it said before stays said.
    const bool before = FAborting;
    FAborting = false;
    RunWriter(Close);
    const bool closed = !FAborting;
    FAborting = before || !closed;
    return closed;
}

void TCorvaneIO::CompleteDocument(qm::TReplacingFileStream& File, bool Written)
{
    // Without a commit the new file goes, and a file of its name keeps every byte. A write the system refused, or
    // a commit that failed, raises with the system's reason.
    try {
        if (!File.Complete(Written))
            FAborting = true;
    } catch (...) {
        FAborting = true;
        throw;
    }
}

void TCorvaneIO::CloseDocumentQuietly(void (TCorvaneIO::*Close)())
{
    try {
        (this->*Close)();
    } catch (const std::exception&) {
        // The old document's failure is told by Aborting; the new one is still created.
    }
}

void TCorvaneIO::CloseDocuments() noexcept
{
    // As the component goes there is no caller to raise to: the documents are closed, and a file that could not
    // be completed stays as it was.
    CloseDocumentQuietly(&TCorvaneIO::ClosePSFile);
    CloseDocumentQuietly(&TCorvaneIO::ClosePDFFile);
}

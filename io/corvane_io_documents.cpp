// TCorvaneIO's PostScript and PDF documents: the one-page saves, which run in the front-end frame, and the
// documents of many pages, kept open between calls.
#include "io/corvane_io.h"

#include "io/format_descriptor.h"

#include <exception>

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
    // The writers take cv24RGB and cv1g; the component's own picture is converted, as callers expect.
    TCVBitmap& picture = *FPictures.Picture();
    if (const TCVPixelFormat format = picture.GetPixelFormat();
        format != cv24RGB && format != cv1g && !picture.SetPixelFormat(cv24RGB)) {
        FAborting = true;
        return;
    }
    FAborting = false;
    TProgressRec progress = MakeProgressRec();
    try {
        Write(picture, progress);
    } catch (const std::exception&) {
        // A writer that raises (the JPEG coder, a full disk) has failed like one that sets the flag.
        FAborting = true;
    }
}

void TCorvaneIO::CreatePSFile(const std::string& FileName)
{
    // A document left open is completed rather than lost with its pages; a close that fails leaves Aborting set.
    FAborting = false;
    ClosePSFile();
    auto stream = std::make_unique<TCVWideFileStream>(FileName, fmCreate);
    try {
        // The header is written at once: a file that takes no bytes opens no document.
        FPSContext = CVPostScriptCreate(stream.get(), *FParams);
    } catch (const std::exception&) {
        FAborting = true;
        return;
    }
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
    if (FPSContext) {
        try {
            CVPostScriptClose(FPSContext, FPSStream.get());
        } catch (const std::exception&) {
            FAborting = true;
        }
    }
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
    if (FPDFContext) {
        try {
            CVPDFClose(FPDFContext, FPDFStream.get(), *FParams);
        } catch (const std::exception&) {
            FAborting = true;
        }
    }
    FPDFContext.reset();
    FPDFStream.reset();
}

void TCorvaneIO::CloseDocuments() noexcept
{
    ClosePSFile();
    ClosePDFFile();
}

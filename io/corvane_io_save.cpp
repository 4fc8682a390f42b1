// TCorvaneIO's saves: dispatch by extension and code, the frame around a built-in format's writer, and the
// registry path for plug-in formats.
#include "io/corvane_io.h"

#include "core/base/streams.h"
#include "core/base/text_utils.h"
#include "io/front_ends.h"
#include "platform/base/temp_file.h"

#include <array>
#include <exception>
#include <string_view>

namespace {

struct TSaveExtension
{
    std::string_view Extension;
    TIOFileTypeCode FileType;
};

// The extensions SaveToFile hands straight to a format's writer, in the order they are compared.
constexpr std::array<TSaveExtension, 36> kSaveExtensions = {{
    {".jpg", ioJPEG},  {".jpeg", ioJPEG}, {".jpe", ioJPEG},  {".jif", ioJPEG},  {".jp2", ioJP2},   {".j2k", ioJ2K},
    {".jpc", ioJ2K},   {".j2c", ioJ2K},   {".pcx", ioPCX},   {".dcx", ioDCX},   {".gif", ioGIF},   {".tif", ioTIFF},
    {".tiff", ioTIFF}, {".fax", ioTIFF},  {".g3f", ioTIFF},  {".g3n", ioTIFF},  {".png", ioPNG},   {".bmp", ioBMP},
    {".dib", ioBMP},   {".rle", ioBMP},   {".tga", ioTGA},   {".targa", ioTGA}, {".vda", ioTGA},   {".icb", ioTGA},
    {".vst", ioTGA},   {".win", ioTGA},   {".pxm", ioPXM},   {".pbm", ioPXM},   {".pgm", ioPXM},   {".ppm", ioPXM},
    {".ico", ioICO},   {".wbmp", ioWBMP}, {".ps", ioPS},     {".eps", ioPS},    {".pdf", ioPDF},   {".psd", ioPSD},
}};

TIOFileTypeCode SaveCodeOf(std::string_view extension)
{
    for (const TSaveExtension& entry : kSaveExtensions)
        if (entry.Extension == extension)
            return entry.FileType;
    return ioUnknown;
}

} // namespace

// Dispatch ---------------------------------------------------------------------------------------------------

void TCorvaneIO::SaveToFile(const std::string& FileName)
{
    if (FileName.empty()) {
        // No file to write: the caller learns it like any failed save.
        FailAndFinish();
        return;
    }
    const std::string extension = CVExtractFileExtS(FileName, true);
    if (const TIOFileTypeCode code = SaveCodeOf(extension)) {
        SaveBuiltInFile(FileName, code);
        return;
    }
    SaveByExtension(FileName, extension);
}

void TCorvaneIO::SaveByExtension(const std::string& FileName, const std::string& Extension)
{
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(Extension);
    if (entry == nullptr || entry->WriteFunction == nullptr) {
        FAborting = true;
        return;
    }
    if (!entry->InternalFormat) {
        RegistrySave(*entry, &FileName, nullptr);
        return;
    }
    // Another extension of a built-in format (".xif", ".pix") is written by that format's writer. Vector-object
    // and layer files are written by the views themselves: refused here, before a file is created.
    const qm::TCVBuiltInFormat* format = GetBuiltInFormat(entry->FileType);
    if (format != nullptr && format->SavesStream)
        SaveBuiltInFile(FileName, entry->FileType);
    else
        FAborting = true;
}

void TCorvaneIO::SaveToStream(TStream* Stream, TIOFileTypeCode FileFormat)
{
    if (Stream == nullptr) {
        FAborting = true;
        return;
    }
    const qm::TCVBuiltInFormat* format = GetBuiltInFormat(FileFormat);
    if (format != nullptr && format->SavesStream) {
        SaveBuiltInStream(Stream, FileFormat);
        return;
    }
    if (StartAsync(TCVIOCall::ForStreamFormat(&TCorvaneIO::SaveToStream, Stream, FileFormat)))
        return;
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo(FileFormat);
    // Built-in entries reaching here are the views' own files (vector objects, layers): refused like a format
    // without a writer.
    if (entry == nullptr || entry->WriteFunction == nullptr || entry->InternalFormat) {
        FAborting = true;
        return;
    }
    RegistrySave(*entry, nullptr, Stream);
}

// The built-in formats' frame ---------------------------------------------------------------------------------

bool TCorvaneIO::HasPictureToSave()
{
    return MakeConsistentBitmap({}) && !FCVBitmap->IsEmpty();
}

void TCorvaneIO::SaveBuiltInFile(const std::string& FileName, TIOFileTypeCode FileType)
{
    if (const qm::TCVFrontEnd* row = qm::FindFrontEnd(FileType)) {
        row->SaveFile(*this, FileName);
        return;
    }
    SaveFileFrontEnd(TCVIOCall::ForFile(&TCorvaneIO::SaveToFile, FileName), FileType);
}

void TCorvaneIO::SaveBuiltInStream(TStream* Stream, TIOFileTypeCode FileType)
{
    if (const qm::TCVFrontEnd* row = qm::FindFrontEnd(FileType)) {
        row->SaveStream(*this, Stream);
        return;
    }
    SaveStreamFrontEnd(TCVIOCall::ForStreamFormat(&TCorvaneIO::SaveToStream, Stream, FileType), FileType);
}

// The registry path (plug-in formats) ------------------------------------------------------------------------

void TCorvaneIO::RegistrySave(const TCVFileFormatInfo& Entry, const std::string* FileName, TStream* Stream)
{
    const TCVIOCall call = FileName != nullptr
                               ? TCVIOCall::ForFile(&TCorvaneIO::SaveToFile, *FileName)
                               : TCVIOCall::ForStreamFormat(&TCorvaneIO::SaveToStream, Stream, Entry.FileType);
    if (StartAsync(call))
        return;
    // The save finishes whatever happens, and passes an exception on afterwards.
    try {
        FAborting = true;
        if (HasPictureToSave()) {
            if (const TCVPixelFormat pf = FCVBitmap->GetPixelFormat(); pf != cv24RGB && pf != cv1g)
                FCVBitmap->SetPixelFormat(cv24RGB);
            // A file is written beside the one it replaces, and takes its place only when the writer succeeded.
            std::unique_ptr<qm::TReplacingFileStream> file;
            if (FileName != nullptr)
                file = std::make_unique<qm::TReplacingFileStream>(*FileName);
            FAborting = false;
            TProgressRec progress = MakeProgressRec();
            if (FileName != nullptr)
                FParams->FileName = *FileName;
            FParams->FileType = Entry.FileType;
            Entry.WriteFunction(file ? file.get() : Stream, FCVBitmap, *FParams, progress);
            if (file && !FAborting && !file->Commit())
                FAborting = true;
            file.reset();
            if (FileName != nullptr) {
                FParams->FileName = *FileName;
                FParams->FileType = Entry.FileType;
            }
        }
    } catch (...) {
        FailAndFinish();
        throw;
    }
    DoFinishWork();
}

// TCorvaneIO's saves: dispatch by extension and code, the frame around a built-in format's writer, and the
// registry path for plug-in formats.
#include "io/component/corvane_io.h"

#include "core/base/streams.h"
#include "core/base/text_utils.h"
#include "io/component/named_methods.h"
#include "io/formats/format_descriptor.h"
#include "platform/base/temp_file.h"

#include <exception>
#include <string_view>

// Dispatch ---------------------------------------------------------------------------------------------------

void TCorvaneIO::SaveToFile(const std::string& FileName)
{
    if (FileName.empty()) {
        // No file to write: the caller learns it like any failed save.
        FailAndFinish();
        return;
    }
    const std::string extension = CVExtractFileExtS(FileName, true);
    if (const qm::TCVFormatDescriptor* saved = qm::FindSaveDescriptor(extension)) {
        // The component's own descriptor of that format, which a descendant may supply.
        if (const qm::TCVFormatDescriptor* format = GetFormatDescriptor(saved->FileType)) {
            SaveBuiltInFile(FileName, *format);
            return;
        }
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
    const qm::TCVFormatDescriptor* format = GetFormatDescriptor(entry->FileType);
    if (format != nullptr && format->Routes.SavesStream)
        SaveBuiltInFile(FileName, *format);
    else
        FAborting = true;
}

void TCorvaneIO::SaveToStream(TStream* Stream, TIOFileTypeCode FileFormat)
{
    if (Stream == nullptr) {
        FAborting = true;
        return;
    }
    const qm::TCVFormatDescriptor* format = GetFormatDescriptor(FileFormat);
    if (format != nullptr && format->Routes.SavesStream) {
        SaveBuiltInStream(Stream, *format);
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
    return MakeConsistentBitmap({}) && !FPictures.Picture()->IsEmpty();
}

void TCorvaneIO::SaveBuiltInFile(const std::string& FileName, const qm::TCVFormatDescriptor& Descriptor)
{
    const qm::TCVFormatDescriptor& Format = qm::WritingForFileName(Descriptor, FileName);
    const qm::TCVNamedMethods& named = qm::NamedMethodsOf(Format.FileType);
    const TCVIOCall call =
        named.SaveFile != nullptr ? named.SaveFile(FileName) : TCVIOCall::ForFile(&TCorvaneIO::SaveToFile, FileName);
    SaveFileFrontEnd(call, Format);
}

void TCorvaneIO::SaveBuiltInStream(TStream* Stream, const qm::TCVFormatDescriptor& Format)
{
    const qm::TCVNamedMethods& named = qm::NamedMethodsOf(Format.FileType);
    const TCVIOCall call = named.SaveStream != nullptr
                               ? named.SaveStream(Stream)
                               : TCVIOCall::ForStreamFormat(&TCorvaneIO::SaveToStream, Stream, Format.FileType);
    SaveStreamFrontEnd(call, Format);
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
            if (const TCVPixelFormat pf = FPictures.Picture()->GetPixelFormat(); pf != cv24RGB && pf != cv1g)
                FPictures.Picture()->SetPixelFormat(cv24RGB);
            // A file is written beside the one it replaces, and takes its place only when the writer succeeded.
            std::unique_ptr<qm::TReplacingFileStream> file;
            if (FileName != nullptr)
                file = std::make_unique<qm::TReplacingFileStream>(*FileName);
            FAborting = false;
            TProgressRec progress = MakeProgressRec();
            if (FileName != nullptr)
                FParams->FileName = *FileName;
            FParams->FileType = Entry.FileType;
            Entry.WriteFunction(file ? file.get() : Stream, FPictures.Picture(), *FParams, progress);
            // A write the system refused raises with its reason, as a failed commit does.
            if (file && !file->Complete(!FAborting))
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

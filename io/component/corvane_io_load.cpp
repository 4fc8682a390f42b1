// TCorvaneIO's loads: dispatch by extension, code and content, the frame around a built-in format's reader, the
// registry path for plug-in formats, and the parameters-only reads.
#include "io/component/corvane_io.h"

#include "codecs/common/codec_guard.h"
#include "core/base/streams.h"
#include "core/base/text_utils.h"
#include "io/component/component_format_host.h"
#include "io/component/named_methods.h"
#include "io/formats/format_descriptor.h"
#include "io/formats/format_detection.h"

#include <array>
#include <exception>
#include <string_view>

namespace {

bool HasURLPrefix(const std::string& name)
{
    static constexpr std::array<std::string_view, 3> kPrefixes = {"http://", "https://", "ftp://"};
    const std::string lower = CVLowerCase(name.substr(0, 8));
    for (const std::string_view prefix : kPrefixes)
        if (std::string_view(lower).starts_with(prefix))
            return true;
    return false;
}

// Format, the record of a code, when the component reads that format itself: a registered one whose entry is
// still its own, or one the registry does not list (raw pixels, AVI); nil for plug-in formats and unknown codes.
const qm::TCVFormatDescriptor* BuiltInFormat(const qm::TCVFormatDescriptor* Format, const TCVFileFormatInfo* Entry)
{
    if (Format == nullptr)
        return nullptr;
    return (Entry != nullptr ? Entry->InternalFormat : !Format->Registered) ? Format : nullptr;
}

} // namespace

// Dispatch ---------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFile(const std::string& FileName)
{
    if (FPictures.Picture() == nullptr)
        return;
    if (FileName.empty()) {
        FailAndFinish();
        return;
    }
    if (HasURLPrefix(FileName)) {
        LoadFromURL(FileName);
        return;
    }
    const std::string extension = CVExtractFileExtS(FileName, true);
    if (const qm::TCVFormatDescriptor* imported = qm::FindImportDescriptor(extension)) {
        LoadBuiltInFile(FileName, *imported);
        return;
    }
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(extension);
    if (entry == nullptr) {
        FailAndFinish();
        return;
    }
    if (entry->InternalFormat) {
        const qm::TCVFormatDescriptor* format = GetFormatDescriptor(entry->FileType);
        if (format != nullptr && format->Routes.LoadsFile) {
            LoadBuiltInFile(FileName, *format);
            return;
        }
    }
    RegistryLoad(*entry, &FileName, nullptr, TLoadEntry::File);
}

void TCorvaneIO::LoadFromFileFormat(const std::string& FileName, TIOFileTypeCode FileFormat)
{
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo(FileFormat);
    if (const qm::TCVFormatDescriptor* format = BuiltInFormat(GetFormatDescriptor(FileFormat), entry)) {
        if (format->Routes.LoadsFile)
            LoadBuiltInFile(FileName, *format);
        else
            LoadFromFile(FileName); // a format that is only written: the file loads as its name says
        return;
    }
    if (entry == nullptr) {
        // A code nobody knows: nothing was loaded, and the caller learns it like any failed load.
        FailAndFinish();
        return;
    }
    RegistryLoad(*entry, &FileName, nullptr, TLoadEntry::FileFormat);
}

void TCorvaneIO::LoadFromFileAuto(const std::string& FileName)
{
    const TIOFileTypeCode found = FindFileFormat(FileName, false);
    if (found == ioUnknown)
        LoadFromFile(FileName);
    else
        LoadFromFileFormat(FileName, found);
}

void TCorvaneIO::LoadFromStream(TStream* Stream)
{
    if (Stream == nullptr) {
        FailAndFinish();
        return;
    }
    // Detection leaves the stream where it was, so content that is not recognised is not consumed either.
    DispatchStreamLoad(Stream, FindStreamFormat(Stream), true);
}

void TCorvaneIO::LoadFromStreamFormat(TStream* Stream, TIOFileTypeCode FileFormat)
{
    if (FileFormat == ioUnknown) {
        LoadFromStream(Stream);
        return;
    }
    if (Stream == nullptr) {
        FailAndFinish();
        return;
    }
    DispatchStreamLoad(Stream, FileFormat, false);
}

void TCorvaneIO::DispatchStreamLoad(TStream* Stream, TIOFileTypeCode FileType, bool Detected)
{
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo(FileType);
    if (const qm::TCVFormatDescriptor* format = BuiltInFormat(GetFormatDescriptor(FileType), entry)) {
        if (Detected ? format->Routes.LoadsStream : format->Routes.LoadsStreamByCode) {
            LoadBuiltInStream(Stream, *format);
            return;
        }
    } else if (entry != nullptr) {
        RegistryLoad(*entry, nullptr, Stream, Detected ? TLoadEntry::Stream : TLoadEntry::StreamFormat);
        return;
    }
    // Unrecognised content, an unknown code, or a format without a stream loader (metafiles, AVI): the picture
    // and the stream stay as they are, and the call reports the failure.
    FailAndFinish();
}

void TCorvaneIO::LoadFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileTypeCode FileFormat)
{
    // The memory stream lives only for this call, so no worker may take it over.
    const qm::TSynchronousScope synchronous(*this);
    TCVMemStream stream(Buffer, BufferSize);
    if (FileFormat == ioUnknown)
        LoadFromStream(&stream);
    else
        LoadFromStreamFormat(&stream, FileFormat);
}

// The built-in formats ----------------------------------------------------------------------------------------

int32_t TCorvaneIO::LoadBuiltInFile(const std::string& FileName, const qm::TCVFormatDescriptor& Format)
{
    if (Format.ImportFile != nullptr) {
        TCVComponentFormatHost host(*this);
        Format.ImportFile(host, FileName);
        return 0;
    }
    const qm::TCVNamedMethods& named = qm::NamedMethodsOf(Format.FileType);
    const TCVIOCall call = named.LoadFile != nullptr
                               ? named.LoadFile(FileName)
                               : TCVIOCall::ForFileFormat(&TCorvaneIO::LoadFromFileFormat, FileName, Format.FileType);
    return LoadFileFrontEnd(call, Format);
}

int32_t TCorvaneIO::LoadBuiltInStream(TStream* Stream, const qm::TCVFormatDescriptor& Format)
{
    if (Format.ImportStream != nullptr) {
        TCVComponentFormatHost host(*this);
        Format.ImportStream(host, Stream);
        return 0;
    }
    const qm::TCVNamedMethods& named = qm::NamedMethodsOf(Format.FileType);
    const TCVIOCall call = named.LoadStream != nullptr
                               ? named.LoadStream(Stream)
                               : TCVIOCall::ForStreamFormat(&TCorvaneIO::LoadFromStreamFormat, Stream, Format.FileType);
    return LoadStreamFrontEnd(call, Format);
}

// The registry path (plug-in formats) ------------------------------------------------------------------------

bool TCorvaneIO::StartAsyncLoad(TLoadEntry From, const std::string* FileName, TStream* Stream, TIOFileTypeCode FileType)
{
    switch (From) {
    case TLoadEntry::File:
        return StartAsync(TCVIOCall::ForFile(&TCorvaneIO::LoadFromFile, *FileName));
    case TLoadEntry::FileFormat:
        return StartAsync(TCVIOCall::ForFileFormat(&TCorvaneIO::LoadFromFileFormat, *FileName, FileType));
    case TLoadEntry::Stream:
        return StartAsync(TCVIOCall::ForStream(&TCorvaneIO::LoadFromStream, Stream));
    case TLoadEntry::StreamFormat:
        return StartAsync(TCVIOCall::ForStreamFormat(&TCorvaneIO::LoadFromStreamFormat, Stream, FileType));
    }
    return false;
}

void TCorvaneIO::RegistryLoad(const TCVFileFormatInfo& Entry, const std::string* FileName, TStream* Stream,
                              TLoadEntry From)
{
    // A file whose format cannot be read fails at once, on the calling thread; a stream load moves to a worker
    // before it looks at anything.
    const bool unreadableFile = FileName != nullptr && Entry.ReadFunction == nullptr;
    if (!unreadableFile && StartAsyncLoad(From, FileName, Stream, Entry.FileType))
        return;
    FParams->ResetInfo();
    FParams->FileName.clear();
    FParams->FileType = ioUnknown;
    if (Entry.ReadFunction == nullptr || !MakeConsistentBitmap({})) {
        FailAndFinish();
        return;
    }
    if (From == TLoadEntry::File) {
        // LoadFromFile: a reader that raises has failed; a file that cannot be opened raises before the finish.
        FAborting = true;
        {
            TCVWideFileStream file(*FileName, qm::kOpenReadDenyWrite);
            FAborting = false;
            ReadThroughRegistry(Entry, &file, FileName, From);
        }
        DoFinishWork();
        return;
    }
    // The other loads finish whatever happens, and pass an exception on afterwards.
    try {
        FAborting = FileName != nullptr;
        std::unique_ptr<TCVWideFileStream> file;
        if (FileName != nullptr) {
            file = std::make_unique<TCVWideFileStream>(*FileName, qm::kOpenReadDenyWrite);
            FAborting = false;
        }
        ReadThroughRegistry(Entry, file ? file.get() : Stream, FileName, From);
    } catch (...) {
        FailAndFinish();
        throw;
    }
    DoFinishWork();
}

void TCorvaneIO::ReadThroughRegistry(const TCVFileFormatInfo& Entry, TStream* Stream, const std::string* FileName,
                                     TLoadEntry From)
{
    TProgressRec progress = MakeProgressRec();
    if (FileName != nullptr)
        FParams->FileName = *FileName;
    FParams->FileType = Entry.FileType;
    const auto read = [&] {
        ReadWithinBudget(qm::StreamBytesLeft(*Stream),
                         [&] { Entry.ReadFunction(Stream, FPictures.Picture(), *FParams, progress, false); });
    };
    if (From == TLoadEntry::File) {
        try {
            read();
        } catch (const std::exception&) {
            const qm::TCVFormatDescriptor* format = GetFormatDescriptor(Entry.FileType);
            if (format != nullptr && format->RaisesToCaller) {
                FailAndFinish();
                throw;
            }
            FAborting = true;
        }
    } else {
        read();
    }
    if (From != TLoadEntry::File || !FAborting) {
        if (FAutoAdjustDPI)
            AdjustDPI();
        SetViewerDPI(FParams->GetDpiX(), FParams->GetDpiY());
    }
    Update();
}

// Parameters only ---------------------------------------------------------------------------------------------

void TCorvaneIO::ParamsFromFile(const std::string& FileName)
{
    try {
        ParamsFromFileFormat(FileName, FindFileFormat(FileName, true));
    } catch (const std::exception&) {
        FParams->FileType = ioUnknown;
    }
}

void TCorvaneIO::ParamsFromStream(TStream* Stream)
{
    try {
        ParamsFromStreamFormat(Stream, FindStreamFormat(Stream));
    } catch (const std::exception&) {
        FParams->FileType = ioUnknown;
    }
}

void TCorvaneIO::ParamsFromFileFormat(const std::string& FileName, TIOFileTypeCode FileFormat)
{
    FParams->FileType = FileFormat;
    FParams->ResetInfo();
    FAborting = true; // until the file is open
    try {
        TCVWideFileStream file(FileName, qm::kOpenReadDenyWrite);
        FAborting = false;
        ReadParams(&file, FileFormat);
    } catch (const std::exception&) {
        FAborting = true;
    }
    if (FAborting)
        FParams->FileType = ioUnknown;
    FParams->FileName = FileName;
    DoFinishWork();
}

void TCorvaneIO::ParamsFromStreamFormat(TStream* Stream, TIOFileTypeCode FileFormat)
{
    FParams->FileType = FileFormat;
    FParams->ResetInfo();
    FAborting = false;
    try {
        if (Stream == nullptr)
            FAborting = true;
        else
            ReadParams(Stream, FileFormat);
    } catch (const std::exception&) {
        FAborting = true;
    }
    if (FAborting)
        FParams->FileType = ioUnknown;
    DoFinishWork();
}

void TCorvaneIO::ReadParams(TStream* Stream, TIOFileTypeCode FileFormat)
{
    // Parameters-only reads report no progress; they only honour the abort flag.
    TProgressRec progress;
    progress.AbortFlag = &FAborting;
    const qm::TCVFormatDescriptor* format = GetFormatDescriptor(FileFormat);
    TCVReadFunction read = nullptr;
    if (format != nullptr && format->Routes.ReadsParams) {
        read = format->Read;
        if (read == nullptr) {
            FAborting = true; // the format's reader is not built
            return;
        }
    } else if (const TCVFileFormatInfo* entry = CVFileFormatGetInfo(FileFormat)) {
        read = entry->ReadFunction;
    }
    // What a file's parameters may cost is bounded by its bytes as its pictures are.
    if (read != nullptr)
        ReadWithinBudget(qm::StreamBytesLeft(*Stream),
                         [&] { read(Stream, FPictures.Picture(), *FParams, progress, true); });
}

bool TCorvaneIO::ReadWithinBudget(int64_t FileBytes, const std::function<void()>& Read)
{
    // Whatever the read allocates is the load's, up to what its source can stand for; a spent budget is a failed
    // read, however the reader ended.
    if (!qm::RunWithinBudget(FileBytes, [&](qm::TLoadBudget&) { Read(); }))
        return false;
    FAborting = true;
    return true;
}

// The registry built from the format descriptors, its lookups and the file-type text.
#include "io/formats/format_registry.h"

#include "codecs/common/codec_guard.h"
#include "codecs/dicom/dicom.h"
#include "codecs/params/io_params.h"
#include "core/base/io_globals.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/base/text_utils.h"
#include "io/files/page_files.h"
#include "io/formats/format_descriptor.h"
#include "io/media/media_reader.h"
#include "platform/base/files.h"

#include <exception>
#include <vector>

namespace {

using qm::TCVFormatDescriptor;

// What a built-in entry holds while this build lacks the format's codec: the entry still says the format can be
// read or written, and a generic caller that tries learns it failed.
void ReadWithoutCodec(TStream*, TCVBitmap*, TIOParamsVals&, TProgressRec& Progress, bool)
{
    qm::SetAborted(Progress);
}

void WriteWithoutCodec(TStream*, TCVBitmap*, TIOParamsVals&, TProgressRec& Progress)
{
    qm::SetAborted(Progress);
}

TCVReadFunction EntryReader(const TCVFormatDescriptor& format)
{
    if (!format.CanRead)
        return nullptr;
    return format.Read != nullptr ? format.Read : &ReadWithoutCodec;
}

TCVWriteFunction EntryWriter(const TCVFormatDescriptor& format)
{
    if (!format.CanWrite)
        return nullptr;
    return format.Write != nullptr ? format.Write : &WriteWithoutCodec;
}

// Guarded by nothing: entries are added and removed on the user-interface thread (see the header).
constinit std::unique_ptr<std::vector<std::unique_ptr<TCVFileFormatInfo>>> gFormats;

std::unique_ptr<TCVFileFormatInfo> EntryOf(const TCVFormatDescriptor& format)
{
    auto entry = std::make_unique<TCVFileFormatInfo>();
    entry->FileType = format.FileType;
    entry->FullName = format.FullName;
    entry->Extension = format.Extension;
    entry->InternalFormat = true;
    entry->DialogPage = format.DialogPage;
    entry->ReadFunction = EntryReader(format);
    entry->WriteFunction = EntryWriter(format);
    return entry;
}

using qm::ExtensionToken;

} // namespace

int32_t CVFileFormatCount()
{
    return gFormats ? static_cast<int32_t>(gFormats->size()) : 0;
}

TCVFileFormatInfo* CVFileFormatAt(int32_t Index)
{
    if (Index < 0 || Index >= CVFileFormatCount())
        return nullptr;
    return (*gFormats)[static_cast<size_t>(Index)].get();
}

TCVFileFormatInfo* CVFileFormatGetInfo(TIOFileTypeCode FileType)
{
    for (int32_t i = 0; i < CVFileFormatCount(); ++i)
        if (TCVFileFormatInfo* entry = CVFileFormatAt(i); entry->FileType == FileType)
            return entry;
    return nullptr;
}

TCVFileFormatInfo* CVFileFormatGetInfo2(std::string_view Extension)
{
    std::string wanted = CVLowerCase(Extension);
    if (!wanted.empty() && wanted.front() == '.')
        wanted.erase(0, 1);
    for (int32_t i = 0; i < CVFileFormatCount(); ++i) {
        TCVFileFormatInfo* entry = CVFileFormatAt(i);
        for (int32_t e = 0;; ++e) {
            const std::string token = ExtensionToken(entry->Extension, e);
            if (token.empty())
                break;
            if (CVLowerCase(token) == wanted)
                return entry;
        }
    }
    return nullptr;
}

int32_t CVFileFormatGetExtCount(TIOFileTypeCode FileType)
{
    int32_t count = 0;
    while (!CVFileFormatGetExt(FileType, count).empty())
        ++count;
    return count;
}

std::string CVFileFormatGetExt(TIOFileTypeCode FileType, int32_t Index)
{
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo(FileType);
    return entry != nullptr && Index >= 0 ? ExtensionToken(entry->Extension, Index) : std::string();
}

void CVFileFormatAdd(std::unique_ptr<TCVFileFormatInfo> Entry)
{
    if (!Entry)
        return;
    if (!gFormats)
        gFormats = std::make_unique<std::vector<std::unique_ptr<TCVFileFormatInfo>>>();
    gFormats->push_back(std::move(Entry));
}

void CVFileFormatRemove(TIOFileTypeCode FileType)
{
    if (!gFormats)
        return;
    for (auto it = gFormats->begin(); it != gFormats->end(); ++it)
        if ((*it)->FileType == FileType) {
            gFormats->erase(it);
            return;
        }
}

void CVUpdateGIFStatus()
{
    if (TCVFileFormatInfo* gif = CVFileFormatGetInfo(ioGIF)) {
        const TCVFormatDescriptor& format = *qm::FindFormatDescriptor(ioGIF);
        gif->ReadFunction = DefGIF_LZWDECOMPFUNC != nullptr ? EntryReader(format) : nullptr;
        gif->WriteFunction = DefGIF_LZWCOMPFUNC != nullptr ? EntryWriter(format) : nullptr;
    }
}

TIOFileTypeCode CVExtToFileFormat(std::string_view Extension)
{
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(Extension); // which compares without case
    return entry != nullptr ? entry->FileType : ioUnknown;
}

bool CVIsInternalFormat(std::string_view Extension)
{
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(Extension);
    return entry != nullptr && entry->InternalFormat;
}

bool IsKnownFormat(const std::string& FileName)
{
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(CVExtractFileExtS(FileName, true));
    return entry != nullptr && entry->ReadFunction != nullptr;
}

namespace {

// The frames the file says it holds, unweighed.
int32_t StatedFramesCount(const std::string& FileName)
{
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(CVExtractFileExtS(FileName, false));
    if (entry == nullptr || entry->FileType == ioUnknown || entry->FileType == ioAVI)
        return CVMediaFileFramesCount(FileName);
    // The page counters serve here too, the signature tests of DCX and icon files with them. They raise when the
    // file cannot be opened; such a file has no frames.
    try {
        switch (entry->FileType) {
        case ioTIFF:
            return EnumTIFFIm(FileName);
        case ioGIF:
            return EnumGIFIm(FileName);
        case ioICO:
            return EnumICOIm(FileName);
        case ioDCX:
            return EnumDCXIm(FileName);
        case ioDICOM:
            return CVDICOMImageCount(FileName);
        default:
            return 1;
        }
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

int32_t CVGetFileFramesCount(const std::string& FileName)
{
    // Callers make an image for every frame counted: a count the file's bytes cannot pay for is cut to what
    // they can. What is no file (a device the media graph opens) has no bytes to weigh.
    const int64_t bytes = FileSizeOf(FileName);
    if (bytes < 0)
        return StatedFramesCount(FileName);
    // The count's walk is bounded by the file's bytes like a load: a file that cannot be counted within them has
    // no frames.
    int32_t stated = 0;
    if (qm::RunWithinBudget(bytes, [&](qm::TLoadBudget&) { stated = StatedFramesCount(FileName); }))
        return 0;
    return qm::AffordablePictureCount(stated, bytes);
}

int32_t CVFindNumberWithKnownFormat(const std::string& Directory)
{
    const std::string folder = IncludeTrailingPathDelimiter(Directory);
    TSearchRec found;
    if (FindFirst(folder + "*.*", faArchive, found) != 0)
        return 0;
    int32_t count = 0;
    do {
        if ((found.Attr & faDirectory) == 0 && IsKnownFormat(folder + found.Name))
            ++count;
    } while (FindNext(found) == 0);
    FindClose(found);
    return count;
}

std::string GetFileTypeStr(const TIOParamsVals& Params)
{
    std::string text;
    if (const TCVFileFormatInfo* entry = CVFileFormatGetInfo(Params.FileType))
        text = entry->FullName + " (" + CVUpperCase(ExtensionToken(entry->Extension, 0)) + ")";
    const qm::TCVFormatDescriptor* format = qm::FindFormatDescriptor(Params.FileType);
    return format != nullptr && format->TypeText != nullptr ? text + format->TypeText(Params) : text;
}

namespace qm {

void CreateFormatRegistry()
{
    gFormats = std::make_unique<std::vector<std::unique_ptr<TCVFileFormatInfo>>>();
    for (const TCVFormatDescriptor* format : FormatDescriptors())
        if (format->Registered)
            gFormats->push_back(EntryOf(*format));
}

void FreeFormatRegistry()
{
    gFormats.reset();
}

} // namespace qm

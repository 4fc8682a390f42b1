// One file format as the I/O component sees it: a single record holding its registry entry, its codec's reader,
// writer and signature tests, and what the component's loads and saves do for it. Each format's record lives in
// its own file under io/formats/ and is listed once in io/formats/format_list.cpp, whose order is the registry's;
// the detection order and the save-extension order are lists over the same records.
//
// A load or a save looks the record up once and hands it down. A capability a format lacks is an empty field. The
// record's steps see the component through the host they are handed (format_host.h), never the component itself.
#pragma once

#include "io/formats/format_host.h"
#include "io/formats/format_registry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class TStream;

namespace qm {

// Which pictures a save writes as they are; the others are converted to cv24RGB first.
enum TCVSaveFormatRule : uint8_t
{
    sfAny,            // every pixel format: the writer decides
    sf24Or1,          // cv24RGB and cv1g
    sf24Or1FileAnd48, // cv24RGB and cv1g, and cv48RGB when saving to a file
};

// Which of the component's entry points hand the format to its frame; the others fail or take another path.
struct TCVFormatRoutes
{
    bool LoadsFile;         // the file loads
    bool LoadsStream;       // LoadFromStream, for content found as this format
    bool LoadsStreamByCode; // LoadFromStreamFormat
    bool SavesStream;       // SaveToStream, and SaveToFile by any of the format's extensions
    bool ReadsParams;       // the parameters-only reads
};
inline constexpr TCVFormatRoutes kRasterRoutes{true, true, true, true, true};         // loads and saves of each kind
inline constexpr TCVFormatRoutes kReadOnlyRoutes{true, true, true, false, true};      // no saves
inline constexpr TCVFormatRoutes kFileImportRoutes{true, false, false, false, false}; // imported from files only
inline constexpr TCVFormatRoutes kWriteOnlyRoutes{false, false, false, true, false};
inline constexpr TCVFormatRoutes kViewerFileRoutes{true, true, true, false, false}; // the views write these
inline constexpr TCVFormatRoutes kNoRoutes{false, false, false, false, false};

// What one file of a format may hold. A file of many pictures backs them all with the same bytes: its loads weigh
// the pictures together against the file (qm::TLoadBudget, codecs/common/codec_guard.h).
enum class TCVFilePictures : uint8_t
{
    One,    // one picture
    Pages,  // pages or frames, each a picture of its own: the thumbnail view reads them all
    Layers, // layers, read together into a picture view's layers
};

// The resolution steps a format's loads take after its reader.
struct TCVDPISteps
{
    bool Check = true;            // CheckDPI: a resolution below 2 becomes the default one
    bool Adjust = true;           // AdjustDPI, when the component's AutoAdjustDPI is set
    bool ViewerFromFile = true;   // SetViewerDPI in the file form
    bool ViewerFromStream = true; // SetViewerDPI in the stream form
};

// A signature recognised by the first bytes: it needs a stream larger than MinSize, reads Length bytes (at most
// kMaxSignatureLength) and matches when Matches holds for them.
inline constexpr int32_t kMaxSignatureLength = 128;
struct TCVSignature
{
    int64_t MinSize;
    int32_t Length;
    bool (*Matches)(const uint8_t* Head);
};

// What a format's own reader step works with. StreamHeaders is the component's setting for stream loads and
// false for file loads.
struct TCVLoadStep
{
    TCVFormatHost& Host;
    TStream* Stream;
    TProgressRec& Progress;
    bool StreamHeaders;
    bool FromFile; // Stream is the file a file load opened
};

// What a format's own writer step works with.
struct TCVSaveStep
{
    TCVFormatHost& Host;
    TStream* Stream;
    TProgressRec& Progress;
};

struct TCVFormatDescriptor
{
    TIOFileTypeCode FileType = ioUnknown;
    // The codec's file-name stem: codecs/<name>.h, fuzz/fuzz_<name>.cpp, fuzz/corpus/<name>/. Empty without a codec.
    const char* CodecName = "";

    // The registry entry (none for the codes that have no entry of their own).
    bool Registered = true;
    const char* FullName = "";
    const char* Extension = ""; // upper case, ";"-separated, the default first
    TPreviewParams DialogPage{};
    // What the entry says of the format. A format whose codec this build lacks still says it can be read or
    // written; its loads and saves fail.
    bool CanRead = false;
    bool CanWrite = false;

    // The codec.
    TCVReadFunction Read = nullptr;
    TCVWriteFunction Write = nullptr;
    // First-bytes signatures; the detection order names them by index.
    std::span<const TCVSignature> Signatures{};
    // The content test, run for streams larger than TryMinSize.
    TCVTryFunction Try = nullptr;
    int64_t TryMinSize = 0;

    // The component.
    TCVFormatRoutes Routes = kNoRoutes;
    TCVFilePictures Pictures = TCVFilePictures::One;
    TCVSaveFormatRule SaveFormats = sfAny;
    // The extensions (lower case, ";"-separated) SaveToFile hands straight to the format's writer.
    const char* SaveExtensions = "";
    TCVDPISteps DPI{};
    // The 4-letter tag of the 12-byte stream header: detection recognises it, and stream saves put it first while
    // the component's StreamHeaders is set. Nil: the format has none.
    const char* StreamHeaderTag = nullptr;
    bool PatchHeaderOnlyOnSuccess = false; // a failed writer leaves the 12 placeholder bytes as they are
    // The reader step, where a load does more than call Read: the frame or page count for formats that count
    // them (else 0), or nothing when the stream is not the format's, which ends the load with Aborting set.
    std::optional<int32_t> (*ReadStep)(TCVLoadStep& Step) = nullptr;
    // True when the reader's exceptions say why a load failed in words the user needs (camera RAW: a stage out of
    // memory, a camera not supported): they reach the caller after the failed load's finish step, instead of
    // ending as a plain failed load.
    bool RaisesToCaller = false;
    // The writer step, where a save does more than call Write (the picture still has to be one Write takes).
    void (*WriteStep)(TCVSaveStep& Step) = nullptr;
    // True when this load works on the picture it finds (headerless pixels read into the prepared picture) or
    // puts its pictures into the attached view's layers, so that it may leave the component's picture as it was:
    // the frame then neither empties the picture before the reader nor takes an empty one for a failure. Nil:
    // every load reads into an emptied picture.
    bool (*KeepsPicture)(TCVFormatHost& Host) = nullptr;
    // A format the component reads by a method of its own instead of the frame (metafiles, AVI, the views' own
    // files): the file and stream loads call these, and they finish by themselves. Nil: the frame reads it.
    void (*ImportFile)(TCVFormatHost& Host, const std::string& FileName) = nullptr;
    void (*ImportStream)(TCVFormatHost& Host, TStream* Stream) = nullptr;
    // The extensions (lower case, ";"-separated) LoadFromFile hands to ImportFile by name alone, before the
    // registry is asked: a format the registry does not list (AVI).
    const char* ImportExtensions = "";
    void (*BeforeFileLoad)(TCVFormatHost& Host) = nullptr; // before a file load opens its file
    void (*AfterLoad)(TCVFormatHost& Host) = nullptr;      // after the resolution steps, before the file type is set

    // What GetFileTypeStr adds after the format's name: what the parameters say of the compression or colours.
    std::string (*TypeText)(const TIOParamsVals& Params) = nullptr;
};

// The word at Index of a format's type-text words; empty past the list.
inline std::string TypeWord(std::span<const char* const> Words, size_t Index)
{
    return Index < Words.size() ? Words[Index] : "";
}

// Every format once, the registered ones first in registry order.
std::span<const TCVFormatDescriptor* const> FormatDescriptors();
// The record of a code, registered or not; nil for any other code.
const TCVFormatDescriptor* FindFormatDescriptor(TIOFileTypeCode FileType);

// One step of content detection.
enum class TCVDetectBy : uint8_t
{
    StreamHeader, // the format's 12-byte stream header
    Signature,    // the format's first-bytes signature with the step's index
    Content,      // the format's content test
    Plugins,      // the content tests of the registry's entries, in registry order
};
struct TCVDetectionStep
{
    TCVDetectBy By;
    TIOFileTypeCode FileType = ioUnknown;
    uint8_t Signature = 0;
};
std::span<const TCVDetectionStep> DetectionOrder();

// The record whose SaveExtensions hold the extension (lower case, with its dot), in the fixed order SaveToFile
// compares them; nil when none does.
const TCVFormatDescriptor* FindSaveDescriptor(std::string_view Extension);
// The record whose ImportExtensions hold the extension (lower case, with its dot); nil when none does.
const TCVFormatDescriptor* FindImportDescriptor(std::string_view Extension);

// True for a file name whose extension is ".eps" (in any case): Encapsulated PostScript, one page placed as the
// picture rather than a document of pages.
bool NamesEncapsulatedPostScript(std::string_view FileName);
// The descriptor that writes a file of that name in Format: the Encapsulated PostScript writing for the
// PostScript format's own descriptor and a ".eps" name, Format itself otherwise.
const TCVFormatDescriptor& WritingForFileName(const TCVFormatDescriptor& Format, std::string_view FileName);

// The ";"-separated token at Index; empty past the end (or for an empty token).
std::string ExtensionToken(std::string_view List, int32_t Index);

} // namespace qm

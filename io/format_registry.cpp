// The built-in formats in registry order, the registry built from them, its lookups and the file-type text.
#include "io/format_registry.h"

#include "codecs/io_params.h"
#include "core/base/io_globals.h"
#include "core/base/text_utils.h"
#include "io/builtin_codecs.h"
#include "io/format_detection.h"
#include "platform/base/files.h"

#include <array>
#include <vector>

namespace {

using qm::TCVBuiltInFormat;

// Value-initialised page set, shared by the entries that name no preview page of their own.
constexpr TPreviewParams kNoPage{};

// Dispatch columns, in the order of TCVBuiltInFormat: file loader, stream loader after detection, stream loader
// by code, stream writer, parameters reader.
struct TDispatch
{
    // The constants below and Format read these flags by position, so a flag added or moved here
    // has to be carried through both.
    bool LoadsFile, LoadsStream, LoadsStreamByCode, SavesStream, ReadsParams;
};
constexpr TDispatch kRaster{true, true, true, true, true};        // a loader and a writer of each kind
constexpr TDispatch kReadOnly{true, true, true, false, true};     // no writer
constexpr TDispatch kFileImport{true, false, false, false, false};  // metafiles: imported from files only
constexpr TDispatch kWriteOnly{false, false, false, true, false};  // PostScript and PDF
constexpr TDispatch kViewerFile{true, true, true, false, false};   // written by the views, not by the component

// Builds a table row for a format that also gets a registry entry: the literal true is the
// Registered column. The AVI and raw pixel rows need false there, so they are spelled out in full.
// The three codec columns start null and are filled by WithCodec.
constexpr TCVBuiltInFormat Format(TIOFileTypeCode code, const char* name, const char* extensions, TPreviewParams page,
                                  bool canRead, bool canWrite, TDispatch d, qm::TCVSaveFormatRule save)
{
    return TCVBuiltInFormat{code, name, extensions, page, true, canRead, canWrite, d.LoadsFile, d.LoadsStream,
                            d.LoadsStreamByCode, d.SavesStream, d.ReadsParams, save, nullptr, nullptr, nullptr};
}

// Takes the row by value and returns the changed copy, which lets it wrap Format inside a constant
// expression. The test may stay null, as for GIF and BMP: detection recognises those by their
// leading bytes, and a null test simply counts as no match.
constexpr TCVBuiltInFormat WithCodec(TCVBuiltInFormat format, TCVReadFunction read, TCVWriteFunction write,
                                     TCVTryFunction test = nullptr)
{
    format.Read = read;
    format.Write = write;
    format.Try = test;
    return format;
}

// Adapts AVITryStream to the content test signature; the type code is not needed because the row
// serves one format.
bool TryAVI(TStream* Stream, TIOFileTypeCode)
{
    return AVITryStream(Stream);
}

// Every built-in format once: the 24 registry entries in registry order, then the two codes without an entry.
// The codec columns (reader, writer, content test) are filled as the codecs are built; a format whose codec is
// missing loads and saves as a failure.
constexpr std::array<TCVBuiltInFormat, 26> kBuiltInFormats = [] {
    using enum qm::TCVSaveFormatRule;
    // The size must match the rows: one too many does not compile, but one too few compiles and
    // leaves a blank row at the end. Order matters too, since the registry copies it and its
    // lookups return the first match. Extension lists must hold no empty token, because the
    // extension lookup stops reading a list at the first one.
    std::array<TCVBuiltInFormat, 26> f = {{
        Format(ioTIFF, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F;XIF", {ppTIFF}, true, true, kRaster, sfAny),
        WithCodec(Format(ioGIF, "CompuServe Bitmap", "GIF", {ppGIF}, true, true, kRaster, sfAny), &qm::GIFRead,
                  &qm::GIFWrite),
        WithCodec(Format(ioJPEG, "JPEG Bitmap", "JPG;JPEG;JPE;JIF", {ppJPEG}, true, true, kRaster, sf24Or1),
                  &qm::JPEGRead, &qm::JPEGWrite, &qm::JPEGTry),
        Format(ioPCX, "PaintBrush", "PCX", {ppPCX}, true, true, kRaster, sf24Or1),
        WithCodec(Format(ioBMP, "Windows Bitmap", "BMP;DIB;RLE", {ppBMP}, true, true, kRaster, sfAny), &qm::BMPRead,
                  &qm::BMPWrite),
        Format(ioICO, "Windows Icon", "ICO", kNoPage, true, true, kRaster, sf24Or1),
        Format(ioCUR, "Windows Cursor", "CUR", kNoPage, true, false, kReadOnly, sfAny),
        WithCodec(Format(ioPNG, "Portable Network Graphics", "PNG", {ppPNG}, true, true, kRaster, sfAny), &qm::PNGRead,
                  &qm::PNGWrite, &qm::PNGTry),
        Format(ioDICOM, "DICOM Bitmap", "DCM;DIC;DICOM", kNoPage, true, false, kReadOnly, sfAny),
        Format(ioWMF, "Windows Metafile", "WMF", kNoPage, true, false, kFileImport, sfAny),
        Format(ioEMF, "Enhanced Windows Metafile", "EMF", kNoPage, true, false, kFileImport, sfAny),
        Format(ioTGA, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", {ppTGA}, true, true, kRaster, sf24Or1),
        Format(ioPXM, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM", kNoPage, true, true, kRaster,
               sf24Or1FileAnd48),
        Format(ioWBMP, "Wireless Bitmap", "WBMP", kNoPage, true, true, kRaster, sf24Or1),
        Format(ioJP2, "JPEG2000", "JP2", {ppJ2000}, true, true, kRaster, sf24Or1),
        Format(ioJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", {ppJ2000}, true, true, kRaster, sf24Or1),
        Format(ioPS, "PostScript Level 2", "PS;EPS", kNoPage, false, true, kWriteOnly, sf24Or1),
        Format(ioPDF, "Adobe PDF", "PDF", kNoPage, false, true, kWriteOnly, sf24Or1),
        Format(ioDCX, "Multipage PCX", "DCX", kNoPage, true, true, kRaster, sfAny),
        Format(ioRAW, "Camera RAW", "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2", kNoPage, true, false,
               kReadOnly, sfAny),
        Format(ioPSD, "Photoshop PSD", "PSD", kNoPage, true, true, kRaster, sfAny),
        Format(ioCVV, "Vectorial objects", "CVV", kNoPage, true, true, kViewerFile, sfAny),
        Format(ioLYR, "Layers", "LYR", kNoPage, true, true, kViewerFile, sfAny),
        Format(ioALL, "Layers and objects", "ALL", kNoPage, true, true, kViewerFile, sfAny),
        // AVI files are read through their own path; only their content test lives here.
        TCVBuiltInFormat{ioAVI, "", "", kNoPage, false, false, false, false, false, false, false, false, sfAny,
                         nullptr, nullptr, &TryAVI},
        // Raw pixel data: loaded and saved by explicit code only, never detected.
        TCVBuiltInFormat{ioBMPRAW, "", "", kNoPage, false, false, false, true, false, true, false, false, sfAny,
                         nullptr, nullptr, nullptr},
    }};
    return f;
}();

// Guarded by nothing: entries are added and removed on the user-interface thread (see the header).
constinit std::unique_ptr<std::vector<std::unique_ptr<TCVFileFormatInfo>>> gFormats;

// Makes the registry's view of a row. The real codecs stay in the table; here a non-null read or
// write function only tells that the format can be read or written. PDF, for example, has CanRead
// false, so its ReadFunction is null and IsKnownFormat answers false for it.
std::unique_ptr<TCVFileFormatInfo> EntryOf(const TCVBuiltInFormat& format)
{
    auto entry = std::make_unique<TCVFileFormatInfo>();
    entry->FileType = format.FileType;
    entry->FullName = format.FullName;
    entry->Extension = format.Extension;
    entry->InternalFormat = true;
    entry->DialogPage = format.DialogPage;
    entry->ReadFunction = format.CanRead ? &CVPlaceholderRead : nullptr;
    entry->WriteFunction = format.CanWrite ? &CVPlaceholderWrite : nullptr;
    // Set for every built-in entry, so the plug-in loop of the detection may call it and gets no;
    // the built-in content tests are run from the table instead.
    entry->TryFunction = &CVPlaceholderTry;
    return entry;
}

// The ";"-separated token at Index; empty past the end (or for an empty token).
std::string ExtensionToken(std::string_view list, int32_t index)
{
    // With "PS;EPS" and index 1 the separator is found at 2, start becomes 3 and the rest, "EPS",
    // is returned. Index 2 finds no further separator and gives an empty string.
    size_t start = 0;
    for (int32_t i = 0; i < index; ++i) {
        const size_t next = list.find(';', start);
        if (next == std::string_view::npos)
            return {};
        start = next + 1;
    }
    // After a trailing separator start equals the length of the list, which substr accepts, giving
    // an empty token.
    const size_t end = list.find(';', start);
    return std::string(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// The compression or colour-space words GetFileTypeStr appends.
std::string FileTypeDetail(const TIOParamsVals& params)
{
    // The words are picked by the numeric value of the parameter, so their order is fixed by those
    // values: TIFF compression 5 gives " LZW". Each word brings its own leading space because the
    // caller appends it directly.
    static constexpr std::array<const char*, 11> kTIFF = {
        " Uncompressed", " Huffman", " Group 3 Fax", " Group 3 Fax 2D", " Group 4 Fax", " LZW",
        " Jpeg v.5",     " Jpeg",    " PackBits RLE", " ZIP",        " Deflate"};
    static constexpr std::array<const char*, 5> kJPEG = {"", " Gray level", " YCbCr", " CMYK", " YCbCrK"};
    static constexpr std::array<const char*, 4> kBMP = {" ver.1", " ver.3", " OS/2 v.1", " OS/2 v.2"};
    static constexpr std::array<const char*, 3> kJ2000 = {" Gray level", " RGB", " YCbCr"};
    // A value beyond the table adds no text instead of reading past the array, for example a TIFF
    // compression of 11 with eleven words.
    const auto pick = [](const auto& words, size_t index) -> std::string {
        return index < words.size() ? words[index] : "";
    };
    switch (params.FileType) {
    case ioTIFF:
        return pick(kTIFF, params.TIFF_Compression);
    case ioGIF:
        return params.GIF_Interlaced ? " Interlaced" : "";
    case ioJPEG:
        return pick(kJPEG, params.JPEG_ColorSpace);
    case ioPCX:
        return params.PCX_Compression == ioPCX_UNCOMPRESSED ? " Uncompressed" : "";
    case ioBMP:
        return pick(kBMP, params.BMP_Version);
    case ioPNG:
        return params.PNG_Interlaced ? " Interlaced" : "";
    case ioTGA:
        return params.TGA_Compressed ? " Compressed" : " Uncompressed";
    case ioJP2:
    case ioJ2K:
        return pick(kJ2000, params.J2000_ColorSpace);
    case ioRAW:
        return " (" + params.RAW_Camera + ")";
    default:
        return "";
    }
}

} // namespace

// Does nothing; its address is what counts, as the non-null mark of a readable format.
void CVPlaceholderRead(TStream*, TCVBitmap*, TIOParamsVals&, TProgressRec&, bool) {}

// The same mark for a format that can be written.
void CVPlaceholderWrite(TStream*, TCVBitmap*, TIOParamsVals&, TProgressRec&) {}

bool CVPlaceholderTry(TStream*, TIOFileTypeCode)
{
    return false;
}

int32_t CVFileFormatCount()
{
    // Zero before the registry is created and after it is freed, which makes the loops over the
    // entries safe to run at those times.
    return gFormats ? static_cast<int32_t>(gFormats->size()) : 0;
}

TCVFileFormatInfo* CVFileFormatAt(int32_t Index)
{
    // The count is 0 without a registry, so this check also protects the dereference below.
    if (Index < 0 || Index >= CVFileFormatCount())
        return nullptr;
    // The registry keeps ownership. Entries are held by pointer, so adding others does not move
    // this one; it stays valid until it is removed or the registry is rebuilt or freed.
    return (*gFormats)[static_cast<size_t>(Index)].get();
}

TCVFileFormatInfo* CVFileFormatGetInfo(TIOFileTypeCode FileType)
{
    // The first entry wins, so one added later with the code of a built-in format is not found
    // here while the built-in is present.
    for (int32_t i = 0; i < CVFileFormatCount(); ++i)
        if (TCVFileFormatInfo* entry = CVFileFormatAt(i); entry->FileType == FileType)
            return entry;
    return nullptr;
}

TCVFileFormatInfo* CVFileFormatGetInfo2(std::string_view Extension)
{
    // Both sides are compared in lower case and one leading dot is dropped, so ".TIF" and "tif"
    // both find TIFF. An empty extension matches nothing, since empty tokens are never compared.
    std::string wanted = CVLowerCase(Extension);
    if (!wanted.empty() && wanted.front() == '.')
        wanted.erase(0, 1);
    for (int32_t i = 0; i < CVFileFormatCount(); ++i) {
        TCVFileFormatInfo* entry = CVFileFormatAt(i);
        // The token count is not known beforehand; the first empty token ends the list.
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
    // Relies on GetExt giving an empty string past the last token and for an unregistered type,
    // which therefore counts 0. "PS;EPS" stops at index 2 and counts 2.
    while (!CVFileFormatGetExt(FileType, count).empty())
        ++count;
    return count;
}

std::string CVFileFormatGetExt(TIOFileTypeCode FileType, int32_t Index)
{
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo(FileType);
    // A negative index has to be refused here: ExtensionToken would skip its loop and return the
    // first token.
    return entry != nullptr && Index >= 0 ? ExtensionToken(entry->Extension, Index) : std::string();
}

// Takes ownership and appends, so built-in entries keep precedence in lookups. A null entry is
// ignored. The list is made on demand, but a later CreateFormatRegistry replaces it and drops what
// was added before.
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
            // Destroys the entry, so pointers to it handed out earlier become invalid. The erase
            // also invalidates the iterator, hence the immediate return; a second entry of the
            // same type stays.
            gFormats->erase(it);
            return;
        }
}

void CVUpdateGIFStatus()
{
    // Readability and writability of GIF follow the two LZW hooks as they are at this call, so it
    // must be repeated after either changes and after the registry is rebuilt, which sets both
    // functions from the table again.
    if (TCVFileFormatInfo* gif = CVFileFormatGetInfo(ioGIF)) {
        gif->ReadFunction = DefGIF_LZWDECOMPFUNC != nullptr ? &CVPlaceholderRead : nullptr;
        gif->WriteFunction = DefGIF_LZWCOMPFUNC != nullptr ? &CVPlaceholderWrite : nullptr;
    }
}

TIOFileTypeCode CVExtToFileFormat(std::string_view Extension)
{
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(Extension);  // which compares without case
    return entry != nullptr ? entry->FileType : ioUnknown;
}

bool CVIsInternalFormat(std::string_view Extension)
{
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(Extension);
    // Unregistered extensions give false, just as those of entries added with InternalFormat unset
    // do.
    return entry != nullptr && entry->InternalFormat;
}

bool IsKnownFormat(const std::string& FileName)
{
    // Judges by the extension alone; the file is neither opened nor checked for existence.
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(CVExtractFileExtS(FileName, true));
    return entry != nullptr && entry->ReadFunction != nullptr;
}

int32_t CVFindNumberWithKnownFormat(const std::string& Directory)
{
    const std::string folder = IncludeTrailingPathDelimiter(Directory);
    TSearchRec found;
    // A non-zero result means nothing was found, so there is no search to close on this path.
    if (FindFirst(folder + "*.*", faArchive, found) != 0)
        return 0;
    int32_t count = 0;
    // FindFirst has already delivered the first match, so the test comes after the body.
    // Directories are skipped because a folder named like a picture would pass the extension test.
    do {
        if ((found.Attr & faDirectory) == 0 && IsKnownFormat(folder + found.Name))
            ++count;
    } while (FindNext(found) == 0);
    FindClose(found);
    return count;
}

std::string GetFileTypeStr(const TIOParamsVals& Params)
{
    // JPEG with colour space 2 gives "JPEG Bitmap (JPG) YCbCr": full name, first extension in
    // capitals, then the detail. Without a registry entry only the detail remains.
    std::string text;
    if (const TCVFileFormatInfo* entry = CVFileFormatGetInfo(Params.FileType))
        text = entry->FullName + " (" + CVUpperCase(ExtensionToken(entry->Extension, 0)) + ")";
    return text + FileTypeDetail(Params);
}

namespace qm {

// Searches the constant table, not the registry, so it also finds AVI and raw pixel data and is
// unaffected by entries removed. The result stays valid for the whole run; a code that only a
// plug-in uses gives null.
const TCVBuiltInFormat* FindBuiltInFormat(TIOFileTypeCode FileType)
{
    for (const TCVBuiltInFormat& format : kBuiltInFormats)
        if (format.FileType == FileType)
            return &format;
    return nullptr;
}

std::span<const TCVBuiltInFormat> BuiltInFormats()
{
    return kBuiltInFormats;
}

void CreateFormatRegistry()
{
    // Starts from an empty list, so calling it again discards added entries and invalidates every
    // entry pointer given out before.
    gFormats = std::make_unique<std::vector<std::unique_ptr<TCVFileFormatInfo>>>();
    for (const TCVBuiltInFormat& format : kBuiltInFormats)
        if (format.Registered)
            gFormats->push_back(EntryOf(format));
}

void FreeFormatRegistry()
{
    // Destroys all entries; lookups then find nothing until an entry is added or the registry is
    // created again.
    gFormats.reset();
}

} // namespace qm

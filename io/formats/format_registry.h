// The file-type codes, the format registry (an entry per built-in format descriptor, entries plug-ins add) and its
// lookups.
#pragma once

#include "core/base/defs.h"
#include "platform/base/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TCVBitmap;
class TIOParamsVals;
class TStream;

// The code of a picture format. Values 22 and 23 are not used; plug-in formats take ioPluginBase and up.
using TIOFileTypeCode = int32_t;
inline constexpr TIOFileTypeCode ioUnknown = 0;
inline constexpr TIOFileTypeCode ioTIFF = 1;
inline constexpr TIOFileTypeCode ioGIF = 2;
inline constexpr TIOFileTypeCode ioJPEG = 3;
inline constexpr TIOFileTypeCode ioPCX = 4;
inline constexpr TIOFileTypeCode ioBMP = 5;
inline constexpr TIOFileTypeCode ioICO = 6;
inline constexpr TIOFileTypeCode ioCUR = 7;
inline constexpr TIOFileTypeCode ioPNG = 8;
inline constexpr TIOFileTypeCode ioWMF = 9;
inline constexpr TIOFileTypeCode ioEMF = 10;
inline constexpr TIOFileTypeCode ioTGA = 11;
inline constexpr TIOFileTypeCode ioPXM = 12;
inline constexpr TIOFileTypeCode ioJP2 = 13;
inline constexpr TIOFileTypeCode ioJ2K = 14;
inline constexpr TIOFileTypeCode ioAVI = 15; // no registry entry
inline constexpr TIOFileTypeCode ioWBMP = 16;
inline constexpr TIOFileTypeCode ioPS = 17;
inline constexpr TIOFileTypeCode ioPDF = 18;
inline constexpr TIOFileTypeCode ioDCX = 19;
inline constexpr TIOFileTypeCode ioRAW = 20;
inline constexpr TIOFileTypeCode ioBMPRAW = 21; // no registry entry
inline constexpr TIOFileTypeCode ioPSD = 24;
inline constexpr TIOFileTypeCode ioCVV = 25;
inline constexpr TIOFileTypeCode ioLYR = 26;
inline constexpr TIOFileTypeCode ioALL = 27;
inline constexpr TIOFileTypeCode ioDICOM = 28;
inline constexpr TIOFileTypeCode ioPluginBase = 4096;

// The pages of the save-parameters dialog a format has.
enum TPreviewParamsItems : uint8_t
{
    ppALL,
    ppAUTO,
    ppJPEG,
    ppTIFF,
    ppGIF,
    ppBMP,
    ppPCX,
    ppPNG,
    ppTGA,
    ppJ2000
};
QM_SET_ORDINALS(TPreviewParamsItems, 10)
using TPreviewParams = TSet<TPreviewParamsItems>;

// A reader fills Bitmap and IOParams from the stream's position (only IOParams when Preview is set); a writer
// writes Bitmap; both report failure through Progress's abort flag. A content test answers whether the stream at
// its position holds the format, and leaves the position where it was.
using TCVReadFunction = void (*)(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                                 bool Preview);
using TCVWriteFunction = void (*)(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
using TCVTryFunction = bool (*)(TStream* Stream, TIOFileTypeCode FileType);

// One registry entry.
class TCVFileFormatInfo : public TObject
{
public:
    TIOFileTypeCode FileType = ioUnknown;
    std::string FullName;
    // Extensions without dots, upper case, separated by ";"; the first is the default.
    std::string Extension;
    // True for the built-in formats, which the I/O component handles through their descriptors.
    bool InternalFormat = false;
    TPreviewParams DialogPage;
    // Nil: the format cannot be read (written). A built-in entry holds its codec's reader (writer), or one that
    // fails through the abort flag while this build lacks the codec.
    TCVReadFunction ReadFunction = nullptr;
    TCVWriteFunction WriteFunction = nullptr;
    TCVTryFunction TryFunction = nullptr; // nil for the built-in formats, which detection tests in its own order
};

// The registry: ordered, owning its entries; every lookup returns the first match. It exists from the I/O unit's
// start-up to its shut-down; entries are added and removed on the user-interface thread only.
int32_t CVFileFormatCount();
// The entry at Index (0 .. count - 1), else nil.
TCVFileFormatInfo* CVFileFormatAt(int32_t Index);
// The first entry of the code, or nil.
TCVFileFormatInfo* CVFileFormatGetInfo(TIOFileTypeCode FileType);
// The first entry listing the extension (any case, one leading "." ignored), or nil.
TCVFileFormatInfo* CVFileFormatGetInfo2(std::string_view Extension);
// The number of extensions of the code's entry; 0 for an unregistered code.
int32_t CVFileFormatGetExtCount(TIOFileTypeCode FileType);
// The extension at 0-based Index as stored (upper case, no dot); empty past the list or for an unknown code.
std::string CVFileFormatGetExt(TIOFileTypeCode FileType, int32_t Index);
// Appends the entry; the registry owns it from now on.
void CVFileFormatAdd(std::unique_ptr<TCVFileFormatInfo> Entry);
// Removes and frees the first entry of the code; nothing when there is none.
void CVFileFormatRemove(TIOFileTypeCode FileType);
// The GIF entry can read while DefGIF_LZWDECOMPFUNC is set and write while DefGIF_LZWCOMPFUNC is set.
void CVUpdateGIFStatus();
// The code registered for the extension, 0 when none is.
TIOFileTypeCode CVExtToFileFormat(std::string_view Extension);
// True when the extension's entry is a built-in one.
bool CVIsInternalFormat(std::string_view Extension);
// True when the file name's extension has an entry that can be read.
bool IsKnownFormat(const std::string& FileName);
// The frames of the file: the pages, frames or pictures of a TIFF, GIF, ICO, DCX or DICOM file, 1 for any other
// format that can be read, 0 when the file cannot be read. A name without a registry entry is taken for a media
// file, counted by the media graph. Never more than the file's bytes can pay images for
// (qm::AffordablePictureCount): the count of a file that states more is cut to that.
int32_t CVGetFileFramesCount(const std::string& FileName);
// The number of files (not folders) in Directory whose extension IsKnownFormat accepts; 0 when it cannot be read.
int32_t CVFindNumberWithKnownFormat(const std::string& Directory);
// The display text of Params.FileType: "<full name> (<first extension>)" and, for some formats, what the
// parameters say of the compression; empty for a code without an entry.
std::string GetFileTypeStr(const TIOParamsVals& Params);

namespace qm {

// The I/O unit's start-up builds the registry from the built-in formats; its shut-down frees it.
void CreateFormatRegistry();
void FreeFormatRegistry();

} // namespace qm

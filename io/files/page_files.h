// The I/O unit's functions over files of several pages or pictures: deleting and counting the pages of GIF,
// TIFF, DCX and icon files, copying TIFF pages out and merging TIFF files, telling an animated GIF, writing an
// icon file from ready pictures, and rebuilding an animated GIF with each frame cut to what changed. They run on
// the caller's thread and raise no finish event. File names are UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class TStream;
class TCVIOViewLink;

// Deletions return the pages left. Each builds the whole new file in memory and puts it in the file's place through
// the replacing write (platform/base/replacing_file.h): a file that cannot be opened raises EFOpenError, one that
// cannot be replaced (its folder takes no new file) raises EFCreateError, a write that fails raises EWriteError,
// and in each case the file keeps every byte. A file that is not of the format, or whose chain of pages is damaged
// or runs in a circle, is left as it was.
// A GIF, a DCX and a TIFF keep at least one page, since a file without one is a file no reader opens: deleting the
// last is refused with the file as it was, the GIF's or TIFF's page count returned (0 for a damaged file) and false
// for the DCX.
int32_t DeleteGIFIm(const std::string& FileName, int32_t Index);
int32_t DeleteTIFFIm(const std::string& FileName, int32_t Index);
// The pages at Indexes, in any order; indexes past the last page are passed over.
int32_t DeleteTIFFImGroup(const std::string& FileName, std::span<const int32_t> Indexes);
// Index is limited to the pages there are. False, with the file as it was, when it is no DCX or has one page only.
bool DeleteDCXIm(const std::string& FileName, int32_t Index);

// Page counts; a file of another format or a damaged one counts 0. EnumGIFIm gives 0 for a file that cannot be
// opened as well, where the others raise.
int32_t EnumGIFIm(const std::string& FileName);
int32_t EnumTIFFIm(const std::string& FileName);
// Counts from the stream's position.
int32_t EnumTIFFStream(TStream* Stream);
int32_t EnumDCXIm(const std::string& FileName);
int32_t EnumICOIm(const std::string& FileName);

// True when the GIF carries the looping block; false for anything else, a missing file included.
bool CheckAniGIF(const std::string& FileName);

// Writes page Index of the TIFF in Source as a one-page TIFF at Destination's position; nothing when there is no
// such page or the source cannot be walked.
void ExtractTIFFImageStream(TStream* Source, TStream* Destination, int32_t Index);
// The same between files. The destination is written beside any file of its name and takes its place only once
// the page is complete, so that a failed extraction leaves no empty file and the source may be the destination.
// True when the destination was written; a destination that cannot be replaced, or a write that fails, raises.
bool ExtractTIFFImageFile(const std::string& SourceFile, const std::string& DestinationFile, int32_t Index);

// Writes to Destination the pages of Source with all pages of Inserted before page Index (past the last page:
// after it). Nothing is written when either cannot be walked or the two differ in byte order.
void InsertTIFFImageStream(TStream* Source, TStream* Inserted, TStream* Destination, int32_t Index);
// The same between files, the destination written (and the result told) as ExtractTIFFImageFile does.
bool InsertTIFFImageFile(const std::string& SourceFile, const std::string& InsertedFile,
                         const std::string& DestinationFile, int32_t Index);

// Writes an icon file of one image per picture view: the view's picture at its own size, at the depth its I/O
// component's parameters give. The file takes the place of an existing one only once it is complete: true when
// it did. A nil entry or a view without an I/O component of its own (not a picture view) leaves the file as it
// was, and gives false.
bool CVWriteICOImages(const std::string& FileName, std::span<TCVIOViewLink* const> Pictures);

// Rewrites an animated GIF so that each frame holds only the rectangle that changed since the frame before it:
// every frame is composed as a viewer shows it, compared with the one before, and written cut to the changed
// pixels with the frame before it left on screen; a frame whose change cannot be drawn over the one before (a
// pixel turned transparent, or a change confined to column 0 or to row 0) is written whole, the frame before
// it cleared. A file of one frame gives that frame; a frame that cannot be read ends the animation there. The
// output file is written once, whole: true when it was. A file that yields no frame, a frame that cannot be
// written or a file that cannot be replaced leaves it as it was, and gives false. A missing input file raises. An
// output that is the input file is an edit of it, held against other edits from its read to its replacement.
bool CVOptimizeGIF(const std::string& InputFile, const std::string& OutputFile);

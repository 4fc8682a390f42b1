// The TIFF writer and the page editor: one picture (or only metadata) written as a new little-endian file or
// inserted as a page of one, and pages deleted, extracted and inserted by rebuilding the chain of directories.
#pragma once

#include "core/base/defs.h"

#include <cstdint>
#include <span>

class TStream;
class TCVBitmap;
class TIOParamsVals;

// Writes Bitmap as a page at the stream's position, or, without a bitmap, one directory of metadata only. A new
// file starts at the stream's position; with InsertPage the stream holds an "II" file at its position and the
// page goes in before page TIFF_ImageIndex (appended past the last). IOParams receives the sample layout,
// compression and photometric interpretation actually written. Returns the file's page count afterwards: 1 for
// a new file, 0 when an insertion is refused (not "II", a damaged or cyclic chain). Failures, short writes
// included, set the abort flag; the directory of a failed page is not written.
int32_t TIFFWriteStream(TStream* Stream, bool InsertPage, TCVBitmap* Bitmap, TIOParamsVals& IOParams,
                        TProgressRec& Progress);

// The page editor works on whole files whose offsets count from position 0. Each page it keeps is copied with
// its strips or tiles, its old-style JPEG interchange block, its data blocks and its Exif, GPS, Interoperability,
// Kodak, SubIFD and extra camera profile directories, with every offset rewritten, a maker note's own offsets
// too. A chain that runs back to a page already seen, a directory that does not lie in the file, or a page
// holding bytes the copy cannot move (an entry pointing where no copy follows, an interchange block without its
// one offset and length, a maker note whose offsets cannot be told) refuses the edit: the result is 0 (false)
// and nothing is changed.

// Deletes the pages at Indexes (ascending) and returns the number of pages kept.
int32_t _DeleteTIFFImStreamGroup(TStream* Stream, std::span<const int32_t> Indexes);
int32_t _DeleteTIFFImStream(TStream* Stream, int32_t Index);
// Writes page Index of Source into Destination as a one-page file; false when there is no such page.
bool _ExtractTIFFImStream(TStream* Source, int32_t Index, TStream* Destination);
// Writes into Destination the pages of Source with all pages of Inserted before page Index (Index equal to the
// page count appends them); the copied pages are marked as pages of a multi-page file. Returns the pages
// written; 0 when either file cannot be walked or the two differ in byte order.
int32_t _InsertTIFFImStream(TStream* Source, TStream* Inserted, int32_t Index, TStream* Destination);

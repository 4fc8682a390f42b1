// EXIF blocks read back into the I/O parameters: the APP1 payload of a JPEG file and the TIFF structure of a
// camera file, both through the TIFF codec's page reader (codecs/common/tiff_page_codec.h) on memory streams, and
// the turn that brings a picture upright. Before the library's start-up installs that reader, the two reads
// return false and change nothing.
#pragma once

#include <cstdint>

class TCVBitmap;
class TIOParamsVals;
class TStream;

// Reads the EXIF fields and the thumbnail of an "Exif", 0, 0 payload into Params (EXIF_HasEXIF set, the
// thumbnail turned by the orientation read). False, Params untouched, for a buffer without that head or too
// short to hold it. Errors the TIFF reader raises leave this call.
bool LoadEXIFFromStandardBuffer(const uint8_t* Buffer, int32_t Length, TIOParamsVals& Params);

// Copies every EXIF field of Source into Target: the description from Source's TIFF_ImageDescription, the
// orientation through the setter that keeps the TIFF one in step, the maker note as a fresh copy with its
// entries re-read. EXIF_HasEXIF and the thumbnail stay as Target had them.
void CopyEXIFFields(const TIOParamsVals& Source, TIOParamsVals& Target);

// The distance from the stream's position to the first TIFF header (or one of the two RAW variants) within the
// next 131,072 bytes whose first directory offset lies inside the stream; -1 when there is none. The position is
// restored.
int64_t CVSearchEXIFInfo(TStream* Stream);

// Reads the EXIF fields of the TIFF file at the stream's position into Params (EXIF_HasEXIF set) and takes the
// narrower of its first two pages as the thumbnail unless that page is all black. The position is restored,
// also when an error leaves the call. Returns true (false, Params untouched, without the page reader).
bool CVLoadEXIFFromTIFF(TStream* Stream, TIOParamsVals& Params);

// Turns Bitmap (and its alpha channel) upright from EXIF orientation 2 to 8; 1 and any other value change
// nothing.
void CVAdjustEXIFOrientation(TCVBitmap& Bitmap, int32_t Orientation);

// JPEG tools that walk the marker structure without decoding: IPTC and EXIF block injection, the quality
// estimate from the quantisation tables and the length of a JPEG stream.
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>
#include <vector>

class TStream;
class TCVIPTCInfoList;
class TIOParamsVals;

// The quantisation tables of the JPEG standard's example (Annex K, tables K.1 and K.2), in zigzag order: the
// tables a quality setting scales.
extern const std::array<uint16_t, 64> kJpegStdLuminanceQuant;
extern const std::array<uint16_t, 64> kJpegStdChrominanceQuant;

// Copy the JPEG data from InStream's position to OutStream marker by marker, putting a new IPTC (APP13) or
// EXIF (APP1) block in place of the old one. True when the block was placed and no malformed marker was met;
// a malformed marker stops the copy, and OutStream keeps what was copied. A block too long for one marker
// segment is refused before anything is copied (false). Progress goes out after each marker, as the input
// position in percent, when it changes; neither routine reads the abort flag, but a short write sets it and
// gives false.
//
// IPTC: the block follows the last of a run of APP0-APP12 segments, or replaces an APP13 segment; a stream
// without any APP0-APP13 marker gets none. The block is IPTC in its Photoshop resource form; an empty list
// places an empty block (nothing written, the result still true).
bool CVJpegInjectIPTC(TStream* InStream, TStream* OutStream, const TCVIPTCInfoList& IPTC, TProgressRec& Progress);
// EXIF: the block follows an APP0 segment, replaces an EXIF APP1 segment or follows another APP1 segment.
// The block is the parameters' EXIF payload (CVJpegExifPayload).
bool CVJpegInjectEXIF(TStream* InStream, TStream* OutStream, const TIOParamsVals& Params, TProgressRec& Progress);

// The EXIF APP1 payload ("Exif", two zero bytes, a TIFF structure) that a JPEG written with these parameters
// carries, made from the EXIF fields and the EXIF thumbnail (SaveEXIFToStandardBuffer).
void CVJpegExifPayload(const TIOParamsVals& Params, std::vector<uint8_t>& Payload);

// Estimates, from the first DQT segment after the stream's position, the quality each of its tables 0 and 1
// was made with against the standard tables (at most 15 tables). Qualities receives one entry per table and
// the count is returned; 0 when the stream holds no quantisation table.
int32_t CVGetJpegQuality(TStream* Stream, std::vector<int32_t>& Qualities);

// Bytes from the stream's position up to and including the end-of-image marker (or up to the end of the
// stream when there is none); the position is restored.
int64_t CVGetJpegLength(TStream* Stream);

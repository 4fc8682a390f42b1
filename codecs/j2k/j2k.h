// The JPEG 2000 codec on OpenJPEG: JP2 files (file type 13) and bare code streams (file type 14), their
// signature tests, the reader, the writer, and the unit's start-up.
#pragma once

#include "core/base/defs.h"
#include "core/base/file_buffer.h"

#include <array>
#include <cstdint>
#include <string>

class TStream;
class TCVBitmap;
class TIOParamsVals;

// The container J2KWriteStream writes.
inline constexpr int32_t kJ2KWriteJP2 = 0;
inline constexpr int32_t kJ2KWriteCodeStream = 1;

// Reads 12 bytes and puts the stream back: true when they are the JP2 signature box (length 12, type "jP  ",
// content 0D 0A 87 0A).
bool J2KTryStreamJP2(TStream* Stream);
// Reads 4 bytes and puts the stream back: true for a start-of-code-stream marker followed by the image and tile
// size marker (FF 4F FF 51).
bool J2KTryStreamJ2K(TStream* Stream);

// Reads a JP2 file or a code stream at the stream's position (the signature chooses the decoder). Grey pictures
// of one bit give cv1g, everything else cv24RGB; every sample is brought to its top 8 bits, signed samples
// moved up by half their range first, and sub-sampled components are repeated over the pixels they cover.
// Without a stated colour space (code streams) one or two components are grey, three or more RGB, or YCbCr when
// the second is sub-sampled against the first. An opacity component (by the JP2 file's channel definitions;
// without them, the component after the colour ones) becomes the alpha channel. Fills Width, Height,
// OriginalWidth, OriginalHeight, BitsPerSample (the first colour component's precision), SamplesPerPixel (1 or
// 3) and the default resolution; with Preview the bitmap is left as it was. Unreadable data, a colour space
// other than grey, RGB and YCbCr, too few colour components, a precision outside 1 to 32 and more tiles than the
// code stream's bytes can open set the abort flag.
void J2KReadStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, bool Preview, TProgressRec& Progress);

// Writes Bitmap as a JP2 file (kJ2KWriteJP2) or a code stream (kJ2KWriteCodeStream) at the stream's position.
// cv1g pictures are written as one-bit grey (BitsPerSample and J2000_ColorSpace change to say so); with
// ioJ2000_GRAYLEV a cv24RGB picture is written as grey of BitsPerSample bits; otherwise as RGB of
// BitsPerSample bits, with an opacity component when the picture has an alpha channel that is not fully
// opaque. J2000_Rate below 1 is the fraction of the uncompressed size kept, 1 or more is lossless;
// J2000_ScalableBy chooses the progression order. A BitsPerSample outside 1 to 16, a rate that is not
// positive, a failed encoding and a short write set the abort flag.
void J2KWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress, int32_t Format);

// The options a save asks for, as text: "rate=" with J2000_Rate, then " prg=lrcp" (ioJ2000_Rate) or
// " prg=rlcp" (ioJ2000_Resolution).
std::string J2KOptionText(const TIOParamsVals& Params);

// The YCbCr-to-RGB tables, indexed by the 8-bit chroma sample; built at start-up.
struct TJ2KYCbCrTables
{
    std::array<int32_t, 256> CrToRed{};
    std::array<int32_t, 256> CbToBlue{};
    std::array<int32_t, 256> CrToGreen{};
    std::array<int32_t, 256> CbToGreen{};
};
const TJ2KYCbCrTables& J2KYCbCrTables();

// A stream on a new temporary file named "corvane-XXXXXXXX.tmp" in the library's temporary folder; the file
// goes when the stream does. Raises EInOutError when the file cannot be made.
class TCVTmpStream : public TCVTemporaryFileStream
{
public:
    TCVTmpStream();
    const std::string& GetFileName() const { return FFileName; }

private:
    explicit TCVTmpStream(std::string FileName);
    std::string FFileName;
};

// The unit's start-up builds the YCbCr tables; the shut-down has nothing to release.
void CVInitialize_cvj2000();
void CVFinalize_cvj2000();

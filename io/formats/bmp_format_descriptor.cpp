// Windows bitmaps as the I/O component loads and saves them.
#include "io/formats/format_list.h"

#include "codecs/bmp/bmp.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "io/formats/alpha_masks.h"

#include <array>
#include <cstring>
#include <memory>

namespace qm {

namespace {

// The reader reads to the end of the stream and honours BMP_HandleTransparency; a mask it returns becomes the
// picture's alpha channel.
void BMPRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    std::unique_ptr<TCVMask> mask;
    BMPReadStream(Stream, *Bitmap, 0, IOParams, Progress, Preview, false, mask, !IOParams.BMP_HandleTransparency);
    TakeMaskAsAlpha(*Bitmap, mask);
}

void BMPWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    BMPWriteStream(Stream, *Bitmap, IOParams, Progress, IOParams.BMP_HandleTransparency);
}

// The file header's "BM" (the word $4D42), in a stream longer than the 14-byte file header.
constexpr std::array<TCVSignature, 1> kSignatures = {{
    {14, 14, [](const uint8_t* head) { return std::memcmp(head, "BM", 2) == 0; }},
}};

constexpr std::array<const char*, 4> kVersionWords = {" ver.1", " ver.3", " OS/2 v.1", " OS/2 v.2"};

} // namespace

constinit const TCVFormatDescriptor kBMPFormat{
    .FileType = ioBMP,
    .CodecName = "bmp",
    .FullName = "Windows Bitmap",
    .Extension = "BMP;DIB;RLE",
    .DialogPage = {ppBMP},
    .CanRead = true,
    .CanWrite = true,
    .Read = &BMPRead,
    .Write = &BMPWrite,
    .Signatures = kSignatures,
    .Routes = kRasterRoutes,
    .SaveExtensions = "bmp;dib;rle",
    .TypeText = [](const TIOParamsVals& Params) { return TypeWord(kVersionWords, Params.BMP_Version); },
};

} // namespace qm

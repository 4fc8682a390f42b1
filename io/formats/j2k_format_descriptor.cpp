// JPEG 2000 as the I/O component loads and saves it: one codec for JP2 files and bare code streams, the
// container chosen by the format saved.
#include "io/formats/format_list.h"

#include "codecs/j2k/j2k.h"
#include "codecs/params/io_params.h"

#include <array>

namespace qm {

namespace {

// Each word starts with a space because GetFileTypeStr appends it straight after the closing
// parenthesis, giving for example "JPEG2000 (JP2) RGB".
constexpr std::array<const char*, 3> kJ2000ColourSpaceWords = {" Gray level", " RGB", " YCbCr"};

std::string J2000TypeText(const TIOParamsVals& Params)
{
    return TypeWord(kJ2000ColourSpaceWords, Params.J2000_ColorSpace);
}

// Both descriptors share this reader, and it passes on no format code, so J2KReadStream isn't told
// which of the two was detected. Bitmap is dereferenced even for a preview and must not be null.
void J2KRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    J2KReadStream(Stream, *Bitmap, IOParams, Preview, Progress);
}

// TCVWriteFunction has no parameter for the container, so it is fixed at compile time and each
// descriptor points to its own instantiation.
template <int32_t Container>
void J2KWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    J2KWriteStream(Stream, *Bitmap, IOParams, Progress, Container);
}

bool JP2Try(TStream* Stream, TIOFileTypeCode)
{
    return J2KTryStreamJP2(Stream);
}

bool J2KTry(TStream* Stream, TIOFileTypeCode)
{
    return J2KTryStreamJ2K(Stream);
}

} // namespace

constinit const TCVFormatDescriptor kJP2Format{
    .FileType = ioJP2,
    .CodecName = "j2k",
    .FullName = "JPEG2000",
    .Extension = "JP2",
    .DialogPage = {ppJ2000},
    .CanRead = true,
    .CanWrite = true,
    .Read = &J2KRead,
    .Write = &J2KWrite<kJ2KWriteJP2>,
    .Try = &JP2Try,
    .Routes = kRasterRoutes,
    .SaveFormats = sf24Or1,
    .SaveExtensions = "jp2",
    .TypeText = &J2000TypeText,
};

// Save extensions are compared with case and without the dot: ".jpc" matches the second token
// here, ".JPC" none. The first token of Extension is the one GetFileTypeStr shows.
constinit const TCVFormatDescriptor kJ2KFormat{
    .FileType = ioJ2K,
    .CodecName = "j2k",
    .FullName = "JPEG2000 Code Stream",
    .Extension = "J2K;JPC;J2C",
    .DialogPage = {ppJ2000},
    .CanRead = true,
    .CanWrite = true,
    .Read = &J2KRead,
    .Write = &J2KWrite<kJ2KWriteCodeStream>,
    .Try = &J2KTry,
    .Routes = kRasterRoutes,
    .SaveFormats = sf24Or1,
    .SaveExtensions = "j2k;jpc;j2c",
    .TypeText = &J2000TypeText,
};

} // namespace qm

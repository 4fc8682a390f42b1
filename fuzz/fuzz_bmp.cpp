// Fuzzes the BMP reader with arbitrary files, and the writer with whatever the reader made of them: a picture
// that loads must save in the layout the flags choose and load back at the same size.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: keep 4- and 8-bit indices (cv8p); bit 1: preview only;
// bit 2: a bare DIB without file header; bit 3: ignore alpha; bits 4-5: the header written (BM, BM3, OS/2 1.x,
// OS/2 2.x); bit 6: run-length output; bit 7: 4-bit rather than 8-bit output when the picture is paletted.
#include <cstdint>
#include <memory>

#include "codecs/bmp/bmp.h"
#include "fuzz/reader_harness.h"

namespace {

using qm::fuzz::TReaderRun;

void Read(TReaderRun& Run)
{
    const uint8_t flags = Run.Flags();
    Run.Params.IsNativePixelFormat = (flags & 1) != 0;
    Run.Preview = (flags & 2) != 0;
    BMPReadStream(&Run.Stream, Run.Picture, 0, Run.Params, Run.Progress, Run.Preview, (flags & 4) != 0, Run.Alpha,
                  (flags & 8) != 0);
}

bool WritesBack(TReaderRun& Run)
{
    const TIOBMPVersion version = static_cast<TIOBMPVersion>((Run.Flags() >> 4) & 3);
    const bool fitsVersion1 =
        version != ioBMP_BMOS2V1 || (Run.Picture.GetWidth() <= 0xFFFF && Run.Picture.GetHeight() <= 0xFFFF);
    return fitsVersion1 && qm::fuzz::SmallEnoughToWriteBack(Run.Picture.GetWidth(), Run.Picture.GetHeight());
}

void Write(TReaderRun& Run, TStream& Out, TProgressRec& Progress)
{
    const uint8_t flags = Run.Flags();
    Run.Params.BMP_Version = static_cast<TIOBMPVersion>((flags >> 4) & 3);
    Run.Params.BMP_Compression = (flags & 0x40) != 0 ? ioBMP_RLE : ioBMP_UNCOMPRESSED;
    if (Run.Picture.GetPixelFormat() == cv8p && (flags & 0x80) != 0)
        Run.Params.BitsPerSample = 4;
    if (Run.Alpha)
        Run.Picture.GetAlphaChannel()->CopyFromTCVMask(Run.Alpha.get());
    BMPWriteStream(&Out, Run.Picture, Run.Params, Progress, Run.Alpha != nullptr);
}

void ReadBack(TStream& In, TCVBitmap& Back, TProgressRec& Progress)
{
    TIOParamsVals params(nullptr);
    std::unique_ptr<TCVMask> alpha;
    BMPReadStream(&In, Back, 0, params, Progress, false, false, alpha, true);
}

constexpr qm::fuzz::TReaderTarget kBmp{.Read = Read, .WritesBack = WritesBack, .Write = Write, .ReadBack = ReadBack};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qm::fuzz::RunReader(kBmp, data, size);
}

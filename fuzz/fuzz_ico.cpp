// Fuzzes the icon reader with arbitrary files, and the writer with whatever the reader made of them: a picture
// that loads must save at its own size and load back at that size.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: preview only; bit 1: ignore alpha; bits 2-5: the
// picture's index; bits 6-7: the depth written back (1, 4, 8 or 32).
#include <array>
#include <cstdint>
#include <memory>

#include "codecs/ico/ico.h"
#include "fuzz/reader_harness.h"

namespace {

using qm::fuzz::TReaderRun;

constexpr std::array<int32_t, 4> kDepths = {1, 4, 8, 32};

void Read(TReaderRun& Run)
{
    const uint8_t flags = Run.Flags();
    Run.Params.ICO_ImageIndex = (flags >> 2) & 15;
    Run.Preview = (flags & 1) != 0;
    ICOReadStream(&Run.Stream, Run.Picture, Run.Params, Run.Preview, Run.Progress, Run.Alpha, (flags & 2) != 0);
}

// Pictures the directory can hold, and not a bitmap file read through the fallback.
bool WritesBack(TReaderRun& Run)
{
    return Run.Picture.GetWidth() <= 256 && Run.Picture.GetHeight() <= 256 && Run.File.size() > 2 && Run.File[0] != 'B';
}

void Write(TReaderRun& Run, TStream& Out, TProgressRec& Progress)
{
    if (Run.Alpha)
        Run.Picture.GetAlphaChannel()->CopyFromTCVMask(Run.Alpha.get());
    TIOParamsVals params(nullptr);
    const std::array<TSize, 1> sizes = {{{Run.Picture.GetWidth(), Run.Picture.GetHeight()}}};
    const std::array<int32_t, 1> depths = {kDepths[Run.Flags() >> 6]};
    ICOWriteStream(&Out, Run.Picture, params, Progress, sizes, depths);
}

void ReadBack(TStream& In, TCVBitmap& Back, TProgressRec& Progress)
{
    TIOParamsVals params(nullptr);
    std::unique_ptr<TCVMask> alpha;
    ICOReadStream(&In, Back, params, false, Progress, alpha, false);
}

constexpr qm::fuzz::TReaderTarget kIco{.Read = Read, .WritesBack = WritesBack, .Write = Write, .ReadBack = ReadBack};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qm::fuzz::RunReader(kIco, data, size);
}

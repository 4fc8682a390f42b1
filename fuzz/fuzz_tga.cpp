// Fuzzes the Targa signature test and reader with arbitrary files, and the writer with whatever the reader made
// of them: a picture that loads must save and load back at the same size, and the signature test must put the
// stream back.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: preview only; bit 1: ignore alpha; bit 2: save at
// 8 bits with one sample (colour-mapped, or grey with bit 3).
#include <cstdint>
#include <memory>

#include "codecs/tga/tga.h"
#include "fuzz/reader_harness.h"

namespace {

using qm::fuzz::TReaderRun;

void Read(TReaderRun& Run)
{
    Run.Preview = (Run.Flags() & 1) != 0;
    ReadTGAStream(&Run.Stream, Run.Picture, Run.Params, Run.Progress, Run.Preview, Run.Alpha, (Run.Flags() & 2) != 0);
}

void Write(TReaderRun& Run, TStream& Out, TProgressRec& Progress)
{
    if ((Run.Flags() & 4) != 0) {
        Run.Params.BitsPerSample = 8;
        Run.Params.SamplesPerPixel = 1;
        Run.Params.TGA_GrayLevel = (Run.Flags() & 8) != 0;
    }
    WriteTGAStream(&Out, Run.Picture, Run.Params, Progress, Run.Alpha.get());
}

void ReadBack(TStream& In, TCVBitmap& Back, TProgressRec& Progress)
{
    qm::fuzz::Require(TryTGA(&In));
    TIOParamsVals params(nullptr);
    std::unique_ptr<TCVMask> mask;
    ReadTGAStream(&In, Back, params, Progress, false, mask, false);
}

constexpr qm::fuzz::TReaderTarget kTga{.Probes = {[](TStream& s) { TryTGA(&s); }},
                                       .Read = Read,
                                       .StaysInFile = true,
                                       .Write = Write,
                                       .ReadBack = ReadBack};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qm::fuzz::RunReader(kTga, data, size);
}

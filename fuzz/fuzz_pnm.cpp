// Fuzzes the PNM signature test and reader with arbitrary files, and the writer with whatever the reader made of
// them: a picture that loads must save and load back at the same size, and the signature test must put the
// stream back.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: keep 16-bit samples (cv48RGB); bit 1: preview only;
// bit 2: save with BitsPerSample 16 rather than what the file had.
#include <cstdint>

#include "codecs/pnm/pnm.h"
#include "fuzz/reader_harness.h"

namespace {

using qm::fuzz::TReaderRun;

void Read(TReaderRun& Run)
{
    Run.Params.IsNativePixelFormat = (Run.Flags() & 1) != 0;
    Run.Preview = (Run.Flags() & 2) != 0;
    PXMReadStream(&Run.Stream, Run.Picture, Run.Params, Run.Progress, Run.Preview);
}

void Write(TReaderRun& Run, TStream& Out, TProgressRec& Progress)
{
    if ((Run.Flags() & 4) != 0) {
        Run.Params.BitsPerSample = 16;
        Run.Params.SamplesPerPixel = 3;
    }
    PXMWriteStream(&Out, Run.Picture, Run.Params, Progress);
}

void ReadBack(TStream& In, TCVBitmap& Back, TProgressRec& Progress)
{
    qm::fuzz::Require(TryPXM(&In));
    TIOParamsVals params(nullptr);
    PXMReadStream(&In, Back, params, Progress, false);
}

constexpr qm::fuzz::TReaderTarget kPnm{.Probes = {[](TStream& s) { TryPXM(&s); }},
                                       .Read = Read,
                                       .StaysInFile = true,
                                       .Write = Write,
                                       .ReadBack = ReadBack};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qm::fuzz::RunReader(kPnm, data, size);
}

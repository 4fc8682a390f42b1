// Fuzzes the cursor reader with arbitrary files: it fails through the abort flag or gives a picture, and its
// mask, of the size it reports.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: preview only; bit 1: ignore alpha; bits 2-5: the
// picture's index.
#include <cstdint>

#include "codecs/ico/ico.h"
#include "fuzz/reader_harness.h"

namespace {

void Read(qm::fuzz::TReaderRun& Run)
{
    const uint8_t flags = Run.Flags();
    Run.Params.CUR_ImageIndex = (flags >> 2) & 15;
    Run.Preview = (flags & 1) != 0;
    CURReadStream(&Run.Stream, Run.Picture, Run.Params, Run.Preview, Run.Progress, Run.Alpha, (flags & 2) != 0);
}

constexpr qm::fuzz::TReaderTarget kCur{.Read = Read};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qm::fuzz::RunReader(kCur, data, size);
}

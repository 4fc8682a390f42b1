// Fuzzes the DICOM signature test, reader and frame count with arbitrary files: none may crash or read past the
// input, the signature test and the frame count put the stream back, and a picture read without failure has
// the size the parameters give.
//
// Input: byte 0 holds flags, byte 1 the frame to read, the rest is the file. Bit 0: preview only.
#include <cstdint>

#include "codecs/dicom/dicom.h"
#include "fuzz/reader_harness.h"

namespace {

void Read(qm::fuzz::TReaderRun& Run)
{
    Run.Params.SetImageIndex(Run.Control[1]);
    Run.Preview = (Run.Flags() & 1) != 0;
    CVDICOMRead(&Run.Stream, &Run.Params, &Run.Picture, Run.Progress, Run.Preview);
}

constexpr qm::fuzz::TReaderTarget kDicom{
    .ControlBytes = 2,
    .Probes = {[](TStream& s) { CVDICOMTryStream(&s); }, [](TStream& s) { CVDICOMImageCount(&s); }},
    .Read = Read,
    .StaysInFile = true};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qm::fuzz::RunReader(kDicom, data, size);
}

// Fuzzes the PCX reader with arbitrary files, directly and through the I/O component's stream loads with stream
// headers ("PCX2" with its data length, the older "PCX" form, anything else refused), and the writer with whatever
// the reader made of them: a picture that loads must save and load back at the same size.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: preview only; bit 1: load through the component with
// StreamHeaders set; bit 2: save at 4 bits (else 8 bits with one sample, with bit 3).
#include <QGuiApplication>
#include <cstdint>

#include "codecs/pcx/pcx.h"
#include "fuzz/reader_harness.h"
#include "io/component/corvane_io.h"

namespace {

using qm::fuzz::Require;
using qm::fuzz::TReaderRun;

void Read(TReaderRun& Run)
{
    Run.Preview = (Run.Flags() & 1) != 0;
    ReadPcxStream(&Run.Stream, Run.Picture, Run.Params, Run.FileSize(), Run.Progress, Run.Preview);
}

// At 8 and 24 bits a picture 65536 pixels wide needs plane lines of 65536 bytes, one more than the header's
// field holds, so the writer refuses it; such pictures stay out of the round trip.
bool WritesBack(TReaderRun& Run)
{
    return Run.Picture.GetWidth() < 65536;
}

void Write(TReaderRun& Run, TStream& Out, TProgressRec& Progress)
{
    if ((Run.Flags() & 4) != 0) {
        Run.Params.BitsPerSample = 4;
        Run.Params.SamplesPerPixel = 1;
    } else if ((Run.Flags() & 8) != 0) {
        Run.Params.BitsPerSample = 8;
        Run.Params.SamplesPerPixel = 1;
    }
    WritePcxStream(&Out, Run.Picture, Run.Params, Progress);
}

void ReadBack(TStream& In, TCVBitmap& Back, TProgressRec& Progress)
{
    TIOParamsVals params(nullptr);
    ReadPcxStream(&In, Back, params, In.GetSize(), Progress, false);
}

constexpr qm::fuzz::TReaderTarget kPcx{
    .Read = Read, .StaysInFile = true, .WritesBack = WritesBack, .Write = Write, .ReadBack = ReadBack};

void LoadWithStreamHeaders(const uint8_t* data, size_t size)
{
    TCVMemStream stream(data, static_cast<int32_t>(size));
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetStreamHeaders(true);
    io->LoadFromStreamPCX(&stream);
    Require(stream.GetPosition() >= 0);
    if (size < 3 || data[0] != 'P' || data[1] != 'C' || data[2] != 'X')
        Require(io->GetAborting());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QGuiApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    if ((data[0] & 2) != 0) {
        LoadWithStreamHeaders(data + 1, size - 1);
        return 0;
    }
    return qm::fuzz::RunReader(kPcx, data, size);
}

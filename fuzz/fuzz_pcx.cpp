// Fuzzes the PCX reader with arbitrary files, directly and through the I/O component's stream loads with stream
// headers ("PCX2" with its data length, the older "PCX" form, anything else refused), and the writer with whatever
// the reader made of them: a picture that loads must save and load back at the same size.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: preview only; bit 1: load through the component with
// StreamHeaders set; bit 2: save at 4 bits (else 8 bits with one sample, with bit 3).
#include <QGuiApplication>
#include <clocale>
#include <cstdint>
#include <cstdlib>

#include "codecs/common/codec_io.h"
#include "codecs/params/io_params.h"
#include "codecs/pcx/pcx.h"
#include "core/base/component_hooks.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/fuzz_support.h"
#include "io/corvane_io.h"
#include "platform/base/streams.h"
#include "startup/startup.h"

namespace {

using qm::fuzz::Require;

void WriteAndReadBack(TCVBitmap& picture, TIOParamsVals& params, uint8_t flags)
{
    if ((flags & 4) != 0) {
        params.BitsPerSample = 4;
        params.SamplesPerPixel = 1;
    } else if ((flags & 8) != 0) {
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 1;
    }
    qm::fuzz::TFlaggedProgress progress;
    TMemoryStream stream;
    WritePcxStream(&stream, picture, params, progress);
    Require(!progress.Aborting);
    stream.SetPosition(0);
    TCVBitmap back;
    TIOParamsVals backParams(nullptr);
    ReadPcxStream(&stream, back, backParams, stream.GetSize(), progress, false);
    Require(!progress.Aborting);
    Require(back.GetWidth() == picture.GetWidth() && back.GetHeight() == picture.GetHeight());
}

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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication* application = new QGuiApplication(*argc, *argv);
    static_cast<void>(application);
    std::setlocale(LC_NUMERIC, "C");
    CVRegisterComponentUnits();
    CVInitializeCorvane();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    const uint8_t flags = data[0];
    if ((flags & 2) != 0) {
        LoadWithStreamHeaders(data + 1, size - 1);
        return 0;
    }
    TCVMemStream stream(data + 1, static_cast<int32_t>(size - 1));
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    qm::fuzz::TFlaggedProgress progress;
    const bool preview = (flags & 1) != 0;
    ReadPcxStream(&stream, picture, params, static_cast<int64_t>(size - 1), progress, preview);
    Require(stream.GetPosition() >= 0 && stream.GetPosition() <= static_cast<int64_t>(size - 1));
    if (progress.Aborting || preview || picture.IsEmpty())
        return 0;
    Require(picture.GetWidth() == params.Width && picture.GetHeight() == params.Height);
    WriteAndReadBack(picture, params, flags);
    return 0;
}

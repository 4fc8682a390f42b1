// Fuzzes the WBMP reader with arbitrary files, and the writer with whatever the reader made of them: a picture
// that loads must save and load back with the same size and rows.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: preview only.
#include <cstdint>
#include <cstring>

#include "codecs/wbmp/wbmp.h"
#include "fuzz/reader_harness.h"

namespace {

using qm::fuzz::Require;
using qm::fuzz::TReaderRun;

void Read(TReaderRun& Run)
{
    Run.Preview = (Run.Flags() & 1) != 0;
    WBMPReadStream(&Run.Stream, Run.Picture, Run.Params, Run.Progress, Run.Preview);
}

// A picture that loads without failure had every one of its rows in the file.
void CheckPicture(TReaderRun& Run)
{
    const int64_t rowBytes = (int64_t{Run.Picture.GetWidth()} + 7) / 8;
    Require(rowBytes * Run.Picture.GetHeight() <= static_cast<int64_t>(Run.File.size()));
}

void Write(TReaderRun& Run, TStream& Out, TProgressRec& Progress)
{
    WBMPWriteStream(&Out, Run.Picture, Run.Params, Progress);
}

void ReadBack(TStream& In, TCVBitmap& Back, TProgressRec& Progress)
{
    TIOParamsVals params(nullptr);
    WBMPReadStream(&In, Back, params, Progress, false);
}

void CheckBack(TCVBitmap& Back, TCVBitmap& Picture)
{
    const size_t rowBytes = static_cast<size_t>((Picture.GetWidth() + 7) / 8);
    for (int32_t y = 0; y < Picture.GetHeight(); ++y)
        Require(std::memcmp(Back.GetScanLine(y), Picture.GetScanLine(y), rowBytes) == 0);
}

constexpr qm::fuzz::TReaderTarget kWbmp{
    .Read = Read, .CheckPicture = CheckPicture, .Write = Write, .ReadBack = ReadBack, .CheckBack = CheckBack};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qm::fuzz::RunReader(kWbmp, data, size);
}

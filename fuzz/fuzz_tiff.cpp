// Fuzzes the TIFF signature tests, page count and reader with arbitrary files: none may crash, hang or read past
// the input, the signature tests put the stream back, and a page read without failure has the size the
// parameters give.
//
// Input: byte 0 holds flags, byte 1 the page to read, the rest is the file. Bit 0: preview only; bit 1: the
// file's own pixel formats; bit 2: read the SubIFDs element the high four bits name in place of the page.
#include <cstdint>
#include <memory>

#include "codecs/compression/ccitt_tables.h"
#include "codecs/compression/tiff_lzw.h"
#include "codecs/tiff/tiff.h"
#include "fuzz/reader_harness.h"

namespace {

using qm::fuzz::Require;

void Read(qm::fuzz::TReaderRun& Run)
{
    _EnumTIFFImStream(&Run.Stream);
    Run.Stream.SetPosition(0);
    const uint8_t flags = Run.Flags();
    Run.Params.TIFF_ImageIndex = Run.Control[1];
    Run.Params.IsNativePixelFormat = (flags & 2) != 0;
    Run.Params.TIFF_SubIndex = (flags & 4) != 0 ? flags >> 4 : -1;
    Run.Preview = (flags & 1) != 0;
    std::unique_ptr<TCVMask> mask;
    int32_t pages = 0;
    TIFFReadStream(&Run.Picture, &Run.Stream, pages, &Run.Params, Run.Progress, Run.Preview, mask, true, false, false);
    Require(pages >= 0);
}

constexpr qm::fuzz::TReaderTarget kTiff{
    .ControlBytes = 2,
    .Probes = {[](TStream& s) { IsTIFFStream(&s); }, [](TStream& s) { IsDNGStream(&s); }},
    .Read = Read};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CVInitialize_tifccitt();
    CVInstallTIFFLZW();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qm::fuzz::RunReader(kTiff, data, size);
}

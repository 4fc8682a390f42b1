// Fuzzes the page counters of multi-page files and the animated-GIF test with arbitrary bytes as a file (and as
// a stream where they take one). They may never crash, read past the file, report a negative count or change
// the file; the stream and the file count TIFF pages alike.
#include <QGuiApplication>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "io/files/page_files.h"

namespace {

using qm::fuzz::Require;

std::vector<uint8_t> FileBytes(const std::string& Name)
{
    std::ifstream in(Name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QGuiApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    const std::vector<uint8_t> input(data, data + size);
    const qm::fuzz::TInputFile file(input.data(), input.size());
    Require(EnumGIFIm(file.Name()) >= 0);
    static_cast<void>(CheckAniGIF(file.Name()));
    const int32_t pages = EnumTIFFIm(file.Name());
    Require(pages >= 0);
    Require(EnumDCXIm(file.Name()) >= 0);
    Require(EnumICOIm(file.Name()) >= 0);
    TCVMemStream stream(input.data(), static_cast<int32_t>(input.size()));
    Require(EnumTIFFStream(&stream) == pages);
    Require(FileBytes(file.Name()) == input);
    return 0;
}

// Fuzzes the stored form of the library's graphic classes: whatever the bytes are, ReadData reads exactly the
// stored size (or nothing, for a size that is not above 0 or runs past the end) and leaves the stream right after
// what it read, without crashing or reading past its input. The first byte picks the class, the base class (which
// finds the format by content) among them; the rest is the stored data.
#include <QGuiApplication>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "io/graphics/cv_graphic.h"

namespace {

using qm::fuzz::Require;

std::unique_ptr<TGraphic> MakeGraphic(uint8_t Selector)
{
    static const std::array<TGraphicClass, 13> kClasses = {
        GraphicClassOf<TCVGraphicBase>(), GraphicClassOf<TCVTIFFImage>(), GraphicClassOf<TCVGIFImage>(),
        GraphicClassOf<TCVJpegImage>(),   GraphicClassOf<TCVPCXImage>(),  GraphicClassOf<TCVBMPImage>(),
        GraphicClassOf<TCVICOImage>(),    GraphicClassOf<TCVPNGImage>(),  GraphicClassOf<TCVTGAImage>(),
        GraphicClassOf<TCVPXMImage>(),    GraphicClassOf<TCVJP2Image>(),  GraphicClassOf<TCVJ2KImage>(),
        GraphicClassOf<TCVPSDImage>(),
    };
    return kClasses[Selector % kClasses.size()]->Create();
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
    const std::unique_ptr<TGraphic> graphic = MakeGraphic(data[0]);
    TCVMemStream stream(data + 1, static_cast<int32_t>(size - 1));
    graphic->ReadData(&stream);
    const int64_t left = static_cast<int64_t>(size) - 1;
    if (left < 4) {
        Require(stream.GetPosition() == left);
        return 0;
    }
    int32_t stored = 0;
    std::memcpy(&stored, data + 1, 4);
    const bool read = stored > 0 && stored <= left - 4;
    Require(stream.GetPosition() == (read ? 4 + int64_t{stored} : 4));
    return 0;
}

// Fuzzes the class library's own bitmap and icon graphics: whatever the bytes are, a load either takes a whole
// picture or raises EInvalidGraphic with the graphic as it was, without crashing or reading past the input. The
// first byte picks the bitmap's stream, the bitmap's clipboard DIB or the icon's stream; the rest is the data.
#include <QGuiApplication>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/gfx/clipboard.h"
#include "platform/ui/pictures/picture.h"

namespace {

using qm::fuzz::Require;

// Pictures whose pixels would pass the fuzzer's memory budget are not worth decoding.
constexpr int64_t kMaxPixels = int64_t{16} << 20;

void Check(const TGraphic& Graphic)
{
    Require(int64_t{Graphic.GetWidth()} * Graphic.GetHeight() <= kMaxPixels);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* application = new QGuiApplication(*argc, *argv);
    static_cast<void>(application);
    QImageReader::setAllocationLimit(static_cast<int>(kMaxPixels * 4 >> 20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > qm::fuzz::kMaxInputSize)
        return 0;
    const std::vector<uint8_t> rest(data + 1, data + size);
    try {
        switch (data[0] % 3) {
        case 0: {
            TBitmapGraphic bitmap;
            TMemoryStream stream;
            stream.WriteBuffer(rest.data(), static_cast<int32_t>(rest.size()));
            stream.SetPosition(0);
            bitmap.LoadFromStream(&stream);
            Require(stream.GetPosition() <= stream.GetSize());
            Check(bitmap);
            break;
        }
        case 1: {
            TBitmapGraphic bitmap;
            bitmap.LoadFromClipboardFormat(CF_DIB, rest, HPALETTE());
            Check(bitmap);
            break;
        }
        default: {
            TIconGraphic icon;
            TMemoryStream stream;
            stream.WriteBuffer(rest.data(), static_cast<int32_t>(rest.size()));
            stream.SetPosition(0);
            icon.LoadFromStream(&stream);
            Check(icon);
            break;
        }
        }
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}

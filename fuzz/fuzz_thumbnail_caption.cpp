// Fuzzes the thumbnail caption's stream reader with arbitrary bytes: a block it refuses must leave the caption as it
// was, and one it takes must save a block that reads back to the same bytes. It may never crash or read past its
// input.
#include <QGuiApplication>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/base/component_hooks.h"
#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/exceptions.h"
#include "startup/startup.h"
#include "view/thumbnails/thumbnail_text.h"

namespace {

using qm::fuzz::Require;

std::vector<uint8_t> Saved(TCVMText& Text)
{
    TMemoryStream out;
    Text.SaveToStream(&out);
    const auto* p = static_cast<const uint8_t*>(out.GetMemory());
    return std::vector<uint8_t>(p, p + out.GetSize());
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
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    // An exactly sized copy, so that a read past the input is caught even when the fuzzer's buffer is larger.
    const std::vector<uint8_t> input(data, data + size);
    TCVMText text(nullptr, cvmtpInfo);
    text.SetCaption(u"before");
    const std::vector<uint8_t> before = Saved(text);
    TCVMemStream stream(input.data(), static_cast<int32_t>(input.size()));
    try {
        text.LoadFromStream(&stream);
    } catch (const EReadError&) {
        Require(Saved(text) == before);
        return 0;
    }
    const std::vector<uint8_t> after = Saved(text);
    TCVMemStream again(after.data(), static_cast<int32_t>(after.size()));
    TCVMText back(nullptr, cvmtpTop);
    back.LoadFromStream(&again);
    Require(Saved(back) == after);
    return 0;
}

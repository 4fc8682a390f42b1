// Fuzzes the I/O component's stream load with detection: whatever the bytes are, detection must leave the stream
// where it was, and the load that follows (through whichever format's descriptor detection picked) must fail
// through Aborting rather than crash, hang or read past its input. The parameters-only read is run on the same
// bytes. Every codec's seeds seed this target; since some per-format targets take a control byte first, each
// input is also loaded from its second byte on.
#include <QGuiApplication>

#include <clocale>
#include <cstdint>
#include <cstdlib>

#include "core/base/component_hooks.h"
#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "io/corvane_io.h"
#include "io/format_detection.h"
#include "startup/startup.h"

namespace {

using qm::fuzz::Require;

void LoadWithDetection(const uint8_t* data, size_t size)
{
    TCVMemStream stream(data, static_cast<int32_t>(size));
    const TIOFileTypeCode found = FindStreamFormat(&stream);
    Require(stream.GetPosition() == 0);

    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->LoadFromStream(&stream);
    if (found == ioUnknown) {
        // Content nobody recognises is not consumed, and the load says it failed.
        Require(io->GetAborting());
        Require(stream.GetPosition() == 0);
        return;
    }
    if (!io->GetAborting())
        Require(io->Params().FileType == found);
    stream.SetPosition(0);
    io->ParamsFromStream(&stream);
}

} // namespace

// The component needs the library started and, for fonts and screen metrics, a Qt application; both stay for
// the life of the process.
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
    LoadWithDetection(data, size);
    if (size > 1)
        LoadWithDetection(data + 1, size - 1);
    return 0;
}

// Fuzzes the I/O component's stream load with detection: whatever the bytes are, detection must leave the stream
// where it was, and the load that follows (through whichever format's descriptor detection picked) must fail
// through Aborting rather than crash, hang or read past its input. The parameters-only read is run on the same
// bytes. Every codec's seeds seed this target; since some per-format targets take a control byte first, each
// input is also loaded from its second byte on.
#include <QGuiApplication>

#include <cstdint>

#include "codecs/camera_raw/camera_raw.h"
#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "io/component/corvane_io.h"
#include "io/formats/format_detection.h"

namespace {

using qm::fuzz::Require;

void LoadWithDetection(const uint8_t* data, size_t size)
{
    TCVMemStream stream(data, static_cast<int32_t>(size));
    const TIOFileTypeCode found = FindStreamFormat(&stream);
    Require(stream.GetPosition() == 0);

    auto io = MakeComponent<TCorvaneIO>(nullptr);
    try {
        io->LoadFromStream(&stream);
    } catch (const ECVCameraRawError&) {
        // The camera RAW reader's messages reach the caller, after the load has failed and finished.
        Require(io->GetAborting());
        return;
    }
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

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QGuiApplication>(argc, argv);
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

// Fuzzes the thumbnail view's multi-image stream load with detection: whatever the bytes are, the load must fail
// through Aborting rather than crash, hang or read past its input. A failed load keeps the frames read before the
// failing one; the image the view held before stays first, and the parameters list keeps in step with the view.
#include <QGuiApplication>

#include <cstdint>

#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "io/formats/format_detection.h"
#include "io/formats/format_registry.h"
#include "io/multi/corvane_mio.h"
#include "view/thumbnails/thumbnail_view.h"

namespace {

using qm::fuzz::Require;

constexpr int32_t kMarkedID = 87;

bool IsMultiImage(TIOFileTypeCode Code)
{
    return Code == ioTIFF || Code == ioGIF || Code == ioICO || Code == ioDCX || Code == ioDICOM;
}

void LoadIntoView(const uint8_t* data, size_t size)
{
    TCVMemStream stream(data, static_cast<int32_t>(size));
    const TIOFileTypeCode found = FindStreamFormat(&stream);
    Require(stream.GetPosition() == 0);

    const TComponentPtr<TCorvaneMView> view = MakeComponent<TCorvaneMView>(nullptr);
    view->InsertImageEx(0); // not selected: the load appends after it
    view->SetImageID(0, kMarkedID);
    TCorvaneMIO* mio = view->GetCorvaneMIO();
    int finishes = 0;
    mio->OnFinishWork = [&finishes](TObject*) { ++finishes; };
    mio->LoadFromStream(&stream);

    Require(mio->GetParamsCount() == view->GetImageCount());
    Require(view->GetImageID(0) == kMarkedID);
    if (!IsMultiImage(found))
        return;
    // Every multi-image load ends with one finish step, and every image it left came from the file.
    Require(finishes == 1);
    for (int32_t i = 1; i < view->GetImageCount(); ++i)
        Require(mio->GetParams(i)->FileType == found && mio->GetParams(i)->GetImageIndex() == i);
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
    LoadIntoView(data, size);
    return 0;
}

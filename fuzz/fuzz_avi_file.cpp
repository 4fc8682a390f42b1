// Fuzzes AVI reading: the bytes are opened as an AVI file through the media layer and every frame the file's
// stream length names (up to a few dozen) is loaded into the I/O component. Stream lengths, rates, frame sizes,
// colour tables and palette changes all come from the input; each load must end with one finish step, and a
// failed one with Aborting, rather than crash, hang or read past the file. The same file is then read into a
// thumbnail view, every frame an image: one finish step, the parameters in step with the view, and the image the
// view held before kept in its place.
#include <QGuiApplication>

#include <algorithm>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "view/thumbnails/thumbnail_view.h"

namespace {

// Past this many frames a run only repeats itself.
constexpr int32_t kMaxFrames = 24;
constexpr int32_t kMarkedID = 87;

void LoadIntoView(const std::string& FileName)
{
    const TComponentPtr<TCorvaneMView> view = MakeComponent<TCorvaneMView>(nullptr);
    view->InsertImageEx(0);
    view->SetImageID(0, kMarkedID);
    view->SetSelectedItem(0);
    TCorvaneMIO* mio = view->GetCorvaneMIO();
    int32_t finishes = 0;
    mio->OnFinishWork = [&](TObject*) { ++finishes; };
    // Long files only repeat what their first frames show.
    mio->OnProgress = [&](TObject*, int32_t) {
        if (view->GetImageCount() > kMaxFrames)
            mio->SetAborting(true);
    };
    mio->LoadFromFileAVI(FileName);
    qm::fuzz::Require(finishes == 1);
    qm::fuzz::Require(mio->GetParamsCount() == view->GetImageCount());
    qm::fuzz::Require(view->GetImageID(view->GetImageCount() - 1) == kMarkedID);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QGuiApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 12))
        return 0;
    const qm::fuzz::TInputFile file(data, size);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    int32_t finishes = 0;
    io->OnFinishWork = [&](TObject*) { ++finishes; };
    const int32_t frames = io->OpenAVIFile(file.Name());
    qm::fuzz::Require(frames >= 0);
    if (frames > 0)
        qm::fuzz::Require(io->IsOpenAVI());
    for (int32_t i = 0; i < std::min(frames, kMaxFrames); ++i) {
        io->LoadFromAVI(i);
        qm::fuzz::Require(finishes == i + 1);
        if (!io->GetAborting())
            qm::fuzz::Require(io->GetCVBitmap()->GetWidth() == io->Params().Width);
    }
    io->CloseAVIFile();
    qm::fuzz::Require(!io->IsOpenAVI());
    LoadIntoView(file.Name());
    return 0;
}

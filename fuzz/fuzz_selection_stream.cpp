// Fuzzes the picture view's selection stream reader (load with each option, and merge) with arbitrary bytes: a
// stream it refuses must leave the selection exactly as it was, and one it takes must save a stream that loads
// again. It may never crash or read past its input.
#include <QApplication>

#include <cstdint>
#include <vector>

#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "view/picture/corvane_view.h"

namespace {

using qm::fuzz::Require;

std::vector<uint8_t> Saved(TCorvaneView& View)
{
    TMemoryStream out;
    View.SaveSelectionToStream(&out);
    const auto* p = static_cast<const uint8_t*>(out.GetMemory());
    return std::vector<uint8_t>(p, p + out.GetSize());
}

// A 12 x 9 picture with a selection, so that a refused stream has something to keep.
TComponentPtr<TCorvaneView> NewView()
{
    auto view = MakeComponent<TCorvaneView>(nullptr);
    view->GetCVBitmap()->Allocate(12, 9, cv24RGB);
    view->Update();
    view->SetSelectionBase(cvsbBitmap);
    view->Select(2, 1, 7, 5, cvspReplace);
    return view;
}

void Check(const std::vector<uint8_t>& Input, bool Merge, TCVRSOptions Options)
{
    auto view = NewView();
    const std::vector<uint8_t> before = Saved(*view);
    TCVMemStream stream(Input.data(), static_cast<int32_t>(Input.size()));
    const bool taken =
        Merge ? view->MergeSelectionFromStream(&stream) : view->LoadSelectionFromStream(&stream, Options);
    const std::vector<uint8_t> after = Saved(*view);
    if (!taken) {
        Require(after == before);
        return;
    }
    TCVMemStream again(after.data(), static_cast<int32_t>(after.size()));
    Require(view->LoadSelectionFromStream(&again, cvrsNone));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    // An exactly sized copy, so that a read past the input is caught even when the fuzzer's buffer is larger.
    const std::vector<uint8_t> input(data, data + size);
    for (TCVRSOptions options : {cvrsNone, cvrsMoveToAdapt, cvrsSyncLayers})
        Check(input, false, options);
    Check(input, true, cvrsNone);
    return 0;
}

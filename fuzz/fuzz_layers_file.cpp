// Fuzzes the picture view's layers file reader and the layer info record with arbitrary bytes: a file the view
// refuses must leave its layers exactly as they were, one it takes must merge within the picture limit and write a
// file that reads again, and a refused info record must leave the layer as it was. Nothing may crash or read past
// the input.
#include <QApplication>

#include <cstdint>
#include <vector>

#include "codecs/common/codec_guard.h"
#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "view/picture/corvane_view.h"

namespace {

using qm::fuzz::Require;

// Deflated pictures may grow a thousandfold: small inputs keep every run within the memory budget.
constexpr size_t kMaxLayersInput = size_t{64} << 10;

std::vector<uint8_t> Bytes(TMemoryStream& Stream)
{
    const auto* p = Stream.GetMemory();
    return std::vector<uint8_t>(p, p + Stream.GetSize());
}

// Everything a layers file and the info records say of the view's layers.
std::vector<uint8_t> State(TCorvaneView& View)
{
    TMemoryStream out;
    View.LayersSaveToStream(&out, -1);
    for (int32_t i = 0; i < View.GetLayersCount(); ++i)
        View.GetLayer(i)->SaveInfo(&out, false);
    return Bytes(out);
}

// A picture and a named, placed second layer, so that a refused file has something to keep.
TComponentPtr<TCorvaneView> NewView()
{
    auto view = MakeComponent<TCorvaneView>(nullptr);
    view->GetCVBitmap()->Allocate(6, 4, cv24RGB);
    view->GetCVBitmap()->Fill(0x336699);
    view->LayersAdd();
    view->GetCVBitmap()->Allocate(3, 2, cv8g);
    view->GetCurrentLayer()->PosX = 2;
    view->GetCurrentLayer()->Name = "kept";
    return view;
}

void CheckLayersFile(const std::vector<uint8_t>& Input)
{
    auto view = NewView();
    const std::vector<uint8_t> before = State(*view);
    TCVMemStream stream(Input.data(), static_cast<int32_t>(Input.size()));
    if (!view->LayersLoadFromStream(&stream)) {
        // A version of 0 or less runs the view's update only; every other refusal changes nothing either.
        Require(State(*view) == before);
        return;
    }
    // The merge is weighed before anything is allocated: what it draws stays within the codec guard's limit.
    TCVBitmap merged;
    if (view->LayersDrawTo(merged))
        Require(qm::CodecPictureBytes({.Width = merged.GetWidth(), .Height = merged.GetHeight(), .BitsPerPixel = 32}) <=
                qm::GetPictureLimit());
    TMemoryStream again;
    view->LayersSaveToStream(&again, -1);
    auto other = NewView();
    again.SetPosition(0);
    Require(other->LayersLoadFromStream(&again));
    Require(other->GetLayersCount() == view->GetLayersCount());
}

void CheckInfoRecord(const std::vector<uint8_t>& Input)
{
    TCVLayer layer(nullptr, new TCVBitmap(2, 2, cv24RGB), true);
    TMemoryStream before;
    layer.SaveInfo(&before, true);
    TCVMemStream stream(Input.data(), static_cast<int32_t>(Input.size()));
    if (!layer.LoadInfo(&stream)) {
        TMemoryStream after;
        layer.SaveInfo(&after, true);
        Require(Bytes(after) == Bytes(before));
        Require(stream.GetPosition() == 0);
        return;
    }
    Require(stream.GetPosition() <= static_cast<int64_t>(Input.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxLayersInput)
        return 0;
    // An exactly sized copy, so that a read past the input is caught even when the fuzzer's buffer is larger.
    const std::vector<uint8_t> input(data, data + size);
    CheckLayersFile(input);
    CheckInfoRecord(input);
    return 0;
}

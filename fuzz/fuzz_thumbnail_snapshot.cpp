// Fuzzes the thumbnail view's snapshot reader with arbitrary bytes, as they come and deflated behind a snapshot
// head, so that damaged bodies reach both the plain and the decompressing path. A snapshot it refuses, or one that
// raises a read error, must leave the view empty; one it takes must save a snapshot that loads again. It may never
// crash or read past its input.
#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/compression/zlib_streams.h"
#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/exceptions.h"
#include "view/thumbnails/thumbnail_view.h"

namespace {

using qm::fuzz::Require;

constexpr size_t kSignatureBytes = 4 + 13;

bool HasSignature(const std::vector<uint8_t>& Input)
{
    static const std::string signature = std::string("\x0d\0\0\0", 4) + "MVIEWSNAPSHOT";
    return Input.size() >= kSignatureBytes && std::equal(signature.begin(), signature.end(), Input.begin());
}

void LoadInto(const std::vector<uint8_t>& Input)
{
    const TComponentPtr<TCorvaneMView> view = MakeComponent<TCorvaneMView>(nullptr);
    view->AppendImage();
    // What the view holds when the load does not succeed: a foreign stream, or one that ends before the version
    // byte, leaves its one image; anything later empties it.
    const int32_t unsuccessful = HasSignature(Input) && Input.size() > kSignatureBytes ? 0 : 1;
    TCVMemStream stream(Input.data(), static_cast<int32_t>(Input.size()));
    bool loaded = false;
    try {
        loaded = view->LoadSnapshot(&stream);
    } catch (const EReadError&) {
        Require(view->GetImageCount() == unsuccessful);
        return;
    } catch (const EZLibError&) {
        Require(view->GetImageCount() == unsuccessful);
        return;
    }
    if (!loaded) {
        Require(view->GetImageCount() == unsuccessful);
        return;
    }
    TMemoryStream again;
    view->SaveSnapshot(&again, true, false);
    again.SetPosition(0);
    const TComponentPtr<TCorvaneMView> back = MakeComponent<TCorvaneMView>(nullptr);
    Require(back->LoadSnapshot(&again));
    Require(back->GetImageCount() == view->GetImageCount());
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
    // An exactly sized copy, so that a read past the input is caught even when the fuzzer's buffer is larger.
    const std::vector<uint8_t> input(data, data + size);
    LoadInto(input);
    // The input's body deflated behind a head of version 3 that says so; a snapshot's own head is skipped.
    constexpr size_t kHead = 4 + 13 + 1 + 1;
    const size_t body = size >= kHead && input[4] == 'M' ? kHead : 0;
    std::vector<uint8_t> packed{13, 0, 0, 0};
    for (const char c : std::string("MVIEWSNAPSHOT"))
        packed.push_back(static_cast<uint8_t>(c));
    packed.insert(packed.end(), {3, 1});
    const std::string deflated =
        ZCompressStr(std::string(input.begin() + static_cast<std::ptrdiff_t>(body), input.end()), zcDefault);
    packed.insert(packed.end(), deflated.begin(), deflated.end());
    LoadInto(packed);
    return 0;
}

// Fuzzes the processing-dialog parameter reader: arbitrary bytes either load whole or raise the stream's read
// error; what loaded saves and loads back to the same bytes.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/base/exceptions.h"
#include "processing/component/dialog_params.h"

namespace {

using qm::fuzz::Require;

std::vector<uint8_t> Saved(TIPDialogParams& p)
{
    TMemoryStream s;
    p.SaveToStream(&s);
    return {s.GetMemory(), s.GetMemory() + s.GetSize()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    TMemoryStream input;
    input.WriteBuffer(data, static_cast<int32_t>(size));
    input.SetPosition(0);
    TIPDialogParams params;
    try {
        params.LoadFromStream(&input);
    } catch (const EReadError&) {
        Require(size < TIPDialogParams::FixedSize || params.GetFFTData().GetSize() == 0);
        return 0;
    }
    Require(size >= TIPDialogParams::FixedSize - 4);
    // The Fourier data is never more than the bytes after the fixed part.
    const int64_t fourier = params.GetFFTData().GetSize();
    Require(fourier == 0 || fourier <= static_cast<int64_t>(size) - TIPDialogParams::FixedSize);
    const std::vector<uint8_t> once = Saved(params);
    TMemoryStream again;
    again.WriteBuffer(once.data(), static_cast<int32_t>(once.size()));
    again.SetPosition(0);
    TIPDialogParams reread;
    reread.LoadFromStream(&again);
    Require(Saved(reread) == once);
    return 0;
}

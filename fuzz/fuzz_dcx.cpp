// Fuzzes the DCX calls with arbitrary files: the test and count put the position back, a page read fails through
// the abort flag or loads, and an insertion either fails leaving the bytes as they were or leaves a DCX with one
// page more, from which a deletion takes one away again.
//
// Input: byte 0 is the page index (read and insertion), the rest is the file.
#include <cstdint>
#include <vector>

#include "codecs/params/io_params.h"
#include "codecs/pcx/pcx.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

namespace {

using qm::fuzz::Require;

std::vector<uint8_t> Bytes(TMemoryStream& stream)
{
    std::vector<uint8_t> out(static_cast<size_t>(stream.GetSize()));
    stream.SetPosition(0);
    stream.Read(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

void InsertAndDelete(const uint8_t* data, size_t size, int32_t index, bool isDcx)
{
    TMemoryStream stream;
    stream.Write(data, static_cast<int32_t>(size));
    const int32_t pages = CVDCXCountStream(&stream);
    TCVBitmap page(3, 2, cv24RGB);
    page.Fill(0);
    TIOParamsVals params(nullptr);
    params.DCX_ImageIndex = index;
    qm::fuzz::TFlaggedProgress progress;
    CVDCXInsertStream(&stream, page, params, progress);
    if (progress.Aborting) {
        Require(Bytes(stream) == std::vector<uint8_t>(data, data + size));
        return;
    }
    Require(size == 0 || isDcx);
    Require(CVDCXTryStream(&stream));
    Require(CVDCXCountStream(&stream) == (size == 0 ? 1 : pages + 1));
    Require(CVDCXDeleteStream(&stream, index));
    Require(CVDCXCountStream(&stream) == (size == 0 ? 0 : pages));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    const int32_t index = data[0];
    TCVMemStream stream(data + 1, static_cast<int32_t>(size - 1));
    const bool isDcx = CVDCXTryStream(&stream);
    Require(stream.GetPosition() == 0);
    CVDCXCountStream(&stream);
    Require(stream.GetPosition() == 0);
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    params.SetImageIndex(index);
    qm::fuzz::TFlaggedProgress progress;
    CVDCXReadStream(&stream, picture, params, progress, false);
    if (!isDcx)
        Require(progress.Aborting);
    if (isDcx)
        InsertAndDelete(data + 1, size - 1, index, isDcx);
    return 0;
}

// Fuzzes the TIFF page editor with arbitrary files: extraction, deletion and insertion may refuse a file but
// never crash, hang or read past it, and whatever they write is a file whose chain the editor walks again with
// the page count it reported.
//
// Input: byte 0 is the page to extract, delete and insert before; the rest is the file.
#include <cstdint>
#include <vector>

#include "codecs/tiff/tiff_writer.h"
#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

using qm::fuzz::Require;

namespace {

// The number of pages an edit result holds, by deleting none of them.
int32_t PagesOf(TMemoryStream& File)
{
    TMemoryStream copy;
    copy.WriteBuffer(File.GetMemory(), static_cast<int32_t>(File.GetSize()));
    copy.SetPosition(0);
    return _DeleteTIFFImStreamGroup(&copy, {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    const int32_t index = data[0];
    TCVMemStream source(data + 1, static_cast<int32_t>(size - 1));

    TMemoryStream extracted;
    if (_ExtractTIFFImStream(&source, index, &extracted))
        Require(PagesOf(extracted) == 1);

    TMemoryStream edited;
    edited.WriteBuffer(data + 1, static_cast<int32_t>(size - 1));
    edited.SetPosition(0);
    const int32_t kept = _DeleteTIFFImStream(&edited, index);
    if (kept > 0)
        Require(PagesOf(edited) == kept);

    TMemoryStream merged;
    const int32_t pages = _InsertTIFFImStream(&source, &source, index, &merged);
    if (pages > 0)
        Require(PagesOf(merged) == pages);
    return 0;
}

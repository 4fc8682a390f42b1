// Fuzzes the TIFF tag editor with arbitrary files: reading must not crash, hang or read past the input, every
// getter must answer within the entries it has, and what it writes must read back with the same pages.
#include <cstdint>

#include "codecs/tiff/tiff_handler.h"
#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

using qm::fuzz::Require;

namespace {

// Asks every getter of every entry, and for the first values of each.
void ReadEveryEntry(TCVTIFFHandler& Handler)
{
    for (int32_t page = 0; page < Handler.GetPagesCount(); ++page)
        for (int32_t tag = 0; tag < Handler.GetTagsCount(page); ++tag) {
            Require(Handler.GetTagCode(page, tag) >= 0);
            const int32_t count = Handler.GetTagLength(page, tag);
            for (int32_t value = 0; value < 3; ++value) {
                const bool inside = value < count || count < 0;
                Require(inside || Handler.GetValueRAW(page, tag, value) == nullptr);
                Handler.GetValue(page, tag, value);
                Handler.GetFloat(page, tag, value);
            }
            Require(static_cast<int64_t>(Handler.GetString(page, tag).size()) <=
                    Handler.GetTagLengthInBytes(page, tag));
            Handler.GetTagDescription(page, tag);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 8))
        return 0;
    TCVMemStream stream(data, static_cast<int32_t>(size));
    TCVTIFFHandler handler;
    if (!handler.ReadStream(&stream))
        return 0;
    ReadEveryEntry(handler);
    TMemoryStream written;
    // A page pointing at bytes the editor does not follow is refused before anything is written.
    if (!handler.WriteStream(&written)) {
        Require(written.GetSize() == 0);
        return 0;
    }
    written.SetPosition(0);
    // The copy holds every block it names, each whole and stated with its size, so it reads back with every
    // page.
    TCVTIFFHandler reread;
    Require(reread.ReadStream(&written));
    Require(reread.GetPagesCount() == handler.GetPagesCount());
    return 0;
}

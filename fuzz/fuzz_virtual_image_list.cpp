// Fuzzes the virtual image list's stream reader with arbitrary bytes, on a temporary file and in memory: a
// stream that fails leaves the list's own image untouched; one that loads holds packed images that read back,
// and saves to a stream that loads and saves to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/io_globals.h"
#include "core/base/streams.h"
#include "core/bitmap/virtual_image_list.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

namespace {

using qm::fuzz::Require;

std::vector<uint8_t> Saved(TCVVirtualImageList& list)
{
    TMemoryStream s;
    list.SaveToStream(&s);
    return {s.GetMemory(), s.GetMemory() + s.GetSize()};
}

void Run(const uint8_t* data, size_t size)
{
    TCVVirtualImageList list("ILIST");
    TCVBitmap own(3, 2, cv24RGB);
    for (int32_t y = 0; y < own.GetHeight(); ++y)
        std::memset(own.GetScanLine(y), 77, 9);
    TCVVirtualImageInfo* kept = list.AddCVBitmap(own);
    Require(kept != nullptr);

    TCVMemStream stream(data, static_cast<int32_t>(size));
    if (!list.LoadFromStream(&stream) || list.GetImageFromIndex(0) == kept) {
        Require(list.GetImageCount() == 1 && list.GetImageFromIndex(0) == kept);
        TCVBitmap back;
        list.CopyToCVBitmap(kept, back);
        Require(back.GetWidth() == 3 && back.GetHeight() == 2 && back.GetScanLine(1)[8] == 77);
        return;
    }
    // Saved before any image is mapped, so that the records' last access is the same after each load.
    const std::vector<uint8_t> once = Saved(list);
    TMemoryStream again;
    again.WriteBuffer(once.data(), static_cast<int32_t>(once.size()));
    again.SetPosition(0);
    TCVVirtualImageList reread("ILIST");
    Require(reread.LoadFromStream(&again) && reread.GetImageCount() == list.GetImageCount());
    Require(Saved(reread) == once);

    int64_t position = 0;
    for (int32_t i = 0; i < list.GetImageCount(); ++i) {
        TCVVirtualImageInfo* image = list.GetImageFromIndex(i);
        Require(image->FilePos == position &&
                image->Size == TCVVirtualImageList::ImageBytes(image->Width, image->Height, image->BitCount,
                                                               image->HasAlpha, image->HasPalette));
        position += image->Size;
        Require(list.GetImageBits(image) != nullptr);
        if (qm::fuzz::SmallEnoughToWriteBack(image->Width, image->Height)) {
            TCVBitmap back;
            list.CopyToCVBitmap(image, back);
            list.GetAlphaBits(image);
        }
    }
    Require(position <= static_cast<int64_t>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    Run(data, size);
    // Without a temporary file (its folder does not exist) the images live in memory, through the same checks.
    DefTEMPPATH = "/nonexistent-quillmere-folder/";
    Run(data, size);
    DefTEMPPATH.clear();
    return 0;
}

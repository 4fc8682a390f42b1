// Fuzzes the DICOM tag list's stream form with arbitrary bytes: loading may raise the stream's read error but
// never crash or allocate for counts and lengths the input cannot hold; a list that loads saves and loads back
// to the same elements.
#include <cstdint>
#include <exception>

#include "core/base/streams.h"
#include "core/metadata/dicom_tags.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

using qm::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    TCVMemStream stream(data, static_cast<int32_t>(size));
    TCVDICOMTags tags;
    try {
        tags.LoadFromStream(&stream);
    } catch (const std::exception&) {
        Require(tags.GetCount() == 0);
        return 0;
    }
    TMemoryStream saved;
    tags.SaveToStream(&saved);
    saved.SetPosition(0);
    TCVDICOMTags back;
    back.LoadFromStream(&saved);
    Require(back.GetCount() == tags.GetCount());
    for (int32_t i = 0; i < tags.GetCount(); ++i) {
        const TCVDICOMTag* a = tags.GetTag(i);
        const TCVDICOMTag* b = back.GetTag(i);
        Require(a->Group == b->Group && a->Element == b->Element && a->VR == b->VR && a->DataLength == b->DataLength &&
                a->Data == b->Data);
    }
    return 0;
}

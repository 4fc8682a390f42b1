// Fuzzes the imaging annotations' block reader with arbitrary bytes: no size, length or count may lead it past the
// block or into an allocation the block cannot back, and what it read writes back to a block that reads to the
// same marks.
#include <cstdint>

#include "codecs/params/imaging_annot.h"
#include "core/bitmap/bitmap.h"
#include "fuzz/fuzz_support.h"

using qm::fuzz::Require;

namespace {

bool SameMark(const TCVImagingObject& A, const TCVImagingObject& B)
{
    if (A.Attributes != B.Attributes || A.Points != B.Points || A.Text.value_or("") != B.Text.value_or(""))
        return false;
    if (A.Image == nullptr || B.Image == nullptr)
        return A.Image == nullptr && B.Image == nullptr;
    return A.Image->GetWidth() == B.Image->GetWidth() && A.Image->GetHeight() == B.Image->GetHeight();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    TCVImagingAnnot annot(nullptr);
    annot.LoadFromStandardBuffer(data, static_cast<int32_t>(size));
    const std::vector<uint8_t> saved = annot.SaveToStandardBuffer();
    Require(saved.empty() == (annot.GetObjectsCount() == 0));
    TCVImagingAnnot back(nullptr);
    back.LoadFromStandardBuffer(saved.data(), static_cast<int32_t>(saved.size()));
    Require(back.GetObjectsCount() == annot.GetObjectsCount());
    for (int32_t i = 0; i < annot.GetObjectsCount(); ++i)
        Require(SameMark(*annot.GetObject(i), *back.GetObject(i)));
    return 0;
}

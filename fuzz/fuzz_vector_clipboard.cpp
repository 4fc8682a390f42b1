// Fuzzes the vector objects' clipboard block: the parser takes a block only when every record and picture in it
// reads, and pasting a block it refuses leaves the objects and the selection as they were; pasted objects are
// then burnt, hit-tested, measured, moved and turned.
#include <QApplication>

#include "fuzz/fuzz_support.h"
#include "fuzz/vector_fuzz_support.h"
#include "platform/gfx/clipboard.h"
#include "vector/files/vector_files.h"
#include "vector/view/vect_unit.h"

namespace {

using qm::fuzz::Require;

constexpr size_t kMaxBlock = size_t{64} << 10;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxBlock)
        return 0;
    auto view = qm::fuzz::NewVectorView();
    const std::vector<uint8_t> block(data, data + size);
    const auto parsed = qm::ParseObjectsClipboardBlock(*view, block);
    if (parsed)
        Require(parsed->Pictures.size() == parsed->Objects.size());
    const std::vector<uint8_t> before = qm::fuzz::ObjectBytes(*view);
    Require(OpenClipboard(0));
    EmptyClipboard();
    Require(SetClipboardData(CVVECTCLIPFORMAT, block));
    CloseClipboard();
    view->ObjPasteFromClipboard(3, 4);
    if (!parsed) {
        Require(qm::fuzz::ObjectBytes(*view) == before);
        Require(view->SelObjectsCount() == 1 && view->GetSelObjects(0) == 0);
    } else {
        // The pasted objects are the selection, but for those whose style keeps them from being selected.
        int32_t selectable = 0;
        for (const TCVVObject& o : parsed->Objects)
            selectable += o.Style.Contains(cvvsSelectable) ? 1 : 0;
        Require(view->SelObjectsCount() == selectable);
        qm::fuzz::ExerciseObjects(*view);
    }
    return 0;
}

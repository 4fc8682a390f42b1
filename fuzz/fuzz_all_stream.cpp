// Fuzzes the layer-and-object stream reader: unless both parts read, neither the layers nor the objects change;
// objects read are then burnt, hit-tested, measured, moved and turned.
#include <QApplication>

#include "fuzz/fuzz_support.h"
#include "fuzz/vector_fuzz_support.h"
#include "vector/files/vector_files.h"

namespace {

using qm::fuzz::Require;

constexpr size_t kMaxAllInput = size_t{64} << 10;

std::vector<uint8_t> LayerBytes(TCorvaneVect& View)
{
    TMemoryStream out;
    View.LayersSaveToStream(&out, -1);
    const uint8_t* p = out.GetMemory();
    return std::vector<uint8_t>(p, p + out.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxAllInput)
        return 0;
    auto view = qm::fuzz::NewVectorView();
    const std::vector<uint8_t> objects = qm::fuzz::ObjectBytes(*view);
    const std::vector<uint8_t> layers = LayerBytes(*view);
    TCVMemStream input(data, static_cast<int32_t>(size));
    (void)CVTryALL(&input);
    Require(input.GetPosition() == 0);
    if (!view->LoadFromStreamAll(&input)) {
        Require(qm::fuzz::ObjectBytes(*view) == objects);
        Require(LayerBytes(*view) == layers);
        return 0;
    }
    qm::fuzz::ExerciseObjects(*view);
    return 0;
}

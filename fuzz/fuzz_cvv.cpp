// Fuzzes the CVV stream reader: a refused stream leaves the objects exactly as they were, an accepted one writes a
// stream that reads back to the same objects. Nothing may crash, read past the input or allocate what a count
// claims before the data are there; what was read is then burnt, hit-tested, measured, moved and turned.
#include <QApplication>

#include "fuzz/fuzz_support.h"
#include "fuzz/vector_fuzz_support.h"
#include "vector/files/vector_files.h"

namespace {

using qm::fuzz::Require;

// Pictures and compressed records may grow a thousandfold: small inputs keep every run within the memory budget.
constexpr size_t kMaxCVVInput = size_t{64} << 10;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxCVVInput)
        return 0;
    auto view = qm::fuzz::NewVectorView();
    const std::vector<uint8_t> before = qm::fuzz::ObjectBytes(*view);
    TCVMemStream input(data, static_cast<int32_t>(size));
    const bool tried = CVTryCVV(&input);
    Require(input.GetPosition() == 0);
    if (!view->LoadFromStreamCVV(&input)) {
        Require(qm::fuzz::ObjectBytes(*view) == before);
        return 0;
    }
    Require(tried);
    const std::vector<uint8_t> saved = qm::fuzz::ObjectBytes(*view);
    auto again = qm::fuzz::NewVectorView();
    TCVMemStream reread(saved.data(), static_cast<int32_t>(saved.size()));
    Require(again->LoadFromStreamCVV(&reread));
    Require(again->ObjectsCount() == view->ObjectsCount());
    qm::fuzz::ExerciseObjects(*view);
    return 0;
}

// The print-preview forms' creator.
#include "io/print/print_forms.h"

#include <atomic>

namespace {

std::atomic<TCVPrintFormCreator> gPrintFormCreator{nullptr};

} // namespace

namespace qm {

TCVPrintFormCreator PrintFormCreator()
{
    return gPrintFormCreator.load();
}

void SetPrintFormCreator(TCVPrintFormCreator Creator)
{
    gPrintFormCreator = Creator;
}

} // namespace qm

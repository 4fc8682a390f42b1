// The scope of a load's kept walks, one chain of them per thread.
#include "codecs/common/page_walks.h"

#include "platform/base/streams.h"

namespace qm {

namespace {

thread_local TPageWalkScope* gOpenScope = nullptr;

} // namespace

TPageWalkScope::TPageWalkScope(const TStream* Stream) : FStream(Stream), FOuter(gOpenScope)
{
    gOpenScope = this;
}

TPageWalkScope::~TPageWalkScope()
{
    gOpenScope = FOuter;
}

std::shared_ptr<void>* TPageWalkScope::Slot(TStream* Stream, int64_t Start, std::type_index Type)
{
    if (gOpenScope == nullptr || Stream == nullptr || Stream != gOpenScope->FStream)
        return nullptr;
    return &gOpenScope->FWalks[TKey{Start, Stream->GetSize(), Type}];
}

} // namespace qm

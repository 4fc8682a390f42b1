// The scope of a load's kept walks, one chain of them per thread.
#include "codecs/common/page_walks.h"

#include "core/base/buffered_streams.h"
#include "platform/base/streams.h"

#include <sys/stat.h>

namespace qm {

namespace {

thread_local TPageWalkScope* gOpenScope = nullptr;

// The file's identity as TPageWalks keeps it; all zero when it cannot be had.
template <typename TIdentity>
TIdentity IdentityOf(const struct stat& Status)
{
    return {static_cast<uint64_t>(Status.st_dev), static_cast<uint64_t>(Status.st_ino),
            static_cast<int64_t>(Status.st_size), static_cast<int64_t>(Status.st_mtim.tv_sec),
            static_cast<int64_t>(Status.st_mtim.tv_nsec)};
}

} // namespace

TPageWalkScope::TPageWalkScope(const TStream* Stream) : FStream(Stream), FOuter(gOpenScope)
{
    gOpenScope = this;
}

TPageWalkScope::TPageWalkScope(TPageWalks& Walks, const std::string& FileName)
    : FWalks(&Walks), FOfFile(true), FOuter(gOpenScope)
{
    struct stat status = {};
    const auto identity = ::stat(FileName.c_str(), &status) == 0 ? IdentityOf<TPageWalks::TFileIdentity>(status)
                                                                 : TPageWalks::TFileIdentity{};
    if (identity != Walks.FFile || identity == TPageWalks::TFileIdentity{}) {
        Walks.FRecords.clear();
        Walks.FFile = identity;
    }
    // A file that cannot be told from another keeps no records: every read walks it.
    FOfFile = identity != TPageWalks::TFileIdentity{};
    if (!FOfFile)
        FWalks = &FOwn;
    gOpenScope = this;
}

TPageWalkScope::~TPageWalkScope()
{
    gOpenScope = FOuter;
}

bool TPageWalkScope::Holds(TStream* Stream) const
{
    if (!FOfFile)
        return Stream == FStream;
    // A stream opened on the file itself: the same device and number, the same size and time of change.
    const auto* handle = dynamic_cast<const THandleStream*>(Stream);
    struct stat status = {};
    return handle != nullptr && ::fstat(handle->GetHandle(), &status) == 0 &&
           IdentityOf<TPageWalks::TFileIdentity>(status) == FWalks->FFile;
}

std::shared_ptr<void>* TPageWalkScope::Slot(TStream* Stream, int64_t Start, int64_t Size, std::type_index Type)
{
    if (gOpenScope == nullptr || Stream == nullptr)
        return nullptr;
    // A reader that reads through a buffer of its own (TIFF's) reads the scope's file all the same; its positions
    // count from where the buffer was made, which keeps its records apart from those of other origins.
    int64_t base = 0;
    while (const auto* buffered = dynamic_cast<const TCVBufferedReadStream*>(Stream)) {
        base += buffered->BasePosition();
        Stream = buffered->Source();
    }
    if (Stream == nullptr || !gOpenScope->Holds(Stream))
        return nullptr;
    return &gOpenScope->FWalks->FRecords[TPageWalks::TKey{base, Start, Size, Type}];
}

int64_t TPageWalkScope::SizeOf(TStream* Stream)
{
    return Stream != nullptr ? Stream->GetSize() : 0;
}

} // namespace qm

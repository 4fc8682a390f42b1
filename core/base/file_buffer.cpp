// The temporary file stream and TCVFileBuffer: copy-in/copy-out blocks over a temporary file.
#include "core/base/file_buffer.h"

#include "core/base/temp_files.h"
#include "platform/base/exceptions.h"
#include "platform/base/system_info.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Bytes that must stay free on the temporary folder's file system after a new file (decimal, not 2^20-based).
constexpr uint64_t kFreeSpaceMargin = 128000000;
// File-to-file copies go through one buffer of this size.
constexpr uint64_t kCopyChunk = 1048576;
constexpr uint64_t kMaxFileOffset = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// The margin is measured on the file system the file will live on, not on the current directory's.
bool LeavesFreeSpaceMargin(const std::string& folder, uint64_t size)
{
    const auto free = qm::QueryDiskFree(folder);
    return free && *free >= kFreeSpaceMargin && *free - kFreeSpaceMargin >= size;
}

} // namespace

// ---------------------------------------------------------------------------------------------- stream

TCVTemporaryFileStream::TCVTemporaryFileStream(const std::string& FileName) : THandleStream(-1)
{
    if (!FFile.Create(FileName))
        throw EInOutError("Unable to create " + FileName);
    FHandle = FFile.Handle();
}

void TCVTemporaryFileStream::SetSize(int64_t NewSize)
{
    if (!FFile.Resize(NewSize))
        throw EStreamError(std::string("Cannot set the file size: ") + std::strerror(errno));
    Seek(NewSize, soBeginning);
}

// ---------------------------------------------------------------------------------------------- buffer

TCVFileBuffer::~TCVFileBuffer()
{
    DeAllocate();
}

bool TCVFileBuffer::AllocateFile(uint64_t Size, const std::string& Prefix)
{
    DeAllocate();
    if (Size > kMaxFileOffset)
        return false;
    const std::string folder = qm::CVTemporaryFolder();
    if (!LeavesFreeSpaceMargin(folder, Size))
        return false;
    std::string name = CVGetTempFileName(Prefix, folder);
    try {
        auto stream = std::make_unique<TCVTemporaryFileStream>(name);
        stream->SetSize(static_cast<int64_t>(Size));
        FTempStream = std::move(stream);
        FTempFileName = std::move(name);
        return true;
    } catch (const std::exception&) {
        return false; // the half-made stream is gone with its file; the object stays empty
    }
}

bool TCVFileBuffer::ReAllocateFile(uint64_t Size)
{
    if (!IsAllocated() || Size > kMaxFileOffset)
        return false;
    try {
        FTempStream->SetSize(static_cast<int64_t>(Size));
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

void TCVFileBuffer::DeAllocate()
{
    if (!IsAllocated())
        return;
    UnMapAll();
    // The file has no name on disk since it was opened, so closing it is all it takes to remove it; deleting
    // by name as well could hit another file created under that name since.
    FTempStream.reset();
    FTempFileName.clear();
}

void* TCVFileBuffer::Map(uint64_t Position, uint64_t Size, TCVDataAccess Access)
{
    if (Size > std::numeric_limits<size_t>::max())
        return nullptr;
    TCVFileBufferItem item{Position, Size, std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[Size]), Access};
    if (!item.Memory)
        return nullptr;
    if (IsAllocated() && Access.Contains(cvdRead)) {
        int64_t got = 0;
        if (Position <= kMaxFileOffset)
            got =
                std::max<int64_t>(0, FTempStream->File().ReadAt(static_cast<int64_t>(Position), item.Memory.get(),
                                                                static_cast<int64_t>(std::min(Size, kMaxFileOffset))));
        std::fill(item.Memory.get() + got, item.Memory.get() + Size, uint8_t{0});
    }
    void* block = item.Memory.get();
    FMappedBlocks.push_back(std::move(item));
    return block;
}

void TCVFileBuffer::UnMap(void* Pointer)
{
    const int32_t index = IndexOf(Pointer);
    if (index < 0)
        return;
    const TCVFileBufferItem& item = FMappedBlocks[static_cast<size_t>(index)];
    // The whole length goes back, however large the block.
    if (IsAllocated() && item.Access.Contains(cvdWrite) && item.Position <= kMaxFileOffset)
        FTempStream->File().WriteAt(static_cast<int64_t>(item.Position), item.Memory.get(),
                                    static_cast<int64_t>(std::min(item.Length, kMaxFileOffset)));
    RemoveBlock(static_cast<size_t>(index));
}

void TCVFileBuffer::UnMapAll()
{
    if (!IsAllocated())
        return;
    while (!FMappedBlocks.empty())
        UnMap(FMappedBlocks.back().Memory.get());
}

int32_t TCVFileBuffer::IndexOf(const void* Pointer) const
{
    if (Pointer == nullptr)
        return -1;
    for (size_t i = 0; i < FMappedBlocks.size(); ++i)
        if (FMappedBlocks[i].Memory.get() == Pointer)
            return static_cast<int32_t>(i);
    return -1;
}

void TCVFileBuffer::RemoveBlock(size_t index)
{
    FMappedBlocks.erase(FMappedBlocks.begin() + static_cast<std::ptrdiff_t>(index));
}

void TCVFileBuffer::CopyTo(TCVFileBuffer* Dest, uint64_t Position, uint64_t Size)
{
    if (Dest == nullptr || !IsAllocated() || !Dest->IsAllocated())
        return;
    UnMapAll();
    Dest->UnMapAll();
    if (Dest == this || Position > kMaxFileOffset)
        return;
    const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kCopyChunk]);
    if (!buffer)
        throw EOutOfMemory("Out of memory");
    qm::TTempFile& source = FTempStream->File();
    qm::TTempFile& target = Dest->FTempStream->File();
    const uint64_t size = std::min(Size, kMaxFileOffset - Position);
    for (uint64_t done = 0; done < size;) {
        const auto chunk = static_cast<int64_t>(std::min(kCopyChunk, size - done));
        const auto at = static_cast<int64_t>(Position + done);
        const int64_t got = source.ReadAt(at, buffer.get(), chunk);
        if (got <= 0 || target.WriteAt(at, buffer.get(), got) != got)
            return;
        done += static_cast<uint64_t>(got);
    }
}

void TCVFileBuffer::CopyTo(TStream* Dest, uint64_t Position, uint64_t Size)
{
    if (Dest == nullptr || !IsAllocated())
        return;
    UnMapAll();
    // TStream::CopyFrom reads a Count of 0 as "the whole source", which is not what an empty range means.
    if (Size == 0)
        return;
    if (Position > kMaxFileOffset)
        throw EReadError("Stream read error");
    FTempStream->Seek(static_cast<int64_t>(Position), soBeginning);
    Dest->CopyFrom(FTempStream.get(), static_cast<int64_t>(std::min(Size, kMaxFileOffset)));
}

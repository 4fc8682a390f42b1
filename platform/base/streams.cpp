// The class library's stream family over POSIX descriptors and heap memory.
#include "platform/base/streams.h"

#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/replacing_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------- TStream

void TStream::SetSize(int64_t /*NewSize*/) {}

int64_t TStream::GetSize()
{
    const int64_t pos = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* Buffer, int32_t Count)
{
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError(WriteFailure());
}

std::string TStream::WriteFailure() const
{
    return "Stream write error";
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count)
{
    constexpr int64_t kChunk = 0xF000;
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->GetSize();
    }
    if (Count <= 0)
        return 0; // a negative count copies nothing rather than running away
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(Count, kChunk)));
    for (int64_t left = Count; left > 0;) {
        const auto n = static_cast<int32_t>(std::min(left, kChunk));
        Source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return Count;
}

// ---------------------------------------------------------------------------------------------- handles

namespace {

constexpr int kFailed = -1;

// POSIX open flags for the mode word, or -1 for the modes the class library refuses.
int OpenFlags(uint16_t mode)
{
    if (mode == fmCreate)
        return O_RDWR | O_CREAT | O_TRUNC;
    const unsigned access = mode & 0x3u;
    const unsigned share = (mode >> 4) & 0xFu;
    if (access == 3 || share > 4 || (mode & ~0xF3u) != 0)
        return kFailed;
    return access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
}

} // namespace

int qm::OpenFileHandle(const std::string& FileName, uint16_t Mode)
{
    const int flags = OpenFlags(Mode);
    int fd = kFailed;
    int err = EINVAL;
    if (flags != kFailed) {
        // Opening a pipe for reading waits for a writer, which may never come: a file opened for reading is opened
        // without waiting, and reads as a file does once open (a pipe without a writer ends at once).
        const bool reading = (flags & O_ACCMODE) == O_RDONLY;
        do
            fd = ::open(FileName.c_str(), flags | O_CLOEXEC | (reading ? O_NONBLOCK : 0), 0666);
        while (fd == kFailed && errno == EINTR);
        err = errno;
        if (fd != kFailed && reading)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        struct stat st = {};
        // A folder opens for reading on POSIX; as a file stream it is as unusable as a missing file.
        if (fd != kFailed && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            fd = kFailed;
            err = EISDIR;
        }
    }
    if (fd != kFailed)
        return fd;
    RaiseFileError(FileName, Mode, err);
}

void qm::RaiseFileError(const std::string& FileName, uint16_t Mode, int Error)
{
    // Built by appending: GCC 12 sees a false overlap in "literal" + std::string at -O2.
    std::string text = "\"";
    text.append(ExpandFileName(FileName)).append("\". ").append(std::strerror(Error));
    if (Mode == fmCreate)
        throw EFCreateError("Cannot create file " + text);
    throw EFOpenError("Cannot open file " + text);
}

int32_t THandleStream::Read(void* Buffer, int32_t Count)
{
    auto* p = static_cast<uint8_t*>(Buffer);
    int32_t done = 0;
    // A regular file gives everything up to its end in one call, but a signal may cut a read short.
    while (done < Count) {
        const ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count)
{
    const auto* p = static_cast<const uint8_t*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        const ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing without an error is a device that is full.
            FWriteError = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<int32_t>(n);
    }
    return done;
}

std::string THandleStream::WriteFailure() const
{
    if (FWriteError == 0)
        return TStream::WriteFailure();
    std::string text = "Cannot write";
    if (!WrittenFileName().empty())
        text.append(" \"").append(WrittenFileName()).append("\"");
    return text.append(": ").append(std::strerror(FWriteError));
}

const std::string& THandleStream::WrittenFileName() const
{
    static const std::string none;
    return none;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int whence = SEEK_SET;
    switch (Origin) {
    case soBeginning:
        whence = SEEK_SET;
        break;
    case soCurrent:
        whence = SEEK_CUR;
        break;
    case soEnd:
        whence = SEEK_END;
        break;
    default:
        return ::lseek(FHandle, 0, SEEK_CUR);
    }
    return ::lseek(FHandle, static_cast<off_t>(Offset), whence);
}

void THandleStream::SetSize(int64_t NewSize)
{
    Seek(NewSize, soBeginning);
    if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
        throw EStreamError(std::string("Cannot set the file size: ") + std::strerror(NewSize < 0 ? EINVAL : errno));
}

int64_t THandleStream::GetSize()
{
    struct stat st = {};
    if (::fstat(FHandle, &st) == 0 && S_ISREG(st.st_mode))
        return st.st_size;
    return TStream::GetSize();
}

TFileStream::TFileStream(const std::string& AFileName, uint16_t Mode)
    : THandleStream(qm::OpenFileHandle(AFileName, Mode)), FFileName(AFileName)
{
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

// ---------------------------------------------------------------------------------------------- memory

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count)
{
    if (FPosition < 0 || Count <= 0 || FPosition >= FSize)
        return 0;
    const auto n = static_cast<int32_t>(std::min<int64_t>(Count, FSize - FPosition));
    std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    switch (Origin) {
    case soBeginning:
        FPosition = Offset;
        break;
    case soCurrent:
        FPosition += Offset;
        break;
    case soEnd:
        FPosition = FSize + Offset;
        break;
    default:
        break;
    }
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream)
{
    // Whole int32 pieces, so a stream past 2 GB is saved completely.
    for (int64_t done = 0; done < FSize;) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(FSize - done, INT32_MAX));
        Stream->WriteBuffer(FMemory + done, n);
        done += n;
    }
}

void TCustomMemoryStream::SaveToFile(const std::string& FileName)
{
    // An existing file is replaced whole or not at all.
    qm::ReplaceFileContent(FileName, FMemory, FSize);
}

void TCustomMemoryStream::SetPointer(void* Ptr, int64_t Size)
{
    FMemory = static_cast<uint8_t*>(Ptr);
    FSize = Size;
}

namespace {

// Writing megabytes into fresh memory costs one kernel fault per 4 KB page, which takes longer than the writing
// itself. So a large stream lives in a mapping of its own marked for huge pages (one fault per 2 MB), grown by
// remapping, which moves no bytes. Advice on part of a heap block would split its mapping and make the heap's
// growth copy, hence a mapping of the stream's own. Below this size (a compressed photograph) the heap's reuse of
// touched memory serves better, and a fresh huge page can cost more than the small faults it saves.
constexpr int64_t kMappedFrom = int64_t{8} << 20;

bool IsMapped(int64_t Capacity)
{
    return Capacity >= kMappedFrom;
}

size_t MappingLength(int64_t Capacity)
{
    static const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (static_cast<size_t>(Capacity) + page - 1) / page * page;
}

void AdviseHugePages([[maybe_unused]] void* Mapping, [[maybe_unused]] size_t Length)
{
#if defined(MADV_HUGEPAGE)
    ::madvise(Mapping, Length, MADV_HUGEPAGE); // only advice: without huge pages the block works as well
#endif
}

void* MapBlock(int64_t Capacity)
{
    void* p = ::mmap(nullptr, MappingLength(Capacity), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    AdviseHugePages(p, MappingLength(Capacity));
    return p;
}

void ReleaseBlock(void* Block, int64_t Capacity)
{
    if (Block != nullptr && IsMapped(Capacity))
        ::munmap(Block, MappingLength(Capacity));
    else
        std::free(Block);
}

// Block (of Capacity bytes, Used of them in use) resized to NewCapacity (not 0), keeping the bytes in use that
// still fit; nil when the memory cannot be had, Block then unchanged.
void* ResizeBlock(void* Block, int64_t Capacity, int64_t Used, int64_t NewCapacity)
{
    if (!IsMapped(Capacity) && !IsMapped(NewCapacity))
        return std::realloc(Block, static_cast<size_t>(NewCapacity));
    if (Block != nullptr && IsMapped(Capacity) && IsMapped(NewCapacity)) {
        void* p = ::mremap(Block, MappingLength(Capacity), MappingLength(NewCapacity), MREMAP_MAYMOVE);
        return p == MAP_FAILED ? nullptr : p;
    }
    // Between the heap and a mapping of its own.
    void* p = IsMapped(NewCapacity) ? MapBlock(NewCapacity) : std::malloc(static_cast<size_t>(NewCapacity));
    if (p == nullptr)
        return nullptr;
    if (Block != nullptr)
        std::memcpy(p, Block, static_cast<size_t>(std::min({Used, Capacity, NewCapacity})));
    ReleaseBlock(Block, Capacity);
    return p;
}

} // namespace

TMemoryStream::~TMemoryStream()
{
    ReleaseBlock(FMemory, FCapacity);
}

int64_t TMemoryStream::RoundedCapacity(int64_t Size)
{
    // Whole blocks of 8 KB, as the class library rounds, so small size changes do not reallocate.
    constexpr int64_t kDelta = 0x2000;
    return Size == 0 ? 0 : (Size + kDelta - 1) / kDelta * kDelta;
}

void TMemoryStream::SetCapacity(int64_t NewCapacity)
{
    if (NewCapacity == FCapacity)
        return;
    if (NewCapacity == 0) {
        ReleaseBlock(FMemory, FCapacity);
        FMemory = nullptr;
        FCapacity = 0;
        return;
    }
    void* p = NewCapacity > 0 && static_cast<uint64_t>(NewCapacity) <= SIZE_MAX / 2
                  ? ResizeBlock(FMemory, FCapacity, FSize, NewCapacity)
                  : nullptr;
    if (p == nullptr)
        throw EOutOfMemory("Out of memory while expanding memory stream");
    FMemory = static_cast<uint8_t*>(p);
    FCapacity = NewCapacity;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0)
        throw EStreamError("Invalid stream size");
    const int64_t old = FSize;
    SetCapacity(RoundedCapacity(NewSize));
    if (NewSize > old)
        std::memset(FMemory + old, 0, static_cast<size_t>(NewSize - old));
    FSize = NewSize;
    if (FPosition > NewSize)
        FPosition = NewSize;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count)
{
    if (FPosition < 0 || Count <= 0)
        return 0;
    const int64_t end = FPosition + Count;
    if (end > FSize) {
        if (end > FCapacity)
            // Grow by half again at least, so a stream written piece by piece copies in amortised linear time.
            SetCapacity(std::max(end, FCapacity + FCapacity / 2));
        // Only a gap before the written bytes must read as zero; the rest is about to be overwritten. Memory past
        // the end may hold bytes from before a shrink, so the gap is cleared even within the capacity.
        if (FPosition > FSize)
            std::memset(FMemory + FSize, 0, static_cast<size_t>(FPosition - FSize));
        FSize = end;
    }
    std::memcpy(FMemory + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = end;
    return Count;
}

void TMemoryStream::Clear()
{
    SetCapacity(0);
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream)
{
    Stream->SetPosition(0);
    const int64_t count = Stream->GetSize();
    if (count < 0)
        throw EStreamError("Invalid stream size");
    // Sized without clearing, as every byte is read over; what a short read leaves unread reads as zero.
    SetCapacity(RoundedCapacity(count));
    FSize = count;
    FPosition = std::min(FPosition, count);
    for (int64_t done = 0; done < count;) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(count - done, INT32_MAX));
        int32_t got = 0;
        try {
            got = std::max(Stream->Read(FMemory + done, n), 0);
        } catch (...) {
            std::memset(FMemory + done, 0, static_cast<size_t>(count - done));
            throw;
        }
        done += got;
        if (got != n) {
            std::memset(FMemory + done, 0, static_cast<size_t>(count - done));
            throw EReadError("Stream read error");
        }
    }
}

void TMemoryStream::LoadFromFile(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

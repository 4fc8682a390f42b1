// Delete-on-close temporary files on POSIX: open, unlink at once, reserve with posix_fallocate, map with mmap. The
// files replaced by writing a hidden file beside them are in replacing_file.cpp.
#include "platform/base/temp_file.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// A folder name with exactly one separator to put a name after; the empty folder is the current one.
std::string FolderPrefix(const std::string& folder)
{
    if (folder.empty())
        return "./";
    return folder.back() == '/' ? folder : folder + '/';
}

// pread/pwrite take a size_t count and return at most SSIZE_MAX per call; loop until done or stopped.
template <typename Transfer>
int64_t TransferAll(int64_t position, int64_t count, Transfer transfer)
{
    if (position < 0 || count < 0)
        return -1;
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = transfer(position + done, done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

void CloseHandle(int handle)
{
    if (handle >= 0)
        ::close(handle); // nothing to do about an error of close on a file that is already unlinked
}

TTempFile::~TTempFile()
{
    Close();
}

TTempFile::TTempFile(TTempFile&& other) noexcept
    : FHandle(std::exchange(other.FHandle, -1)), FFileName(std::move(other.FFileName))
{
}

TTempFile& TTempFile::operator=(TTempFile&& other) noexcept
{
    if (this != &other) {
        Close();
        FHandle = std::exchange(other.FHandle, -1);
        FFileName = std::move(other.FFileName);
    }
    return *this;
}

bool TTempFile::Adopt(int handle, std::string fileName)
{
    if (handle < 0)
        return false;
    FHandle = handle;
    FFileName = std::move(fileName);
    return true;
}

bool TTempFile::Create(const std::string& fileName)
{
    Close();
    if (fileName.empty())
        return false;
    // O_EXCL: the name is removed right after opening, so replacing a file of that name would destroy it.
    const int handle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
    if (handle < 0)
        return false;
    if (::unlink(fileName.c_str()) != 0) {
        // A file that cannot be removed now would outlive us; give it up rather than leave it behind.
        CloseHandle(handle);
        return false;
    }
    return Adopt(handle, fileName);
}

bool TTempFile::CreateUnique(const std::string& folder)
{
    Close();
    const std::string prefix = FolderPrefix(folder);
#ifdef O_TMPFILE
    const int anonymous = ::open(prefix.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, kOwnerOnly);
    if (anonymous >= 0)
        return Adopt(anonymous, {});
#endif
    // File systems without O_TMPFILE: a unique name that lives only until the unlink below.
    std::string pattern = prefix + "qmtmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int handle = ::mkostemp(name.data(), O_CLOEXEC);
    if (handle < 0)
        return false;
    if (::unlink(name.data()) != 0) {
        CloseHandle(handle);
        return false;
    }
    return Adopt(handle, {});
}

void TTempFile::Close()
{
    CloseHandle(std::exchange(FHandle, -1));
    FFileName.clear();
}

int64_t TTempFile::Size() const
{
    struct stat info = {};
    if (FHandle < 0 || ::fstat(FHandle, &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool TTempFile::Resize(int64_t bytes)
{
    const int64_t old = Size();
    if (old < 0 || bytes < 0) {
        errno = old < 0 ? EBADF : EINVAL;
        return false;
    }
    if (bytes <= old)
        return bytes == old || ::ftruncate(FHandle, static_cast<off_t>(bytes)) == 0;
    // A sparse file on a full disk would fail on a later write, or fault on a store through a mapping.
    const int error = ::posix_fallocate(FHandle, 0, static_cast<off_t>(bytes));
    if (error == 0)
        return true;
    // The reservation may have grown the file part way before it failed; the failure stands either way.
    [[maybe_unused]] const int restored = ::ftruncate(FHandle, static_cast<off_t>(old));
    errno = error;
    return false;
}

int64_t TTempFile::ReadAt(int64_t position, void* buffer, int64_t count) const
{
    if (FHandle < 0 || (buffer == nullptr && count > 0))
        return -1;
    auto* bytes = static_cast<uint8_t*>(buffer);
    return TransferAll(position, count, [&](int64_t at, int64_t done, size_t n) {
        return ::pread(FHandle, bytes + done, n, static_cast<off_t>(at));
    });
}

int64_t TTempFile::WriteAt(int64_t position, const void* buffer, int64_t count)
{
    if (FHandle < 0 || (buffer == nullptr && count > 0))
        return -1;
    if (position > std::numeric_limits<int64_t>::max() - count)
        return -1;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    return TransferAll(position, count, [&](int64_t at, int64_t done, size_t n) {
        return ::pwrite(FHandle, bytes + done, n, static_cast<off_t>(at));
    });
}

TFileMapping::~TFileMapping()
{
    Unmap();
}

TFileMapping::TFileMapping(TFileMapping&& other) noexcept
    : FBase(std::exchange(other.FBase, nullptr)), FBaseLength(std::exchange(other.FBaseLength, 0)),
      FData(std::exchange(other.FData, nullptr)), FLength(std::exchange(other.FLength, 0)),
      FWritable(std::exchange(other.FWritable, false))
{
}

TFileMapping& TFileMapping::operator=(TFileMapping&& other) noexcept
{
    if (this != &other) {
        Unmap();
        FBase = std::exchange(other.FBase, nullptr);
        FBaseLength = std::exchange(other.FBaseLength, 0);
        FData = std::exchange(other.FData, nullptr);
        FLength = std::exchange(other.FLength, 0);
        FWritable = std::exchange(other.FWritable, false);
    }
    return *this;
}

bool TFileMapping::Map(const TTempFile& file, bool writable)
{
    return Map(file, 0, file.Size(), writable);
}

bool TFileMapping::Map(const TTempFile& file, int64_t offset, int64_t length, bool writable)
{
    Unmap();
    const int64_t size = file.Size();
    if (size < 0 || offset < 0 || length <= 0 || offset > size || length > size - offset)
        return false;
    // mmap wants a page-aligned file offset: map from the page start and hand out the address inside it.
    const auto page = static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
    const int64_t lead = offset % page;
    const auto total = static_cast<uint64_t>(lead) + static_cast<uint64_t>(length);
    if (total > std::numeric_limits<size_t>::max())
        return false;
    const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* base = ::mmap(nullptr, static_cast<size_t>(total), protection, MAP_SHARED, file.Handle(),
                        static_cast<off_t>(offset - lead));
    if (base == MAP_FAILED)
        return false;
    FBase = base;
    FBaseLength = static_cast<size_t>(total);
    FData = static_cast<uint8_t*>(base) + lead;
    FLength = length;
    FWritable = writable;
    return true;
}

void TFileMapping::Unmap()
{
    if (FBase != nullptr)
        ::munmap(FBase, FBaseLength);
    FBase = nullptr;
    FBaseLength = 0;
    FData = nullptr;
    FLength = 0;
    FWritable = false;
}

} // namespace qm

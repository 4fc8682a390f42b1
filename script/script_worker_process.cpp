// The worker process's side: readying the interpreter, receiving runs with their pictures' memory files, running
// each by a TLuaScripter without a stop query, and reporting.
//
// The process was forked from a program with threads: it uses only its own thread, the Lua libraries, the image
// library and memory allocation (which the C library makes safe across a fork), never Qt or the X connection, and
// leaves with _exit, so that nothing of the caller's is run on the way out.
#include "script/script_worker_protocol.h"

#include "script/lua_scripter.h"
#include "script/shared_pixels.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace qm::script_worker {

namespace {

// Sends all of Size bytes; a process whose caller has gone has nobody to work for, and ends.
void SendAll(int Socket, const void* Data, size_t Size)
{
    const auto* at = static_cast<const char*>(Data);
    while (Size > 0) {
        const ssize_t sent = ::send(Socket, at, Size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            ::_exit(0);
        at += sent;
        Size -= static_cast<size_t>(sent);
    }
}

// Receives all of Size bytes; false at the socket's end.
bool ReceiveAll(int Socket, void* Data, size_t Size)
{
    auto* at = static_cast<char*>(Data);
    while (Size > 0) {
        const ssize_t got = ::recv(Socket, at, Size, MSG_WAITALL);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        Size -= static_cast<size_t>(got);
    }
    return true;
}

// The memory files that come with a run, closed with it.
struct TRunFiles
{
    int Input = -1;
    int Output = -1;
    ~TRunFiles()
    {
        for (const int fd : {Input, Output})
            if (fd >= 0)
                ::close(fd);
    }
};

// The next run's header, files and script; false at the socket's end (or when what came is not a run).
bool ReceiveRun(int Socket, TRunRequest& Request, TRunFiles& Files, std::string& Script)
{
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
    iovec part{&Request, sizeof Request};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do
        got = ::recvmsg(Socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return false;
    // The files come with the header's first bytes; the rest of it may follow apart.
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(2 * sizeof(int))) {
            int fds[2];
            std::memcpy(fds, CMSG_DATA(c), sizeof fds);
            Files.Input = fds[0];
            Files.Output = fds[1];
        }
    if (!ReceiveAll(Socket, reinterpret_cast<char*>(&Request) + got, sizeof Request - static_cast<size_t>(got)))
        return false;
    if (Request.Shared != 0 && (Files.Input < 0 || Files.Output < 0))
        return false;
    Script.resize(Request.ScriptLength);
    return ReceiveAll(Socket, Script.data(), Script.size());
}

// The progress reports, the newest sent at most every kProgressInterval and the last one always.
class TProgressSender
{
public:
    explicit TProgressSender(int Socket) : FSocket(Socket) {}

    void Report(int32_t Position, int32_t Total)
    {
        FWaiting = TRecord{TRecord::Progress, Position, Total};
        FHasWaiting = true;
        const auto now = std::chrono::steady_clock::now();
        if (now - FLastSent >= kProgressInterval) {
            Flush();
            FLastSent = now;
        }
    }

    void Flush()
    {
        if (FHasWaiting)
            SendAll(FSocket, &FWaiting, sizeof FWaiting);
        FHasWaiting = false;
    }

private:
    int FSocket;
    TRecord FWaiting{};
    bool FHasWaiting = false;
    std::chrono::steady_clock::time_point FLastSent{};
};

// One mapping of a memory file, unmapped with the object.
class TMapping
{
public:
    TMapping(int Fd, size_t Size, int Flags) : FSize(Size)
    {
        void* data = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, Flags, Fd, 0);
        FData = data != MAP_FAILED ? static_cast<uint8_t*>(data) : nullptr;
        struct stat about
        {
        };
        if (::fstat(Fd, &about) == 0) {
            FDevice = about.st_dev;
            FInode = about.st_ino;
        }
    }
    ~TMapping()
    {
        if (FData != nullptr)
            ::munmap(FData, FSize);
    }
    TMapping(const TMapping&) = delete;
    TMapping& operator=(const TMapping&) = delete;

    uint8_t* Data() const { return FData; }
    bool IsOf(dev_t Device, ino_t Inode, size_t Size) const
    {
        return FData != nullptr && FDevice == Device && FInode == Inode && FSize == Size;
    }

private:
    uint8_t* FData = nullptr;
    size_t FSize;
    dev_t FDevice = 0;
    ino_t FInode = 0;
};

// The blocks' shared mappings, kept from run to run: the blocks take turns as input and output, and a mapping kept
// has its pages mapped and touched already. A page's first touch through a new mapping costs a fault or more (on a
// virtual machine tens of microseconds each even when populated), so a run through a new one pays that for every
// page of the picture. The output is written through its shared mapping; the input's, where kept, is what the
// output's starting copy reads.
class TBlockMappings
{
public:
    // Lets go of the mappings of files other than First and Second: the caller no longer passes those blocks.
    // False when either cannot be looked at, or is smaller than Size.
    bool KeepOnly(int First, int Second, size_t Size)
    {
        struct stat first
        {
        };
        struct stat second
        {
        };
        if (!About(First, Size, first) || !About(Second, Size, second))
            return false;
        std::erase_if(FMappings, [&](const std::unique_ptr<TMapping>& m) {
            return !m->IsOf(first.st_dev, first.st_ino, Size) && !m->IsOf(second.st_dev, second.st_ino, Size);
        });
        return true;
    }

    // The shared mapping of Fd's file, kept from an earlier run or made now; nil when it cannot be mapped.
    uint8_t* Map(int Fd, size_t Size)
    {
        uint8_t* kept = Kept(Fd, Size);
        return kept != nullptr ? kept : Make(Fd, Size);
    }

    // The shared mapping of Fd's file kept from earlier; nil when there is none.
    uint8_t* Kept(int Fd, size_t Size) const
    {
        struct stat about
        {
        };
        if (!About(Fd, Size, about))
            return nullptr;
        for (const std::unique_ptr<TMapping>& m : FMappings)
            if (m->IsOf(about.st_dev, about.st_ino, Size))
                return m->Data();
        return nullptr;
    }

    // While the caller is idle: the shared mapping of the file Fd made now, with every page touched once, so that
    // a later run finds them ready.
    void Ready(int Fd, size_t Size)
    {
        if (Kept(Fd, Size) != nullptr)
            return;
        uint8_t* data = Make(Fd, Size);
        if (data == nullptr)
            return;
        // The caller may be writing the block meanwhile (for the next run): an atomic exchange of a word for itself
        // touches the page for writing and loses none of its writes.
        const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        for (size_t at = 0; at + sizeof(uint32_t) <= Size; at += page) {
            std::atomic_ref<uint32_t> word(*reinterpret_cast<uint32_t*>(data + at));
            uint32_t seen = word.load(std::memory_order_relaxed);
            word.compare_exchange_strong(seen, seen, std::memory_order_relaxed);
        }
    }

private:
    static bool About(int Fd, size_t Size, struct stat& About)
    {
        return ::fstat(Fd, &About) == 0 && static_cast<size_t>(About.st_size) >= Size;
    }

    uint8_t* Make(int Fd, size_t Size)
    {
        auto made = std::make_unique<TMapping>(Fd, Size, MAP_SHARED | MAP_POPULATE);
        uint8_t* data = made->Data();
        if (data != nullptr)
            FMappings.push_back(std::move(made));
        return data;
    }

    std::vector<std::unique_ptr<TMapping>> FMappings;
};

// The bytes of address space the process has mapped now; 0 when it cannot tell.
uint64_t MappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return statm ? pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// While a run goes on, the process's address space is bounded: to what it has mapped when the run starts, the
// run's memory budget for its Lua state, and a margin for what the budget does not count (an effect's buffers
// for the picture, the allocator's own, a library's). So memory the state's budget does not see cannot take the
// machine's either: past it an allocation fails, and the run with it. Lifted again after the run, when the
// process maps the caller's next blocks.
class TAddressSpaceLimit
{
public:
    TAddressSpaceLimit(uint64_t Budget, uint64_t PictureBytes)
    {
        constexpr uint64_t kMargin = uint64_t{1} << 30;
        constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
        const uint64_t mapped = MappedBytes();
        if (mapped == 0 || ::getrlimit(RLIMIT_AS, &FSaved) != 0)
            return;
        uint64_t bound = mapped;
        for (const uint64_t more : {Budget, PictureBytes, PictureBytes, PictureBytes, PictureBytes, kMargin})
            bound = more < kMax - bound ? bound + more : kMax;
        rlimit limit = FSaved;
        if (bound >= limit.rlim_cur)
            return;
        limit.rlim_cur = static_cast<rlim_t>(bound);
        FSet = ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~TAddressSpaceLimit()
    {
        if (FSet)
            ::setrlimit(RLIMIT_AS, &FSaved);
    }
    TAddressSpaceLimit(const TAddressSpaceLimit&) = delete;
    TAddressSpaceLimit& operator=(const TAddressSpaceLimit&) = delete;

private:
    rlimit FSaved{};
    bool FSet = false;
};

// After the run: the output picture's pixels back in the shared block, where an effect that gave the picture new
// storage of the same size left them elsewhere.
void TakeBack(TCVBitmap& Output, uint8_t* Data, int32_t Width, int32_t Height)
{
    if (TSharedPixels::IsStorageOf(Output, Data, Width, Height))
        return;
    if (Output.GetPixelFormat() == cv24RGB && Output.GetWidth() == Width && Output.GetHeight() == Height)
        TSharedPixels::CopyRows(Data, Width, Height, Output, false);
}

// The bytes of each block of Request's pictures.
size_t BlockSize(const TRunRequest& Request)
{
    return Request.Shared != 0 ? static_cast<size_t>(TSharedPixels::RowLen(Request.Width) * Request.Height) : 0;
}

// One run: the pictures over the blocks (or empty ones), the output's starting copy, the script by Scripter, the
// reports and the outcome.
void Serve(int Socket, TLuaScripter& Scripter, TBlockMappings& Blocks, const TRunRequest& Request,
           const TRunFiles& Files, const std::string& Script)
{
    const int32_t width = Request.Shared != 0 ? Request.Width : 0;
    const int32_t height = Request.Shared != 0 ? Request.Height : 0;
    const size_t size = BlockSize(Request);
    // The input privately: a script may write inputImage, and those writes must not reach the caller's picture,
    // whose undo entry this block is. Reading it maps the file's pages a group at a time.
    std::unique_ptr<TMapping> input;
    uint8_t* output = nullptr;
    if (Request.Shared != 0) {
        input = std::make_unique<TMapping>(Files.Input, size, MAP_PRIVATE);
        if (Blocks.KeepOnly(Files.Output, Files.Input, size))
            output = Blocks.Map(Files.Output, size);
    }
    bool failed = false;
    if (Request.Shared != 0 && (input->Data() == nullptr || output == nullptr)) {
        failed = true;
        Scripter.ErrorText = "Not enough memory to start the script";
    } else {
        if (output != nullptr) {
            const uint8_t* kept = Blocks.Kept(Files.Input, size);
            std::memcpy(output, kept != nullptr ? kept : input->Data(), size);
        }
        const TRecord started{TRecord::Started, 0, 0};
        SendAll(Socket, &started, sizeof started);
        TCVBitmap inputImage;
        TCVBitmap outputImage;
        for (TCVBitmap* picture : {&inputImage, &outputImage})
            picture->SetPixelFormat(cv24RGB);
        if (Request.Shared != 0) {
            inputImage.EncapsulateMemory(input->Data(), width, height, cv24RGB, false);
            outputImage.EncapsulateMemory(output, width, height, cv24RGB, false);
        }
        TProgressSender progress(Socket);
        Scripter.MemoryBudget = static_cast<size_t>(Request.MemoryBudget);
        const TAddressSpaceLimit limit(Request.MemoryBudget, size);
        failed = Scripter.Run(
            inputImage, outputImage, [&progress](int32_t Position, int32_t Total) { progress.Report(Position, Total); },
            Script);
        progress.Flush();
        if (output != nullptr)
            TakeBack(outputImage, output, width, height);
    }
    const std::string text = failed ? Scripter.ErrorText : std::string();
    const TRecord outcome{TRecord::Outcome, failed ? 1 : 0, static_cast<int32_t>(text.size())};
    SendAll(Socket, &outcome, sizeof outcome);
    SendAll(Socket, text.data(), text.size());
}

// A first run over a small picture before any caller waits for one: the process's first writes into the memory it
// shares copy-on-write with the caller, the lazily bound library calls and the compiler's first traces cost their
// time here instead of in the first run asked for.
void WarmUp()
{
    constexpr const char* kScan = R"(local img = TLuaImageWrap(outputImage)
img:ResetScan()
repeat
  local b, g, r = img:GetScanBGR()
  img:SetScanBGR(255 - b, 255 - g, 255 - r)
until img:ScanNext()
local src = TLuaImageWrap(inputImage)
local w, h = src:GetImageSize()
for y = 0, h - 1 do
  for x = 0, w - 1 do
    local b, g, r = src:GetImageBGR(x, y)
    img:SetImageBGR(x, y, r, g, b)
  end
end
TLuaProcessWrap(procObj):ShowProgress(1, 1))";
    TCVBitmap input(64, 64, cv24RGB);
    TCVBitmap output(64, 64, cv24RGB);
    TLuaScripter scripter;
    scripter.Run(input, output, {}, kScan);
}

} // namespace

void ServeRuns(int Socket)
{
    WarmUp();
    // The locale is the process's, not the run's: a script that changes it (os.setlocale) changes it for itself.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    TBlockMappings blocks;
    for (;;) {
        TRunRequest request{};
        TRunFiles files;
        std::string script;
        if (!ReceiveRun(Socket, request, files, script))
            ::_exit(0);
        const size_t size = BlockSize(request);
        if (request.Kind == TRunRequest::Ready) {
            if (request.Shared != 0 && blocks.KeepOnly(files.Input, files.Output, size)) {
                blocks.Ready(files.Input, size);
                blocks.Ready(files.Output, size);
            }
            continue;
        }
        TLuaScripter scripter;
        Serve(Socket, scripter, blocks, request, files, script);
        std::setlocale(LC_ALL, locale.c_str());
        // What the script printed reaches the caller's output at the run's end.
        std::fflush(nullptr);
        // The input is the next run's output.
        if (request.Shared != 0)
            blocks.Ready(files.Input, size);
    }
}

} // namespace qm::script_worker

// TScriptWorker: the forked run, the shared output picture and the records on the pipe.
#include "script/script_worker.h"

#include "core/base/bit_counts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// What the worker writes on the pipe: a progress report, or the outcome followed by its text's bytes.
struct TRecord
{
    enum : int32_t
    {
        Progress,
        Outcome
    } Kind;
    // Progress: position and total. Outcome: whether the run failed, and the text's length.
    int32_t A;
    int32_t B;
};

// The shortest time between two progress reports the worker sends: the console cannot show more, and a script
// that reports every pixel would otherwise spend its time writing to the pipe.
constexpr std::chrono::milliseconds kProgressInterval{25};

// Copies the rows both pictures have, as far as both reach (both hold 24-bit pixels).
void CopyRows(TCVBitmap& To, TCVBitmap& From)
{
    const int32_t height = std::min(To.GetHeight(), From.GetHeight());
    const auto bytes = static_cast<size_t>(std::min(To.GetRowLen(), From.GetRowLen()));
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(To.GetScanLine(y), From.GetScanLine(y), bytes);
}

// Writes all of Size bytes; a worker whose caller has gone has nobody to work for, and ends.
void WriteAll(int Fd, const void* Data, size_t Size)
{
    const auto* at = static_cast<const char*>(Data);
    while (Size > 0) {
        const ssize_t written = ::write(Fd, at, Size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ::_exit(1);
        at += written;
        Size -= static_cast<size_t>(written);
    }
}

// The worker's progress reports, the newest sent at most every kProgressInterval and the last one always.
class TProgressSender
{
public:
    explicit TProgressSender(int Fd) : FFd(Fd) {}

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
            WriteAll(FFd, &FWaiting, sizeof FWaiting);
        FHasWaiting = false;
    }

private:
    int FFd;
    TRecord FWaiting{};
    bool FHasWaiting = false;
    std::chrono::steady_clock::time_point FLastSent{};
};

} // namespace

// The output picture's pixels, in memory the worker writes and the caller reads.
class TScriptWorker::TSharedPixels
{
public:
    // Rows laid out as a memory-block picture of Picture's size and format lays them out.
    explicit TSharedPixels(TCVBitmap& Picture)
    {
        if (Picture.GetPixelFormat() != cv24RGB || Picture.IsEmpty())
            return;
        const int64_t rowLen = CVBitmapRowLen(Picture.GetWidth(), 24, FView.GetBitAlignment());
        FSize = static_cast<size_t>(rowLen) * static_cast<size_t>(Picture.GetHeight());
        // Populated at once: one pass over the pages instead of a fault on each as the copy first touches it.
        void* data = ::mmap(nullptr, FSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (data == MAP_FAILED) {
            FSize = 0;
            return;
        }
        FData = static_cast<uint8_t*>(data);
        FWidth = Picture.GetWidth();
        FHeight = Picture.GetHeight();
        FView.EncapsulateMemory(FData, FWidth, FHeight, cv24RGB, false);
        CopyRows(FView, Picture);
    }
    ~TSharedPixels()
    {
        FView.EncapsulateMemory(nullptr, 0, 0, cv24RGB, true);
        if (FData != nullptr)
            ::munmap(FData, FSize);
    }
    TSharedPixels(const TSharedPixels&) = delete;
    TSharedPixels& operator=(const TSharedPixels&) = delete;

    bool Mapped() const { return FData != nullptr; }
    // The pixels as a picture.
    TCVBitmap& View() { return FView; }
    // After the run: the output picture's pixels back in the shared memory, where an effect that gave the
    // picture new storage of the same size left them elsewhere.
    void TakeBack()
    {
        if (FData == nullptr ||
            (FView.GetWrapsForeignMemory() && FView.GetHeight() == FHeight && FView.GetScanLine(FHeight - 1) == FData))
            return;
        TCVBitmap shared;
        shared.EncapsulateMemory(FData, FWidth, FHeight, cv24RGB, false);
        if (FView.GetPixelFormat() == cv24RGB && FView.GetWidth() == FWidth && FView.GetHeight() == FHeight)
            CopyRows(shared, FView);
        shared.EncapsulateMemory(nullptr, 0, 0, cv24RGB, true);
    }

private:
    TCVBitmap FView;
    uint8_t* FData = nullptr;
    size_t FSize = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

void TScriptWorker::RunWorker(int Out, TLuaScripter& Scripter, TCVBitmap& Picture, TSharedPixels& Shared,
                              const std::string& Script)
{
    // Its own process group, so that a stop also ends what the script started (os.execute).
    ::setpgid(0, 0);
    // The caller's picture is this process's own copy unless it lives in a file, which both processes map: a
    // script that writes its input picture must not write the caller's.
    TCVBitmap copy;
    TCVBitmap* input = &Picture;
    if (Picture.GetLocation() == cvFile || Picture.GetWrapsForeignMemory()) {
        copy.SetPixelFormat(cv24RGB);
        copy.AssignImage(Picture);
        input = &copy;
    }
    // Without shared pixels the runner sees the picture as it is and refuses it with its own reason.
    TCVBitmap unshared;
    if (!Shared.Mapped()) {
        unshared.SetPixelFormat(Picture.GetPixelFormat());
        unshared.AssignImage(Picture);
    }
    TCVBitmap& output = Shared.Mapped() ? Shared.View() : unshared;

    TProgressSender progress(Out);
    const bool failed = Scripter.Run(
        *input, output, [&progress](int32_t Position, int32_t Total) { progress.Report(Position, Total); }, Script);
    progress.Flush();
    Shared.TakeBack();
    const std::string text = failed ? Scripter.ErrorText : std::string();
    const TRecord outcome{TRecord::Outcome, failed ? 1 : 0, static_cast<int32_t>(text.size())};
    WriteAll(Out, &outcome, sizeof outcome);
    WriteAll(Out, text.data(), text.size());
    // What the script printed reaches the caller's output; nothing else of the caller's is run on the way out.
    std::fflush(nullptr);
    ::_exit(0);
}

TScriptWorker::TScriptWorker(TLuaScripter& Scripter, TCVBitmap& Picture, const std::string& Script)
    : FScripter(Scripter), FPicture(Picture)
{
    Start(Script);
}

TScriptWorker::~TScriptWorker()
{
    if (FPid > 0) {
        Stop();
        int status = 0;
        while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (FPipe >= 0)
        ::close(FPipe);
}

void TScriptWorker::Start(const std::string& Script)
{
    FShared = std::make_unique<TSharedPixels>(FPicture);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        Fail(kNotStartedText);
        return;
    }
    // What the caller buffered is written once, not again by the worker.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        RunWorker(ends[1], FScripter, FPicture, *FShared, Script);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        Fail(kNotStartedText);
        return;
    }
    // Set on both sides, so that a stop at once finds the group made.
    ::setpgid(pid, pid);
    FPid = pid;
    FPipe = ends[0];
    ::fcntl(FPipe, F_SETFL, ::fcntl(FPipe, F_GETFL) | O_NONBLOCK);
}

bool TScriptWorker::Wait(int32_t TimeoutMs, const TLuaProgressEvent& Progress)
{
    if (FEnded)
        return true;
    pollfd watched{FPipe, POLLIN, 0};
    if (::poll(&watched, 1, TimeoutMs) < 0 && errno != EINTR)
        watched.revents = POLLHUP;
    if (watched.revents == 0 || ReadPipe(Progress))
        return false;
    Finish();
    return true;
}

void TScriptWorker::Stop()
{
    if (FPid <= 0 || FStopped)
        return;
    FStopped = true;
    ::kill(-FPid, SIGKILL);
    ::kill(FPid, SIGKILL);
}

bool TScriptWorker::ReadPipe(const TLuaProgressEvent& Progress)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(FPipe, buffer, sizeof buffer);
        if (got > 0) {
            FPending.insert(FPending.end(), buffer, buffer + got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        TakeRecords(Progress);
        return got < 0 && errno == EAGAIN;
    }
}

void TScriptWorker::TakeRecords(const TLuaProgressEvent& Progress)
{
    size_t at = 0;
    while (FPending.size() - at >= sizeof(TRecord)) {
        TRecord record;
        std::memcpy(&record, FPending.data() + at, sizeof record);
        if (record.Kind == TRecord::Progress) {
            at += sizeof record;
            if (Progress)
                Progress(record.A, record.B);
            continue;
        }
        const size_t length = static_cast<size_t>(std::max(record.B, 0));
        if (FPending.size() - at - sizeof record < length)
            break;
        const char* text = FPending.data() + at + sizeof record;
        FReported = true;
        FFailed = record.A != 0;
        if (FFailed)
            FScripter.ErrorText.assign(text, length);
        at += sizeof record + length;
    }
    FPending.erase(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(at));
}

void TScriptWorker::Finish()
{
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FPid = -1;
    ::close(FPipe);
    FPipe = -1;
    FEnded = true;
    // A run that reported its outcome finished, even when a stop came after it.
    if (!FReported && FStopped)
        Fail(TLuaScripter::kStoppedText);
    else if (!FReported && WIFSIGNALED(status))
        Fail(kCrashedText + std::string(::strsignal(WTERMSIG(status))));
    else if (!FReported)
        Fail(kExitedText + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    if (FShared->Mapped() && FPicture.GetWidth() == FShared->View().GetWidth() &&
        FPicture.GetHeight() == FShared->View().GetHeight() && FPicture.GetPixelFormat() == cv24RGB)
        CopyRows(FPicture, FShared->View());
    FShared.reset();
}

void TScriptWorker::Fail(std::string Text)
{
    FEnded = FFailed = true;
    FScripter.ErrorText = std::move(Text);
}

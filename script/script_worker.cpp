// TScriptWorker, the caller's side: the process started and replaced, the picture shared with a run, the run sent,
// the records read back, and the output taken.
#include "script/script_worker.h"

#include "script/script_worker_protocol.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

using qm::script_worker::TRecord;
using qm::script_worker::TRunRequest;

namespace {

// Sends all of Size bytes, with the files in Fds (none when Count is 0) along with the first; false when the
// process is gone.
bool SendAll(int Socket, const void* Data, size_t Size, const int* Fds = nullptr, size_t Count = 0)
{
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))]{};
    const auto* at = static_cast<const char*>(Data);
    while (Size > 0) {
        iovec part{const_cast<char*>(at), Size};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        if (Count > 0) {
            message.msg_control = control;
            message.msg_controllen = CMSG_SPACE(Count * sizeof(int));
            cmsghdr* c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(Count * sizeof(int));
            std::memcpy(CMSG_DATA(c), Fds, Count * sizeof(int));
        }
        const ssize_t sent = ::sendmsg(Socket, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        Count = 0; // the files went with the first bytes
        at += sent;
        Size -= static_cast<size_t>(sent);
    }
    return true;
}

} // namespace

TScriptWorker::TScriptWorker()
{
    StartProcess();
}

TScriptWorker::~TScriptWorker()
{
    EndProcess();
}

bool TScriptWorker::Prepare()
{
    return FPid <= 0 && FEnded && StartProcess();
}

bool TScriptWorker::StartProcess()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    // What the caller buffered is written once, not again by the process.
    std::fflush(nullptr);
    const pid_t caller = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        // Its own process group, so that a stop also ends what the script started (os.execute); and its end with
        // the caller's, even in the middle of a script that never ends.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != caller)
            ::_exit(0);
        qm::script_worker::ServeRuns(ends[1]);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return false;
    }
    // Set on both sides, so that a stop at once finds the group made.
    ::setpgid(pid, pid);
    FPid = pid;
    FSocket = ends[0];
    return true;
}

int TScriptWorker::EndProcess()
{
    int status = 0;
    if (FPid > 0) {
        ::kill(-FPid, SIGKILL);
        ::kill(FPid, SIGKILL);
        while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (FSocket >= 0)
        ::close(FSocket);
    FPid = -1;
    FSocket = -1;
    return status;
}

void TScriptWorker::Start(TLuaScripter& Scripter, TCVBitmap& Picture, const std::string& Script)
{
    if (!FEnded) {
        Stop();
        while (!Wait(100, {})) {
        }
    }
    FScripter = &Scripter;
    FPicture = &Picture;
    FPending.clear();
    FStarted = FReported = FStopped = FFailed = FEnded = false;
    if (Picture.GetPixelFormat() != cv24RGB) {
        // The runner refuses such a picture before it runs anything: its reason is taken from it here.
        FFailed = FEnded = Scripter.Run(Picture, Picture, {}, Script);
        return;
    }
    if (!Picture.IsEmpty() && !SharePicture()) {
        Fail(kNotStartedText);
        return;
    }
    if (!Send(true, Script)) {
        FInput.reset();
        FOutput.reset();
        Fail(kNotStartedText);
    }
}

void TScriptWorker::Ready(TCVBitmap& Picture)
{
    if (!FEnded || Picture.GetPixelFormat() != cv24RGB || Picture.IsEmpty())
        return;
    FPicture = &Picture;
    if (SharePicture()) {
        // The picture lives in the input block from now on, so that the run does not copy it again. A picture
        // laid out otherwise keeps its storage, and the run copies it as it would have.
        if (!FInput->IsStorageOf(Picture))
            TSharedPixels::Wrap(Picture, FInput);
        Send(false, {});
    }
    FInput.reset();
    FOutput.reset();
    FPicture = nullptr;
}

bool TScriptWorker::SharePicture()
{
    const int32_t width = FPicture->GetWidth();
    const int32_t height = FPicture->GetHeight();
    // After a run (or Ready) the picture's storage is a block already: the next run's input is that block as it is.
    FInput = FPool.StorageOf(*FPicture);
    if (!FInput) {
        FInput = FPool.Take(width, height);
        if (FInput && !FInput->CopyFrom(*FPicture))
            FInput.reset();
    }
    // The process copies the input into the output, through mappings it keeps touched from run to run.
    FOutput = FInput ? FPool.Take(width, height) : nullptr;
    if (!FOutput) {
        FInput.reset();
        return false;
    }
    return true;
}

bool TScriptWorker::Send(bool Run, const std::string& Script)
{
    const TRunRequest request{Run ? TRunRequest::Run : TRunRequest::Ready,
                              FInput ? FInput->GetWidth() : 0,
                              FInput ? FInput->GetHeight() : 0,
                              FInput ? 1 : 0,
                              Script.size(),
                              FScripter != nullptr ? FScripter->MemoryBudget : TLuaScripter::kDefaultMemoryBudget};
    int files[2] = {FInput ? FInput->GetFd() : -1, FOutput ? FOutput->GetFd() : -1};
    // A process that has gone since its last run (killed from outside) is replaced. Between runs it sends
    // nothing: a socket with something to read has reached its end.
    pollfd gone{FSocket, POLLIN, 0};
    if (FPid > 0 && ::poll(&gone, 1, 0) > 0)
        EndProcess();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (FPid <= 0 && !StartProcess())
            return false;
        if (SendAll(FSocket, &request, sizeof request, files, FInput ? 2 : 0) &&
            SendAll(FSocket, Script.data(), Script.size()))
            return true;
        EndProcess();
    }
    return false;
}

std::unique_ptr<TCVBitmap> TScriptWorker::TakeStartPicture()
{
    if (!FInput || FPicture == nullptr)
        return nullptr;
    auto picture = std::make_unique<TCVBitmap>();
    TSharedPixels::Wrap(*picture, FInput);
    if (FPicture->GetHasAlphaChannel()) {
        auto alpha = std::make_unique<TCVBitmap>();
        alpha->Assign(FPicture->GetAlphaChannel());
        picture->SetAlphaChannel(std::move(alpha));
    }
    return picture;
}

bool TScriptWorker::Wait(int32_t TimeoutMs, const TLuaProgressEvent& Progress)
{
    if (FEnded)
        return true;
    pollfd watched{FSocket, POLLIN, 0};
    if (::poll(&watched, 1, TimeoutMs) < 0 && errno != EINTR)
        watched.revents = POLLHUP;
    if (watched.revents == 0)
        return false;
    const bool open = ReadSocket(Progress);
    // After a stop the process is going: its end is waited for even when the outcome came first.
    if (open && (!FReported || FStopped))
        return false;
    Finish(!open);
    return true;
}

void TScriptWorker::Stop()
{
    if (FEnded || FPid <= 0 || FStopped)
        return;
    FStopped = true;
    ::kill(-FPid, SIGKILL);
    ::kill(FPid, SIGKILL);
}

bool TScriptWorker::ReadSocket(const TLuaProgressEvent& Progress)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(FSocket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            FPending.insert(FPending.end(), buffer, buffer + got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        TakeRecords(Progress);
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void TScriptWorker::TakeRecords(const TLuaProgressEvent& Progress)
{
    size_t at = 0;
    while (FPending.size() - at >= sizeof(TRecord)) {
        TRecord record;
        std::memcpy(&record, FPending.data() + at, sizeof record);
        if (record.Kind == TRecord::Started) {
            at += sizeof record;
            FStarted = true;
            continue;
        }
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
            FScripter->ErrorText.assign(text, length);
        at += sizeof record + length;
    }
    FPending.erase(FPending.begin(), FPending.begin() + static_cast<std::ptrdiff_t>(at));
}

void TScriptWorker::Finish(bool ProcessEnded)
{
    if (ProcessEnded) {
        const int status = EndProcess();
        // A run that reported its outcome finished, even when a stop came after it.
        if (!FReported && FStopped)
            Fail(TLuaScripter::kStoppedText);
        else if (!FReported && WIFSIGNALED(status))
            Fail(kCrashedText + std::string(::strsignal(WTERMSIG(status))));
        else if (!FReported)
            Fail(kExitedText + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    }
    FEnded = true;
    TCVBitmap& picture = *FPicture;
    // A run that ended before the output held the input's copy leaves the picture as it was.
    if (FOutput && FStarted && picture.GetPixelFormat() == cv24RGB && picture.GetWidth() == FOutput->GetWidth() &&
        picture.GetHeight() == FOutput->GetHeight() && !TSharedPixels::Wrap(picture, FOutput))
        FOutput->CopyTo(picture);
    FInput.reset();
    FOutput.reset();
}

void TScriptWorker::Fail(std::string Text)
{
    FEnded = FFailed = true;
    FScripter->ErrorText = std::move(Text);
}

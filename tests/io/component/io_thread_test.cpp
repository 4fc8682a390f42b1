// Asynchronous loads and saves: one worker per call, messages posted to a parented view and handled on the test
// thread, direct events without one, waiting, aborting, suspending and resuming the workers.
#include "io/io_test_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace qm::test {
namespace {

class AsyncTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log is one object shared by all tests, so modes, counts and reader threads of the
        // previous test have to go first.
        TCodecLog::Get().Reset();
        Picture = Folder.Write("pic.bmp", TinyPicture("BM", 3, 2, 0x40));
        // Loads go to the view's picture from here on. The attachment matters as much as the async
        // mode: a component working on its own bitmap runs its calls synchronously.
        IO->SetAttachedCorvane(View.get());
        IO->SetAsyncMode(true);
    }
    void TearDown() override
    {
        // The gate opens before the wait, since a reader still held at it could not end and the
        // wait would hang. Passing true also aborts a load that would otherwise run on, as after a
        // failed assertion.
        TCodecLog::Get().OpenGate();
        IO->WaitThreads(true);
    }

    // Handles what the workers posted on the calling thread and returns the message numbers in
    // order. Each must have been posted from another thread. The view's handlers run in here, so
    // checks that nothing has arrived yet belong before this call.
    std::vector<uint32_t> DeliveredMessages()
    {
        std::vector<uint32_t> messages;
        for (const auto& posted : View->DeliverPosted()) {
            messages.push_back(posted.Msg);
            EXPECT_NE(posted.PostedFrom, std::this_thread::get_id());
        }
        return messages;
    }

    TCodecLog& Log() { return TCodecLog::Get(); }

    TTempFolder Folder;
    // Members are destroyed in reverse order: the event log goes before the component it was built
    // on, and the component before the view it is attached to.
    TComponentPtr<TIOViewDouble> View = MakeComponent<TIOViewDouble>(nullptr);
    TComponentPtr<TTestIO> IO = MakeComponent<TTestIO>(nullptr);
    TEventLog Events{*IO};
    std::string Picture;
};

TEST_F(AsyncTest, LoadRunsOnAWorkerPostsToTheViewAndFinishesOnTheUserInterfaceThread)
{
    int viewFinishes = 0;
    std::thread::id finishThread;
    std::vector<int32_t> viewProgress;
    View->OnFinishWork = [&](TObject*) {
        ++viewFinishes;
        finishThread = std::this_thread::get_id();
    };
    View->OnProgress = [&](TObject*, int32_t Percent) { viewProgress.push_back(Percent); };
    // Holds the reader at the gate, so the state in the middle of a load can be examined without a
    // race.
    Log().Mode = TCodecLog::WaitForGate;

    IO->LoadFromFile(Picture);
    // The call returned before the reader could finish: the view's picture is the emptied one the reader starts
    // from, and nothing of the new picture yet.
    ASSERT_TRUE(Log().WaitUntilInReader());
    EXPECT_EQ(IO->GetThreadsCount(), 1);
    EXPECT_TRUE(View->Picture->IsEmpty());
    EXPECT_NE(Log().ReaderThreads.at(0), std::this_thread::get_id());

    Log().OpenGate();
    // False waits for the normal end without aborting. It does not deliver the posted messages,
    // which is why the event counts below are still zero.
    IO->WaitThreads(false);
    EXPECT_EQ(IO->GetThreadsCount(), 0);
    EXPECT_EQ(View->Picture->GetWidth(), 3);
    // Nothing was called directly from the worker: progress, refresh and finish were posted.
    EXPECT_EQ(Events.FinishCount(), 0);
    EXPECT_TRUE(Events.Progress.empty());
    EXPECT_EQ(View->UpdateCount, 0);
    // The exception to posting: the picture's change notice reaches the view directly on the
    // worker's thread, once for the load.
    ASSERT_EQ(View->ImageChangeThreads.size(), 1u);
    EXPECT_NE(View->ImageChangeThreads[0], std::this_thread::get_id());

    // Two progress messages come from the reading, then the refresh, then a closing progress and
    // the finish. With the percentages below that is 50, 100, refresh, 100, finish.
    EXPECT_EQ(DeliveredMessages(),
              (std::vector<uint32_t>{CVM_PROGRESS, CVM_PROGRESS, CVM_UPDATE, CVM_PROGRESS, CVM_FINISHWORK}));
    EXPECT_EQ(viewFinishes, 1);
    EXPECT_EQ(finishThread, std::this_thread::get_id());
    EXPECT_EQ(viewProgress, (std::vector<int32_t>{50, 100, 100}));
    EXPECT_EQ(View->UpdateCount, 1);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(IO->Params().FileType, ioBMP);
}

TEST_F(AsyncTest, WithoutAssignedEventsOnlyTheRefreshIsPosted)
{
    // Cleared on the component, whose handlers decide whether progress and finish are posted at
    // all; the refresh does not depend on them.
    IO->OnProgress = nullptr;
    IO->OnFinishWork = nullptr;
    auto stream = StreamOf(TinyPicture("BM", 2, 2, 1));
    IO->LoadFromStream(stream.get());
    // The worker reads from the caller's stream, so the wait has to end before the stream goes out
    // of scope.
    IO->WaitThreads(false);
    EXPECT_EQ(DeliveredMessages(), (std::vector<uint32_t>{CVM_UPDATE}));
    EXPECT_EQ(View->Picture->GetWidth(), 2);
}

TEST_F(AsyncTest, WithoutAParentWindowTheEventsRunOnTheWorker)
{
    // Without a parent window there is nowhere to post to, so the component's handlers are called
    // directly, and on the worker's thread. A handler used this way must be fit for that.
    View->Parented = false;
    IO->SaveToFile(Folder.File("out.bmp"));
    IO->WaitThreads(false);
    EXPECT_TRUE(View->DeliverPosted().empty());
    EXPECT_EQ(View->UpdateCount, 0);
    ASSERT_EQ(Events.FinishCount(), 1);
    EXPECT_NE(Events.FinishThreads[0], std::this_thread::get_id());
    EXPECT_EQ(Log().Writes, 1);
    EXPECT_TRUE(std::filesystem::exists(Folder.File("out.bmp")));
}

TEST_F(AsyncTest, AComponentOwningItsBitmapStaysSynchronous)
{
    // No view is attached, so the async mode set below has no effect: the reader and the finish
    // event both run inside LoadFromFile.
    auto own = MakeComponent<TTestIO>(nullptr);
    own->SetAsyncMode(true);
    TEventLog events(*own);
    own->LoadFromFile(Picture);
    EXPECT_EQ(own->GetThreadsCount(), 0);
    EXPECT_EQ(events.FinishCount(), 1);
    EXPECT_EQ(Log().ReaderThreads.at(0), std::this_thread::get_id());
    EXPECT_EQ(own->GetCVBitmap()->GetWidth(), 3);
}

TEST_F(AsyncTest, ABufferIsLoadedBeforeTheCallReturns)
{
    // The memory stream over the block lives only during the call, so no worker may take it.
    const std::vector<uint8_t> bytes = TinyPicture("BM", 2, 1, 9);
    IO->LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), ioUnknown);
    EXPECT_EQ(IO->GetThreadsCount(), 0);
    EXPECT_EQ(View->Picture->GetWidth(), 2);
    EXPECT_EQ(Events.FinishCount(), 1);
    // The refresh has already happened with no message delivered, as in a synchronous load.
    EXPECT_EQ(View->UpdateCount, 1);
    // Later calls go asynchronous again.
    IO->LoadFromFile(Picture);
    IO->WaitThreads(false);
    // Entry 0 is the buffer load on the test's thread, entry 1 the file load on its worker.
    EXPECT_EQ(Log().ReaderThreads.size(), 2u);
    EXPECT_NE(Log().ReaderThreads[1], std::this_thread::get_id());
}

TEST_F(AsyncTest, WaitingWithAbortStopsALongLoad)
{
    // This reader ends only when it sees the abort, so WaitThreads(false) would never return here.
    Log().Mode = TCodecLog::RunUntilAborted;
    IO->LoadFromFile(Picture);
    // Makes sure that the abort meets a load in progress and not a worker that has yet to start.
    ASSERT_TRUE(Log().WaitUntilInReader());
    IO->WaitThreads(true);
    EXPECT_EQ(IO->GetThreadsCount(), 0);
    // The flag stays set after the wait, so a caller can tell an aborted load from a complete one.
    EXPECT_TRUE(IO->GetAborting());
    // The aborted load still finished once.
    const std::vector<uint32_t> messages = DeliveredMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), CVM_FINISHWORK), 1);
}

TEST_F(AsyncTest, SuspendedWorkersPauseAtProgressAndWaitingResumesThem)
{
    Log().Mode = TCodecLog::RunUntilAborted;
    IO->LoadFromFile(Picture);
    ASSERT_TRUE(Log().WaitUntilInReader());
    // The worker recognises itself without the list lock that SuspendThreads holds, so this returns.
    IO->SuspendThreads();
    // Sampled only after SuspendThreads has returned, when the worker is paused. The yields then
    // give a worker that was still running ample chance to move the counter.
    const int paused = Log().Steps.load();
    for (int i = 0; i < 2000; ++i)
        std::this_thread::yield();
    EXPECT_EQ(Log().Steps.load(), paused);
    // A paused worker still counts as running: its call has not ended.
    EXPECT_EQ(IO->GetAsyncRunning(), 1);

    IO->ResumeThreads();
    // Ends as soon as the worker takes another step; a worker that was not resumed would hang the
    // test here instead of failing an expectation.
    while (Log().Steps.load() == paused)
        std::this_thread::yield();

    IO->SuspendThreads();
    IO->WaitThreads(true); // resumes the suspended worker, which then sees the abort
    EXPECT_EQ(IO->GetThreadsCount(), 0);
}

TEST_F(AsyncTest, AWorkerThatFinishedCountsAsSuspended)
{
    Log().Mode = TCodecLog::WaitForGate;
    auto first = StreamOf(TinyPicture("BM", 2, 2, 1));
    IO->LoadFromStream(first.get());
    ASSERT_TRUE(Log().WaitUntilInReader());
    // From here the worker may end before, during or after the suspension. The test accepts each
    // outcome and only requires that the calls return and no worker is left.
    Log().OpenGate();
    // Suspending while the worker ends its call must neither wait forever nor deadlock.
    IO->SuspendThreads();
    IO->ResumeThreads();
    IO->WaitThreads(false);
    EXPECT_EQ(IO->GetThreadsCount(), 0);
}

TEST_F(AsyncTest, AnExceptionEscapingTheWorkersCallSetsAborting)
{
    TPluginFormat plugin;
    const std::string name = Folder.Write("pic.qpl", TinyPicture("QP", 2, 2, 1));
    // The reader throws on the worker, where no caller could catch it; the abort flag is how the
    // failure gets back to the test's thread.
    Log().Mode = TCodecLog::Throw;
    IO->LoadFromFileFormat(name, kPluginCode); // this path passes a reader's exception on
    IO->WaitThreads(false);
    EXPECT_TRUE(IO->GetAborting());
    const std::vector<uint32_t> messages = DeliveredMessages();
    // The failed call still has to announce its end, and just once, or a caller waiting for the
    // finish would never hear of it.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), CVM_FINISHWORK), 1);
}

// Records the calls of every kind a worker runs, with their arguments and thread.
class TKindsIO : public TTestIO
{
public:
    using TTestIO::TTestIO;

    void File(const std::string& Name) { Record("file " + Name); }
    void Stream(TStream* S) { Record("stream " + std::to_string(S->GetSize())); }
    // The result differs from a plain file call only in its type; what the test compares is the
    // recorded text.
    int32_t FileCount(const std::string& Name)
    {
        Record("file count " + Name);
        return 3;
    }
    bool Flag()
    {
        Record("flag");
        return true;
    }
    int32_t StreamCount(TStream* S)
    {
        Record("stream count " + std::to_string(S->GetSize()));
        return 1;
    }
    void FileFormat(const std::string& Name, int32_t Code) { Record("file " + Name + " " + std::to_string(Code)); }
    void StreamFormat(TStream* S, int32_t Code)
    {
        Record("stream " + std::to_string(Code));
        (void)S;
    }
    void Index(int32_t I) { Record("index " + std::to_string(I)); }
    void Meta(const std::string& Name, int32_t W, int32_t H, bool Alpha)
    {
        Record("meta " + Name + " " + std::to_string(W) + "x" + std::to_string(H) + (Alpha ? " alpha" : ""));
    }
    void Url(const std::string& Address) { Record("url " + Address); }
    // Both values are recorded as numbers, so the expected text for cvcsForegroundWindowClient and
    // crCross is "capture 2 -3".
    void Capture(TCVCSSource Source, TCursor Cursor)
    {
        Record("capture " + std::to_string(Source) + " " + std::to_string(Cursor));
    }
    bool Acq(TCVAcquireApi Api)
    {
        Record("acquire " + std::to_string(Api));
        return true;
    }
    // Waits for the codec log's gate first.
    void Gated(const std::string& Name)
    {
        TCodecLog& log = TCodecLog::Get();
        std::unique_lock lock(log.Lock);
        // The predicate covers a gate opened before the worker got here as well as spurious
        // wake-ups.
        log.Changed.wait(lock, [&log] { return log.GateOpen; });
        // Released before Record takes its own lock, so the two locks are never held together and
        // other workers can pass the gate.
        lock.unlock();
        Record(Name);
    }

    void Record(const std::string& What)
    {
        // Two gated workers may record at the same moment. One lock over both vectors keeps entry
        // i of OnWorker belonging to entry i of Calls.
        const std::lock_guard lock(Lock);
        Calls.push_back(What);
        OnWorker.push_back(IsInsideAsyncThreads());
    }

    std::mutex Lock;
    std::vector<std::string> Calls;
    // Neighbouring elements of a vector<bool> share storage, so even writes to different entries
    // need the lock.
    std::vector<bool> OnWorker;
};

TEST_F(AsyncTest, EachKindOfCallRunsItsMethodWithItsArguments)
{
    auto io = MakeComponent<TKindsIO>(nullptr);
    io->SetAttachedCorvane(View.get());
    io->SetAsyncMode(true);
    // Three bytes, hence "stream 3" and "stream count 3" below. Several calls share it, and it
    // outlives them because each is waited for.
    auto stream = StreamOf({1, 2, 3});
    using T = TCorvaneIO;
    // The casts turn methods of TKindsIO into pointers to members of its base, the type the calls
    // take. That is valid only because the object they run on really is a TKindsIO; on a plain
    // TCorvaneIO the call would be undefined.
    const TCVIOCall calls[] = {
        TCVIOCall::ForFile(static_cast<void (T::*)(const std::string&)>(&TKindsIO::File), "a"),
        TCVIOCall::ForStream(static_cast<void (T::*)(TStream*)>(&TKindsIO::Stream), stream.get()),
        TCVIOCall::ForFileRetInt(static_cast<int32_t (T::*)(const std::string&)>(&TKindsIO::FileCount), "b"),
        TCVIOCall::ForBool(static_cast<bool (T::*)()>(&TKindsIO::Flag)),
        TCVIOCall::ForStreamRetInt(static_cast<int32_t (T::*)(TStream*)>(&TKindsIO::StreamCount), stream.get()),
        TCVIOCall::ForFileFormat(static_cast<void (T::*)(const std::string&, int32_t)>(&TKindsIO::FileFormat), "c", 5),
        TCVIOCall::ForStreamFormat(static_cast<void (T::*)(TStream*, int32_t)>(&TKindsIO::StreamFormat), stream.get(),
                                   8),
        TCVIOCall::ForIndex(static_cast<void (T::*)(int32_t)>(&TKindsIO::Index), 4),
        TCVIOCall::ForMetaFile(static_cast<void (T::*)(const std::string&, int32_t, int32_t, bool)>(&TKindsIO::Meta),
                               "d", 10, 20, true),
        TCVIOCall::ForURL(static_cast<void (T::*)(const std::string&)>(&TKindsIO::Url), "http://e"),
        TCVIOCall::ForCaptureFromScreen(static_cast<void (T::*)(TCVCSSource, TCursor)>(&TKindsIO::Capture),
                                        cvcsForegroundWindowClient, crCross),
        TCVIOCall::ForAcquire(static_cast<bool (T::*)(TCVAcquireApi)>(&TKindsIO::Acq), cvaWIA),
    };
    for (const TCVIOCall& call : calls) {
        // True means that a worker took the call; were it false, the method would not have run and
        // the lists below would not line up.
        ASSERT_TRUE(io->StartAsync(call));
        io->WaitThreads(false); // one at a time, so that the order is known
    }
    // Read without the lock, which is fine once the last wait has returned and no worker is left.
    EXPECT_EQ(io->Calls, (std::vector<std::string>{"file a", "stream 3", "file count b", "flag", "stream count 3",
                                                   "file c 5", "stream 8", "index 4", "meta d 10x20 alpha",
                                                   "url http://e", "capture 2 -3", "acquire 1"}));
    // Twelve calls, one entry each, all recorded from inside a worker.
    EXPECT_EQ(io->OnWorker, std::vector<bool>(12, true));
}

TEST_F(AsyncTest, SeveralCallsRunOneWorkerEach)
{
    auto io = MakeComponent<TKindsIO>(nullptr);
    io->SetAttachedCorvane(View.get());
    io->SetAsyncMode(true);
    const auto gated = static_cast<void (TCorvaneIO::*)(const std::string&)>(&TKindsIO::Gated);
    ASSERT_TRUE(io->StartAsync(TCVIOCall::ForFile(gated, "a")));
    ASSERT_TRUE(io->StartAsync(TCVIOCall::ForFile(gated, "b")));
    // Both calls are held at the gate, so neither can end before the count is read and 2 is exact.
    EXPECT_EQ(io->GetThreadsCount(), 2);
    Log().OpenGate();
    // Needed for this local component, as the fixture's TearDown waits only for its own IO.
    io->WaitThreads(false);
    EXPECT_EQ(io->GetThreadsCount(), 0);
    // Either worker may pass the gate first, so the names are sorted before comparing. This loses
    // the pairing with OnWorker, which does not matter as both entries must be true.
    std::sort(io->Calls.begin(), io->Calls.end());
    EXPECT_EQ(io->Calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(io->OnWorker, std::vector<bool>(2, true));
}

} // namespace
} // namespace qm::test

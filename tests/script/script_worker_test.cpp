// TScriptWorker: runs in a process kept from run to run give the caller's picture what the script wrote, however
// the run ends (finished, failed, stopped, or with the process brought down, which is then replaced), their progress
// reports arrive, and the picture as the run found it stays whole for the undo entry.
#include "script_test_util.h"

#include "script/script_worker.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <clocale>
#include <fstream>

namespace qm::test {
namespace {

// The scan inversion of the input into the output, then the last progress report.
const std::string kInvert = std::string(kObjects) + R"(inp:ResetScan()
img:ResetScan()
repeat
  local b, g, r = inp:GetScanBGR()
  img:SetScanBGR(255 - b, 255 - g, 255 - r)
  inp:ScanNext()
until img:ScanNext()
proc:ShowProgress(7, 7))";

// Writes pixel (1, 1) of the output, reports progress 1 of 2, then runs Rest.
std::string WriteReportThen(const std::string& Rest)
{
    return "TLuaImageWrap(outputImage):SetImageBGR(1, 1, 9, 8, 7)\nTLuaProcessWrap(procObj):ShowProgress(1, 2)\n" +
           Rest;
}

TRGB Inverse(TRGB P)
{
    return TRGB{uint8_t(255 - P.b), uint8_t(255 - P.g), uint8_t(255 - P.r)};
}

// Whether every pixel of Picture is Expected's for its place.
template <typename Expected>
void ExpectPixels(TCVBitmap& Picture, Expected&& Pixel)
{
    for (int32_t y = 0; y < Picture.GetHeight(); ++y)
        for (int32_t x = 0; x < Picture.GetWidth(); ++x)
            ASSERT_EQ(PixelAt(Picture, x, y), Pixel(x, y)) << x << ", " << y;
}

// A bound against hangs only: every run here ends in well under a second.
constexpr std::chrono::seconds kHang{20};

class ScriptWorkerTest : public ScriptTest
{
protected:
    // Runs Script over Picture to its end, calling Stop once the first progress report came when asked to;
    // returns the last report as position, total.
    std::pair<int32_t, int32_t> RunToEnd(TCVBitmap& Picture, const std::string& Script, bool StopAfterReport = false)
    {
        FWorker.Start(FScripter, Picture, Script);
        std::pair<int32_t, int32_t> last{-1, -1};
        const auto deadline = std::chrono::steady_clock::now() + kHang;
        while (!FWorker.Wait(10, [&last](int32_t Position, int32_t Total) { last = {Position, Total}; })) {
            if (StopAfterReport && last.first >= 0)
                FWorker.Stop();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the run did not end";
                FWorker.Stop();
            }
        }
        return last;
    }

    TScriptWorker FWorker;
};

TEST_F(ScriptWorkerTest, AFinishedRunGivesThePictureWhatTheScriptWroteAndItsLastReport)
{
    // Whatever storage the picture had, it then holds the run's output; the next run takes that as its input.
    for (const TLayout layout : {TLayout::Memory, TLayout::File, TLayout::Align8, TLayout::Fragments}) {
        SCOPED_TRACE(LayoutName(layout));
        const std::unique_ptr<TCVBitmap> picture = MakePicture(10, 5, layout);
        const pid_t process = FWorker.GetProcessId();
        EXPECT_EQ(RunToEnd(*picture, kInvert), (std::pair<int32_t, int32_t>{7, 7}));
        EXPECT_FALSE(FWorker.Failed()) << FScripter.ErrorText;
        ExpectPixels(*picture, [](int32_t x, int32_t y) { return Inverse(Pattern(x, y)); });
        EXPECT_EQ(picture->GetWrapsForeignMemory(), layout != TLayout::Align8)
            << "the picture keeps the output's shared memory, unless it lays its rows out otherwise";

        RunToEnd(*picture, kInvert);
        ExpectPixels(*picture, Pattern);
        EXPECT_EQ(FWorker.GetProcessId(), process) << "one process serves every run that ends by itself";
    }
}

// The picture as the run found it stays so, whatever the script writes into either picture; its alpha channel
// comes along.
TEST_F(ScriptWorkerTest, ThePictureAtTheStartStaysAsTheRunFoundIt)
{
    const std::unique_ptr<TCVBitmap> picture = MakePicture(6, 4);
    picture->GetAlphaChannel()->Fill(77);
    RunToEnd(*picture, kInvert); // the picture's pixels now live in a shared block
    FWorker.Start(FScripter, *picture,
                  "TLuaImageWrap(inputImage):SetImageBGR(0, 0, 1, 2, 3)\n"
                  "TLuaImageWrap(outputImage):SetImageBGR(0, 0, 4, 5, 6)\n"
                  "TLuaImageWrap(inputImage):procAdjustTint(40)");
    const std::unique_ptr<TCVBitmap> before = FWorker.TakeStartPicture();
    ASSERT_NE(before, nullptr);
    while (!FWorker.Wait(10, {})) {
    }
    EXPECT_FALSE(FWorker.Failed()) << FScripter.ErrorText;
    ExpectPixels(*before, [](int32_t x, int32_t y) { return Inverse(Pattern(x, y)); });
    ASSERT_TRUE(before->GetHasAlphaChannel());
    EXPECT_EQ(before->GetAlphaChannel()->GetPixels_cv8(5, 3), 77);
    EXPECT_EQ(PixelAt(*picture, 0, 0), (TRGB{4, 5, 6}));
    EXPECT_EQ(PixelAt(*picture, 1, 0), Inverse(Pattern(1, 0))) << "the input's changes stay the script's own";
    EXPECT_EQ(picture->GetAlphaChannel()->GetPixels_cv8(5, 3), 77);

    // The blocks take turns: two runs on, the block the script wrote as its input is an input again, and holds
    // the picture, not that script's writes.
    const std::string inputIsPicture = std::string(kObjects) + R"(local w, h = inp:GetImageSize()
for y = 0, h - 1 do
  for x = 0, w - 1 do
    local b, g, r = inp:GetImageBGR(x, y)
    local b2, g2, r2 = img:GetImageBGR(x, y)
    assert(b == b2 and g == g2 and r == r2, 'stale')
  end
end)";
    for (int run = 0; run < 2; ++run) {
        RunToEnd(*picture, inputIsPicture);
        EXPECT_FALSE(FWorker.Failed()) << FScripter.ErrorText;
    }
}

// A picture readied after its load moves into shared memory as it is (one laid out otherwise keeps its storage),
// and its first run goes as any other: the start picture is the picture from before, the picture then holds what
// the script wrote. Ready leaves a picture in another format alone, and one while a run goes on.
TEST_F(ScriptWorkerTest, AReadiedPictureRunsAsAnyOther)
{
    for (const TLayout layout : {TLayout::Memory, TLayout::File, TLayout::Align8, TLayout::Fragments}) {
        SCOPED_TRACE(LayoutName(layout));
        const std::unique_ptr<TCVBitmap> picture = MakePicture(10, 5, layout);
        FWorker.Ready(*picture);
        EXPECT_EQ(picture->GetWrapsForeignMemory(), layout != TLayout::Align8);
        ExpectPixels(*picture, Pattern);

        FWorker.Start(FScripter, *picture, kInvert);
        const std::unique_ptr<TCVBitmap> before = FWorker.TakeStartPicture();
        ASSERT_NE(before, nullptr);
        while (!FWorker.Wait(10, {})) {
        }
        EXPECT_FALSE(FWorker.Failed()) << FScripter.ErrorText;
        ExpectPixels(*picture, [](int32_t x, int32_t y) { return Inverse(Pattern(x, y)); });
        ExpectPixels(*before, Pattern);
    }

    TCVBitmap grey(4, 4, cv8g);
    FWorker.Ready(grey);
    EXPECT_FALSE(grey.GetWrapsForeignMemory());

    const std::unique_ptr<TCVBitmap> running = MakePicture(4, 3);
    const std::unique_ptr<TCVBitmap> other = MakePicture(4, 3);
    FWorker.Start(FScripter, *running, "while true do end");
    FWorker.Ready(*other);
    EXPECT_FALSE(other->GetWrapsForeignMemory());
    FWorker.Stop();
    while (!FWorker.Wait(10, {})) {
    }
    ExpectPixels(*other, Pattern);
}

// A run whose process ends before it has copied the picture into the output (held stopped here, then killed)
// leaves the picture as it was, not the stale pixels of the block that would have been the output.
TEST_F(ScriptWorkerTest, ARunEndedBeforeItBeganLeavesThePicture)
{
    const std::unique_ptr<TCVBitmap> picture = MakePicture(6, 4);
    RunToEnd(*picture, kInvert); // the idle block, the next output, still holds the pattern
    ::kill(FWorker.GetProcessId(), SIGSTOP);
    FWorker.Start(FScripter, *picture, kInvert);
    FWorker.Stop();
    while (!FWorker.Wait(10, {})) {
    }
    EXPECT_TRUE(FWorker.Failed());
    EXPECT_EQ(FScripter.ErrorText, TLuaScripter::kStoppedText);
    ExpectPixels(*picture, [](int32_t x, int32_t y) { return Inverse(Pattern(x, y)); });
}

// The pool hands out the idle block it handed out last (the one the worker's process touched last). A third block,
// made while an undo entry held one, stays while a press takes the others, and goes when the caller lets go of the
// spares; the idle one a picture's runs take turns with stays.
TEST(SharedPixelPool, HandsOutTheLastIdleBlockAndKeepsTwo)
{
    TSharedPixelPool pool;
    std::shared_ptr<TSharedPixels> undoEntry = pool.Take(4, 3);
    std::shared_ptr<TSharedPixels> picture = pool.Take(4, 3);
    ASSERT_TRUE(undoEntry && picture);
    const TSharedPixels* pictureBlock = picture.get();
    picture.reset(); // a load gives the picture storage of its own
    picture = pool.Take(4, 3);
    EXPECT_EQ(picture.get(), pictureBlock);
    std::shared_ptr<TSharedPixels> output = pool.Take(4, 3);
    ASSERT_NE(output, nullptr);
    const TSharedPixels* outputBlock = output.get();
    output.reset();
    const std::weak_ptr<TSharedPixels> dropped = undoEntry;
    undoEntry.reset(); // the next press clears the undo entry
    output = pool.Take(4, 3);
    EXPECT_EQ(output.get(), outputBlock);
    EXPECT_FALSE(dropped.expired()) << "the third block stays through the press";
    pool.LetGoOfSpares();
    EXPECT_TRUE(dropped.expired()) << "the third block goes";

    // After the run the picture holds the output and the undo entry the input: nothing is spare.
    const std::weak_ptr<TSharedPixels> input = picture;
    undoEntry = std::move(picture);
    picture = std::move(output);
    pool.LetGoOfSpares();
    undoEntry.reset(); // the next press clears the entry
    pool.LetGoOfSpares();
    EXPECT_FALSE(input.expired()) << "the block the next run takes turns with";
    const std::shared_ptr<TSharedPixels> next = pool.Take(4, 3);
    EXPECT_EQ(next, input.lock());
}

// The effects may give the output picture new storage; what they made reaches the picture all the same, as the
// library's own run makes it.
TEST_F(ScriptWorkerTest, WhatAnEffectMadeReachesThePicture)
{
    const std::string script = std::string(kObjects) + "img:procAdjustTint(40)\nimg:procShiftChannel(1, 2, 3, 4)";
    const std::unique_ptr<TCVBitmap> picture = MakePicture(9, 7);
    const std::unique_ptr<TCVBitmap> input = MakePicture(9, 7);
    const std::unique_ptr<TCVBitmap> expected = MakePicture(9, 7);
    ASSERT_FALSE(FScripter.Run(*input, *expected, {}, script)) << FScripter.ErrorText;
    RunToEnd(*picture, script);
    EXPECT_FALSE(FWorker.Failed()) << FScripter.ErrorText;
    EXPECT_EQ(PixelDigest(*picture), PixelDigest(*expected));
    EXPECT_NE(PixelDigest(*picture), PixelDigest(*input));
}

// Each way a run can end without finishing leaves the pixel written before it and says why; a run that ended its
// process leaves a fresh one to be started for the next run.
TEST_F(ScriptWorkerTest, ARunThatDoesNotFinishKeepsWhatItWroteAndSaysWhy)
{
    struct TCase
    {
        const char* What;
        std::string Script;
        bool Stop;
        std::string Reason;
        bool NewProcess;
    };
    const TCase cases[] = {
        {"an error", WriteReportThen("error('no more', 0)"), false, "no more", false},
        {"a stop in an empty loop", WriteReportThen("while true do end"), true, TLuaScripter::kStoppedText, true},
        {"a stop in a loop over the picture",
         WriteReportThen(
             "local img = TLuaImageWrap(outputImage)\n"
             "while true do img:ResetScan() repeat local b, g, r = img:GetScanBGR() until img:ScanNext() end"),
         true, TLuaScripter::kStoppedText, true},
        {"a stop in a string concatenation", WriteReportThen("local s = '' while true do s = s .. 'x' end"), true,
         TLuaScripter::kStoppedText, true},
        // A script that ends its process by exiting, or by a signal as a crash of the interpreter would. (The exit
        // code is left out: the leak check of the sanitizer build replaces it, as the exit leaves the run's
        // objects.)
        {"an exit", WriteReportThen("os.exit(3)"), false, TScriptWorker::kExitedText, true},
        {"a crash", WriteReportThen("os.execute('kill -ABRT $PPID') while true do end"), false,
         std::string(TScriptWorker::kCrashedText) + "Aborted", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::unique_ptr<TCVBitmap> picture = MakePicture(4, 3);
        const pid_t process = FWorker.GetProcessId();
        EXPECT_EQ(RunToEnd(*picture, c.Script, c.Stop), (std::pair<int32_t, int32_t>{1, 2}));
        EXPECT_TRUE(FWorker.Failed());
        const bool codeLeftOut = c.Reason == TScriptWorker::kExitedText;
        EXPECT_EQ(codeLeftOut ? FScripter.ErrorText.substr(0, c.Reason.size()) : FScripter.ErrorText, c.Reason);
        EXPECT_EQ(PixelAt(*picture, 1, 1), (TRGB{9, 8, 7}));
        EXPECT_EQ(PixelAt(*picture, 0, 2), Pattern(0, 2)) << "a pixel the script did not write";
        EXPECT_EQ(FWorker.Prepare(), c.NewProcess);
        EXPECT_GT(FWorker.GetProcessId(), 0);
        EXPECT_EQ(FWorker.GetProcessId() != process, c.NewProcess);
        if (c.NewProcess)
            FWorker.Ready(*picture); // as the window does for the fresh process

        RunToEnd(*picture, kInvert);
        EXPECT_FALSE(FWorker.Failed()) << FScripter.ErrorText;
        EXPECT_EQ(PixelAt(*picture, 0, 2), Inverse(Pattern(0, 2)));
    }
}

// What a script changes of its process for itself does not reach the next run; a process killed between runs is
// replaced by the next one.
TEST_F(ScriptWorkerTest, EachRunFindsTheProcessAsTheWorkerStartedIt)
{
    const std::unique_ptr<TCVBitmap> picture = MakePicture(3, 2);
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    RunToEnd(*picture, "os.setlocale('C.UTF-8')");
    RunToEnd(*picture, "assert(os.setlocale() == '" + locale + "', os.setlocale())");
    EXPECT_FALSE(FWorker.Failed()) << FScripter.ErrorText;

    const pid_t process = FWorker.GetProcessId();
    ::kill(process, SIGKILL);
    siginfo_t ended{};
    ::waitid(P_PID, static_cast<id_t>(process), &ended, WEXITED | WNOWAIT);
    RunToEnd(*picture, kInvert);
    EXPECT_FALSE(FWorker.Failed()) << FScripter.ErrorText;
    ExpectPixels(*picture, [](int32_t x, int32_t y) { return Inverse(Pattern(x, y)); });
}

// Pictures the run cannot share: one in another format is refused with the runner's reason and no process run; an
// empty one runs without pixels.
TEST_F(ScriptWorkerTest, PicturesWithoutPixelsToShare)
{
    TCVBitmap grey(4, 4, cv8g);
    RunToEnd(grey, "error('ran')");
    EXPECT_TRUE(FWorker.Failed());
    EXPECT_EQ(FScripter.ErrorText, "The input picture is not a cv24RGB picture");
    EXPECT_EQ(FWorker.TakeStartPicture(), nullptr);

    TCVBitmap empty;
    empty.SetPixelFormat(cv24RGB);
    EXPECT_EQ(RunToEnd(empty, "assert(TLuaImageWrap(outputImage):GetImageSize() == 0)\n"
                              "TLuaProcessWrap(procObj):ShowProgress(3, 4)"),
              (std::pair<int32_t, int32_t>{3, 4}));
    EXPECT_FALSE(FWorker.Failed()) << FScripter.ErrorText;
    EXPECT_EQ(FWorker.TakeStartPicture(), nullptr);
    EXPECT_TRUE(empty.IsEmpty());
}

// A worker dropped while its script runs ends the run and its process (the destructor does not wait for a script
// that never ends) and leaves the picture as it was.
TEST_F(ScriptWorkerTest, DroppingARunningWorkerEndsItsRunAndLeavesThePicture)
{
    const std::unique_ptr<TCVBitmap> picture = MakePicture(4, 3);
    pid_t process = -1;
    {
        TScriptWorker worker;
        process = worker.GetProcessId();
        worker.Start(FScripter, *picture, WriteReportThen("while true do end"));
        bool reported = false;
        const auto deadline = std::chrono::steady_clock::now() + kHang;
        while (!reported && std::chrono::steady_clock::now() < deadline)
            ASSERT_FALSE(worker.Wait(10, [&reported](int32_t, int32_t) { reported = true; }));
        ASSERT_TRUE(reported);
    }
    EXPECT_EQ(PixelAt(*picture, 1, 1), Pattern(1, 1));
    EXPECT_EQ(::waitpid(process, nullptr, WNOHANG), -1) << "the process was reaped";
}

// What would have brought the process down, or taken the machine's memory, ends as the script's error: the process
// stays, the picture keeps what the run wrote, and the next run goes as any.
TEST_F(ScriptWorkerTest, ScriptsPastTheRunsBoundsFailAndTheProcessRunsTheNext)
{
    struct Case
    {
        std::string Script;
        std::string Text;
        size_t MemoryBudget;
    };
    std::vector<Case> cases;
    // The two lines WriteReportThen puts before the script. The recursions run under the ordinary budget: each
    // level of a coroutine's recursion puts its line before the error text again, so the texts grow with the
    // square of the depth, and the depth the C stack bound allows grows as the compiler's frames shrink; under a
    // small budget the memory would run out first in some builds and not in others.
    for (const TScriptRecursion& recursion : kScriptRecursions)
        cases.push_back({recursion.Script, RecursionText(recursion, 2), TLuaScripter::kDefaultMemoryBudget});
    cases.push_back({kRunawayPattern, kPatternTooComplex, TLuaScripter::kDefaultMemoryBudget});
    cases.push_back({kMemoryHog, "not enough memory", kSmallMemoryBudget});
    cases.push_back({"local t = {}\npcall(function() for i = 1, 1e6 do t[i] = string.rep('x', 2^20) .. i end end)\n"
                     "for i = 1, 100 do t[#t + 1] = string.rep('y', 2^20) .. i end",
                     "not enough memory", kSmallMemoryBudget});
    const std::unique_ptr<TCVBitmap> picture = MakePicture(10, 5);
    const pid_t process = FWorker.GetProcessId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        FScripter.MemoryBudget = c.MemoryBudget;
        RunToEnd(*picture, WriteReportThen(c.Script));
        EXPECT_TRUE(FWorker.Failed());
        EXPECT_TRUE(FScripter.ErrorText.ends_with(c.Text)) << FScripter.ErrorText;
        EXPECT_EQ(PixelAt(*picture, 1, 1), (TRGB{9, 8, 7}));
        RunToEnd(*picture, kInvert);
        EXPECT_FALSE(FWorker.Failed()) << FScripter.ErrorText;
        EXPECT_EQ(FWorker.GetProcessId(), process) << "the process stays";
    }
}

// While a run goes on its process has a bound on its address space (what its state's budget does not count, an
// effect's buffers, cannot take the machine's memory either); a program the script starts inherits it.
TEST_F(ScriptWorkerTest, TheRunsProcessHasABoundOnItsAddressSpace)
{
    const std::string file = FFolder.Prefix() + "limit.txt";
    const std::unique_ptr<TCVBitmap> picture = MakePicture(10, 5);
    RunToEnd(*picture, "os.execute('ulimit -v > " + file + "')");
    EXPECT_FALSE(FWorker.Failed()) << FScripter.ErrorText;
    std::ifstream in(file);
    std::string limit;
    in >> limit;
    EXPECT_FALSE(limit.empty()) << "the shell said nothing";
    EXPECT_EQ(limit.find_first_not_of("0123456789"), std::string::npos) << limit;
}

} // namespace
} // namespace qm::test

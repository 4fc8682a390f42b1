// TScriptWorker: a run in a process of its own gives the caller's picture what the script wrote, however the run
// ends (finished, failed, stopped, or with the process brought down), and its progress reports arrive.
#include "script_test_util.h"

#include "script/script_worker.h"

#include <chrono>

using namespace qm::test;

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

// A bound against hangs only: every run here ends in well under a second.
constexpr std::chrono::seconds kHang{20};

class ScriptWorkerTest : public ScriptTest
{
protected:
    // Waits for the end of Worker's run, calling Stop once the first progress report came when asked to;
    // returns the last report as position, total.
    std::pair<int32_t, int32_t> WaitForEnd(TScriptWorker& Worker, bool StopAfterReport = false)
    {
        std::pair<int32_t, int32_t> last{-1, -1};
        const auto deadline = std::chrono::steady_clock::now() + kHang;
        while (!Worker.Wait(10, [&last](int32_t Position, int32_t Total) { last = {Position, Total}; })) {
            if (StopAfterReport && last.first >= 0)
                Worker.Stop();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the run did not end";
                Worker.Stop();
            }
        }
        return last;
    }
};

TEST_F(ScriptWorkerTest, AFinishedRunGivesThePictureWhatTheScriptWroteAndItsLastReport)
{
    // A picture in a mapped file is as much the worker's input as one in memory.
    for (const TLayout layout : {TLayout::Memory, TLayout::File}) {
        SCOPED_TRACE(LayoutName(layout));
        const std::unique_ptr<TCVBitmap> picture = MakePicture(10, 5, layout);
        TScriptWorker worker(FScripter, *picture, kInvert);
        EXPECT_EQ(WaitForEnd(worker), (std::pair<int32_t, int32_t>{7, 7}));
        EXPECT_FALSE(worker.Failed()) << FScripter.ErrorText;
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                const TRGB p = Pattern(x, y);
                ASSERT_EQ(PixelAt(*picture, x, y), (TRGB{uint8_t(255 - p.b), uint8_t(255 - p.g), uint8_t(255 - p.r)}))
                    << x << ", " << y;
            }
    }
}

// Each way a run can end without finishing leaves the pixel written before it, and says why it ended.
TEST_F(ScriptWorkerTest, ARunThatDoesNotFinishKeepsWhatItWroteAndSaysWhy)
{
    struct TCase
    {
        const char* What;
        std::string Script;
        bool Stop;
        std::string Reason;
    };
    const TCase cases[] = {
        {"an error", WriteReportThen("error('no more', 0)"), false, "no more"},
        {"a stop in an empty loop", WriteReportThen("while true do end"), true, TLuaScripter::kStoppedText},
        {"a stop in a loop over the picture",
         WriteReportThen(
             "local img = TLuaImageWrap(outputImage)\n"
             "while true do img:ResetScan() repeat local b, g, r = img:GetScanBGR() until img:ScanNext() end"),
         true, TLuaScripter::kStoppedText},
        {"a stop in a string concatenation", WriteReportThen("local s = '' while true do s = s .. 'x' end"), true,
         TLuaScripter::kStoppedText},
        // A script that ends its process by exiting, or by a signal as a crash of the interpreter would. (The exit
        // code is left out: the leak check of the sanitizer build replaces it, as the exit leaves the run's
        // objects.)
        {"an exit", WriteReportThen("os.exit(3)"), false, TScriptWorker::kExitedText},
        {"a crash", WriteReportThen("os.execute('kill -ABRT $PPID') while true do end"), false,
         std::string(TScriptWorker::kCrashedText) + "Aborted"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::unique_ptr<TCVBitmap> picture = MakePicture(4, 3);
        TScriptWorker worker(FScripter, *picture, c.Script);
        EXPECT_EQ(WaitForEnd(worker, c.Stop), (std::pair<int32_t, int32_t>{1, 2}));
        EXPECT_TRUE(worker.Failed());
        const bool codeLeftOut = c.Reason == TScriptWorker::kExitedText;
        EXPECT_EQ(codeLeftOut ? FScripter.ErrorText.substr(0, c.Reason.size()) : FScripter.ErrorText, c.Reason);
        EXPECT_EQ(PixelAt(*picture, 1, 1), (TRGB{9, 8, 7}));
        EXPECT_EQ(PixelAt(*picture, 0, 2), Pattern(0, 2)) << "a pixel the script did not write";
    }
}

// A worker dropped while its script runs ends the run (the destructor does not wait for a script that never
// ends) and leaves the picture as it was.
TEST_F(ScriptWorkerTest, DroppingARunningWorkerEndsItsRunAndLeavesThePicture)
{
    const std::unique_ptr<TCVBitmap> picture = MakePicture(4, 3);
    {
        TScriptWorker worker(FScripter, *picture, WriteReportThen("while true do end"));
        bool reported = false;
        const auto deadline = std::chrono::steady_clock::now() + kHang;
        while (!reported && std::chrono::steady_clock::now() < deadline)
            ASSERT_FALSE(worker.Wait(10, [&reported](int32_t, int32_t) { reported = true; }));
        ASSERT_TRUE(reported);
    }
    EXPECT_EQ(PixelAt(*picture, 1, 1), Pattern(1, 1));
}

} // namespace

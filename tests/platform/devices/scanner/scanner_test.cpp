// The scanner core against SANE's test backend: devices, options, and pages equal to scanimage's.
#include "platform/devices/scanner/backend_threads.h"
#include "platform/devices/scanner/scanner.h"
#include "support/sane_reference.h"

#include <gtest/gtest.h>

#include <sane/sane.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using qm::scanner::TScanner;
using qm::test::TSaneSetting;

TEST(ScannerCore, ListsTheDevicesInScanimagesOrder)
{
    const std::vector<uint8_t> listed = qm::test::CommandOutput("scanimage -f '%d%n'", "sane-utils");
    std::string expected(listed.begin(), listed.end());
    std::string got;
    for (const qm::scanner::TScannerDeviceInfo& d : qm::scanner::ListScanners()) {
        got += d.Name + "\n";
        EXPECT_FALSE(d.Vendor.empty()) << d.Name;
        EXPECT_FALSE(d.Model.empty()) << d.Name;
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got, "test:0\ntest:1\n");
}

TEST(ScannerCore, UnknownDeviceDoesNotOpen)
{
    qm::scanner::TScanStatus status = qm::scanner::kScanGood;
    EXPECT_EQ(TScanner::Open("test:9", &status), nullptr);
    EXPECT_NE(status, qm::scanner::kScanGood);
}

TEST(ScannerCore, OptionsCarryTheirConstraints)
{
    qm::test::TTestScanner scanner;
    ASSERT_TRUE(scanner);
    const auto resolution = scanner->FindOption("resolution");
    ASSERT_TRUE(resolution.has_value());
    EXPECT_EQ(resolution->Constraint, qm::scanner::TOptionConstraint::Range);
    EXPECT_EQ(resolution->Min, 1.0);
    EXPECT_EQ(resolution->Max, 1200.0);
    EXPECT_EQ(resolution->Quant, 1.0);
    EXPECT_EQ(scanner->GetNumber("resolution"), 75.0); // from tests/data/sane/test.conf

    const auto depth = scanner->FindOption("depth");
    ASSERT_TRUE(depth.has_value());
    EXPECT_EQ(depth->Constraint, qm::scanner::TOptionConstraint::WordList);
    EXPECT_EQ(depth->Words, (std::vector<double>{1, 8, 16}));

    const auto mode = scanner->FindOption("mode");
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(mode->Constraint, qm::scanner::TOptionConstraint::StringList);
    EXPECT_EQ(mode->Strings, (std::vector<std::string>{"Gray", "Color"}));
    EXPECT_EQ(scanner->GetText("mode"), "Color");

    EXPECT_FALSE(scanner->FindOption("no-such-option").has_value());
    EXPECT_FALSE(scanner->SetNumber("no-such-option", 1).Ok());
    EXPECT_FALSE(scanner->SetText("mode", "Infrared").Ok());
}

TEST(ScannerCore, SettingReportsWhatChanged)
{
    qm::test::TTestScanner scanner;
    ASSERT_TRUE(scanner);
    // Three-pass order applies only to colour three-pass scans: switching three-pass on changes what is active.
    const qm::scanner::TOptionSetResult threePass = scanner->SetNumber("three-pass", 1);
    ASSERT_TRUE(threePass.Ok());
    EXPECT_TRUE(threePass.ReloadOptions);
    EXPECT_TRUE(scanner->FindOption("three-pass-order")->Active);

    const qm::scanner::TOptionSetResult resolution = scanner->SetNumber("resolution", 150);
    ASSERT_TRUE(resolution.Ok());
    EXPECT_TRUE(resolution.ReloadParams);
    EXPECT_FALSE(resolution.Inexact);
    EXPECT_EQ(scanner->GetNumber("resolution"), 150.0);
    const auto params = scanner->Parameters();
    ASSERT_TRUE(params.has_value());
    EXPECT_EQ(params->PixelsPerLine, 472); // 80 mm at 150 dpi
}

// A page of the test device, with Settings through the core and Args through scanimage, equals scanimage's.
struct TPageCase
{
    const char* Label;
    std::vector<TSaneSetting> Settings;
    std::string Args;
};

void ExpectEqualsScanimage(const qm::scanner::TScannedPage& Page, const qm::test::TNetpbm& Reference)
{
    ASSERT_EQ(Page.Width, Reference.Width);
    ASSERT_EQ(Page.Height, Reference.Height);
    ASSERT_EQ(Reference.Rows.size(), static_cast<size_t>(Page.Height));
    for (int y = 0; y < Page.Height; ++y) {
        const std::vector<uint8_t> row(Page.Rows.begin() + static_cast<ptrdiff_t>(y) * Page.RowBytes,
                                       Page.Rows.begin() + static_cast<ptrdiff_t>(y + 1) * Page.RowBytes);
        ASSERT_EQ(row, Reference.Rows[static_cast<size_t>(y)]) << "row " << y;
    }
}

TEST(ScannerCore, PagesEqualScanimages)
{
    const std::vector<TPageCase> cases = {
        {"colour", {}, "--mode Color --resolution 75"},
        {"grey", {{"mode", "Gray"}}, "--mode Gray --resolution 75"},
        {"1-bit", {{"mode", "Gray"}, {"depth", "1"}}, "--mode Gray --depth 1"},
        {"hand-scanner", {{"hand-scanner", "1"}}, "--hand-scanner=yes"},
        // Three frames, one colour each, interleave into the single-pass page.
        {"three-pass", {{"three-pass", "1"}, {"three-pass-order", "GBR"}}, "--mode Color"},
    };
    for (const TPageCase& c : cases) {
        SCOPED_TRACE(c.Label);
        qm::test::TTestScanner scanner;
        ASSERT_TRUE(scanner);
        qm::test::ApplySaneSettings(*scanner, c.Settings);
        const qm::scanner::TPageResult page = scanner->ReadPage();
        ASSERT_TRUE(page.Ok()) << page.StatusText;
        ExpectEqualsScanimage(page.Page, qm::test::ScanimagePage(c.Args));
    }
}

// The backend pads each line past its pixels; scanimage writes the lines as they come, padding and all, so its
// rows are cut at the line length to compare.
TEST(ScannerCore, PaddedLinesLoseTheirPadding)
{
    qm::test::TTestScanner scanner;
    ASSERT_TRUE(scanner);
    qm::test::ApplySaneSettings(*scanner, {{"ppl-loss", "7"}});
    const auto params = scanner->Parameters();
    ASSERT_TRUE(params.has_value());
    ASSERT_EQ(params->BytesPerLine, (params->PixelsPerLine + 7) * 3);
    const qm::scanner::TPageResult page = scanner->ReadPage();
    ASSERT_TRUE(page.Ok()) << page.StatusText;
    EXPECT_EQ(page.Page.RowBytes, page.Page.Width * 3);

    // The lines follow the header: the file ends with them.
    const std::vector<uint8_t> file =
        qm::test::CommandOutput("scanimage -d test:0 --format=pnm --ppl-loss 7", "sane-utils");
    const size_t lineBytes = static_cast<size_t>(params->BytesPerLine) * static_cast<size_t>(page.Page.Height);
    ASSERT_GT(file.size(), lineBytes);
    const uint8_t* stream = file.data() + (file.size() - lineBytes);
    for (int y = 0; y < page.Page.Height; ++y) {
        const uint8_t* line = stream + static_cast<size_t>(y) * params->BytesPerLine;
        ASSERT_TRUE(std::equal(line, line + page.Page.RowBytes,
                               page.Page.Rows.begin() + static_cast<ptrdiff_t>(y) * page.Page.RowBytes))
            << "row " << y;
    }
}

TEST(ScannerCore, SixteenBitPagesKeepBothBytes)
{
    qm::test::TTestScanner scanner;
    ASSERT_TRUE(scanner);
    qm::test::ApplySaneSettings(*scanner, {{"mode", "Gray"}, {"depth", "16"}});
    const qm::scanner::TPageResult page = scanner->ReadPage();
    ASSERT_TRUE(page.Ok()) << page.StatusText;
    EXPECT_EQ(page.Page.Depth, 16);
    EXPECT_EQ(page.Page.RowBytes, page.Page.Width * 2);
    EXPECT_EQ(page.Page.Rows.size(), static_cast<size_t>(page.Page.RowBytes) * page.Page.Height);
}

TEST(ScannerCore, FeederGivesTenPagesThenNoDocuments)
{
    qm::test::TTestScanner scanner;
    ASSERT_TRUE(scanner);
    qm::test::ApplySaneSettings(*scanner, {{"source", "Automatic Document Feeder"}, {"resolution", "10"}});
    int pages = 0;
    qm::scanner::TPageResult page;
    while ((page = scanner->ReadPage()).Ok())
        ++pages;
    EXPECT_TRUE(page.NoMoreDocuments()) << page.StatusText;
    EXPECT_EQ(pages, 10);
}

TEST(ScannerCore, FailedReadEndsThePageWithItsStatus)
{
    const std::vector<std::pair<std::string, int>> cases = {{"SANE_STATUS_JAMMED", SANE_STATUS_JAMMED},
                                                            {"SANE_STATUS_IO_ERROR", SANE_STATUS_IO_ERROR}};
    for (const auto& [value, status] : cases) {
        qm::test::TTestScanner scanner;
        ASSERT_TRUE(scanner);
        // A page far smaller than a pipe's buffer: the backend's reader has written it all and ended by the time
        // the failed read is cancelled (cancelling a reader still at work can leave the allocator locked).
        qm::test::ApplySaneSettings(*scanner, {{"read-return-value", value}, {"resolution", "10"}});
        const qm::scanner::TPageResult page = scanner->ReadPage();
        EXPECT_EQ(page.Status, status) << value;
        EXPECT_EQ(page.StatusText, qm::scanner::ScanStatusText(status));
        EXPECT_FALSE(page.StatusText.empty());
    }
}

TEST(ScannerCore, ShutdownWaitsForTheOpenScanners)
{
    qm::test::KeepTestBackendLoaded();
    {
        auto scanner = TScanner::Open("test:0");
        ASSERT_NE(scanner, nullptr);
        ASSERT_TRUE(scanner->SetNumber("resolution", 100).Ok());
        // The scanner stays usable: its handle is not given to a library that has gone.
        qm::scanner::ShutdownScanners();
        EXPECT_FALSE(qm::scanner::ScannersStarted());
        EXPECT_EQ(scanner->GetNumber("resolution"), 100.0);
        const qm::scanner::TPageResult page = scanner->ReadPage();
        EXPECT_TRUE(page.Ok()) << page.StatusText;
    }
    // The library left with the last scanner: the next one starts from the configured defaults.
    qm::test::TTestScanner scanner;
    ASSERT_TRUE(scanner);
    EXPECT_EQ(scanner->GetNumber("resolution"), 75.0);
}

TEST(ScannerCore, ReaderThreadsAreAwaitedUntilTheyBlock)
{
    const std::vector<int> before = qm::scanner::ProcessThreads();
    ASSERT_FALSE(before.empty());
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> spin = true;
    bool done = false;
    std::thread reader([&] {
        while (spin.load())
            ;
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return done; });
    });
    // Busy: still at work when the limit is reached.
    EXPECT_FALSE(qm::scanner::WaitForNewThreadsAtRest(before, std::chrono::milliseconds(50)));
    // Blocked: at rest.
    spin = false;
    EXPECT_TRUE(qm::scanner::WaitForNewThreadsAtRest(before, std::chrono::seconds(10)));
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_one();
    reader.join();
    // Gone: at rest as well.
    EXPECT_TRUE(qm::scanner::WaitForNewThreadsAtRest(before, std::chrono::milliseconds(50)));
    // A thread in an uninterruptible wait (a page fault inside the allocator) is not at rest: cancelled there, it
    // would take the allocator's lock with it.
    for (const auto& [state, atRest] :
         {std::pair{'R', false}, {'D', false}, {'S', true}, {'T', true}, {'t', true}, {'Z', true}, {'\0', true}})
        EXPECT_EQ(qm::scanner::ThreadStateIsAtRest(state), atRest) << "state '" << state << "'";
}

} // namespace

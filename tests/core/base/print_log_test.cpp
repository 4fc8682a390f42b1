// The print log: nothing without a name, else one "date time : text" line appended per call.
#include "core/base/print_log.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/base/datetime.h"

namespace {

class PrintLog : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart. Tests within one
        // process share the name, which works because TearDown removes the folder.
        FFolder = std::filesystem::temp_directory_path() / ("qm-printlog-" + std::to_string(::getpid()));
        std::filesystem::create_directories(FFolder);
    }
    void TearDown() override
    {
        // The log name is a global that outlives the fixture. NoNameNoFile relies on finding it
        // empty, whatever ran before.
        cvgPrintLogFileName.clear();
        std::filesystem::remove_all(FFolder);
    }
    static std::string Read(const std::filesystem::path& file)
    {
        // Binary mode keeps "\r\n" as two characters on platforms that translate line ends.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string Stamp(TDateTime t) { return DateToStr(t) + " " + TimeToStr(t) + " : "; }

    std::filesystem::path FFolder;
};

TEST_F(PrintLog, AppendsOneStampedLinePerCall)
{
    const auto file = FFolder / "print.log";
    std::ofstream(file, std::ios::binary) << "earlier\r\n";
    cvgPrintLogFileName = file.string();
    // The clock may tick during the calls, so the time is taken on both sides and the first line
    // may carry either stamp.
    const TDateTime before = Now();
    CVPrintLogWrite("RenderToCanvas: begin");
    CVPrintLogWrite("RenderToCanvas: end");
    const TDateTime after = Now();
    const std::string text = Read(file);
    ASSERT_EQ(text.rfind("earlier\r\n", 0), 0u);
    // "earlier\r\n" is 9 characters long, so the first logged line starts at offset 9; the + 2
    // keeps its own line end.
    const std::string first = text.substr(9, text.find("\r\n", 9) - 9 + 2);
    const bool stamped =
        first == Stamp(before) + "RenderToCanvas: begin\r\n" || first == Stamp(after) + "RenderToCanvas: begin\r\n";
    EXPECT_TRUE(stamped) << first;
    // 21 is the length of the expected tail, 19 characters of text and the line end.
    EXPECT_EQ(text.substr(text.size() - 21), "RenderToCanvas: end\r\n");
    // The file is closed between calls: another writer may append in between.
    std::ofstream(file, std::ios::binary | std::ios::app) << "x";
    CVPrintLogWrite("z");
    EXPECT_NE(Read(file).find("\r\nx"), std::string::npos);
}

TEST_F(PrintLog, NoNameNoFile)
{
    CVPrintLogWrite("nothing");
    EXPECT_TRUE(std::filesystem::is_empty(FFolder));
    // The parent folder does not exist. The write must give up quietly, and the empty folder
    // afterwards shows that it did not create the missing level either.
    cvgPrintLogFileName = (FFolder / "missing-folder" / "print.log").string();
    CVPrintLogWrite("cannot open: no error, no file");
    EXPECT_TRUE(std::filesystem::is_empty(FFolder));
}

TEST_F(PrintLog, MissingFileIsCreated)
{
    const auto file = FFolder / "new.log";
    cvgPrintLogFileName = file.string();
    CVPrintLogWrite("first");
    const std::string text = Read(file);
    // Guards the subtraction below: on a shorter text, size() - 10 would wrap around and substr
    // would throw.
    ASSERT_GT(text.size(), 10u);
    EXPECT_EQ(text.substr(text.size() - 10), " : first\r\n");
}

} // namespace

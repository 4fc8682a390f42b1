/*
 * Checks the queries for memory, free disk space and the temporary folder, both against the real
 * system and with replacements installed. The replacements are shared by the whole process and the
 * temporary folder also depends on TMPDIR, so two small guard objects undo such changes when their
 * scope ends. The parser of the memory text is fed fixed strings, which keeps its expected sums
 * independent of the machine.
 */
#include "platform/base/system_info.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qm {
namespace {

// Puts the system's own queries back however the test ends.
struct TQueryReset
{
    ~TQueryReset() { ResetSystemQueries(); }
};

// Sets an environment variable for one test and restores it after.
class TEnvVar
{
public:
    TEnvVar(const char* name, const char* value) : FName(name)
    {
        // The old value is copied into a string before the variable changes, because the pointer
        // from getenv may no longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name))
            FOld = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~TEnvVar()
    {
        // An empty FOld means the variable did not exist before, so it is removed again rather
        // than left behind as an empty text.
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* FName;
    std::optional<std::string> FOld;
};

} // namespace

TEST(SystemInfo, MemInfoTextGivesBytes)
{
    struct Case
    {
        const char* text;
        // Empty where the text must be refused as a whole; the available figure is then not
        // compared.
        std::optional<uint64_t> total;
        uint64_t available;
    };
    const Case cases[] = {
        {"MemTotal:       16318320 kB\nMemFree:          512000 kB\nMemAvailable:    8000000 kB\n", 16318320ull * 1024,
         8000000ull * 1024},
        // Without MemAvailable (old kernels): free + buffers + cached.
        {"MemTotal: 4000 kB\nMemFree: 1000 kB\nBuffers: 200 kB\nCached: 300 kB\n", 4000ull * 1024, 1500ull * 1024},
        // More than 2^32 kB: 64-bit arithmetic throughout.
        {"MemTotal: 8589934592 kB\nMemAvailable: 4294967296 kB", 8589934592ull * 1024, 4294967296ull * 1024},
        {"MemFree: 1000 kB\n", std::nullopt, 0},                  // no total
        {"MemTotal: lots kB\n", std::nullopt, 0},                 // not a number
        {"MemTotal: 18446744073709551615 kB\n", std::nullopt, 0}, // bytes overflow 64 bits
        {"", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto status = ParseMemInfo(c.text);
        ASSERT_EQ(status.has_value(), c.total.has_value()) << c.text;
        if (status) {
            EXPECT_EQ(status->TotalPhys, *c.total) << c.text;
            EXPECT_EQ(status->AvailPhys, c.available) << c.text;
        }
    }
}

TEST(SystemInfo, SystemAnswersAreSane)
{
    const auto memory = QueryMemoryStatus();
    ASSERT_TRUE(memory.has_value());
    EXPECT_GT(memory->TotalPhys, 0u);
    EXPECT_LE(memory->AvailPhys, memory->TotalPhys);

    test::TScratchFolder folder;
    EXPECT_TRUE(QueryDiskFree(folder.Path().string()).has_value());
    EXPECT_FALSE(QueryDiskFree(folder.Prefix() + "missing").has_value());
    EXPECT_FALSE(QueryDiskFree("").has_value());
}

TEST(SystemInfo, TempFolderComesFromTmpdirWithATrailingSlash)
{
    {
        TEnvVar tmpdir("TMPDIR", "/var/scratch");
        EXPECT_EQ(QuerySystemTempFolder(), "/var/scratch/");
    }
    {
        TEnvVar tmpdir("TMPDIR", "/var/scratch/");
        EXPECT_EQ(QuerySystemTempFolder(), "/var/scratch/");
    }
    {
        // An empty value counts the same as a missing one: both fall back to /tmp/.
        TEnvVar tmpdir("TMPDIR", "");
        EXPECT_EQ(QuerySystemTempFolder(), "/tmp/");
    }
    {
        TEnvVar tmpdir("TMPDIR", nullptr);
        EXPECT_EQ(QuerySystemTempFolder(), "/tmp/");
    }
}

TEST(SystemInfo, ReplacedQueriesAnswerUntilReset)
{
    const auto real = QueryMemoryStatus();
    {
        // Declared ahead of the replacements and inside its own block, so that the checks after
        // the block already see the real system again.
        TQueryReset reset;
        SetMemoryStatusQuery([]() -> std::optional<TMemoryStatus> { return TMemoryStatus{5000000000ull, 123}; });
        SetDiskFreeQuery([](const std::string& folder) -> std::optional<uint64_t> {
            return folder == "/x/" ? std::optional<uint64_t>(7) : std::nullopt;
        });
        // Given without a slash, yet "/x/" comes back below, so the slash is added to a
        // replacement's answer too. The disk replacement knows only "/x/", and the chained call
        // further down would fail without it.
        SetTempFolderQuery([]() -> std::string { return "/x"; });

        EXPECT_EQ(QueryMemoryStatus()->TotalPhys, 5000000000ull);
        EXPECT_EQ(QueryMemoryStatus()->AvailPhys, 123u);
        EXPECT_EQ(QuerySystemTempFolder(), "/x/");
        EXPECT_EQ(QueryDiskFree(QuerySystemTempFolder()), std::optional<uint64_t>(7));

        SetMemoryStatusQuery([]() -> std::optional<TMemoryStatus> { return std::nullopt; });
        EXPECT_FALSE(QueryMemoryStatus().has_value());
    }
    ASSERT_TRUE(QueryMemoryStatus().has_value());
    // Only the total is compared with the earlier reading, as available memory can change between
    // two calls.
    EXPECT_EQ(QueryMemoryStatus()->TotalPhys, real->TotalPhys);
    EXPECT_TRUE(QueryDiskFree("/").has_value());
}

} // namespace qm

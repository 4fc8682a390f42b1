// The SANE test device as the tests use it: options set by name, and the same page scanned by scanimage (from
// sane-utils) for comparison. The test main points SANE at tests/data/sane, which lists the test backend only.
#pragma once

#include "platform/devices/scanner/scanner.h"
#include "tests/support/command_output.h"
#include "tests/support/netpbm.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace qm::test {

// One option of the test device: a text option takes Value as it stands, a number or bool its number ("1" for
// yes).
struct TSaneSetting
{
    std::string Name;
    std::string Value;
};

inline void ApplySaneSettings(qm::scanner::TScanner& Scanner, const std::vector<TSaneSetting>& Settings)
{
    for (const TSaneSetting& s : Settings) {
        const auto option = Scanner.FindOption(s.Name);
        ASSERT_TRUE(option.has_value()) << s.Name;
        const qm::scanner::TOptionSetResult r = option->Type == qm::scanner::TOptionType::String
                                                    ? Scanner.SetText(s.Name, s.Value)
                                                    : Scanner.SetNumber(s.Name, std::stod(s.Value));
        ASSERT_TRUE(r.Ok()) << s.Name << " = " << s.Value;
    }
}

// SANE unloads its backend when it exits, and the leak report could then not name the test backend's own leaks
// for tests/support/lsan.supp to pass over: one reference held for the whole run keeps it loaded.
inline void KeepTestBackendLoaded()
{
    // Where Debian's libsane1 puts its backends.
    static void* const backend = dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW);
    (void)backend;
}

// An open test device. The test backend keeps its option values while SANE runs, so this leaves SANE on the way
// out: the next test starts from the configured defaults.
class TTestScanner
{
public:
    explicit TTestScanner(const std::string& Name = "test:0") : FScanner(qm::scanner::TScanner::Open(Name))
    {
        KeepTestBackendLoaded();
        EXPECT_NE(FScanner, nullptr) << Name;
    }
    ~TTestScanner()
    {
        FScanner.reset();
        qm::scanner::ShutdownScanners();
    }
    TTestScanner(const TTestScanner&) = delete;
    TTestScanner& operator=(const TTestScanner&) = delete;

    explicit operator bool() const { return FScanner != nullptr; }
    qm::scanner::TScanner* operator->() const { return FScanner.get(); }
    qm::scanner::TScanner& operator*() const { return *FScanner; }

private:
    std::unique_ptr<qm::scanner::TScanner> FScanner;
};

// scanimage's page of the device with the options in Args ("--mode Gray --depth 1").
inline TNetpbm ScanimagePage(const std::string& Args, const std::string& Device = "test:0")
{
    return ReadNetpbm(CommandOutput("scanimage -d " + Device + " --format=pnm " + Args, "sane-utils"));
}

} // namespace qm::test

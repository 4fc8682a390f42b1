// Downloads of a 64 MiB file from a server on 127.0.0.1: through the URL loader and the internet layer into a
// memory stream, and by `curl -s -o /dev/null` from the same address. QM_BENCH_URL names the address to fetch;
// without it the bench starts the test server itself over a file it writes.
#include "io/url/url_loader.h"
#include "platform/base/internet.h"
#include "platform/base/streams.h"
#include "platform/base/strings.h"
#include "support/scratch_folder.h"
#include "tests/io/url/url_test_server.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kFileSize = int64_t{64} << 20;

// The server and its folder when the bench runs them itself.
struct TOwnServer
{
    qm::test::TScratchFolder Folder;
    std::unique_ptr<qm::test::TURLTestServer> Server;

    TOwnServer()
    {
        std::vector<char> bytes(static_cast<size_t>(kFileSize));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 2654435761U) >> 13);
        std::ofstream(Folder.Prefix() + "big.bin", std::ios::binary).write(bytes.data(), kFileSize);
        Server = std::make_unique<qm::test::TURLTestServer>(std::string(QM_SOURCE_DIR) + "/tests/data/url/serve.py",
                                                            std::vector<std::string>{"http", Folder.Prefix()});
    }
};

const std::string& Address()
{
    static const std::string address = [] {
        if (const char* given = std::getenv("QM_BENCH_URL"))
            return std::string(given);
        static TOwnServer own;
        return own.Server->Address("http", "/big.bin");
    }();
    return address;
}

void BM_DownloadLoader(benchmark::State& State)
{
    qm::InternetStartup();
    const std::u16string address = Utf8ToUtf16(Address());
    for (auto _ : State) {
        TMemoryStream stream;
        std::string extension;
        if (!CVGetFromURL(address, &stream, u"", u"", u"", nullptr, nullptr, nullptr, extension)) {
            State.SkipWithError("the download failed");
            break;
        }
        benchmark::DoNotOptimize(stream.GetMemory());
    }
    State.SetBytesProcessed(State.iterations() * kFileSize);
    qm::InternetShutdown();
}

void BM_DownloadCurl(benchmark::State& State)
{
    const std::string command = "curl -s -o /dev/null '" + Address() + "'";
    for (auto _ : State)
        if (std::system(command.c_str()) != 0) {
            State.SkipWithError("curl failed");
            break;
        }
    State.SetBytesProcessed(State.iterations() * kFileSize);
}

} // namespace

BENCHMARK(BM_DownloadLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DownloadCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Replays a fuzz target's seed corpus without libFuzzer, so the sanitizer test run exercises every seed. A target
// that exports LLVMFuzzerInitialize gets it called first, as libFuzzer would.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// Replays every file of the folder; the number replayed, or -1 when the folder is missing.
int ReplayFolder(const std::filesystem::path& folder)
{
    if (!std::filesystem::is_directory(folder))
        return -1;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++count;
    }
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>...\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    int total = 0;
    for (int i = 1; i < argc; ++i) {
        const int count = ReplayFolder(argv[i]);
        if (count <= 0) {
            std::fprintf(stderr, "%s corpus folder %s\n", count < 0 ? "no" : "empty", argv[i]);
            return 1;
        }
        total += count;
    }
    std::printf("replayed %d inputs\n", total);
    return 0;
}

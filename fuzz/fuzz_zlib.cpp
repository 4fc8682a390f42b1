// Fuzzes the inflating side of the deflate streams with arbitrary bytes: the one-call routine, the stream
// routine and the decompression stream read in uneven pieces. None may crash, hang or read past its input;
// each failure is one of their exceptions; what inflates must deflate and inflate back to the same bytes, and
// the three forms must agree on it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codecs/compression/zlib_streams.h"
#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/exceptions.h"

namespace {

using qm::fuzz::Require;

// The decompression stream stops here: a deflate stream may stand for a thousand times its size.
constexpr int32_t kMaxOutput = 4 << 20;

std::string ThroughDecompressionStream(const uint8_t* data, size_t size, bool& failed)
{
    TCVMemStream source(data, static_cast<int32_t>(size));
    std::string out;
    failed = false;
    try {
        TZDecompressionStream z(&source);
        char piece[4096];
        for (int32_t n = 1; static_cast<int32_t>(out.size()) < kMaxOutput; n = 1 + (n * 31 + 613) % 4096) {
            const int32_t got = z.Read(piece, n);
            Require(got >= 0 && got <= n);
            out.append(piece, static_cast<size_t>(got));
            if (got < n)
                break;
        }
        // The source stays inside its bytes.
        Require(source.GetPosition() >= 0 && source.GetPosition() <= static_cast<int64_t>(size));
    } catch (const EZLibError&) {
        failed = true;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string oneCall;
    bool oneCallFailed = false;
    try {
        oneCall = ZDecompressStr(input);
    } catch (const EZDecompressionError&) {
        oneCallFailed = true;
    }

    bool streamFailed = false;
    TCVMemStream in(data, static_cast<int32_t>(size));
    TMemoryStream out;
    try {
        ZDecompressStream(&in, &out);
    } catch (const EZDecompressionError&) {
        streamFailed = true;
    }
    Require(streamFailed == oneCallFailed);

    bool readFailed = false;
    const std::string read = ThroughDecompressionStream(data, size, readFailed);
    if (oneCallFailed) {
        // Damaged or cut short, the stream reader fails as well, unless it stopped at its cap first.
        Require(readFailed || static_cast<int32_t>(read.size()) >= kMaxOutput);
        return 0;
    }
    Require(std::string(reinterpret_cast<const char*>(out.GetMemory()), static_cast<size_t>(out.GetSize())) == oneCall);
    // The decompression stream stops at the end of the data without an error, and at its cap.
    Require(!readFailed);
    Require(read == oneCall.substr(0, read.size()));
    Require(read.size() == oneCall.size() || static_cast<int32_t>(read.size()) >= kMaxOutput);
    Require(ZDecompressStr(ZCompressStr(oneCall, zcFastest)) == oneCall);
    return 0;
}

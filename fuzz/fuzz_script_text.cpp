// Lua text as it comes, run by TLuaScripter over two small pictures: whatever the script does (recursion through
// the libraries' C functions, memory it keeps, hooks that look into the picture methods' frames), the run ends
// with a result and takes nothing down. Built against both Lua libraries. Each run has a small memory budget and
// a stop query that ends it after a few million instructions, so that the seeds replay quickly; a stop query
// makes the run interpreted, and its count hook is the bound, so the script may not set a hook of its own. Nor
// may it start programs, end the process or touch files.
#include "core/bitmap/bitmap.h"
#include "fuzz_support.h"
#include "script/lua_scripter.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// What the script finds missing, put before its text on the same line, so that its lines keep their numbers.
constexpr const char* kPreamble = "os.execute, os.exit, os.remove, os.rename, os.tmpname = nil "
                                  "debug.sethook, dofile, loadfile = nil ";

// Questions of the stop query (one every thousand or so instructions) before it says stop.
constexpr int kQueries = 3000;

constexpr size_t kBudget = size_t{16} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 8192)
        return 0;
    TCVBitmap input;
    TCVBitmap output;
    for (TCVBitmap* picture : {&input, &output}) {
        picture->SetMinFileSize(INT64_MAX);
        qm::fuzz::Require(picture->Allocate(7, 5, cv24RGB));
        picture->Fill(0x5A);
    }
    TLuaScripter scripter;
    scripter.MemoryBudget = kBudget;
    int asked = 0;
    scripter.StopQuery = [&asked] { return ++asked > kQueries; };
    std::string script(kPreamble);
    script.append(reinterpret_cast<const char*>(Data), Size);
    scripter.Run(input, output, {}, script);
    qm::fuzz::Require(input.GetWidth() == 7 && input.GetHeight() == 5 && output.GetPixelFormat() == cv24RGB);
    return 0;
}

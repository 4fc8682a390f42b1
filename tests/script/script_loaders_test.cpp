// The loaders a script reaches (load, loadstring, loadfile, dofile and the runner's own) take Lua text and
// refuse precompiled chunks, which the Lua libraries would run unchecked.
#include "script_test_util.h"

#include "script/lua_api.h"

#include <fstream>
#include <memory>
#include <string>

namespace qm::test {
namespace {

constexpr const char* kRefusal = "binary chunks are not loaded: a script may load Lua text only";

struct TStateCloser
{
    void operator()(lua_State* L) const { lua_close(L); }
};

// Source precompiled by the Lua library the test program runs on: a chunk the loaders would run as it is.
std::string Precompiled(const char* Source)
{
    const std::unique_ptr<lua_State, TStateCloser> state(luaL_newstate());
    std::string bytes;
    EXPECT_EQ(luaL_loadstring(state.get(), Source), 0);
    lua_dump(
        state.get(),
        [](lua_State*, const void* Piece, size_t Size, void* Bytes) {
            static_cast<std::string*>(Bytes)->append(static_cast<const char*>(Piece), Size);
            return 0;
        },
        &bytes);
    return bytes;
}

class ScriptLoaders : public ScriptTest
{
protected:
    // A file of the scratch folder holding Bytes; its name as a Lua string literal.
    std::string File(const std::string& Name, const std::string& Bytes)
    {
        const std::string path = FFolder.Prefix() + Name;
        std::ofstream(path, std::ios::binary) << Bytes;
        return "[[" + path + "]]";
    }
};

} // namespace

TEST_F(ScriptLoaders, EveryLoaderRefusesAPrecompiledChunk)
{
    const std::string chunk = Precompiled("return 42");
    const std::string plain = File("chunk.luac", chunk);
    const std::string behindHeader = File("header.luac", "#!/usr/bin/lua\n" + chunk);
    // Each expression gives what a loader gives: a function, or a false value and the error text.
    const std::string loads[] = {
        "loadstring(chunk)",
        "load(chunk)",
        "load(chunk, 'name', 'bt')",
        "load(InPieces(chunk))",
        "loadstring('\\239\\187\\191' .. chunk)", // behind a UTF-8 byte order mark
        "loadstring('#!/usr/bin/lua\\n' .. chunk)",
        "loadfile(" + plain + ")",
        "loadfile(" + behindHeader + ")",
        "pcall(dofile, " + plain + ")",
        "pcall(dofile, " + behindHeader + ")",
    };
    for (const std::string& load : loads)
        RunOk(R"(
            local chunk = string.dump(function() return 42 end)
            local function InPieces(text)
              local at = 0
              return function()
                at = at + 1
                return at <= #text and text:sub(at, at) or nil
              end
            end
            local f, err = )" +
              load + R"(
            assert(not f, 'the chunk was loaded')
            assert(err == ')" +
              kRefusal + "', err)");
}

TEST_F(ScriptLoaders, TheRunnerRefusesAPrecompiledScript)
{
    EXPECT_EQ(RunError(Precompiled("x = 1")), kRefusal);
    EXPECT_EQ(RunError("#!/usr/bin/lua\n" + Precompiled("x = 1")), kRefusal);
}

TEST_F(ScriptLoaders, TextLoadsThroughEveryLoaderAsTheLibrariesLoadIt)
{
    const std::string answer = File("answer.lua", "#!/usr/bin/lua\nreturn 42, ...\n");
    const std::string third = File("third.lua", "#!/usr/bin/lua\n\nerror('on the third line')\n");
    const std::string missing = "[[" + FFolder.Prefix() + "missing.lua]]";
    RunOk(R"(
        assert(loadstring('return 1 + 1')() == 2)
        assert(load('return ...')(5) == 5)
        local parts, at = {'return ', '4', '2'}, 0
        assert(load(function() at = at + 1 return parts[at] end)() == 42)
        assert(load('return y', 'chunk', 't', {y = 7})() == 7, 'the environment is the table given')

        local f, err = loadstring('x = = 1', '=mine')
        assert(not f and err:find('^mine:1: '), err)
        f, err = load('return 1', 'chunk', 'b')
        assert(not f and err:find('wrong mode', 1, true), err)
        f, err = load(function() error('no piece', 0) end)
        assert(not f and err == 'no piece', err)
        f, err = load(function() return {} end)
        assert(not f and err:find('reader function must return a string', 1, true), err)

        local a, b = dofile()" +
          answer + R"()
        assert(a == 42 and b == nil)
        assert(select(2, loadfile()" +
          answer + R"()(7)) == 7)
        local ok, msg = pcall(loadfile()" +
          third + R"())
        assert(not ok and msg:find(':3: on the third line', 1, true), msg)
        f, err = loadfile()" +
          missing + R"()
        assert(not f and err:find('cannot open', 1, true), err)
        ok, msg = pcall(dofile, )" +
          missing + R"()
        assert(not ok and msg:find('cannot open', 1, true), msg))");
}

} // namespace qm::test

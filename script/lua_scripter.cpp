// TLuaScripter: the run of one script: the state, the libraries, the two script classes and the three handles.
#include "script/lua_scripter.h"

#include "script/lua_class.h"
#include "script/lua_image.h"
#include "script/lua_image_wrap.h"
#include "script/lua_memory_budget.h"
#include "script/lua_pattern_bound.h"
#include "script/lua_process_wrap.h"
#include "script/lua_stack_bound.h"
#include "script/lua_text_loaders.h"
#ifdef QM_SCRIPT_LUAJIT
#include "script/lua_image_jit.h"
#endif

#include <memory>

namespace {

struct TLuaStateCloser
{
    void operator()(lua_State* L) const
    {
        qm::ForgetLuaHandles(L);
        lua_close(L);
    }
};

// What the set-up inside the state needs: the run's three objects, its stop query and its C stack bound.
struct TRunObjects
{
    TLuaImage* Input;
    TLuaImage* Output;
    TLuaProcess* Process;
    const std::function<bool()>* StopQuery;
    const qm::TLuaStackBound* StackBound;
};

// The registry keys of the run's stop query and of its message handler.
const char kStopQueryKey = 0;
const char kMessageHandlerKey = 0;

// Sets registry[Key] to the value on the top of the stack, which it pops.
void SetRegistryEntry(lua_State* L, const char* Key)
{
    lua_pushlightuserdata(L, const_cast<char*>(Key));
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Opens one standard library the way the libraries expect to be opened: called as a Lua function.
void OpenLibrary(lua_State* L, lua_CFunction Open, const char* Name)
{
    lua_pushcfunction(L, Open);
    lua_pushstring(L, Name);
    lua_call(L, 1, 0);
}

void PublishHandle(lua_State* L, void* Handle, const char* Global, const char* ClassName)
{
    qm::RegisterLuaHandle(L, Handle, ClassName);
    lua_pushlightuserdata(L, Handle);
    lua_setfield(L, LUA_GLOBALSINDEX, Global);
}

// Everything that may raise a Lua error (out of memory) before the script runs, run in protected mode: the
// libraries (io and package stay closed, and the base library's loaders take text only), the two classes, the
// three globals, and the registry's entries for the stop query and the message handler. A plain frame.
int SetUpState(lua_State* L)
{
    const auto* run = static_cast<const TRunObjects*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    OpenLibrary(L, luaopen_base, "");
    qm::InstallTextLoaders(L);
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
#ifndef QM_SCRIPT_LUAJIT
    qm::InstallPatternBound(L);
#endif
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);
    OpenLibrary(L, luaopen_debug, LUA_DBLIBNAME);
    RegisterLuaClass(L, TLuaImageWrap::kMethods);
    RegisterLuaClass(L, TLuaProcessWrap::kMethods);
#ifdef QM_SCRIPT_LUAJIT
    // A run that can be stopped is interpreted: the picture methods written for the compiler would only slow it.
    InstallLuaJitChunk(L, *run->StackBound, *run->StopQuery == nullptr);
#endif
    PublishHandle(L, run->Input, "inputImage", TLuaImageWrap::kClassName);
    PublishHandle(L, run->Output, "outputImage", TLuaImageWrap::kClassName);
    PublishHandle(L, run->Process, "procObj", TLuaProcessWrap::kClassName);
    if (*run->StopQuery) {
        lua_pushlightuserdata(L, const_cast<std::function<bool()>*>(run->StopQuery));
        SetRegistryEntry(L, &kStopQueryKey);
    }
    lua_pushcfunction(L, qm::AddScriptPosition);
    SetRegistryEntry(L, &kMessageHandlerKey);
    return 0;
}
// Instructions between two questions to the stop query.
constexpr int kStopQueryInterval = 1000;

// The count hook of a run with a stop query. Once it has said stop, the hook runs at every instruction and raises
// again, so that a script catching the error ends too.
void StopHook(lua_State* L, lua_Debug* Debug)
{
    (void)Debug;
    lua_pushlightuserdata(L, const_cast<char*>(&kStopQueryKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const auto* query = static_cast<const std::function<bool()>*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (query != nullptr) {
        bool stop = false;
        try {
            stop = (*query)();
        } catch (...) {
            // A query that fails cannot say go on: the run stops.
            stop = true;
        }
        if (!stop)
            return;
        lua_pushnil(L);
        SetRegistryEntry(L, &kStopQueryKey);
        lua_sethook(L, StopHook, LUA_MASKCOUNT, 1);
    }
    lua_pushstring(L, TLuaScripter::kStoppedText);
    lua_error(L);
}

// Lets Query (recorded in the registry by the set-up) stop the script at an instruction boundary.
void InstallStopQuery(lua_State* L, const std::function<bool()>& Query)
{
    if (!Query)
        return;
#ifdef QM_SCRIPT_LUAJIT
    // Compiled code never calls the hook; this run is interpreted.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
#endif
    lua_sethook(L, StopHook, LUA_MASKCOUNT, kStopQueryInterval);
}

// The runner's own reason for refusing a picture, or empty when scripts may use it.
std::string PictureFault(const TLuaImage& Image, const char* Role)
{
    if (Image.GetFault() == TLuaImageFault::None)
        return {};
    return std::string("The ") + Role + " picture " + LuaImageFaultText(Image.GetFault());
}

} // namespace

bool TLuaScripter::Run(TCVBitmap& Input, TCVBitmap& Output, TLuaProgressEvent Progress, const std::string& Script)
{
    TLuaImage input(Input);
    TLuaImage output(Output);
    input.ShareBitmapWith(output);
    TLuaProcess process;
    process.Callback = std::move(Progress);
    for (const std::string& fault : {PictureFault(input, "input"), PictureFault(output, "output")})
        if (!fault.empty()) {
            ErrorText = fault;
            return true;
        }
    // The script is loaded up to its first zero byte, as a C string.
    if (qm::LooksPrecompiled(Script.c_str())) {
        ErrorText = qm::kPrecompiledChunkRefused;
        return true;
    }

    // The bound and the budget before the state, and the state after the run objects, so that closing it (which
    // frees every script object, and may run a script's finalizers) comes first.
    const qm::TLuaStackBound stackBound;
    qm::TLuaMemoryBudget memory(MemoryBudget);
    const std::unique_ptr<lua_State, TLuaStateCloser> state(memory.NewState());
    lua_State* L = state.get();
    TRunObjects objects{&input, &output, &process, &StopQuery, &stackBound};
    if (L == nullptr || lua_cpcall(L, SetUpState, &objects) != 0) {
        ErrorText = "Not enough memory to start the script";
        return true;
    }

    // Set after the state is ready, so that only the script's own instructions count.
    InstallStopQuery(L, StopQuery);
    lua_pushlightuserdata(L, const_cast<char*>(&kMessageHandlerKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool failed = luaL_loadstring(L, Script.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 1) != 0;
    if (failed && lua_gettop(L) > 0 && lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        ErrorText.assign(text, length);
    }
    return failed;
}

// The LuaJIT build's compiled picture methods: a Lua chunk over FFI pointers, installed into the state of a run.
//
// Each method handles the common case itself (a live wrapper made by the constructor, numbers the conversion
// takes, a point inside the picture, a cursor that has not finished) and hands every other call, with its
// arguments as they came, to the C++ method by a tail call. The C++ method then converts, refuses or raises
// exactly as it always does; a tail call leaves no frame behind, so even the "bad self" texts name the
// script's call.
//
// The FFI pointers live only in the chunk's upvalues and locals. The debug functions that read or write
// locals and upvalues, and the one that gives a frame's function, are wrapped so that they treat the chunk's
// functions as if they were the C++ methods (a frame the chunk runs, or a C function it calls, shows no
// locals; a function of the chunk is shown as its twin), upvalues of C functions are not shown at all, and
// the ffi, bit and jit modules are opened without a global or an entry among the loaded modules.
//
// The chunk also guards the library functions that call back into the script against recursion through C
// (see lua_stack_bound.h), whether or not the run is compiled.
#include "script/lua_image_jit.h"

#include "script/lua_image.h"
#include "script/lua_image_wrap.h"
#include "script/lua_process_wrap.h"
#include "script/lua_stack_bound.h"

#include <cstddef>
#include <cstdint>

namespace {

// The layout as the chunk declares it.
static_assert(offsetof(TLuaImageView, ScanPos) == 0 && offsetof(TLuaImageView, Origin) == sizeof(void*) &&
              offsetof(TLuaImageView, Stride) == 2 * sizeof(void*) &&
              offsetof(TLuaImageView, Width) == 2 * sizeof(void*) + 8 &&
              offsetof(TLuaImageView, ScanY) == 2 * sizeof(void*) + 20 && sizeof(TLuaImageView) == 40);

// Replaces the picture methods with Lua closures that find a wrapper's view in the weak table
// views and work on its memory directly; construct fills that table and the wrapped __gc functions
// empty it. The arguments come by position, eleven named ones and the metatables from the twelfth
// on, so the pushes in InstallLuaJitChunk must match the first two lines. Without compiled only
// the method replacements are left out. address must agree with TLuaImage::PixelAddress: at width
// 4, x = -1 becomes 2, 4 becomes 1, and -4 becomes -1, which goes to the C++ method.
constexpr char kChunk[] = R"lua(
local compiled, cstackExhausted, callThrough, callCharged, ffi, bit, jit, M, viewAddress, readHSVAt, writeHSVAt = ...
local classMetatables = {select(12, ...)}
local type, select, tonumber, pairs, ipairs, getmetatable, setmetatable, error =
  type, select, tonumber, pairs, ipairs, getmetatable, setmetatable, error
local tobit, band, rshift, cast = bit.tobit, bit.band, bit.rshift, ffi.cast

ffi.cdef[[
typedef struct {
  uint8_t* ScanPos;
  uint8_t* Origin;
  int64_t Stride;
  int32_t Width, Height, ScanX, ScanY;
} qm_image_view;
]]
local ViewPtr = ffi.typeof("qm_image_view*")
local readHSV = cast("int32_t (*)(const uint8_t*)", readHSVAt)
local writeHSV = cast("void (*)(uint8_t*, int32_t, int32_t, int32_t)", writeHSVAt)
local inv255 = 1.0 / 255

-- The view of every wrapper the constructor made and no collector has freed; wrappers are the keys, so any
-- other object finds nothing. Its metatable also keeps the hidden modules alive: the ffi library's own state
-- (the metatables of its types) lives only as long as its module table, which nothing else refers to any more.
local views = setmetatable({}, {__mode = "k", modules = {ffi, bit, jit}})
-- Every function of this chunk, each mapped to the C function the debug library is shown in its place.
local twins = {}
-- The guards of library functions (see the end), and each guarded library function mapped to its guard: a frame
-- that runs the library function (the guard hands on to it by a tail call) shows the guard, so that no script
-- gets hold of it unguarded. Weak: the guards of coroutine.wrap's functions come and go.
local guards = setmetatable({}, {__mode = "k"})
local shownAs = setmetatable({}, {__mode = "k"})

local function viewOf(self)
  return views[self]
end

-- A number as the C++ methods convert it: the nearest integer, halves to the even one, within the 32-bit range;
-- nil for anything else (texts go to the C++ method). bit.tobit rounds so: it adds 2^52 + 2^51, which leaves
-- the nearest integer (halves to even) in the low 32 bits. The range test takes the numbers whose nearest
-- integer fits; with no branch that depends on the value, a compiled loop stays on one path whether its
-- numbers are whole or not.
local function int(a)
  if type(a) == "number" and a >= -2147483648.5 and a < 2147483647.5 then return tobit(a) end
  return nil
end

-- The address of (x, y) after one wrap by width - 1 and height - 1, or nil outside the picture.
local function address(v, x, y)
  local lastX, lastY = v.Width - 1, v.Height - 1
  if x < 0 then x = x + lastX end
  if y < 0 then y = y + lastY end
  if x > lastX then x = x - lastX end
  if y > lastY then y = y - lastY end
  if x < 0 or x > lastX or y < 0 or y > lastY then return nil end
  return v.Origin + (y * v.Stride + 3 * x)
end

-- The HSV of the pixel at p from a plain C function, packed into one integer (hue, saturation, value from
-- the high bits down): no array to go through memory, and the branches of the conversion stay in C, where they
-- cost less than side exits of a trace.
local function hsvAt(p)
  local packed = readHSV(p)
  return rshift(packed, 16), band(rshift(packed, 8), 255), band(packed, 255)
end

local function bgrAt(p)
  return p[0], p[1], p[2]
end

local function luminance(p)
  return (0.11 * p[0] + 0.59 * p[1] + 0.3 * p[2]) * inv255
end

-- The stores keep the low 8 bits of each converted number, as the C++ methods do.
local function putBGR(p, b, g, r)
  p[0], p[1], p[2] = band(b, 255), band(g, 255), band(r, 255)
end

local function putHSV(p, h, s, v)
  writeHSV(p, h, s, v)
end

local function hide(f, twin)
  twins[f] = twin or type
  return f
end

-- Replaces method name by make(the C++ method).
local function method(name, make)
  local fallback = M[name]
  M[name] = hide(make(fallback), fallback)
end

-- The four kinds of per-pixel method: read or write, by coordinates or at the cursor. Each maker is given what
-- to do at the pixel's address; everything else goes to the C++ method.
local function readByCoordinates(read)
  return function(fallback) return function(...)
    local self, x, y = ...
    local v = viewOf(self)
    x, y = int(x), int(y)
    if v and x and y and select("#", ...) == 3 then
      local p = address(v, x, y)
      if p then return read(p) end
    end
    return fallback(...)
  end end
end

local function writeByCoordinates(write)
  return function(fallback) return function(...)
    local self, x, y, a, b, c = ...
    local v = viewOf(self)
    x, y, a, b, c = int(x), int(y), int(a), int(b), int(c)
    if v and x and y and a and b and c and select("#", ...) == 6 then
      local p = address(v, x, y)
      if p then write(p, a, b, c) return end
    end
    return fallback(...)
  end end
end

local function readAtCursor(read)
  return function(fallback) return function(...)
    local v = viewOf((...))
    if v then
      local p = v.ScanPos
      if p ~= nil then return read(p) end
    end
    return fallback(...)
  end end
end

local function writeAtCursor(write)
  return function(fallback) return function(...)
    local self, a, b, c = ...
    local v = viewOf(self)
    a, b, c = int(a), int(b), int(c)
    if v and a and b and c and select("#", ...) == 4 then
      local p = v.ScanPos
      if p ~= nil then write(p, a, b, c) return end
    end
    return fallback(...)
  end end
end

for _, f in pairs({viewOf, int, address, hsvAt, bgrAt, luminance, putBGR, putHSV, hide, method,
                   readByCoordinates, writeByCoordinates, readAtCursor, writeAtCursor}) do
  hide(f)
end

if compiled then
method("GetImageBGR", readByCoordinates(bgrAt))
method("SetImageBGR", writeByCoordinates(putBGR))
method("GetImageLuminance", readByCoordinates(luminance))
method("GetImageHSV", readByCoordinates(hsvAt))
method("SetImageHSV", writeByCoordinates(putHSV))
method("GetScanBGR", readAtCursor(bgrAt))
method("SetScanBGR", writeAtCursor(putBGR))
method("GetScanLuminance", readAtCursor(luminance))
method("GetScanHSV", readAtCursor(hsvAt))
method("SetScanHSV", writeAtCursor(putHSV))

method("ResetScan", function(fallback) return function(...)
  local v = viewOf((...))
  if not v then return fallback(...) end
  v.ScanX, v.ScanY = 0, 0
  if v.Width > 0 and v.Height > 0 then v.ScanPos = v.Origin else v.ScanPos = nil end
end end)

method("ScanNext", function(fallback) return function(...)
  local v = viewOf((...))
  if not v then return fallback(...) end
  local x, y, h = v.ScanX, v.ScanY, v.Height
  if y >= h then return true, x, y end
  x = x + 1
  if x < v.Width then
    v.ScanX, v.ScanPos = x, v.ScanPos + 3
    return false, x, y
  end
  y = y + 1
  v.ScanX, v.ScanY = 0, y
  if y >= h then
    v.ScanPos = nil
    return true, 0, y
  end
  v.ScanPos = v.Origin + y * v.Stride
  return false, 0, y
end end)

method("GetImageSize", function(fallback) return function(...)
  local v = viewOf((...))
  if v then return v.Width, v.Height end
  return fallback(...)
end end)
end

-- The constructor makes the wrapper in C++, which checks the handle, then records the wrapper's view.
local cnew = M.new
local function construct(...)
  local object = cnew(...)
  views[object] = cast(ViewPtr, viewAddress(object))
  return object
end
M.new = hide(construct, cnew)
getmetatable(M).__call = construct

-- Every collector of the script classes (the garbage collector's, or one a script calls by hand through any
-- class's metatable, on any object) forgets the view of what it frees, so that a freed wrapper has no view.
for _, meta in ipairs(classMetatables) do
  local collect = meta.__gc
  meta.__gc = hide(function(...)
    local object = ...
    if type(object) == "userdata" then views[object] = nil end
    return collect(...)
  end, collect)
end

-- The debug library sees each function of this chunk as its twin.
local debug = debug
local getinfo = debug.getinfo

-- True when the frame at the caller's level (level 1 is the function that called the debug function) runs a
-- function of this chunk, or a C function such a frame called (the ffi's indexing of a pointer, whose
-- arguments are the pointer). Called from the wrappers below: the caller's level 1 is level 3 here.
local function hiddenFrame(a, b)
  local info, caller
  if type(a) == "thread" then
    local level = tonumber(b)
    if not level then return false end
    info, caller = getinfo(a, level, "fS"), getinfo(a, level + 1, "f")
  else
    local level = tonumber(a)
    if not level then return false end
    info, caller = getinfo(level + 2, "fS"), getinfo(level + 3, "f")
  end
  if info == nil then return false end
  if twins[info.func] ~= nil or guards[info.func] then return true end
  return info.what == "C" and caller ~= nil and (twins[caller.func] ~= nil or guards[caller.func] ~= nil)
end

-- What the debug library shows in place of f.
local function shown(f)
  return shownAs[f] or twins[f] or f
end

local function guardFrames(name)
  local original = debug[name]
  debug[name] = hide(function(...)
    if hiddenFrame(...) then return nil end
    return original(...)
  end, original)
end

-- A guard's twin for the upvalue functions is any C function: it has none to show.
local function twin(f)
  return twins[f] or (guards[f] and type) or f
end

-- Arguments are passed on as they came (their count included) unless one of them must be replaced.
local function guardFunction(name)
  local original = debug[name]
  if original == nil then return end
  debug[name] = hide(function(...)
    local f = ...
    if twins[f] or guards[f] then return original(twin(f), select(2, ...)) end
    return original(...)
  end, original)
end

-- Upvalues of C functions are the libraries' and the runner's own (the function a guard below stands for, the
-- coroutine behind a function of coroutine.wrap): LuaJIT would show them, PUC Lua never does.
local function guardUpvalues(name)
  local original = debug[name]
  debug[name] = hide(function(...)
    local f = ...
    if twins[f] or guards[f] then return end
    if type(f) == "function" and getinfo(f, "S").what == "C" then return end
    return original(...)
  end, original)
end

-- getinfo at a level counts from its caller, one level below this wrapper's; a thread's levels are its own. A
-- function of the chunk, in a frame or asked about, is shown as its twin.
local function guardInfo()
  local original = getinfo
  debug.getinfo = hide(function(...)
    local a = ...
    local info
    if type(a) == "thread" or type(a) == "function" then
      info = original(...)
    elseif tonumber(a) then
      info = original(tonumber(a) + 1, select(2, ...))
    else
      return original(...)
    end
    if type(info) == "table" and info.func ~= nil then info.func = shown(info.func) end
    return info
  end, original)
end

-- A frame's temporaries run up to the stack's top, where slots of calls that have returned keep their values: a
-- hook in the script's frame would find the pointers the methods used there. So getlocal shows no pointer (no
-- script has one of its own: the ffi module is the chunk's). A call that would raise (a level past the stack,
-- an argument of the wrong type) is left to the library by a tail call, so that its text names the script's
-- call; the others are made from here, one level deeper.
local function visible(name, value, ...)
  if type(value) == "cdata" then return nil end
  return name, shown(value), ...
end

local function guardLocals()
  local getlocal = debug.getlocal
  debug.getlocal = hide(function(...)
    if hiddenFrame(...) then return nil end
    local a, b, c = ...
    if type(a) == "thread" then
      local level, index = tonumber(b), tonumber(c)
      if select("#", ...) == 3 and level and index and getinfo(a, level, "f") then
        return visible(getlocal(a, level, index))
      end
    else
      local level, index = tonumber(a), tonumber(b)
      if select("#", ...) == 2 and level and level >= 1 and index and getinfo(level + 1, "f") then
        return visible(getlocal(level + 1, index))
      end
    end
    return getlocal(...)
  end, getlocal)
end

hide(hiddenFrame) hide(shown) hide(guardFrames) hide(twin) hide(guardFunction) hide(guardUpvalues) hide(guardInfo)
hide(visible) hide(guardLocals)
guardFrames("getlocal")
guardFrames("setlocal")
guardLocals()
guardUpvalues("getupvalue")
guardUpvalues("setupvalue")
guardFunction("upvalueid")
local upvaluejoin = debug.upvaluejoin
if upvaluejoin then
  debug.upvaluejoin = hide(function(...)
    local f1, n1, f2 = ...
    if twins[f1] or twins[f2] or guards[f1] or guards[f2] then
      return upvaluejoin(twin(f1), n1, twin(f2), select(4, ...))
    end
    return upvaluejoin(...)
  end, upvaluejoin)
end
guardInfo()

-- Raises the C stack overflow at the script's innermost line: the first frame from the guard's caller on that
-- runs no function of this chunk and is at a line. Where the script's frames were all tail calls, none is left:
-- the text then names no place.
local chunkSource = getinfo(1, "S").source
local function overflow()
  for level = 3, math.huge do
    local info = getinfo(level, "Sl")
    if info == nil then break end
    if info.currentline > 0 and info.source ~= chunkSource then
      error(info.short_src .. ":" .. info.currentline .. ": C stack overflow", 0)
    end
  end
  error("C stack overflow", 0)
end

-- Records g as the guard of original (if any).
local function guarded(g, original)
  guards[g] = true
  if original then shownAs[original] = g end
  return g
end

-- The library function f behind a guard. The tail call leaves no frame of the guard behind, so f's own error
-- texts name the script's call and line as before.
local function guard(f)
  return guarded(function(...)
    if cstackExhausted() then overflow() end
    return f(...)
  end, f)
end

local function guardEach(library, names)
  if type(library) ~= "table" then return end
  for _, name in ipairs(names) do
    if type(library[name]) == "function" then library[name] = guard(library[name]) end
  end
end

hide(overflow) hide(guarded) hide(guard) hide(guardEach)
local globals = getfenv(1)
guardEach(globals, {"print", "load", "loadstring", "dofile", "collectgarbage"})
guardEach(string, {"gsub", "format"})
guardEach(table, {"sort", "foreach", "foreachi"})
guardEach(os, {"time"})

-- A coroutine resumed inside another takes next to no C stack under LuaJIT (but a stack of its own, in
-- memory): each is resumed through a C frame charged with about the stack a library function's round takes,
-- so that nesting them meets the bound after a hundred or so, about where PUC Lua's count ends them.
-- coroutine.wrap's functions resume the same way: its own functions are made over coroutine.create and resume,
-- with the texts they raise (an error in the coroutine, its end) as the library words them, at the caller's line.
local resume, create = coroutine.resume, coroutine.create
if resume then
  coroutine.resume = guarded(function(...)
    if type((...)) ~= "thread" then return resume(...) end
    if cstackExhausted() then overflow() end
    return callCharged(resume, ...)
  end, resume)
end
local wrap = coroutine.wrap
local function wrapped(ok, ...)
  if ok then return ... end
  local e = ...
  error(e, type(e) == "string" and 2 or 0)
end
if wrap and resume and create then
  coroutine.wrap = guarded(function(...)
    if type((...)) ~= "function" then return wrap(...) end
    local co = create((...))
    return guarded(function(...)
      if cstackExhausted() then overflow() end
      return wrapped(callCharged(resume, co, ...))
    end)
  end, wrap)
end
hide(wrapped)
-- tostring hands an object's __tostring on by a tail call: a __tostring that asks tostring of the same object
-- would run on for ever, taking no stack at all. Its guard calls it from C, so that each round takes C stack
-- and meets the bound. (Called without a value it raises its own error, which names the script's call.) A value
-- without a metatable has no __tostring to call: it goes straight on, where the compiler can follow it.
local tostr = globals.tostring
if tostr then
  globals.tostring = guarded(function(...)
    if select("#", ...) == 0 or getmetatable((...)) == nil then return tostr(...) end
    if cstackExhausted() then overflow() end
    return callThrough(tostr, ...)
  end, tostr)
end
)lua";

// RGB2HSV of the pixel at At, packed: hue << 16 | saturation << 8 | value.
int32_t ReadHSVAt(const uint8_t* At)
{
    // ReadHSV leaves these untouched when At is null, so the packed result is then 0. The chunk
    // tests its pointer before it calls hsvAt, so it does not depend on that.
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t value = 0;
    TLuaImage::ReadHSV(At, hue, saturation, value);
    // Each field must fit its place, saturation and value within 0 to 255, or it would spill into
    // the next one up. Hue 200, saturation 100 and value 50 pack to 13132850; hsvAt gets 200 back
    // by shifting right 16, 100 by shifting right 8 and masking with 255, and 50 by the mask
    // alone.
    return hue << 16 | saturation << 8 | value;
}

// Reached from putHSV through a function pointer the chunk casts from a bare address. Nothing
// checks that cast against this signature, so a change to the parameters or their order here must
// be made in the chunk's cast as well; the same holds for ReadHSVAt.
void WriteHSVAt(uint8_t* At, int32_t Hue, int32_t Saturation, int32_t Value)
{
    // The result can be dropped: WriteHSV gives false for a null address only, and the chunk's
    // writers hand a null cursor or an outside point to the C++ method before they get here.
    TLuaImage::WriteHSV(At, Hue, Saturation, Value);
}

// The view behind a wrapper the constructor has just made, as light user data.
int ViewOf(lua_State* L)
{
    // construct passes the object that the C++ constructor has just returned, as the only
    // argument, so it is looked for at index 1.
    auto* wrapper = static_cast<TLuaImageWrap*>(qm::LuaObjectWrapper(L, 1, TLuaImageWrap::kClassName));
    if (wrapper == nullptr)
        return qm::RaiseLuaText(L, "TLuaImageWrap expected");
    // The address points into the TLuaImage itself, so the methods see at once what
    // DeriveAddresses changes after an effect, and no new lookup is needed. It does not keep the
    // wrapper alive: the entry in views has to go before the image is freed, which is why the
    // chunk's __gc wrappers clear it before they call the real collector.
    lua_pushlightuserdata(L, &wrapper->Image->GetView());
    return 1;
}

// Calls its first argument with the others and returns what it returns: from C, so that each call through it
// takes C stack. A frame shows the function to a script, which could call it directly: a little past the run's
// bound (upvalue 1; the guards that call it meet the bound first) it raises instead.
int CallThrough(lua_State* L)
{
    // 32768 bytes of leeway. A guard tests the bound itself and then calls on, so one that passed
    // just short of it arrives here with more stack in use, 4096 bytes of it from CallCharged
    // alone. Without the leeway such a call would be refused here, although its guard had let it
    // through.
    constexpr size_t kBeyond = size_t{32} << 10;
    // Both CallThrough and CallCharged rely on this upvalue being the bound's address; the
    // closures are made with it in InstallLuaJitChunk, and pushing either function without it
    // would leave a null pointer here.
    const auto* bound = static_cast<const qm::TLuaStackBound*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (bound->Exhausted(kBeyond))
        return luaL_error(L, "%s", qm::kCStackOverflowText);
    // The function to call lies at index 1 with its arguments above it, so the argument count is
    // one less than the top: callCharged(resume, co, 5) has three values on the stack and passes
    // two. The call is unprotected, so an error in the called function passes through this frame
    // to the script as if it had been called directly.
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    // lua_call has removed the function and its arguments, which were all the stack held, so what
    // is left is the results and the top is their count.
    return lua_gettop(L);
}

// CallThrough with a frame charged with kCharge bytes of stack.
int CallCharged(lua_State* L)
{
    constexpr size_t kCharge = 4096;
    // volatile keeps the compiler from dropping the accesses below, and with them the array as
    // unused. Writing to both ends touches the whole span; without the array a coroutine resumed
    // inside another would use so little C stack that nesting would hardly come nearer to the
    // bound.
    volatile char charge[kCharge];
    charge[0] = 0;
    charge[kCharge - 1] = charge[0];
    // An ordinary C++ call, not one through Lua: CallThrough works on the same Lua frame, so it
    // finds the arguments and upvalue 1 of the CallCharged closure. That is why both closures must
    // carry the same upvalue.
    return CallThrough(L);
}

// Opens a library and leaves its table on the stack, with no trace of it where a script could find it: no
// global and no entry among the loaded modules. Extra names are entries the library adds besides its own.
void OpenPrivately(lua_State* L, lua_CFunction Open, const char* Name, const char* Extra1 = nullptr,
                   const char* Extra2 = nullptr)
{
    // Calls the opener with the module's name as its argument, the way require does, and keeps one
    // result, the library's table. That table stays on the stack to the end of this function, so
    // each call of OpenPrivately leaves the stack exactly one value higher.
    lua_pushcfunction(L, Open);
    lua_pushstring(L, Name);
    lua_call(L, 1, 1);
    // An opener may register its library as a global under its name. Setting nil does no harm
    // where it did not, and lua_setfield takes the nil off again, so the library's table is back
    // on top.
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, Name);
    // This registry entry is the table scripts know as package.loaded; a library left in it could
    // be had by a plain require.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (lua_istable(L, -1))
        for (const char* entry : {Name, Extra1, Extra2})
            if (entry != nullptr) {
                // With the nil pushed, the loaded table is at -2. A name that was never entered is
                // simply set to nil again.
                lua_pushnil(L);
                lua_setfield(L, -2, entry);
            }
    // Takes off the loaded table, or whatever stood in its place, and leaves the library's table
    // on top for the caller.
    lua_pop(L, 1);
}

} // namespace

// Runs the chunk once in a state whose classes are already registered: the global class table and
// both metatables are fetched below, and the chunk also needs the debug library open. Loading,
// opening and running raise Lua errors that nothing here catches, so the caller has to be inside a
// protected call. The stack ends at the height it began.
void InstallLuaJitChunk(lua_State* L, const qm::TLuaStackBound& StackBound, bool Compiled)
{
    // The size leaves out the zero that ends the literal, which is no part of the Lua source. On
    // failure the message is on top of the stack, where lua_error takes it from. On success the
    // compiled chunk stays there, beneath the arguments pushed from here on.
    if (luaL_loadbuffer(L, kChunk, sizeof(kChunk) - 1, qm::kRunnerChunkName) != 0)
        lua_error(L);
    // The three modules are opened in the order the chunk names them: ffi, bit, jit. Swapping two
    // of these calls would give the chunk the wrong table under a name.
    OpenPrivately(L, luaopen_ffi, LUA_FFILIBNAME);
    OpenPrivately(L, luaopen_bit, LUA_BITLIBNAME);
    // Opening the jit library is what switches the compiler on.
    OpenPrivately(L, luaopen_jit, LUA_JITLIBNAME, "jit.util", "jit.opt");
    // The chunk's first four arguments go below the three modules.
    lua_pushboolean(L, Compiled ? 1 : 0);
    // Position -4 is where ffi lies once one value is on top of the three modules, so the value
    // slides in right below them and above those inserted before. From chunk, ffi, bit, jit, flag
    // this makes chunk, flag, ffi, bit, jit. Each later insert does the same, which keeps the
    // leading arguments in the order they are pushed.
    lua_insert(L, -4);
    qm::PushStackBoundCheck(L, StackBound);
    lua_insert(L, -4);
    // The order matters: the chunk names callThrough before callCharged.
    for (const lua_CFunction call : {CallThrough, CallCharged}) {
        // The closures hold the bound's address, not a copy, so StackBound must stay in place for
        // as long as the state can run a script. The const is cast away only because light user
        // data takes a plain void pointer; CallThrough reads it back as const.
        lua_pushlightuserdata(L, const_cast<qm::TLuaStackBound*>(&StackBound));
        lua_pushcclosure(L, call, 1);
        lua_insert(L, -4);
    }
    // The class table becomes M in the chunk, which takes the C++ methods out of it as fallbacks
    // and puts its own in their place. Since the table itself is changed, everything that looks
    // methods up in it gets the new ones.
    lua_getfield(L, LUA_GLOBALSINDEX, TLuaImageWrap::kClassName);
    lua_pushcfunction(L, ViewOf);
    // Handed over as bare addresses, not as Lua functions, so that a compiled trace can call them
    // directly through the FFI. Neither takes a lua_State, so such a call leaves the Lua stack
    // alone.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(&ReadHSVAt));
    lua_pushlightuserdata(L, reinterpret_cast<void*>(&WriteHSVAt));
    // The metatables come last because the chunk collects everything from its twelfth argument on;
    // a further class is added by naming it here and raising the count below. Both classes are
    // needed, as a script could call the collector of either on a picture wrapper. A class not yet
    // registered would push nil, at which the chunk's ipairs stops, leaving the collectors from
    // there on unwrapped.
    for (const char* name : {TLuaImageWrap::kClassName, TLuaProcessWrap::kClassName})
        luaL_getmetatable(L, name);
    // Thirteen arguments: the flag, the bound check and the two callers make four, the modules
    // three, the class table, ViewOf and the two HSV addresses four, and the metatables two. The
    // chunk returns nothing; its functions live on in the class table, the metatables and the
    // library tables it has changed.
    lua_call(L, 13, 0);
}

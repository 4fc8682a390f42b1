// Per-pixel scripts over a 12-megapixel picture (scan inversion, HSV round trip by coordinates, luminance to
// grey), each beside the same loop written in C++ over the same rows (the floor a script can reach) and the same
// loop calling an empty C method of a script class (the floor of the C interface). Built once per Lua library
// (bench_script_luajit, bench_script_puc); the target bench_script runs both. Items per second are pixels per
// second.
#include "script/lua_arguments.h"
#include "script/lua_class.h"
#include "script/lua_image.h"
#include "script/lua_scripter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// A picture in one memory block, filled with a pattern.
std::unique_ptr<TCVBitmap> MakePicture()
{
    auto bitmap = std::make_unique<TCVBitmap>();
    bitmap->SetMinFileSize(INT64_MAX);
    if (!bitmap->Allocate(kWidth, kHeight, cv24RGB))
        throw std::runtime_error("no memory for the bench picture");
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = bitmap->GetScanLine(y);
        for (int64_t i = 0; i < 3 * int64_t{kWidth}; ++i)
            row[i] = static_cast<uint8_t>(i * 7 + y);
    }
    return bitmap;
}

void RunScript(benchmark::State& state, const char* script)
{
    TCVBitmap input(1, 1, cv24RGB);
    const std::unique_ptr<TCVBitmap> picture = MakePicture();
    TLuaScripter scripter;
    for (auto _ : state)
        if (scripter.Run(input, *picture, {}, script)) {
            state.SkipWithError(scripter.ErrorText.c_str());
            break;
        }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

constexpr const char* kInvert = R"(
    local img = TLuaImageWrap(outputImage)
    img:ResetScan()
    repeat
      local b, g, r = img:GetScanBGR()
      img:SetScanBGR(255 - b, 255 - g, 255 - r)
    until img:ScanNext())";

constexpr const char* kHsvRoundTrip = R"(
    local img = TLuaImageWrap(outputImage)
    local w, h = img:GetImageSize()
    for y = 0, h - 1 do
      for x = 0, w - 1 do
        local hue, s, v = img:GetImageHSV(x, y)
        img:SetImageHSV(x, y, hue, s, v)
      end
    end)";

constexpr const char* kLuminanceToGrey = R"(
    local img = TLuaImageWrap(outputImage)
    img:ResetScan()
    repeat
      local l = img:GetScanLuminance() * 255
      img:SetScanBGR(l, l, l)
    until img:ScanNext())";

void BM_ScanInvert(benchmark::State& state)
{
    RunScript(state, kInvert);
}

void BM_HsvRoundTrip(benchmark::State& state)
{
    RunScript(state, kHsvRoundTrip);
}

void BM_LuminanceToGrey(benchmark::State& state)
{
    RunScript(state, kLuminanceToGrey);
}

// The same loops in C++ through the picture's own methods, on the same picture.
template <typename Loop>
void RunCpp(benchmark::State& state, Loop&& loop)
{
    const std::unique_ptr<TCVBitmap> picture = MakePicture();
    TLuaImage image(*picture);
    for (auto _ : state) {
        loop(image);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_ScanInvert_Cpp(benchmark::State& state)
{
    RunCpp(state, [](TLuaImage& img) {
        img.ResetScan();
        TRGB pixel;
        do {
            img.GetScanBGR(pixel);
            img.SetScanBGR(TRGB{static_cast<uint8_t>(255 - pixel.b), static_cast<uint8_t>(255 - pixel.g),
                                static_cast<uint8_t>(255 - pixel.r)});
        } while (!img.ScanNext());
    });
}

void BM_HsvRoundTrip_Cpp(benchmark::State& state)
{
    RunCpp(state, [](TLuaImage& img) {
        int32_t w = 0;
        int32_t h = 0;
        img.GetImageSize(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                int32_t hue = 0;
                int32_t s = 0;
                int32_t v = 0;
                img.GetImageHSV(x, y, hue, s, v);
                img.SetImageHSV(x, y, hue, s, v);
            }
    });
}

void BM_LuminanceToGrey_Cpp(benchmark::State& state)
{
    RunCpp(state, [](TLuaImage& img) {
        img.ResetScan();
        do {
            double l = 0;
            img.GetScanLuminance(l);
            // The script's number goes through the methods' conversion: nearest, halves to even, low byte.
            int32_t grey = 0;
            qm::NumberToInt32(l * 255, grey);
            const uint8_t byte = qm::LowByte(grey);
            img.SetScanBGR(TRGB{byte, byte, byte});
        } while (!img.ScanNext());
    });
}

// The floor of the C interface: a script class whose one method does nothing, reached through the same class machinery.
class TEmptyWrap
{
public:
    static constexpr char kClassName[] = "TEmptyWrap";
    static constexpr const char* kHandleError = "TEmptyWrap needs its handle";
    static const TLuaRegEntry<TEmptyWrap> kMethods[];
    explicit TEmptyWrap(lua_State*) {}
    int Empty(lua_State*, TLuaError&) { return 0; }
};

const TLuaRegEntry<TEmptyWrap> TEmptyWrap::kMethods[] = {{"Empty", &TEmptyWrap::Empty}, {"", nullptr}};

// The floor under the floor: a plain C function in the class table, called the same way but without the class
// machinery (no object check, no dispatch).
int RawEmpty(lua_State*)
{
    return 0;
}

int kHandle = 0;

int SetUpFloor(lua_State* L)
{
    lua_pushcfunction(L, luaopen_base);
    lua_pushstring(L, "");
    lua_call(L, 1, 0);
    RegisterLuaClass(L, TEmptyWrap::kMethods);
    lua_getfield(L, LUA_GLOBALSINDEX, TEmptyWrap::kClassName);
    lua_pushcfunction(L, RawEmpty);
    lua_setfield(L, -2, "Raw");
    lua_pop(L, 1);
    qm::RegisterLuaHandle(L, &kHandle, TEmptyWrap::kClassName);
    lua_pushlightuserdata(L, &kHandle);
    lua_setfield(L, LUA_GLOBALSINDEX, "handle");
    return 0;
}

// The same loops as above with every method call replaced by a call of Empty (or Raw) with the same
// arguments.
void RunFloor(benchmark::State& state, bool raw, const char* loop)
{
    std::string script = std::string("local e = TEmptyWrap(handle)\nlocal w, h = ") + std::to_string(kWidth) + ", " +
                         std::to_string(kHeight) + "\n" + loop;
    for (size_t at = 0; raw && (at = script.find("e:Empty", at)) != std::string::npos;)
        script.replace(at, 7, "e:Raw");
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        if (lua_cpcall(L, SetUpFloor, nullptr) != 0 || luaL_loadstring(L, script.c_str()) != 0 ||
            lua_pcall(L, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            qm::ForgetLuaHandles(L);
            lua_close(L);
            break;
        }
        qm::ForgetLuaHandles(L);
        lua_close(L);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_ScanInvert_Floor(benchmark::State& state, bool raw)
{
    RunFloor(state, raw, R"(
        local n = w * h
        e:Empty()
        repeat
          local b, g, r = e:Empty()
          e:Empty(255 - n, 255 - n, 255 - n)
          n = n - 1
        until e:Empty() or n == 0)");
}

void BM_HsvRoundTrip_Floor(benchmark::State& state, bool raw)
{
    RunFloor(state, raw, R"(
        e:Empty()
        for y = 0, h - 1 do
          for x = 0, w - 1 do
            local hue, s, v = e:Empty(x, y)
            e:Empty(x, y, x, y, x)
          end
        end)");
}

void BM_LuminanceToGrey_Floor(benchmark::State& state, bool raw)
{
    RunFloor(state, raw, R"(
        local n = w * h
        e:Empty()
        repeat
          local l = (e:Empty() or 0.5) * 255
          e:Empty(l, l, l)
          n = n - 1
        until e:Empty() or n == 0)");
}

} // namespace

BENCHMARK(BM_ScanInvert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanInvert_Cpp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ScanInvert_Floor, EmptyMethod, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ScanInvert_Floor, RawFunction, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HsvRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HsvRoundTrip_Cpp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_HsvRoundTrip_Floor, EmptyMethod, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_HsvRoundTrip_Floor, RawFunction, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuminanceToGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuminanceToGrey_Cpp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LuminanceToGrey_Floor, EmptyMethod, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LuminanceToGrey_Floor, RawFunction, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// The per-pixel methods inside loops long enough for LuaJIT to compile them (the LuaJIT build runs them as
// compiled Lua over the rows; the PUC build as C methods): conversions, errors, the cursor on small and gapped
// pictures, an effect in the middle of a scan, the three bench scripts, and that no FFI value reaches a script.
#include "script_test_util.h"

#include "core/colour/hsv.h"
#include "script/lua_arguments.h"

#include <cstring>
#include <string>

namespace qm::test {
namespace {

// Enough rounds for every loop below to be compiled, with room for side traces.
constexpr const char* kRounds = "300";

// Each value stored as a byte, and each coordinate read back, in a compiled loop: halves to even, low 8 bits,
// numeric texts, -0 and the ends of the 32-bit range.
TEST_F(ScriptTest, ConversionsHoldInCompiledLoops)
{
    RunOk(std::string(kObjects) + R"(
        local values = {2.5, 3.5, -2.5, 255.5, 0.49, -0.5, -0.0, 256, -1, 2147483647, -2147483648,
                        2147483647.4, -2147483648.5, '7', ' 9 ', 1e-300}
        local bytes = {2, 4, 254, 0, 0, 0, 0, 0, 255, 255, 0, 255, 0, 7, 9, 0}
        local coords = {2.5, 3.5, -0.5, '3', -1, 10, 18, 0.5000001, 8.5}
        local columns = {2, 4, 0, 3, 8, 1, 9, 1, 8}
        for round = 1, )" +
          std::string(kRounds) + R"( do
          img:ResetScan()
          for k = 1, #values do
            img:SetImageBGR(1, 1, values[k], 0, values[k])
            local b, g, r = img:GetImageBGR(1, 1)
            assert(b == bytes[k] and g == 0 and r == bytes[k], 'SetImageBGR ' .. tostring(values[k]) .. ' gave ' .. b)
            img:SetScanBGR(0, values[k], 0)
            assert(select(2, img:GetScanBGR()) == bytes[k], 'SetScanBGR ' .. tostring(values[k]))
            img:SetScanHSV(0, 0, values[k])
            img:SetImageHSV(2, 1, 0, 0, values[k])
            assert(select(3, img:GetScanHSV()) == select(3, img:GetImageHSV(2, 1)))
          end
          for k = 1, #coords do
            assert(inp:GetImageBGR(coords[k], 0) == columns[k], 'column of ' .. tostring(coords[k]))
            assert(inp:GetImageLuminance(coords[k], '1') == inp:GetImageLuminance(columns[k], 1))
          end
        end)");
}

// Refused arguments and points outside give the C++ texts every time, also once the loop is compiled.
TEST_F(ScriptTest, ErrorTextsHoldInCompiledLoops)
{
    const struct
    {
        const char* call;
        const char* text;
    } cases[] = {
        {"img:SetImageBGR(0, 0, 2147483647.5, 0, 0)", "Incorrect argument to SetImageBGR"},
        {"img:SetImageBGR(0, 0, values[k], 0, 0)", "Incorrect argument to SetImageBGR"},
        {"img:SetScanBGR(values[k], 0, 0)", "Incorrect argument to SetScanBGR"},
        {"img:SetScanHSV(0, values[k], 0)", "Incorrect argument to SetScanHSV"},
        {"img:GetImageHSV(values[k], 0)", "Incorrect argument to GetImageHSV"},
        {"img:SetImageHSV(0, 0, 0, 0, values[k])", "Incorrect argument to SetImageHSV"},
        {"img:GetImageLuminance(0, values[k])", "Incorrect argument to GetImageLuminance"},
        {"img:GetImageBGR(0, 0, values[k])", "Wrong number of arguments to GetImageBGR"},
        {"img:SetScanBGR(0, 0, 0, values[k])", "Wrong number of arguments to SetScanBGR"},
        {"img:GetImageBGR(19 + k, 0)", nullptr}, // the text names the point
    };
    for (const auto& c : cases) {
        const std::string expected = c.text ? std::string("'") + c.text + "'"
                                            : "'GetImageBGR: the point (' .. 19 + k .. ', 0) lies outside the picture'";
        RunOk(std::string(kObjects) + "local values = {0/0, 1/0, -1/0, 2^31, -2^31 - 1, 1e300, 'x', {}, true}\n" +
              "for round = 1, " + kRounds + " do for k = 1, #values do\n" + "  local ok, e = pcall(function() " +
              c.call + " end)\n" + "  assert(not ok and e == " + expected + ", tostring(e))\n" + "end end");
    }
    EXPECT_EQ(PixelAt(*FOutput, 0, 0), Pattern(0, 0)) << "no refused call wrote a pixel";
}

// The scan over pictures of one pixel, one row, one column and rows with a gap: every step's place, the
// finished state that stays, the refusals after it, and the wrap that one-pixel sides leave no room for.
TEST_F(ScriptTest, CursorAndWrapOnSmallAndGappedPicturesInCompiledLoops)
{
    const struct
    {
        int32_t width, height;
        TLayout layout;
    } pictures[] = {{1, 1, TLayout::Memory},
                    {1, 7, TLayout::Memory},
                    {7, 1, TLayout::File},
                    {13, 3, TLayout::Align16},
                    {5, 4, TLayout::File}};
    for (const auto& p : pictures) {
        FOutput = MakePicture(p.width, p.height, p.layout);
        const int64_t gap = FOutput->GetRowLen() - 3 * int64_t{p.width};
        for (int32_t row = 0; row < p.height; ++row)
            std::memset(FOutput->GetScanLine(row) + 3 * p.width, 0xA5, static_cast<size_t>(gap));
        RunOk(std::string(kObjects) + R"(
            local w, h = img:GetImageSize()
            for round = 1, )" +
              kRounds + R"( do
              img:ResetScan()
              local n, x, y, finished = 0, 0, 0, false
              repeat
                img:SetScanBGR(x, y, round)
                assert(img:GetImageBGR(x, y) == x)
                n = n + 1
                local f, sx, sy = img:ScanNext()
                x, y = x + 1, y
                if x == w then x, y = 0, y + 1 end
                assert(f == (y == h) and sx == x and sy == y, 'step ' .. n)
                finished = f
              until finished
              assert(n == w * h)
              for again = 1, 3 do
                local f, sx, sy = img:ScanNext()
                assert(f == true and sx == 0 and sy == h, 'stays finished')
              end
              for _, m in ipairs({'GetScanBGR', 'GetScanLuminance', 'GetScanHSV'}) do
                local ok, e = pcall(img[m], img)
                assert(not ok and e == m .. ': the scan has finished; ResetScan starts it again', e)
              end
              assert(not pcall(img.SetScanBGR, img, 1, 2, 3))
              assert(not pcall(img.SetScanHSV, img, 1, 2, 3))
              -- One wrap by w - 1: on a side of one pixel nothing comes back inside.
              assert(pcall(img.GetImageBGR, img, -1, 0) == (w > 1))
              assert(pcall(img.GetImageBGR, img, w, 0) == (w > 1))
              assert(pcall(img.GetImageBGR, img, 0, h) == (h > 1))
            end)");
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x)
                EXPECT_EQ(PixelAt(*FOutput, x, y), (TRGB{uint8_t(x), uint8_t(y), uint8_t(300 % 256)}))
                    << p.width << " x " << p.height << " at " << x << ", " << y;
        for (int32_t row = 0; row < p.height; ++row)
            for (int64_t i = 0; i < gap; ++i)
                EXPECT_EQ(FOutput->GetScanLine(row)[3 * p.width + i], 0xA5) << "gap of row " << row;
    }
}

// A wrapper kept across effects, the cursor in the middle of its scan, over a picture that is input and output
// at once: both wrappers follow the picture, and the scan goes on where it was.
TEST_F(ScriptTest, WrappersKeptAcrossEffectsGoOnWhereTheyWere)
{
    FOutput = MakePicture(31, 7);
    EXPECT_FALSE(FScripter.Run(*FOutput, *FOutput, {}, std::string(kObjects) + R"(
        for round = 1, 3 do
          img:ResetScan()
          inp:ResetScan()
          local n = 0
          repeat
            if n % 50 == 25 then img:procShiftChannel(0, 0, 0, 0) inp:procShiftChannel(0, 0, 0, 0) end
            local b, g, r = inp:GetScanBGR()
            img:SetScanBGR(255 - b, 255 - g, 255 - r)
            n = n + 1
            inp:ScanNext()
          until img:ScanNext()
          assert(n == 31 * 7)
        end)"))
        << FScripter.ErrorText;
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 31; ++x) {
            const TRGB p = Pattern(x, y);
            EXPECT_EQ(PixelAt(*FOutput, x, y), (TRGB{uint8_t(255 - p.b), uint8_t(255 - p.g), uint8_t(255 - p.r)}))
                << x << ", " << y;
        }
}

// The bench scripts over a picture of some size: their results against the same work in C++.
TEST_F(ScriptTest, BenchScriptsGiveTheResultsOfTheSameLoopInCpp)
{
    const auto check = [&](const char* script, auto expected) {
        FOutput = MakePicture(97, 41);
        RunOk(std::string("local img = TLuaImageWrap(outputImage)\n") + script);
        for (int32_t y = 0; y < 41; ++y)
            for (int32_t x = 0; x < 97; ++x)
                ASSERT_EQ(PixelAt(*FOutput, x, y), expected(Pattern(x, y))) << script << " at " << x << ", " << y;
    };
    check(R"(
        img:ResetScan()
        repeat
          local b, g, r = img:GetScanBGR()
          img:SetScanBGR(255 - b, 255 - g, 255 - r)
        until img:ScanNext())",
          [](TRGB p) {
              return TRGB{uint8_t(255 - p.b), uint8_t(255 - p.g), uint8_t(255 - p.r)};
          });
    check(R"(
        local w, h = img:GetImageSize()
        for y = 0, h - 1 do
          for x = 0, w - 1 do
            local hue, s, v = img:GetImageHSV(x, y)
            img:SetImageHSV(x, y, hue, s, v)
          end
        end)",
          [](TRGB p) {
              int32_t h = 0, s = 0, v = 0;
              RGB2HSV(p, h, s, v);
              TRGB back{};
              HSV2RGB(back, h, s, v);
              return back;
          });
    check(R"(
        img:ResetScan()
        repeat
          local l = img:GetScanLuminance() * 255
          img:SetScanBGR(l, l, l)
        until img:ScanNext())",
          [](TRGB p) {
              const double l = (0.11 * p.b + 0.59 * p.g + 0.3 * p.r) * (1.0 / 255) * 255;
              int32_t grey = 0;
              qm::NumberToInt32(l, grey);
              return TRGB{qm::LowByte(grey), qm::LowByte(grey), qm::LowByte(grey)};
          });
}

// No FFI value (type "cdata") and no ffi or jit module is reachable from a script: not through globals, the
// registry, metatables, upvalues of the class's functions, nor the locals a hook sees inside the methods.
TEST_F(ScriptTest, NoFfiValueIsReachableFromAScript)
{
    RunOk(std::string(kObjects) + R"(
        assert(ffi == nil and jit == nil and bit == nil, 'no ffi, jit or bit global')
        local seen, found = {}, {}
        local function visit(v, depth)
          local t = type(v)
          if t == 'cdata' then found[#found + 1] = tostring(v) return end
          if depth == 0 or (t ~= 'table' and t ~= 'function' and t ~= 'userdata') or seen[v] then return end
          seen[v] = true
          if t == 'table' then
            assert(rawget(v, 'cdef') == nil, 'the ffi module')
            for k, x in next, v do visit(k, depth - 1) visit(x, depth - 1) end
          end
          if t == 'function' then
            for i = 1, 20 do
              local name, x = debug.getupvalue(v, i)
              if name == nil then break end
              visit(x, depth - 1)
            end
            visit(debug.getfenv(v), depth - 1)
          end
          visit(debug.getmetatable(v), depth - 1)
        end
        local function hook()
          for level = 2, 4 do
            if not debug.getinfo(level + 1) then break end
            for i = 1, 30 do
              local name, x = debug.getlocal(level, i)
              if name == nil then break end
              visit(x, 2)
            end
            local info = debug.getinfo(level, 'f')
            if info then visit(info.func, 4) end
          end
        end
        for round = 1, 3 do
          debug.sethook(hook, '', 1)
          img:ResetScan()
          img:SetScanBGR(1, 2, 3)
          img:GetScanLuminance()
          img:ScanNext()
          img:SetImageHSV(1, 1, 10, 20, 30)
          img:GetImageBGR(1, 1)
          TLuaImageWrap(inputImage)
          debug.sethook()
        end
        visit(_G, 6)
        visit(debug.getregistry(), 6)
        visit(img, 6)
        visit(getmetatable(TLuaImageWrap), 6)
        if debug.upvaluejoin then
          local x
          local function peek() return x end
          pcall(debug.upvaluejoin, peek, 1, TLuaImageWrap.GetImageBGR, 1)
          pcall(debug.upvaluejoin, peek, 1, getmetatable(TLuaImageWrap).__call, 1)
          visit(peek(), 2)
        end
        assert(#found == 0, 'reached ' .. table.concat(found, ', ')))");
}

// The debug functions wrapped for that still serve the script's own functions and frames as before, and show
// the class's methods as the C methods they stand for.
TEST_F(ScriptTest, DebugFunctionsServeTheScriptAsBefore)
{
    RunOk(std::string(kObjects) + R"(
        local a = 5
        local function f() return a end
        local name, value = debug.getupvalue(f, 1)
        assert(name == 'a' and value == 5)
        assert(debug.setupvalue(f, 1, 6) == 'a' and f() == 6)
        assert(debug.getlocal(1, 1) == 'inp')
        assert(debug.setlocal(1, 4, 7) == 'a' and a == 7)
        local ok, e = pcall(debug.getupvalue)
        assert(not ok and e:find('got no value'), e)
        -- Neither library shows the upvalues of a C function (the method's registration entry).
        assert(select('#', debug.getupvalue(TLuaImageWrap.GetImageBGR, 1)) == 0)
        assert(select('#', debug.getupvalue(string.gsub, 1)) == 0)
        assert(debug.getupvalue(TLuaImageWrap.GetImageBGR, 2) == nil))");
}

} // namespace
} // namespace qm::test

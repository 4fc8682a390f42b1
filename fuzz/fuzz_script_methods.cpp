// Short generated scripts of picture-method calls with hostile arguments: wrong objects, wrong counts, NaN,
// infinities, values past the 32-bit range, halves, numeric and other texts, tables and functions, points far
// outside, the cursor past its end, effects between calls, and loops long enough to be compiled under LuaJIT.
// Built against both Lua libraries. Whatever the script does, the run ends with a result, touches no byte
// outside the pictures (the row gaps, filled with a mark, must keep it) and leaves any error as a text; the
// replays of the seeds in both builds must leave the same pictures.
#include "core/bitmap/bitmap.h"
#include "fuzz_support.h"
#include "script/lua_scripter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The input read one byte at a time; zeros once it is used up.
class TByteReader
{
public:
    TByteReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    uint8_t Next() { return FAt < FSize ? FData[FAt++] : 0; }
    bool AtEnd() const { return FAt >= FSize; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
};

constexpr const char* kReceivers[] = {"img", "inp", "proc", "inputImage", "{}", "TLuaImageWrap", "nil", "gone"};

// Each method with the number of arguments it takes (the unchecked ones take none).
constexpr struct
{
    const char* Name;
    int Count;
} kMethods[] = {
    {"GetImageBGR", 2},  {"SetImageBGR", 5},      {"GetImageLuminance", 2}, {"GetImageHSV", 2},
    {"SetImageHSV", 5},  {"ResetScan", 0},        {"ScanNext", 0},          {"GetScanBGR", 0},
    {"SetScanBGR", 3},   {"GetScanLuminance", 0}, {"GetScanHSV", 0},        {"SetScanHSV", 3},
    {"GetImageSize", 0}, {"procAdjustTint", 1},   {"procShiftChannel", 4},  {"ShowProgress", 2},
};

constexpr const char* kSpecialValues[] = {
    "0/0",   "1/0",   "-1/0", "2^31",  "-2^31 - 1", "2^31 - 1", "-2^31",      "2^53",  "1e300",  "-0.0",
    "0.5",   "2.5",   "-2.5", "255.5", "256",       "-1",       "'12'",       "' 7 '", "'0x10'", "'abc'",
    "''",    "nil",   "true", "{}",    "img",       "print",    "inputImage", "w",     "h",      "-w",
    "w - 1", "h + 1", "i",    "i - 1", "i * 7.5",   "-i",       "2 * w - 1",  "i % w", "i % h",  "1 - w",
};

std::string Argument(TByteReader& In)
{
    const uint8_t kind = In.Next();
    if (kind < 128) {
        // A small integer around the picture's size, where the wrap and its limits lie.
        return std::to_string(static_cast<int>(In.Next() % 26) - 8);
    }
    return kSpecialValues[kind % std::size(kSpecialValues)];
}

// One call of a class's method through pcall, so that the script goes on after a refusal; what it gives goes
// into the script's digest of results (error texts only by being texts: the library's own texts carry a
// chunk name that the two libraries shorten differently).
std::string Call(TByteReader& In)
{
    const uint8_t pick = In.Next();
    const char* receiver = kReceivers[pick < 160 ? 0 : pick % std::size(kReceivers)];
    const auto& method = kMethods[In.Next() % std::size(kMethods)];
    const char* klass = std::strcmp(method.Name, "ShowProgress") == 0 ? "TLuaProcessWrap" : "TLuaImageWrap";
    const uint8_t count = In.Next();
    std::string call = std::string("note(pcall(") + klass + "." + method.Name + ", " + receiver;
    for (int i = count < 180 ? method.Count : count % 9; i > 0; --i)
        call += ", " + Argument(In);
    return call + "))\n";
}

std::string MakeScript(TByteReader& In)
{
    std::string script = "local inp = TLuaImageWrap(inputImage)\n"
                         "local img = TLuaImageWrap(outputImage)\n"
                         "local proc = TLuaProcessWrap(procObj)\n"
                         "local gone = TLuaImageWrap(outputImage)\n"
                         "debug.getmetatable(gone).__gc(gone)\n"
                         "local w, h = img:GetImageSize()\n"
                         "local i = 0\n"
                         "local digest = 0\n"
                         "local function note(ok, ...)\n"
                         "  local text = tostring(ok) .. select('#', ...)\n"
                         "  if not ok then text = text .. type(...) end\n"
                         "  for k = 1, ok and select('#', ...) or 0 do\n"
                         "    text = text .. ' ' .. tostring((select(k, ...)))\n"
                         "  end\n"
                         "  for k = 1, #text do digest = (digest * 31 + text:byte(k)) % 4294967296 end\n"
                         "end\n";
    for (int statements = 0; statements < 24 && !In.AtEnd(); ++statements) {
        const uint8_t shape = In.Next();
        if (shape < 64) {
            // A loop long enough to be compiled, over a few calls.
            script += "for i = 1, " + std::to_string(60 + In.Next() % 200) + " do\n";
            for (int calls = 1 + In.Next() % 3; calls > 0; --calls)
                script += Call(In);
            script += "end\n";
        } else if (shape < 80) {
            script += "repeat local ok = pcall(img.SetScanBGR, img, i, i, i) i = i + 1 until img:ScanNext()\n";
        } else {
            script += Call(In);
        }
    }
    // The digest lands in the output picture, where the two builds' logs compare it.
    return script + "img:SetImageBGR(0, 0, digest % 256, math.floor(digest / 256) % 256, math.floor(digest / 65536))\n";
}

constexpr uint8_t kGapMark = 0xA5;

// A picture of Width x Height whose rows, aligned to 16 bits, leave a gap at their ends that holds the mark.
TCVBitmap* MakePicture(TCVBitmap& Bitmap, int32_t Width, int32_t Height, bool Gapped)
{
    Bitmap.SetMinFileSize(INT64_MAX);
    qm::fuzz::Require(Bitmap.Allocate(Width, Height, cv24RGB));
    if (Gapped)
        Bitmap.SetBitAlignment(16);
    for (int32_t row = 0; row < Height; ++row) {
        uint8_t* bytes = Bitmap.GetScanLine(row);
        for (int64_t i = 0; i < Bitmap.GetRowLen(); ++i)
            bytes[i] = i < 3 * int64_t{Width} ? static_cast<uint8_t>(i * 13 + row) : kGapMark;
    }
    return &Bitmap;
}

bool GapsKeepTheirMark(TCVBitmap& Bitmap)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.IsEmpty())
        return true;
    for (int32_t row = 0; row < Bitmap.GetHeight(); ++row) {
        const uint8_t* bytes = Bitmap.GetScanLine(row);
        for (int64_t i = 3 * int64_t{Bitmap.GetWidth()}; i < Bitmap.GetRowLen(); ++i)
            if (bytes[i] != kGapMark)
                return false;
    }
    return true;
}

// FNV-1a over the pixel bytes of every row.
uint64_t PixelDigest(TCVBitmap& Bitmap)
{
    uint64_t digest = 14695981039346656037ull;
    for (int32_t row = 0; row < Bitmap.GetHeight(); ++row) {
        const uint8_t* bytes = Bitmap.GetScanLine(row);
        for (int64_t i = 0; i < 3 * int64_t{Bitmap.GetWidth()}; ++i)
            digest = (digest ^ bytes[i]) * 1099511628211ull;
    }
    return digest;
}

// When QM_SCRIPT_OUTPUT_LOG names a file, each run appends digests of both pictures: the replays of the seeds in
// the LuaJIT and the PUC Lua build write a log each, and a test compares them line by line.
void LogOutputs(TCVBitmap& Input, TCVBitmap& Output)
{
    static const char* const path = std::getenv("QM_SCRIPT_OUTPUT_LOG");
    if (path == nullptr || *path == '\0')
        return;
    static FILE* const log = std::fopen(path, "w");
    if (log == nullptr)
        return;
    std::fprintf(log, "%016llx %016llx\n", static_cast<unsigned long long>(PixelDigest(Input)),
                 static_cast<unsigned long long>(PixelDigest(Output)));
    std::fflush(log);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 4096)
        return 0;
    TByteReader in(Data, Size);
    const uint8_t shape = in.Next();
    const int32_t width = 1 + shape % 9;
    const int32_t height = 1 + (shape / 9) % 7;
    const bool gapped = (in.Next() & 1) != 0;
    TCVBitmap input;
    TCVBitmap output;
    MakePicture(input, width, height, gapped);
    MakePicture(output, width, height, gapped);
    const std::string script = MakeScript(in);
    TLuaScripter scripter;
    // Every call is in a pcall: the run itself ends well.
    if (scripter.Run(input, output, {}, script)) {
        std::fprintf(stderr, "%s\n%s\n", scripter.ErrorText.c_str(), script.c_str());
        std::abort();
    }
    qm::fuzz::Require(GapsKeepTheirMark(input) && GapsKeepTheirMark(output));
    LogOutputs(input, output);
    return 0;
}

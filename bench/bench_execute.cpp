// The main window's "Execute" of the scan inversion script over a 24-megapixel picture, from the click to the
// console's "Finished.": the copy of the input, the undo entry, the run under LuaJIT and the view's update.
#include "app/main_window.h"
#include "qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

constexpr const char* kInvert = R"(local src = TLuaImageWrap(inputImage)
local dst = TLuaImageWrap(outputImage)
src:ResetScan()
dst:ResetScan()
repeat
  local b, g, r = src:GetScanBGR()
  dst:SetScanBGR(255 - b, 255 - g, 255 - r)
  src:ScanNext()
until dst:ScanNext()
)";

std::string LastConsoleLine(TForm1& Form)
{
    TMemoLines& console = *Form.memoLuaConsole->GetLines();
    return console.GetCount() > 0 ? console.GetStrings(console.GetCount() - 1) : std::string();
}

void BM_ExecuteInversion(benchmark::State& state)
{
    TForm1* form = TComponent::Create<TForm1>(nullptr);
    form->Show();
    TCVBitmap& picture = *form->cvnView->GetCVBitmap();
    picture.SetMinFileSize(INT64_MAX);
    if (!picture.Allocate(kWidth, kHeight, cv24RGB)) {
        state.SkipWithError("no memory for the picture");
        form->Free();
        return;
    }
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = picture.GetScanLine(y);
        for (int64_t i = 0; i < 3 * int64_t{kWidth}; ++i)
            row[i] = static_cast<uint8_t>(i * 7 + y);
    }
    form->cvnView->Update();
    form->memoLua->SetText(kInvert);
    for (auto _ : state) {
        form->Button2->Click();
        if (LastConsoleLine(*form) != "Finished.") {
            state.SkipWithError(("the run did not finish: " + LastConsoleLine(*form)).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
    form->Free();
}

BENCHMARK(BM_ExecuteInversion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {});
}

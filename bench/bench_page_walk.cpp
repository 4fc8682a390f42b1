// The time a multi-page load takes per honest page, as the file grows from 100 to 10,000 pages: TIFF (8 x 8 grey
// pages, each its own strip), DCX (8 x 8 PCX pages; the format holds at most 1023), ICO (8 x 8 32-bit entries),
// DICOM (8 x 8 native frames) and GIF (1 x 1 frames), each written here from the format's public layout. Three
// ways in: the thumbnail view's load of every page, the single loader's read of the last page (for GIF the last
// frame composed over the ones before it), and the frames view reading every frame as it is shown. Wall-clock
// times, pages as the items. Goal: the time per page flat, within 1.5 times from the smallest file to the largest
// (a load that read the file again for every page would grow with the count).
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/component.h"
#include "qt_bench_main.h"
#include "view/thumbnails/thumbnail_view.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

void Put16(TBytes& Out, uint32_t Value)
{
    Out.push_back(static_cast<uint8_t>(Value));
    Out.push_back(static_cast<uint8_t>(Value >> 8));
}

void Put32(TBytes& Out, uint32_t Value)
{
    Put16(Out, Value & 0xFFFF);
    Put16(Out, Value >> 16);
}

void Patch32(TBytes& Out, size_t At, uint32_t Value)
{
    for (int32_t i = 0; i < 4; ++i)
        Out[At + static_cast<size_t>(i)] = static_cast<uint8_t>(Value >> (8 * i));
}

// Little-endian, 8-bit grey (min-is-black), one raw strip each, the directories chained in file order.
TBytes Tiff(int32_t Pages)
{
    TBytes out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    std::vector<uint32_t> strips;
    for (int32_t n = 0; n < Pages; ++n) {
        strips.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), 64, static_cast<uint8_t>(n));
    }
    Patch32(out, 4, static_cast<uint32_t>(out.size()));
    for (int32_t n = 0; n < Pages; ++n) {
        const uint32_t entries[][3] = {{256, 4, 8}, {257, 4, 8}, {258, 3, 8},
                                       {259, 3, 1}, {262, 3, 1}, {273, 4, strips[static_cast<size_t>(n)]},
                                       {278, 4, 8}, {279, 4, 64}};
        Put16(out, 8);
        for (const auto& e : entries) {
            Put16(out, e[0]);
            Put16(out, e[1]);
            Put32(out, 1);
            Put32(out, e[2]);
        }
        Put32(out, n + 1 < Pages ? static_cast<uint32_t>(out.size() + 4) : 0);
    }
    return out;
}

// PCX version 5, 8 bits in one plane, every row one run, the grey palette after the 0x0C marker.
TBytes Pcx(uint8_t Value)
{
    TBytes out = {10, 5, 1, 8};
    for (uint32_t v : {0u, 0u, 7u, 7u, 72u, 72u})
        Put16(out, v);
    out.resize(out.size() + 48);
    out.insert(out.end(), {0, 1});
    Put16(out, 8);
    Put16(out, 1);
    out.resize(128);
    for (int32_t y = 0; y < 8; ++y)
        out.insert(out.end(), {0xC8, Value});
    out.push_back(0x0C);
    for (int32_t i = 0; i < 256; ++i)
        out.insert(out.end(), 3, static_cast<uint8_t>(i));
    return out;
}

TBytes Dcx(int32_t Pages)
{
    TBytes out;
    Put32(out, 987654321);
    const size_t table = out.size();
    out.resize(out.size() + 4 * (static_cast<size_t>(Pages) + 1));
    for (int32_t n = 0; n < Pages; ++n) {
        Patch32(out, table + 4 * static_cast<size_t>(n), static_cast<uint32_t>(out.size()));
        const TBytes page = Pcx(static_cast<uint8_t>(n));
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

// Entries of 8 x 8 at 32 bits: the information header, the pixels and the mask rows.
TBytes Ico(int32_t Entries)
{
    constexpr uint32_t kEntryBytes = 40 + 8 * 8 * 4 + 8 * 4;
    TBytes out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(Entries));
    const uint32_t first = 6 + 16 * static_cast<uint32_t>(Entries);
    for (int32_t n = 0; n < Entries; ++n) {
        out.insert(out.end(), {8, 8, 0, 0});
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, kEntryBytes);
        Put32(out, first + kEntryBytes * static_cast<uint32_t>(n));
    }
    for (int32_t n = 0; n < Entries; ++n) {
        for (uint32_t v : {40u, 8u, 16u})
            Put32(out, v);
        Put16(out, 1);
        Put16(out, 32);
        out.resize(out.size() + 24);
        for (int32_t i = 0; i < 64; ++i)
            out.insert(out.end(), {static_cast<uint8_t>(n), 0x40, 0x80, 0xFF});
        out.resize(out.size() + 32);
    }
    return out;
}

// Explicit little endian, 8-bit MONOCHROME2 frames of 8 x 8 after one another in the pixel data.
TBytes Dicom(int32_t Frames)
{
    // The preamble and the mark set in place: GCC 12 warns falsely of a copy out of bounds when they are appended.
    TBytes out(132, 0);
    out[128] = 'D';
    out[129] = 'I';
    out[130] = 'C';
    out[131] = 'M';
    const auto element = [&](uint16_t Group, uint16_t Number, const char* VR, const std::string& Value) {
        Put16(out, Group);
        Put16(out, Number);
        out.insert(out.end(), {static_cast<uint8_t>(VR[0]), static_cast<uint8_t>(VR[1])});
        Put16(out, static_cast<uint32_t>(Value.size()));
        out.insert(out.end(), Value.begin(), Value.end());
    };
    const auto number = [](uint16_t V) { return std::string{static_cast<char>(V & 0xFF), static_cast<char>(V >> 8)}; };
    std::string syntax = "1.2.840.10008.1.2.1";
    syntax.push_back('\0');
    element(2, 0x10, "UI", syntax);
    std::string frames = std::to_string(Frames);
    if (frames.size() % 2 != 0)
        frames.push_back(' ');
    element(0x28, 0x02, "US", number(1));
    element(0x28, 0x04, "CS", "MONOCHROME2 ");
    element(0x28, 0x08, "IS", frames);
    element(0x28, 0x10, "US", number(8));
    element(0x28, 0x11, "US", number(8));
    element(0x28, 0x100, "US", number(8));
    element(0x28, 0x101, "US", number(8));
    element(0x28, 0x102, "US", number(7));
    element(0x28, 0x103, "US", number(0));
    Put16(out, 0x7FE0);
    Put16(out, 0x10);
    out.insert(out.end(), {'O', 'B', 0, 0});
    Put32(out, 64 * static_cast<uint32_t>(Frames));
    for (int32_t n = 0; n < Frames; ++n)
        for (int32_t i = 0; i < 64; ++i)
            out.push_back(static_cast<uint8_t>(n * 7 + i));
    return out;
}

// 1 x 1 frames on a 1 x 1 screen, each with its control block and one pixel coded clear, index, end.
TBytes Gif(int32_t Frames)
{
    TBytes out = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    for (int32_t n = 0; n < Frames; ++n)
        out.insert(out.end(), {0x21, 0xF9, 4, 0, 10, 0, 0,
                               0,    0x2C, 0, 0, 0,  0, 1,
                               0,    1,    0, 0, 2,  2, static_cast<uint8_t>(n % 2 == 0 ? 0x44 : 0x4C),
                               1,    0});
    out.push_back(0x3B);
    return out;
}

struct TFormat
{
    const char* Extension;
    TBytes (*Make)(int32_t);
};

const std::map<std::string, TFormat> kFormats = {
    {"TIFF", {".tif", Tiff}},   {"DCX", {".dcx", Dcx}}, {"ICO", {".ico", Ico}},
    {"DICOM", {".dcm", Dicom}}, {"GIF", {".gif", Gif}},
};

// The files, written once into a folder of their own.
class TFiles
{
public:
    TFiles() : FFolder(std::filesystem::temp_directory_path() / ("qm_bench_page_walk_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(FFolder);
    }
    ~TFiles() { std::filesystem::remove_all(FFolder); }
    TFiles(const TFiles&) = delete;
    TFiles& operator=(const TFiles&) = delete;

    std::string Of(const std::string& Format, int32_t Pages)
    {
        const TFormat& f = kFormats.at(Format);
        const std::string name = (FFolder / (Format + std::to_string(Pages) + f.Extension)).string();
        if (!std::filesystem::exists(name)) {
            const TBytes bytes = f.Make(Pages);
            std::ofstream(name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        return name;
    }

private:
    std::filesystem::path FFolder;
};

TFiles& Files()
{
    static TFiles files;
    return files;
}

void ThumbnailLoad(benchmark::State& State, const std::string& Format)
{
    const auto pages = static_cast<int32_t>(State.range(0));
    const std::string file = Files().Of(Format, pages);
    for (auto _ : State) {
        auto view = MakeComponent<TCorvaneMView>(nullptr);
        view->SetStoreType(cvtNormal);
        view->GetCorvaneMIO()->LoadFromFile(file);
        if (view->GetImageCount() != pages)
            State.SkipWithError("not every page was loaded");
    }
    State.SetItemsProcessed(State.iterations() * pages);
}

void LastPage(benchmark::State& State, const std::string& Format)
{
    const auto pages = static_cast<int32_t>(State.range(0));
    const std::string file = Files().Of(Format, pages);
    for (auto _ : State) {
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        TCVBitmap picture;
        io->SetAttachedCVBitmap(&picture);
        io->Params().SetImageIndex(pages - 1);
        io->LoadFromFile(file);
        if (io->GetAborting() || picture.IsEmpty())
            State.SkipWithError("the last page was not read");
    }
    State.SetItemsProcessed(State.iterations() * pages);
}

// The frames view: every frame read as it is shown, one after another, each through a load of its own.
void FramesOnDemand(benchmark::State& State, const std::string& Format)
{
    const auto pages = static_cast<int32_t>(State.range(0));
    const std::string file = Files().Of(Format, pages);
    for (auto _ : State) {
        auto view = MakeComponent<TCorvaneMView>(nullptr);
        view->SetStoreType(cvtNormal);
        view->LoadFromFileOnDemand(file);
        if (view->GetImageCount() != pages)
            State.SkipWithError("not every frame was listed");
        for (int32_t i = 0; i < view->GetImageCount(); ++i)
            if (!view->ObtainImageNow(i))
                State.SkipWithError("a frame was not read");
    }
    State.SetItemsProcessed(State.iterations() * pages);
}

} // namespace

int main(int argc, char** argv)
{
    // Each format's three ways in, at 100, 1,000 and 10,000 pages (DCX to its largest, 1023).
    for (const auto& [name, format] : kFormats) {
        const int64_t largest = name == "DCX" ? 1000 : 10000;
        const std::string formatName = name;
        for (auto* b :
             {benchmark::RegisterBenchmark(("BM_ThumbnailLoad" + name).c_str(),
                                           [formatName](benchmark::State& State) { ThumbnailLoad(State, formatName); }),
              benchmark::RegisterBenchmark(("BM_LastPage" + name).c_str(),
                                           [formatName](benchmark::State& State) { LastPage(State, formatName); }),
              benchmark::RegisterBenchmark(("BM_FramesOnDemand" + name).c_str(), [formatName](benchmark::State& State) {
                  FramesOnDemand(State, formatName);
              })}) {
            for (int64_t pages = 100; pages <= largest; pages *= 10)
                b->Arg(pages);
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        }
    }
    return qm::bench::RunQtBenchmarks(argc, argv, [] {});
}

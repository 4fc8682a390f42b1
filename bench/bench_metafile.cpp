// The metafile player on a large drawing: a Windows metafile of 20,000 filled and outlined polygons and 200 lines
// of text, played at 2000 x 2000 pixels. scripts/bench-compare-metafile.py compares it with libwmf's wmf2gd on
// the same file; for that this program also writes the file (--write-wmf=PATH) and times one playback of a file
// as one process (--play=PATH).
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/metafile.h"
#include "tests/support/metafile_records.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds a Windows metafile in memory record by record, then plays it onto a shared 24-bit
// picture. The record parameters are 16-bit words, so colours, text and coordinates are packed
// into words first. The program runs in one of three modes: it writes the drawing to a file, times
// a single playback of a given file, or runs the registered benchmark. All three need the Qt
// application object that main creates first.
constexpr int32_t kSize = 2000;
constexpr int32_t kPolygons = 20000;
constexpr int32_t kTextLines = 200;

// The drawing: a fixed pseudo-random sequence, the same on every run.
std::vector<uint8_t> Drawing()
{
    // Every random value comes from this one state in call order, so an added or removed call
    // changes everything drawn after it.
    uint32_t seed = 12345;
    const auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // Dropping the low eight bits leaves 24, just enough for next(0x1000000). The first call
        // moves the state to 3554416254 and returns 13884438, or 0xD3DC16.
        return (seed >> 8) % n;
    };
    qm::test::TWmfBuilder w(0, 0, kSize, kSize, 96);
    // Three slots are enough: pen, font, and one brush at a time.
    w.Objects(3);
    w.Record(0x0102, {1});             // SETBKMODE transparent
    w.Record(0x02FA, {0, 1, 0, 0, 0}); // a black one-pixel pen, slot 0
    w.Record(0x012D, {0});
    // The negative height asks for a character height of 24 and is stored as 0xFFE8; 400 is normal
    // weight.
    std::vector<uint16_t> font = {static_cast<uint16_t>(-24), 0, 0, 0, 400, 0, 0, 0, 0};
    const char face[] = "DejaVu Sans";
    // Packs the face name two characters to a word, low byte first ("De" gives 0x6544), and pads
    // it with zeros to 32 bytes.
    for (size_t i = 0; i < 32; i += 2)
        font.push_back(static_cast<uint16_t>((i < sizeof face ? static_cast<uint8_t>(face[i]) : 0) |
                                             ((i + 1 < sizeof face ? static_cast<uint8_t>(face[i + 1]) : 0) << 8)));
    w.Record(0x02FB, font); // slot 1
    w.Record(0x012D, {1});
    for (int32_t i = 0; i < kPolygons; ++i) {
        const uint32_t colour = next(0x1000000);
        // The colour is split into low and high words: 0xD3DC16 becomes 0xDC16 and 0x00D3.
        w.Record(0x02FC, {0, static_cast<uint16_t>(colour & 0xFFFF), static_cast<uint16_t>(colour >> 16), 0}); // slot 2
        w.Record(0x012D, {2});
        // A corner is at most 1899 and an offset at most 99, so points end at 1998, inside the
        // picture.
        const auto x = static_cast<int32_t>(next(kSize - 100)), y = static_cast<int32_t>(next(kSize - 100));
        std::vector<uint16_t> points = {5};
        for (int k = 0; k < 5; ++k) {
            points.push_back(static_cast<uint16_t>(x + static_cast<int32_t>(next(100))));
            points.push_back(static_cast<uint16_t>(y + static_cast<int32_t>(next(100))));
        }
        w.Record(0x0324, points); // POLYGON
        // Frees slot 2 for the next brush, which takes the lowest free slot; without this the
        // three-slot table would run out.
        w.Record(0x01F0, {2});    // DELETEOBJECT
    }
    for (int32_t i = 0; i < kTextLines; ++i) {
        // The high word, which holds blue, is zero, so text colours mix only red and green.
        w.Record(0x0209, {static_cast<uint16_t>(next(0x10000)), 0}); // SETTEXTCOLOR
        const std::string text = "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog";
        std::vector<uint16_t> params = {static_cast<uint16_t>(text.size())};
        for (size_t k = 0; k < text.size(); k += 2)
            params.push_back(static_cast<uint16_t>(static_cast<uint8_t>(text[k]) |
                                                   (k + 1 < text.size() ? static_cast<uint8_t>(text[k + 1]) << 8 : 0)));
        // Lines are 2000 / 200 = 10 units apart, the last at 1990.
        params.push_back(static_cast<uint16_t>(i * (kSize / kTextLines)));
        params.push_back(static_cast<uint16_t>(next(kSize / 2)));
        w.Record(0x0521, params); // TEXTOUT
    }
    return w.Bytes();
}

// One playback at 2000 x 2000 onto white, as the metafile import renders.
void Play(const TMetafile& Metafile, TBitmap& Picture)
{
    TCanvas& canvas = *Picture.GetCanvas();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(clWhite);
    // Wipes the previous playback, since the picture is reused.
    canvas.FillRect(Rect(0, 0, kSize, kSize));
    Metafile.Play(canvas, Rect(0, 0, kSize, kSize));
}

TBitmap& Canvas2000()
{
    static TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(kSize, kSize);
    return picture;
}

void BM_PlayPolygonsAndText(benchmark::State& state)
{
    TMetafile metafile;
    if (!metafile.LoadFromBytes(Drawing())) {
        state.SkipWithError("the drawing is no metafile");
        return;
    }
    TBitmap& picture = Canvas2000();
    for (auto _ : state)
        Play(metafile, picture);
    state.SetItemsProcessed(state.iterations() * (kPolygons + kTextLines));
}
BENCHMARK(BM_PlayPolygonsAndText)->Unit(benchmark::kMillisecond)->UseRealTime();

// Returns what follows the prefix in the first matching argument: "--play=a.wmf" gives "a.wmf". An
// absent option and one with no value both give an empty string, which main treats as not set.
std::string OptionValue(int argc, char** argv, const char* Name)
{
    const size_t n = std::strlen(Name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], Name, n) == 0)
            return argv[i] + n;
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    // Qt's constructor may adopt the user's locale; this keeps a decimal point in the printed
    // time.
    std::setlocale(LC_NUMERIC, "C");
    if (const std::string path = OptionValue(argc, argv, "--write-wmf="); !path.empty()) {
        const std::vector<uint8_t> bytes = Drawing();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return 0;
    }
    if (const std::string path = OptionValue(argc, argv, "--play="); !path.empty()) {
        TMetafile metafile;
        metafile.LoadFromFile(path);
        // Loading is left out of the time, but Canvas2000 is called after this point, so creating
        // the picture counts.
        const auto start = std::chrono::steady_clock::now();
        Play(metafile, Canvas2000());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.6f\n", took.count());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The picture view's repaint of a 1920 x 1080 client showing a 100-megapixel picture at fit, 100 % and 400 %
// (background, picture and the copy to the window), and a one-pixel scroll that renders and copies again. Then a
// vector view over a 24-megapixel picture repainted with 1,000 mixed objects, without them, and in the dragging
// state's fast drawing (with the shapes written straight into the rows, and with every shape through the repaint's
// one painter instead), beside rsvg-convert rendering the same objects written as an SVG picture.
#include "bench/bench_picture.h"
#include "bench/qt_bench_main.h"
#include "platform/gfx/smooth_painter.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/windows/timer.h"
#include "render/cv_canvas.h"
#include "vector/view/corvane_vect.h"
#include "view/picture/corvane_view.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSide = 10000;
constexpr int32_t kClientWidth = 1920;
constexpr int32_t kClientHeight = 1080;

enum TZoomCase : int64_t
{
    kFit,
    kActual,
    kFourfold
};

// One view on a form, made once: the picture's pixels are written once for every case.
struct TBenchView : qm::bench::TViewOnForm<TCorvaneView>
{
    bool Ready = false;

    TBenchView() : TViewOnForm({2000, 1200}, {kClientWidth, kClientHeight})
    {
        View->SetScrollBars(ssNone); // the client stays 1920 x 1080 at every zoom
        View->SetLegacyBitmap(false);
        TCVBitmap& b = *View->GetCVBitmap();
        if (!qm::bench::AllocateInMemory(b, kSide, kSide, cv24RGB))
            return;
        for (int32_t y = 0; y < kSide; ++y) {
            uint8_t* row = b.GetScanLine(y);
            for (int64_t i = 0; i < int64_t{kSide} * 3; ++i)
                row[i] = static_cast<uint8_t>(i * 7 + y * 13);
        }
        View->Update();
        Ready = true;
    }

    void ZoomTo(int64_t zoom)
    {
        if (zoom == kFit)
            View->Fit();
        else
            View->SetZoom(zoom == kActual ? 100 : 400);
        View->CenterImage();
    }
};

// Made on first use and freed by main while the Qt application still exists.
std::unique_ptr<TBenchView> gBench;

TBenchView& Shared()
{
    if (!gBench)
        gBench = std::make_unique<TBenchView>();
    return *gBench;
}

const char* Label(int64_t zoom)
{
    return zoom == kFit ? "fit" : zoom == kActual ? "100%" : "400%";
}

// A full repaint: the whole back buffer rendered again, then copied to the window.
void BM_FullRepaint(benchmark::State& state)
{
    TBenchView& bench = Shared();
    if (!bench.Ready) {
        state.SkipWithError("allocation failed");
        return;
    }
    bench.ZoomTo(state.range(0));
    TCorvaneView& v = *bench.View;
    const TRect client{0, 0, v.GetClientWidth(), v.GetClientHeight()};
    for (auto _ : state) {
        v.UpdateRect(client);
        v.Perform(WM_PAINT, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetLabel(Label(state.range(0)));
}

// One step of the scroll bar's arrow at 100 %: the origin moves a line and the view paints at once.
void BM_ScrollOneStep(benchmark::State& state)
{
    TBenchView& bench = Shared();
    if (!bench.Ready) {
        state.SkipWithError("allocation failed");
        return;
    }
    bench.ZoomTo(kActual);
    TCorvaneView& v = *bench.View;
    int32_t direction = 1;
    for (auto _ : state) {
        v.DoVertScroll(direction > 0 ? 3 : 4, 0);
        direction = -direction;
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_FullRepaint)->Arg(kFit)->Arg(kActual)->Arg(kFourfold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneStep)->Unit(benchmark::kMillisecond);

// Vector objects ---------------------------------------------------------------------------------------------------

constexpr int32_t kObjectsPictureWidth = 6000;
constexpr int32_t kObjectsPictureHeight = 4000;
constexpr int32_t kObjectCount = 1000;
constexpr int32_t kBitmapSide = 64;
constexpr int32_t kTextHeight = 24;

enum TObjectsCase : int64_t
{
    kPlain,    // the same view with its objects hidden
    kFast,     // the dragging state: every object straight onto the picture, no smoothing
    kComposed, // full quality: smoothed shapes, half-transparent texts and shadows composed off-screen
    kFastQt,   // the dragging state with the row writers off: every line, box and arrow head through Qt
};

// One object of the mix, in window pixels at 100 %.
struct TMixObject
{
    TCVVObjectKind Kind;
    int32_t X1, Y1, X2, Y2;
    TColor Colour;
    int32_t PenWidth = 1;
    int32_t Transparency = 255;
    bool Filled = false;
    bool Shadow = false;
    bool Arrow = false;
};

// Ten kinds in turn, spread over the client: three lines (every third with an arrow head), three boxes (one
// half-transparent), two half-transparent texts, a box with a soft shadow and a bitmap.
std::vector<TMixObject> ObjectMix()
{
    std::vector<TMixObject> mix;
    uint32_t state = 2024;
    const auto next = [&state](int32_t Range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(Range));
    };
    for (int32_t i = 0; i < kObjectCount; ++i) {
        const int32_t x = next(kClientWidth - 200);
        const int32_t y = next(kClientHeight - 120);
        const auto colour = static_cast<TColor>(next(0xFFFFFF));
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
            mix.push_back(
                {cvkLINE, x, y, x + next(190), y + next(110), colour, 1 + i % 4, 255, false, false, i % 3 == 0});
            break;
        case 3:
        case 4:
        case 5:
            mix.push_back(
                {cvkBOX, x, y, x + 20 + next(150), y + 20 + next(90), colour, 2, i % 10 == 5 ? 128 : 255, true});
            break;
        case 6:
        case 7:
            mix.push_back({cvkTEXT, x, y, x + 180, y + kTextHeight + 6, colour, 1, 128});
            break;
        case 8:
            mix.push_back({cvkBOX, x, y, x + 40 + next(100), y + 30 + next(60), colour, 1, 255, true, true});
            break;
        default:
            mix.push_back({cvkBITMAP, x, y, x + kBitmapSide - 1, y + kBitmapSide - 1, colour});
            break;
        }
    }
    return mix;
}

void MakeBitmapObjectPicture(TCVBitmap& Picture)
{
    Picture.Allocate(kBitmapSide, kBitmapSide, cv24RGB);
    for (int32_t y = 0; y < kBitmapSide; ++y)
        for (int32_t x = 0; x < kBitmapSide; ++x)
            Picture.SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 128});
}

std::string SvgColour(TColor C)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
    return text;
}

// The bitmap object's picture as the SVG file embeds it.
std::string PngDataUri(TCVBitmap& Picture)
{
    QImage image(kBitmapSide, kBitmapSide, QImage::Format_RGB888);
    for (int32_t y = 0; y < kBitmapSide; ++y)
        for (int32_t x = 0; x < kBitmapSide; ++x) {
            const TRGB p = Picture.GetPixels_cv24RGB(x, y);
            image.setPixel(x, y, qRgb(p.r, p.g, p.b));
        }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + png.toBase64().toStdString();
}

// The mix as an SVG picture of the client's size, with the shapes drawn as the objects draw them.
void WriteSvg(const std::vector<TMixObject>& Mix, TCVBitmap& Picture, const std::filesystem::path& Path)
{
    std::ofstream out(Path);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kClientWidth << "\" height=\"" << kClientHeight
        << "\">\n<defs><filter id=\"s\" x=\"-50%\" y=\"-50%\" width=\"200%\" height=\"200%\"><feDropShadow dx=\"4\" "
           "dy=\"4\" stdDeviation=\"3\" flood-opacity=\"0.5\"/></filter></defs>\n";
    const std::string png = PngDataUri(Picture);
    for (const TMixObject& o : Mix) {
        const std::string c = SvgColour(o.Colour);
        switch (o.Kind) {
        case cvkLINE:
            out << "<line x1=\"" << o.X1 << "\" y1=\"" << o.Y1 << "\" x2=\"" << o.X2 << "\" y2=\"" << o.Y2
                << "\" stroke=\"" << c << "\" stroke-width=\"" << o.PenWidth << "\" stroke-linecap=\"round\"/>\n";
            if (o.Arrow)
                out << "<polygon points=\"" << o.X2 << "," << o.Y2 << " " << o.X2 - 20 << "," << o.Y2 - 5 << " "
                    << o.X2 - 20 << "," << o.Y2 + 5 << "\" fill=\"" << c << "\" stroke=\"" << c << "\"/>\n";
            break;
        case cvkBOX:
            out << "<rect x=\"" << o.X1 << "\" y=\"" << o.Y1 << "\" width=\"" << o.X2 - o.X1 + 1 << "\" height=\""
                << o.Y2 - o.Y1 + 1 << "\" fill=\"" << c << "\" stroke=\"" << c << "\" stroke-width=\"" << o.PenWidth
                << "\" opacity=\"" << o.Transparency / 255.0 << "\"" << (o.Shadow ? " filter=\"url(#s)\"" : "")
                << "/>\n";
            break;
        case cvkTEXT:
            out << "<text x=\"" << o.X1 << "\" y=\"" << o.Y1 + kTextHeight << "\" font-family=\"DejaVu Sans\" "
                << "font-size=\"" << kTextHeight << "\" fill=\"" << c << "\" opacity=\"0.5\">Quillmere 1000</text>\n";
            break;
        default:
            out << "<image x=\"" << o.X1 << "\" y=\"" << o.Y1 << "\" width=\"" << kBitmapSide << "\" height=\""
                << kBitmapSide << "\" href=\"" << png << "\"/>\n";
            break;
        }
    }
    out << "</svg>\n";
}

// A vector view over the 24-megapixel picture with the mix of objects, and the mix's SVG file, made once.
struct TObjectsBench : qm::bench::TViewOnForm<TCorvaneVect>
{
    bool Ready = false;
    std::filesystem::path Svg = std::filesystem::temp_directory_path() / "quillmere_bench_objects.svg";

    TObjectsBench() : TViewOnForm({2000, 1200}, {kClientWidth, kClientHeight})
    {
        View->SetScrollBars(ssNone);
        View->SetLegacyBitmap(false);
        TCVBitmap& b = *View->GetCVBitmap();
        if (!qm::bench::AllocateInMemory(b, kObjectsPictureWidth, kObjectsPictureHeight, cv24RGB))
            return;
        qm::bench::PaintNoisyGradients(b);
        View->Update();
        View->SetZoom(100);
        View->CenterImage();
        // Objects in bitmap pixels, placed where the client shows them at 100 %.
        const int32_t ox = View->XScr2Bmp(0);
        const int32_t oy = View->YScr2Bmp(0);
        TCVBitmap picture;
        MakeBitmapObjectPicture(picture);
        const std::vector<TMixObject> mix = ObjectMix();
        for (const TMixObject& o : mix) {
            const int32_t h = View->AddNewObject(o.Kind, {ox + o.X1, oy + o.Y1, ox + o.X2, oy + o.Y2}, o.Colour);
            View->SetObjPenWidth(h, o.PenWidth);
            View->SetObjTransparency(h, o.Transparency);
            View->SetObjBrushColor(h, o.Colour);
            View->SetObjBrushStyle(h, o.Filled ? bsSolid : bsClear);
            if (o.Arrow)
                View->SetObjEndShape(h, cvsOUTARROW);
            if (o.Shadow) {
                TCVVSoftShadow& s = *View->GetObjSoftShadow(h);
                s.Enabled = true;
                s.OffsetX = s.OffsetY = 4;
                s.Radius = 3;
                s.Intensity = 50;
            }
            if (o.Kind == cvkTEXT) {
                View->SetObjText(h, "Quillmere 1000");
                View->SetObjFontName(h, "DejaVu Sans");
                View->SetObjFontHeight(h, kTextHeight);
            }
            if (o.Kind == cvkBITMAP)
                View->SetObjBitmap(h, &picture);
        }
        WriteSvg(mix, picture, Svg);
        Ready = true;
    }
    ~TObjectsBench() { std::filesystem::remove(Svg); }
    TObjectsBench(const TObjectsBench&) = delete;
    TObjectsBench& operator=(const TObjectsBench&) = delete;
};

std::unique_ptr<TObjectsBench> gObjects;

TObjectsBench& SharedObjects()
{
    if (!gObjects)
        gObjects = std::make_unique<TObjectsBench>();
    return *gObjects;
}

// A full repaint of the vector view: picture, then objects, then the copy to the window.
void BM_ObjectsRepaint(benchmark::State& state)
{
    TObjectsBench& bench = SharedObjects();
    if (!bench.Ready) {
        state.SkipWithError("allocation failed");
        return;
    }
    TCorvaneVect& v = *bench.View;
    if (state.range(0) == kFit)
        v.Fit();
    else
        v.SetZoom(100);
    v.CenterImage();
    const auto mode = static_cast<TObjectsCase>(state.range(1));
    const bool dragging = mode == kFast || mode == kFastQt;
    v.SetAllObjectsHidden(mode == kPlain);
    qm::SetDirectShapes(mode != kFastQt);
    // The dragging state starts with a paint while the left button is held, and lasts while it stays held.
    qm::SetMouseButtonsDown(dragging ? qm::kLeftButton : 0);
    v.Perform(WM_PAINT, 0, 0);
    // Without an event loop the resting-mouse timer ticks here: it ends a dragging state left by the last case.
    if (TTimer* timer = v.GetMouseStableTimer(); timer->GetEnabled() && !dragging)
        qm::FireTimer(*timer);
    const TRect client{0, 0, v.GetClientWidth(), v.GetClientHeight()};
    for (auto _ : state) {
        v.UpdateRect(client);
        v.Perform(WM_PAINT, 0, 0);
        benchmark::ClobberMemory();
    }
    qm::SetMouseButtonsDown(0);
    qm::SetDirectShapes(true);
    state.SetLabel(std::string(Label(state.range(0))) + (mode == kPlain    ? " no objects"
                                                         : mode == kFast   ? " objects, fast"
                                                         : mode == kFastQt ? " objects, fast, all through Qt"
                                                                           : " objects, composed"));
    state.counters["service"] = CVGDIPEnabled() ? 1 : 0;
}

// rsvg-convert rendering the same objects to a PNG file (its PNG encoding and writing are part of the time).
void BM_RsvgConvert(benchmark::State& state)
{
    TObjectsBench& bench = SharedObjects();
    if (!bench.Ready || std::system("rsvg-convert --version >/dev/null 2>&1") != 0) {
        state.SkipWithError("rsvg-convert is not installed (librsvg2-bin)");
        return;
    }
    const std::filesystem::path png = std::filesystem::path(bench.Svg).replace_extension(".png");
    const std::string command = "rsvg-convert -f png -o '" + png.string() + "' '" + bench.Svg.string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("rsvg-convert failed");
            break;
        }
    std::filesystem::remove(png);
}

BENCHMARK(BM_ObjectsRepaint)
    ->ArgsProduct({{kActual, kFit}, {kPlain, kFast, kComposed, kFastQt}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RsvgConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {
        gBench.reset();
        gObjects.reset();
    });
}

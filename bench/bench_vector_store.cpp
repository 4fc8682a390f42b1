// The vector object store at 100,000 objects: adding them, finding them by name and by number (in insertion order,
// and after random moves in the drawing order, when a walk from the top visits records out of memory order), moving
// them in the drawing order and removing them one by one in random order. Each figure counts operations per second.
// Then the hit test every mouse move runs: the object under a window point among 10,000 objects of every drawn kind
// (polylines of 200 vertices among them), with the picture at 100 % and fitted in the window; once with pens of
// 1 to 3 pixels, once with pens of 20 to 100 over a filled 4000 x 3000 ellipse of pen 100 and a polyline of pen
// 20,000 (the cost of a hit test must not grow with the pen).
#include "bench/qt_bench_main.h"
#include "vector/view/corvane_vect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kObjects = 100000;
// Lookups and moves walk the drawing order, so a sample of them stands for all.
constexpr int32_t kLookups = 2000;
constexpr int32_t kMoves = 20000;

// A view holding kObjects boxes named "box<i>" with number i. Repaints are held back by the update lock, as a
// program that changes many objects at once holds them.
TComponentPtr<TCorvaneVect> FilledView()
{
    TComponentPtr<TCorvaneVect> view = MakeComponent<TCorvaneVect>(nullptr);
    view->LockUpdate();
    TCVVObject box;
    box.Kind = cvkBOX;
    box.Style = TCVVStyle{cvvsSelectable, cvvsMoveable, cvvsSizeable, cvvsVisible};
    for (int32_t i = 0; i < kObjects; ++i) {
        box.x1 = i % 1000;
        box.y1 = i / 1000;
        box.x2 = box.x1 + 10;
        box.y2 = box.y1 + 10;
        box.ID = i;
        box.Name = "box" + std::to_string(i);
        view->AddVObject(box);
    }
    return view;
}

std::vector<int32_t> Shuffled(int32_t Count, uint32_t Seed)
{
    std::vector<int32_t> order(static_cast<size_t>(Count));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(Seed));
    return order;
}

// FilledView with half the objects, taken in random order, moved to the top: the upper half of the drawing order,
// which a lookup walks first, is shuffled.
TComponentPtr<TCorvaneVect> ReorderedView()
{
    TComponentPtr<TCorvaneVect> view = FilledView();
    const std::vector<int32_t> order = Shuffled(kObjects, 6);
    for (int32_t i = 0; i < kObjects / 2; ++i)
        view->SetObjFrontOf(order[static_cast<size_t>(i)], -1);
    return view;
}

// Operations per second: one over it is the time of one operation.
void PerOperation(benchmark::State& State, int64_t Operations)
{
    State.SetItemsProcessed(State.iterations() * Operations);
}

void BM_VectorStoreAdd(benchmark::State& State)
{
    for (auto _ : State) {
        TComponentPtr<TCorvaneVect> view = FilledView();
        State.PauseTiming();
        view.reset();
        State.ResumeTiming();
    }
    PerOperation(State, kObjects);
}

void FindByName(benchmark::State& State, const TCorvaneVect& View)
{
    const std::vector<int32_t> wanted = Shuffled(kObjects, 1);
    std::vector<std::string> names;
    for (int32_t i = 0; i < kLookups; ++i)
        names.push_back("box" + std::to_string(wanted[static_cast<size_t>(i)]));
    for (auto _ : State)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(View.GetObjFromName(name));
    PerOperation(State, kLookups);
}

void FindByID(benchmark::State& State, const TCorvaneVect& View)
{
    const std::vector<int32_t> wanted = Shuffled(kObjects, 2);
    for (auto _ : State)
        for (int32_t i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(View.GetObjFromID(wanted[static_cast<size_t>(i)]));
    PerOperation(State, kLookups);
}

void BM_VectorStoreFindByName(benchmark::State& State)
{
    FindByName(State, *FilledView());
}

void BM_VectorStoreFindByID(benchmark::State& State)
{
    FindByID(State, *FilledView());
}

void BM_VectorStoreFindByNameAfterMoves(benchmark::State& State)
{
    FindByName(State, *ReorderedView());
}

void BM_VectorStoreFindByIDAfterMoves(benchmark::State& State)
{
    FindByID(State, *ReorderedView());
}

void BM_VectorStoreZOrderMoves(benchmark::State& State)
{
    const TComponentPtr<TCorvaneVect> view = FilledView();
    const std::vector<int32_t> objects = Shuffled(kObjects, 3);
    const std::vector<int32_t> refs = Shuffled(kObjects, 4);
    for (auto _ : State)
        for (int32_t i = 0; i < kMoves; ++i) {
            const auto k = static_cast<size_t>(i);
            if (i % 2 == 0)
                view->SetObjFrontOf(objects[k], refs[k]);
            else
                view->SetObjBackTo(objects[k], refs[k]);
        }
    PerOperation(State, kMoves);
}

void BM_VectorStoreRemoveRandomOrder(benchmark::State& State)
{
    for (auto _ : State) {
        State.PauseTiming();
        TComponentPtr<TCorvaneVect> view = FilledView();
        const std::vector<int32_t> order = Shuffled(kObjects, 5);
        State.ResumeTiming();
        for (int32_t h : order)
            view->RemoveObject(h);
        State.PauseTiming();
        view.reset();
        State.ResumeTiming();
    }
    PerOperation(State, kObjects);
}

// Hit tests --------------------------------------------------------------------------------------------------------

constexpr int32_t kHitObjects = 10000;
constexpr int32_t kPolylineVertices = 200;
constexpr TSize kPicture{2000, 1500};
constexpr TSize kClient{800, 600};

// One object of each kind in turn at a random place: lines, filled and unfilled boxes and ellipses, texts and
// polylines (a closed zigzag circle of 200 vertices).
TCVVObject HitObject(int32_t I, std::mt19937& Random, bool LargePens)
{
    std::uniform_int_distribution<int32_t> x(0, kPicture.cx - 120), y(0, kPicture.cy - 120), size(10, 110);
    TCVVObject o;
    o.Style = TCVVStyle{cvvsSelectable, cvvsMoveable, cvvsSizeable, cvvsVisible};
    o.x1 = x(Random);
    o.y1 = y(Random);
    o.x2 = o.x1 + size(Random);
    o.y2 = o.y1 + size(Random);
    constexpr std::array<int32_t, 4> kLargePens{20, 40, 60, 100};
    o.PenWidth = LargePens ? kLargePens[static_cast<size_t>(I) % kLargePens.size()] : 1 + I % 3;
    o.BrushStyle = I % 2 == 0 ? bsSolid : bsClear;
    constexpr std::array<TCVVObjectKind, 5> kinds{cvkLINE, cvkBOX, cvkELLIPSE, cvkTEXT, cvkPOLYLINE};
    o.Kind = kinds[static_cast<size_t>(I) % kinds.size()];
    if (o.Kind == cvkPOLYLINE) {
        for (int32_t v = 0; v < kPolylineVertices; ++v) {
            const double a = 2.0 * 3.14159265358979 * v / kPolylineVertices;
            const double r = v % 2 == 0 ? 50.0 : 40.0;
            o.PolylinePoints.push_back({50 + static_cast<int32_t>(std::lround(r * std::cos(a))),
                                        50 + static_cast<int32_t>(std::lround(r * std::sin(a)))});
        }
        o.PolylineBaseBox = {0, 0, 100, 100};
        o.PolylineClosed = true;
    }
    return o;
}

// Made once for both zooms; freed after the run, while Qt still exists.
std::array<std::unique_ptr<qm::bench::TViewOnForm<TCorvaneVect>>, 2> gHitViews;

// Below the others, with large pens: a filled ellipse past the picture's sides and a polyline crossing it.
void AddLargeShapes(TCorvaneVect& View, std::mt19937& Random)
{
    TCVVObject ellipse = HitObject(2, Random, true);
    ellipse.x1 = -1000;
    ellipse.y1 = -750;
    ellipse.x2 = 3000;
    ellipse.y2 = 2250;
    ellipse.BrushStyle = bsSolid;
    ellipse.PenWidth = 100;
    View.AddVObject(ellipse);
    TCVVObject polyline = HitObject(4, Random, true);
    polyline.PenWidth = 20000;
    View.AddVObject(polyline);
}

TCorvaneVect& HitTestView(bool LargePens)
{
    auto& slot = gHitViews[LargePens ? 1 : 0];
    if (slot == nullptr) {
        slot = std::make_unique<qm::bench::TViewOnForm<TCorvaneVect>>(TSize{1200, 900}, kClient);
        TCorvaneVect& view = *slot->View;
        view.LockUpdate();
        view.GetCVBitmap()->Allocate(kPicture.cx, kPicture.cy, cv24RGB);
        std::mt19937 random(11);
        if (LargePens)
            AddLargeShapes(view, random);
        for (int32_t i = 0; i < kHitObjects; ++i)
            view.AddVObject(HitObject(i, random, LargePens));
        view.UnLockUpdate();
    }
    return *slot->View;
}

void FindObjectAt(benchmark::State& State, double Zoom, bool LargePens)
{
    TCorvaneVect& view = HitTestView(LargePens);
    view.SetZoom(Zoom);
    view.SetViewXY(0, 0);
    std::mt19937 random(12);
    std::uniform_int_distribution<int32_t> x(0, kClient.cx - 1), y(0, kClient.cy - 1);
    std::vector<TPoint> points(1000);
    for (TPoint& p : points)
        p = {x(random), y(random)};
    size_t next = 0;
    int64_t found = 0;
    for (auto _ : State) {
        const TPoint& p = points[next++ % points.size()];
        double distance = 0.0;
        found += view.FindObjectAt(p.X, p.Y, distance) >= 0 ? 1 : 0;
        benchmark::DoNotOptimize(distance);
    }
    State.counters["found"] = static_cast<double>(found) / static_cast<double>(State.iterations());
    PerOperation(State, 1);
}

void BM_VectorHitTestAt100(benchmark::State& State)
{
    FindObjectAt(State, 100.0, false);
}
void BM_VectorHitTestAtFit(benchmark::State& State)
{
    FindObjectAt(State, 100.0 * kClient.cx / kPicture.cx, false);
}
void BM_VectorHitTestLargePensAt100(benchmark::State& State)
{
    FindObjectAt(State, 100.0, true);
}
void BM_VectorHitTestLargePensAtFit(benchmark::State& State)
{
    FindObjectAt(State, 100.0 * kClient.cx / kPicture.cx, true);
}

BENCHMARK(BM_VectorStoreAdd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VectorStoreFindByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorStoreFindByID)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorStoreFindByNameAfterMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorStoreFindByIDAfterMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorStoreZOrderMoves)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VectorStoreRemoveRandomOrder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VectorHitTestAt100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorHitTestAtFit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorHitTestLargePensAt100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorHitTestLargePensAtFit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {
        for (auto& view : gHitViews)
            view.reset();
    });
}

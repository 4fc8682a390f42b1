// Object fields at the ends of their range, as a file, a clipboard block or an imaging annotation may carry them
// and the setters may give them: every use the view makes of an object (painting at two zooms, burning plain and
// antialiased, the hit test, the measures, moving and turning) stays defined and bounded, and the object files
// keep them. Doubles that are no number are refused by the readers and by the setters.
#include "support/test_paths.h"
#include "vector/files/vector_files_test_support.h"
#include "vector/view/corvane_vect.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qm::test {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TRangeCase
{
    std::string What;
    TCVVObjectKind Kind;
    std::function<void(TCVVObject&)> Set;
};

LOGFONTA Font(int32_t Height, int32_t Width, int32_t Escapement)
{
    LOGFONTA f{};
    f.lfHeight = Height;
    f.lfWidth = Width;
    f.lfEscapement = Escapement;
    f.lfOrientation = Escapement;
    SetLogFontFace(f, "DejaVu Sans");
    return f;
}

// A record of Kind over part of the window, with a text and a font for the kinds that show one; Set then puts
// one field at an end of its range.
TCVVObject Record(const TRangeCase& Case)
{
    TCVVObject o;
    o.Kind = Case.Kind;
    o.x1 = 10;
    o.y1 = 12;
    o.x2 = 70;
    o.y2 = 50;
    o.PenWidth = 3;
    o.Style = TCVVStyle{cvvsSelectable, cvvsMoveable, cvvsSizeable, cvvsVisible};
    o.SoftShadow = std::make_unique<TCVVSoftShadow>();
    if (HasTextAndCurve(o.Kind) || o.Kind == cvkMEMO) {
        o.Text = "Range";
        o.LogFont = std::make_unique<LOGFONTA>(Font(-12, 0, 0));
    }
    if (o.Kind == cvkRULER || o.Kind == cvkANGLE)
        o.LogFont = std::make_unique<LOGFONTA>(Font(-10, 0, 0));
    if (o.Kind == cvkPOLYLINE) {
        o.PolylinePoints = {{0, 0}, {30, 10}, {10, 40}};
        o.PolylineBaseBox = {0, 0, 30, 40};
        o.PolylineClosed = true;
    }
    if (o.Kind == cvkANGLE)
        o.AnglePoints = {TPoint{10, 12}, TPoint{40, 30}, TPoint{70, 12}};
    Case.Set(o);
    return o;
}

std::vector<TRangeCase> IntegerCases()
{
    std::vector<TRangeCase> cases;
    const auto add = [&](std::string What, std::initializer_list<TCVVObjectKind> Kinds,
                         std::function<void(TCVVObject&)> Set) {
        for (const TCVVObjectKind k : Kinds)
            cases.push_back({What + " (kind " + std::to_string(int{k}) + ")", k, Set});
    };
    const auto every = {cvkLINE, cvkBOX,   cvkELLIPSE,  cvkARC,   cvkTEXT,
                        cvkMEMO, cvkRULER, cvkPOLYLINE, cvkANGLE, cvkLINELABEL};
    // The coordinates one inside each end: sums and differences of them still leave the range.
    add("box across the range one inside its ends", {cvkBOX, cvkBITMAP}, [](TCVVObject& o) {
        o.x1 = o.y1 = kMin + 1;
        o.x2 = o.y2 = kMax - 1;
    });
    // The quote in the middle and at the start, the text's way along the ruler both ways.
    for (const auto& [quote, reversed] : {std::pair{cvrtQUOTECENTER, false}, std::pair{cvrtQUOTEBEGIN, true}})
        add("ruler quote " + std::to_string(int{quote}) + " across the range" + (reversed ? " reversed" : ""),
            {cvkRULER}, [quote = quote, reversed = reversed](TCVVObject& o) {
                o.RulerType = quote;
                o.x1 = o.y1 = reversed ? kMax - 1 : kMin + 1;
                o.x2 = o.y2 = reversed ? kMin + 1 : kMax - 1;
            });
    add("angle across the range", {cvkANGLE}, [](TCVVObject& o) {
        o.AnglePoints = {TPoint{kMin + 1, kMin + 1}, TPoint{kMax - 1, kMax - 1}, TPoint{kMin + 1, kMax - 1}};
    });
    for (const int32_t end : {kMax, kMin}) {
        const std::string v = end == kMax ? " 2^31 - 1" : " -2^31";
        add("far corner at" + v, every, [end](TCVVObject& o) { o.x2 = o.y2 = end; });
        add("both corners at" + v, {cvkBOX, cvkBITMAP}, [end](TCVVObject& o) { o.x1 = o.y1 = o.x2 = o.y2 = end; });
        add("bitmap's far corner at" + v, {cvkBITMAP}, [end](TCVVObject& o) { o.x2 = o.y2 = end; });
        add("angle vertex at" + v, {cvkANGLE}, [end](TCVVObject& o) { o.AnglePoints[1] = {end, end}; });
        // The quote's text placed at the far end, and its box measured on from there.
        add("ruler quote at the far corner at" + v, {cvkRULER}, [end](TCVVObject& o) {
            o.RulerType = cvrtQUOTEEND;
            o.x2 = o.y2 = end;
        });
        // A ruler shorter than its quote: the text reaches back past the ruler's start, which is the range's end.
        add("short ruler quote from" + v, {cvkRULER}, [end](TCVVObject& o) {
            o.RulerType = cvrtQUOTECENTER;
            o.x1 = o.y1 = end;
            o.x2 = o.y2 = end == kMax ? end - 2 : end + 2;
        });
        add("box across the range" + v, every, [end](TCVVObject& o) {
            o.x1 = o.y1 = end;
            o.x2 = o.y2 = end == kMax ? kMin : kMax;
        });
        add("pen" + v, every, [end](TCVVObject& o) { o.PenWidth = end; });
        add("shadow offset" + v, {cvkBOX, cvkELLIPSE, cvkTEXT, cvkLINE},
            [end](TCVVObject& o) { *o.SoftShadow = TCVVSoftShadow{true, 3.0, end, end, end, TRGB{}}; });
        add("arrow size" + v, {cvkLINE, cvkLINELABEL}, [end](TCVVObject& o) {
            o.BeginShape = cvsINARROW;
            o.EndShape = cvsOUTARROW;
            o.ShapeWidth = o.ShapeHeight = end;
        });
        add("memo line space" + v, {cvkMEMO}, [end](TCVVObject& o) { o.MemoLineSpace = end; });
        add("memo fixed height" + v, {cvkMEMO}, [end](TCVVObject& o) { o.MemoFixedHeight = end; });
        add("font height" + v, {cvkTEXT, cvkMEMO, cvkLINELABEL, cvkRULER, cvkANGLE},
            [end](TCVVObject& o) { *o.LogFont = Font(end, 0, 0); });
        add("font width" + v, {cvkTEXT, cvkLINELABEL}, [end](TCVVObject& o) { *o.LogFont = Font(-12, end, 0); });
        add("escapement" + v, {cvkTEXT, cvkLINELABEL}, [end](TCVVObject& o) { *o.LogFont = Font(-12, 0, end); });
        add("curve turn" + v, {cvkTEXT}, [end](TCVVObject& o) {
            o.CurvePoints = {{0.0, 0.5}, {0.5, 0.0}, {1.0, 0.5}};
            o.CurveCharRot = end;
        });
        add("polyline vertex" + v, {cvkPOLYLINE}, [end](TCVVObject& o) { o.PolylinePoints[1] = {end, end}; });
        add("polyline base box" + v, {cvkPOLYLINE}, [end](TCVVObject& o) { o.PolylineBaseBox.Right = end; });
        add("angle point" + v, {cvkANGLE}, [end](TCVVObject& o) { o.AnglePoints[2] = {end, end}; });
    }
    add("curve points far out", {cvkTEXT}, [](TCVVObject& o) {
        o.CurvePoints = {{-1e300, 1e300}, {1e300, -1e300}, {0.5, 0.5}};
    });
    add("memo margins far out", {cvkMEMO}, [](TCVVObject& o) {
        o.MemoMarginLeft = o.MemoMarginTop = 1e300;
        o.MemoMarginRight = o.MemoMarginBottom = -1e300;
    });
    add("shadow radius far out", {cvkBOX}, [](TCVVObject& o) { *o.SoftShadow = {true, 1e300, 2, 2, 100, TRGB{}}; });
    add("arc angles far out", {cvkARC}, [](TCVVObject& o) {
        o.ArcStartingAngle = -1e300;
        o.ArcEndingAngle = 1e300;
    });
    return cases;
}

// Everything the view does with an object, at the view's two usual zooms.
void UseEveryWay(TViewOnForm<TCorvaneVect>& View, int32_t H)
{
    for (const double zoom : {100.0, 37.0}) {
        View->SetZoom(zoom);
        View->Update();
        View->Perform(WM_PAINT, 0, 0);
    }
    View->SetZoom(100.0);
    auto picture = SolidBitmap(60, 40, TRGB{255, 255, 255});
    for (const bool antialias : {false, true})
        EXPECT_TRUE(View->DrawObjectsToBitmap(*picture, antialias));
    const TCVVObject& o = *View->GetObj(H);
    for (const TPoint p : {TPoint{o.x1, o.y1}, TPoint{o.x2, o.y2}, TPoint{40, 30}, TPoint{kMin, kMax}}) {
        const double d = View->CalcDistPtObj(o, p.X, p.Y);
        EXPECT_TRUE(d >= 0.0 && !std::isnan(d)) << p.X << ", " << p.Y;
    }
    double distance = 0.0;
    for (const TPoint p : {TPoint{40, 30}, TPoint{kMin, kMax}, TPoint{kMax, kMin}})
        (void)View->FindObjectAt(p.X, p.Y, distance);
    EXPECT_FALSE(std::isnan(View->GetObjDiagLen(H)));
    EXPECT_FALSE(std::isnan(View->GetPolylineLen(H)));
    EXPECT_FALSE(std::isnan(View->GetPolylineArea(H)));
    (void)View->GetPolylineCentroid(H);
    EXPECT_FALSE(std::isnan(View->GetAngleValue(H)));
    View->AddSelObjectNS(H);
    View->TraslateObject(H, 1000, -1000);
    View->RotateObject(H, 33.0, cvrObject);
    View->RotateAllObjects(90.0, cvrImage);
    View->Update();
    View->Perform(WM_PAINT, 0, 0);
}

TEST(ObjectRanges, EveryUseOfAnObjectStaysDefinedAtTheEndsOfEachFieldsRange)
{
    for (const TRangeCase& c : IntegerCases()) {
        SCOPED_TRACE(c.What);
        TViewOnForm<TCorvaneVect> view(120, 90);
        view.Picture(80, 60);
        const TCVVObject record = Record(c);
        const int32_t h = view->AddVObject(record);
        if (c.Kind == cvkBITMAP) {
            const auto picture = SolidBitmap(6, 4, TRGB{20, 140, 90});
            view->SetObjBitmap(h, picture.get());
        }
        UseEveryWay(view, h);
        // What the writers write of it reads back: such a value is legal, only large.
        auto again = MakeVect();
        EXPECT_TRUE(LoadCVV(*again, SavedCVV(*view)));
        EXPECT_EQ(again->ObjectsCount(), 1);
    }
}

// Above 100 % a bitmap object covers the whole area of its last pixel, which ends one before the next pixel's
// place; at the start of the range that place is the range's first value, and nothing lies before it.
TEST(ObjectRanges, ABitmapAtTheStartOfTheRangeIsDrawnAboveOneHundredPercent)
{
    for (const int32_t end : {kMin, kMin + 1}) {
        SCOPED_TRACE(end);
        TViewOnForm<TCorvaneVect> view(120, 90);
        view.Picture(80, 60);
        const int32_t h = view->AddNewObject(cvkBITMAP, TRect{end, end, end, end}, 0);
        const auto picture = SolidBitmap(6, 4, TRGB{20, 140, 90});
        view->SetObjBitmap(h, picture.get());
        view->SetZoom(400.0);
        view->Update();
        view->Perform(WM_PAINT, 0, 0);
        double distance = 0.0;
        EXPECT_EQ(view->FindObjectAt(10, 10, distance), kNoObject) << "the object lies far off the window";
    }
}

// A move that would carry a point past the range is not made (clamping one corner would change the shape); an
// edge dragged past it stops there; the objects' extent past their last pixel saturates.
TEST(ObjectRanges, MovesAndExtentsStopAtTheEndsOfTheCoordinateRange)
{
    auto v = MakeVect();
    const int32_t h = v->AddNewObject(cvkBOX, TRect{kMax - 5, 0, kMax, 10}, 0);
    v->TraslateObject(h, 10, 0);
    EXPECT_EQ(v->GetObjRect(h), (TRect{kMax - 5, 0, kMax, 10}));
    v->TraslateObject(h, -10, 3);
    EXPECT_EQ(v->GetObjRect(h), (TRect{kMax - 15, 3, kMax - 10, 13}));
    v->ChangeObjectCoor(h, 0, kMin, 100, 0, false, cvgrRight);
    v->ChangeObjectCoor(h, 0, kMin, 0, 0, false, cvgrUpper);
    EXPECT_EQ(v->GetObjRect(h), (TRect{kMax - 15, kMin, kMax, 13}));
    EXPECT_EQ(v->GetObjectsExtents(), (TRect{0, 0, kMax, 14}));
}

// Doubles that are no number cannot be drawn, measured or turned: the readers take a record holding one for
// damage, and the setters leave the field as it was.
TEST(ObjectRanges, DoublesThatAreNoNumberAreRefusedByTheReadersAndTheSetters)
{
    const std::vector<TRangeCase> cases{
        {"curve point", cvkTEXT,
         [](TCVVObject& o) {
             o.CurvePoints = {{kNaN, 0.5}, {0.5, 0.5}};
         }},
        {"memo margin", cvkMEMO, [](TCVVObject& o) { o.MemoMarginTop = kInf; }},
        {"shadow radius", cvkBOX, [](TCVVObject& o) { o.SoftShadow->Radius = kNaN; }},
        {"arc angle", cvkARC, [](TCVVObject& o) { o.ArcEndingAngle = -kInf; }},
    };
    for (const TRangeCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The record as a file would hold it: written field by field, then read.
        auto source = MakeVect();
        source->AddVObject(Record(c));
        const std::vector<uint8_t> stream = SavedCVV(*source);
        auto target = MakeVect();
        target->AddNewObject(cvkBOX, TRect{1, 2, 3, 4}, 0);
        EXPECT_FALSE(LoadCVV(*target, stream));
        EXPECT_EQ(target->ObjectsCount(), 1) << "the objects stay as they were";
    }
    auto v = MakeVect();
    const int32_t arc = v->AddNewObject(cvkARC, TRect{0, 0, 20, 20}, 0);
    v->SetObjArcEndingAngle(arc, 1.5);
    v->SetObjArcEndingAngle(arc, kNaN);
    EXPECT_EQ(v->GetObjArcEndingAngle(arc), 1.5);
    v->SetObjMemoMarginLeft(arc, 2.5);
    v->SetObjMemoMarginLeft(arc, -kInf);
    EXPECT_EQ(v->GetObjMemoMarginLeft(arc), 2.5);
}

// The CVV fuzz target's seed range-ends.cvv holds the cases across the coordinate range and at its ends, so that
// the target draws, hit-tests and turns them from its first run. Written here (QM_WRITE_SEEDS=1 writes it again).
TEST(ObjectRanges, TheFuzzSeedHoldsObjectsAtTheEndsOfTheCoordinateRange)
{
    auto view = MakeVect();
    int32_t count = 0;
    for (const TRangeCase& c : IntegerCases()) {
        // The cases of the sums that once left the range: far apart, at both ends at once, and the measures' texts.
        const bool seeded = c.What.starts_with("box across the range one inside") ||
                            c.What.starts_with("ruler quote") || c.What.starts_with("angle ") ||
                            c.What.starts_with("both corners at");
        if (!seeded)
            continue;
        const int32_t h = view->AddVObject(Record(c));
        if (c.Kind == cvkBITMAP) {
            const auto picture = SolidBitmap(6, 4, TRGB{20, 140, 90});
            view->SetObjBitmap(h, picture.get());
        }
        ++count;
    }
    const std::filesystem::path file =
        std::filesystem::path(SourceDir()) / "fuzz" / "corpus" / "cvv" / "range-ends.cvv";
    if (std::getenv("QM_WRITE_SEEDS") != nullptr) {
        const std::vector<uint8_t> bytes = SavedCVV(*view);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto again = MakeVect();
    ASSERT_TRUE(LoadCVV(*again, stored)) << file << " (set QM_WRITE_SEEDS=1 to write it again)";
    ASSERT_EQ(again->ObjectsCount(), count);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(again->GetObjRect(again->GetObjFromIndex(i)), view->GetObjRect(view->GetObjFromIndex(i))) << i;
}

} // namespace
} // namespace qm::test

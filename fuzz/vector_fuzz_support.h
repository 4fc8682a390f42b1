// What the vector-object fuzz targets share: a view holding objects a refused input must leave alone, the view's
// objects as the bytes of their CVV stream, and every use the program makes of objects it read.
#pragma once

#include "core/base/streams.h"
#include "vector/view/corvane_vect.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qm::fuzz {

// A view with a picture, two objects and the first selected.
inline TComponentPtr<TCorvaneVect> NewVectorView()
{
    auto view = MakeComponent<TCorvaneVect>(nullptr);
    view->GetCVBitmap()->Allocate(40, 30, cv24RGB);
    view->AddNewObject(cvkBOX, TRect{1, 2, 10, 12}, 0x0000FF);
    view->SetObjName(view->AddNewObject(cvkLINE, TRect{5, 5, 30, 20}, 0xFF0000), "kept");
    view->AddSelObjectNS(0);
    return view;
}

inline std::vector<uint8_t> ObjectBytes(TCorvaneVect& View)
{
    TMemoryStream out;
    View.SaveToStreamCVV(&out);
    const uint8_t* p = out.GetMemory();
    return std::vector<uint8_t>(p, p + out.GetSize());
}

// What the program does with objects it read: burn them into a picture, plain and antialiased; measure their
// distance from points on and around them and find the one under the mouse; measure them; move and turn them.
// Nothing is checked here but that none of it is undefined: whatever magnitudes a record holds reach this
// arithmetic, so the fuzzer reaches it too.
inline void ExerciseObjects(TCorvaneVect& View)
{
    TCVBitmap picture;
    picture.Allocate(48, 36, cv24RGB);
    for (const bool antialias : {false, true})
        View.DrawObjectsToBitmap(picture, antialias);
    for (int32_t i = 0; i < View.ObjectsCount(); ++i) {
        const int32_t h = View.GetObjFromIndex(i);
        const TCVVObject& o = *View.GetObj(h);
        const int64_t midX = (int64_t{o.x1} + o.x2) / 2, midY = (int64_t{o.y1} + o.y2) / 2;
        const std::array<TPoint, 4> probes{TPoint{o.x1, o.y1}, TPoint{o.x2, o.y2},
                                           TPoint{static_cast<int32_t>(midX), static_cast<int32_t>(midY)}, TPoint{}};
        for (const TPoint& p : probes)
            (void)View.CalcDistPtObj(o, p.X, p.Y);
        (void)View.GetObjDiagLen(h);
        (void)View.GetPolylineLen(h);
        (void)View.GetPolylineArea(h);
        (void)View.GetPolylineCentroid(h);
        (void)View.GetAngleValue(h);
    }
    double distance = 0.0;
    (void)View.FindObjectAt(10, 10, distance);
    for (int32_t i = 0; i < View.ObjectsCount(); ++i) {
        const int32_t h = View.GetObjFromIndex(i);
        View.TraslateObject(h, 1000, -1000);
        View.RotateObject(h, 33.0, cvrObject);
    }
    View.RotateAllObjects(90.0, cvrImage);
    View.DrawObjectsToBitmap(picture, true);
}

} // namespace qm::fuzz

// What the vector-object fuzz targets share: a view holding objects a refused input must leave alone, and the
// view's objects as the bytes of their CVV stream.
#pragma once

#include "core/base/streams.h"
#include "vector/view/corvane_vect.h"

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

} // namespace qm::fuzz

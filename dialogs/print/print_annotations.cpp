// Burning objects into a copy of the picture to print.
#include "dialogs/print/print_annotations.h"

#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "core/metadata/imaging_annot.h"
#include "io/corvane_io.h"
#include "vector/view/corvane_vect.h"

namespace qm::print {

void AddImagingAnnotations(TCorvaneIO& IO, TCorvaneVect& View)
{
    const TCVImagingAnnot* annotations = IO.Params().ImagingAnnot.get();
    if (annotations == nullptr || annotations->GetCount() == 0)
        return;
    // The annotation block is kept as bytes only: no mark is read from it yet, so none becomes an object here.
    // Its conversion to objects belongs at this point, once the marks are read.
    static_cast<void>(View);
}

TComponentPtr<TCorvaneVect> MakeAnnotatedCopy(TCorvaneIO& IO, const TAddObjects& AddObjects)
{
    TCVBitmap* source = IO.GetCVBitmap();
    if (source == nullptr)
        return {};
    TComponentPtr<TCorvaneVect> view = MakeComponent<TCorvaneVect>(nullptr);
    TCVBitmap& picture = *view->GetCVBitmap();
    picture.Assign(source);
    if (AddObjects)
        AddObjects(*view);
    picture.SetPixelFormat(cv24RGB);
    view->CopyObjectsToBack(false);
    view->RemoveAllObjects();
    TCorvaneIO& io = *view->GetCorvaneIO();
    io.Params().SetDpiX(IO.Params().GetDpiX());
    io.Params().SetDpiY(IO.Params().GetDpiY());
    io.SetPrintSubsamplingFilter(IO.GetPrintSubsamplingFilter());
    return view;
}

} // namespace qm::print

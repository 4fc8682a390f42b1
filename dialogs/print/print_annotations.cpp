// Burning objects into a copy of the picture to print.
#include "dialogs/print/print_annotations.h"

#include "codecs/params/imaging_annot.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "vector/view/corvane_vect.h"

namespace qm::print {

// Prepares a picture for printing with its annotations drawn into the pixels. MakeAnnotatedCopy
// copies the source into a view of its own, lets a callback put objects on it, and then has
// BurnInObjects paint them in and remove them. AddImagingAnnotations can serve as that callback's
// work.
bool AddImagingAnnotations(const TIOParamsVals& Params, TCorvaneVect& View)
{
    const TCVImagingAnnot* annotations = Params.ImagingAnnot.get();
    if (annotations == nullptr || annotations->GetObjectsCount() == 0)
        return false;
    annotations->CopyToTCorvaneVect(&View);
    return true;
}

void AddImagingAnnotations(TCorvaneIO& IO, TCorvaneVect& View)
{
    AddImagingAnnotations(IO.Params(), View);
}

void BurnInObjects(TCorvaneVect& View)
{
    View.GetCVBitmap()->SetPixelFormat(cv24RGB);
    View.CopyObjectsToBack(false);
    View.RemoveAllObjects();
}

TComponentPtr<TCorvaneVect> MakeAnnotatedCopy(TCorvaneIO& IO, const TAddObjects& AddObjects)
{
    TCVBitmap* source = IO.GetCVBitmap();
    if (source == nullptr)
        return {};
    TComponentPtr<TCorvaneVect> view = MakeComponent<TCorvaneVect>(nullptr);
    TCVBitmap& picture = *view->GetCVBitmap();
    // The picture is copied first, so the burning-in changes only the copy and IO's own picture
    // stays as it was.
    picture.Assign(source);
    if (AddObjects)
        AddObjects(*view);
    BurnInObjects(*view);
    TCorvaneIO& io = *view->GetCorvaneIO();
    io.Params().SetDpiX(IO.Params().GetDpiX());
    io.Params().SetDpiY(IO.Params().GetDpiY());
    io.SetPrintSubsamplingFilter(IO.GetPrintSubsamplingFilter());
    return view;
}

} // namespace qm::print

// The picture a print form prints when annotations are asked for: a copy with objects burnt in, held by a vector
// view of its own.
#pragma once

#include "platform/base/component.h"

#include <functional>

class TCorvaneIO;
class TCorvaneVect;
class TIOParamsVals;

namespace qm::print {

// Puts the objects to burn in on the view.
using TAddObjects = std::function<void(TCorvaneVect& View)>;

// The imaging annotations of the parameters as objects on View; false when they hold none.
bool AddImagingAnnotations(const TIOParamsVals& Params, TCorvaneVect& View);
void AddImagingAnnotations(TCorvaneIO& IO, TCorvaneVect& View);

// Paints View's objects into its picture, made 24-bit, without antialiasing, and removes them.
void BurnInObjects(TCorvaneVect& View);

// A vector view without owner holding a 24-bit copy of IO's picture with the objects AddObjects puts on it burnt
// in (without antialiasing) and then removed. Its I/O component takes IO's resolution and print subsampling
// filter, so that it prints as IO would; the caller prints through it and drops it. Nil when IO has no picture.
TComponentPtr<TCorvaneVect> MakeAnnotatedCopy(TCorvaneIO& IO, const TAddObjects& AddObjects);

} // namespace qm::print

// The imaging annotations of a TIFF page. Held so far as the I/O parameters need it: its parent and the list
// of marks, empty until the annotation records and their reader and writer come.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

class TIOParamsVals;

class TCVImagingAnnot : public TObject
{
public:
    // Parent: the parameters object that owns the annotations, or nil.
    explicit TCVImagingAnnot(TIOParamsVals* Parent) : FParent(Parent) {}

    TIOParamsVals* GetParent() const { return FParent; }
    // Number of marks.
    int32_t GetCount() const { return 0; }
    void Clear() {}
    // Replaces the marks by copies of Source's; the parent stays. Nil is ignored.
    void Assign(const TCVImagingAnnot* /*Source*/) {}

private:
    TIOParamsVals* FParent;
};

// The imaging annotations of a TIFF page. A stand-in until the annotation marks are parsed: it keeps its parent
// and the page's annotation block as its bytes, which a save writes back unchanged; it holds no marks yet.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <vector>

class TIOParamsVals;

class TCVImagingAnnot : public TObject
{
public:
    // Parent: the parameters object that owns the annotations, or nil.
    explicit TCVImagingAnnot(TIOParamsVals* Parent) : FParent(Parent) {}

    TIOParamsVals* GetParent() const { return FParent; }
    // Number of marks.
    int32_t GetCount() const { return 0; }
    void Clear() { FBlock.clear(); }
    // Replaces the annotations by a copy of Source's; the parent stays. Nil is ignored.
    void Assign(const TCVImagingAnnot* Source)
    {
        if (Source != nullptr)
            FBlock = Source->FBlock;
    }

    // Keeps the annotation block of a page (Length bytes at Buffer); Length 0 (or a nil buffer) does nothing.
    void LoadFromStandardBuffer(const uint8_t* Buffer, int32_t Length)
    {
        if (Buffer != nullptr && Length > 0)
            FBlock.assign(Buffer, Buffer + Length);
    }
    // The block to write into a page; empty when there is nothing to write.
    std::vector<uint8_t> SaveToStandardBuffer() const { return FBlock; }

private:
    TIOParamsVals* FParent;
    std::vector<uint8_t> FBlock;
};

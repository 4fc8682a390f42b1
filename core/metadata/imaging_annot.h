// The imaging annotations of a TIFF page. Held so far as the I/O parameters and the TIFF codec need it: its
// parent, and the annotation block of a page kept byte for byte so that a save writes it back; the marks stay
// empty until the annotation records and their reader and writer come.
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
    // Replaces the marks by copies of Source's; the parent stays. Nil is ignored.
    void Assign(const TCVImagingAnnot* Source)
    {
        if (Source != nullptr)
            FBlock = Source->FBlock;
    }
    // Keeps the Length bytes of an annotation block after those kept before; length 0 adds nothing.
    void LoadFromStandardBuffer(const uint8_t* Buffer, int32_t Length)
    {
        if (Buffer != nullptr && Length > 0)
            FBlock.insert(FBlock.end(), Buffer, Buffer + Length);
    }
    // The block to write: the bytes kept; empty when there are none.
    void SaveToStandardBuffer(std::vector<uint8_t>& Buffer) const { Buffer = FBlock; }

private:
    TIOParamsVals* FParent;
    std::vector<uint8_t> FBlock;
};

// The EXIF maker-note directory of a picture, kept as one little-endian TIFF directory in a memory stream.
// Held so far as the I/O parameters need it (the stream, emptied and copied whole); reading its entries comes
// with the TIFF tag editor.
#pragma once

#include "platform/base/streams.h"

class TCVTagsHandler : public TObject
{
public:
    // The directory bytes: a 16-bit entry count, 12-byte entries, then the value data. Reading them moves only
    // the stream's position, so a constant handler hands out its stream too.
    TMemoryStream* GetData() const { return &FData; }
    // Re-reads the entry table after the stream changed.
    void Update() {}

private:
    mutable TMemoryStream FData;
};

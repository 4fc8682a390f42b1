// Layered Photoshop files (file type 24, "PSD"): the signature test, the reader of the merged picture, its
// resources and its layers with their masks, and the writer of a merged picture with a list of layers.
#pragma once

#include "core/base/defs.h"
#include "platform/base/lists.h"

#include <cstdint>

class TStream;
class TCVBitmap;
class TCVLayer;
class TIOParamsVals;

// A TList that owns the TCVLayer objects put into it, as the reader's callers hold its layers: they go with it.
class TCVOwnedLayers
{
public:
    TCVOwnedLayers() = default;
    TCVOwnedLayers(const TCVOwnedLayers&) = delete;
    TCVOwnedLayers& operator=(const TCVOwnedLayers&) = delete;
    ~TCVOwnedLayers() { Clear(); }

    TList& List() { return FList; }
    int32_t Count() const { return FList.GetCount(); }
    TCVLayer* At(int32_t Index) const { return static_cast<TCVLayer*>(FList.GetItems(Index)); }
    // Frees every layer and empties the list.
    void Clear();

private:
    TList FList;
};

// True when the 26-byte header holds the signature "8BPS", version 1, 1 to 24 channels, 1 to 16 bits per channel
// and a colour mode below 10. Puts the position back in every case.
bool CVTryPSD(TStream* Stream);

// Reads the file at the stream's position. Bitmap receives the merged picture (nil: the parameters only), with
// its first channel after the colours as its alpha channel; Layers, when given, receives new TCVLayer objects the
// caller owns: every layer when LoadLayers is set, and the layer of a file that holds exactly one whatever the
// flag, unless a negative layer count says that the merged picture carries the transparency itself. Channels may
// be raw, run-length or ZIP coded (with or without prediction). The merged picture is left out when the layers were
// loaded, or when GetThumbnail found a thumbnail resource (the picture is then the thumbnail). Unless
// IsNativePixelFormat is set, layer and merged pictures other than 1-bit ones (and masks) become cv24RGB.
// A header that fails the signature test, or a picture or table the stream cannot back, sets the abort flag.
void CVReadPSD(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress, bool LoadLayers,
               TList* Layers);

// Writes Merged and the TCVLayer objects of Layers (may be empty: the merged picture then stands as the only
// layer). A merged picture with an alpha channel keeps it as its channel after the colours, the layer count then
// stored negative, so that readers of the merged picture alone see its transparency. The colour mode and depth
// follow Merged's pixel format; the listed layers are converted to it,
// resampled to their display size and given an alpha channel, in place. A mask layer (IsMask) that follows a
// layer becomes that layer's user mask. A format PSD cannot hold, or a picture wider or taller than the format
// allows, sets the abort flag and writes nothing; a short write sets it and the writer stops. The stream must be
// seekable: lengths and row tables are filled in once known.
void CVWritePSD(TStream* Stream, TIOParamsVals& Params, TProgressRec& Progress, TCVBitmap& Merged, TList& Layers);

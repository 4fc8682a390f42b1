// Merging two layers (and the mask of the upper one) into one picture with alpha, by the upper layer's blend.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/layer.h"
#include "platform/base/types.h"

// Dest (cv24RGB with an alpha channel, made the size of the layers' extent) becomes Upper over Lower. Layers
// whose display size differs from their bitmap's are resampled with Filter for the merge only; their bitmaps are
// not changed. A layer's alpha is its alpha channel (255 without one) limited by its Transparency; the upper
// one's is further limited by Mask's grey values where Mask lies, and is 0 elsewhere. Pixels no layer covers
// take Background with alpha 0. With FromUnion the result starts at the layers' top-left corner, otherwise at
// the picture origin. Pictures in formats other than cv24RGB are read through 24-bit copies. An alpha channel
// that ends up opaque everywhere is removed.
void CVLayersMerge(TCVLayer& Lower, TCVLayer& Upper, TCVLayer* Mask, TCVBitmap& Dest, TResampleFilter Filter,
                   TColor Background, bool FromUnion);

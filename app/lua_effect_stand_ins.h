// Stand-ins for the four picture effects scripts can call (tint, bump map, lens, channel shift). The real
// effects run through a private processing component; until its effect methods exist, each stand-in takes
// the effect's arguments in their final order and leaves the picture unchanged.
#pragma once

#include "core/bitmap.h"
#include "core/defs.h"

#include <cstdint>

void StandInAdjustTint(TCVBitmap& Bitmap, int32_t Amount);
void StandInBumpMapping(TCVBitmap& Bitmap, int32_t Left, int32_t Top, int32_t Width, int32_t Height, int32_t Src,
                        TRGB Col);
void StandInLens(TCVBitmap& Bitmap, int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Ref);
void StandInShiftChannel(TCVBitmap& Bitmap, int32_t Dx, int32_t Dy, int32_t Channel, int32_t Fill);

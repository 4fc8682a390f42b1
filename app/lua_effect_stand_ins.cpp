// Stand-ins for the four picture effects: each leaves the picture as it is.
#include "app/lua_effect_stand_ins.h"

void StandInAdjustTint(TCVBitmap& /*Bitmap*/, int32_t /*Amount*/) {}

void StandInBumpMapping(TCVBitmap& /*Bitmap*/, int32_t /*Left*/, int32_t /*Top*/, int32_t /*Width*/,
                        int32_t /*Height*/, int32_t /*Src*/, TRGB /*Col*/)
{
}

void StandInLens(TCVBitmap& /*Bitmap*/, int32_t /*Left*/, int32_t /*Top*/, int32_t /*Width*/, int32_t /*Height*/,
                 double /*Ref*/)
{
}

void StandInShiftChannel(TCVBitmap& /*Bitmap*/, int32_t /*Dx*/, int32_t /*Dy*/, int32_t /*Channel*/,
                         int32_t /*Fill*/)
{
}

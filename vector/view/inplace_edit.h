// What in-place editing hands to callers: the current character format of the memo being edited.
#pragma once

#include "platform/gfx/font.h"
#include "vector/objects/vector_object.h"

// The font and paragraph alignment of the memo editor's current format.
class TCVMemoEditCharInfo
{
public:
    TFont Font;
    TCVAlignment Alignment = cvjLeft;
};

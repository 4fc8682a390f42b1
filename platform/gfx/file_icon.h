// Icons as the platform hands them out, and the icon the desktop shows for a file.
#pragma once

#include "platform/gfx/bitmap.h"

#include <memory>
#include <string>

namespace qm {

// An icon: a 32-bit colour picture (blue, green, red, alpha per pixel) and a 1-bit mask of the same size whose
// set bits mark transparent pixels. It stands for an icon handle: whoever holds the pointer owns the icon.
struct TIcon
{
    TBitmap Color;
    TBitmap Mask;
};
using TIconHandle = std::unique_ptr<TIcon>;

// The side of the icons GetFileTypeIcon gives.
inline constexpr int32_t kFileIconSize = 32;

// The icon the desktop shows for files of FileName's type, kFileIconSize pixels square. The type comes from
// the file's name and content, or from its extension alone when the file does not exist; the icon from the
// installed icon themes (the type's icon, else its generic one), else a plain document drawn here. Safe on any
// thread: it needs no user-interface thread, no window and no event loop. Nil only when no memory was left.
TIconHandle GetFileTypeIcon(const std::string& FileName);

} // namespace qm

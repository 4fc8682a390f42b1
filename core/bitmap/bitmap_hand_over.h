// Handing a picture made apart to the bitmap it replaces, whole or not at all: what a routine that makes a new
// picture, a paste or an undo does with its result, so that running out of memory on the way leaves the picture
// as it was.
#pragma once

class TCVBitmap;

namespace qm {

// Picture becomes Result, which is not needed afterwards: Result's storage moves in (TCVBitmap::MoveImageFrom)
// and Result's alpha channel, or none when it has none, takes the place of Picture's. False, with Picture as it
// was, for an empty Result or when the pixels had to be copied (a class-library bitmap's storage) and the copy
// cannot be had.
[[nodiscard]] bool MoveBitmapInto(TCVBitmap& Picture, TCVBitmap& Result);

// Picture becomes a copy of Source as TCVBitmap::Assign makes it (pixels, size, format, palette, alpha channel),
// and whether it could: false, with Picture as it was, when the copy or its alpha channel cannot be had. Source
// is left as it is.
[[nodiscard]] bool AssignBitmap(TCVBitmap& Picture, TCVBitmap& Source);

// Picture's alpha channel, made opaque when it has none (TCVBitmap::GetAlphaChannel); nil for a bitmap that is
// itself an alpha channel. Raises std::bad_alloc, with Picture as it was, when the channel cannot be made: a
// channel without its pixels is never left on the picture.
TCVBitmap* AlphaChannelOf(TCVBitmap& Picture);

} // namespace qm

// Writers that take one pixel format read the caller's picture through this: the picture itself when it is in
// that format, else a converted copy, so the caller's picture never changes.
#pragma once

#include <memory>

#include "core/base/defs.h"

class TCVBitmap;

namespace qm {

class TPictureInFormat
{
public:
    TPictureInFormat(TCVBitmap& Picture, TCVPixelFormat Format);
    ~TPictureInFormat();
    TPictureInFormat(const TPictureInFormat&) = delete;
    TPictureInFormat& operator=(const TPictureInFormat&) = delete;

    // Nil when the copy could not be made or converted.
    TCVBitmap* Get() const { return FPicture; }
    // A copy the caller may change (made now when the picture was used as it is); nil on failure.
    TCVBitmap* Own();

private:
    std::unique_ptr<TCVBitmap> FCopy;
    TCVBitmap* FPicture = nullptr;
};

} // namespace qm

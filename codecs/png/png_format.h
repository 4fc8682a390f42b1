// What the PNG reader and writer share: the signature, the resolution units and the libpng glue both use.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>

namespace qm::png {

// The first bytes of every PNG file; the signature test compares the first four.
inline constexpr std::array<uint8_t, 8> kSignature{137, 'P', 'N', 'G', 13, 10, 26, 10};
inline constexpr int kSignatureTested = 4;

// The most bytes one byte of deflate data can stand for (a maximal match in about one bit): a bound on what
// the rest of a stream can decode to.
inline constexpr int64_t kDeflateMaxRatio = 1032;

// pHYs in pixels per metre <-> dots per inch, both rounded (halves to even).
int32_t DpiFromPixelsPerMetre(uint32_t PixelsPerMetre);
uint32_t PixelsPerMetreFromDpi(int32_t Dpi);

// The largest single block the library may allocate; larger requests get nil, which it reports as missing
// memory (a chunk it then skips, or an error).
struct TPngMemoryLimit
{
    png_alloc_size_t Bytes = 0;
};

// The library's read or write structure with its info structure, destroyed together. libpng reports errors
// by a jump to the last setjmp on png_jmpbuf; only frames that hold nothing to destroy may lie in between.
class TPngHandle
{
public:
    enum TDirection : uint8_t
    {
        ForReading,
        ForWriting
    };

    // ErrorPtr goes to the error routine, which must end in png_longjmp. Limit, when given, must outlive the
    // handle; it is read at every allocation, so it may change. Valid() is false when either structure could
    // not be made.
    TPngHandle(TDirection Direction, void* ErrorPtr, png_error_ptr OnError, TPngMemoryLimit* Limit = nullptr);
    ~TPngHandle();
    TPngHandle(const TPngHandle&) = delete;
    TPngHandle& operator=(const TPngHandle&) = delete;

    bool Valid() const { return FPng != nullptr && FInfo != nullptr; }
    png_structp Png() const { return FPng; }
    png_infop Info() const { return FInfo; }

private:
    TDirection FDirection;
    png_structp FPng = nullptr;
    png_infop FInfo = nullptr;
};

} // namespace qm::png

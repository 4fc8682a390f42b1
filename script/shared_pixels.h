// Pictures' pixels in memory that another process maps: a script's run in a worker process reads and writes them
// there, and the caller's pictures wrap the same memory, so that handing a picture over or taking the result back
// copies nothing.
#pragma once

#include "core/bitmap/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// One cv24RGB picture's rows in a memory file, laid out as a memory-block picture of its size lays them out
// (bottom-up, 32-bit aligned), and mapped here. The file goes when the last holder lets go.
//
// A page's first read through a mapping costs a fault or more on a virtual machine (tens of microseconds) even when
// the mapping was populated, and the view reads a run's result through this one: a block this process has never
// read would make the first paint of its rows pay for each page it shows, some 1700 for a view of 12-Mpx rows. So
// a new block's pages are read once here on a thread of its own, while the user is idle.
class TSharedPixels
{
public:
    // The rows of a Width x Height picture, zeroed and already backed by memory; nil for an empty size or when
    // the system gives no such memory.
    static std::shared_ptr<TSharedPixels> Make(int32_t Width, int32_t Height);
    ~TSharedPixels();
    TSharedPixels(const TSharedPixels&) = delete;
    TSharedPixels& operator=(const TSharedPixels&) = delete;

    // The memory file, to be handed to the process that maps it too.
    int GetFd() const { return FFd; }
    uint8_t* GetData() const { return FData; }
    size_t GetSize() const { return FSize; }
    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    static int64_t RowLen(int32_t Width);

    // Bitmap's storage becomes Pixels, which it keeps alive for as long as it is; its alpha channel stays. False,
    // with nothing done, when Bitmap lays its rows out at another alignment than the blocks' (a bitmap's default).
    static bool Wrap(TCVBitmap& Bitmap, std::shared_ptr<TSharedPixels> Pixels);
    // Whether Bitmap's storage is the rows at Data, laid out as a Width x Height block of these lays them out.
    static bool IsStorageOf(TCVBitmap& Bitmap, const uint8_t* Data, int32_t Width, int32_t Height);
    bool IsStorageOf(TCVBitmap& Bitmap) const { return IsStorageOf(Bitmap, FData, FWidth, FHeight); }
    // Copies the rows of Picture, a 24-bit picture of this size in any storage, in; or these rows out into it.
    // CopyFrom writes through the file, not this process's mapping: a page's first touch through a mapping costs
    // a fault or more (tens of microseconds on a virtual machine), which the system's own copy does not pay; the
    // view reads only the rows it shows. False when the system refuses the write (no memory).
    bool CopyFrom(TCVBitmap& Picture);
    void CopyTo(TCVBitmap& Picture) { CopyRows(FData, FWidth, FHeight, Picture, false); }
    // The same for the rows at Data, laid out as a Width x Height block lays them out.
    static void CopyRows(uint8_t* Data, int32_t Width, int32_t Height, TCVBitmap& Picture, bool In);

private:
    TSharedPixels(int Fd, uint8_t* Data, size_t Size, int32_t Width, int32_t Height);

    int FFd;
    uint8_t* FData;
    size_t FSize;
    int32_t FWidth;
    int32_t FHeight;
    // Reads one word of each page through the mapping; stopped and joined before the mapping goes.
    std::jthread FToucher;
};

// The blocks one caller's runs go through. A block that nobody else holds any more is handed out again for a
// picture of its size, so that its memory is not faulted in, zeroed and mapped by the worker again for each run;
// idle blocks of another size are let go, and idle ones beyond a picture's two once the caller says so.
class TSharedPixelPool
{
public:
    // A block of the size that nobody else holds: the idle one handed out last, else a new one; nil when none can
    // be made.
    std::shared_ptr<TSharedPixels> Take(int32_t Width, int32_t Height);
    // Lets go of the idle blocks beyond two of a size that is in use. A third is made when a picture loaded after
    // a run is readied while the run's undo entry still holds a block, and falls idle when the next press clears
    // that entry; giving its memory back takes milliseconds, which a caller spends once the run's end is shown
    // rather than in the press.
    void LetGoOfSpares();
    // The pool's block that is Bitmap's storage; nil when none is.
    std::shared_ptr<TSharedPixels> StorageOf(TCVBitmap& Bitmap) const;

private:
    std::vector<std::shared_ptr<TSharedPixels>> FBlocks;
};

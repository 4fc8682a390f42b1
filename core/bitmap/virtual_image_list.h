// TCVVirtualImageList: many images (typically thumbnails) in one temporary file, a few of them mapped at a time,
// lent out as bitmaps, and saved and loaded as one stream.
#pragma once

#include "core/base/defs.h"
#include "core/base/file_buffer.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/virtual_image_store.h"
#include "platform/base/streams.h"
#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One image of the list. Its address is the image's handle, valid until the image is deleted or the list loads
// another stream.
//
// The image's bytes: its rows, bottom row first, each CVBitmapRowLen(Width, BitCount, 32) bytes; then, only with
// HasAlpha, one byte that is non-zero when the alpha channel is entirely 255, and the alpha rows, bottom row
// first, each CVBitmapRowLen(Width, 8, 32) bytes; then, only with HasPalette, the 256 palette entries, three bytes
// each (blue, green, red).
struct TCVVirtualImageInfo
{
    int64_t FilePos = 0;
    int64_t Size = 0;
    // The image's bytes while it is mapped, nil otherwise.
    uint8_t* MappedBits = nullptr;
    // A bitmap holding the image is lent out (GetBitmap).
    bool HandedOut = false;
    // Free for the caller; set to Width and Height when the image gets its space.
    int32_t OriginalWidth = 0;
    int32_t OriginalHeight = 0;
    bool HasAlpha = false;
    // The image keeps a palette: every cv8p image the list stores (one read from an older stream may lack it).
    bool HasPalette = false;
    // The access of the current (or last) mapping.
    TCVDataAccess MappedAccess;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0;
    TCVPixelFormat PixelFormat = cvnull;
};

class TCVVirtualImageList : public TObject
{
public:
    // The store stream starts with this string (after its int32 length).
    static constexpr const char* kStreamSignature = "VIRTUALIMAGELIST";
    // Bytes of one image record in the stream.
    static constexpr int64_t kStreamRecordSize = 56;
    // The temporary file's size at creation, and the step it grows by at least.
    static constexpr int64_t kInitialFileSize = 262144;
    // Images beyond this many mapped ones unmap the least recently used first.
    static constexpr int32_t kMaxMapped = 10;

    // Bytes of the palette part of an image.
    static constexpr int64_t kPaletteBytes = 256 * 3;

    // Bytes an image occupies, or -1 for a negative size or one past the 64-bit range.
    static int64_t ImageBytes(int32_t Width, int32_t Height, int32_t BitCount, bool HasAlpha, bool HasPalette = false);

    // Creates the empty store on a temporary file named after FilePrefix ("ILIST", "ICACHE").
    explicit TCVVirtualImageList(const std::string& FilePrefix);
    ~TCVVirtualImageList() override;
    TCVVirtualImageList(const TCVVirtualImageList&) = delete;
    TCVVirtualImageList& operator=(const TCVVirtualImageList&) = delete;

    // Unmaps every image (writing back its changes), then writes the signature, the records and the image
    // bytes. Lent bitmaps are not part of it: what they changed goes in once they are released with WriteBack.
    void SaveToStream(TStream* Stream);
    // False, with everything kept, when the stream is not such a store or any of its records does not fit
    // its bytes; true, with everything kept, when it holds no images; otherwise true, with the list replaced
    // by the stream's images (lent bitmaps are freed).
    bool LoadFromStream(TStream* Stream);

    // Adding; each returns the new image's handle, or nil (bad size, no room, no memory).
    // The new image is mapped for writing and reads as zero until written.
    TCVVirtualImageInfo* AddBlankImage(int32_t Width, int32_t Height, int32_t BitCount, TCVPixelFormat PixelFormat,
                                       bool HasAlpha);
    // With the bitmap's size, bit count and format, a TCVBitmap's alpha channel and a cv8p bitmap's palette.
    TCVVirtualImageInfo* AddCVBitmap(TCVBaseBitmap& Bitmap);
    TCVVirtualImageInfo* AddBitmap(TBitmap& Bitmap);
    // The Width x Height rectangle at (X, Y) of a 1-, 8- or 24-bit bitmap, without alpha, an 8-bit one with its
    // colour table as palette; parts of the rectangle outside the bitmap read as zero. Nil for the other formats,
    // whose rows the copy cannot carry.
    TCVVirtualImageInfo* AddBitmapRect(TBitmap& Bitmap, int32_t X, int32_t Y, int32_t Width, int32_t Height);
    // Grows the file at once by ImageCount images of this size, so that adding them needs no growth.
    void PrepareSpaceFor(int32_t Width, int32_t Height, int32_t BitCount, int32_t ImageCount);

    // Reading and writing images.
    // Bitmap becomes the image (the lent bitmap, with its changes, while the image is lent out), with its palette.
    // An alpha channel comes back only when it was not entirely 255.
    void CopyToCVBitmap(TCVVirtualImageInfo* Image, TCVBitmap& Bitmap);
    // The image becomes Bitmap's pixels (and alpha and palette); a different size, bit count, alpha presence or
    // palette presence moves the image to new space with Bitmap's format.
    void CopyFromCVBitmap(TCVVirtualImageInfo* Image, TCVBitmap& Bitmap);
    // Lends a bitmap holding the image: the same one to every caller until all have released it. Callers give
    // it back with ReleaseBitmap; the owner they get keeps it alive even when the image is deleted or the list
    // replaced meanwhile, when it is only cut loose from the list (its changes then go nowhere). Nil when the
    // image cannot be mapped.
    std::shared_ptr<TCVBitmap> GetBitmap(TCVVirtualImageInfo* Image);
    // Gives back one loan of a lent bitmap (others are ignored); WriteBack stores its pixels in the image. The
    // last loan frees the bitmap.
    void ReleaseBitmap(TCVBitmap* Bitmap, bool WriteBack);
    void ReleaseBitmapByImage(TCVVirtualImageInfo* Image, bool WriteBack);
    // The image's first stored row (the lent bitmap's bottom row while lent out), valid until the next call on
    // the list. Nil when it cannot be mapped.
    uint8_t* GetImageBits(TCVVirtualImageInfo* Image);
    // The first alpha row, as GetImageBits; nil without alpha or when the alpha is entirely 255.
    uint8_t* GetAlphaBits(TCVVirtualImageInfo* Image);

    // Queries. Width, height, bit count and format are the lent bitmap's while the image is lent out.
    int32_t GetImageCount() const { return static_cast<int32_t>(FImageInfos.size()); }
    TCVVirtualImageInfo* GetImageFromIndex(int32_t I) const;
    int32_t FindImageIndex(const TCVVirtualImageInfo* Image) const;
    int64_t GetImageFilePos(const TCVVirtualImageInfo* Image) const;
    int32_t GetImageWidth(TCVVirtualImageInfo* Image);
    int32_t GetImageHeight(TCVVirtualImageInfo* Image);
    int32_t GetImageBitCount(TCVVirtualImageInfo* Image);
    TCVPixelFormat GetImagePixelFormat(TCVVirtualImageInfo* Image);
    int32_t GetImageOriginalWidth(const TCVVirtualImageInfo* Image) const;
    int32_t GetImageOriginalHeight(const TCVVirtualImageInfo* Image) const;
    void SetImageOriginalWidth(TCVVirtualImageInfo* Image, int32_t Value);
    void SetImageOriginalHeight(TCVVirtualImageInfo* Image, int32_t Value);

    // Frees the image's range for a later image of its size or smaller, lets go of its lent bitmap unsaved and
    // removes it. The last image cuts the file back to one growth step.
    void Delete(TCVVirtualImageInfo* Image);

    // State.
    // How many images stay mapped at once (the owner's setting; a load keeps it). A mapping past it unmaps the
    // least recently used first; one image is always mapped while it is read or written, whatever the limit.
    int32_t GetMaxMapped() const { return FMaxMapped; }
    void SetMaxMapped(int32_t Value) { FMaxMapped = Value; }
    int32_t GetMappedCount() const { return static_cast<int32_t>(FMappedImages.size()); }
    int64_t GetFileSize() const { return FFileSize; }
    int64_t GetGrowStep() const { return FGrowStep; }
    int64_t GetFreePos() const { return FFreePos; }
    const TCVVirtualImageStore& GetStore() const { return *FStore; }

private:
    struct TFreeBlock
    {
        int64_t FilePos = 0;
        int64_t Size = 0;
    };
    struct TLentBitmap
    {
        TCVVirtualImageInfo* Image = nullptr;
        std::shared_ptr<TCVBitmap> Bitmap;
        int32_t RefCount = 0;
    };

    // The sizes and counters of an empty store.
    void ResetSpace();
    void CreateEx();
    void DestroyEx();
    bool ReAllocateBits();
    // The file at Size bytes, its growth charged to the calling thread's allocation account; Ahead: room made
    // before it is needed, skipped where the account cannot pay for it.
    bool GrowFile(int64_t Size, bool Ahead);
    void FreeBits();
    void RemoveImageInfo(int32_t I);
    void DiscardImage(TCVVirtualImageInfo* Image);
    void DiscardOne();
    void DiscardAll();
    bool MapImage(TCVVirtualImageInfo* Image, TCVDataAccess Access);
    bool AllocImage(TCVVirtualImageInfo* Image, int32_t Width, int32_t Height, int32_t BitCount,
                    TCVPixelFormat PixelFormat, bool HasAlpha);
    bool DirectCopyToBitmap(TCVVirtualImageInfo* Image, TCVBitmap& Bitmap);
    int32_t BmpToReleaseIndexOf(const TCVVirtualImageInfo* Image) const;
    TCVBitmap* LentBitmapOf(const TCVVirtualImageInfo* Image) const;
    void FreeLentBitmap(int32_t Index);

    std::unique_ptr<TCVVirtualImageStore> FStore;
    int64_t FFileSize = kInitialFileSize;
    std::vector<std::unique_ptr<TCVVirtualImageInfo>> FImageInfos;
    std::vector<TCVVirtualImageInfo*> FMappedImages; // least recently used first
    std::vector<TFreeBlock> FFreeBlocks;             // in the order they were freed
    int64_t FFreePos = 0;
    int64_t FGrowStep = kInitialFileSize;
    int32_t FMaxMapped = kMaxMapped;
    std::vector<TLentBitmap> FLentBitmaps;
    int64_t FLastImageSize = 0;
    std::string FFilePrefix;
};

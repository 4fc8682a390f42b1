// The one allocation guard every reader passes before it allocates a picture from sizes read in a file.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/defs.h"
#include "core/bitmap/picture_limit.h"

class TCVBitmap;
class TCVMask;

namespace qm {

// Allocated bytes that one byte of stored data may stand for, by the kind of data behind the header.
// Raw rows: a cut file still loads with its missing rows zero, so a stream holding a fair part of the rows
// passes; a few bytes claiming gigabytes do not.
inline constexpr int64_t kRawDataExpansion = 256;
// Run-length or other compressed data: a two-byte run describes hundreds of pixels and a skip or an
// end-of-picture code whole rows, so the ratio is wide; it still bounds what a tiny file may ask for.
inline constexpr int64_t kPackedDataExpansion = 4096;

// Pictures of at most this many bytes pass the comparison with the stream whatever the stream holds: a
// small picture whose data is missing costs nothing and loads as zero rows.
inline constexpr int64_t kSmallPictureBytes = int64_t{1} << 20;

// What a reader is about to allocate from the sizes in a file, and what the stream holds to back it.
struct TCodecAllocation
{
    int64_t Width = 0;
    int64_t Height = 0;
    int32_t BitsPerPixel = 0; // of the pixels allocated (a 4-bit file expanded to cv24RGB: 24)
    int64_t BytesLeft = 0;    // in the stream from where the picture's data starts
    int64_t MaxExpansion = kRawDataExpansion;
};

// The allocated bytes of such a picture, rows padded to 32 bits; -1 when width, height or depth is not
// positive or the size does not fit in 63 bits.
int64_t CodecPictureBytes(const TCodecAllocation& A);

// True when the picture may be allocated: width and height from 1 to 2^31 - 1, its bytes within the picture
// limit (core/bitmap/picture_limit.h), and within what the stream's bytes left can stand for (BytesLeft x
// MaxExpansion, or kSmallPictureBytes when that is larger). Otherwise the progress record's abort flag is set and the
// result is false: the file's sizes cannot be honoured.
bool CheckCodecAllocation(TProgressRec& Progress, const TCodecAllocation& A);

// Blocks copied whole from one file into another (pages taken out of a file): a file's blocks do not overlap,
// so a few times the source's bytes already allow for the odd shared block.
inline constexpr int64_t kCopiedDataExpansion = 4;

// The most bytes a reader may copy out of a stream of StreamBytes into blocks it keeps undecoded (an editor
// holding a file's strips and tag values): the configured limit, and what the stream's bytes can stand for when
// its blocks overlap (Expansion times them). Never below kSmallPictureBytes within the limit, so small files
// always load.
int64_t CodecBlockBudget(int64_t StreamBytes, int64_t Expansion = kRawDataExpansion);

// What a picture costs a load besides its pixels: what one image costs the view that keeps it (its record, its
// parameters, its store entry), so that a file of many empty or tiny pictures is bounded by its bytes as a file
// of large ones is. The thumbnail view checks that its own bookkeeping of an image fits in it.
inline constexpr int64_t kPictureRecordBytes = 4096;

// The pictures of one load weighed together. Every page, frame or layer of one file is backed by the same bytes,
// and a file's tables may name one page's data again and again: each picture passing the guard alone is not
// enough. A load holds one budget, what the guard allows a single picture of the whole file (its bytes at the
// packed ratio, never below kSmallPictureBytes, never above the configured limit), and charges every picture it
// makes or keeps, each its pixels and kPictureRecordBytes. A file whose pages each carry their own data stays
// within it however many pages it has.
class TLoadBudget
{
public:
    // FileBytes: the bytes of the file from where the load starts.
    explicit TLoadBudget(int64_t FileBytes);

    // Charges a picture of Bytes of pixels (a CodecPictureBytes figure; -1 is refused) and its record. False, with
    // nothing charged, when the pictures of the load would pass the budget: the load then fails, through its
    // abort flag.
    bool Charge(int64_t Bytes);
    bool Charge(const TCodecAllocation& Picture);
    // A picture made already, with its alpha channel (an empty one costs its record alone): a page about to be
    // kept.
    bool Charge(TCVBitmap& Picture);

    int64_t Left() const { return FLeft; }

private:
    int64_t FLeft;
};

// The pictures a file of FileBytes may stand for however small each is: a count stated in a file (frames, pages,
// entries) that is weighed before an image is made for each, so that no count is larger than the file's budget
// pays records for. Count itself when it fits; 0 for a negative count.
int32_t AffordablePictureCount(int64_t Count, int64_t FileBytes);

// The 8-bit alpha mask of Width x Height a reader fills: made when Mask is null, allocated and filled opaque
// (255). Without memory for it the mask is freed, the abort flag set and the result nullptr.
TCVMask* StartOpaqueMask(std::unique_ptr<TCVMask>& Mask, int32_t Width, int32_t Height, TProgressRec& Progress);

} // namespace qm

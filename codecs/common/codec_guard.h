// The one allocation guard every reader passes before it allocates a picture from sizes read in a file.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "core/base/allocation_account.h"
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

// What one load of a file of FileBytes (from where the load starts) may hold at once: what the guard allows a
// single picture of the whole file (its bytes at the packed ratio, never below kSmallPictureBytes, never above the
// configured limit). Every page, frame or layer of one file is backed by the same bytes, and a file's tables may
// name one page's data again and again: each picture passing the guard alone is not enough.
int64_t LoadBudgetBytes(int64_t FileBytes);
// What one load may hold at once, its working memory included (a decoder's buffers, the picture a view is taking
// a copy of): twice its budget. What it keeps stays within the budget; past this everything it asks for is refused.
int64_t LoadHoldingLimit(int64_t FileBytes);

// What a picture made already costs a load that keeps it: its pixels with its alpha channel (an empty picture has
// none) and its record.
int64_t KeptPictureCost(TCVBitmap& Picture);

// One load: an allocation account (core/base/allocation_account.h) open on the calling thread for the budget's
// life. Everything the load's threads allocate meanwhile is charged to it where it is allocated (pictures,
// parameters, metadata, tables, strings, the view's store), so a reader that weighs nothing still cannot pass it:
// past its limit, LoadHoldingLimit, the library's allocators give nil and new throws std::bad_alloc, and
// RunWithinBudget turns either into a failed load. Before a picture is made or kept, what the load holds is
// weighed against the file's budget, LoadBudgetBytes: what it keeps stays within that. A load inside another (a
// page's read inside a load of many pages) is charged to both.
class TLoadBudget
{
public:
    explicit TLoadBudget(int64_t FileBytes);
    TLoadBudget(const TLoadBudget&) = delete;
    TLoadBudget& operator=(const TLoadBudget&) = delete;

    // The early check before a picture of Bytes of pixels (a CodecPictureBytes figure; -1 is refused) is
    // allocated: false, with nothing charged, when the pixels and the picture's record would not fit Left().
    // Otherwise the record is charged (the pixels are charged when they are allocated), so that a file of many
    // empty or tiny pictures is bounded by its bytes as one of large ones is. False once the budget is spent.
    bool Charge(int64_t Bytes);
    bool Charge(const TCodecAllocation& Picture);
    // A picture read already, its pixels charged when they were allocated, about to be kept: its record.
    bool Charge(TCVBitmap& Picture);
    // What the load commits to without allocating it here (a picture shown larger than it is stored, disk a store
    // spends), with a record: false, with nothing charged, when it does not fit Left().
    bool Reserve(int64_t Bytes);

    // What the load may still keep: the file's budget less all the load holds (never more than its account, or an
    // account it is part of, can still take).
    int64_t Left() const;
    // True once any allocation or charge of the load was refused: the load has failed.
    bool Spent() const { return FAccount.Refused(); }

private:
    const int64_t FBudget;
    TAllocationAccount FAccount;
    TAllocationScope FScope;
};

// Runs Load, the reading of a file of FileBytes, under a budget of its own. True when the budget was spent: the
// load has failed, and whatever Load raised for it (std::bad_alloc, or a reader's own error made of it) is
// dropped. Anything Load raises with its budget unspent passes on.
bool RunWithinBudget(int64_t FileBytes, const std::function<void(TLoadBudget&)>& Load);
// The FileBytes of a source no file bounds (a page a scanner or camera sends): its load may hold what a picture may.
inline constexpr int64_t kSourceWithoutFile = std::numeric_limits<int64_t>::max();

// The pictures a file of FileBytes may stand for however small each is: a count stated in a file (frames, pages,
// entries) that is weighed before an image is made for each, so that no count is larger than the file's budget
// pays records for. Count itself when it fits; 0 for a negative count.
int32_t AffordablePictureCount(int64_t Count, int64_t FileBytes);

// The 8-bit alpha mask of Width x Height a reader fills: made when Mask is null, allocated and filled opaque
// (255). Without memory for it the mask is freed, the abort flag set and the result nullptr.
TCVMask* StartOpaqueMask(std::unique_ptr<TCVMask>& Mask, int32_t Width, int32_t Height, TProgressRec& Progress);

} // namespace qm

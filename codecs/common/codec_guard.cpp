// The allocation guard of the readers: file sizes checked against the configured limit and the stream.
#include "codecs/common/codec_guard.h"

#include <algorithm>
#include <limits>

#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"

namespace qm {

// Turns a file's byte count into limits on what reading it may allocate. The budget is those bytes
// times an expansion ratio, raised to a small floor and capped by the picture limit. Single
// pictures are checked before allocation, while TLoadBudget follows a whole load through an
// account that RunWithinBudget consults once the load ends.
int64_t CodecBlockBudget(int64_t StreamBytes, int64_t Expansion)
{
    const int64_t ratio = std::max<int64_t>(Expansion, 1);
    // Dividing the maximum by the ratio tests for overflow before multiplying, and too large a
    // product saturates. At ratio 4096, 100 bytes give 409600, which the floor then lifts to
    // 1048576.
    const int64_t backed = StreamBytes > 0 && StreamBytes < std::numeric_limits<int64_t>::max() / ratio
                               ? StreamBytes * ratio
                               : (StreamBytes > 0 ? std::numeric_limits<int64_t>::max() : 0);
    return std::min(GetPictureLimit(), std::max(backed, kSmallPictureBytes));
}

int64_t CodecPictureBytes(const TCodecAllocation& A)
{
    return PictureBytes(A.Width, A.Height, A.BitsPerPixel);
}

bool CheckCodecAllocation(TProgressRec& Progress, const TCodecAllocation& A)
{
    const int64_t bytes = CodecPictureBytes(A);
    bool ok = bytes > 0 && bytes <= GetPictureLimit();
    if (ok && bytes > kSmallPictureBytes) {
        const int64_t left = A.BytesLeft < 0 ? 0 : A.BytesLeft;
        // With ratio 256 and 5000 bytes left, 1280000 bytes pass (1279999 / 256 = 4999) and
        // 1280001 do not.
        const int64_t ratio = A.MaxExpansion < 1 ? 1 : A.MaxExpansion;
        // bytes <= left * ratio, asked without the product.
        ok = (bytes - 1) / ratio < left;
    }
    if (!ok)
        SetAborted(Progress);
    return ok;
}

int64_t LoadBudgetBytes(int64_t FileBytes)
{
    return CodecBlockBudget(FileBytes, kPackedDataExpansion);
}

int64_t LoadHoldingLimit(int64_t FileBytes)
{
    return 2 * LoadBudgetBytes(FileBytes); // the budget is at most the picture limit: no overflow
}

int64_t KeptPictureCost(TCVBitmap& Picture)
{
    if (Picture.IsEmpty())
        return kPictureRecordBytes;
    const int32_t alphaBits = Picture.GetHasAlphaChannel() ? 8 : 0;
    const int64_t pixels =
        CodecPictureBytes({.Width = Picture.GetWidth(),
                           .Height = Picture.GetHeight(),
                           .BitsPerPixel = CVPixelFormatBitCount[Picture.GetPixelFormat()] + alphaBits});
    // Adding the record to -1 would give 4095, a plausible cost, so the failure value is kept
    // apart.
    return pixels < 0 ? -1 : pixels + kPictureRecordBytes;
}

// The current account is looked up before FScope opens this one, so a nested load is tied to the
// load around it. FScope must stay declared after FAccount, which it points to.
TLoadBudget::TLoadBudget(int64_t FileBytes)
    : FBudget(LoadBudgetBytes(FileBytes)), FAccount(LoadHoldingLimit(FileBytes), CurrentAllocationAccount()),
      FScope(&FAccount)
{
}

int64_t TLoadBudget::Left() const
{
    return std::clamp<int64_t>(FBudget - FAccount.Held(), 0, FAccount.Left());
}

bool TLoadBudget::Charge(int64_t Bytes)
{
    // Subtracting the record from Left() instead of adding it to Bytes avoids overflow; with under
    // 4096 left, even zero bytes are refused.
    if (Spent() || Bytes < 0 || Bytes > Left() - kPictureRecordBytes)
        return false;
    return FAccount.Charge(kPictureRecordBytes);
}

bool TLoadBudget::Charge(const TCodecAllocation& Picture)
{
    return Charge(CodecPictureBytes(Picture));
}

bool TLoadBudget::Charge(TCVBitmap&)
{
    return Charge(0);
}

bool TLoadBudget::Reserve(int64_t Bytes)
{
    if (Spent() || Bytes < 0 || Bytes > Left() - kPictureRecordBytes)
        return false;
    return FAccount.Charge(Bytes + kPictureRecordBytes);
}

bool RunWithinBudget(int64_t FileBytes, const std::function<void(TLoadBudget&)>& Load)
{
    TLoadBudget budget(FileBytes);
    try {
        Load(budget);
    } catch (...) {
        if (!budget.Spent())
            throw;
    }
    // Load can also return normally after a refused allocation, so the account decides.
    return budget.Spent();
}

int32_t AffordablePictureCount(int64_t Count, int64_t FileBytes)
{
    const int64_t affordable = LoadBudgetBytes(FileBytes) / kPictureRecordBytes;
    return static_cast<int32_t>(std::clamp<int64_t>(Count, 0, std::min<int64_t>(affordable, INT32_MAX)));
}

TCVMask* StartOpaqueMask(std::unique_ptr<TCVMask>& Mask, int32_t Width, int32_t Height, TProgressRec& Progress)
{
    if (!Mask)
        Mask = std::make_unique<TCVMask>();
    if (!Mask->AllocateBits(Width, Height, 8)) {
        Mask.reset();
        SetAborted(Progress);
        return nullptr;
    }
    Mask->Fill(255);
    return Mask.get();
}

} // namespace qm

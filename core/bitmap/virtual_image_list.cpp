// The virtual image list: space in the store, the mapped images, lending bitmaps, and copying images in and out.
#include "core/bitmap/virtual_image_list.h"

#include "core/base/allocation_account.h"
#include "core/base/bit_counts.h"
#include "core/bitmap/work_bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const TCVDataAccess kRead{cvdRead};
const TCVDataAccess kWrite{cvdWrite};
const TCVDataAccess kReadWrite{cvdRead, cvdWrite};

int64_t StoredRowLen(const TCVVirtualImageInfo& image)
{
    return CVBitmapRowLen(image.Width, image.BitCount, 32);
}

int64_t StoredAlphaRowLen(const TCVVirtualImageInfo& image)
{
    return CVBitmapRowLen(image.Width, 8, 32);
}

// Where the alpha part (its Full byte, then its rows) starts inside the image's bytes.
int64_t AlphaOffset(const TCVVirtualImageInfo& image)
{
    return image.Height * StoredRowLen(image);
}

// Where the palette part starts: behind the alpha part, when there is one.
int64_t PaletteOffset(const TCVVirtualImageInfo& image)
{
    return AlphaOffset(image) + (image.HasAlpha ? 1 + image.Height * StoredAlphaRowLen(image) : 0);
}

using TPalette = std::array<TRGB, 256>;

TPalette PaletteOf(TCVBaseBitmap& bitmap)
{
    TPalette palette{};
    for (int32_t i = 0; i < std::min<int32_t>(bitmap.GetPaletteLen(), palette.size()); ++i)
        palette[static_cast<size_t>(i)] = bitmap.GetPalette(i);
    return palette;
}

TPalette PaletteOf(const TBitmap& bitmap)
{
    std::array<TRGBQuad, 256> table{};
    bitmap.GetColorTable(0, static_cast<uint32_t>(table.size()), table.data());
    TPalette palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = TRGB{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed};
    return palette;
}

// Only an image with room for a palette takes one; callers build the palette only for such an image.
void StorePalette(const TPalette& palette, const TCVVirtualImageInfo& image)
{
    uint8_t* part = image.MappedBits + PaletteOffset(image);
    for (const TRGB& entry : palette) {
        *part++ = entry.b;
        *part++ = entry.g;
        *part++ = entry.r;
    }
}

// A bitmap allocated as the image takes its palette (an image without one leaves the bitmap's as it is).
void RestorePalette(const TCVVirtualImageInfo& image, TCVBitmap& bitmap)
{
    if (!image.HasPalette)
        return;
    const uint8_t* part = image.MappedBits + PaletteOffset(image);
    for (int32_t i = 0; i < std::min<int32_t>(bitmap.GetPaletteLen(), 256); ++i, part += 3)
        bitmap.SetPalette(i, TRGB{part[0], part[1], part[2]});
}

// Stored rows run bottom row first; a bitmap's row 0 is its top row. Only the bytes both rows have are copied,
// so a bitmap with another row alignment (or bit count) never reads or writes past either row.
// An alpha channel of another size than its picture meets the stored rows it has, and no more.
void RowsToStore(TCVBaseBitmap& bitmap, uint8_t* stored, int64_t storedRowLen, int32_t storedRows)
{
    const int32_t height = bitmap.GetHeight();
    const auto bytes = static_cast<size_t>(std::max<int64_t>(0, std::min(storedRowLen, bitmap.GetRowLen())));
    for (int32_t i = 0; i < std::min(height, storedRows); ++i)
        std::memcpy(stored + i * storedRowLen, bitmap.GetScanLine(height - 1 - i), bytes);
}

void RowsFromStore(const uint8_t* stored, int64_t storedRowLen, int32_t storedRows, TCVBaseBitmap& bitmap)
{
    const int32_t height = bitmap.GetHeight();
    const auto bytes = static_cast<size_t>(std::max<int64_t>(0, std::min(storedRowLen, bitmap.GetRowLen())));
    for (int32_t i = 0; i < std::min(height, storedRows); ++i)
        std::memcpy(bitmap.GetScanLine(height - 1 - i), stored + i * storedRowLen, bytes);
}

// Writes a bitmap of the image's size into the mapped image: its rows, with an alpha channel the channel's Full
// flag and rows, and its palette.
void StoreBitmap(TCVBaseBitmap& bitmap, TCVBitmap* alpha, const TCVVirtualImageInfo& image)
{
    RowsToStore(bitmap, image.MappedBits, StoredRowLen(image), image.Height);
    if (alpha != nullptr && image.HasAlpha) {
        uint8_t* part = image.MappedBits + AlphaOffset(image);
        part[0] = alpha->GetFull() ? 1 : 0;
        RowsToStore(*alpha, part + 1, StoredAlphaRowLen(image), image.Height);
    }
    if (image.HasPalette)
        StorePalette(PaletteOf(bitmap), image);
}

TCVBitmap* AlphaOf(TCVBaseBitmap& bitmap)
{
    auto* cv = dynamic_cast<TCVBitmap*>(&bitmap);
    return cv != nullptr && cv->GetHasAlphaChannel() ? cv->GetAlphaChannel() : nullptr;
}

} // namespace

int64_t TCVVirtualImageList::ImageBytes(int32_t Width, int32_t Height, int32_t BitCount, bool HasAlpha, bool HasPalette)
{
    if (Width < 0 || Height < 0 || BitCount < 0)
        return -1;
    int64_t size = 0;
    if (__builtin_mul_overflow(int64_t{Height}, CVBitmapRowLen(Width, BitCount, 32), &size))
        return -1;
    if (HasAlpha) {
        // The Full byte, then the alpha rows; both terms are far inside the range, only the sum can leave it.
        const int64_t alpha = 1 + int64_t{Height} * CVBitmapRowLen(Width, 8, 32);
        if (__builtin_add_overflow(size, alpha, &size))
            return -1;
    }
    if (HasPalette && __builtin_add_overflow(size, kPaletteBytes, &size))
        return -1;
    return size;
}

TCVVirtualImageList::TCVVirtualImageList(const std::string& FilePrefix) : FFilePrefix(FilePrefix)
{
    CreateEx();
}

TCVVirtualImageList::~TCVVirtualImageList()
{
    DestroyEx();
}

void TCVVirtualImageList::ResetSpace()
{
    FFileSize = kInitialFileSize;
    FFreePos = 0;
    FGrowStep = kInitialFileSize;
    FLastImageSize = 0;
}

void TCVVirtualImageList::CreateEx()
{
    ResetSpace();
    FStore = std::make_unique<TCVVirtualImageStore>();
    FStore->Create(static_cast<uint64_t>(FFileSize), FFilePrefix);
}

void TCVVirtualImageList::DestroyEx()
{
    while (!FLentBitmaps.empty())
        FreeLentBitmap(static_cast<int32_t>(FLentBitmaps.size()) - 1);
    FreeBits();
    FFreeBlocks.clear();
    if (FStore)
        FStore->Free();
}

void TCVVirtualImageList::FreeBits()
{
    DiscardAll();
    FImageInfos.clear();
}

void TCVVirtualImageList::RemoveImageInfo(int32_t I)
{
    FImageInfos.erase(FImageInfos.begin() + I);
}

// ---------------------------------------------------------------------------------------------- space and mapping

bool TCVVirtualImageList::ReAllocateBits()
{
    // Ranges freed so far are given up: the file is rewritten at its new size from here on.
    FFreeBlocks.clear();
    DiscardAll();
    if (FStore->IsCreated())
        return FStore->Resize(static_cast<uint64_t>(FFileSize));
    return FStore->Create(static_cast<uint64_t>(FFileSize), FFilePrefix);
}

void TCVVirtualImageList::DiscardImage(TCVVirtualImageInfo* Image)
{
    if (Image->MappedBits == nullptr)
        return;
    FStore->UnMap(Image->MappedBits);
    FMappedImages.erase(std::find(FMappedImages.begin(), FMappedImages.end(), Image));
    Image->MappedBits = nullptr;
}

void TCVVirtualImageList::DiscardOne()
{
    if (!FMappedImages.empty())
        DiscardImage(FMappedImages.front());
}

void TCVVirtualImageList::DiscardAll()
{
    while (!FMappedImages.empty())
        DiscardImage(FMappedImages.front());
}

bool TCVVirtualImageList::MapImage(TCVVirtualImageInfo* Image, TCVDataAccess Access)
{
    if (Image->MappedBits != nullptr && !(Image->MappedAccess == Access))
        DiscardImage(Image);
    if (Image->MappedBits != nullptr) {
        // Already mapped as asked: it becomes the most recently used.
        FMappedImages.erase(std::find(FMappedImages.begin(), FMappedImages.end(), Image));
        FMappedImages.push_back(Image);
        return true;
    }
    // The count may reach one more than the limit: the limit is checked before the new mapping is added.
    while (GetMappedCount() > FMaxMapped)
        DiscardOne();
    void* bits = FStore->Map(static_cast<uint64_t>(Image->FilePos), static_cast<uint64_t>(Image->Size), Access);
    if (bits == nullptr)
        return false;
    Image->MappedBits = static_cast<uint8_t*>(bits);
    Image->MappedAccess = Access;
    FMappedImages.push_back(Image);
    return true;
}

bool TCVVirtualImageList::AllocImage(TCVVirtualImageInfo* Image, int32_t Width, int32_t Height, int32_t BitCount,
                                     TCVPixelFormat PixelFormat, bool HasAlpha)
{
    const bool hasPalette = PixelFormat == cv8p;
    const int64_t size = ImageBytes(Width, Height, BitCount, HasAlpha, hasPalette);
    if (size < 0)
        return false;
    // A mapping of the old range belongs to the old range.
    DiscardImage(Image);

    // First fit; a block is used whole, its extra bytes stay idle while the image lives.
    const auto block =
        std::find_if(FFreeBlocks.begin(), FFreeBlocks.end(), [size](const TFreeBlock& b) { return b.Size >= size; });
    const bool reused = block != FFreeBlocks.end();
    const int64_t position = reused ? block->FilePos : FFreePos;
    if (!reused) {
        if (FGrowStep < size)
            FGrowStep = size + FLastImageSize;
        FLastImageSize = size;
        if (FFreePos + size > FFileSize && !GrowFile(FFileSize + FGrowStep, false))
            return false;
    }

    const TCVVirtualImageInfo old = *Image;
    Image->FilePos = position;
    Image->Size = size;
    Image->OriginalWidth = Width;
    Image->OriginalHeight = Height;
    Image->HasAlpha = HasAlpha;
    Image->HasPalette = hasPalette;
    Image->Width = Width;
    Image->Height = Height;
    Image->BitCount = BitCount;
    Image->PixelFormat = PixelFormat;
    if (!MapImage(Image, kWrite)) {
        *Image = old; // the range stays free; the old range keeps the image's bytes
        return false;
    }
    if (reused)
        FFreeBlocks.erase(block);
    else
        FFreePos += size;
    // Reused ranges and file pages hold whatever was there before: a new image starts from zero.
    std::memset(Image->MappedBits, 0, static_cast<size_t>(size));
    return true;
}

void TCVVirtualImageList::PrepareSpaceFor(int32_t Width, int32_t Height, int32_t BitCount, int32_t ImageCount)
{
    const int64_t one = ImageBytes(Width, Height, BitCount, false);
    int64_t bytes = 0;
    if (one <= 0 || ImageCount <= 0 || __builtin_mul_overflow(one, int64_t{ImageCount}, &bytes) ||
        __builtin_add_overflow(FFileSize, bytes, &bytes))
        return;
    GrowFile(bytes, true);
}

bool TCVVirtualImageList::GrowFile(int64_t Size, bool Ahead)
{
    // The disk the file grows by is spent by the work that adds the images (a load that fills a view): it is
    // charged to that work's account like its memory, and refused with it. Room made ahead is only an
    // optimisation, not asked for where the account cannot pay for it.
    const int64_t growth = Size - FFileSize;
    qm::TAllocationAccount* account = qm::CurrentAllocationAccount();
    if (account != nullptr && growth > 0 && ((Ahead && growth > account->Left()) || !account->Charge(growth)))
        return false;
    const int64_t before = FFileSize;
    FFileSize = Size;
    if (ReAllocateBits())
        return true;
    FFileSize = before;
    if (account != nullptr && growth > 0)
        account->Release(growth);
    return false;
}

// ---------------------------------------------------------------------------------------------- adding

TCVVirtualImageInfo* TCVVirtualImageList::AddBlankImage(int32_t Width, int32_t Height, int32_t BitCount,
                                                        TCVPixelFormat PixelFormat, bool HasAlpha)
{
    auto image = std::make_unique<TCVVirtualImageInfo>();
    if (!AllocImage(image.get(), Width, Height, BitCount, PixelFormat, HasAlpha))
        return nullptr;
    FImageInfos.push_back(std::move(image));
    return FImageInfos.back().get();
}

TCVVirtualImageInfo* TCVVirtualImageList::AddCVBitmap(TCVBaseBitmap& Bitmap)
{
    TCVBitmap* alpha = AlphaOf(Bitmap);
    TCVVirtualImageInfo* image = AddBlankImage(Bitmap.GetWidth(), Bitmap.GetHeight(), Bitmap.GetBitCount(),
                                               Bitmap.GetPixelFormat(), alpha != nullptr);
    if (image != nullptr)
        StoreBitmap(Bitmap, alpha, *image);
    return image;
}

TCVVirtualImageInfo* TCVVirtualImageList::AddBitmap(TBitmap& Bitmap)
{
    TCVBitmap wrapper;
    wrapper.EncapsulateTBitmap(&Bitmap, false);
    return AddCVBitmap(wrapper);
}

TCVVirtualImageInfo* TCVVirtualImageList::AddBitmapRect(TBitmap& Bitmap, int32_t X, int32_t Y, int32_t Width,
                                                        int32_t Height)
{
    const TPixelFormat format = Bitmap.GetPixelFormat();
    // The row copy carries 1-, 8- and 24-bit rows only; any other format would leave the image's pixels unset.
    if ((format != pf1bit && format != pf8bit && format != pf24bit) || X < 0 || Y < 0)
        return nullptr;
    const int32_t bitCount = _Pixelformat2BitCount(format);
    if (CVBitmapRowLen(Width, bitCount, 32) > UINT32_MAX)
        return nullptr; // the copy addresses rows with 32-bit lengths
    TCVVirtualImageInfo* image =
        AddBlankImage(Width, Height, bitCount, CVVCLPixelFormat2CorvanePixelFormat(format), false);
    if (image == nullptr)
        return nullptr;
    // The buffer's first row meets the rectangle's bottom row, the order the rows are stored in.
    CVBitmapMapXCopy(image->MappedBits, static_cast<uint32_t>(StoredRowLen(*image)), static_cast<uint32_t>(bitCount),
                     Bitmap, 0, 0, static_cast<uint32_t>(X), static_cast<uint32_t>(Y), static_cast<uint32_t>(Width),
                     static_cast<uint32_t>(Height), 1);
    if (image->HasPalette)
        StorePalette(PaletteOf(Bitmap), *image);
    return image;
}

// ---------------------------------------------------------------------------------------------- copies and loans

bool TCVVirtualImageList::DirectCopyToBitmap(TCVVirtualImageInfo* Image, TCVBitmap& Bitmap)
{
    if (!MapImage(Image, kRead))
        return false;
    if (!Bitmap.Allocate(Image->Width, Image->Height, Image->PixelFormat) && Image->Width > 0 && Image->Height > 0)
        return false;
    // Allocating may not move the list, but the pointer is taken afterwards all the same.
    const uint8_t* bits = Image->MappedBits;
    RowsFromStore(bits, StoredRowLen(*Image), Image->Height, Bitmap);
    const uint8_t* part = bits + AlphaOffset(*Image);
    if (Image->HasAlpha && part[0] == 0) {
        TCVBitmap* alpha = Bitmap.GetAlphaChannel();
        RowsFromStore(part + 1, StoredAlphaRowLen(*Image), Image->Height, *alpha);
        alpha->SetFull(false);
    } else {
        // A fully opaque channel is stored only as its Full byte: the picture comes back without one.
        Bitmap.SetAlphaChannel(nullptr);
    }
    RestorePalette(*Image, Bitmap);
    return true;
}

void TCVVirtualImageList::CopyToCVBitmap(TCVVirtualImageInfo* Image, TCVBitmap& Bitmap)
{
    if (Image == nullptr)
        return;
    if (TCVBitmap* lent = LentBitmapOf(Image)) {
        if (lent != &Bitmap)
            Bitmap.Assign(lent);
        return;
    }
    DirectCopyToBitmap(Image, Bitmap);
}

void TCVVirtualImageList::CopyFromCVBitmap(TCVVirtualImageInfo* Image, TCVBitmap& Bitmap)
{
    if (Image == nullptr)
        return;
    TCVBitmap* alpha = AlphaOf(Bitmap);
    const bool reshaped = Bitmap.GetWidth() != Image->Width || Bitmap.GetHeight() != Image->Height ||
                          Bitmap.GetBitCount() != Image->BitCount || (alpha != nullptr) != Image->HasAlpha ||
                          (Bitmap.GetPixelFormat() == cv8p) != Image->HasPalette;
    // New space leaves the old range to idle until the list empties; it is not offered to later images.
    const bool ready = reshaped ? AllocImage(Image, Bitmap.GetWidth(), Bitmap.GetHeight(), Bitmap.GetBitCount(),
                                             Bitmap.GetPixelFormat(), alpha != nullptr)
                                : MapImage(Image, kReadWrite);
    if (ready)
        StoreBitmap(Bitmap, alpha, *Image);
}

int32_t TCVVirtualImageList::BmpToReleaseIndexOf(const TCVVirtualImageInfo* Image) const
{
    for (size_t i = 0; i < FLentBitmaps.size(); ++i)
        if (FLentBitmaps[i].Image == Image)
            return static_cast<int32_t>(i);
    return -1;
}

TCVBitmap* TCVVirtualImageList::LentBitmapOf(const TCVVirtualImageInfo* Image) const
{
    const int32_t index = BmpToReleaseIndexOf(Image);
    return index < 0 ? nullptr : FLentBitmaps[static_cast<size_t>(index)].Bitmap.get();
}

void TCVVirtualImageList::FreeLentBitmap(int32_t Index)
{
    FLentBitmaps[static_cast<size_t>(Index)].Image->HandedOut = false;
    FLentBitmaps.erase(FLentBitmaps.begin() + Index);
}

std::shared_ptr<TCVBitmap> TCVVirtualImageList::GetBitmap(TCVVirtualImageInfo* Image)
{
    if (Image == nullptr)
        return nullptr;
    const int32_t index = BmpToReleaseIndexOf(Image);
    if (index >= 0) {
        TLentBitmap& lent = FLentBitmaps[static_cast<size_t>(index)];
        ++lent.RefCount;
        return lent.Bitmap;
    }
    auto bitmap = std::make_shared<TCVBitmap>();
    if (!DirectCopyToBitmap(Image, *bitmap))
        return nullptr;
    FLentBitmaps.push_back({Image, bitmap, 1});
    Image->HandedOut = true;
    return bitmap;
}

void TCVVirtualImageList::ReleaseBitmap(TCVBitmap* Bitmap, bool WriteBack)
{
    if (Bitmap == nullptr)
        return;
    const auto lent = std::find_if(FLentBitmaps.begin(), FLentBitmaps.end(),
                                   [Bitmap](const TLentBitmap& l) { return l.Bitmap.get() == Bitmap; });
    if (lent == FLentBitmaps.end())
        return;
    // Pixels drawn through the bitmap's canvas live in the class-library bitmap it wraps.
    if (Bitmap->GetLocation() == cvTBitmap)
        Bitmap->UpdateFromTBitmap();
    --lent->RefCount;
    TCVVirtualImageInfo* image = lent->Image;
    const auto index = static_cast<int32_t>(lent - FLentBitmaps.begin());
    if (WriteBack)
        CopyFromCVBitmap(image, *Bitmap);
    if (FLentBitmaps[static_cast<size_t>(index)].RefCount <= 0)
        FreeLentBitmap(index);
}

void TCVVirtualImageList::ReleaseBitmapByImage(TCVVirtualImageInfo* Image, bool WriteBack)
{
    ReleaseBitmap(LentBitmapOf(Image), WriteBack);
}

uint8_t* TCVVirtualImageList::GetImageBits(TCVVirtualImageInfo* Image)
{
    if (Image == nullptr)
        return nullptr;
    if (Image->HandedOut) {
        TCVBitmap* lent = LentBitmapOf(Image);
        return lent == nullptr || lent->GetHeight() <= 0 ? nullptr : lent->GetScanLine(lent->GetHeight() - 1);
    }
    return MapImage(Image, kRead) ? Image->MappedBits : nullptr;
}

uint8_t* TCVVirtualImageList::GetAlphaBits(TCVVirtualImageInfo* Image)
{
    if (Image == nullptr || !Image->HasAlpha)
        return nullptr;
    if (Image->HandedOut) {
        TCVBitmap* lent = LentBitmapOf(Image);
        if (lent == nullptr || !lent->GetHasAlphaChannel() || lent->GetHeight() <= 0)
            return nullptr;
        TCVBitmap* alpha = lent->GetAlphaChannel();
        return alpha->GetScanLine(alpha->GetHeight() - 1);
    }
    if (!MapImage(Image, kRead))
        return nullptr;
    uint8_t* part = Image->MappedBits + AlphaOffset(*Image);
    return part[0] == 0 ? part + 1 : nullptr;
}

// ---------------------------------------------------------------------------------------------- queries

TCVVirtualImageInfo* TCVVirtualImageList::GetImageFromIndex(int32_t I) const
{
    return I >= 0 && I < GetImageCount() ? FImageInfos[static_cast<size_t>(I)].get() : nullptr;
}

int32_t TCVVirtualImageList::FindImageIndex(const TCVVirtualImageInfo* Image) const
{
    for (size_t i = 0; i < FImageInfos.size(); ++i)
        if (FImageInfos[i].get() == Image)
            return static_cast<int32_t>(i);
    return -1;
}

int64_t TCVVirtualImageList::GetImageFilePos(const TCVVirtualImageInfo* Image) const
{
    return Image == nullptr ? 0 : Image->FilePos;
}

int32_t TCVVirtualImageList::GetImageWidth(TCVVirtualImageInfo* Image)
{
    if (Image == nullptr)
        return 0;
    TCVBitmap* lent = LentBitmapOf(Image);
    return lent != nullptr ? lent->GetWidth() : Image->Width;
}

int32_t TCVVirtualImageList::GetImageHeight(TCVVirtualImageInfo* Image)
{
    if (Image == nullptr)
        return 0;
    TCVBitmap* lent = LentBitmapOf(Image);
    return lent != nullptr ? lent->GetHeight() : Image->Height;
}

int32_t TCVVirtualImageList::GetImageBitCount(TCVVirtualImageInfo* Image)
{
    if (Image == nullptr)
        return 0;
    TCVBitmap* lent = LentBitmapOf(Image);
    return lent != nullptr ? lent->GetBitCount() : Image->BitCount;
}

TCVPixelFormat TCVVirtualImageList::GetImagePixelFormat(TCVVirtualImageInfo* Image)
{
    if (Image == nullptr)
        return cvnull;
    TCVBitmap* lent = LentBitmapOf(Image);
    return lent != nullptr ? lent->GetPixelFormat() : Image->PixelFormat;
}

int32_t TCVVirtualImageList::GetImageOriginalWidth(const TCVVirtualImageInfo* Image) const
{
    return Image == nullptr ? 0 : Image->OriginalWidth;
}

int32_t TCVVirtualImageList::GetImageOriginalHeight(const TCVVirtualImageInfo* Image) const
{
    return Image == nullptr ? 0 : Image->OriginalHeight;
}

void TCVVirtualImageList::SetImageOriginalWidth(TCVVirtualImageInfo* Image, int32_t Value)
{
    if (Image != nullptr)
        Image->OriginalWidth = Value;
}

void TCVVirtualImageList::SetImageOriginalHeight(TCVVirtualImageInfo* Image, int32_t Value)
{
    if (Image != nullptr)
        Image->OriginalHeight = Value;
}

// ---------------------------------------------------------------------------------------------- removal

void TCVVirtualImageList::Delete(TCVVirtualImageInfo* Image)
{
    const int32_t index = FindImageIndex(Image);
    if (index < 0)
        return;
    FFreeBlocks.push_back({Image->FilePos, Image->Size});
    const int32_t lent = BmpToReleaseIndexOf(Image);
    if (lent >= 0)
        FreeLentBitmap(lent);
    DiscardImage(Image);
    RemoveImageInfo(index);
    if (FImageInfos.empty()) {
        FFileSize = FGrowStep;
        FFreePos = 0;
        ReAllocateBits();
    }
}

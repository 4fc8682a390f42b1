// TCVBitmap storage: choosing the place (memory block, fragments, temporary file, wrapped class-library bitmap),
// serving rows from it, and moving the pixels between places, alignments and bitmaps.
#include "core/bitmap/bitmap.h"

#include "core/base/allocators.h"
#include "core/bitmap/palette.h"
#include "platform/base/exceptions.h"
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

constinit int64_t CVDefMinFileSize = -1;

namespace {

constexpr int64_t kBlockSlack = 128; // extra bytes asked with each block, room for the 64-byte alignment
constexpr uintptr_t kPixelBlockAlignment = 64;
constexpr int64_t kMinFragmentSize = 10485760; // after the first try, fragments are at least 10 MB
constexpr int64_t kDefaultMinFileSize = 33554432;

constinit std::atomic<int64_t> gPixelBlockLimit{std::numeric_limits<int64_t>::max()};

// RowLen * Height, or -1 when it does not fit 64 bits.
int64_t ImageSize(int64_t rowLen, int32_t height)
{
    int64_t size = 0;
    if (rowLen < 0 || height < 0 || __builtin_mul_overflow(rowLen, static_cast<int64_t>(height), &size))
        return -1;
    return size;
}

// The class-library format a wrapped bitmap takes for a pixel format, and the format the picture then has;
// pfCustom for the formats a class-library bitmap cannot hold.
struct TWrappedFormat
{
    TPixelFormat ClassLibrary;
    TCVPixelFormat Own;
};

TWrappedFormat WrappedFormatOf(TCVPixelFormat format)
{
    switch (format) {
    case cv1g:
        return {pf1bit, cv1g};
    case cv8p:
        return {pf8bit, cv8p};
    case cv8g:
    case cv16g: // kept as 8-bit grey: the rows are converted when pixels move in
        return {pf8bit, cv8g};
    case cv24RGB:
        return {pf24bit, cv24RGB};
    case cv32RGB:
        return {pf32bit, cv32RGB};
    default:
        return {pfCustom, cvnull};
    }
}

// Why a class-library bitmap cannot take a format; raised and caught inside the allocation, which then fails.
const char* WrappedRefusal(TCVPixelFormat format)
{
    switch (format) {
    case cv32f:
        return "cv32f pixel format not allowed when Location=cvTBitmap";
    case cvCMYK:
        return "cvCMYK pixel format not allowed when Location=cvTBitmap";
    case cv48RGB:
        return "cvRGB48 pixel format not allowed when Location=cvTBitmap";
    case cvCIELab:
        return "cvCIELab pixel format not allowed when Location=cvTBitmap";
    default:
        return "no pixel format";
    }
}

uint8_t* AllocateBlock(TCVMemoryAllocator allocator, size_t size)
{
    switch (allocator) {
    case cvmaVCL:
        return static_cast<uint8_t*>(std::malloc(size));
    case cvmaSystem:
        return static_cast<uint8_t*>(CVSystemAlloc(size));
    default:
        return static_cast<uint8_t*>(CVAutoAlloc(size));
    }
}

} // namespace

namespace qm {

void SetPixelBlockLimit(int64_t bytes)
{
    gPixelBlockLimit = bytes < 0 ? std::numeric_limits<int64_t>::max() : bytes;
}

} // namespace qm

TCVBitmap::TBlock::TBlock(TBlock&& other) noexcept : Raw(other.Raw), By(other.By)
{
    other.Raw = nullptr;
}

TCVBitmap::TBlock& TCVBitmap::TBlock::operator=(TBlock&& other) noexcept
{
    if (this != &other) {
        Release();
        Raw = std::exchange(other.Raw, nullptr);
        By = other.By;
    }
    return *this;
}

TCVBitmap::TBlock::~TBlock()
{
    Release();
}

void TCVBitmap::TBlock::Release() noexcept
{
    if (Raw == nullptr)
        return;
    void* p = Raw;
    switch (By) {
    case cvmaVCL:
        std::free(p);
        break;
    case cvmaSystem:
        CVSystemFree(p);
        break;
    default:
        CVAutoFree(p);
    }
    Raw = nullptr;
}

int64_t TCVBitmap::DefaultMinFileSize()
{
    if (CVDefMinFileSize != -1)
        return CVDefMinFileSize;
    const uint64_t total = CVGetMemory(false);
    if (total == 0)
        return kDefaultMinFileSize;
    return static_cast<int64_t>(static_cast<double>(total) / 1.3);
}

void TCVBitmap::SetGeometry(int32_t Width, int32_t Height, TCVPixelFormat Format)
{
    FImage.Width = Width;
    FImage.Height = Height;
    FImage.PixelFormat = Format;
    FImage.BitCount = qm::BitCountOf(Format);
    FImage.ChannelCount = qm::ChannelCountOf(Format);
    // A wrapped bitmap's rows are always aligned to 32 bits, whatever the alignment asked for.
    FImage.RowLen = CVBitmapRowLen(Width, FImage.BitCount, FLocation == cvTBitmap ? 32 : FBitAlignment);
}

bool TCVBitmap::AllocateImage()
{
    if (FImage.Width < 1 || FImage.Height < 1 || FImage.BitCount == 0)
        return false;
    if (FImage.PixelFormat == cv8p) {
        FImage.Palette.reset(new (std::nothrow) TRGB[256]());
        if (!FImage.Palette)
            return false;
        FImage.PaletteLen = 256;
    }
    SetGeometry(FImage.Width, FImage.Height, FImage.PixelFormat);
    const int64_t size = ImageSize(FImage.RowLen, FImage.Height);
    if (size <= 0)
        return false;
    if (FMinFileSize == kMinFileSizePending && (FLocation == cvFile || FLocation == cvMemory))
        FMinFileSize = DefaultMinFileSize();
    if (FLocation == cvFile && size < FMinFileSize)
        FLocation = cvMemory;
    else if (FLocation == cvMemory && size > FMinFileSize)
        FLocation = cvFile;

    bool placed = false;
    if (FLocation == cvFile && !(placed = AllocateFile(size)))
        FLocation = cvMemory;
    if (FLocation == cvMemory) {
        placed = AllocateMemory(size) || FragmentedAlloc();
        if (!placed) {
            FLocation = cvFile;
            placed = AllocateFile(size);
        }
    } else if (FLocation == cvTBitmap) {
        placed = PlaceInTBitmap(true);
    }
    FImage.Full = false;
    return placed;
}

bool TCVBitmap::AllocateMemory(int64_t Size)
{
    FImage.Block = TBlock{};
    FImage.PixelBlock = nullptr;
    if (Size > gPixelBlockLimit.load() || Size > std::numeric_limits<int64_t>::max() - kBlockSlack)
        return false;
    uint8_t* raw = AllocateBlock(FAllocator, static_cast<size_t>(Size + kBlockSlack));
    if (raw == nullptr)
        return false;
    FImage.Block = TBlock(raw, FAllocator);
    const auto address = reinterpret_cast<uintptr_t>(raw);
    FImage.PixelBlock = raw + ((kPixelBlockAlignment - address % kPixelBlockAlignment) % kPixelBlockAlignment);
    return true;
}

// Rows in several system blocks when one block of the whole size cannot be had: 4 fragments first, then
// twice as many each time, while the fragments stay at least 10 MB and fewer than the rows.
bool TCVBitmap::FragmentedAlloc()
{
    FreeFragments();
    const int64_t height = FImage.Height;
    // Each fragment is a separate request, so the system may promise them all without having the memory;
    // a picture larger than the physical memory would then fail on first touch instead of here.
    const uint64_t physical = CVGetMemory(false);
    if (physical != 0 && static_cast<uint64_t>(ImageSize(FImage.RowLen, FImage.Height)) > physical)
        return false;
    for (int64_t n = 4;; n *= 2) {
        const int64_t rows = (height + n - 1) / n;
        const int64_t fragmentSize = rows * FImage.RowLen;
        if (fragmentSize < kMinFragmentSize && n > 4)
            return false;
        std::vector<TBlock> fragments;
        fragments.reserve(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            auto* raw = static_cast<uint8_t*>(CVSystemAlloc(static_cast<size_t>(fragmentSize)));
            if (raw == nullptr)
                break;
            fragments.emplace_back(raw, cvmaSystem);
        }
        if (static_cast<int64_t>(fragments.size()) == n) {
            FImage.Fragments = std::move(fragments);
            FImage.FragmentRows = static_cast<int32_t>(rows);
            return true;
        }
        if (n * 2 >= height)
            return false;
    }
}

void TCVBitmap::FreeFragments()
{
    FImage.Fragments.clear();
    FImage.FragmentRows = 0;
}

// A temporary file of the whole size, reserved on the disk and mapped whole, so that every row stays valid.
bool TCVBitmap::AllocateFile(int64_t Size)
{
    FImage.Mapping.Unmap();
    if (!FImage.FileStore)
        FImage.FileStore = std::make_unique<TCVFileBuffer>();
    if (!FImage.FileStore->AllocateFile(static_cast<uint64_t>(Size), "IMG"))
        return false;
    if (!FImage.Mapping.Map(FImage.FileStore->GetTempStream()->File(), true)) {
        FImage.FileStore->DeAllocate();
        return false;
    }
    return true;
}

bool TCVBitmap::PlaceInTBitmap(bool CheckMemory)
{
    const TWrappedFormat format = WrappedFormatOf(FImage.PixelFormat);
    const TCVPixelFormat requested = FImage.PixelFormat;
    const int32_t width = FImage.Width;
    const int32_t height = FImage.Height;
    SetGeometry(width, height, format.Own);
    if (CheckMemory) {
        const uint64_t physical = CVGetMemory(false);
        const int64_t size = ImageSize(FImage.RowLen, height);
        if (size < 0 || (physical != 0 && static_cast<uint64_t>(size) > physical))
            return false;
    }
    try {
        if (format.ClassLibrary == pfCustom)
            throw Exception(WrappedRefusal(requested));
        if (FImage.VclBitmap == nullptr) {
            FImage.OwnedVclBitmap = std::make_unique<TBitmap>();
            FImage.VclBitmap = FImage.OwnedVclBitmap.get();
        }
        TBitmap& bitmap = *FImage.VclBitmap;
        bitmap.SetSize(1, 1);
        if (CheckMemory)
            bitmap.SetPixelFormat(pfDevice);
        bitmap.SetPixelFormat(format.ClassLibrary);
        bitmap.SetSize(width, height);
        if (format.Own == cv8g)
            CVSetGrayPalette(bitmap);
        BuildBitmapScanlines();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

uint8_t* TCVBitmap::GetScanLine(int32_t Row)
{
    assert(Row >= 0 && Row < FImage.Height);
    const int64_t row = Row;
    switch (FLocation) {
    case cvMemory:
        if (!FImage.Fragments.empty()) {
            const int64_t perFragment = FImage.FragmentRows;
            return FImage.Fragments[static_cast<size_t>(row / perFragment)].Raw + (row % perFragment) * FImage.RowLen;
        }
        return FImage.PixelBlock + (FImage.Height - row - 1) * FImage.RowLen;
    case cvFile:
        return FImage.Mapping.Data() + row * FImage.RowLen;
    case cvTBitmap:
        return FImage.VclRowTable[static_cast<size_t>(row)];
    }
    return nullptr;
}

std::optional<int64_t> TCVBitmap::GetRowStride()
{
    const int32_t height = GetHeight();
    if (height < 2 || IsEmpty())
        return std::nullopt;
    if (FLocation == cvMemory && FImage.Fragments.empty())
        return -FImage.RowLen;
    if (FLocation == cvFile)
        return FImage.RowLen;
    // Fragments and wrapped bitmaps: every row must be checked, two adjacent rows prove nothing.
    const int64_t stride = GetScanLine(1) - GetScanLine(0);
    for (int32_t y = 2; y < height; ++y)
        if (GetScanLine(y) - GetScanLine(y - 1) != stride)
            return std::nullopt;
    return stride;
}

void TCVBitmap::CopyRowsFrom(TCVBitmap& Source)
{
    const int32_t height = std::min(FImage.Height, Source.FImage.Height);
    if (FImage.PixelFormat == Source.FImage.PixelFormat) {
        const auto bytes = static_cast<size_t>(std::min(FImage.RowLen, Source.FImage.RowLen));
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(GetScanLine(y), Source.GetScanLine(y), bytes);
        return;
    }
    // A class-library bitmap holds 16-bit grey as 8-bit grey: the high byte of each word.
    assert(Source.FImage.PixelFormat == cv16g && FImage.PixelFormat == cv8g);
    if (Source.FImage.PixelFormat != cv16g || FImage.PixelFormat != cv8g)
        return;
    const int32_t width = std::min(FImage.Width, Source.FImage.Width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = Source.GetScanLine(y);
        uint8_t* dst = GetScanLine(y);
        for (int32_t x = 0; x < width; ++x)
            dst[x] = src[2 * x + 1];
    }
}

void TCVBitmap::SwitchTo(TCVBitmap& Target)
{
    if (&Target == this)
        return;
    Target.FreeImage(true);
    Target.FImage = std::move(FImage);
    Target.FServesAsAlpha = FServesAsAlpha;
    Target.FLocation = FLocation;
    Target.FDitherMethod = FDitherMethod;
    Target.FBitAlignment = FBitAlignment;
    Target.FAllocator = FAllocator;
    FImage = TImage{};
    FReallocPending = true;
}

// Hands the storage to a temporary, so that this bitmap can allocate again and copy the pixels back.
std::unique_ptr<TCVBitmap> TCVBitmap::TakeStorage()
{
    auto temporary = std::make_unique<TCVBitmap>();
    SwitchTo(*temporary);
    return temporary;
}

std::unique_ptr<TCVBitmap> TCVBitmap::StagingBitmap() const
{
    auto staged = std::make_unique<TCVBitmap>();
    staged->FLocation = FLocation;
    staged->FMinFileSize = FMinFileSize;
    staged->FAllocator = FAllocator;
    staged->FBitAlignment = FBitAlignment;
    staged->FDitherMethod = FDitherMethod;
    staged->FPaletteColors = FPaletteColors;
    staged->FServesAsAlpha = FServesAsAlpha;
    return staged;
}

void TCVBitmap::AdoptImage(TCVBitmap& Staged, bool KeepAlpha) noexcept
{
    std::swap(FImage, Staged.FImage);
    if (KeepAlpha)
        std::swap(FImage.AlphaChannel, Staged.FImage.AlphaChannel);
    if (FImage.AlphaChannel)
        FImage.AlphaChannel->FServesAsAlpha = true;
    std::swap(FLocation, Staged.FLocation);
    std::swap(FBitAlignment, Staged.FBitAlignment);
    std::swap(FPaletteColors, Staged.FPaletteColors);
}

void TCVBitmap::Restage(TCVLocation Location, int32_t Alignment)
{
    SyncFromTBitmap(); // a wrapped bitmap may have changed since it was last looked at
    FReallocPending = true;
    if (IsEmpty()) {
        // Nothing to carry over: the next allocation uses the new place and alignment.
        FreeImage(false);
        FLocation = Location;
        FBitAlignment = Alignment;
        return;
    }
    try {
        const std::unique_ptr<TCVBitmap> staged = StagingBitmap();
        staged->FLocation = Location;
        staged->FBitAlignment = Alignment;
        if (!staged->Allocate(FImage.Width, FImage.Height, FImage.PixelFormat))
            return; // no room for the new storage: the picture stays where it is
        staged->CopyRowsFrom(*this);
        if (FImage.Palette && staged->FImage.Palette) {
            std::copy(FImage.Palette.get(),
                      FImage.Palette.get() + std::min(FImage.PaletteLen, staged->FImage.PaletteLen),
                      staged->FImage.Palette.get());
            staged->UpdateTBitmapPalette();
        }
        staged->FImage.Full = FImage.Full;
        AdoptImage(*staged, true);
        FReallocPending = false;
    } catch (const std::bad_alloc&) {
        // No room for the new storage: the picture stays where it is.
    }
}

void TCVBitmap::SetLocation(TCVLocation Value)
{
    if (Value != FLocation)
        Restage(Value, FBitAlignment);
}

void TCVBitmap::SetBitAlignment(int32_t Alignment)
{
    if (Alignment == FBitAlignment)
        return;
    if (FLocation != cvMemory) {
        // Rows in a file or a class-library bitmap keep their own alignment.
        FReallocPending = true;
        return;
    }
    Restage(FLocation, Alignment);
}

void TCVBitmap::EncapsulateTBitmap(TBitmap* Bitmap, bool FreeFirst)
{
    if (FreeFirst)
        FreeImage(true);
    if (Bitmap == nullptr)
        return;
    if (FImage.OwnedVclBitmap.get() != Bitmap)
        FImage.OwnedVclBitmap.reset();
    FImage.VclBitmap = Bitmap;
    FImage.WrapsForeignBitmap = true;
    FLocation = cvTBitmap;
    TCVPixelFormat format = FImage.PixelFormat;
    switch (Bitmap->GetPixelFormat()) {
    case pf1bit:
        format = cv1g;
        break;
    case pf24bit:
        format = cv24RGB;
        break;
    case pf32bit:
        format = cv32RGB;
        break;
    default:
        break; // the next resynchronisation reads it
    }
    SetGeometry(Bitmap->GetWidth(), Bitmap->GetHeight(), format);
    BuildBitmapScanlines();
}

void TCVBitmap::EncapsulateMemory(uint8_t* Buffer, int32_t Width, int32_t Height, TCVPixelFormat PixelFormat,
                                  bool FreeFirst)
{
    if (FreeFirst)
        FreeImage(true);
    if (Buffer == nullptr)
        return;
    // The caller's buffer replaces whatever storage this bitmap held.
    FImage.Mapping.Unmap();
    FImage.FileStore.reset();
    FImage.Block = TBlock{};
    FreeFragments();
    FImage.VclRowTable.clear();
    FImage.OwnedVclBitmap.reset();
    FImage.VclBitmap = nullptr;
    FImage.WrapsForeignBitmap = false;
    FLocation = cvMemory;
    SetGeometry(Width, Height, PixelFormat);
    FImage.WrapsForeignMemory = true;
    FImage.PixelBlock = Buffer;
    FImage.MemoryOwner.reset();
}

void TCVBitmap::EncapsulateMemory(uint8_t* Buffer, int32_t Width, int32_t Height, TCVPixelFormat PixelFormat,
                                  std::shared_ptr<const void> Owner)
{
    EncapsulateMemory(Buffer, Width, Height, PixelFormat, false);
    if (Buffer != nullptr)
        FImage.MemoryOwner = std::move(Owner);
}

TBitmap* TCVBitmap::GetVclBitmap()
{
    SetLocation(cvTBitmap);
    return FImage.VclBitmap;
}

TCanvas* TCVBitmap::GetCanvas()
{
    SetLocation(cvTBitmap);
    if (FImage.VclBitmap == nullptr) {
        FImage.OwnedVclBitmap = std::make_unique<TBitmap>();
        FImage.VclBitmap = FImage.OwnedVclBitmap.get();
    }
    return FImage.VclBitmap->GetCanvas();
}

void TCVBitmap::SetCanvasCurrentAlpha(int32_t Value)
{
    if (FCanvasCurrentAlpha == -1) {
        SetLocation(cvTBitmap);
        SetPixelFormat(cv8g);
        if (FImage.VclBitmap != nullptr) {
            try {
                FImage.VclBitmap->SetPixelFormat(pf8bit);
                CVSetGrayPalette(*FImage.VclBitmap);
            } catch (const std::exception&) {
                // The bitmap keeps its format; the next resynchronisation reports it.
            }
        }
    }
    if (Value != -1) {
        // Grey Value (V + 256 V + 65536 V) of the grey colour table, flagged palette-relative (bit 25).
        constexpr uint32_t kPaletteRelative = 33554432;
        const auto grey = static_cast<TColor>(static_cast<uint32_t>(Value) * 65793u + kPaletteRelative);
        TCanvas* canvas = GetCanvas();
        canvas->GetPen()->SetColor(grey);
        canvas->GetBrush()->SetColor(grey);
    }
    FCanvasCurrentAlpha = Value;
}

void TCVBitmap::UpdateFromTBitmap()
{
    if (FImage.VclBitmap == nullptr || FSyncing)
        return;
    struct TSyncGuard
    {
        bool& Flag;
        explicit TSyncGuard(bool& flag) : Flag(flag) { Flag = true; }
        ~TSyncGuard() { Flag = false; }
    } guard(FSyncing);
    TBitmap& bitmap = *FImage.VclBitmap;
    TCVPixelFormat format = cv24RGB;
    switch (bitmap.GetPixelFormat()) {
    case pf1bit:
        format = cv1g;
        break;
    case pf8bit:
        format = FServesAsAlpha || CVIsGrayPalette(bitmap) ? cv8g : cv8p;
        break;
    case pf32bit:
        format = cv32RGB;
        break;
    case pf24bit:
        break;
    default:
        // Rows of 4, 15 or 16 bits (or the device's) read as 24-bit rows would run past their end.
        try {
            bitmap.SetPixelFormat(pf24bit);
        } catch (const std::exception&) {
            SetGeometry(0, 0, cvnull);
            FImage.VclRowTable.clear();
            return;
        }
    }
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    if (width != FImage.Width || height != FImage.Height || format != FImage.PixelFormat) {
        SetGeometry(width, height, format);
        if (format == cv8p && !FImage.Palette) {
            FImage.Palette.reset(new (std::nothrow) TRGB[256]());
            FImage.PaletteLen = FImage.Palette ? 256 : 0;
        } else if (format != cv8p) {
            FImage.Palette.reset();
            FImage.PaletteLen = 0;
        }
        TCVBitmap* alpha = FImage.AlphaChannel.get();
        if (alpha != nullptr && (alpha->GetWidth() != width || alpha->GetHeight() != height)) {
            alpha->Allocate(width, height, cv8g);
            alpha->Fill(255);
        }
        BuildBitmapScanlines();
    }
    if (height > 0 && width > 0 && !FImage.VclRowTable.empty() && bitmap.ScanLine(0) != FImage.VclRowTable[0])
        BuildBitmapScanlines();
    if (format == cv8p)
        CVCopyTBitmapPaletteToTCVBitmap(bitmap, *this);
}

void TCVBitmap::BuildBitmapScanlines()
{
    FImage.VclRowTable.clear();
    if (FImage.VclBitmap == nullptr)
        return;
    // The one place where the wrapped bitmap's rows meet ours: both count row 0 as the top row.
    // A bitmap without columns has no rows to address.
    const int32_t height = FImage.VclBitmap->GetWidth() > 0 ? FImage.VclBitmap->GetHeight() : 0;
    FImage.VclRowTable.reserve(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        FImage.VclRowTable.push_back(FImage.VclBitmap->ScanLine(y));
}

void TCVBitmap::FreeBitmapScanlines()
{
    FImage.VclRowTable.clear();
}

void TCVBitmap::UpdateTBitmapPalette()
{
    if (FLocation != cvTBitmap || FImage.PaletteLen < 1 || FImage.VclBitmap == nullptr)
        return;
    TRGBQuad table[256];
    const int32_t count = std::min(FImage.PaletteLen, 256);
    for (int32_t i = 0; i < count; ++i) {
        const TRGB& c = FImage.Palette[static_cast<size_t>(i)];
        table[i] = {c.b, c.g, c.r, 0};
    }
    FImage.VclBitmap->SetColorTable(0, static_cast<uint32_t>(count), table);
}

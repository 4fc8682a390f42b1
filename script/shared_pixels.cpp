// TSharedPixels: memory files mapped whole, the bitmaps that wrap them, and the pool that hands them out again.
#include "script/shared_pixels.h"

#include "core/base/bit_counts.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

// Every block is laid out with the alignment a bitmap has unless told otherwise.
constexpr int32_t kBlockBitAlignment = 32;

// Reads one word of each page of the Size bytes at Data, until Stop is asked. The block may be written meanwhile
// (a run's output through the worker's mapping, the picture it became): the reads are atomic and change nothing.
void ReadEachPage(uint8_t* Data, size_t Size, const std::stop_token& Stop)
{
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    constexpr size_t kPagesBetweenLooks = 64;
    size_t pages = 0;
    for (size_t at = 0; at + sizeof(uint32_t) <= Size; at += page) {
        if (++pages % kPagesBetweenLooks == 0 && Stop.stop_requested())
            return;
        (void)std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(Data + at)).load(std::memory_order_relaxed);
    }
}

// A pool's block that nobody but the pool holds.
bool Idle(const std::shared_ptr<TSharedPixels>& Block)
{
    return Block.use_count() == 1;
}

} // namespace

int64_t TSharedPixels::RowLen(int32_t Width)
{
    return CVBitmapRowLen(Width, 24, kBlockBitAlignment);
}

std::shared_ptr<TSharedPixels> TSharedPixels::Make(int32_t Width, int32_t Height)
{
    if (Width <= 0 || Height <= 0)
        return nullptr;
    const int64_t rowLen = RowLen(Width);
    if (rowLen > std::numeric_limits<int64_t>::max() / Height)
        return nullptr;
    const auto size = static_cast<size_t>(rowLen * Height);
    const int fd = ::memfd_create("quillmere-picture", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Populated at once: one pass over the pages instead of a fault on each as the first copy touches it.
    void* data = ::ftruncate(fd, static_cast<off_t>(size)) == 0
                     ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0)
                     : MAP_FAILED;
    if (data == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<TSharedPixels> block(new TSharedPixels(fd, static_cast<uint8_t*>(data), size, Width, Height));
    block->FToucher =
        std::jthread([data = block->FData, size](const std::stop_token& Stop) { ReadEachPage(data, size, Stop); });
    return block;
}

TSharedPixels::TSharedPixels(int Fd, uint8_t* Data, size_t Size, int32_t Width, int32_t Height)
    : FFd(Fd), FData(Data), FSize(Size), FWidth(Width), FHeight(Height)
{
}

TSharedPixels::~TSharedPixels()
{
    if (FToucher.joinable()) {
        FToucher.request_stop();
        FToucher.join();
    }
    ::munmap(FData, FSize);
    ::close(FFd);
}

bool TSharedPixels::Wrap(TCVBitmap& Bitmap, std::shared_ptr<TSharedPixels> Pixels)
{
    if (Bitmap.GetBitAlignment() != kBlockBitAlignment)
        return false;
    uint8_t* data = Pixels->FData;
    const int32_t width = Pixels->FWidth;
    const int32_t height = Pixels->FHeight;
    Bitmap.EncapsulateMemory(data, width, height, cv24RGB, std::move(Pixels));
    return true;
}

bool TSharedPixels::IsStorageOf(TCVBitmap& Bitmap, const uint8_t* Data, int32_t Width, int32_t Height)
{
    return Bitmap.GetWrapsForeignMemory() && Bitmap.GetLocation() == cvMemory && Bitmap.GetPixelFormat() == cv24RGB &&
           Bitmap.GetWidth() == Width && Bitmap.GetHeight() == Height && Bitmap.GetRowLen() == RowLen(Width) &&
           Bitmap.GetScanLine(Height - 1) == Data;
}

void TSharedPixels::CopyRows(uint8_t* Data, int32_t Width, int32_t Height, TCVBitmap& Picture, bool In)
{
    TCVBitmap block;
    block.EncapsulateMemory(Data, Width, Height, cv24RGB, false);
    TCVBitmap& to = In ? block : Picture;
    TCVBitmap& from = In ? Picture : block;
    const int32_t height = std::min(to.GetHeight(), from.GetHeight());
    const auto bytes = static_cast<size_t>(std::min(to.GetRowLen(), from.GetRowLen()));
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(to.GetScanLine(y), from.GetScanLine(y), bytes);
}

bool TSharedPixels::CopyFrom(TCVBitmap& Picture)
{
    TCVBitmap block;
    block.EncapsulateMemory(FData, FWidth, FHeight, cv24RGB, false);
    const int32_t height = std::min(FHeight, Picture.GetHeight());
    const auto bytes = static_cast<size_t>(std::min(block.GetRowLen(), Picture.GetRowLen()));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = Picture.GetScanLine(y);
        auto at = static_cast<off_t>(block.GetScanLine(y) - FData);
        for (size_t left = bytes; left > 0;) {
            const ssize_t written = ::pwrite(FFd, from, left, at);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            from += written;
            at += written;
            left -= static_cast<size_t>(written);
        }
    }
    return true;
}

std::shared_ptr<TSharedPixels> TSharedPixelPool::Take(int32_t Width, int32_t Height)
{
    const auto fits = [Width, Height](const std::shared_ptr<TSharedPixels>& Block) {
        return Block->GetWidth() == Width && Block->GetHeight() == Height;
    };
    std::erase_if(FBlocks, [&](const std::shared_ptr<TSharedPixels>& Block) { return Idle(Block) && !fits(Block); });
    // The block handed out last of those idle: the one the worker's process has mapped and touched last.
    const auto found = std::find_if(FBlocks.rbegin(), FBlocks.rend(), Idle);
    std::shared_ptr<TSharedPixels> block = found != FBlocks.rend() ? *found : TSharedPixels::Make(Width, Height);
    if (!block)
        return nullptr;
    std::erase(FBlocks, block);
    FBlocks.push_back(block);
    return block;
}

void TSharedPixelPool::LetGoOfSpares()
{
    const auto heldOfItsSize = [&](const TSharedPixels& Block) {
        return std::count_if(FBlocks.begin(), FBlocks.end(), [&](const std::shared_ptr<TSharedPixels>& Other) {
            return !Idle(Other) && Other->GetWidth() == Block.GetWidth() && Other->GetHeight() == Block.GetHeight();
        });
    };
    // A picture's runs go through two blocks: an idle one goes where two others of its size are held.
    std::vector<const TSharedPixels*> spares;
    for (const std::shared_ptr<TSharedPixels>& block : FBlocks)
        if (Idle(block) && heldOfItsSize(*block) >= 2)
            spares.push_back(block.get());
    std::erase_if(FBlocks, [&spares](const std::shared_ptr<TSharedPixels>& Block) {
        return std::find(spares.begin(), spares.end(), Block.get()) != spares.end();
    });
}

std::shared_ptr<TSharedPixels> TSharedPixelPool::StorageOf(TCVBitmap& Bitmap) const
{
    const auto found =
        std::find_if(FBlocks.begin(), FBlocks.end(),
                     [&Bitmap](const std::shared_ptr<TSharedPixels>& Block) { return Block->IsStorageOf(Bitmap); });
    return found != FBlocks.end() ? *found : nullptr;
}

// The picture holder: its bitmap graphic made on demand, and copies of it.
#include "platform/ui/picture.h"

#include <algorithm>
#include <array>
#include <cstring>

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

TBitmap* TPicture::GetBitmap()
{
    if (!FBitmap)
        FBitmap = std::make_unique<TBitmap>();
    return FBitmap.get();
}

bool TPicture::HasGraphic() const
{
    return FBitmap && FBitmap->GetWidth() > 0 && FBitmap->GetHeight() > 0;
}

int32_t TPicture::GetWidth() const
{
    return FBitmap ? FBitmap->GetWidth() : 0;
}

int32_t TPicture::GetHeight() const
{
    return FBitmap ? FBitmap->GetHeight() : 0;
}

void TPicture::Assign(const TPicture* Source)
{
    if (Source == this)
        return;
    if (Source == nullptr || !Source->FBitmap) {
        Clear();
        return;
    }
    const TBitmap& from = *Source->FBitmap;
    auto copy = std::make_unique<TBitmap>();
    copy->SetPixelFormat(from.GetPixelFormat());
    copy->SetSize(from.GetWidth(), from.GetHeight());
    std::array<TRGBQuad, 256> colours{};
    const uint32_t count = from.GetColorTable(0, 256, colours.data());
    copy->SetColorTable(0, count, colours.data());
    const int32_t bits = TBitmapStorageBits(from.GetPixelFormat());
    const size_t rowBytes = (static_cast<size_t>(from.GetWidth()) * static_cast<size_t>(bits) + 7) / 8;
    for (int32_t y = 0; y < from.GetHeight(); ++y)
        std::memcpy(copy->ScanLine(y), from.ScanLine(y), rowBytes);
    FBitmap = std::move(copy);
}

// TMetafile: loading (the header only is checked), the picture's size, and playback through the record families.
#include "platform/gfx/metafile.h"

#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/gdi_rules.h"
#include "platform/gfx/metafile_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Larger files are refused before anything is allocated for them.
constexpr int64_t kMaxMetafileBytes = int64_t{1} << 28;
constexpr int32_t kHundredthMMPerInch = 2540;

// A size in hundredths of a millimetre at the platform's resolution; 0 when it does not fit.
int32_t PixelsOfHundredthMM(int64_t value)
{
    value = std::llabs(value);
    if (value > std::numeric_limits<int32_t>::max())
        return 0;
    return std::max(MulDiv(static_cast<int32_t>(value), qm::kMetafilePixelsPerInch, kHundredthMMPerInch), 0);
}

int32_t PixelsOf(double value)
{
    value = std::abs(value);
    return value < std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(value) : 0;
}

} // namespace

void TMetafile::Clear()
{
    FBytes.clear();
    FEnhanced = false;
    FWidth = 0;
    FHeight = 0;
}

bool TMetafile::LoadFromBytes(std::span<const uint8_t> Bytes)
{
    Clear();
    if (const auto emf = qm::metafile::EnhancedMetafileInfo(Bytes)) {
        FEnhanced = true;
        const int64_t frameW = static_cast<int64_t>(emf->Frame.Right) - emf->Frame.Left;
        const int64_t frameH = static_cast<int64_t>(emf->Frame.Bottom) - emf->Frame.Top;
        FWidth = PixelsOfHundredthMM(frameW);
        FHeight = PixelsOfHundredthMM(frameH);
    } else if (const auto wmf = qm::metafile::WindowsMetafileInfo(Bytes)) {
        if (wmf->Placeable) {
            // The box is in units of which Inch make an inch; no inch is taken as the usual twips.
            const double inch = wmf->Inch != 0 ? wmf->Inch : 1440;
            FWidth = PixelsOf(std::round(wmf->Ext.X * qm::kMetafilePixelsPerInch / inch));
            FHeight = PixelsOf(std::round(wmf->Ext.Y * qm::kMetafilePixelsPerInch / inch));
        } else {
            FWidth = PixelsOf(wmf->Ext.X);
            FHeight = PixelsOf(wmf->Ext.Y);
        }
    } else {
        return false;
    }
    FBytes.assign(Bytes.begin(), Bytes.end());
    return true;
}

void TMetafile::LoadFromStream(TStream* Stream)
{
    Clear();
    if (Stream == nullptr)
        throw EInvalidGraphic("Invalid metafile");
    const int64_t size = Stream->GetSize() - Stream->GetPosition();
    if (size <= 0 || size > kMaxMetafileBytes)
        throw EInvalidGraphic("Invalid metafile");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const int32_t read = Stream->Read(bytes.data(), static_cast<int32_t>(size));
    bytes.resize(static_cast<size_t>(std::max(read, 0)));
    if (!LoadFromBytes(bytes))
        throw EInvalidGraphic("Invalid metafile");
}

void TMetafile::LoadFromFile(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TMetafile::Play(TCanvas& Canvas, const TRect& Dest) const
{
    if (FBytes.empty())
        return;
    // The canvas's drawing tools are the caller's: the records change copies of them.
    const TPen pen = *Canvas.GetPen();
    const TBrush brush = *Canvas.GetBrush();
    const TFont font = *Canvas.GetFont();
    const TPoint position = Canvas.GetPenPos();
    const qm::TRegion* clip = Canvas.GetClipRegion();
    const std::optional<qm::TRegion> savedClip = clip != nullptr ? std::optional(*clip) : std::nullopt;
    const qm::metafile::TPlayTarget target{Canvas, Dest};
    if (FEnhanced)
        qm::metafile::PlayEnhancedMetafile(FBytes, target);
    else
        qm::metafile::PlayWindowsMetafile(FBytes, target);
    *Canvas.GetPen() = pen;
    *Canvas.GetBrush() = brush;
    *Canvas.GetFont() = font;
    Canvas.SetPenPos(position);
    Canvas.SetClipRegion(savedClip ? &*savedClip : nullptr);
}

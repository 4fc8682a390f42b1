// A preset frame as the thumbnail view's cell decoration: loaded from its PNG file and tinted twice, once for
// normal and once for selected cells.
#include "view/thumbnails/thumbnail_view.h"

#include "core/base/pixel_routines.h"
#include "io/component/corvane_io.h"
#include "processing/component/corvane_proc.h"
#include "view/thumbnails/preset_images.h"

namespace {

// Darkens each channel by 255 minus Colour's component: white leaves the frame as it is.
void Tint(TCVBitmap& Frame, TColor Colour)
{
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAutoUndo(false);
    proc->SetAttachedCVBitmap(&Frame);
    const TRGB c = TColor2TRGB(Colour);
    proc->IntensityRGBall(c.r - 255, c.g - 255, c.b - 255);
    proc->SetAttachedCVBitmap(nullptr);
}

} // namespace

void TCorvaneMView::SetPresetThumbnailFrame(int32_t PresetIndex, TColor UnSelectedColor, TColor SelectedColor)
{
    if (PresetIndex < 0 || PresetIndex >= static_cast<int32_t>(cvgPresetImages.size()))
        return;
    const TCVPresetImage& preset = cvgPresetImages[static_cast<size_t>(PresetIndex)];
    SetEnableAlphaChannel(true);
    SetFillThumbnail(false);
    SetSelectionWidth(0);
    SetShowText(false);
    SetStyle(cvmsFlat);
    SetDrawImageBackground(false);

    TCVBitmap frame;
    {
        const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetAttachedCVBitmap(&frame);
        io->LoadFromBuffer(preset.Data, preset.Size, preset.FileType);
        io->SetAttachedCVBitmap(nullptr);
    }
    TCVBitmap selected;
    selected.Assign(&frame);
    Tint(selected, SelectedColor);
    Tint(frame, UnSelectedColor);
    FPresetFrame = std::make_unique<TBitmap>();
    frame.CopyToTBitmap(*FPresetFrame);
    FPresetFrameSelected = std::make_unique<TBitmap>();
    selected.CopyToTBitmap(*FPresetFrameSelected);
    FPresetImageRect = preset.ImageRect;
    SetThumbWidth(frame.GetWidth());
    SetThumbHeight(frame.GetHeight());
    Update();
}

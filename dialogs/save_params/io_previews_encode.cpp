// The save-parameters dialog's preview: the picture encoded with the working copy into memory (or only counted),
// the compressed size shown, and the result view showing what the encoding brings out: the decoded picture of the
// lossy formats, the colour reduction of the lossless ones. The colour panels pick from the result's palette.
#include "core/base/bit_counts.h"
#include "core/base/pixel_routines.h"
#include "core/base/streams.h"
#include "dialogs/palette/palette_dialog.h"
#include "dialogs/save_params/io_previews_form.h"
#include "io/component/corvane_io.h"
#include "platform/base/streams.h"
#include "platform/ui/screen/screen.h"
#include "processing/component/corvane_proc.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <exception>

namespace {

// Returned by reference, so SimulatePalette fills the very list PickColour reads; an empty one
// means the result has no palette to pick from.
std::vector<TRGB>& ResultPalette(TCorvaneView& Result)
{
    return Result.GetCorvaneIO()->Params().ColorMap;
}

} // namespace

void TfIOPreviews::applyAct()
{
    // FormActivate sets the lock box and changes the page before it sets this flag, so those steps
    // encode nothing and its own closing call makes the first preview.
    if (!fActivated)
        return;
    const TIOPreviewsPage page = ActivePage();
    if (page == pgNone)
        return;
    const qm::TScreenCursorScope hourglass;
    TMemoryStream memory;
    TNulStream counter;
    TCorvaneIO& sourceIO = *Corvane1->GetCorvaneIO();
    sourceIO.SetDefaultDitherMethod(fDitherMethod);
    fProgressBase = 0;
    fValues.SetEncoding(page, sourceIO.Params());
    // The depth asked for, before the writer may note in the parameters what it actually wrote.
    const int32_t bits = sourceIO.Params().BitsPerSample;
    const int32_t samples = sourceIO.Params().SamplesPerPixel;
    const TIOTIFFPhotometInterpret photometric = fValues.Fields.TIFF_PhotometIntepret;
    const TIOFileTypeCode fileType = FileTypeOfPage(page);

    if (page == pgJPEG1 || page == pgJPEG2 || page == pgJ2000) {
        // The lossy formats are read back, so the result shows the real compression artefacts.
        fPhases = 2;
        sourceIO.SaveToStream(&memory, fileType);
        ShowCompressedSize(memory.GetSize());
        // Decoding fills the second half of the bar: with two phases, 40 percent decoded shows as
        // 40 / 2 + 50 = 70.
        fProgressBase = 50;
        // Writing left the position at the end, and the decoder has to read from the start.
        memory.SetPosition(0);
        Corvane2->GetCorvaneIO()->LoadFromStreamFormat(&memory, fileType);
    } else {
        fPhases = 1;
        sourceIO.SaveToStream(&counter, fileType);
        ShowCompressedSize(counter.GetSize());
        // The size is already shown by now, so a failed copy costs only the simulated result.
        if (CopySourceToResult()) {
            switch (page) {
            case pgTIFF1:
            case pgTIFF2:
                SimulatePalette(bits, samples, photometric == ioTIFF_WHITEISZERO || photometric == ioTIFF_BLACKISZERO,
                                photometric > ioTIFF_TRANSPMASK);
                break;
            case pgBMP:
            case pgPCX:
                // Above 256 colours the copy stays as it is, since there is no palette to reduce
                // it to.
                if (_GetNumCol(bits, samples) <= 256)
                    Corvane2->GetCorvaneProc()->ConvertTo(static_cast<int32_t>(_GetNumCol(bits, samples)),
                                                          fDitherMethod);
                break;
            default:
                SimulatePalette(bits, samples, false, false);
                break;
            }
        }
    }
    ProgressBar1->SetPosition(0);
    // The result's picture was replaced, so its zoom and scroll position are taken from the source
    // view again.
    Corvane1ViewChange();
}

void TfIOPreviews::ShowCompressedSize(int64_t Size)
{
    const TIOFileTypeCode fileType = FileTypeOfPage(ActivePage());
    const std::string text = BytesText(Size);
    // Matching by file type and not by page gives the full and the simplified page of a format the
    // same size.
    for (size_t i = 0; i < SizeLabels.size(); ++i)
        if (FileTypeOfPage(static_cast<TIOPreviewsPage>(i)) == fileType)
            SizeLabels[i].Compressed->SetCaption(text);
}

bool TfIOPreviews::CopySourceToResult()
{
    TCVBitmap& source = *Corvane1->GetCVBitmap();
    bool copied = false;
    try {
        Corvane2->Assign(Corvane1);
        TCVBitmap& result = *Corvane2->GetCVBitmap();
        // A copy can fall short without an exception, so size and pixel format are compared as
        // well; either kind of failure ends in the caption below and false.
        copied = result.GetWidth() == source.GetWidth() && result.GetHeight() == source.GetHeight() &&
                 result.GetPixelFormat() == source.GetPixelFormat();
    } catch (const std::exception&) {
        copied = false;
    }
    if (!copied) {
        SetCaption(kResultFailedCaption);
        return false;
    }
    // The result's colour map starts as the source's; SimulatePalette then replaces or empties it,
    // except for full-colour photometrics, where it stays.
    Corvane2->GetCorvaneIO()->Params().Assign(&Corvane1->GetCorvaneIO()->Params());
    return true;
}

void TfIOPreviews::SimulatePalette(int32_t Bits, int32_t Samples, bool GreyPhotometric, bool FullColourPhotometric)
{
    std::vector<TRGB>& palette = ResultPalette(*Corvane2);
    TCorvaneProc& proc = *Corvane2->GetCorvaneProc();
    // Only 8-bit single-sample grey is handled here; grey at another depth goes on to the palette
    // reduction below.
    if (GreyPhotometric && Bits == 8 && Samples == 1) {
        proc.ConvertToGray();
        palette.clear();
        return;
    }
    if (FullColourPhotometric)
        return;
    const int64_t colours = _GetNumCol(Bits, Samples);
    // Emptying the palette makes PickColour offer the colour dialog where its caller allows that.
    if (colours > 256) {
        palette.clear();
        return;
    }
    // The list must be as long as the count passed along with it.
    palette.assign(static_cast<size_t>(colours), TRGB{0, 0, 0});
    proc.ConvertToPalette(static_cast<int32_t>(colours), palette, fDitherMethod);
}

// The colour panels ---------------------------------------------------------------------------------------------

TRGB TfIOPreviews::PickColour(TPanel& Panel, int32_t Count, bool ColourDialogWithoutPalette)
{
    const std::vector<TRGB>& palette = ResultPalette(*Corvane2);
    // The flag matters only for an empty palette: true opens the colour dialog, false still opens
    // the palette picker, with no entries.
    if (!palette.empty() || !ColourDialogWithoutPalette) {
        const TComponentPtr<TCorvanePaletteDialog> picker = MakeComponent<TCorvanePaletteDialog>(nullptr);
        // Limits the picker to the entries the format can use: a Count of 16 on a 256-entry
        // palette offers the first 16.
        picker->SetPalette(palette.data(), std::min(Count, static_cast<int32_t>(palette.size())));
        picker->SetCancelCaption(fCancelCaption);
        if (picker->Execute())
            Panel.SetColor(picker->GetColor());
    } else {
        ColorDialog1->SetColor(Panel.GetColor());
        if (ColorDialog1->Execute())
            Panel.SetColor(ColorDialog1->GetColor());
    }
    EnableApply();
    // Read back from the panel, so a cancelled dialog returns the colour the panel already had.
    return TColor2TRGB(Panel.GetColor());
}

void TfIOPreviews::Panel3Click()
{
    // The picker needs a palette, so a preview is made first when there is none, even with the
    // lock box clear.
    if (ResultPalette(*Corvane2).empty())
        applyAct();
    // The clamp keeps the shift between 1 and 256 entries; 4 bits give 16.
    fValues.Fields.GIF_TranspColor = PickColour(*Panel3, 1 << std::clamp(fValues.GIF_Bits, 0, 8), false);
}

void TfIOPreviews::Panel4Click()
{
    if (ResultPalette(*Corvane2).empty())
        applyAct();
    fValues.Fields.GIF_Background = PickColour(*Panel4, 1 << std::clamp(fValues.GIF_Bits, 0, 8), false);
}

void TfIOPreviews::Panel1Click()
{
    // The clamp keeps the index within the three depths used here. No preview is forced first,
    // because without a palette the colour dialog serves instead.
    const TIOColourDepth depth = kPNGColourDepths[static_cast<size_t>(std::clamp(fValues.PNG_Colours, 0, 2))];
    fValues.Fields.PNG_Background =
        PickColour(*Panel1, static_cast<int32_t>(std::min<int64_t>(_GetNumCol(depth.Bits, depth.Samples), 256)), true);
}

void TfIOPreviews::Panel5Click()
{
    // The Targa choice indexes the PNG depth table, so a change to that table's order affects both
    // panels.
    const TIOColourDepth depth = kPNGColourDepths[static_cast<size_t>(std::clamp(fValues.TGA_Colours, 0, 2))];
    fValues.Fields.TGA_Background =
        PickColour(*Panel5, static_cast<int32_t>(std::min<int64_t>(_GetNumCol(depth.Bits, depth.Samples), 256)), true);
}

// The processing dialog with live previews: launching it on the picture or the selection, and taking its result.
#include "processing/component/corvane_proc.h"

#include "core/base/component_hooks.h"

namespace {

constexpr int32_t kDefaultDialogWidth = 536;
constexpr int32_t kDefaultDialogHeight = 421;
constexpr int32_t kDesignPixelsPerInch = 96;

// Holds the view's canvas for the whole call and reports the finish step on every way out.
class TPreviewCall
{
public:
    TPreviewCall(TCorvaneProc& Proc, TCVViewServices* View) : FProc(Proc), FView(View)
    {
        if (FView != nullptr)
            FView->LockCanvas();
    }
    ~TPreviewCall()
    {
        if (FView != nullptr)
            FView->UnlockCanvas();
        FProc.DoFinishWork();
    }
    TPreviewCall(const TPreviewCall&) = delete;
    TPreviewCall& operator=(const TPreviewCall&) = delete;

private:
    TCorvaneProc& FProc;
    TCVViewServices* FView;
};

// A size the caller left at 0 or below becomes the designed size at the dialog's resolution.
int32_t DialogExtent(int32_t Given, int32_t Designed, int32_t PixelsPerInch)
{
    if (Given > 0)
        return Given;
    return static_cast<int32_t>(static_cast<double>(PixelsPerInch) / kDesignPixelsPerInch * Designed);
}

// The rectangle of Picture (and of its alpha channel) as the dialog's source, made cv24RGB by a component of
// its own. False when the source cannot be allocated.
bool FillSource(TCVBitmap& Picture, TCVBitmap& Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t width = x2 - x1;
    const int32_t height = y2 - y1;
    if (!Source.Allocate(width, height, Picture.GetPixelFormat()))
        return false;
    Picture.CopyPaletteTo(&Source);
    Picture.CopyRectTo(Source, x1, y1, 0, 0, width, height);
    {
        TCorvaneProc converter(nullptr);
        converter.SetAttachedCVBitmap(&Source);
        if (!converter.MakeConsistentBitmap({cv24RGB}))
            return false;
    }
    if (Picture.GetHasAlphaChannel()) {
        TCVBitmap* const alpha = Picture.GetAlphaChannel();
        TCVBitmap* const sourceAlpha = Source.GetAlphaChannel();
        if (alpha == nullptr || sourceAlpha == nullptr)
            return false;
        alpha->CopyRectTo(*sourceAlpha, x1, y1, 0, 0, width, height);
        sourceAlpha->SetFull(alpha->GetFull());
    }
    return true;
}

} // namespace

void TCorvaneProc::SetPreviewFont(const TFont& Font)
{
    FPreviewFont.SetName(Font.GetName());
    FPreviewFont.SetSize(Font.GetSize());
    FPreviewFont.SetColor(Font.GetColor());
    FPreviewFont.SetStyle(Font.GetStyle());
}

bool TCorvaneProc::DoPreviews(TPreviewEffects Effects, bool Sizeable, int32_t Width, int32_t Height, int32_t Left,
                              int32_t Top)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        const TPreviewCall call(*this, GetAttachedCorvane());
        if (!MakeConsistentBitmap({}))
            return false;
        TCVBitmap* const picture = Target();
        if (picture->GetWidth() < 2 && picture->GetHeight() < 2)
            return false;
        int32_t x1 = 0;
        int32_t y1 = 0;
        int32_t x2 = 0;
        int32_t y2 = 0;
        const TPoint* polygon = nullptr;
        int32_t polygonCount = 0;
        TCVMask* mask = nullptr;
        GetReSel(x1, y1, x2, y2, polygon, polygonCount, mask);

        // Until the components layer installs the dialog, there is no one to confirm: a cancelled dialog.
        const TCVPreviewDialogCreator creator = qm::ComponentHooks().PreviewDialog;
        if (creator == nullptr)
            return false;
        const std::unique_ptr<TCVPreviewDialog> dialog = creator(*this);
        if (!dialog)
            return false;

        dialog->SetSizeable(Sizeable);
        dialog->SetPreviewBackground(GetReBackground());
        const int32_t ppi = dialog->GetPixelsPerInch();
        dialog->SetSize(DialogExtent(Width, kDefaultDialogWidth, ppi), DialogExtent(Height, kDefaultDialogHeight, ppi));
        if (Left < 0 && Top < 0)
            dialog->CentreOverOwner();
        else
            dialog->SetPosition(Left, Top);

        dialog->SetLockPreview(FPreviewsParams.Contains(prppDefaultLockPreview));
        dialog->SetShowResetButton(FPreviewsParams.Contains(prppShowResetButton));
        dialog->SetHardReset(FPreviewsParams.Contains(prppHardReset));
        dialog->SetLanguage(FMsgLanguage);
        dialog->SetDialogFont(FPreviewFont);
        dialog->SetProgress(OnProgress);
        dialog->SetProcessor(this);
        dialog->SetSourceInMemory();
        dialog->SetFiltersInitialDir(FFiltersInitialDir);

        TCVBitmap& source = dialog->GetSourcePicture();
        if (!FillSource(*picture, source, x1, y1, x2, y2))
            return false;
        dialog->RefreshViews();

        dialog->SetEffects(Effects);
        dialog->SetParams(&FIPDialogParams);
        dialog->SetOperations(&FPreviewsOperations);
        if (OnPreview)
            OnPreview(this, dialog.get());
        if (!dialog->ShowModal())
            return false;
        // A preview stopped while the dialog was open (its progress sets the flag) tells nothing of the change the
        // user confirmed, which starts here.
        FAborting = false;

        if (dialog->GetLockPreview())
            FPreviewsParams.Include(prppDefaultLockPreview);
        else
            FPreviewsParams.Exclude(prppDefaultLockPreview);
        SaveUndoIfAuto(dialog->GetUndoCaption());
        MakeConsistentBitmap({cv24RGB});
        const bool wholePicture = mask == nullptr || mask->IsEmpty() ||
                                  (x1 <= 0 && y1 <= 0 && picture->GetWidth() < x2 && picture->GetHeight() < y2);
        if (wholePicture) {
            TakeWholeSource(source, x1, y1);
            Update();
        } else {
            auto copy = std::make_unique<TCVBitmap>();
            copy->Assign(&source);
            TCVBitmap* working = copy.release();
            EndImageProcessing(working, mask);
        }
        return true;
    });
}

void TCorvaneProc::TakeWholeSource(TCVBitmap& Source, int32_t x, int32_t y)
{
    TCVBitmap* const picture = Target();
    picture->SetWidth(Source.GetWidth());
    picture->SetHeight(Source.GetHeight());
    Source.CopyRectTo(*picture, 0, 0, x, y, Source.GetWidth(), Source.GetHeight());
    if (Source.GetHasAlphaChannel()) {
        TCVBitmap* const alpha = Source.GetAlphaChannel();
        TCVBitmap* const pictureAlpha = picture->GetAlphaChannel();
        if (alpha != nullptr && pictureAlpha != nullptr) {
            alpha->CopyRectTo(*pictureAlpha, 0, 0, x, y, alpha->GetWidth(), alpha->GetHeight());
            pictureAlpha->SetFull(alpha->GetFull());
        }
    }
}

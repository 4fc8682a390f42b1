// Launching the processing dialog: what the dialog is given, the stand-in without a dialog, and taking the
// result on the whole picture or through a selection, with one undo entry under the dialog's caption.
#include "core/base/component_hooks.h"
#include "core/pixel_format_names.h"
#include "processing/component/corvane_proc.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using qm::test::TViewDouble;
using qm::test::TViewKind;

// What the dialog double was given, kept after DoPreviews released it.
struct TDialogRecord
{
    bool Sizeable = false;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Centred = false;
    int32_t Left = 0;
    int32_t Top = 0;
    TColor Background = 0;
    bool LockPreview = false;
    bool ShowReset = false;
    bool HardReset = false;
    TMsgLanguage Language = msSystem;
    std::string FontName;
    // Kept only for comparing addresses with the component's own objects; the tests never
    // dereference the pointers in this record.
    TCorvaneProc* Processor = nullptr;
    bool SourceInMemory = false;
    std::string FiltersDir;
    TPreviewEffects Effects;
    TIPDialogParams* Params = nullptr;
    TStringList* Operations = nullptr;
    int32_t SourceWidth = 0;
    int32_t SourceHeight = 0;
    // Starts at a format other than the cv24RGB the tests expect, so a record that was never
    // filled cannot pass for a converted source.
    TCVPixelFormat SourceFormat = cv1g;
    int32_t Refreshes = 0;
    // Stays at -1 unless ShowModal ran with a view in the script, which keeps "never sampled"
    // apart from a count of 0 locks.
    int32_t CanvasLocksWhileShown = -1;
    bool Shown = false;
};

// How the next dialog behaves: its resolution, whether the user confirms, what the user does to the source.
struct TDialogScript
{
    int32_t PixelsPerInch = 96;
    bool Confirm = true;
    bool FinalLock = false;
    std::string Caption = "Contrast";
    // Runs inside ShowModal on the dialog's own source bitmap, in place of the user's work; an
    // empty function leaves the source as it was given.
    std::function<void(TCVBitmap&)> Edit;
    TViewDouble* View = nullptr;
};

// Script and record are globals because the hook takes a plain function, which can carry no state,
// and because the record has to outlive the dialog. The fixture resets both before each test.
TDialogScript gScript;
TDialogRecord gRecord;

// Setters write to gRecord and getters answer from gScript, so a test sets the script, calls
// DoPreviews and then reads the record.
class TDialogDouble : public TCVPreviewDialog
{
public:
    void SetSizeable(bool Sizeable) override { gRecord.Sizeable = Sizeable; }
    int32_t GetPixelsPerInch() override { return gScript.PixelsPerInch; }
    void SetSize(int32_t Width, int32_t Height) override { gRecord.Width = Width, gRecord.Height = Height; }
    void CentreOverOwner() override { gRecord.Centred = true; }
    void SetPosition(int32_t Left, int32_t Top) override { gRecord.Left = Left, gRecord.Top = Top; }
    void SetPreviewBackground(TColor Colour) override { gRecord.Background = Colour; }
    void SetLockPreview(bool Lock) override { gRecord.LockPreview = Lock; }
    void SetShowResetButton(bool Show) override { gRecord.ShowReset = Show; }
    void SetHardReset(bool Hard) override { gRecord.HardReset = Hard; }
    void SetLanguage(TMsgLanguage Language) override { gRecord.Language = Language; }
    void SetDialogFont(const TFont& Font) override { gRecord.FontName = Font.GetName(); }
    void SetProgress(const TCVProgressEvent&) override {}
    void SetProcessor(TCorvaneProc* Processor) override { gRecord.Processor = Processor; }
    void SetSourceInMemory() override { gRecord.SourceInMemory = true; }
    void SetFiltersInitialDir(const std::string& Folder) override { gRecord.FiltersDir = Folder; }
    // Hands out a reference, so the bitmap filled before ShowModal, changed by Edit and read back
    // after confirmation is one and the same object.
    TCVBitmap& GetSourcePicture() override { return FSource; }
    void RefreshViews() override { ++gRecord.Refreshes; }
    void SetEffects(TPreviewEffects Effects) override { gRecord.Effects = Effects; }
    void SetParams(TIPDialogParams* Params) override { gRecord.Params = Params; }
    void SetOperations(TStringList* Operations) override { gRecord.Operations = Operations; }
    bool ShowModal() override
    {
        gRecord.Shown = true;
        // Size and format are taken before Edit runs, so they describe what the dialog was given
        // and not what the user made of it.
        gRecord.SourceWidth = FSource.GetWidth();
        gRecord.SourceHeight = FSource.GetHeight();
        gRecord.SourceFormat = FSource.GetPixelFormat();
        // The lock count has to be sampled here, since the tests expect it to be back at 0 once
        // DoPreviews returns.
        if (gScript.View != nullptr)
            gRecord.CanvasLocksWhileShown = gScript.View->CanvasLocks;
        if (gScript.Edit)
            gScript.Edit(FSource);
        return gScript.Confirm;
    }
    bool GetLockPreview() override { return gScript.FinalLock; }
    std::string GetUndoCaption() override { return gScript.Caption; }

private:
    TCVBitmap FSource;
};

std::unique_ptr<TCVPreviewDialog> MakeDouble(TCorvaneProc&)
{
    return std::make_unique<TDialogDouble>();
}

class Previews : public testing::Test
{
protected:
    Previews()
    {
        // The script is replaced first and the view set afterwards, as the reset would clear the
        // pointer. The view already exists here because members are built before the constructor
        // body runs.
        gScript = TDialogScript{};
        gScript.View = view.get();
        gRecord = TDialogRecord{};
        qm::SetComponentHook(&qm::TComponentHooks::PreviewDialog, &MakeDouble);
        proc->SetAttachedCorvane(view.get());
        proc->SetAutoUndo(true);
        proc->OnFinishWork = [this](TObject*) { ++finishes; };
        TCVBitmap& p = view->Picture();
        EXPECT_TRUE(p.Allocate(8, 6, cv24RGB));
        // Each pixel encodes its own position: blue holds the column and green the row, so pixel
        // (1, 2) has b = 1 and g = 2. A test can tell from the colour where a pixel came from.
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x)
                p.SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7});
    }
    // Clears the hook so that the double is not left installed for tests outside this fixture.
    ~Previews() override { qm::SetComponentHook(&qm::TComponentHooks::PreviewDialog, nullptr); }

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
    int finishes = 0;
};

TEST_F(Previews, OnePixelPictureGivesFalseWithoutDialogButReportsFinish)
{
    // Replaces the fixture's 8 x 6 picture. Even though no dialog is shown, the finish event must
    // still come exactly once and no canvas lock may remain.
    ASSERT_TRUE(view->Picture().Allocate(1, 1, cv24RGB));
    EXPECT_FALSE(proc->DoPreviews(TPreviewEffects{peAll}));
    EXPECT_FALSE(gRecord.Shown);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(view->CanvasLocks, 0);
}

TEST_F(Previews, WithoutADialogItActsAsCancelled)
{
    // Undoes the installation made by the fixture's constructor, so DoPreviews finds no dialog
    // factory.
    qm::SetComponentHook(&qm::TComponentHooks::PreviewDialog, nullptr);
    EXPECT_FALSE(proc->DoPreviews(TPreviewEffects{peAll}));
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(view->CanvasLocks, 0);
    EXPECT_EQ(proc->GetUndoCount(), 0);
}

TEST_F(Previews, DefaultSizeFollowsTheDialogsResolution)
{
    gScript.Confirm = false;
    // A width and height of 0 ask for the default size, 536 x 421 at 96 pixels per inch, and -1
    // for both coordinates asks for centring.
    EXPECT_FALSE(proc->DoPreviews(TPreviewEffects{peAll}, false, 0, 0, -1, -1));
    EXPECT_EQ(gRecord.Width, 536);
    EXPECT_EQ(gRecord.Height, 421);
    EXPECT_TRUE(gRecord.Centred);
    gScript.PixelsPerInch = 120;
    // Mixes defaults with given values: only the width of 0 is scaled, while the height of 300
    // arrives unscaled. With Left at 5, the -1 for Top is passed on as it stands. The record is
    // not reset between the two calls, so Centred still holds the first call's value.
    proc->DoPreviews(TPreviewEffects{peAll}, true, 0, 300, 5, -1);
    EXPECT_EQ(gRecord.Width, 670); // trunc(120 / 96 * 536)
    EXPECT_EQ(gRecord.Height, 300);
    EXPECT_EQ(gRecord.Left, 5);
    EXPECT_EQ(gRecord.Top, -1);
    EXPECT_TRUE(gRecord.Sizeable);
}

TEST_F(Previews, TheDialogIsGivenTheComponentsSettingsAndACopyOfThePicture)
{
    // Uses a format other than the dialog's cv24RGB, so the test shows both that the source is
    // converted and that the view's picture keeps its own format.
    ASSERT_TRUE(view->Picture().Allocate(8, 6, cv8g));
    view->Picture().Fill(50);
    proc->SetMsgLanguage(msGerman);
    proc->SetFiltersInitialDir("/filters");
    TFont font;
    font.SetName("Arial");
    proc->SetPreviewFont(font);
    gScript.Confirm = false;
    TCVPreviewDialog* seen = nullptr;
    proc->OnPreview = [&](TObject*, TCVPreviewDialog* d) { seen = d; };
    EXPECT_FALSE(proc->DoPreviews(TPreviewEffects{peLens, peWave}));
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(gRecord.Background, view->Background);
    EXPECT_FALSE(gRecord.LockPreview);
    EXPECT_TRUE(gRecord.ShowReset);
    EXPECT_TRUE(gRecord.HardReset);
    EXPECT_EQ(gRecord.Language, msGerman);
    EXPECT_EQ(gRecord.FontName, "Arial");
    EXPECT_EQ(gRecord.Processor, proc.get());
    EXPECT_TRUE(gRecord.SourceInMemory);
    EXPECT_EQ(gRecord.FiltersDir, "/filters");
    EXPECT_EQ(gRecord.Effects, (TPreviewEffects{peLens, peWave}));
    // Compares addresses: the dialog works on the component's own parameter object, not on a copy.
    EXPECT_EQ(gRecord.Params, &proc->GetIPDialogParams());
    EXPECT_EQ(gRecord.Operations, proc->GetPreviewsOperations());
    EXPECT_EQ(gRecord.SourceWidth, 8);
    EXPECT_EQ(gRecord.SourceHeight, 6);
    EXPECT_EQ(gRecord.SourceFormat, cv24RGB);
    EXPECT_EQ(gRecord.Refreshes, 1);
    EXPECT_EQ(gRecord.CanvasLocksWhileShown, 1);
    EXPECT_EQ(view->CanvasLocks, 0);
    EXPECT_EQ(view->Picture().GetPixelFormat(), cv8g); // cancelled: untouched
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(finishes, 1);
}

TEST_F(Previews, ConfirmedOnTheWholePictureTakesTheSourceWithItsNewSizeAndOneUndoEntry)
{
    gScript.FinalLock = true;
    gScript.Caption = "Rotate";
    gScript.Edit = [](TCVBitmap& s) {
        // The new size, 3 x 10, is narrower and taller than the original 8 x 6, so both dimensions
        // must be taken over. A failing ASSERT here leaves only the lambda, not the test.
        ASSERT_TRUE(s.Allocate(3, 10, cv24RGB));
        s.Fill(0x00FF00);
    };
    EXPECT_TRUE(proc->DoPreviews(TPreviewEffects{peRotate}));
    TCVBitmap& p = view->Picture();
    EXPECT_EQ(p.GetWidth(), 3);
    EXPECT_EQ(p.GetHeight(), 10);
    EXPECT_EQ(p.GetPixels_cv24RGB(2, 9).g, 255);
    // The lock state the dialog reports on closing becomes the default kept in the component's
    // parameters.
    EXPECT_TRUE(proc->GetPRPreviewParams().Contains(prppDefaultLockPreview));
    // An ASSERT, because reading caption 0 makes sense only if the entry exists.
    ASSERT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Rotate");
    EXPECT_GE(view->UpdateCount, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(view->CanvasLocks, 0);
}

TEST_F(Previews, ConfirmedOnASelectionWritesBackOnlyThroughTheMask)
{
    view->SelectMask(8, 6, 1);
    // Selects columns 1 to 4 of rows 2 and 3 without (1, 2), which makes 7 of 8 pixels. The
    // bounding box still starts at (1, 2), since (1, 3) holds its left edge and (2, 2) its top.
    for (int32_t y = 2; y <= 3; ++y)
        for (int32_t x = 1; x <= 4; ++x)
            if (!(x == 1 && y == 2)) // a hole in the box's corner
                view->Mask.SetPixel(x, y, 1);
    view->Mask.SyncRect();
    gScript.Edit = [](TCVBitmap& s) {
        EXPECT_EQ(s.GetWidth(), 4);
        EXPECT_EQ(s.GetHeight(), 2);
        EXPECT_EQ(s.GetPixels_cv24RGB(0, 0).b, 1); // the box's first pixel, (1, 2)
        // Paints the hole white as well, so only the mask can keep that pixel from reaching the
        // picture.
        s.Fill(0xFFFFFF);
    };
    EXPECT_TRUE(proc->DoPreviews(TPreviewEffects{peAll}));
    TCVBitmap& p = view->Picture();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // The hole counts as outside here. Outside pixels must still have their column number
            // in blue, 0 to 7, which white's 255 can never match.
            const bool inside = view->Mask.GetPixel(x, y) != 0;
            const TRGB c = p.GetPixels_cv24RGB(x, y);
            if (inside)
                EXPECT_EQ(c.r + c.g + c.b, 3 * 255);
            else
                EXPECT_EQ(c.b, x);
        }
    ASSERT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Contrast");
    // The script's FinalLock is false here, so the flag must not be set.
    EXPECT_FALSE(proc->GetPRPreviewParams().Contains(prppDefaultLockPreview));
}

} // namespace

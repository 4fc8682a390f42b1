// The dialogs the I/O components open through the hook table, played by doubles: what each component asks of
// them, what it does with their answers, and that without a creator nothing is shown.
#include "io/multi/mio_test_support.h"

#include "core/base/component_hooks.h"
#include "io/component/corvane_io.h"
#include "io/component/io_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qm::test {
namespace {

// What the doubles were asked and answer.
struct TDialogRecord
{
    // Counted when the hook builds a dialog, not when it is executed, so a dialog that is then
    // cancelled counts too.
    int PictureDialogs = 0;
    TComponent* Owner = nullptr;
    TCVPictureDialogRequest Request;
    // Execute's answer; false plays a cancel while Names stays filled, so an empty result must
    // come from the component.
    bool Chosen = true;
    std::string Names = "/tmp/a.png";
    int32_t Frame = 2;

    int Forms = 0;
    TIOPreviewsSetup Setup;
    int32_t ShownWidth = 0;
    bool Blanked = false;
    TPreviewParams Pages;
    TModalResult Answer = mrOk;
};
// Shared by the hook functions, the doubles and the tests. It outlives each test, so the fixture's
// constructor resets it.
TDialogRecord gRecord;

// Answers are read from gRecord at the moment of the call, so a test sets them before it opens the
// dialog and can change them between two calls.
class TPictureDialogDouble : public TCVPictureFileDialog
{
public:
    bool Execute() override { return gRecord.Chosen; }
    std::string FileNames() override { return gRecord.Names; }
    int32_t SelectedFrame() override { return gRecord.Frame; }
};

std::unique_ptr<TCVPictureFileDialog> MakePictureDialogDouble(TComponent& Owner, const TCVPictureDialogRequest& Request)
{
    ++gRecord.PictureDialogs;
    gRecord.Owner = &Owner;
    // Copied, because the tests look at the request after the component's call has returned, when
    // the referenced one may be gone.
    gRecord.Request = Request;
    return std::make_unique<TPictureDialogDouble>();
}

class TSaveParamsFormDouble : public TCVSaveParamsForm
{
public:
    bool ShowPicture(TCVBitmap& Picture) override
    {
        // The width tells which picture was handed over: 20 is the single component's bitmap, 6
        // the selected image of the multi view.
        gRecord.ShownWidth = Picture.GetWidth();
        return true;
    }
    void BlankResult() override { gRecord.Blanked = true; }
    bool SetPreviewParams(TPreviewParams Pages) override
    {
        gRecord.Pages = Pages;
        return true;
    }
    TObject* Form() override { return &FForm; }
    TModalResult ShowModal() override { return gRecord.Answer; }

private:
    // Lives as long as the double, so a pointer kept from Form() may only be compared with null
    // once the dialog is closed.
    TObject FForm;
};

std::unique_ptr<TCVSaveParamsForm> MakeSaveParamsFormDouble(TComponent&, const TIOPreviewsSetup& Setup)
{
    ++gRecord.Forms;
    gRecord.Setup = Setup;
    return std::make_unique<TSaveParamsFormDouble>();
}

class IODialogs : public testing::Test
{
protected:
    IODialogs()
    {
        // Must come before any dialog is opened: counters, flags and answers left by the previous
        // test would otherwise leak into this one.
        gRecord = {};
        ChangeComponentHooks([](TComponentHooks& Hooks) {
            Hooks.PictureDialog = &MakePictureDialogDouble;
            Hooks.SaveParamsForm = &MakeSaveParamsFormDouble;
        });
        // 20 x 10 gives the preview test a width it can recognise in ShownWidth.
        IO->GetCVBitmap()->Allocate(20, 10, cv24RGB);
        IO->SetMsgLanguage(msGerman);
        Multi.AddImages(2);
        Multi.MIO->SetMsgLanguage(msGerman);
    }
    // The hooks are global to the process; without this the doubles would stay installed for the
    // tests that follow.
    ~IODialogs() override { SetComponentHooks(FSaved); }

    // Member initialisers run before the constructor's body, so this holds the hooks as they were
    // before the doubles went in.
    TComponentHooks FSaved = ComponentHooks();
    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);
    TMioView Multi;
};

TEST_F(IODialogs, WithoutCreatorsNoDialogIsShown)
{
    // Takes the fixture's doubles out again; the two creators are then cleared explicitly, so the
    // test does not depend on what was installed before it.
    SetComponentHooks(FSaved);
    ChangeComponentHooks([](TComponentHooks& Hooks) {
        Hooks.PictureDialog = nullptr;
        Hooks.SaveParamsForm = nullptr;
    });
    EXPECT_EQ(IO->ExecuteOpenDialog("", "", false, 1, "", ""), "");
    EXPECT_EQ(IO->ExecuteSaveDialog("", "", false, 1, "", ""), "");
    EXPECT_FALSE(IO->DoPreviews({ppJPEG}));
    EXPECT_EQ(Multi.MIO->ExecuteOpenDialog("", "", false, 1, "", true, ""), "");
    EXPECT_EQ(Multi.MIO->ExecuteSaveDialog("", "", false, 1, "", ""), "");
    EXPECT_FALSE(Multi.MIO->DoPreviews(0, {ppJPEG}));
    // Neither counter ever goes down, so a sum of zero means that both are zero.
    EXPECT_EQ(gRecord.PictureDialogs + gRecord.Forms, 0);
}

// Each one-call dialog: the request the component makes, and the names it gives back, chosen or cancelled.
TEST_F(IODialogs, ThePictureDialogsAreAskedWithTheComponentsSettings)
{
    using TKind = TCVPictureDialogRequest::TKind;
    struct TCase
    {
        const char* Name;
        std::function<std::string()> Call;
        TComponent* Owner;
        TKind Kind;
        bool Sizing;
        bool MultiSelect;
        bool ShowVideoFormats;
    };
    // The calls are lambdas so that each row can run twice, once chosen and once cancelled. All
    // rows pass the same arguments; the last four columns hold what differs between opening and
    // saving, single and multi.
    const TCase cases[] = {
        {"open", [&] { return IO->ExecuteOpenDialog("/d", "f", true, 3, "x", "T"); }, IO.get(), TKind::Open, true,
         false, true},
        {"save", [&] { return IO->ExecuteSaveDialog("/d", "f", true, 3, "x", "T"); }, IO.get(), TKind::Save, true,
         false, false},
        {"multi open", [&] { return Multi.MIO->ExecuteOpenDialog("/d", "f", true, 3, "x", true, "T"); }, Multi.MIO,
         TKind::Open, false, true, true},
        {"multi save", [&] { return Multi.MIO->ExecuteSaveDialog("/d", "f", true, 3, "x", "T"); }, Multi.MIO,
         TKind::Save, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        gRecord.Chosen = true;
        EXPECT_EQ(c.Call(), "/tmp/a.png");
        const TCVPictureDialogRequest& asked = gRecord.Request;
        EXPECT_EQ(gRecord.Owner, c.Owner);
        EXPECT_EQ(asked.Kind, c.Kind);
        EXPECT_EQ(asked.InitialDir, "/d");
        EXPECT_EQ(asked.FileName, "f");
        EXPECT_TRUE(asked.AlwaysAnimate);
        EXPECT_EQ(asked.FilterIndex, 3);
        EXPECT_EQ(asked.ExtraFilter, "x");
        EXPECT_EQ(asked.Title, "T");
        EXPECT_EQ(asked.Language, msGerman);
        EXPECT_EQ(asked.Sizing, c.Sizing);
        EXPECT_EQ(asked.MultiSelect, c.MultiSelect);
        EXPECT_EQ(asked.ShowVideoFormats, c.ShowVideoFormats);
        gRecord.Chosen = false;
        EXPECT_EQ(c.Call(), "") << "a cancel names no file";
    }
    // Four rows with two calls each: the cancelled calls built a dialog as well.
    EXPECT_EQ(gRecord.PictureDialogs, 8);
}

TEST_F(IODialogs, TheOpenDialogsFrameBecomesTheImageIndex)
{
    // Differs from the record's default of 2, so the index can only have come from this answer.
    gRecord.Frame = 3;
    IO->ExecuteOpenDialog("", "", false, 1, "", "");
    EXPECT_EQ(IO->Params().GetImageIndex(), 3);
}

TEST_F(IODialogs, TheSaveParametersDialogShowsThePictureAndAnswersTheUsersChoice)
{
    TObject* previewed = nullptr;
    IO->OnIOPreview = [&](TObject*, TObject* Form) { previewed = Form; };
    EXPECT_TRUE(IO->DoPreviews({ppPNG}));
    // Compares addresses: the dialog has to work on the component's own parameters, not on a copy.
    EXPECT_EQ(gRecord.Setup.Params, &IO->Params());
    EXPECT_EQ(gRecord.Setup.Language, msGerman);
    EXPECT_EQ(gRecord.Setup.SimplifiedFormInches, TIOPreviewsSetup::kIOPreviewsFormInches);
    EXPECT_EQ(gRecord.ShownWidth, 20);
    EXPECT_TRUE(gRecord.Blanked);
    EXPECT_TRUE(gRecord.Pages.Contains(ppPNG));
    EXPECT_NE(previewed, nullptr);
    // Only the modal result changes from the call before, so the false below stems from it alone.
    gRecord.Answer = mrCancel;
    EXPECT_FALSE(IO->DoPreviews({ppPNG}));

    // Brings Answer back to mrOk and clears Blanked; without it the cancel above would fail the
    // next call and the old flag would spoil the check that the multi component does not blank.
    gRecord = {};
    Multi.View->SetSelectedItem(1);
    EXPECT_TRUE(Multi.MIO->DoPreviews(1, {ppBMP}));
    EXPECT_EQ(gRecord.Setup.Params, Multi.MIO->GetParams(1));
    EXPECT_EQ(gRecord.Setup.SimplifiedFormInches, TIOPreviewsSetup::kMIOPreviewsFormInches);
    EXPECT_EQ(gRecord.ShownWidth, 6) << "the selected image";
    EXPECT_FALSE(gRecord.Blanked);
    gRecord.Answer = mrCancel;
    EXPECT_FALSE(Multi.MIO->DoPreviews(1, {ppBMP}));
}

} // namespace
} // namespace qm::test

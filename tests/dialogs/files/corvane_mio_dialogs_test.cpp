// TCorvaneMIO's save-parameters dialog on the view's selected image and its one-call open and save picture
// dialogs, their user played through the modal answer.
#include "io/multi/mio_test_support.h"
#include "picture_dialog_answer.h"

#include "dialogs/files/save_picture_dialog.h"
#include "dialogs/save_params/io_previews_form.h"
#include "io/component/corvane_io.h"
#include "platform/gfx/system_metrics.h"
#include "support/byte_fixtures.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

using TFormUser = std::function<TModalResult(TfIOPreviews&)>;

// Fixture for DoPreviews: a view with three images whose MIO shows the full form, since the
// simplified one is switched off. Tests go through Run, which plays the form's user and counts the
// forms shown.
class MIOPreviews : public testing::Test
{
protected:
    MIOPreviews()
    {
        // Three images give parameter indexes 0 to 2, so index 3 serves below as one past the end.
        v.AddImages(3);
        v.MIO->SetSimplifiedParamsDialogs(false);
    }
    ~MIOPreviews() override
    {
        SetModalAnswer(nullptr);
        // One test pins the screen resolution; passing no value takes that setting back, so it
        // does not reach later tests.
        SetScreenPixelsPerInch(std::nullopt);
    }

    // DoPreviews with User playing the form it shows.
    bool Run(TCorvaneMIO& MIO, int32_t Index, TPreviewParams Pages, const TFormUser& User)
    {
        // Reset at each call, so Shown counts the forms of this run alone.
        Shown = 0;
        SetModalAnswer([&](TObject& Window) -> TModalResult {
            // A window of another kind is cancelled and not counted, so a test expecting one form
            // fails if something else comes up in its place.
            auto* form = dynamic_cast<TfIOPreviews*>(&Window);
            if (form == nullptr)
                return mrCancel;
            ++Shown;
            // The form is shown before User gets it, so User reads sizes and visibility from a
            // form on screen.
            form->Show();
            return User(*form);
        });
        // The answer refers to User by reference and is good only while this call runs. It stays
        // installed afterwards until the next Run replaces it or the destructor clears it.
        return MIO.DoPreviews(Index, Pages);
    }

    static TModalResult Cancel(TfIOPreviews&) { return mrCancel; }

    // Reads the JPEG quality of the images in index order, so one comparison shows both which
    // images changed and which did not.
    std::vector<int32_t> Qualities() const
    {
        std::vector<int32_t> q;
        for (int32_t i = 0; i < v.MIO->GetParamsCount(); ++i)
            q.push_back(v.MIO->GetParams(i)->JPEG_Quality);
        return q;
    }

    TMioView v;
    int32_t Shown = 0;
};

TEST_F(MIOPreviews, AHandlerOfOnDoPreviewsTakesTheCall)
{
    // With Handled set, DoPreviews returns true although the form's user would have cancelled, and
    // no form appears.
    v.MIO->OnDoPreviews = [&](TObject* Sender, bool& Handled) {
        EXPECT_EQ(Sender, v.MIO);
        Handled = true;
    };
    EXPECT_TRUE(Run(*v.MIO, 0, {ppALL}, Cancel));
    EXPECT_EQ(Shown, 0);
    // This handler leaves Handled as it came. The form is then shown and its cancel gives false,
    // so having a handler is not enough to take the call.
    v.MIO->OnDoPreviews = [](TObject*, bool&) {};
    EXPECT_FALSE(Run(*v.MIO, 0, {ppALL}, Cancel));
    EXPECT_EQ(Shown, 1);
}

TEST_F(MIOPreviews, NothingIsShownWithoutAViewAPictureParametersOrAPage)
{
    const TComponentPtr<TCorvaneMIO> lone = MakeComponent<TCorvaneMIO>(nullptr);
    TMioView empty;
    // Gives image 0 a type without a parameters page. It matters to the last case, where the
    // automatic page is the one requested; the cases before it ask for ppALL and fail for other
    // reasons.
    v.MIO->GetParams(0)->FileType = ioPXM;
    struct TCase
    {
        const char* Why;
        TCorvaneMIO* MIO;
        int32_t Index;
        TPreviewParams Pages;
    };
    const TCase cases[] = {
        {"no view", lone.get(), 0, {ppALL}},
        {"no picture", empty.MIO, 0, {ppALL}},
        {"no parameters for a fourth image", v.MIO, 3, {ppALL}},
        {"the automatic page alone, for a type without a page", v.MIO, 0, {ppAUTO}},
    };
    // False alone would not prove much, since Cancel gives false as well; the zero count shows
    // that the call stopped before any form.
    for (const TCase& c : cases) {
        EXPECT_FALSE(Run(*c.MIO, c.Index, c.Pages, Cancel)) << c.Why;
        EXPECT_EQ(Shown, 0) << c.Why;
    }
}

TEST_F(MIOPreviews, TheSelectedImageIsShownAndImage0IsSelectedWhenNoneIs)
{
    // Starts from no selection (-1), from which DoPreviews is expected to select image 0 itself.
    v.View->Deselect();
    ASSERT_EQ(v.View->GetSelectedItem(), -1);
    int32_t shownWidth = 0;
    Run(*v.MIO, 0, {ppPNG}, [&](TfIOPreviews& form) {
        shownWidth = form.Corvane1->GetCVBitmap()->GetWidth();
        return mrCancel;
    });
    EXPECT_EQ(v.View->GetSelectedItem(), 0);
    // The widths tell the images apart: image 0 is 5 pixels wide and image 2 is 7.
    EXPECT_EQ(shownWidth, 5);

    // The index argument stays 0 in this run as well, so a width of 7 shows that the previewed
    // picture follows the view's selection and not that argument.
    v.View->SetSelectedItem(2);
    Run(*v.MIO, 0, {ppPNG}, [&](TfIOPreviews& form) {
        shownWidth = form.Corvane1->GetCVBitmap()->GetWidth();
        return mrCancel;
    });
    EXPECT_EQ(shownWidth, 7);
}

TEST_F(MIOPreviews, TheSimplifiedFormIsLowerThanTheSinglePictureOne)
{
    v.MIO->SetSimplifiedParamsDialogs(true);
    v.MIO->SetIOPreviewParams({ioppApplyButton});
    // The heights expected below are in pixels, so the resolution is fixed at 96 before the form
    // is made; on another screen they could differ.
    SetScreenPixelsPerInch(96);
    int32_t height = 0;
    int32_t pages = 0;
    bool apply = false;
    Run(*v.MIO, 0, {ppALL}, [&](TfIOPreviews& form) {
        height = form.GetHeight();
        pages = form.PageControl1->GetHeight();
        apply = form.Button4->GetVisible();
        return mrCancel;
    });
    EXPECT_EQ(height, 330);
    EXPECT_EQ(pages, 122);
    EXPECT_TRUE(apply);
}

TEST_F(MIOPreviews, ANegativeIndexEditsImage0AndGivesItsCompressionToEveryImage)
{
    struct TCase
    {
        int32_t Index;
        std::vector<int32_t> After;
    };
    // Index -1 edits image 0 and copies the result to the others, so 80, 80, 80 becomes 7, 7, 7.
    // Index 1 changes its own image alone and gives 80, 7, 80.
    for (const TCase& c : {TCase{-1, {7, 7, 7}}, TCase{1, {80, 7, 80}}}) {
        // The qualities are set back for each case; otherwise the 7s left by the first case would
        // make the second read 7, 7, 7.
        for (int32_t i = 0; i < 3; ++i)
            v.MIO->GetParams(i)->JPEG_Quality = 80;
        EXPECT_TRUE(Run(*v.MIO, c.Index, {ppJPEG}, [](TfIOPreviews& form) {
            // The quality is typed into the form and the button clicked before mrOk is returned,
            // in the order a user would do it.
            form.Edit22->SetText("7");
            form.Button1->Click();
            return mrOk;
        }));
        EXPECT_EQ(Qualities(), c.After) << "index " << c.Index;
    }
}

// Fixture for the one-call dialogs of TCorvaneMIO. The view starts without images, so tests that
// save add their own.
class CorvaneMIODialogs : public testing::Test
{
protected:
    // Clears the answer while the view and folder it may refer to still exist.
    ~CorvaneMIODialogs() override { SetModalAnswer(nullptr); }

    std::string Dir() const { return Folder.Path().string(); }

    TScratchFolder Folder;
    TMioView v;
};

TEST_F(CorvaneMIODialogs, OpenReturnsOneNameOrEveryChosenNameJoinedByBars)
{
    // A single byte is enough here: the test is about the names returned, not about pictures that
    // can be read.
    for (const char* name : {"a.bmp", "b.png"})
        WriteFileBytes(Folder.Prefix() + name, {'x'});
    // Starts as true, the opposite of what is expected, so the check below cannot pass unless the
    // answer ran.
    bool sizing = true;
    TOpenOptions options;
    // Only installs the answer; the dialog comes up in the ExecuteOpenDialog call that follows.
    // Typed is captured by copy because the answer outlives this call, while options and sizing
    // are references so that the test can read them.
    const auto choose = [&](const std::string& Typed) {
        AnswerPictureDialogs(
            [&, Typed](TOpenCorvaneDialog& d, QFileDialog& w) {
                options = d.GetOptions();
                sizing = options.Contains(ofEnableSizing);
                TypeFileName(w, Typed);
            },
            mrOk);
    };
    // Several names are typed in quotes with a blank between them. They come back as full paths
    // joined by a bar, in the order typed.
    choose("\"a.bmp\" \"b.png\"");
    EXPECT_EQ(v.MIO->ExecuteOpenDialog(Dir(), "", false, 1, "", true, ""),
              Folder.Prefix() + "a.bmp|" + Folder.Prefix() + "b.png");
    EXPECT_TRUE(options.Contains(ofAllowMultiSelect));
    EXPECT_FALSE(sizing);

    // The false passed in this call turns multiple selection off, and a single name comes back
    // without a bar.
    choose("b.png");
    EXPECT_EQ(v.MIO->ExecuteOpenDialog(Dir(), "", false, 1, "", false, ""), Folder.Prefix() + "b.png");
    EXPECT_FALSE(options.Contains(ofAllowMultiSelect));

    AnswerPictureDialogs([](TOpenCorvaneDialog&, QFileDialog& w) { TypeFileName(w, "a.bmp"); }, mrCancel);
    EXPECT_EQ(v.MIO->ExecuteOpenDialog(Dir(), "", false, 1, "", true, ""), "");
}

TEST_F(CorvaneMIODialogs, SaveOffersVideoAndEditsTheImagesParameters)
{
    v.AddImages(2);
    v.MIO->SetMsgLanguage(msEnglish);
    TComponent* attached = nullptr;
    QStringList offered;
    int32_t tiff = 0;
    AnswerPictureDialogs(
        [&](TOpenCorvaneDialog& d, QFileDialog& w) {
            attached = dynamic_cast<TSaveCorvaneDialog&>(d).GetAttachedCorvaneIO();
            offered = w.nameFilters();
            // Asked while the dialog is open, so the index refers to the filter actually on offer
            // and not to one built by the test.
            tiff = d.FileName2FilterIndex("x.tif");
            TypeFileName(w, "pages");
        },
        mrOk);
    const std::string chosen = v.MIO->ExecuteSaveDialog(Dir(), "", false, 1, "", "Save pages");
    EXPECT_EQ(attached, v.MIO);
    ASSERT_FALSE(offered.isEmpty());
    // Video closes the list here, unlike the list of TCorvaneIO's save dialog, which offers none.
    EXPECT_EQ(offered.back(), "Video for Windows (*.avi)");
    // The first entry is TIFF's, so the window's default suffix gives the bare name its first extension.
    EXPECT_EQ(tiff, 1);
    EXPECT_EQ(chosen, Folder.Prefix() + "pages.tif");

    int shown = 0;
    // No action is given: the user changes nothing and cancels, so even the name passed in is not
    // returned.
    AnswerPictureDialogs(nullptr, mrCancel, &shown);
    EXPECT_EQ(v.MIO->ExecuteSaveDialog(Dir(), "pages.tif", false, 1, "", ""), "");
    EXPECT_EQ(shown, 1) << "the dialog was shown and cancelled";
    TMioView empty;
    shown = 0;
    // The reply is OK on purpose. Had a dialog come up, it could have returned pages.tif, so the
    // empty result comes from the missing images and not from a cancel.
    AnswerPictureDialogs(nullptr, mrOk, &shown);
    EXPECT_EQ(empty.MIO->ExecuteSaveDialog(Dir(), "pages.tif", false, 1, "", ""), "");
    EXPECT_EQ(shown, 0) << "no images: no dialog";
}

// Every one-call save dialog asks before it replaces a file that exists, in the file window's own words: "No" names
// no file (no user is left to name another), "Yes" names it; a new name asks nothing.
TEST_F(CorvaneMIODialogs, EverySaveDialogAsksBeforeReplacingAFile)
{
    v.AddImages(1);
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    // Wraps both save calls in one signature, so the same cases run against each. A further
    // one-call save dialog is covered by adding a line here.
    const std::function<std::string(const std::string&)> saves[] = {
        [&](const std::string& Name) { return io->ExecuteSaveDialog(Dir(), Name, false, 1, "", ""); },
        [&](const std::string& Name) { return v.MIO->ExecuteSaveDialog(Dir(), Name, false, 1, "", ""); },
    };
    const std::string old = Folder.Prefix() + "old.tif";
    // Three bytes, so the size read at the end shows whether any run wrote to the file.
    WriteFileBytes(old, {1, 2, 3});
    struct TCase
    {
        const char* Name;
        TModalResult Reply;
        std::string Expected;
        size_t Questions;
    };
    // Replying No to old.tif gives an empty name and Yes gives its path, with one question each
    // time. For new.tif the reply is No as well, yet the name comes back, because nothing was
    // asked.
    const TCase cases[] = {
        {"old.tif", mrCancel, "", 1},
        {"old.tif", mrOk, old, 1},
        {"new.tif", mrCancel, Folder.Prefix() + "new.tif", 0},
    };
    for (size_t entry = 0; entry < std::size(saves); ++entry)
        for (const TCase& c : cases) {
            SCOPED_TRACE("entry point " + std::to_string(entry) + ", " + c.Name + ", reply " + std::to_string(c.Reply));
            std::vector<std::string> asked;
            // One answer serves two windows: the question gets the case's reply, and the dialog
            // itself is accepted, so the outcome depends on the question alone.
            SetModalAnswer([&](TObject& Window) -> TModalResult {
                if (auto* question = dynamic_cast<TReplaceFileQuestion*>(&Window)) {
                    asked.push_back(question->GetText());
                    return c.Reply;
                }
                return dynamic_cast<TOpenCorvaneDialog*>(&Window) != nullptr ? mrOk : mrCancel;
            });
            EXPECT_EQ(saves[entry](c.Name), c.Expected);
            // Stops the test on a wrong count, so that front() below is not called on an empty
            // list.
            ASSERT_EQ(asked.size(), c.Questions);
            if (c.Questions > 0) {
                EXPECT_EQ(asked.front(), "old.tif already exists.\nDo you want to replace it?");
            }
        }
    EXPECT_EQ(std::filesystem::file_size(old), 3U) << "the dialog only names the file";
}

} // namespace
} // namespace qm::test

// TCorvaneIO's one-call open and save picture dialogs, their user played through the modal answer: the frame
// chosen in the preview strip, the extension a bare name gets, the save list without video, and cancels.
#include "picture_dialog_answer.h"

#include "dialogs/files/save_picture_dialog.h"
#include "io/component/corvane_io.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QStringList>

#include <filesystem>
#include <string>

namespace qm::test {
namespace {

// Fixture for the TCorvaneIO dialogs. A test installs an answer first and then calls the dialog
// method, because that call runs the answer before it returns.
class CorvaneIODialogs : public testing::Test
{
protected:
    // The answers capture locals of the test by reference, so the answer is cleared here, before
    // Folder and IO go and before another test can meet it.
    ~CorvaneIODialogs() override { SetModalAnswer(nullptr); }

    std::string Dir() const { return Folder.Path().string(); }

    TScratchFolder Folder;
    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);
};

TEST_F(CorvaneIODialogs, OpenLeavesTheImageIndexAtTheFrameChosenInTheStrip)
{
    const std::string file = Folder.Prefix() + "pages4.tif";
    std::filesystem::copy_file(TestDataDir() + "/tiff/pages4.tif", file);
    IO->SetMsgLanguage(msEnglish);
    int32_t frames = 0;
    AnswerPictureDialogs(
        [&](TOpenCorvaneDialog& d, QFileDialog& w) {
            EXPECT_EQ(w.windowTitle(), "Pick a page");
            EXPECT_TRUE(d.GetOptions().Contains(ofEnableSizing));
            EXPECT_EQ(d.GetPreviewBorderStyle(), cvpsSoftShadow);
            EXPECT_EQ(d.GetMsgLanguage(), msEnglish);
            ClickFile(w, file);
            TCorvaneMView& strip = *d.GetFramesView();
            frames = strip.GetImageCount();
            // The selection is bracketed by SetUserAction so that it is made as a user's choice,
            // and the flag is taken back straight after.
            strip.SetUserAction(true);
            // Items count from 0, so 3 is the last of the four frames. It also differs from 0, the
            // index of a first frame, so the 3 read back from Params has to come from the strip.
            strip.SetSelectedItem(3);
            strip.SetUserAction(false);
        },
        mrOk);
    EXPECT_EQ(IO->ExecuteOpenDialog(Dir(), "", false, 1, "", "Pick a page"), file);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(IO->Params().GetImageIndex(), 3);
    EXPECT_EQ(IO->Params().TIFF_ImageIndex, 3);

    // This run relies on the first one: the file is picked again but the strip is left alone, and
    // the index must still be the 3 set before.
    AnswerPictureDialogs([&](TOpenCorvaneDialog&, QFileDialog& w) { ClickFile(w, file); }, mrCancel);
    EXPECT_EQ(IO->ExecuteOpenDialog(Dir(), "", false, 1, "", ""), "");
    EXPECT_EQ(IO->Params().GetImageIndex(), 3) << "a cancel sets no image index";
}

TEST_F(CorvaneIODialogs, SaveGivesABareNameTheChosenEntrysExtensionAndOffersNoVideo)
{
    const TComponentPtr<TSaveCorvaneDialog> probe = MakeComponent<TSaveCorvaneDialog>(nullptr);
    // The probe builds a list without video, as the save dialog is expected to, so the PNG entry's
    // index is looked up instead of written down. FileName2FilterIndex searches the stored filter,
    // hence SetFilter comes first.
    probe->SetShowVideoFormats(false);
    probe->SetFilter(probe->BuildStrFilter());
    const int32_t png = probe->FileName2FilterIndex("x.png");

    // Starts as null, so the comparison with IO below fails if the answer never ran.
    TComponent* attached = nullptr;
    QStringList offered;
    AnswerPictureDialogs(
        [&](TOpenCorvaneDialog& d, QFileDialog& w) {
            attached = dynamic_cast<TSaveCorvaneDialog&>(d).GetAttachedCorvaneIO();
            offered = w.nameFilters();
            EXPECT_EQ(w.acceptMode(), QFileDialog::AcceptSave);
            TypeFileName(w, "photo");
        },
        mrOk);
    // The extension is the window's default suffix, which the chosen entry gives it.
    EXPECT_EQ(IO->ExecuteSaveDialog(Dir(), "", false, png, "", ""), Folder.Prefix() + "photo.png");
    EXPECT_EQ(attached, IO.get());
    // An empty list would also contain no video entry, so the list is first shown to have entries.
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_TRUE(offered.filter("Video").isEmpty()) << offered.join(", ").toStdString();

    // A dialog that was not shown could give an empty name too; the count tells the two apart.
    int shown = 0;
    AnswerPictureDialogs([&](TOpenCorvaneDialog&, QFileDialog& w) { TypeFileName(w, "other.png"); }, mrCancel, &shown);
    EXPECT_EQ(IO->ExecuteSaveDialog(Dir(), "", false, png, "", ""), "");
    EXPECT_EQ(shown, 1) << "the dialog was shown and cancelled";
}

} // namespace
} // namespace qm::test

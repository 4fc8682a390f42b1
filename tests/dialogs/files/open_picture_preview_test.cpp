// The open dialog's preview panel: where the panels go, which view a file goes to, the information lines, the
// check box, the zoom list, the play button and the full-size window, driven through runs of the dialog window.
#include "codecs/common/codec_guard.h"
#include "codecs/params/io_params.h"
#include "dialogs/files/open_picture_dialog.h"
#include "io/component/corvane_io.h"
#include "io/formats/format_registry.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/files.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/modal.h"
#include "platform/ui/windows/window.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "vector/view/corvane_vect.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using TDialogPtr = std::unique_ptr<TOpenCorvaneDialog, void (*)(TOpenCorvaneDialog*)>;

std::string Data(const std::string& Folder, const std::string& Name)
{
    return qm::test::TestDataDir() + "/" + Folder + "/" + Name;
}

std::string Caption(const TLabel* Label)
{
    return Label->GetCaption();
}

// Fixture shared by the tests. Run opens the dialog window and calls the test's callback while it
// is open; inside it, Select picks files and waits until the dialog has noticed. RecordLoads swaps
// the preview loading for a log, so a test can check where a file was sent without a real decode.
class OpenPicturePreview : public testing::Test
{
protected:
    void SetUp() override
    {
        // Created with no owner, so the fixture holds the only responsibility for it. It is
        // released through Free by the deleter below, not by delete.
        auto* dialog = TComponent::Create<TOpenCorvaneDialog>(nullptr);
        // The tests compare captions with English text, so the language is fixed before a window
        // opens.
        dialog->SetMsgLanguage(msEnglish);
        Dialog = TDialogPtr(dialog, [](TOpenCorvaneDialog* d) { d->Free(); });
        // Select watches this counter to learn that the dialog has handled a click in the list.
        Dialog->OnSelectionChange = [this](TObject*) { ++Selections; };
    }

    void TearDown() override
    {
        // The answer callback captures the fixture, so it is removed before the fixture goes away.
        qm::SetModalAnswer(nullptr);
        // Frees the dialog while the scratch folder still exists; the folder is deleted only with
        // the fixture's members.
        Dialog.reset();
    }

    // Runs the dialog; Act runs while the window is open, then the dialog is accepted. Modal forms opened by Act
    // are answered by OnForm.
    bool Run(const std::function<void(QFileDialog&)>& Act)
    {
        // The same callback answers the dialog's own window and forms opened on top of it, so it
        // can be entered again while Act is still running. A TCustomForm is a form opened by Act;
        // anything else is taken to be the dialog window.
        qm::SetModalAnswer([this, Act](TObject& Window) {
            if (auto* form = dynamic_cast<TCustomForm*>(&Window)) {
                // OnForm is read through the fixture when a form appears, so a test may set it at
                // any time before that.
                if (OnForm)
                    OnForm(*form);
                return mrCancel;
            }
            QFileDialog* window = Dialog->GetDialogWindow();
            // EXPECT rather than ASSERT: a fatal assertion returns without a value, which this
            // callback cannot do because it must return a modal result.
            EXPECT_NE(window, nullptr);
            if (window != nullptr)
                Act(*window);
            // Accepts the dialog after Act, which makes Execute return true. A fatal assertion
            // inside Act leaves only Act, so the window is still closed this way.
            return mrOk;
        });
        // The window starts in the scratch folder, where Copy and Write put their files.
        Dialog->SetInitialDir(Folder.Path().string());
        return Dialog->Execute();
    }

    // The user clicks the file in the window's list.
    void Select(QFileDialog& Window, const std::string& Path)
    {
        // Looks up Qt's own file list by its object name, which exists only in the dialog drawn by
        // Qt, not in a native one.
        auto* list = Window.findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        // The cast gives null if the list shows some other model, such as a proxy; the index
        // lookup by path below needs the file system model itself.
        auto* files = qobject_cast<QFileSystemModel*>(list->model());
        ASSERT_NE(files, nullptr);
        const QModelIndex item = files->index(QString::fromStdString(Path));
        ASSERT_TRUE(item.isValid()) << Path;
        // Taken before the click, so a notification sent straight from setCurrentIndex is counted
        // too. The file must differ from the current one, or there is no change to wait for and
        // the check after the loop fails.
        const int before = Selections;
        list->setCurrentIndex(item);
        // The dialog hears of the change once the event loop has turned.
        for (int turns = 0; turns < 100 && Selections == before; ++turns)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_NE(Selections, before) << "no selection change for " << Path;
        // The dialog's name is compared as text with the path, so callers pass the full path
        // exactly as Copy or Write returned it. A failed assertion here ends Select only; the
        // calling test runs on.
        ASSERT_EQ(Dialog->GetFileName(), Path);
    }

    // Puts a copy of a data file in the scratch folder under the given name and returns its full
    // path. The test data itself is never selected, so a test may delete or rename what it works
    // on.
    std::string Copy(const std::string& Source, const std::string& Name)
    {
        const std::string to = (Folder.Path() / Name).string();
        fs::copy_file(Source, to, fs::copy_options::overwrite_existing);
        return to;
    }

    std::string Write(const std::string& Name, const qm::test::TBytes& Bytes)
    {
        const std::string to = (Folder.Path() / Name).string();
        qm::test::WriteFileBytes(to, Bytes);
        return to;
    }

    // Records which view each preview load was meant for, and fills the preview view's parameters as a loader
    // of the file would.
    void RecordLoads(std::function<void(TIOParamsVals&)> Fill = nullptr)
    {
        // Fill is captured by value because the handler outlives this call. Loads sent to the
        // strip are logged but not filled in, so a test that needs filled parameters must have its
        // file go to the preview view.
        Dialog->OnPreviewFile = [this, Fill](TObject* Sender, TObject* Viewer, const std::string& Name, bool Only) {
            EXPECT_EQ(Sender, Dialog.get());
            Loads.push_back({Viewer, Name, Only});
            if (Fill && Viewer == Dialog->GetPreviewView())
                Fill(Dialog->GetPreviewView()->GetCorvaneIO()->Params());
        };
    }

    // One logged preview request. Viewer serves only for comparing addresses with the dialog's two
    // views; ParamsOnly is true when the preview tick is off.
    struct TLoad
    {
        TObject* Viewer;
        std::string Name;
        bool ParamsOnly;
    };

    // The three picture lines followed by the two information lines. An emptied panel therefore
    // equals a vector of five empty strings, which several tests compare against.
    std::vector<std::string> Labels() const
    {
        return {Caption(Dialog->GetPicLabel(1)), Caption(Dialog->GetPicLabel(2)), Caption(Dialog->GetPicLabel(3)),
                Caption(Dialog->GetInfoLabel(1)), Caption(Dialog->GetInfoLabel(2))};
    }

    // Declared before Dialog so that it is destroyed after it.
    qm::test::TScratchFolder Folder;
    // The null deleter is harmless until SetUp replaces it, since a unique_ptr holding null does
    // not call its deleter.
    TDialogPtr Dialog{nullptr, nullptr};
    int Selections = 0;
    std::vector<TLoad> Loads;
    std::function<void(TCustomForm&)> OnForm;
};

TEST_F(OpenPicturePreview, PanelsSitBesideAndBelowTheWindowsOwnControls)
{
    const std::string file = Copy(Data("tiff", "grey.tif"), "grey.tif");
    const bool chosen = Run([&](QFileDialog& w) {
        // The static rectangle is the area of the window's own controls. The picture panel fills
        // the space from its right edge to the window's right side at the same height, and the
        // information panel the space from its bottom edge to the window's lower side.
        const TRect s = Dialog->GetStaticRect();
        EXPECT_GT(s.Right - s.Left, 0);
        TPanel* picture = Dialog->GetPicturePanel();
        TPanel* info = Dialog->GetInfoPanel();
        EXPECT_EQ(picture->GetLeft(), s.Right);
        EXPECT_EQ(picture->GetTop(), s.Top);
        EXPECT_EQ(picture->GetTop() + picture->GetHeight(), s.Bottom);
        EXPECT_EQ(picture->GetLeft() + picture->GetWidth(), w.width());
        EXPECT_GE(picture->GetWidth(), 245) << "room for the views";
        EXPECT_EQ(info->GetTop(), s.Bottom);
        EXPECT_EQ(info->GetTop() + info->GetHeight(), w.height());
        ASSERT_NE(picture->GetWindow(), nullptr);
        // The panel's frame must be a direct child of the dialog window, otherwise the positions
        // compared above would be in different coordinates.
        EXPECT_EQ(picture->GetWindow()->FrameWidget()->parentWidget(), &w);
        EXPECT_TRUE(picture->GetShowing());
        EXPECT_TRUE(Dialog->GetPreviewView()->HasParentWindow()) << "the views paint only with a parent window";
        EXPECT_TRUE(Dialog->GetFramesView()->HasParentWindow());
        EXPECT_TRUE(Dialog->GetPreviewCheck()->GetVisible());
        EXPECT_EQ(Dialog->GetPreviewCheck()->GetCaption(), "Preview");
        EXPECT_EQ(Dialog->GetAdvancedButton()->GetCaption(), "Advanced...");
        EXPECT_FALSE(Dialog->GetAdvancedButton()->GetVisible());
        EXPECT_EQ(Dialog->GetPlayButton()->GetHint(), "Animate");
        const TListItems& zoom = *Dialog->GetZoomCombo()->GetItems();
        // Fatal, because the entries are read by index right after. Index 0 is Fit and the last,
        // index 10, is 400%.
        ASSERT_EQ(zoom.GetCount(), 11);
        EXPECT_EQ(zoom.GetStrings(0), "Fit");
        EXPECT_EQ(zoom.GetStrings(10), "400%");
        EXPECT_EQ(Dialog->GetZoomCombo()->GetItemIndex(), 0);
        Select(w, file);
    });
    EXPECT_TRUE(chosen);
    // The panels belong to the dialog object, not to the window, so they can still be asked once
    // the window is gone.
    EXPECT_EQ(Dialog->GetPicturePanel()->GetWindow(), nullptr) << "the panels leave the window with it";
    EXPECT_FALSE(Dialog->GetInfoPanel()->GetShowing());
}

TEST_F(OpenPicturePreview, WithoutTheExtendedPanelThePictureLabelsAndZoomListAreHidden)
{
    // Set before Run, so the window opens without the information panel. The picture panel must
    // still show, only without its labels and zoom list.
    Dialog->SetExtendedDialog(false);
    Run([&](QFileDialog&) {
        EXPECT_EQ(Dialog->GetInfoPanel()->GetWindow(), nullptr);
        EXPECT_FALSE(Dialog->GetPicLabel(1)->GetVisible());
        EXPECT_FALSE(Dialog->GetZoomCombo()->GetVisible());
        EXPECT_TRUE(Dialog->GetPicturePanel()->GetShowing());
    });
}

TEST_F(OpenPicturePreview, FilesWithSeveralFramesGoToTheStripUnlessEveryFileIsShownAlone)
{
    struct TCase
    {
        std::string Path;
        bool Strip;
    };
    // A header of 4 + 4 + 8 + 52 = 68 bytes with no pictures behind it. That is enough here,
    // because RecordLoads logs the request instead of decoding the file.
    const qm::test::TBytes aviHead = qm::test::Concat(
        {qm::test::Text("RIFF"), {0x40, 0, 0, 0}, qm::test::Text("AVI LIST"), qm::test::TBytes(52, 0)});
    // TIFF, GIF and DICOM each appear with both answers under the same extension, so the extension
    // alone cannot decide which view a file goes to.
    const std::vector<TCase> cases = {
        {Copy(Data("tiff", "pages.tif"), "pages.tif"), true},
        {Copy(Data("gif", "gifsicle_anim.gif"), "anim.gif"), true},
        {Write("clip.avi", aviHead), true},
        {Copy(Data("mio", "pages.dcx"), "pages.dcx"), true},
        {Write("movie.mpg", {0, 0, 1, 0xBA}), true},
        {Copy(Data("dicom", "frames.dcm"), "frames.dcm"), true},
        {Copy(Data("tiff", "grey.tif"), "grey.tif"), false},
        {Copy(Data("gif", "red_white.gif"), "still.gif"), false},
        {Copy(Data("dicom", "grey8.dcm"), "grey8.dcm"), false},
    };
    RecordLoads();
    for (const bool all : {true, false}) {
        Dialog->SetShowAllFrames(all);
        // Both passes select the same files, so the log of the first must not count in the second.
        Loads.clear();
        Run([&](QFileDialog& w) {
            for (const TCase& c : cases)
                Select(w, c.Path);
        });
        // One selection must cause exactly one load. It is fatal because the loop below indexes
        // Loads by the case number.
        ASSERT_EQ(Loads.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            // The strip is expected only when both hold: all frames are wanted and the file has
            // several. With ShowAllFrames off, all nine files go to the single view.
            const bool strip = all && cases[i].Strip;
            EXPECT_EQ(Loads[i].Name, cases[i].Path);
            // The casts give both branches the type TObject*, as the two view classes differ and
            // the log stores the viewer that way.
            EXPECT_EQ(Loads[i].Viewer, strip ? static_cast<TObject*>(Dialog->GetFramesView())
                                             : static_cast<TObject*>(Dialog->GetPreviewView()))
                << cases[i].Path << (all ? "" : " with ShowAllFrames off");
            EXPECT_FALSE(Loads[i].ParamsOnly);
        }
    }
}

TEST_F(OpenPicturePreview, AlwaysAnimatePlaysAVIAndGIFAtOnceButNotTIFFPages)
{
    const std::string avi =
        Write("clip.avi",
              qm::test::Concat(
                  {qm::test::Text("RIFF"), {0x40, 0, 0, 0}, qm::test::Text("AVI LIST"), qm::test::TBytes(52, 0)}));
    const std::string gif = Copy(Data("gif", "gifsicle_anim.gif"), "anim.gif");
    const std::string tif = Copy(Data("tiff", "pages.tif"), "pages.tif");
    Dialog->SetAlwaysAnimate(true);
    RecordLoads();
    Run([&](QFileDialog& w) {
        EXPECT_FALSE(Dialog->GetPlayButton()->GetVisible()) << "nothing to press when every file plays";
        // The TIFF comes last on purpose of order: the button is down from the GIF before it, so
        // this also checks that selecting a file that does not play releases it.
        for (const auto& [path, plays] : {std::pair{avi, true}, std::pair{gif, true}, std::pair{tif, false}}) {
            Select(w, path);
            EXPECT_EQ(Dialog->GetPlayButton()->GetDown(), plays) << path;
            // The full-size button follows the opposite state: it is disabled while a file plays.
            EXPECT_EQ(Dialog->GetPreviewButton()->GetEnabled(), !plays) << path;
        }
    });
}

// A JPEG 2000 picture of noise, slow to decode, written by OpenJPEG's own tool in tiles; its path.
std::string SlowJpeg2000(const fs::path& Folder)
{
    constexpr int32_t kWidth = 1600;
    constexpr int32_t kHeight = 1200;
    const fs::path ppm = Folder / "noise.ppm";
    {
        // The inner block closes the stream, so the picture is fully written before the tool reads
        // it.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        // A fixed start value gives the same noise in each run, so the decode time does not vary
        // with the content.
        uint32_t state = 12345;
        std::string row(static_cast<size_t>(kWidth) * 3, '\0');
        for (int32_t y = 0; y < kHeight; ++y) {
            for (char& c : row) {
                state = state * 1664525U + 1013904223U;
                // Takes the top byte of the state, because the low bits of such a generator repeat
                // after short periods and would compress well.
                c = static_cast<char>(state >> 24);
            }
            out << row;
        }
    }
    const fs::path jp2 = Folder / "slow.jp2";
    // The paths are quoted so that spaces in them survive the shell. Tiles of 200 x 200 cut the
    // 1600 x 1200 picture into 8 x 6 = 48 pieces.
    const std::string command =
        "opj_compress -i '" + ppm.string() + "' -o '" + jp2.string() + "' -t 200,200 >/dev/null 2>&1";
    // An empty string reports that the tool failed; the caller must check it before using the
    // path.
    return std::system(command.c_str()) == 0 ? jp2.string() : std::string();
}

// A slow preview decodes off the interface thread: while it runs the dialog takes its events (a timer stands for
// the user), and a new selection made then is previewed at once, without waiting for the slow decode, which never
// reaches the panel.
TEST_F(OpenPicturePreview, ASlowPreviewLeavesTheDialogFreeAndANewSelectionStopsIt)
{
    if (!qm::test::ToolInstalled("opj_compress"))
        GTEST_SKIP() << "opj_compress is missing (scripts/install-deps.sh installs libopenjp2-tools)";
    const std::string slow = SlowJpeg2000(Folder.Path());
    ASSERT_FALSE(slow.empty()) << "opj_compress failed";
    const std::string quick = (Folder.Path() / "quick.bmp").string();
    const auto io = MakeComponent<TCorvaneIO>(nullptr);
    // The tiny size gives the label "2 x 1 pixel", which tells the quick file's preview apart from
    // the slow one's.
    io->GetCVBitmap()->Allocate(2, 1, cv24RGB);
    io->SaveToFile(quick);
    // The slow file's own decode time, by the component's load as the panel's was before.
    const auto start = std::chrono::steady_clock::now();
    // Timed in a plain blocking load, on the same machine and in the same run, so the limit at the
    // end scales with the speed of the machine.
    io->LoadFromFile(slow);
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(io->GetCVBitmap()->GetWidth(), 1600);

    int ticksWhileDecoding = 0;
    // Stays at -1 if the callback returns early; the fatal assertion that caused this has then
    // already failed the test.
    double stopToShown = -1;
    Run([&](QFileDialog& w) {
        // The list is driven directly instead of through Select, which would insist that the slow
        // file is still the chosen one when the timer may already have moved the selection.
        auto* list = w.findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        auto* files = qobject_cast<QFileSystemModel*>(list->model());
        ASSERT_NE(files, nullptr);
        std::chrono::steady_clock::time_point reselected{};
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&] {
            // A visible progress bar is the sign that a decode is running, so ticks before or
            // after it are not counted.
            if (!Dialog->GetProgressBar()->GetVisible())
                return;
            // The slow decode runs: the user's events are taken, and after a few the user clicks another file.
            if (++ticksWhileDecoding == 3) {
                reselected = std::chrono::steady_clock::now();
                list->setCurrentIndex(files->index(QString::fromStdString(quick)));
            }
        });
        user.start();
        list->setCurrentIndex(files->index(QString::fromStdString(slow)));
        // True when the first line begins with the quick file's size; anything after it is
        // ignored.
        const auto shown = [&] { return Caption(Dialog->GetPicLabel(1)).rfind("2 x 1 pixel", 0) == 0; };
        for (int turns = 0; turns < 500 && !shown(); ++turns)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        user.stop();
        ASSERT_TRUE(shown()) << "the panel shows " << Caption(Dialog->GetPicLabel(1));
        // Measures from the second click to the moment the quick file's size stands in the panel.
        stopToShown = std::chrono::duration<double>(std::chrono::steady_clock::now() - reselected).count();
    });
    EXPECT_GE(ticksWhileDecoding, 3) << "the dialog took no events while the slow file decoded";
    EXPECT_EQ(Dialog->GetFileName(), quick);
    // Half the slow decode is a generous bound: the quick file's preview waits for nothing of it.
    EXPECT_LT(stopToShown, whole / 2) << "the slow decode takes " << whole << " s";
}

TEST_F(OpenPicturePreview, InformationLinesOfALoadedPicture)
{
    // A 1024 x 768 paletted clip of 12 frames, as a loader would describe it, shown alone.
    Dialog->SetShowAllFrames(false);
    // The parameters are made up, so the bytes of the clip do not matter, only their number. The
    // file is shown alone because RecordLoads fills in only the preview view.
    RecordLoads([](TIOParamsVals& p) {
        p.FileType = ioAVI;
        p.AVI_FrameCount = 12;
        p.OriginalWidth = 1024;
        p.OriginalHeight = 768;
        p.SamplesPerPixel = 1;
        p.BitsPerSample = 8;
        p.SetDpiX(96);
        p.SetDpiY(72);
    });
    const std::string clip = Write("clip.avi", qm::test::TBytes(3000, 7));
    Run([&](QFileDialog& w) { Select(w, clip); });
    EXPECT_EQ(Dialog->GetPreviewFrameCount(), 12);
    EXPECT_EQ(Dialog->GetPreviewFileSize(), 3000);
    // The file size is rounded down: 3000 / 1024 gives 2 KB. Memory counts three bytes a pixel
    // even for this 8 bit picture: 1024 x 768 x 3 = 2359296 bytes, or 2304 KB.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1024 x 768 pixel   12 frames", "256 Colors (8 bit)", "96 x 72 dpi",
                                                  "", "File: 2 KB   Mem: 2304 KB"}));
}

TEST_F(OpenPicturePreview, ColourCountsAndSizesStayRightForHugeOrOddPictures)
{
    TIOParamsVals p(nullptr);
    p.FileType = ioTIFF;
    p.TIFF_Compression = ioTIFF_LZW;
    struct TCase
    {
        int32_t Width, Height, Samples, Bits;
        const char* Colours;
        const char* Sizes;
    };
    // Memory is rows padded to 4 bytes times the height. At 1 bit, 1000 pixels take 125 bytes,
    // padded to 128, and 128000 bytes are 125 KB. Deeper pictures count as 24 bit: 10 pixels take
    // 30 bytes, padded to 32, so 320 bytes whatever the depth. The largest case needs 64 bit
    // arithmetic, and a negative width must give 0. A fourth 8 bit sample adds bits but no
    // colours.
    const TCase cases[] = {
        {1000, 1000, 1, 1, "2 Colors (1 bit)", "File: 0 byte   Mem: 125 KB"},
        {10, 10, 3, 8, "16777216 Colors (24 bit)", "File: 0 byte   Mem: 320 byte"},
        {100000, 100000, 3, 8, "16777216 Colors (24 bit)", "File: 0 byte   Mem: 29296875 KB"},
        {10, 10, 4, 8, "16777216 Colors (32 bit)", "File: 0 byte   Mem: 320 byte"},
        {10, 10, 3, 16, "2^48 Colors (48 bit)", "File: 0 byte   Mem: 320 byte"},
        {10, 10, 4, 16, "2^64 Colors (64 bit)", "File: 0 byte   Mem: 320 byte"},
        {2147483647, 2147483647, 1, 8, "256 Colors (8 bit)", "File: 0 byte   Mem: 13510798875820032 KB"},
        {-5, 20, 1, 8, "256 Colors (8 bit)", "File: 0 byte   Mem: 0 byte"},
    };
    for (const TCase& c : cases) {
        p.OriginalWidth = c.Width;
        p.OriginalHeight = c.Height;
        p.SamplesPerPixel = c.Samples;
        p.BitsPerSample = c.Bits;
        // Called without an open window: the labels belong to the dialog. No file is selected,
        // hence the file size of 0 in all cases.
        Dialog->ShowIOParams(&p);
        EXPECT_EQ(Caption(Dialog->GetPicLabel(2)), c.Colours) << c.Width << " x " << c.Height;
        EXPECT_EQ(Caption(Dialog->GetInfoLabel(2)), c.Sizes) << c.Width << " x " << c.Height;
    }
    EXPECT_EQ(Caption(Dialog->GetInfoLabel(1)), "TIFF Bitmap (TIF) LZW");
    // The labels still show the last case of the table, the one with width -5, so that case must
    // stay last.
    EXPECT_EQ(Caption(Dialog->GetPicLabel(1)), "") << "no size for a negative width";
    // Null parameters empty all five lines.
    Dialog->ShowIOParams(nullptr);
    EXPECT_EQ(Labels(), std::vector<std::string>(5));
}

TEST_F(OpenPicturePreview, ASinglePictureLoadsReducedToTheViewAndShowsItsFormat)
{
    const std::string file = Copy(Data("tiff", "grey.tif"), "grey.tif");
    // No load handler is set here, so the dialog loads the file itself.
    Run([&](QFileDialog& w) { Select(w, file); });
    EXPECT_TRUE(Dialog->GetPreviewView()->GetVisible());
    EXPECT_FALSE(Dialog->GetFramesView()->GetVisible());
    const TIOParamsVals& p = Dialog->GetPreviewView()->GetCorvaneIO()->Params();
    // These three settings ask loaders for a reduced picture. They concern JPEG and raw files, yet
    // are set on the view for a TIFF too.
    EXPECT_EQ(p.JPEG_Scale, ioJPEG_AUTOCALC);
    EXPECT_TRUE(p.RAW_HalfSize);
    EXPECT_TRUE(p.GetJPEG_GetExifThumbnail());
    EXPECT_EQ(Dialog->GetPreviewFrameCount(), 1);
    // A single picture gets no frame count after its size, unlike the 12 frame clip above.
    EXPECT_EQ(Caption(Dialog->GetPicLabel(1)), "70 x 46 pixel");
    EXPECT_EQ(Caption(Dialog->GetInfoLabel(1)).rfind("TIFF Bitmap (TIF)", 0), 0u) << Caption(Dialog->GetInfoLabel(1));
    EXPECT_FALSE(Dialog->GetPlayButton()->GetEnabled());
    // The bar must be hidden again once the load is over.
    EXPECT_FALSE(Dialog->GetProgressBar()->GetVisible());
}

TEST_F(OpenPicturePreview, AMultiPageTIFFPreviewsAsAStripWhoseSelectionIsTheChosenFrame)
{
    const std::string file = Copy(Data("tiff", "pages.tif"), "pages.tif");
    const bool chosen = Run([&](QFileDialog& w) {
        Select(w, file);
        TCorvaneMView& strip = *Dialog->GetFramesView();
        EXPECT_TRUE(strip.GetVisible());
        EXPECT_FALSE(Dialog->GetPreviewView()->GetVisible());
        EXPECT_EQ(strip.GetImageCount(), 3);
        EXPECT_EQ(Dialog->GetPreviewFrameCount(), 3);
        EXPECT_EQ(strip.GetSelectedItem(), 0);
        EXPECT_TRUE(Dialog->GetPlayButton()->GetEnabled());
        EXPECT_TRUE(Dialog->GetPreviewButton()->GetEnabled());
        // The zoom list acts on the single view, so it is disabled while the strip is shown.
        EXPECT_FALSE(Dialog->GetZoomCombo()->GetEnabled());
        EXPECT_EQ(strip.GetThumbWidth(), 175);
        // Marks the change of selection as made by the user, as a click in the strip would be; the
        // dialog's selected frame must then follow it.
        strip.SetUserAction(true);
        strip.SetSelectedItem(2);
        strip.SetUserAction(false);
        EXPECT_EQ(Dialog->GetSelectedFrame(), 2);
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(Dialog->GetSelectedFrame(), 2) << "the chosen frame outlives the window";
}

// Files that state far more frames than their bytes hold, or hold many tiny ones, preview as strips of no more
// frames than their bytes pay for, and the dialog goes on.
TEST_F(OpenPicturePreview, AFileStatingMoreFramesThanItsBytesHoldPreviewsWithinThem)
{
    // Leaves the loading to the dialog, since the real frame limit is under test.
    Dialog->OnPreviewFile = nullptr;
    std::vector<std::string> files;
    for (const char* name : {"dicom-stated.dcm", "dicom-tiny.dcm", "ico-stated.ico"})
        files.push_back(Copy(Data("load_budget", name), name));
    const bool chosen = Run([&](QFileDialog& w) {
        for (const std::string& file : files) {
            Select(w, file);
            // Passing the largest possible stated count leaves the file's size as the only limit
            // on the result.
            const int32_t affordable = qm::AffordablePictureCount(INT32_MAX, FileSizeOf(file));
            EXPECT_LE(Dialog->GetFramesView()->GetImageCount(), affordable) << file;
            // The data sets go to the strip; an icon file previews its first picture alone.
            if (file.ends_with(".dcm")) {
                // Without this lower bound an empty strip would pass the check above.
                EXPECT_GE(Dialog->GetFramesView()->GetImageCount(), 1) << file;
            }
        }
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(Dialog->GetFileName(), files.back());
}

TEST_F(OpenPicturePreview, WithoutThePreviewTickOnlyTheParametersAreRead)
{
    const std::string file = Copy(Data("tiff", "grey.tif"), "grey.tif");
    // The same picture under a second name, because only a different path makes a selection
    // change.
    const std::string other = Copy(Data("tiff", "grey.tif"), "other.tif");
    // The size differs from the file's real 70 x 46, so the label checked below can only come from
    // these parameters.
    RecordLoads([](TIOParamsVals& p) {
        p.FileType = ioTIFF;
        p.OriginalWidth = 640;
        p.OriginalHeight = 480;
    });
    Run([&](QFileDialog& w) {
        Select(w, file);
        ASSERT_EQ(Loads.size(), 1u);
        // Click toggles the box, so this clears the tick; the next Click sets it again.
        Dialog->GetPreviewCheck()->Click();
        EXPECT_FALSE(Dialog->GetPreviewCheck()->GetChecked());
        EXPECT_EQ(Labels(), std::vector<std::string>(5)) << "clearing the tick empties every line";
        EXPECT_FALSE(Dialog->GetZoomCombo()->GetEnabled());
        EXPECT_FALSE(Dialog->GetPreviewButton()->GetEnabled());
        Select(w, other);
        ASSERT_EQ(Loads.size(), 2u);
        // With the tick off, a new selection still causes a load request, but one for the
        // parameters only, and the size line is filled from them.
        EXPECT_TRUE(Loads.back().ParamsOnly);
        EXPECT_EQ(Loads.back().Viewer, Dialog->GetPreviewView());
        EXPECT_EQ(Dialog->GetPreviewFrameCount(), 1);
        EXPECT_EQ(Caption(Dialog->GetPicLabel(1)), "640 x 480 pixel");
        Dialog->GetPreviewCheck()->Click();
        EXPECT_FALSE(Loads.back().ParamsOnly) << "ticking it again reloads the preview";
        EXPECT_TRUE(Dialog->GetZoomCombo()->GetEnabled());
    });
}

TEST_F(OpenPicturePreview, AMissingOrUnreadableFileEmptiesThePanelAndTheDialogGoesOn)
{
    const std::string good = Copy(Data("tiff", "grey.tif"), "grey.tif");
    const std::string broken = Write("broken.bmp", qm::test::Text("not a picture at all, only text"));
    const std::string vanishing = Copy(Data("tiff", "grey.tif"), "gone.tif");
    Dialog->OnPreviewFile = nullptr;
    // Checks the whole emptied state: no text, disabled controls, no frames in the strip and a
    // single view reduced to a bitmap one pixel wide.
    const auto expectEmpty = [&](const std::string& Why) {
        EXPECT_EQ(Labels(), std::vector<std::string>(5)) << Why;
        EXPECT_FALSE(Dialog->GetPreviewButton()->GetEnabled()) << Why;
        EXPECT_FALSE(Dialog->GetZoomCombo()->GetEnabled()) << Why;
        EXPECT_FALSE(Dialog->GetPlayButton()->GetEnabled()) << Why;
        EXPECT_EQ(Dialog->GetFramesView()->GetImageCount(), 0) << Why;
        EXPECT_EQ(Dialog->GetPreviewView()->GetCVBitmap()->GetWidth(), 1) << Why << ": the view is blank";
    };
    const bool chosen = Run([&](QFileDialog& w) {
        // A readable file comes first so that the panel has something to lose when the broken one
        // is selected.
        Select(w, good);
        ASSERT_NE(Caption(Dialog->GetPicLabel(1)), "");
        Select(w, broken);
        expectEmpty("a file no loader reads");
        Select(w, vanishing);
        ASSERT_NE(Caption(Dialog->GetPicLabel(1)), "");
        // The file disappears after its preview was loaded. Clearing and setting the tick then
        // forces a new load of the same path without a selection change.
        fs::remove(vanishing);
        Dialog->GetPreviewCheck()->Click();
        Dialog->GetPreviewCheck()->Click();
        expectEmpty("a file removed while selected");
        // A readable file after both failures shows that the dialog still takes selections.
        Select(w, good);
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(Dialog->GetFileName(), good);
}

TEST_F(OpenPicturePreview, TheZoomListFitsOrSetsAPercentage)
{
    const std::string file = Copy(Data("tiff", "grey.tif"), "grey.tif");
    Run([&](QFileDialog& w) {
        Select(w, file);
        TCorvaneVect& view = *Dialog->GetPreviewView();
        TComboBox& zoom = *Dialog->GetZoomCombo();
        // Index 9 is 300%. Choosing a percentage turns automatic fitting off, and index 0 turns it
        // back on.
        zoom.SelectItem(9);
        EXPECT_EQ(zoom.GetText(), "300%");
        EXPECT_FALSE(view.GetAutoFit());
        EXPECT_DOUBLE_EQ(view.GetZoom(), 300.0);
        zoom.SelectItem(0);
        EXPECT_TRUE(view.GetAutoFit());
    });
}

TEST_F(OpenPicturePreview, TheFullSizeWindowFitsThePictureBetweenAHundredPixelsAndTheScreen)
{
    struct TCase
    {
        int32_t Picture, Screen, Extent;
    };
    // The extent is the picture's size held between 100 and the screen's size. The cases sit on
    // and beside both limits: 100 stays 100, 101 stays 101, and 5000 on a 1920 screen becomes
    // 1920.
    for (const TCase c : {TCase{1, 1920, 100}, TCase{100, 1920, 100}, TCase{101, 1920, 101}, TCase{1919, 1920, 1919},
                          TCase{1920, 1920, 1920}, TCase{5000, 1920, 1920}})
        EXPECT_EQ(qm::PreviewWindowExtent(c.Picture, c.Screen), c.Extent) << c.Picture << " on " << c.Screen;

    const std::string file = Copy(Data("tiff", "grey.tif"), "grey.tif");
    std::vector<std::string> shown;
    // Runs from the modal answer while the full-size form is open; the form is cancelled when this
    // returns.
    OnForm = [&](TCustomForm& Form) {
        shown.push_back(Form.GetName() + " " + Form.GetCaption());
        EXPECT_EQ(Form.GetBorderStyle(), bsSizeToolWin);
        EXPECT_EQ(Form.GetClientWidth(), 100) << "a 70 pixel picture gets the smallest window";
        EXPECT_EQ(Form.GetClientHeight(), 100);
        TCorvaneVect* view = nullptr;
        // The form is built by the dialog, so its view is found by component name. The cast leaves
        // null if that component is of another type.
        for (int32_t i = 0; i < Form.GetComponentCount(); ++i)
            if (Form.GetComponents(i)->GetName() == "CorvaneView")
                view = dynamic_cast<TCorvaneVect*>(Form.GetComponents(i));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetCVBitmap()->GetWidth(), Dialog->GetPreviewView()->GetCVBitmap()->GetWidth());
        bool closed = false;
        Form.OnClose = [&](TObject*, TCloseAction&) { closed = true; };
        // An ordinary key comes first, to show that the handler does not close the window on just
        // any key.
        char16_t key = u'a';
        ASSERT_TRUE(view->OnKeyPress);
        view->OnKeyPress(view, key);
        EXPECT_FALSE(closed);
        key = 27;
        view->OnKeyPress(view, key);
        EXPECT_TRUE(closed) << "Escape closes the window";
    };
    Run([&](QFileDialog& w) {
        Select(w, file);
        Dialog->GetPreviewButton()->Click();
    });
    // Exactly one form opened, with the file's full path as its caption.
    EXPECT_EQ(shown, std::vector<std::string>{"PreviewForm " + file});
}

} // namespace

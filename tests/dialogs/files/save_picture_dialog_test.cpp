// The save picture dialog played by a user through the modal answer: the components it takes, the Advanced button
// following the typed name at each tick of its timer, the extension rewritten on a type change, the extension
// added to a bare name, and the parameters put back after a cancel for each kind of component.
#include "codecs/params/io_params.h"
#include "core/base/io_globals.h"
#include "dialogs/files/save_picture_dialog.h"
#include "dialogs/save_params/io_previews_form.h"
#include "io/component/corvane_io.h"
#include "io/formats/format_registry.h"
#include "io/multi/corvane_mio.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/modal.h"
#include "platform/ui/windows/timer.h"
#include "support/scratch_folder.h"
#include "view/picture/corvane_view.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// A small picture the save-parameters dialog can encode quickly.
void Paint(TCVBitmap& Picture)
{
    Picture.Allocate(24, 16, cv24RGB);
    Picture.Fill(0x3080C0);
}

class SavePictureDialog : public testing::Test
{
protected:
    SavePictureDialog()
    {
        qm::SetTimersManual(true);
        Paint(Picture);
        IO->SetAttachedCVBitmap(&Picture);
        IO->SetSimplifiedParamsDialogs(false);
        IO->SetMsgLanguage(msEnglish);
        Dialog->SetMsgLanguage(msEnglish);
        Dialog->SetInitialDir(Folder.Path().string());
        Dialog->OnCreateCustomControls = [this](TObject*) { Events.push_back("create"); };
        Dialog->OnDestroyCustomControls = [this](TObject*) { Events.push_back("destroy"); };
        Dialog->OnTypeChange = [this](TObject*) { Events.push_back("type"); };
    }

    ~SavePictureDialog() override
    {
        qm::SetModalAnswer(nullptr);
        qm::SetTimersManual(false);
    }

    // Runs the dialog: Act plays the user in the open window, Form the user of a save-parameters dialog opened
    // from it; the window is then answered with Result.
    bool Run(const std::function<void(QFileDialog&)>& Act, TModalResult Result,
             const std::function<TModalResult(TfIOPreviews&)>& Form = nullptr)
    {
        Windows = 0;
        qm::SetModalAnswer([&](TObject& Window) -> TModalResult {
            if (auto* form = dynamic_cast<TfIOPreviews*>(&Window)) {
                form->Show();
                return Form ? Form(*form) : mrCancel;
            }
            ++Windows;
            QFileDialog* window = Dialog->GetDialogWindow();
            EXPECT_NE(window, nullptr);
            if (window != nullptr && Act)
                Act(*window);
            return Result;
        });
        return Dialog->Execute();
    }

    // The 1-based entry of the save filter the dialog is about to build that first names the extension.
    int32_t EntryOf(const std::string& Extension)
    {
        Dialog->SetFilter(Dialog->BuildStrFilter());
        return Dialog->FileName2FilterIndex("x." + Extension);
    }

    static QLineEdit& NameBox(QFileDialog& Window)
    {
        auto* box = Window.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(box, nullptr);
        return *box;
    }

    static void Type(QFileDialog& Window, const std::string& Name)
    {
        NameBox(Window).setText(QString::fromStdString(Name));
    }

    // The user picks the entry in the file-type list.
    static void ChooseType(QFileDialog& Window, int32_t Entry)
    {
        auto* types = Window.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        types->setCurrentIndex(Entry - 1);
        emit types->activated(Entry - 1);
        emit types->textActivated(types->itemText(Entry - 1));
    }

    // The user changes the JPEG quality and presses OK.
    static TModalResult SetQuality7(TfIOPreviews& Form)
    {
        Form.Edit22->SetText("7");
        Form.Button1->Click();
        return mrOk;
    }

    void Tick() { qm::FireTimer(Dialog->GetWatchTimer()); }

    qm::test::TScratchFolder Folder;
    TCVBitmap Picture;
    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);
    TComponentPtr<TSaveCorvaneDialog> Dialog = MakeComponent<TSaveCorvaneDialog>(nullptr);
    std::vector<std::string> Events;
    int Windows = 0;
};

TEST_F(SavePictureDialog, TakesOnlyTheFourComponentKindsAndForgetsOneThatGoes)
{
    EXPECT_EQ(Dialog->GetExOptions(), (TCVSaveDlgOpt{sdShowPreview, sdShowAdvanced}));
    EXPECT_EQ(Dialog->GetAttachedCorvaneIO(), nullptr);
    const TComponentPtr<TCorvaneMView> mview = MakeComponent<TCorvaneMView>(nullptr);
    const TComponentPtr<TCorvaneView> view = MakeComponent<TCorvaneView>(nullptr);
    const TComponentPtr<TTimer> other = MakeComponent<TTimer>(nullptr);
    IO->SetMsgLanguage(msGerman);
    mview->GetCorvaneMIO()->SetMsgLanguage(msItalian);

    struct TCase
    {
        TComponent* Given;
        TComponent* Attached;
        TMsgLanguage Language;
    };
    const TCase cases[] = {
        {IO.get(), IO.get(), msGerman},        {nullptr, IO.get(), msGerman},
        {other.get(), IO.get(), msGerman},     {mview->GetCorvaneMIO(), mview->GetCorvaneMIO(), msItalian},
        {view.get(), view.get(), msItalian}, // a view brings no language of its own
        {mview.get(), mview.get(), msItalian},
    };
    for (const TCase& c : cases) {
        Dialog->SetAttachedCorvaneIO(c.Given);
        EXPECT_EQ(Dialog->GetAttachedCorvaneIO(), c.Attached) << (c.Given != nullptr ? c.Given->GetName() : "nil");
        EXPECT_EQ(Dialog->GetMsgLanguage(), c.Language);
    }

    auto* going = TComponent::Create<TCorvaneIO>(nullptr);
    Dialog->SetAttachedCorvaneIO(going);
    going->Free();
    EXPECT_EQ(Dialog->GetAttachedCorvaneIO(), nullptr);
    EXPECT_FALSE(Run(nullptr, mrOk));
    EXPECT_EQ(Windows, 0);
}

TEST_F(SavePictureDialog, WithoutAComponentOrWithoutImagesNothingIsShown)
{
    EXPECT_FALSE(Run(nullptr, mrOk));
    EXPECT_EQ(Windows, 0);
    EXPECT_TRUE(Events.empty()) << "no component: the custom controls are not even made";

    const TComponentPtr<TCorvaneMView> emptyView = MakeComponent<TCorvaneMView>(nullptr);
    const TComponentPtr<TCorvaneMIO> lone = MakeComponent<TCorvaneMIO>(nullptr);
    for (TComponent* empty : std::vector<TComponent*>{emptyView.get(), lone.get()}) {
        Events.clear();
        Dialog->SetAttachedCorvaneIO(empty);
        EXPECT_FALSE(Run(nullptr, mrOk));
        EXPECT_EQ(Windows, 0);
        EXPECT_EQ(Events, (std::vector<std::string>{"create", "destroy"}));
    }
}

TEST_F(SavePictureDialog, OptionsDecideTemplatePreviewAndAdvancedButton)
{
    Dialog->SetAttachedCorvaneIO(IO.get());
    struct TCase
    {
        TCVSaveDlgOpt Options;
        bool PlacesBar;
        const char* Template;
        int32_t AdvancedLeft;
    };
    const TCase cases[] = {
        {{sdShowPreview, sdShowAdvanced}, true, "IDD_CVTEMPLATE", 474},
        {{sdShowAdvanced}, false, "IDD_CVTEMPLATE1", 333},
        {{}, true, "IDD_CVTEMPLATE1", 474},
    };
    for (const TCase& c : cases) {
        Dialog->SetExOptions(c.Options);
        Dialog->SetShowPlacesBar(c.PlacesBar);
        bool advancedVisible = false;
        bool previewVisible = false;
        Run(
            [&](QFileDialog&) {
                advancedVisible = Dialog->GetAdvancedButton()->GetVisible();
                previewVisible = Dialog->GetPreviewCheck()->GetVisible();
            },
            mrCancel);
        EXPECT_EQ(Dialog->GetTemplateName(), c.Template);
        EXPECT_EQ(Dialog->GetPreviewEnabled(), c.Options.Contains(sdShowPreview));
        EXPECT_EQ(previewVisible, c.Options.Contains(sdShowPreview));
        EXPECT_EQ(advancedVisible, c.Options.Contains(sdShowAdvanced));
        EXPECT_EQ(Dialog->GetAdvancedButton()->GetLeft(), c.AdvancedLeft);
        EXPECT_EQ(Dialog->GetAdvancedButton()->GetCaption(), "Advanced...");
    }
}

TEST_F(SavePictureDialog, TheFilterOffersTheWritableFormatsOrTheFixedList)
{
    const std::string built = Dialog->BuildStrFilter();
    EXPECT_EQ(built.find("Common Graphic Files"), std::string::npos) << built;
    EXPECT_EQ(built.find("All Files"), std::string::npos) << built;
    EXPECT_EQ(built.find("Mpeg"), std::string::npos) << built;
    EXPECT_NE(built.find("(*.png)|*.png"), std::string::npos) << built;
    EXPECT_EQ(built.find("*.wmf"), std::string::npos) << "metafiles are read only: " << built;
    const std::string video = "|Video for Windows (*.avi)|*.avi";
    EXPECT_EQ(built.substr(built.size() - video.size()), video) << built;

    // Without AutoSetFilter the window offers the fixed list; GIF is in it only while GIF can be written.
    Dialog->SetAttachedCorvaneIO(IO.get());
    Dialog->SetAutoSetFilter(false);
    const TGIFLZWCompFunc encoder = DefGIF_LZWCOMPFUNC;
    for (const bool gifWrites : {true, false}) {
        DefGIF_LZWCOMPFUNC = gifWrites ? encoder : nullptr;
        CVUpdateGIFStatus();
        const std::string fixed = TSaveCorvaneDialog::FixedFilter();
        EXPECT_EQ(fixed.find("|CompuServe Bitmap (GIF)|*.gif|") != std::string::npos, gifWrites) << fixed;
        Dialog->SetFilter(fixed);
        QStringList offered;
        Run([&](QFileDialog& w) { offered = w.nameFilters(); }, mrCancel);
        ASSERT_FALSE(offered.isEmpty());
        EXPECT_EQ(offered.front(), "JPEG Bitmap (*.jpg)");
        EXPECT_EQ(offered.back(), "Multipage PCX (*.dcx)");
        EXPECT_EQ(offered.size(), gifWrites ? 15 : 14);
    }
    DefGIF_LZWCOMPFUNC = encoder;
    CVUpdateGIFStatus();
}

TEST_F(SavePictureDialog, TheAdvancedButtonFollowsTheTypedNameAtEachTick)
{
    Dialog->SetAttachedCorvaneIO(IO.get());
    Dialog->SetExtraFilter("Scratch data (*.qzx)|*.qzx");
    // A folder named like a picture: with the name box emptied the window names the folder, which is no name.
    const std::filesystem::path shots = Folder.Path() / "shots.png";
    std::filesystem::create_directory(shots);
    Dialog->SetInitialDir(shots.string());
    struct TCase
    {
        const char* Typed;
        bool Enabled;
        TIOFileTypeCode FileType;
    };
    // With the scratch entry chosen, whose pattern names no format, a name the registry does not know finds nothing.
    const TCase underRaw[] = {
        {"photo.png", true, ioPNG},  {"scan.xyz", false, ioUnknown}, // no format has the extension
        {"photo.JPG", true, ioJPEG}, {"pic.pxm", false, ioPXM},      // a format without save-parameters pages
        {"", false, ioUnknown},                                      // nothing typed: the folder's name is no name
    };
    Dialog->SetFilterIndex(EntryOf("qzx"));
    bool ticking = false;
    Run(
        [&](QFileDialog& w) {
            ticking = Dialog->GetWatchTimer().GetActive();
            EXPECT_EQ(Dialog->GetWatchTimer().GetInterval(), 100u);
            for (const TCase& c : underRaw) {
                Type(w, c.Typed);
                Tick();
                EXPECT_EQ(Dialog->GetAdvancedButton()->GetEnabled(), c.Enabled) << c.Typed;
                EXPECT_EQ(IO->Params().FileType, c.FileType) << c.Typed;
            }
        },
        mrCancel);
    EXPECT_TRUE(ticking);
    EXPECT_FALSE(Dialog->GetWatchTimer().GetActive()) << "the timer stops with the window";

    // Under the TIFF entry the unknown name falls back to the entry's format.
    Dialog->SetFilterIndex(EntryOf("tif"));
    Run(
        [&](QFileDialog& w) {
            Type(w, "scan.xyz");
            Tick();
            EXPECT_TRUE(Dialog->GetAdvancedButton()->GetEnabled());
            EXPECT_EQ(IO->Params().FileType, ioTIFF);
        },
        mrCancel);
}

TEST_F(SavePictureDialog, ChoosingAnotherTypeRewritesTheExtension)
{
    Dialog->SetAttachedCorvaneIO(IO.get());
    struct TCase
    {
        const char* Typed;
        const char* Chosen;
        const char* Shown;
        TIOFileTypeCode FileType;
    };
    const TCase cases[] = {
        {"holiday.jpg", "tif", "holiday.tif", ioTIFF},
        {"my.photo.jpg", "png", "my.png", ioPNG},
        {"", "png", "", ioPNG}, // nothing typed: nothing to give an extension
    };
    for (const TCase& c : cases) {
        Events.clear();
        const int32_t entry = EntryOf(c.Chosen);
        Dialog->SetFilterIndex(EntryOf("bmp"));
        std::string shown;
        bool advanced = false;
        TIOFileTypeCode fileType = ioUnknown;
        Run(
            [&](QFileDialog& w) {
                Type(w, c.Typed);
                ChooseType(w, entry);
                shown = NameBox(w).text().toStdString();
                advanced = Dialog->GetAdvancedButton()->GetEnabled();
                fileType = IO->Params().FileType;
            },
            mrCancel);
        EXPECT_EQ(shown, c.Shown) << c.Typed;
        EXPECT_EQ(fileType, c.FileType) << c.Typed;
        EXPECT_TRUE(advanced);
        EXPECT_EQ(Events, (std::vector<std::string>{"create", "type", "destroy"}));
    }
}

TEST_F(SavePictureDialog, ANameWithoutExtensionGetsTheChosenEntrysFirstExtension)
{
    Dialog->SetAttachedCorvaneIO(IO.get());
    Dialog->SetFilterIndex(EntryOf("jpg"));
    // On OK the window has already added the entry's extension as its default suffix, so this half holds even
    // without the dialog's own rule; the cancel below is what shows that rule.
    ASSERT_TRUE(Run([&](QFileDialog& w) { Type(w, "photo"); }, mrOk));
    EXPECT_EQ(Dialog->GetFileName(), Folder.Prefix() + "photo.jpg");

    // After a cancel too, where the window adds nothing; an empty name stays empty.
    Dialog->SetFilterIndex(EntryOf("png"));
    Dialog->SetFileName("draft");
    EXPECT_FALSE(Run([&](QFileDialog& w) { Type(w, "other.bmp"); }, mrCancel));
    EXPECT_EQ(Dialog->GetFileName(), "draft.png");
    Dialog->SetFileName("");
    EXPECT_FALSE(Run(nullptr, mrCancel));
    EXPECT_EQ(Dialog->GetFileName(), "");
}

TEST_F(SavePictureDialog, OKKeepsWhatTheAdvancedDialogSet)
{
    Dialog->SetAttachedCorvaneIO(IO.get());
    int32_t opened = 0;
    ASSERT_TRUE(Run(
        [&](QFileDialog& w) {
            Type(w, "photo.jpg");
            Tick();
            ASSERT_TRUE(Dialog->GetAdvancedButton()->GetEnabled());
            Dialog->GetAdvancedButton()->Click();
        },
        mrOk,
        [&](TfIOPreviews& form) {
            ++opened;
            EXPECT_EQ(form.ActivePage(), pgJPEG1);
            return SetQuality7(form);
        }));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(IO->Params().JPEG_Quality, 7);
    EXPECT_EQ(IO->Params().FileType, ioJPEG);
}

// Each kind of component the dialog takes, with the parameters a save of it uses.
struct TAttached
{
    const char* Kind;
    TComponent* Component;
    std::function<std::vector<TIOParamsVals*>()> Params;
};

TEST_F(SavePictureDialog, CancelPutsBackWhatTheAdvancedDialogChangedForEveryKind)
{
    const TComponentPtr<TCorvaneView> view = MakeComponent<TCorvaneView>(nullptr);
    Paint(*view->GetCVBitmap());
    view->GetCorvaneIO()->SetSimplifiedParamsDialogs(false);
    // Two thumbnail views of two images each: the Advanced dialog gives every image image 0's settings.
    std::vector<TComponentPtr<TCorvaneMView>> mviews;
    for (int i = 0; i < 2; ++i) {
        TCorvaneMView& mview = *mviews.emplace_back(MakeComponent<TCorvaneMView>(nullptr));
        for (int32_t image = 0; image < 2; ++image) {
            mview.InsertImageEx(image);
            mview.SetCVBitmapEx(image, &Picture);
        }
        mview.GetCorvaneMIO()->SetSimplifiedParamsDialogs(false);
        // Image 1 saves at a quality of its own: only its own snapshot brings that back, not image 0's.
        mview.GetCorvaneMIO()->GetParams(1)->JPEG_Quality = 55;
    }
    const auto images = [](TCorvaneMIO* MIO) {
        return [MIO] { return std::vector<TIOParamsVals*>{MIO->GetParams(0), MIO->GetParams(1)}; };
    };
    const TAttached kinds[] = {
        {"TCorvaneIO", IO.get(), [this] { return std::vector<TIOParamsVals*>{&IO->Params()}; }},
        {"TCorvaneView", view.get(), [&] { return std::vector<TIOParamsVals*>{&view->GetCorvaneIO()->Params()}; }},
        {"TCorvaneMIO", mviews[0]->GetCorvaneMIO(), images(mviews[0]->GetCorvaneMIO())},
        {"TCorvaneMView", mviews[1].get(), images(mviews[1]->GetCorvaneMIO())},
    };
    for (const TAttached& kind : kinds) {
        SCOPED_TRACE(kind.Kind);
        Dialog->SetAttachedCorvaneIO(kind.Component);
        const auto qualities = [&kind] {
            std::vector<int32_t> q;
            for (TIOParamsVals* params : kind.Params())
                q.push_back(params->JPEG_Quality);
            return q;
        };
        const std::vector<int32_t> before = qualities();
        std::vector<int32_t> during;
        EXPECT_FALSE(Run(
            [&](QFileDialog& w) {
                Type(w, "photo.jpg");
                Tick();
                Dialog->GetAdvancedButton()->Click();
                during = qualities();
            },
            mrCancel, SetQuality7));
        EXPECT_EQ(during, std::vector<int32_t>(before.size(), 7)) << "the Advanced dialog set the quality";
        EXPECT_EQ(qualities(), before);
        EXPECT_EQ(Dialog->GetSavedParams().JPEG_Quality, 80);
    }
}

TEST(SavePictureDialogExtension, FirstPatternExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"*.jpg;*.jpeg;*.jpe", ".jpg"},
        {"*.png", ".png"},
        {"*.tar.gz;*.tgz", ".tar.gz"},
        {"*.*", ""},
        {"", ""},
        {"*", ""},
        {"readme;*.txt", ""}, // only the first pattern counts
    };
    for (const auto& [patterns, extension] : cases)
        EXPECT_EQ(qm::FirstPatternExtension(patterns), extension) << patterns;
}

} // namespace

// The open picture dialog: its defaults, the filter built from the registry, the filter-index rules, the initial
// folder, and runs of the dialog window answered as a user would.
#include "dialogs/files/open_picture_dialog.h"
#include "platform/base/exceptions.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/modal.h"
#include "support/byte_fixtures.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using TDialogPtr = std::unique_ptr<TOpenCorvaneDialog, void (*)(TOpenCorvaneDialog*)>;

// Makes an unowned dialog with English texts, since the tests compare filter descriptions word for
// word. The pointer's deleter calls Free, the way components are released here, in place of
// delete.
TDialogPtr NewDialog()
{
    auto* dialog = TComponent::Create<TOpenCorvaneDialog>(nullptr);
    dialog->SetMsgLanguage(msEnglish);
    return TDialogPtr(dialog, [](TOpenCorvaneDialog* d) { d->Free(); });
}

// The tail of a built filter: three pairs of description and patterns. The leading bar is part of
// it, so a match also shows that the entries before it were closed properly.
constexpr const char* kVideoEntries =
    "|Video for Windows (*.avi)|*.avi|Mpeg (*.mpeg;*.mpg)|*.mpeg;*.mpg|Windows Media Video (*.wmv)|*.wmv";

// Needs no length check: compare cuts the range to the text's end, so a text shorter than the
// prefix simply differs.
bool StartsWith(const std::string& Text, const std::string& Prefix)
{
    return Text.compare(0, Prefix.size(), Prefix) == 0;
}

// The length is tested first because the subtraction is unsigned: for a shorter text it would wrap
// to a huge position and compare would throw.
bool EndsWith(const std::string& Text, const std::string& Suffix)
{
    return Text.size() >= Suffix.size() && Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

TEST(OpenPictureDialog, PublishedDefaults)
{
    // Created directly and not through NewDialog, which sets the language and would hide the
    // default msSystem.
    const TDialogPtr d(TComponent::Create<TOpenCorvaneDialog>(nullptr), [](TOpenCorvaneDialog* p) { p->Free(); });
    EXPECT_EQ(d->GetFilterIndex(), 1);
    EXPECT_EQ(d->GetOptions(), TOpenOptions{ofHideReadOnly});
    EXPECT_TRUE(d->GetAutoSetFilter());
    EXPECT_TRUE(d->GetShowVideoFormats());
    EXPECT_TRUE(d->GetShowAllFrames());
    EXPECT_TRUE(d->GetPreviewEnabled());
    EXPECT_FALSE(d->GetAlwaysAnimate());
    EXPECT_FALSE(d->GetAutoAdjustDPI());
    EXPECT_FALSE(d->GetFilteredAdjustDPI());
    EXPECT_EQ(d->GetZoomFilter(), rfFastLinear);
    EXPECT_EQ(d->GetMsgLanguage(), msSystem);
    EXPECT_TRUE(d->GetCtl3D());
    EXPECT_TRUE(d->GetShowPlacesBar());
    EXPECT_TRUE(d->GetExtendedDialog());
    EXPECT_EQ(d->GetHelpContext(), 0);
    EXPECT_EQ(d->GetSelectedFrame(), 0);
    EXPECT_EQ(d->GetFileName(), "");
    EXPECT_EQ(d->GetFilter(), d->BuildStrFilter()) << "the constructor builds the filter";
    EXPECT_FALSE(d->GetDialogOpen());

    // Turned off first because it is on by default; the true read afterwards can then only come
    // from the animation setting.
    d->SetShowAllFrames(false);
    d->SetAlwaysAnimate(true);
    EXPECT_TRUE(d->GetShowAllFrames()) << "animating always shows every frame";
}

// The pattern lists of a filter's entries from the first on (1-based), each split at its ";".
std::vector<std::vector<std::string>> EntryPatterns(const TOpenCorvaneDialog& Dialog, int32_t First)
{
    std::vector<std::vector<std::string>> entries;
    // FilterPatternAt gives an empty string past the last entry, and that ends the loop.
    for (int32_t i = First; !Dialog.FilterPatternAt(i).empty(); ++i) {
        std::istringstream patterns(Dialog.FilterPatternAt(i));
        entries.emplace_back();
        // Splits without trimming: "*.tif;*.tiff" gives "*.tif" and "*.tiff". Patterns therefore
        // match only if they are written the same way in both entries.
        for (std::string pattern; std::getline(patterns, pattern, ';');)
            entries.back().push_back(pattern);
    }
    return entries;
}

// The common entry picks every file that some entry after "All Files" picks: every extension of every readable
// format (the main one and the others, such as ".jpeg", ".tiff" and ".ppm") and of the video formats.
TEST(OpenPictureDialog, FilterListsCommonFilesAllFilesEachReadableFormatAndVideo)
{
    const TDialogPtr d = NewDialog();
    const std::string filter = d->BuildStrFilter();
    const std::string tiff = "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif";
    EXPECT_TRUE(StartsWith(filter, "Common Graphic Files (" + tiff + ";*.gif;")) << filter;
    EXPECT_NE(filter.find("|All Files (*.*)|*.*|TIFF Bitmap (" + tiff + ")|" + tiff + "|"), std::string::npos)
        << filter;
    EXPECT_TRUE(EndsWith(filter, kVideoEntries)) << filter;
    // FilterPatternAt reads the stored filter, so the built text has to be set before the entries
    // are taken apart.
    d->SetFilter(filter);
    const std::vector<std::string> common = EntryPatterns(*d, 1).front();
    // Starts at the third entry because the second is All Files, whose "*.*" is not expected among
    // the common patterns.
    for (const std::vector<std::string>& entry : EntryPatterns(*d, 3))
        for (const std::string& pattern : entry)
            EXPECT_NE(std::find(common.begin(), common.end(), pattern), common.end()) << pattern;
    for (const char* hiddenBefore : {"*.jpeg", "*.tiff", "*.ppm"})
        EXPECT_NE(std::find(common.begin(), common.end(), hiddenBefore), common.end()) << hiddenBefore;

    d->SetShowVideoFormats(false);
    // The extra filter has a blank at both ends, which the built text must not keep. Its patterns
    // go into the common entry and its own entries follow the readable formats.
    d->SetExtraFilter(" Raw data (*.raw)|*.raw|Text|*.txt;*.log ");
    const std::string extra = d->BuildStrFilter();
    EXPECT_NE(extra.find(";*.raw;*.txt;*.log)|"), std::string::npos) << extra;
    // The first occurrence of the patterns has to lie before All Files, which places them in the
    // common entry and not just in the extra ones at the end.
    EXPECT_LT(extra.find(";*.raw;*.txt;*.log)|"), extra.find("|All Files")) << "in the common entry";
    EXPECT_TRUE(EndsWith(extra, "|Raw data (*.raw)|*.raw|Text|*.txt;*.log")) << extra;
    EXPECT_EQ(extra.find("Video for Windows"), std::string::npos);
}

TEST(OpenPictureDialog, EachEntryIsAPairOfDescriptionAndPatterns)
{
    const TDialogPtr d = NewDialog();
    d->SetFilter(d->BuildStrFilter());
    // Entries count from 1: All Files is the second and TIFF the third. Indexes outside the list,
    // such as 0 and 1000, give an empty string and no error.
    EXPECT_EQ(d->FilterPatternAt(2), "*.*");
    EXPECT_EQ(d->FilterPatternAt(3), "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif");
    EXPECT_EQ(d->FilterPatternAt(0), "");
    EXPECT_EQ(d->FilterPatternAt(1000), "");
}

TEST(OpenPictureDialog, FileNameToFilterIndex)
{
    const TDialogPtr d = NewDialog();
    struct TCase
    {
        const char* Filter;
        const char* Name;
        int32_t Index;
    };
    // The case of the extension does not matter, and 1 is also the result when nothing matches.
    // For ".png" the dropped dot leaves "png", which has no extension, so the result is 1 although
    // entry 2 lists *.png; ".x.png" becomes "x.png" and gives 2.
    const TCase cases[] = {
        {"", "photo.JPG", 1}, // the built filter: the common entry
        {"", "scan.tiff", 1}, // every readable extension is in the common list
        {"", "notes.avi", 1},
        {"", "notes.xyz", 1}, // in no entry
        {"", "noextension", 1},
        {"Bitmaps (*.bmp)|*.bmp|Pictures (*.png)|*.png", "a.png", 2}, // found in the second description
        {"Bitmaps (*.bmp)|*.bmp|Pictures (*.png)|*.png", "A.BMP", 1},
        {"Bitmaps|*.bmp|Pictures|*.png|Icons|*.ico", "x.ico", 3},
        {"Bitmaps|*.bmp|Pictures|*.png|Icons|*.ico", ".png", 1}, // a leading dot is dropped first
        {"Bitmaps|*.bmp|Pictures|*.png|Icons|*.ico", ".x.png", 2},
    };
    const std::string built = d->BuildStrFilter();
    for (const TCase& c : cases) {
        // An empty Filter in the table stands for the built filter, not for a dialog without one.
        d->SetFilter(*c.Filter != '\0' ? c.Filter : built);
        EXPECT_EQ(d->FileName2FilterIndex(c.Name), c.Index) << c.Name << " in " << c.Filter;
    }
}

TEST(OpenPictureDialog, InitialDirDropsOneTrailingDelimiterExceptARoots)
{
    const TDialogPtr d = NewDialog();
    // One delimiter goes, no more: "/a//" keeps its other one and becomes "/a/". For "/" and "C:\"
    // the delimiter is what makes the path a root, so it stays.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/user/", "/home/user"},
        {"C:\\Pictures\\", "C:\\Pictures"},
        {"C:\\", "C:\\"},
        {"/", "/"},
        {"/a//", "/a/"},
        {"/srv/data", "/srv/data"},
        {"", ""},
    };
    for (const auto& [given, stored] : cases) {
        d->SetInitialDir(given);
        EXPECT_EQ(d->GetInitialDir(), stored) << given;
    }
}

TEST(OpenPictureDialog, QtNameFiltersSeparatePatternsWithBlanks)
{
    // The list in a description's parentheses is rewritten with blanks; "Text" has none, so its
    // patterns are added, without the blank after the semicolon. "Odd" has no pattern half and is
    // left out.
    EXPECT_EQ(qm::QtNameFilters("Common (*.tif;*.gif)|*.tif;*.gif|All Files (*.*)|*.*|Text|*.txt; *.log|Odd"),
              (std::vector<std::string>{"Common (*.tif *.gif)", "All Files (*.*)", "Text (*.txt *.log)"}));
    EXPECT_TRUE(qm::QtNameFilters("").empty());
}

// A folder of files for the runs below, removed afterwards.
class OpenPictureDialogRun : public testing::Test
{
protected:
    // Creates the files the runs choose from and a dialog whose four handlers log their names in
    // Events, so a test can check the order in which a run calls them.
    void SetUp() override
    {
        for (const char* name : {"a.bmp", "b.png", "c.gif"})
            qm::test::WriteFileBytes(PathOf(name), {'x'});
        Dialog = NewDialog();
        Dialog->OnShow = [this](TObject*) { Events.push_back("show"); };
        Dialog->OnClose = [this](TObject*) { Events.push_back("close"); };
        Dialog->OnCreateCustomControls = [this](TObject*) { Events.push_back("create"); };
        Dialog->OnDestroyCustomControls = [this](TObject*) { Events.push_back("destroy"); };
    }

    // The answer refers to Dialog through this fixture, so it goes first. The dialog is then freed
    // explicitly while Events, which its handlers write to, still exists; left to member
    // destruction, Events would go before it.
    void TearDown() override
    {
        qm::SetModalAnswer(nullptr);
        Dialog.reset();
    }

    // The user's part: Act runs on the open window, then the answer is given.
    void Answer(std::function<void(QFileDialog&)> Act, TModalResult Result)
    {
        // Act and Result are copied because the answer runs later, inside Execute, when the
        // arguments of this call are gone.
        qm::SetModalAnswer([this, Act, Result](TObject& Window) {
            EXPECT_EQ(&Window, Dialog.get());
            QFileDialog* window = Dialog->GetDialogWindow();
            EXPECT_NE(window, nullptr);
            // Act may be null, for runs in which the user does nothing but give the answer.
            if (window != nullptr && Act)
                Act(*window);
            return Result;
        });
    }

    std::string PathOf(const char* Name) const { return (Dir / Name).string(); }

    qm::test::TScratchFolder Folder;
    // Refers to the path held by Folder, so Folder has to stay declared before it.
    const fs::path& Dir = Folder.Path();
    // Empty until SetUp fills it. The null deleter does no harm, since unique_ptr does not call
    // its deleter for a null pointer.
    TDialogPtr Dialog{nullptr, nullptr};
    std::vector<std::string> Events;
};

TEST_F(OpenPictureDialogRun, ChoosingAFileReturnsItsFullName)
{
    // The name is taken at three moments: while the window is open, when the dialog asks whether
    // it may close, and after Execute. The new name must already be there at the first two, so
    // that handlers can use it.
    std::string nameWhileOpen;
    std::string nameAtCanClose;
    // CanClose arrives as true, so a handler that leaves it alone lets the dialog close.
    Dialog->OnCanClose = [&](TObject*, bool& CanClose) {
        nameAtCanClose = Dialog->GetFileName();
        EXPECT_TRUE(CanClose);
    };
    Answer(
        [&](QFileDialog& w) {
            w.selectFile(QString::fromStdString(PathOf("a.bmp")));
            nameWhileOpen = Dialog->GetFileName();
            EXPECT_EQ(Dialog->GetFileName2(), "a.bmp");
            EXPECT_EQ(Dialog->GetLongFileName(), PathOf("a.bmp"));
            EXPECT_EQ(Dialog->GetCurrentFilterPattern(), Dialog->FilterPatternAt(1));
        },
        mrOk);
    ASSERT_TRUE(Dialog->Execute());
    EXPECT_EQ(nameWhileOpen, PathOf("a.bmp"));
    EXPECT_EQ(nameAtCanClose, PathOf("a.bmp"));
    EXPECT_EQ(Dialog->GetFileName(), PathOf("a.bmp"));
    ASSERT_EQ(Dialog->GetFiles()->GetCount(), 1);
    EXPECT_EQ(Dialog->GetFiles()->GetStrings(0), PathOf("a.bmp"));
    EXPECT_EQ(Dialog->GetFilterIndex(), 1);
    EXPECT_FALSE(Dialog->GetDialogOpen());
    EXPECT_EQ(Events, (std::vector<std::string>{"create", "show", "close", "destroy"}));
}

TEST_F(OpenPictureDialogRun, CancellingLeavesNameFilesAndIndexAsTheyWere)
{
    // The name and index are set to values that differ from the defaults, so that keeping them can
    // be told from resetting them.
    Dialog->SetFileName("kept.bmp");
    Dialog->SetFilterIndex(2);
    // A file is picked before the cancel, so the test shows that the pick is undone and not merely
    // that nothing was chosen.
    Answer([&](QFileDialog& w) { w.selectFile(QString::fromStdString(PathOf("b.png"))); }, mrCancel);
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_EQ(Dialog->GetFileName(), "kept.bmp");
    EXPECT_EQ(Dialog->GetFilterIndex(), 2);
    EXPECT_EQ(Dialog->GetFiles()->GetCount(), 0);
    EXPECT_EQ(Events, (std::vector<std::string>{"create", "show", "close", "destroy"}));
}

TEST_F(OpenPictureDialogRun, ARefusedCloseKeepsTheOldName)
{
    Dialog->SetFileName("kept.bmp");
    int asked = 0;
    // A refusal acts like a cancel here: the user answered OK once, the handler is asked once,
    // Execute returns false and the old name stays.
    Dialog->OnCanClose = [&](TObject*, bool& CanClose) {
        ++asked;
        CanClose = false;
    };
    Answer([&](QFileDialog& w) { w.selectFile(QString::fromStdString(PathOf("a.bmp"))); }, mrOk);
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Dialog->GetFileName(), "kept.bmp");
    EXPECT_EQ(Dialog->GetFiles()->GetCount(), 0);
}

TEST_F(OpenPictureDialogRun, TheWindowShowsTheFilterInItsOwnFormAndReportsTheChosenType)
{
    // Has to be off, or the run would replace the filter set here with the built one.
    Dialog->SetAutoSetFilter(false);
    Dialog->SetFilter("Bitmaps (*.bmp)|*.bmp|Pictures|*.png;*.gif|Everything|*.*");
    Dialog->SetFilterIndex(2);
    int typeChanges = 0;
    Dialog->OnTypeChange = [&](TObject*) { ++typeChanges; };
    Answer(
        [&](QFileDialog& w) {
            EXPECT_EQ(w.nameFilters(), (QStringList{"Bitmaps (*.bmp)", "Pictures (*.png *.gif)", "Everything (*.*)"}));
            EXPECT_EQ(w.selectedNameFilter(), "Pictures (*.png *.gif)");
            // The default suffix comes from the entry's first pattern: "*.png;*.gif" gives "png".
            EXPECT_EQ(w.defaultSuffix(), "png");
            EXPECT_EQ(Dialog->GetFilterIndex(), 2);
            // The user picks the third entry in the file-type list.
            auto* types = w.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            types->setCurrentIndex(2);
            // Setting the index in code does not send the signals Qt keeps for a user's choice, so
            // both are sent by hand for the dialog to notice the change.
            emit types->activated(2);
            emit types->textActivated(types->itemText(2));
            EXPECT_EQ(Dialog->GetFilterIndex(), 3);
            EXPECT_EQ(Dialog->GetCurrentFilterPattern(), "*.*");
            EXPECT_EQ(w.defaultSuffix(), "") << "a wildcard is no extension to add";
            w.selectFile(QString::fromStdString(PathOf("c.gif")));
        },
        mrOk);
    ASSERT_TRUE(Dialog->Execute());
    // One change is reported: neither the initial selection of entry 2 nor the second signal
    // counts as another.
    EXPECT_EQ(typeChanges, 1);
    EXPECT_EQ(Dialog->GetFilterIndex(), 3);
    EXPECT_EQ(Dialog->GetFilter(), "Bitmaps (*.bmp)|*.bmp|Pictures|*.png;*.gif|Everything|*.*")
        << "without AutoSetFilter the stored filter is used as set";
}

TEST_F(OpenPictureDialogRun, AutoSetFilterReplacesTheStoredFilterAtEachRun)
{
    Dialog->SetFilter("Mine|*.mine");
    // The run is cancelled, yet the filter is replaced: that happens for the run itself and does
    // not depend on its outcome.
    Answer(nullptr, mrCancel);
    Dialog->Execute();
    EXPECT_EQ(Dialog->GetFilter(), Dialog->BuildStrFilter());
}

TEST_F(OpenPictureDialogRun, AFilterIndexOfZeroFollowsTheFileName)
{
    Dialog->SetAutoSetFilter(false);
    Dialog->SetFilter("Bitmaps|*.bmp|Pictures|*.png");
    // Zero leaves the choice to the file name: b.png matches the second entry, so that one is
    // selected when the window opens.
    Dialog->SetFilterIndex(0);
    Dialog->SetFileName(PathOf("b.png"));
    Answer([&](QFileDialog& w) { EXPECT_EQ(w.selectedNameFilter(), "Pictures (*.png)"); }, mrCancel);
    Dialog->Execute();
}

TEST_F(OpenPictureDialogRun, MultiSelectReturnsEveryChosenFileWithTheFirstAsFileName)
{
    Dialog->SetOptions({ofHideReadOnly, ofAllowMultiSelect});
    // The added slash is the trailing delimiter that SetInitialDir drops, so the window must open
    // in Dir itself.
    Dialog->SetInitialDir(Dir.string() + "/");
    Answer(
        [&](QFileDialog& w) {
            EXPECT_EQ(w.directory().absolutePath().toStdString(), Dir.string());
            auto* edit = w.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            // The names are typed into the edit, in quotes with blanks between them, and GetFiles
            // keeps the order in which they were typed.
            edit->setText(QStringLiteral("\"a.bmp\" \"b.png\" \"c.gif\""));
        },
        mrOk);
    ASSERT_TRUE(Dialog->Execute());
    ASSERT_EQ(Dialog->GetFiles()->GetCount(), 3);
    EXPECT_EQ(Dialog->GetFiles()->GetStrings(0), PathOf("a.bmp"));
    EXPECT_EQ(Dialog->GetFiles()->GetStrings(1), PathOf("b.png"));
    EXPECT_EQ(Dialog->GetFiles()->GetStrings(2), PathOf("c.gif"));
    EXPECT_EQ(Dialog->GetFileName(), PathOf("a.bmp"));
}

TEST_F(OpenPictureDialogRun, WithoutAnAnswerTheWindowIsShownModallyUntilTheUserCloses)
{
    bool shownModally = false;
    // No answer is installed here, so Execute blocks in a real modal loop. The timer has to be set
    // beforehand; it fires once that loop runs and then plays the user.
    QTimer::singleShot(0, [&] {
        QFileDialog* w = Dialog->GetDialogWindow();
        ASSERT_NE(w, nullptr);
        shownModally = w->isVisible() && w->windowModality() == Qt::ApplicationModal;
        w->selectFile(QString::fromStdString(PathOf("b.png")));
        auto* buttons = w->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        // This click ends the modal loop and lets Execute return.
        buttons->button(QDialogButtonBox::Open)->click();
    });
    ASSERT_TRUE(Dialog->Execute());
    EXPECT_TRUE(shownModally);
    EXPECT_EQ(Dialog->GetFileName(), PathOf("b.png"));
    EXPECT_EQ(Events, (std::vector<std::string>{"create", "show", "close", "destroy"}));
}

TEST_F(OpenPictureDialogRun, AnExceptionInAHandlerIsShownAndTheDialogGoesOn)
{
    std::vector<std::string> shown;
    // Collects the texts that would otherwise appear in a message box. The text arrives with a
    // full stop added: "Broken handler" becomes "Broken handler."
    qm::SetExceptionBox([&](const std::string&, const std::string& Text) { shown.push_back(Text); });
    // Replaces the fixture's logging handler. The exception must not leave Execute: the run goes
    // on and still returns the chosen file.
    Dialog->OnShow = [](TObject*) { throw Exception("Broken handler"); };
    Answer([&](QFileDialog& w) { w.selectFile(QString::fromStdString(PathOf("a.bmp"))); }, mrOk);
    EXPECT_TRUE(Dialog->Execute());
    // Restored before the test ends, because the replacement writes to the local vector by
    // reference.
    qm::SetExceptionBox(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"Broken handler."});
    EXPECT_EQ(Dialog->GetFileName(), PathOf("a.bmp"));
}

} // namespace

// The open picture dialog on a real X server, driven with clicks and keys the server delivers: the preview follows
// the file selected last however it was selected, the full-size window shows the whole picture over the dialog and
// answers Escape, a missing typed name is refused in the dialog with the name as typed, and under a German locale
// every word of the dialog is German.
#include "dialogs/files/open_picture_dialog.h"
#include "dialogs/files/save_picture_dialog.h"
#include "dialogs/previews/filter_file_dialog.h"
#include "io/component/corvane_io.h"
#include "platform/base/component.h"
#include "platform/ui/controls/speed_button.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/forms.h"
#include "support/bmp_picture.h"
#include "support/scratch_folder.h"
#include "support/screen_grab.h"
#include "support/virtual_display.h"
#include "support/x_input.h"
#include "support/x_keys.h"
#include "vector/view/corvane_vect.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qm::test::TRowPicture;

constexpr uint32_t kXKeyDown = 0xFF54;

// A picture in one colour (blue, green, red).
TRowPicture Solid(int32_t Width, int32_t Height, uint8_t B, uint8_t G, uint8_t R)
{
    TRowPicture p{Width, Height, {}};
    for (int32_t y = 0; y < Height; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(Width) * 3);
        for (size_t x = 0; x < row.size(); x += 3) {
            row[x] = B;
            row[x + 1] = G;
            row[x + 2] = R;
        }
        p.Rows.push_back(row);
    }
    return p;
}

void BitmapOf(const TRowPicture& Picture, TBitmap& b)
{
    b.SetPixelFormat(pf24bit);
    b.SetSize(Picture.Width, Picture.Height);
    for (int32_t y = 0; y < Picture.Height; ++y)
        std::copy(Picture.Rows[static_cast<size_t>(y)].begin(), Picture.Rows[static_cast<size_t>(y)].end(),
                  b.ScanLine(y));
}

// Whether the widget with the keyboard focus lies in Window.
bool HasFocusIn(const QWidget& Window)
{
    return QApplication::focusWidget() != nullptr && QApplication::focusWidget()->window() == &Window;
}

QPoint GlobalCentre(QWidget& Widget, const QRect& Rect)
{
    return Widget.mapToGlobal(Rect.center());
}

// Runs Step every few milliseconds, from the event loop that runs then (a modal window's too), until it answers
// true.
class TPoll
{
public:
    explicit TPoll(std::function<bool()> Step)
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this, Step = std::move(Step)] {
            if (FBusy || FDone)
                return;
            FBusy = true;
            FDone = Step();
            FBusy = false;
            if (FDone)
                FTimer.stop();
        });
        FTimer.start();
    }
    bool Done() const { return FDone; }

private:
    QTimer FTimer;
    bool FBusy = false;
    bool FDone = false;
};

class OpenDialogScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        const qm::test::TVirtualDisplay* display = qm::test::RunDisplay();
        if (display == nullptr || !display->Started())
            GTEST_SKIP() << "no X server could be started: "
                         << (display != nullptr ? display->Failure() : std::string("none was tried"));
        Dialog = MakeComponent<TOpenCorvaneDialog>(nullptr);
        Dialog->SetMsgLanguage(msEnglish);
        Dialog->SetInitialDir(Folder.Path().string());
    }

    std::string Write(const std::string& Name, const TRowPicture& Picture)
    {
        const fs::path path = Folder.Path() / Name;
        qm::test::WriteBmp(path, Picture);
        return path.string();
    }

    // Runs the dialog; Act runs once its window shows and is active, and ends it (by Escape or a chosen file).
    bool Run(const std::function<void(QFileDialog&)>& Act)
    {
        return RunWindow([&] { return Dialog->GetDialogWindow(); }, [&] { return Dialog->Execute(); }, Act);
    }

    // Runs a dialog by Execute; Act runs once the window that Window finds shows and is active. A window that Act
    // left open is closed.
    static bool RunWindow(const std::function<QFileDialog*()>& Window, const std::function<bool()>& Execute,
                          const std::function<void(QFileDialog&)>& Act)
    {
        const TPoll poll([&] {
            QFileDialog* window = Window();
            if (window == nullptr || !window->isVisible())
                return false;
            window->activateWindow();
            if (QTest::qWaitForWindowActive(window))
                Act(*window);
            // An Act that failed half-way leaves the window to be closed here, so that the run ends.
            if (window->isVisible())
                window->reject();
            return true;
        });
        const bool chosen = Execute();
        EXPECT_TRUE(poll.Done()) << "the dialog's window never showed";
        return chosen;
    }

    // The window's list of files or its detailed view, whichever shows; nullptr when neither does.
    static QAbstractItemView* ShownList(QFileDialog& Window)
    {
        QAbstractItemView* list = nullptr;
        for (QAbstractItemView* view : Window.findChildren<QAbstractItemView*>())
            if (view->isVisible() && (view->objectName() == "listView" || view->objectName() == "treeView"))
                list = view;
        return list;
    }

    // The centre of the file's entry in the window's list (or its detailed view, whichever shows), on the screen,
    // once the list holds the whole folder in its order. The window's model lists a folder's files as its reader
    // thread finds them, in the order it finds them, and sorts them at its next turn: an entry's place read
    // before that is another file's place by the time the click comes.
    static QPoint EntryOnScreen(QFileDialog& Window, const std::string& Path)
    {
        QAbstractItemView* list = ShownList(Window);
        auto* files = list != nullptr ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
        if (files == nullptr)
            return {};
        QModelIndex item;
        EXPECT_EQ(qm::test::Settled([&] {
                      if (const std::string whole = ListsWholeAndInOrder(*files, *list); !whole.empty())
                          return whole;
                      item = files->index(QString::fromStdString(Path));
                      return item.isValid() && !list->visualRect(item).isEmpty() ? std::string() : "not listed";
                  }),
                  "")
            << Path;
        return GlobalCentre(*list->viewport(), list->visualRect(item));
    }

    // Whether the list shows every file of its folder that its filter lets through, in the order the window sorts
    // names in (numbers by value, case aside), reversed when Order is descending; else what is missing or out of
    // place.
    static std::string ListsWholeAndInOrder(QFileSystemModel& Files, QAbstractItemView& List,
                                            Qt::SortOrder Order = Qt::AscendingOrder)
    {
        const QModelIndex root = List.rootIndex();
        const QStringList patterns = Files.nameFilters();
        std::error_code error;
        const fs::directory_iterator folder(Files.filePath(root).toStdString(), error);
        if (error)
            return "the list shows no folder";
        for (const fs::directory_entry& entry : folder) {
            const QString name = QString::fromStdString(entry.path().filename().string());
            if (!entry.is_regular_file() || name.startsWith('.') ||
                (!Files.nameFilterDisables() && !patterns.isEmpty() && !QDir::match(patterns, name)))
                continue;
            if (!Files.index(QString::fromStdString(entry.path().string())).isValid())
                return name.toStdString() + " is not listed yet";
        }
        QCollator order;
        order.setNumericMode(true);
        order.setCaseSensitivity(Qt::CaseInsensitive);
        for (int row = 1; row < Files.rowCount(root); ++row) {
            const QString before = Files.fileName(Files.index(row - 1, 0, root));
            const QString after = Files.fileName(Files.index(row, 0, root));
            if (Files.isDir(Files.index(row - 1, 0, root)) == Files.isDir(Files.index(row, 0, root)) &&
                order.compare(before, after) * (Order == Qt::AscendingOrder ? 1 : -1) > 0)
                return (before + " is listed before " + after).toStdString() + ", not sorted yet; " +
                       RowsSeen(Files, root);
        }
        return {};
    }

    // The model's folder, whether it has an index (the model sorts from there), and the rows the list shows.
    static std::string RowsSeen(QFileSystemModel& Files, const QModelIndex& Root)
    {
        QString seen = "the model's folder " + Files.rootPath() +
                       (Files.index(Files.rootPath()).isValid() ? " has an index" : " has no index") +
                       ", the list shows " + Files.filePath(Root) + ":";
        for (int row = 0; row < Files.rowCount(Root); ++row)
            seen += " " + Files.fileName(Files.index(row, 0, Root));
        return seen.toStdString();
    }

    // The preview's picture, size line and format line show Picture of the file Name.
    std::string PreviewShows(const TRowPicture& Picture, const std::string& Name)
    {
        TCorvaneVect& view = *Dialog->GetPreviewView();
        const std::string size = std::to_string(Picture.Width) + " x " + std::to_string(Picture.Height) + " pixel";
        if (Dialog->GetFileName() != Name)
            return "the dialog's file is " + Dialog->GetFileName();
        if (Dialog->GetPicLabel(1)->GetCaption() != size)
            return "the size line reads \"" + Dialog->GetPicLabel(1)->GetCaption() + "\"";
        if (Dialog->GetInfoLabel(1)->GetCaption().find("BMP") == std::string::npos)
            return "the format line reads \"" + Dialog->GetInfoLabel(1)->GetCaption() + "\"";
        if (view.GetCVBitmap()->GetWidth() != Picture.Width || view.GetCVBitmap()->GetHeight() != Picture.Height)
            return "the preview holds another picture";
        // The middle of the view shows the picture's colour (it is one colour, at any zoom).
        TBitmap dot;
        BitmapOf(Solid(1, 1, Picture.Rows[0][0], Picture.Rows[0][1], Picture.Rows[0][2]), dot);
        const QPoint at =
            view.GetClientWidget()->mapToGlobal(QPoint(view.GetClientWidth() / 2, view.GetClientHeight() / 2));
        return qm::test::ScreenMismatch(at.x(), at.y(), dot);
    }

    qm::test::TScratchFolder Folder;
    TComponentPtr<TOpenCorvaneDialog> Dialog;
};

TEST_F(OpenDialogScreen, ThePreviewShowsTheFileSelectedLastByClickOrKey)
{
    const TRowPicture red = Solid(30, 20, 0, 0, 255), green = Solid(50, 40, 0, 255, 0), blue = Solid(40, 60, 255, 0, 0);
    const std::string a = Write("a.bmp", red), b = Write("b.bmp", green), c = Write("c.bmp", blue);
    Run([&](QFileDialog& w) {
        for (const auto& [path, picture] : {std::pair{b, green}, std::pair{a, red}, std::pair{c, blue}}) {
            const QPoint at = EntryOnScreen(w, path);
            ASSERT_TRUE(qm::test::ClickXPointer(at.x(), at.y()));
            EXPECT_EQ(qm::test::Settled([&, &picture = picture, &path = path] { return PreviewShows(picture, path); }),
                      "")
                << "clicked " << path;
        }
        // Up from c by keys: b is after a in the list.
        ASSERT_TRUE(qm::test::ClickXPointer(EntryOnScreen(w, a).x(), EntryOnScreen(w, a).y()));
        ASSERT_EQ(qm::test::Settled([&] { return PreviewShows(red, a); }), "");
        ASSERT_TRUE(qm::test::PressXKey(kXKeyDown));
        EXPECT_EQ(qm::test::Settled([&] { return PreviewShows(green, b); }), "") << "after Down";
        ASSERT_TRUE(qm::test::PressXKey(qm::test::kXKeyEscape));
    });
}

// A file the window's model is asked for by its path before its reader has reported it (as the name field's
// completion asks for a typed name) takes its place in the sorted list, in each kind of file window and in the
// order the user chose in the detailed view's header.
TEST_F(OpenDialogScreen, AFileAskedForBeforeTheListHasFoundItTakesItsPlace)
{
    const TRowPicture red = Solid(4, 4, 0, 0, 255);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        Write(name, red);
    const TComponentPtr<TFilterFileDialog> filterFiles = MakeComponent<TFilterFileDialog>(nullptr, false);
    filterFiles->SetFilter("Pictures (*.bmp)|*.bmp");
    filterFiles->SetInitialDir(Folder.Path().string());
    struct TWindowCase
    {
        std::string Name;
        std::function<QFileDialog*()> Window;
        std::function<bool()> Execute;
        Qt::SortOrder Order = Qt::AscendingOrder;
    };
    const TWindowCase cases[] = {
        {"the open dialog", [&] { return Dialog->GetDialogWindow(); }, [&] { return Dialog->Execute(); }},
        {"the filter file dialog", [&] { return filterFiles->GetDialogWindow(); },
         [&] { return filterFiles->Execute(); }},
        {"the open dialog sorted by name backwards", [&] { return Dialog->GetDialogWindow(); },
         [&] { return Dialog->Execute(); }, Qt::DescendingOrder},
    };
    int32_t added = 0;
    for (const TWindowCase& c : cases)
        RunWindow(c.Window, c.Execute, [&](QFileDialog& w) {
            QAbstractItemView* list = ShownList(w);
            auto* files = list != nullptr ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
            ASSERT_NE(files, nullptr) << c.Name;
            auto* details = w.findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(details, nullptr) << c.Name;
            QHeaderView& header = *details->header();
            // The window keeps its view and order for the next window of the user (and of the tests): they are
            // put back before it goes.
            const auto putBack = qScopeGuard([&, mode = w.viewMode()] {
                header.setSortIndicator(0, Qt::AscendingOrder);
                w.setViewMode(mode);
            });
            if (c.Order == Qt::DescendingOrder) {
                // A click on the detailed view's name header turns its order.
                w.setViewMode(QFileDialog::Detail);
                ASSERT_TRUE(QTest::qWaitFor([&] { return header.isVisible() && header.sectionSize(0) > 0; },
                                            qm::test::kScreenStateBoundMs))
                    << c.Name;
                const QPoint at = header.viewport()->mapToGlobal(
                    QPoint(header.sectionViewportPosition(0) + header.sectionSize(0) / 2, header.height() / 2));
                ASSERT_TRUE(qm::test::ClickXPointer(at.x(), at.y()));
                list = details;
            }
            ASSERT_EQ(qm::test::Settled([&] { return ListsWholeAndInOrder(*files, *list, c.Order); }), "") << c.Name;
            // A name that sorts before the others, asked for before the window's events are handled again.
            const std::string path = Write(std::to_string(added++) + ".bmp", red);
            ASSERT_TRUE(files->index(QString::fromStdString(path)).isValid()) << c.Name;
            EXPECT_EQ(qm::test::Settled([&] { return ListsWholeAndInOrder(*files, *list, c.Order); }), "") << c.Name;
        });
}

// A preview that lets events in while it loads (as a slow one that shows its progress does) and meanwhile sees
// another file selected is followed by the preview of that file.
TEST_F(OpenDialogScreen, ASlowPreviewNeverLandsOnALaterSelection)
{
    const TRowPicture red = Solid(30, 20, 0, 0, 255), blue = Solid(40, 60, 255, 0, 0);
    const std::string a = Write("a.bmp", red), c = Write("c.bmp", blue);
    QFileDialog* window = nullptr;
    bool slowed = false;
    Dialog->OnPreviewFile = [&](TObject*, TObject* Viewer, const std::string& Name, bool) {
        if (Name == a && !slowed) {
            slowed = true;
            const QPoint at = EntryOnScreen(*window, c);
            ASSERT_TRUE(qm::test::ClickXPointer(at.x(), at.y()));
            ASSERT_EQ(
                qm::test::Settled([&] { return Dialog->GetFileName() == c ? std::string() : "c is not selected"; }),
                "");
        }
        static_cast<TCorvaneVect*>(Viewer)->GetCorvaneIO()->LoadFromFileAuto(Name);
    };
    Run([&](QFileDialog& w) {
        window = &w;
        const QPoint at = EntryOnScreen(w, a);
        ASSERT_TRUE(qm::test::ClickXPointer(at.x(), at.y()));
        EXPECT_EQ(qm::test::Settled([&] { return slowed ? PreviewShows(blue, c) : "a was not previewed"; }), "");
        ASSERT_TRUE(qm::test::PressXKey(qm::test::kXKeyEscape));
    });
}

// The full-size window of the previewed picture lies over the middle of the dialog, shows the whole picture, takes
// Escape while the dialog is up, and goes when the dialog goes.
TEST_F(OpenDialogScreen, TheFullSizeWindowShowsTheWholePictureOverTheDialog)
{
    const TRowPicture picture = qm::test::MakeRowPicture(300, 200);
    const std::string path = Write("picture.bmp", picture);
    const auto previewForm = [&]() -> TForm* {
        for (int32_t i = 0; i < Dialog->GetComponentCount(); ++i)
            if (auto* form = dynamic_cast<TForm*>(Dialog->GetComponents(i)); form != nullptr && form->GetShowing())
                return form;
        return nullptr;
    };
    // The server's time when the last click had reached it, or later.
    uint32_t lastClick = 0;
    const auto pressMagnifier = [&] {
        QWidget* glass = Dialog->GetPreviewButton()->GetParent()->GetClientWidget();
        const TSpeedButton& b = *Dialog->GetPreviewButton();
        const QPoint at = glass->mapToGlobal(QPoint(b.GetLeft() + b.GetWidth() / 2, b.GetTop() + b.GetHeight() / 2));
        // Apart by more than a double click's time on the server's clock, which stamps the presses, so that each
        // press is one of its own.
        const auto apart = static_cast<uint32_t>(QApplication::doubleClickInterval());
        if (!QTest::qWaitFor([&] { return qm::test::XServerTime() - lastClick > apart; }, 10000))
            return false;
        const bool clicked = qm::test::ClickXPointer(at.x(), at.y());
        lastClick = qm::test::XServerTime();
        return clicked;
    };
    int32_t shown = 0;
    const bool chosen = Run([&](QFileDialog& w) {
        const QPoint entry = EntryOnScreen(w, path);
        ASSERT_TRUE(qm::test::ClickXPointer(entry.x(), entry.y()));
        lastClick = qm::test::XServerTime();
        ASSERT_EQ(qm::test::Settled(
                      [&] { return Dialog->GetPreviewButton()->GetEnabled() ? "" : std::string("no preview"); }),
                  "");
        // The first time the window is closed by Escape; the second time the dialog goes under it.
        for (const bool byEscape : {true, false}) {
            SCOPED_TRACE(byEscape ? "Escape" : "the dialog closed");
            const TPoll look([&] {
                TForm* form = previewForm();
                if (form == nullptr)
                    return false;
                ++shown;
                QWidget* frame = form->GetClientWidget()->window();
                EXPECT_TRUE(QTest::qWaitForWindowActive(frame)) << "the window takes the keys";
                const QPoint middle = w.frameGeometry().center() - frame->frameGeometry().center();
                EXPECT_LE(middle.manhattanLength(), 2) << "over the dialog's middle";
                TCorvaneVect* view = nullptr;
                for (int32_t i = 0; i < form->GetComponentCount(); ++i)
                    if (form->GetComponents(i)->GetName() == "CorvaneView")
                        view = dynamic_cast<TCorvaneVect*>(form->GetComponents(i));
                EXPECT_NE(view, nullptr);
                if (view != nullptr) {
                    TBitmap whole;
                    BitmapOf(picture, whole);
                    EXPECT_EQ(qm::test::Settled([&] {
                                  const QPoint at = view->GetClientWidget()->mapToGlobal(QPoint(0, 0));
                                  return qm::test::ScreenMismatch(at.x(), at.y(), whole);
                              }),
                              "");
                }
                if (byEscape) {
                    // The window closes once this look is done and its loop sees the answer.
                    EXPECT_TRUE(qm::test::PressXKey(qm::test::kXKeyEscape));
                    EXPECT_EQ(qm::test::Settled(
                                  [&] { return form->GetModalResult() == mrNone ? "no answer" : std::string(); }),
                              "");
                    EXPECT_TRUE(w.isVisible()) << "Escape closes the picture's window, not the dialog";
                } else {
                    w.reject();
                }
                return true;
            });
            ASSERT_TRUE(pressMagnifier());
            qm::test::Settled([&] { return look.Done() ? std::string() : "no window"; });
            ASSERT_TRUE(look.Done()) << "the full-size window never showed";
            if (!w.isVisible())
                return;
        }
    });
    EXPECT_FALSE(chosen);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(previewForm(), nullptr) << "the window went with the dialog";
}

// With the option that a chosen file must exist, a name typed for no file is refused in the dialog: a message names
// it as typed, with no extension added, and once it is answered the dialog takes another name. A name typed
// without extension is taken as typed where such a file exists, else with the default extension.
TEST_F(OpenDialogScreen, AMissingTypedNameIsRefusedInTheDialogWithTheNameAsTyped)
{
    Dialog->SetOptions({ofHideReadOnly, ofFileMustExist});
    const std::string plain = Write("plain", Solid(4, 4, 1, 2, 3));
    const std::string tif = Write("picture.tif", Solid(4, 4, 1, 2, 3));
    // Types Name in place of the name field's text, with the window's focus there, and presses Return.
    const auto typeAndReturn = [](QFileDialog& Window, const std::string& Name) {
        auto* field = Window.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(qm::test::PressXKey('a', {qm::test::kXKeyControl}));
        ASSERT_TRUE(qm::test::TypeXText(Name));
        ASSERT_EQ(qm::test::Settled([&] {
                      return field->text().toStdString() == Name ? ""
                                                                 : "the field reads " + field->text().toStdString();
                  }),
                  "");
        ASSERT_TRUE(qm::test::PressXKey(qm::test::kXKeyReturn));
    };
    std::string told;
    bool stayed = false;
    EXPECT_TRUE(Run([&](QFileDialog& w) {
        typeAndReturn(w, "nosuchfile");
        QPointer<QMessageBox> message;
        ASSERT_EQ(qm::test::Settled([&] {
                      message = w.findChild<QMessageBox*>();
                      return message != nullptr && message->isVisible() ? "" : std::string("no message");
                  }),
                  "");
        told = message->text().toStdString();
        // Made active as a window manager makes a new window active (the display may run none).
        message->activateWindow();
        ASSERT_EQ(
            qm::test::Settled([&] { return HasFocusIn(*message) ? "" : std::string("the message has no focus"); }), "");
        ASSERT_TRUE(qm::test::PressXKey(qm::test::kXKeyReturn));
        ASSERT_EQ(qm::test::Settled([&] {
                      return message == nullptr || !message->isVisible() ? "" : std::string("the message stays");
                  }),
                  "");
        stayed = w.isVisible();
        // The keys are the name field's again.
        ASSERT_EQ(qm::test::Settled([&] { return HasFocusIn(w) ? "" : std::string("the dialog has no focus"); }), "");
        typeAndReturn(w, "plain");
        qm::test::Settled([&] { return w.isVisible() ? std::string("the dialog stays") : ""; });
    }));
    EXPECT_EQ(told.rfind("nosuchfile\n", 0), 0U) << told;
    EXPECT_TRUE(stayed) << "the dialog stays for another name";
    EXPECT_EQ(Dialog->GetFileName(), plain);

    EXPECT_TRUE(Run([&](QFileDialog& w) {
        typeAndReturn(w, "picture");
        qm::test::Settled([&] { return w.isVisible() ? std::string("the dialog stays") : ""; });
    }));
    EXPECT_EQ(Dialog->GetFileName(), tif) << "the common entry's first extension";
}

// Where the options ask for it, the save dialog asks before a file is replaced, however the file was named: clicked
// in the list, typed without extension (the chosen type's is added) and typed whole; also where a chosen file must
// exist. "No" leaves the dialog open for another name, "Yes" chooses the file.
TEST_F(OpenDialogScreen, TheSaveDialogAsksBeforeReplacingAFile)
{
    TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    TComponentPtr<TSaveCorvaneDialog> save = MakeComponent<TSaveCorvaneDialog>(nullptr);
    save->SetAttachedCorvaneIO(io.get());
    save->SetMsgLanguage(msEnglish);
    save->SetInitialDir(Folder.Path().string());
    // The fixed list, JPEG first.
    save->SetAutoSetFilter(false);
    const std::string old = Write("old.jpg", Solid(4, 4, 1, 2, 3));
    Dialog = std::move(save);

    for (const TOpenOptions options : {TOpenOptions{ofHideReadOnly, ofOverwritePrompt},
                                       TOpenOptions{ofHideReadOnly, ofOverwritePrompt, ofFileMustExist}}) {
        SCOPED_TRACE(options.Contains(ofFileMustExist) ? "the file must exist" : "any file");
        Dialog->SetOptions(options);
        // Each question is answered as the user answers it: "No" by Escape, the last one "Yes" by a click.
        constexpr size_t kAsks = 3;
        std::vector<std::string> asked;
        const TPoll answer([&] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (question == nullptr || !question->isVisible())
                return false;
            asked.push_back(question->text().toStdString());
            question->activateWindow();
            EXPECT_EQ(qm::test::Settled(
                          [&] { return HasFocusIn(*question) ? "" : std::string("the question has no focus"); }),
                      "");
            if (asked.size() < kAsks) {
                EXPECT_TRUE(qm::test::PressXKey(qm::test::kXKeyEscape));
            } else {
                QAbstractButton* yes = question->button(QMessageBox::Yes);
                const QPoint at = yes != nullptr ? yes->mapToGlobal(yes->rect().center()) : QPoint();
                EXPECT_TRUE(yes != nullptr && qm::test::ClickXPointer(at.x(), at.y()));
            }
            EXPECT_EQ(qm::test::Settled([&] { return question->isVisible() ? std::string("the question stays") : ""; }),
                      "");
            return asked.size() == kAsks;
        });
        const auto askedSoFar = [&](size_t Count) {
            return qm::test::Settled(
                [&] { return asked.size() == Count ? "" : std::to_string(asked.size()) + " questions"; });
        };
        QLineEdit* field = nullptr;
        // The name typed in place of the field's text, with the keys in the field, and Return.
        const auto typeAndReturn = [&](const std::string& Name) {
            ASSERT_EQ(qm::test::Settled(
                          [&] { return HasFocusIn(*field->window()) ? "" : std::string("the dialog has no focus"); }),
                      "");
            ASSERT_TRUE(qm::test::PressXKey('a', {qm::test::kXKeyControl}));
            ASSERT_TRUE(qm::test::TypeXText(Name));
            ASSERT_EQ(qm::test::Settled([&] {
                          const std::string text = field->text().toStdString();
                          return text == Name ? "" : "the field reads " + text;
                      }),
                      "");
            ASSERT_TRUE(qm::test::PressXKey(qm::test::kXKeyReturn));
        };
        EXPECT_TRUE(Run([&](QFileDialog& w) {
            field = w.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(field, nullptr);
            const QPoint entry = EntryOnScreen(w, old);
            ASSERT_TRUE(qm::test::ClickXPointer(entry.x(), entry.y()));
            ASSERT_EQ(qm::test::Settled(
                          [&] { return field->text() == "old.jpg" ? "" : std::string("not chosen by the click"); }),
                      "");
            ASSERT_TRUE(qm::test::PressXKey(qm::test::kXKeyReturn));
            ASSERT_EQ(askedSoFar(1), "") << "clicked";
            ASSERT_TRUE(w.isVisible());
            typeAndReturn("old");
            ASSERT_EQ(askedSoFar(2), "") << "typed without extension";
            ASSERT_TRUE(w.isVisible());
            typeAndReturn("old.jpg");
            ASSERT_EQ(askedSoFar(3), "") << "typed whole";
            qm::test::Settled([&] { return w.isVisible() ? std::string("the dialog stays") : ""; });
        }));
        for (const std::string& question : asked)
            EXPECT_EQ(question.rfind("old.jpg already exists.", 0), 0U) << question;
        EXPECT_EQ(Dialog->GetFileName(), old);
    }
}

// Every word the dialog shows under a German locale: the window's own (Qt's) and the panel's (the word table's).
TEST_F(OpenDialogScreen, UnderAGermanLocaleEveryWordOfTheDialogIsGerman)
{
    qm::SetUserLocaleQuery([] { return std::string("de_DE.UTF-8"); });
    Dialog->SetMsgLanguage(msSystem);
    Write("a.bmp", Solid(4, 4, 1, 2, 3));
    std::set<std::string> words;
    Run([&](QFileDialog& w) {
        for (const QLabel* label : w.findChildren<QLabel*>())
            if (label->isVisible())
                words.insert(label->text().toStdString());
        for (const QAbstractButton* button : w.findChildren<QAbstractButton*>())
            if (button->isVisible()) {
                words.insert(button->text().toStdString());
                words.insert(button->toolTip().toStdString());
            }
        ASSERT_TRUE(qm::test::PressXKey(qm::test::kXKeyEscape));
    });
    qm::SetUserLocaleQuery(nullptr);
    for (const char* english :
         {"&Open", "Open", "Cancel", "Look in:", "File &name:", "Files of type:", "Back", "Forward", "Parent Directory",
          "Create New Folder", "List View", "Detail View", "Preview", "Advanced..."})
        EXPECT_EQ(words.count(english), 0U) << english;
    EXPECT_EQ(words.count("Abbrechen"), 1U) << "Qt's Cancel in German";
    EXPECT_EQ(words.count("Vorschau"), 1U) << "the word table's Preview in German";
}

} // namespace

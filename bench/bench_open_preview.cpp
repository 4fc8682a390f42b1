// The open dialog's preview of a 24-megapixel JPEG file (made by cjpeg) into its 233 x 217 picture view, timed
// from the user's click on the file in the dialog's list to the picture being stored in the view, beside
// `vipsthumbnail -s 233x217` making a thumbnail of the same file. Goal: within 1.5 times vipsthumbnail's time.
// And the dialog's list of a folder of 10,000 files, from the window's start to every file listed in order, beside
// the toolkit's own file dialog listing the same folder: the list is kept in the order shown whatever order the
// files are reported in, which must not cost a sort per batch of files. Goal: within 1.2 times the toolkit's time.
#include "bench/bench_picture.h"
#include "bench/bench_tools.h"
#include "dialogs/files/open_picture_dialog.h"
#include "platform/ui/windows/modal.h"
#include "qt_bench_main.h"
#include "vector/view/corvane_vect.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000; // 24 megapixels

// The JPEG file written by cjpeg from a photograph-like picture, and a copy of it: the preview alternates between
// the two, so that every click is a change of selection.
struct TFixture
{
    std::filesystem::path Folder;
    std::string First;
    std::string Second;
    bool Ready = false;

    TFixture()
    {
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_open_preview_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        const std::string ppm = (Folder / "picture.ppm").string();
        {
            TCVBitmap picture;
            qm::bench::PaintPhotograph(picture, kWidth, kHeight, 4, 2);
            qm::bench::WritePpm(picture, ppm);
        }
        First = (Folder / "a.jpg").string();
        Second = (Folder / "b.jpg").string();
        Ready = std::system(("cjpeg -quality 90 -outfile " + First + " " + ppm).c_str()) == 0;
        std::filesystem::remove(ppm);
        if (Ready)
            std::filesystem::copy_file(First, Second);
    }
    ~TFixture() { std::filesystem::remove_all(Folder); }
    TFixture(const TFixture&) = delete;
    TFixture& operator=(const TFixture&) = delete;
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// What the user's click does: the file becomes the current item of the window's list.
bool ClickFile(QFileDialog& Window, const std::string& Path)
{
    auto* list = Window.findChild<QListView*>(QStringLiteral("listView"));
    auto* files = list != nullptr ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
    if (files == nullptr)
        return false;
    const QModelIndex item = files->index(QString::fromStdString(Path));
    if (!item.isValid())
        return false;
    list->setCurrentIndex(item);
    return true;
}

void BM_OpenDialogPreview(benchmark::State& State)
{
    TFixture& f = Fixture();
    if (!f.Ready) {
        State.SkipWithError("cjpeg failed");
        return;
    }
    auto dialog = MakeComponent<TOpenCorvaneDialog>(nullptr);
    dialog->SetInitialDir(f.Folder.string());
    qm::SetModalAnswer([&](TObject&) {
        QFileDialog* window = dialog->GetDialogWindow();
        bool second = false;
        for (auto _ : State) {
            if (window == nullptr || !ClickFile(*window, second ? f.Second : f.First)) {
                State.SkipWithError("the file is not in the dialog's list");
                break;
            }
            second = !second;
            if (dialog->GetPreviewView()->GetCVBitmap()->GetWidth() < 2) {
                State.SkipWithError("the preview stored no picture");
                break;
            }
        }
        return mrCancel;
    });
    dialog->Execute();
    qm::SetModalAnswer(nullptr);
    State.SetItemsProcessed(State.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_OpenDialogPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Vipsthumbnail(benchmark::State& State)
{
    TFixture& f = Fixture();
    if (!f.Ready) {
        State.SkipWithError("cjpeg failed");
        return;
    }
    qm::bench::RunTool(State, "vipsthumbnail -s 233x217 " + f.First + " -o " + (f.Folder / "tn.v").string(),
                       int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_Vipsthumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

constexpr int32_t kFolderFiles = 10000;

// A folder of kFolderFiles empty files, made out of their names' order, the numbers in them of one length so that
// every way of sorting names agrees.
struct TLargeFolder
{
    std::filesystem::path Folder;

    TLargeFolder()
    {
        Folder = std::filesystem::temp_directory_path() / ("qm_bench_open_folder_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        for (int32_t i = 0; i < kFolderFiles; ++i) {
            const std::string number = std::to_string(100000 + (i * 7919) % kFolderFiles);
            std::ofstream(Folder / ("picture " + number.substr(1) + ".bmp"));
        }
    }
    ~TLargeFolder() { std::filesystem::remove_all(Folder); }
    TLargeFolder(const TLargeFolder&) = delete;
    TLargeFolder& operator=(const TLargeFolder&) = delete;
};

TLargeFolder& LargeFolder()
{
    static TLargeFolder folder;
    return folder;
}

// Whether the window's list shows every file of the folder, in the order of their names.
bool ListedInOrder(QFileDialog& Window)
{
    auto* list = Window.findChild<QListView*>(QStringLiteral("listView"));
    auto* files = list != nullptr ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
    if (files == nullptr)
        return false;
    const QModelIndex root = files->index(files->rootPath());
    if (files->rowCount(root) != kFolderFiles)
        return false;
    for (int32_t row = 1; row < kFolderFiles; ++row)
        if (QString::localeAwareCompare(files->index(row - 1, 0, root).data().toString(),
                                        files->index(row, 0, root).data().toString()) > 0)
            return false;
    return true;
}

// Opens a new file window on the large folder, set up as the program's (SetUp) or as the toolkit leaves it, and
// runs the events until its list shows every file in order; false past a minute.
bool ListFolder(bool SetUp)
{
    QFileDialog window;
    window.setOption(QFileDialog::DontUseNativeDialog, true);
    window.setNameFilter(QStringLiteral("Pictures (*.bmp)"));
    const std::string folder = LargeFolder().Folder.string();
    if (SetUp)
        qm::SetUpFileWindow(window, {{"Pictures (*.bmp)"}, 1, folder, {}, {}, {}});
    else
        window.setDirectory(QString::fromStdString(folder));
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (ListedInOrder(window))
            return true;
    }
    return false;
}

void ListFolderBench(benchmark::State& State, bool SetUp)
{
    LargeFolder();
    for (auto _ : State)
        if (!ListFolder(SetUp)) {
            State.SkipWithError("the folder's files were not listed in order within a minute");
            break;
        }
    State.SetItemsProcessed(State.iterations() * kFolderFiles);
}

void BM_OpenDialogListsAFolder(benchmark::State& State)
{
    ListFolderBench(State, true);
}
BENCHMARK(BM_OpenDialogListsAFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_QtFileDialogListsAFolder(benchmark::State& State)
{
    ListFolderBench(State, false);
}
BENCHMARK(BM_QtFileDialogListsAFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {});
}

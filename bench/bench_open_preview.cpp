// The open dialog's preview of a 24-megapixel JPEG file (made by cjpeg) into its 233 x 217 picture view, timed
// from the user's click on the file in the dialog's list to the picture being stored in the view, beside
// `vipsthumbnail -s 233x217` making a thumbnail of the same file. Goal: within 1.5 times vipsthumbnail's time.
#include "bench/bench_picture.h"
#include "bench/bench_tools.h"
#include "dialogs/files/open_picture_dialog.h"
#include "platform/ui/windows/modal.h"
#include "qt_bench_main.h"
#include "vector/view/corvane_vect.h"

#include <benchmark/benchmark.h>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::RunQtBenchmarks(argc, argv, [] {});
}

// The thumbnail list as a whole: filling from a file's frames and from a folder, moving, sorting (with the
// multi-image parameters list in step), removing blank pages and the morphing sequence.
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/strings.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "tests/view/thumbnails/thumbnail_test_support.h"
#include "vector/view/corvane_vect.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qm::test::MakeThumbnailView;
using qm::test::MultiSelection;

// A view of Count images with IDs 0 .. Count - 1, each with a parameters object named "p<ID>".
// The file name each numbered image's parameters carry. Appended rather than "p" + to_string, which GCC 12's
// optimiser wrongly reports as an overlapping copy.
std::string ParamsName(int32_t ID)
{
    std::string name = "p";
    name += std::to_string(ID);
    return name;
}

TComponentPtr<TCorvaneMView> NumberedView(int32_t Count)
{
    auto view = MakeThumbnailView();
    for (int32_t i = 0; i < Count; ++i) {
        const int32_t idx = view->AppendImage();
        view->SetImageID(idx, i);
        view->GetCorvaneMIO()->GetParams(idx)->FileName = ParamsName(i);
    }
    view->Deselect();
    return view;
}

std::vector<int32_t> IDs(const TCorvaneMView& View)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < View.GetImageCount(); ++i)
        ids.push_back(View.GetImageID(i));
    return ids;
}

// Whether every image's parameters object is still its own.
void ExpectParamsInStep(TCorvaneMView& View)
{
    ASSERT_EQ(View.GetCorvaneMIO()->GetParamsCount(), View.GetImageCount());
    for (int32_t i = 0; i < View.GetImageCount(); ++i)
        EXPECT_EQ(View.GetCorvaneMIO()->GetParams(i)->FileName, ParamsName(View.GetImageID(i))) << i;
}

void MultiSelect(TCorvaneMView& View, std::initializer_list<int32_t> Images)
{
    View.SetEnableMultiSelect(true);
    View.BeginSelectImages();
    for (const int32_t i : Images)
        View.SetSelectedItemNU(i);
    View.EndSelectImages();
}

TEST(ThumbnailEditing, MoveImageMovesTheRecordAndRemapsTheSelection)
{
    auto view = NumberedView(5);
    MultiSelect(*view, {2, 4});
    view->MoveImage(2, 0);
    EXPECT_EQ(IDs(*view), (std::vector<int32_t>{2, 0, 1, 3, 4}));
    EXPECT_EQ(MultiSelection(*view), (std::vector<int32_t>{0, 4})) << "the selected images stay selected";
    EXPECT_EQ(view->GetSelectedItem(), 0);
    ExpectParamsInStep(*view);

    // Moved past the end, the image is appended and its selection goes with it, not beyond the list.
    auto appended = NumberedView(5);
    MultiSelect(*appended, {1, 3});
    appended->MoveImage(1, 9);
    EXPECT_EQ(IDs(*appended), (std::vector<int32_t>{0, 2, 3, 4, 1}));
    EXPECT_EQ(MultiSelection(*appended), (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(appended->GetSelectedItem(), 4);
}

TEST(ThumbnailEditing, MoveImageTakesEveryPlaceAndIgnoresWhatIsOutside)
{
    const struct
    {
        int32_t idx, newIdx;
        std::vector<int32_t> order;
    } cases[] = {
        {0, 3, {1, 2, 3, 0, 4}}, {4, 1, {0, 4, 1, 2, 3}},  {1, 9, {0, 2, 3, 4, 1}}, // past the end: appended
        {5, 0, {0, 1, 2, 3, 4}}, {-1, 0, {0, 1, 2, 3, 4}}, {2, -1, {0, 1, 2, 3, 4}}, {2, 2, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        auto view = NumberedView(5);
        view->SetSelectedItem(3);
        const int32_t current = view->GetSelectedItem();
        view->MoveImage(c.idx, c.newIdx);
        EXPECT_EQ(IDs(*view), c.order) << c.idx << " to " << c.newIdx;
        EXPECT_EQ(view->GetSelectedItem(), current) << "a single selection stays at its index";
        ExpectParamsInStep(*view);
    }
}

TEST(ThumbnailEditing, MoveSelectedImagesToPlacesTheGroupInSelectionOrder)
{
    auto view = NumberedView(6);
    MultiSelect(*view, {4, 1});
    view->MoveSelectedImagesTo(0);
    EXPECT_EQ(IDs(*view), (std::vector<int32_t>{4, 1, 0, 2, 3, 5}));
    EXPECT_EQ(MultiSelection(*view), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(view->GetSelectedItem(), 0);

    // A lone current image is moved as a group of one; the insert place counts the place it left.
    auto single = NumberedView(6);
    single->SetSelectedItem(2);
    single->MoveSelectedImagesTo(5);
    EXPECT_EQ(IDs(*single), (std::vector<int32_t>{0, 1, 3, 4, 2, 5}));
    EXPECT_EQ(single->GetSelectedItem(), 4);
    EXPECT_EQ(single->GetMultiSelectedImagesCount(), 0) << "the group of one is not left behind";

    single->MoveSelectedImagesTo(7);
    EXPECT_EQ(IDs(*single), (std::vector<int32_t>{0, 1, 3, 4, 2, 5})) << "a place past the end is ignored";
}

TComponentPtr<TCorvaneMView>* gSorted = nullptr;

int32_t ByIDAscending(int32_t a, int32_t b)
{
    return (*gSorted)->GetImageID(a) - (*gSorted)->GetImageID(b);
}

TEST(ThumbnailEditing, SortingKeepsTheParametersListInStep)
{
    const std::vector<int32_t> shuffled{5, 2, 7, 0, 3, 6, 1, 4};
    auto view = NumberedView(8);
    for (size_t i = 0; i < shuffled.size(); ++i) {
        view->SetImageID(static_cast<int32_t>(i), shuffled[i]);
        view->GetCorvaneMIO()->GetParams(static_cast<int32_t>(i))->FileName = ParamsName(shuffled[i]);
    }
    view->SetSelectedItem(2);
    int32_t swaps = 0;
    view->RegisterBitmapChangeEvent([&](TObject*, bool) {
        if (view->GetLastOp() == kLastOpSwap)
            ++swaps;
    });

    gSorted = &view;
    view->Sort(&ByIDAscending);
    gSorted = nullptr;
    EXPECT_EQ(IDs(*view), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_GT(swaps, 0);
    ExpectParamsInStep(*view);
    EXPECT_EQ(view->GetSelectedItem(), 2) << "the index stays selected, not the image";

    // A method: a compare bound to an object, here descending.
    struct TDescending
    {
        TCorvaneMView* View;
        int32_t Compare(int32_t a, int32_t b) const { return View->GetImageID(b) - View->GetImageID(a); }
    } descending{view.get()};
    view->Sort([&descending](int32_t a, int32_t b) { return descending.Compare(a, b); });
    EXPECT_EQ(IDs(*view), (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1, 0}));
    ExpectParamsInStep(*view);
}

// Pages of 100 x 100: 'w' white, 't' text (dark lines over 10 % of it), 'n' nearly white (1 % dark pixels).
TComponentPtr<TCorvaneMView> Pages(const std::string& Kinds)
{
    auto view = MakeThumbnailView();
    for (size_t i = 0; i < Kinds.size(); ++i) {
        TCVBitmap page;
        qm::test::FillSolid(page, 100, 100, 0xFFFFFF);
        const int32_t darkRows = Kinds[i] == 't' ? 10 : 0;
        for (int32_t y = 0; y < darkRows; ++y)
            std::fill_n(page.GetScanLine(y * 9 + 3), 300, uint8_t{20});
        if (Kinds[i] == 'n')
            std::fill_n(page.GetScanLine(50), 300, uint8_t{20});
        const int32_t idx = view->AppendImage();
        view->SetCVBitmap(idx, &page);
        view->SetImageID(idx, static_cast<int32_t>(i));
    }
    return view;
}

TEST(ThumbnailEditing, RemoveBlankPagesFromEitherEnd)
{
    const struct
    {
        const char* pages;
        bool all, fromFirst;
        int32_t removed;
        std::vector<int32_t> kept;
    } cases[] = {
        {"wwwt", false, true, 3, {3}},
        {"wnwt", false, true, 3, {3}},
        {"twwn", false, false, 3, {0}},
        {"twwn", false, true, 0, {0, 1, 2, 3}},
        {"wtwtw", true, true, 3, {1, 3}},
        {"wtwtw", true, false, 3, {1, 3}},
        {"wtwtw", false, false, 1, {0, 1, 2, 3}},
        {"", true, true, 0, {}},
    };
    for (const auto& c : cases) {
        auto view = Pages(c.pages);
        EXPECT_EQ(view->RemoveBlankPages(0.02, c.all, c.fromFirst), c.removed) << c.pages;
        EXPECT_EQ(IDs(*view), c.kept) << c.pages << " all " << c.all << " forward " << c.fromFirst;
    }
    auto strict = Pages("n");
    EXPECT_EQ(strict->RemoveBlankPages(0.005, true, true), 0) << "1 % differing is not blank below 0.5 %";
}

TComponentPtr<TCorvaneVect> VectorView(TRGB Colour, const std::vector<TRect>& Objects, TCVPixelFormat Format = cv24RGB)
{
    auto vect = MakeComponent<TCorvaneVect>(nullptr);
    TCVBitmap& picture = *vect->GetCVBitmap();
    picture.Allocate(64, 48, cv24RGB);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            uint8_t* p = picture.GetScanLine(y) + 3 * x;
            p[0] = static_cast<uint8_t>(Colour.b + x);
            p[1] = Colour.g;
            p[2] = static_cast<uint8_t>(Colour.r + y);
        }
    if (Format != cv24RGB)
        picture.ConvertToPixelFormat(Format);
    for (const TRect& r : Objects)
        vect->AddNewObject(cvkBOX, r, 0);
    return vect;
}

TEST(ThumbnailEditing, MorphingSequenceRunsFromSourceToTarget)
{
    const std::vector<TRect> from{{4, 4, 20, 20}, {30, 6, 50, 16}, {10, 30, 40, 44}};
    const std::vector<TRect> to{{8, 2, 24, 22}, {28, 10, 56, 20}, {6, 28, 36, 46}};
    auto source = VectorView({10, 200, 30}, from);
    auto target = VectorView({200, 40, 90}, to);
    auto view = MakeThumbnailView();
    view->AppendImage();
    view->CreateMorphingSequence(source.get(), target.get(), 4);
    ASSERT_EQ(view->GetImageCount(), 1 + 4 + 2);
    TCVBitmap first, last, middle;
    view->CopyToCVBitmap(1, &first);
    view->CopyToCVBitmap(6, &last);
    view->CopyToCVBitmap(3, &middle);
    EXPECT_TRUE(qm::test::SamePixels(first, *source->GetCVBitmap())) << "the sequence starts with the source";
    EXPECT_TRUE(qm::test::SamePixels(last, *target->GetCVBitmap())) << "and ends with the target";
    EXPECT_FALSE(qm::test::SamePixels(middle, first));
    EXPECT_FALSE(qm::test::SamePixels(middle, last));

    auto fewer = VectorView({200, 40, 90}, {to[0], to[1]});
    auto grey = VectorView({200, 40, 90}, to, cv8g);
    auto none = VectorView({200, 40, 90}, {});
    view->CreateMorphingSequence(source.get(), fewer.get(), 4);
    view->CreateMorphingSequence(source.get(), grey.get(), 4);
    view->CreateMorphingSequence(none.get(), none.get(), 4);
    EXPECT_EQ(view->GetImageCount(), 7) << "unequal object counts, a non-24-bit picture or no objects add nothing";
}

// Whether Picture is frame Frame of File as the single loader reads it.
bool IsFrameReadAlone(TCVBitmap& Picture, const std::string& File, int32_t Frame)
{
    TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    TCVBitmap alone;
    io->SetAttachedCVBitmap(&alone);
    io->Params().SetImageIndex(Frame);
    io->LoadFromFile(File);
    io->SetAttachedCVBitmap(nullptr);
    return qm::test::SamePixels(Picture, alone);
}

// The frames of a file read as they are shown: each as the single loader reads it, in any order. A read goes on
// from what the one before it found (the file's format, its chain or table, the screen of an animation's frame
// before), so the frames are read forwards, then backwards, then one after a jump.
TEST(ThumbnailEditing, LoadFromFileOnDemandNamesOneImagePerFrame)
{
    const struct
    {
        const char* File;
        int32_t Frames;
    } kFiles[] = {
        {"/tiff/pages3-strips.tif", 3}, {"/gif/disposal.gif", 5}, {"/mio/pages.dcx", 2}, {"/mio/icons.ico", 3}};
    for (const auto& [name, frames] : kFiles) {
        SCOPED_TRACE(name);
        const std::string file = qm::test::TestDataDir() + name;
        auto view = NumberedView(2);
        view->LoadFromFileOnDemand(file);
        ASSERT_EQ(view->GetImageCount(), frames) << "the old images are gone";
        std::vector<int32_t> order;
        for (int32_t i = 0; i < frames; ++i)
            order.push_back(i);
        for (int32_t i = frames - 1; i >= 0; --i)
            order.push_back(i);
        order.insert(order.end(), {0, frames - 1, 1});
        for (int32_t i = 0; i < frames; ++i) {
            EXPECT_EQ(view->GetImageFileName(i), file + "::" + std::to_string(i));
            EXPECT_EQ(view->GetImageWidth(i), 0) << "nothing is read before it is shown";
        }
        for (const int32_t i : order) {
            // Each call reads the frame from the file, also a frame read before.
            ASSERT_TRUE(view->ObtainImageNow(i));
            TCVBitmap frame;
            view->CopyToCVBitmap(i, &frame);
            EXPECT_TRUE(IsFrameReadAlone(frame, file, i)) << "frame " << i;
        }
    }

    qm::test::TScratchFolder folder;
    std::ofstream(folder.Prefix() + "clip.avi") << "RIFF";
    auto view = NumberedView(2);
    view->LoadFromFileOnDemand(folder.Prefix() + "clip.avi");
    EXPECT_EQ(view->GetImageCount(), 0) << "a file that is no video has no frames to add";
}

// A file replaced between two frames shown is read as it is now: what the reads of the old one found is not used,
// even where the new file has the old one's size (the same pages in strips, padded, and in tiles).
TEST(ThumbnailEditing, FramesOnDemandOfAFileReplacedAreReadFromTheNewFile)
{
    qm::test::TScratchFolder folder;
    const std::string file = folder.Prefix() + "pages.tif";
    const std::string data = qm::test::TestDataDir() + "/tiff/";
    std::filesystem::copy_file(data + "pages3-strips.tif", file);
    std::filesystem::resize_file(file, std::filesystem::file_size(data + "pages3-tiles.tif"));
    auto view = NumberedView(2);
    view->LoadFromFileOnDemand(file);
    ASSERT_EQ(view->GetImageCount(), 3);
    ASSERT_TRUE(view->ObtainImageNow(0));
    const auto before = std::filesystem::last_write_time(file);
    std::filesystem::copy_file(data + "pages3-tiles.tif", file, std::filesystem::copy_options::overwrite_existing);
    // The file system's clock may not have moved on since the first write: the change is dated a second on.
    std::filesystem::last_write_time(file, before + std::chrono::seconds(1));
    for (const int32_t i : {1, 2}) {
        ASSERT_TRUE(view->ObtainImageNow(i));
        TCVBitmap frame;
        view->CopyToCVBitmap(i, &frame);
        EXPECT_TRUE(IsFrameReadAlone(frame, file, i)) << "frame " << i;
    }
}

TEST(ThumbnailEditing, FillFromDirectoryTakesReadableFilesNotExcluded)
{
    qm::test::TScratchFolder folder;
    for (const char* name : {"a.bmp", "b.PNG", "c.jpg", "d.txt", "e.tif", ".f.gif"})
        std::ofstream(folder.Prefix() + name) << "x";
    std::filesystem::create_directory(folder.Path() / "g.bmp");
    const std::string dir = folder.Path().string();

    const struct
    {
        int32_t limit;
        bool allowAll;
        const char* exclusions;
        std::vector<std::string> names;
    } cases[] = {
        {-1, false, "JPG,tif", {".f.gif", "a.bmp", "b.PNG"}},
        {-1, true, "jpg,tif", {".f.gif", "a.bmp", "b.PNG", "d.txt"}},
        {2, false, "", {".f.gif", "a.bmp"}},
        {0, false, "", {}},
    };
    for (const auto& c : cases) {
        auto view = MakeThumbnailView();
        view->FillFromDirectory(dir, c.limit, c.allowAll, c.exclusions);
        std::vector<std::string> names;
        for (int32_t i = 0; i < view->GetImageCount(); ++i) {
            const std::string name = view->GetImageFileName(i).substr(dir.size() + 1);
            EXPECT_EQ(view->GetImageFileName(i), dir + "/" + name);
            EXPECT_EQ(Utf16ToUtf8(view->GetImageBottomText(i)->GetCaption()), name);
            EXPECT_EQ(view->GetImageWidth(i), 0) << "nothing is read here";
            names.push_back(name);
        }
        EXPECT_EQ(names, c.names) << c.exclusions << " limit " << c.limit;
    }
}

} // namespace

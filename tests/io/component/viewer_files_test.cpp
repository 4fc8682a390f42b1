// The views' own files through the I/O component: read by an attached view that holds them, without a finish
// step, or flattened by a scratch vector view into the component's picture, with one.
#include "core/base/component_hooks.h"
#include "io/component/corvane_io.h"
#include "io/formats/format_detection.h"
#include "io/io_test_support.h"
#include "support/same_colours.h"
#include "support/test_paths.h"
#include "vector/files/vector_files_test_support.h"
#include "vector/view/corvane_vect.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

constexpr TColor kRedColour = 0x0000FF;

void Solid(TCVBitmap& Picture, int32_t Width, int32_t Height, TRGB Colour)
{
    Picture.Allocate(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            Picture.SetPixels_cv24RGB(x, y, Colour);
}

// A 6 x 5 blue-grey picture with a 2 x 2 layer above it at (3, 2), and a red box whose far corner is (7, 5): the
// objects reach past the picture.
TComponentPtr<TCorvaneVect> SourceView()
{
    auto v = MakeComponent<TCorvaneVect>(nullptr);
    Solid(*v->GetCVBitmap(), 6, 5, TRGB{200, 100, 50});
    v->LayersAdd();
    Solid(*v->GetCVBitmap(), 2, 2, TRGB{9, 8, 7});
    v->GetLayer(1)->PosX = 3;
    v->GetLayer(1)->PosY = 2;
    v->AddNewObject(cvkBOX, TRect{2, 1, 7, 5}, kRedColour);
    return v;
}

// The three kinds written by the views, in a folder of their own.
struct TViewerFiles
{
    TTempFolder Folder;
    std::string Objects = Folder.File("objects.cvv");
    std::string Layers = Folder.File("layers.lyr");
    std::string Both = Folder.File("both.all");
    TCVBitmap MergedLayers; // what the layers flatten to

    TViewerFiles()
    {
        auto v = SourceView();
        v->SaveToFileCVV(Objects);
        v->LayersSaveToFile(Layers, -1);
        v->SaveToFileAll(Both, -1);
        v->LayersMergeAll();
        MergedLayers.Assign(v->GetCVBitmap());
    }
    const std::string& Of(int32_t FileType) const
    {
        return FileType == ioCVV ? Objects : FileType == ioLYR ? Layers : Both;
    }
};

TEST(ViewerFiles, AViewThatHoldsTheFileReadsItWithoutAFinishStep)
{
    TViewerFiles files;
    for (const int32_t type : {ioCVV, ioLYR, ioALL}) {
        SCOPED_TRACE(type);
        // Layers go to any picture view; objects need a vector view.
        auto vect = MakeComponent<TCorvaneVect>(nullptr);
        auto plain = MakeComponent<TCorvaneView>(nullptr);
        TCorvaneView& view = type == ioLYR ? *plain : *vect;
        Solid(*view.GetCVBitmap(), 3, 3, TRGB{1, 1, 1});
        TCorvaneIO& io = *view.GetCorvaneIO();
        TEventLog events(io);
        io.LoadFromFile(files.Of(type));
        EXPECT_FALSE(io.GetAborting());
        EXPECT_EQ(io.Params().FileType, type);
        EXPECT_EQ(events.FinishCount(), 0);
        EXPECT_EQ(view.GetLayersCount(), type == ioCVV ? 1 : 2);
        if (type != ioLYR) {
            EXPECT_EQ(vect->ObjectsCount(), 1);
        }
        if (type == ioCVV) {
            // The picture under the objects becomes their extent, white and transparent.
            TCVBitmap& picture = *view.GetCVBitmap();
            EXPECT_EQ(picture.GetWidth(), 8);
            EXPECT_EQ(picture.GetHeight(), 6);
            EXPECT_EQ(RGBWord(picture.GetPixels(7, 5)), 0xFFFFFFu);
            EXPECT_EQ(picture.GetAlpha(7, 5), 0);
            EXPECT_EQ(picture.GetAlpha(0, 0), 0);
        }
        // The stream form reads into the same view the same way.
        auto again = MakeComponent<TCorvaneVect>(nullptr);
        auto againPlain = MakeComponent<TCorvaneView>(nullptr);
        TCorvaneView& second = type == ioLYR ? *againPlain : *again;
        TCVWideFileStream stream(files.Of(type), fmOpenRead | fmShareDenyWrite);
        TEventLog streamEvents(*second.GetCorvaneIO());
        second.GetCorvaneIO()->LoadFromStreamFormat(&stream, type);
        EXPECT_FALSE(second.GetCorvaneIO()->GetAborting());
        EXPECT_EQ(second.GetLayersCount(), view.GetLayersCount());
        EXPECT_EQ(streamEvents.FinishCount(), 0);
    }
}

// Without a view that holds the file, the picture comes out flattened: layers merged, objects drawn in.
TEST(ViewerFiles, OtherwiseTheFileIsFlattenedIntoThePictureWithOneFinishStep)
{
    TViewerFiles files;
    for (const int32_t type : {ioCVV, ioLYR, ioALL}) {
        for (const bool plainView : {false, true}) {
            SCOPED_TRACE(std::to_string(type) + (plainView ? " into a plain picture view" : " without a view"));
            TCVBitmap bare;
            Solid(bare, 3, 3, TRGB{1, 1, 1});
            auto view = MakeComponent<TCorvaneView>(nullptr);
            auto own = MakeComponent<TCorvaneIO>(nullptr);
            if (!plainView)
                own->SetAttachedCVBitmap(&bare);
            else if (type == ioLYR)
                continue; // a picture view holds layers: the way above
            TCorvaneIO& io = plainView ? *view->GetCorvaneIO() : *own;
            TEventLog events(io);
            io.LoadFromFile(files.Of(type));
            EXPECT_FALSE(io.GetAborting());
            EXPECT_EQ(io.Params().FileType, type);
            EXPECT_EQ(events.FinishCount(), 1);
            TCVBitmap& picture = *io.GetCVBitmap();
            if (type == ioLYR) {
                EXPECT_TRUE(SameColours(picture, files.MergedLayers));
                continue;
            }
            // Objects are drawn onto white (CVV, sized to their extent) or onto the merged layers (ALL): the box's
            // edges change what lay under them, and nothing else.
            EXPECT_EQ(picture.GetWidth(), type == ioCVV ? 8 : 6);
            EXPECT_EQ(picture.GetHeight(), type == ioCVV ? 6 : 5);
            const uint32_t ground = type == ioCVV ? 0xFFFFFFu : RGBWord(files.MergedLayers.GetPixels(0, 0));
            EXPECT_EQ(RGBWord(picture.GetPixels(0, 0)), ground);
            EXPECT_NE(RGBWord(picture.GetPixels(2, 3)), ground);
            EXPECT_NE(RGBWord(picture.GetPixels(4, 1)), ground);
            if (plainView) {
                EXPECT_EQ(view->GetLayersCount(), 1);
            }
        }
    }
}

TEST(ViewerFiles, AStreamWithoutAViewThatHoldsItIsNotRead)
{
    TViewerFiles files;
    for (const int32_t type : {ioCVV, ioLYR, ioALL}) {
        SCOPED_TRACE(type);
        TCVBitmap bare;
        Solid(bare, 3, 3, TRGB{1, 1, 1});
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetAttachedCVBitmap(&bare);
        TEventLog events(*io);
        TCVWideFileStream stream(files.Of(type), fmOpenRead | fmShareDenyWrite);
        // Found by its content and named outright: each load alone is refused.
        const std::function<void()> loads[] = {[&] { io->LoadFromStream(&stream); },
                                               [&] { io->LoadFromStreamFormat(&stream, type); }};
        for (const std::function<void()>& load : loads) {
            load();
            EXPECT_TRUE(io->GetAborting());
            EXPECT_EQ(stream.GetPosition(), 0);
            EXPECT_EQ(io->Params().FileType, type);
            EXPECT_EQ(bare.GetWidth(), 3);
        }
        EXPECT_EQ(events.FinishCount(), 0);
    }
    // Nor into a picture view, which holds no objects.
    auto view = MakeComponent<TCorvaneView>(nullptr);
    TCVWideFileStream stream(files.Objects, fmOpenRead | fmShareDenyWrite);
    view->GetCorvaneIO()->LoadViewerStream(&stream, ioCVV);
    EXPECT_TRUE(view->GetCorvaneIO()->GetAborting());
    EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(ViewerFiles, AnotherTypeLoadsNothingButIsNoted)
{
    TViewerFiles files;
    TCVBitmap bare;
    Solid(bare, 3, 3, TRGB{1, 1, 1});
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&bare);
    TEventLog events(*io);
    io->LoadViewerFile(files.Objects, ioPNG);
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(io->Params().FileType, ioPNG);
    EXPECT_EQ(bare.GetWidth(), 3);
    EXPECT_EQ(events.FinishCount(), 0);
}

// A load refused over a bare 3 x 3 picture: the abort flag, one finish step, the picture as it was.
void ExpectRefusedOverABarePicture(const std::string& Name, int32_t Type)
{
    TCVBitmap bare;
    Solid(bare, 3, 3, TRGB{1, 1, 1});
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&bare);
    TEventLog events(*io);
    io->LoadViewerFile(Name, Type);
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(events.FinishCount(), 1);
    EXPECT_EQ(bare.GetWidth(), 3);
    EXPECT_EQ(RGBWord(bare.GetPixels(1, 1)), 0x010101u);
}

// The vector files reach the I/O component only through the hook table. Without them, files of objects are not
// recognised, and a file no attached view holds is refused cleanly, the picture as it was; layers files, whose
// stored form the library knows, are still recognised.
TEST(ViewerFiles, WithoutTheVectorFilesNoFileIsFoundOrFlattened)
{
    TViewerFiles files;
    const TComponentHooks saved = ComponentHooks();
    ChangeComponentHooks([](TComponentHooks& Hooks) {
        Hooks.ViewerFileTest = nullptr;
        Hooks.ViewerFileRead = nullptr;
    });
    for (const int32_t type : {ioCVV, ioLYR, ioALL}) {
        SCOPED_TRACE(type);
        TCVWideFileStream stream(files.Of(type), fmOpenRead | fmShareDenyWrite);
        EXPECT_EQ(FindStreamFormat(&stream), type == ioLYR ? ioLYR : ioUnknown);
        EXPECT_EQ(stream.GetPosition(), 0);
        ExpectRefusedOverABarePicture(files.Of(type), type);
    }
    SetComponentHooks(saved);
}

// A cut or damaged file leaves the picture, or the view's layers and objects, as they were.
TEST(ViewerFiles, DamagedFilesFailThroughTheAbortFlag)
{
    TViewerFiles files;
    for (const int32_t type : {ioCVV, ioLYR, ioALL}) {
        const std::vector<uint8_t> whole = TTempFolder::Read(files.Of(type));
        std::vector<std::vector<uint8_t>> damaged;
        for (const size_t cut : {size_t{3}, whole.size() / 2, whole.size() - 1})
            damaged.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        damaged.push_back(whole);
        damaged.back()[0] ^= 0x5A;
        for (size_t i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(std::to_string(type) + " damage " + std::to_string(i));
            const std::string name = files.Folder.Write("damaged" + std::to_string(i), damaged[i]);

            ExpectRefusedOverABarePicture(name, type);

            auto vect = MakeComponent<TCorvaneVect>(nullptr);
            Solid(*vect->GetCVBitmap(), 3, 3, TRGB{1, 1, 1});
            vect->AddNewObject(cvkLINE, TRect{0, 0, 2, 2}, kRedColour);
            TEventLog viewEvents(*vect->GetCorvaneIO());
            vect->GetCorvaneIO()->LoadViewerFile(name, type);
            EXPECT_TRUE(vect->GetCorvaneIO()->GetAborting());
            EXPECT_EQ(viewEvents.FinishCount(), 0);
            EXPECT_EQ(vect->ObjectsCount(), 1);
            EXPECT_EQ(vect->GetLayersCount(), 1);
            EXPECT_EQ(vect->GetCVBitmap()->GetWidth(), 3);
        }
    }
}

// A version-1 CVV stream holding one line from (0, 0) to (X, Y), written field by field from the record layout:
// about seventy bytes.
std::vector<uint8_t> OneLineFile(int32_t X, int32_t Y)
{
    TOldRecord line('1');
    line.Common(cvkLINE, TRect{0, 0, X, Y});
    for (const uint8_t shape : {uint8_t{cvsNONE}, uint8_t{cvsNONE}})
        line.W.WriteU8(shape);
    line.W.WriteI32(8); // arrow width and height
    line.W.WriteI32(8);
    return OldStream('1', {}, {line.W.Take()});
}

// A picture sized by a small file's objects or layers is weighed like a decoded one: far beyond what the file's
// bytes stand for, the load is refused through the abort flag before anything is allocated, and the picture,
// or the view's picture, stays as it was.
TEST(ViewerFiles, AGroundFarBeyondWhatTheFileHoldsIsRefused)
{
    TTempFolder folder;
    std::vector<std::pair<int32_t, std::string>> files;
    // An 8001 x 8001 ground; 2^31 - 1 by 11, which no picture limit allows; a line ending at the largest
    // coordinate, whose extent past its last pixel does not fit in 32 bits.
    for (const auto& [x, y] : {std::pair{8000, 8000}, std::pair{INT_MAX - 1, 10}, std::pair{INT_MAX, 10}})
        files.emplace_back(ioCVV, folder.Write("line" + std::to_string(x) + ".cvv", OneLineFile(x, y)));
    {
        // A 4 x 4 layer placed at (8000, 8000) over a 4 x 4 picture: the merge would be 8004 x 8004.
        auto v = MakeComponent<TCorvaneView>(nullptr);
        Solid(*v->GetCVBitmap(), 4, 4, TRGB{1, 2, 3});
        v->LayersAdd();
        Solid(*v->GetCVBitmap(), 4, 4, TRGB{4, 5, 6});
        v->GetLayer(1)->PosX = v->GetLayer(1)->PosY = 8000;
        files.emplace_back(ioLYR, folder.File("far.lyr"));
        v->LayersSaveToFile(files.back().second, -1);
    }
    for (const auto& [type, name] : files) {
        SCOPED_TRACE(name);
        ExpectRefusedOverABarePicture(name, type);
        if (type != ioCVV)
            continue;
        // A vector view keeps the objects, over its picture as it was.
        auto vect = MakeComponent<TCorvaneVect>(nullptr);
        Solid(*vect->GetCVBitmap(), 3, 3, TRGB{1, 1, 1});
        vect->GetCorvaneIO()->LoadViewerFile(name, type);
        EXPECT_TRUE(vect->GetCorvaneIO()->GetAborting());
        EXPECT_EQ(vect->GetCVBitmap()->GetWidth(), 3);
        EXPECT_EQ(vect->ObjectsCount(), 1);
    }
    // A small line from the same layout still loads, onto a white ground of its extent.
    TCVBitmap bare;
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&bare);
    io->LoadViewerFile(folder.Write("small.cvv", OneLineFile(40, 30)), ioCVV);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(bare.GetWidth(), 41);
    EXPECT_EQ(bare.GetHeight(), 31);
}

// A hand-made layers file of tests/data/viewer_files (see its MAKE.txt): a 10 x 10 picture and a 4 x 4 layer.
std::string PlacedLayers(const char* Name)
{
    return TestDataDir() + "/viewer_files/" + Name;
}

struct TPlace
{
    int32_t X, Y;
};

// Every way layers are drawn into one picture, each from a view holding the near file's layers with the upper
// layer moved to Place (as a script may move it). True when the way made the picture; on a refusal it must leave
// the layers as they were and write nothing of the picture.
struct TMergeWay
{
    const char* What;
    std::function<bool(TCorvaneView& View, TTempFolder& Folder)> Merge;
};

const TMergeWay kMergeWays[] = {
    {"LayersMergeAll", [](TCorvaneView& View, TTempFolder&) { return View.LayersMergeAll(); }},
    {"LayersMerge", [](TCorvaneView& View, TTempFolder&) { return View.LayersMerge(1, 0, true); }},
    {"LayersMergeTo",
     [](TCorvaneView& View, TTempFolder&) {
         TCVBitmap merged;
         const bool made = View.LayersMergeTo(0, 1, merged);
         EXPECT_EQ(merged.IsEmpty(), !made);
         return made;
     }},
    {"LayersDrawTo",
     [](TCorvaneView& View, TTempFolder&) {
         TCVBitmap drawn;
         const bool made = View.LayersDrawTo(drawn);
         EXPECT_EQ(drawn.IsEmpty(), !made);
         return made;
     }},
    {"a PSD save",
     [](TCorvaneView& View, TTempFolder& Folder) {
         const std::string name = Folder.File("merged.psd");
         View.GetCorvaneIO()->SaveToFile(name);
         const bool aborted = View.GetCorvaneIO()->GetAborting();
         EXPECT_TRUE(!aborted || !std::filesystem::exists(name)) << "a refused save leaves no file";
         return !aborted;
     }},
};

// A layer's place sizes the merged picture, so it is weighed like a decoded picture before anything is allocated:
// in the merge itself, whichever way it is reached, and when the file is read for a place no picture reaches.
TEST(ViewerFiles, AMergeOfFarPlacedLayersIsRefusedBeforeAnythingIsAllocated)
{
    // The near file loads and merges every way.
    for (const TPlace place : {TPlace{3, 2}, TPlace{8000, 8000}, TPlace{2147483000, 0}, TPlace{-2147483000, 5}})
        for (const TMergeWay& way : kMergeWays) {
            SCOPED_TRACE(std::string(way.What) + " at " + std::to_string(place.X) + ", " + std::to_string(place.Y));
            TTempFolder folder;
            auto view = MakeComponent<TCorvaneView>(nullptr);
            ASSERT_TRUE(view->LayersLoadFromFile(PlacedLayers("near-layer.lyr")));
            view->GetLayer(1)->PosX = place.X;
            view->GetLayer(1)->PosY = place.Y;
            const bool near = place.X == 3;
            EXPECT_EQ(way.Merge(*view, folder), near);
            if (!near) {
                EXPECT_EQ(view->GetLayersCount(), 2);
                EXPECT_EQ(view->GetLayer(0)->Bitmap->GetWidth(), 10);
                EXPECT_EQ(view->GetLayer(1)->PosX, place.X);
            }
        }

    // Read through the view: a place beyond every picture is refused with the file, the layers left as they were; a
    // far but reachable one loads, and its merge is refused.
    {
        auto view = MakeComponent<TCorvaneView>(nullptr);
        Solid(*view->GetCVBitmap(), 3, 3, TRGB{1, 1, 1});
        EXPECT_FALSE(view->LayersLoadFromFile(PlacedLayers("far-layer.lyr")));
        EXPECT_EQ(view->GetLayersCount(), 1);
        EXPECT_EQ(view->GetCVBitmap()->GetWidth(), 3);
        ASSERT_TRUE(view->LayersLoadFromFile(PlacedLayers("distant-layer.lyr")));
        EXPECT_EQ(view->GetLayer(1)->PosX, 8000);
        EXPECT_FALSE(view->LayersMergeAll());
        EXPECT_EQ(view->GetLayersCount(), 2);
        ASSERT_TRUE(view->LayersLoadFromFile(PlacedLayers("near-layer.lyr")));
        EXPECT_TRUE(view->LayersMergeAll());
        EXPECT_EQ(view->GetLayersCount(), 1);
        EXPECT_EQ(view->GetCVBitmap()->GetWidth(), 10);
        EXPECT_EQ(RGBWord(view->GetCVBitmap()->GetPixels(4, 3)), 0x282828u) << "the layer drawn at its place";
    }
    // Through the generic loader, with and without a view that holds layers: both far files fail with the abort flag.
    for (const char* name : {"far-layer.lyr", "distant-layer.lyr"}) {
        SCOPED_TRACE(name);
        ExpectRefusedOverABarePicture(PlacedLayers(name), ioLYR);
        TCVBitmap bare;
        Solid(bare, 3, 3, TRGB{1, 1, 1});
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetAttachedCVBitmap(&bare);
        io->LoadFromFile(PlacedLayers(name));
        EXPECT_TRUE(io->GetAborting());
        EXPECT_EQ(bare.GetWidth(), 3);
    }
    auto view = MakeComponent<TCorvaneView>(nullptr);
    Solid(*view->GetCVBitmap(), 3, 3, TRGB{1, 1, 1});
    view->GetCorvaneIO()->LoadFromFile(PlacedLayers("far-layer.lyr"));
    EXPECT_TRUE(view->GetCorvaneIO()->GetAborting());
    EXPECT_EQ(view->GetLayersCount(), 1);
}

// A layer's size as shown is weighed where the file is read, like its place: a 4 x 4 picture shown at 8000 x 8000
// is refused with the file, the view's layers left as they were; one shown a little larger loads, and fixing its
// size makes it that large.
TEST(ViewerFiles, ALayerShownLargerThanItsFileCanMakeIsRefusedWithTheFile)
{
    auto view = MakeComponent<TCorvaneView>(nullptr);
    Solid(*view->GetCVBitmap(), 3, 3, TRGB{1, 1, 1});
    EXPECT_FALSE(view->LayersLoadFromFile(PlacedLayers("shown-huge.lyr")));
    EXPECT_EQ(view->GetLayersCount(), 1);
    EXPECT_EQ(view->GetCVBitmap()->GetWidth(), 3);
    view->GetCorvaneIO()->LoadFromFile(PlacedLayers("shown-huge.lyr"));
    EXPECT_TRUE(view->GetCorvaneIO()->GetAborting());
    EXPECT_EQ(view->GetLayersCount(), 1);
    ExpectRefusedOverABarePicture(PlacedLayers("shown-huge.lyr"), ioLYR);

    ASSERT_TRUE(view->LayersLoadFromFile(PlacedLayers("shown-larger.lyr")));
    ASSERT_EQ(view->GetLayersCount(), 2);
    view->LayersFixSizes(1);
    EXPECT_EQ(view->GetLayer(1)->Bitmap->GetWidth(), 40);
    EXPECT_EQ(view->GetLayer(1)->Bitmap->GetHeight(), 20);
}

} // namespace
} // namespace qm::test

// WIA acquisition from a camera (the tests' own device): taking a picture and waiting for the camera to store it,
// thumbnails, deleting, the device events, the item tree in a tree view, and the raw page written to a file.
#include "core/bitmap/bitmap.h"
#include "io/acquire/wia.h"
#include "io/acquire/wia_fake_camera.h"
#include "platform/base/tick_count.h"
#include "platform/ui/controls/tree_nodes.h"
#include "platform/ui/windows/messages.h"
#include "support/scratch_folder.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/resource.h>

namespace {

using qm::test::TFakeCamera;

// A clock that moves on by Step milliseconds each time it is read, so that timed waits end at once.
class TSteppingClock
{
public:
    explicit TSteppingClock(uint32_t Step) : FStep(Step)
    {
        qm::SetTickCountSource([this] { return Now += FStep; });
    }
    ~TSteppingClock() { qm::SetTickCountSource({}); }
    TSteppingClock(const TSteppingClock&) = delete;
    TSteppingClock& operator=(const TSteppingClock&) = delete;

    uint32_t Now = 0;

private:
    uint32_t FStep;
};

// Connects to the camera, listed after SANE's devices.
bool ConnectToCamera(TCVWia& Wia)
{
    for (int32_t i = 0; const TCVWiaDeviceInfo* info = Wia.GetDevicesInfo(i); ++i)
        if (info->DeviceID == TFakeCamera::kDeviceID)
            return info->DeviceKind == 1 && Wia.ConnectTo(i);
    return false;
}

// Hands out the device events queued now.
void HandOutEvents()
{
    qm::wia::WaitForDeviceEvents(0, [] { return false; });
}

// Which of the camera's pictures the bitmap is: they differ in width, and picture n is red n * 10.
int32_t PictureNumber(TCVBitmap& Bitmap)
{
    EXPECT_EQ(Bitmap.GetHeight(), 2);
    if (Bitmap.GetWidth() <= 0 || Bitmap.GetPixelFormat() != cv24RGB)
        return 0;
    EXPECT_EQ(Bitmap.GetScanLine(1)[2], Bitmap.GetWidth() * 10);
    return Bitmap.GetWidth();
}

struct TTakePictureCase
{
    const char* Label;
    bool TakePictureFirst;
    int32_t StoredOnSynchronize;
    int32_t Synchronizes;
    TCVWiaEvent Event;
    int32_t Transferred; // the picture that arrives
};

TEST(WiaCameraTest, TakePictureWaitsForTheCameraToStoreIt)
{
    const TTakePictureCase cases[] = {
        // Told at once that the item was created: one synchronize, then the new (last) picture.
        {"stored at once", true, 0, 1, cveItemCreated, 3},
        {"stored on the third synchronize", true, 3, 3, cveTreeUpdated, 3},
        // Never told: 50 tries 100 ms apart, then the last picture the camera lists.
        {"never stored", true, -1, 50, cveNone, 2},
        // A camera is connected without taking pictures: its first picture comes.
        {"no picture taken", false, 0, 0, cveNone, 1},
    };
    for (const TTakePictureCase& c : cases) {
        SCOPED_TRACE(c.Label);
        TFakeCamera camera(2);
        camera.StoredOnSynchronize = c.StoredOnSynchronize;
        // Fine steps, so that 50 waits of 100 ms take the clock past 5 s while waits of nothing would not.
        TSteppingClock clock(10);
        TCVWia wia(nullptr);
        ASSERT_TRUE(ConnectToCamera(wia));
        EXPECT_FALSE(wia.TakePictureFirst);
        wia.TakePictureFirst = c.TakePictureFirst;
        int fired = 0;
        wia.OnItemsTreeUpdated = [&](TObject* Sender) {
            EXPECT_EQ(Sender, &wia);
            ++fired;
        };
        TCVBitmap target;
        wia.TargetBitmap = &target;
        ASSERT_TRUE(wia.Transfer(nullptr, false));
        EXPECT_EQ(camera.TakePictureCalls, c.TakePictureFirst ? 1 : 0);
        EXPECT_EQ(camera.SynchronizeCalls, c.Synchronizes);
        EXPECT_EQ(wia.RecentEvent, c.Event);
        EXPECT_EQ(fired, c.Event == cveNone ? 0 : 1);
        EXPECT_EQ(PictureNumber(target), c.Transferred);
        if (c.Synchronizes == 50) {
            EXPECT_GE(clock.Now, 50U * 100U);
        }
    }
}

TEST(WiaCameraTest, TheTakenItemIsTransferredAndRemoved)
{
    TFakeCamera camera(2);
    // The command hands the new picture back, though the camera does not list it yet.
    camera.ReturnsTakenItem = true;
    camera.StoredOnSynchronize = -1;
    TSteppingClock clock(100);
    TCVWia wia(nullptr);
    ASSERT_TRUE(ConnectToCamera(wia));
    wia.TakePictureFirst = true;
    wia.RemoveTakenPicture = true;
    TCVBitmap target;
    wia.TargetBitmap = &target;
    ASSERT_TRUE(wia.Transfer(nullptr, false));
    EXPECT_EQ(PictureNumber(target), 3);
    ASSERT_EQ(camera.Pictures.size(), 3U);
    EXPECT_TRUE(camera.Pictures[2].Deleted);
    EXPECT_FALSE(camera.Pictures[0].Deleted || camera.Pictures[1].Deleted);
    HandOutEvents();
    EXPECT_EQ(wia.RecentEvent, cveItemDeleted);

    // A delete's event, still queued when the next picture is taken, is not news of that picture: the camera is
    // asked again until it stores it, and each new picture is transferred and removed in its turn.
    camera.ReturnsTakenItem = false;
    camera.StoredOnSynchronize = 3;
    const int32_t before = camera.SynchronizeCalls;
    for (int32_t number : {4, 5}) {
        ASSERT_TRUE(wia.Transfer(nullptr, false));
        EXPECT_EQ(PictureNumber(target), number);
        ASSERT_EQ(camera.Pictures.size(), static_cast<size_t>(number));
        EXPECT_TRUE(camera.Pictures.back().Deleted);
    }
    EXPECT_EQ(camera.SynchronizeCalls - before, 6);
    EXPECT_FALSE(camera.Pictures[0].Deleted || camera.Pictures[1].Deleted);

    // Without taking pictures nothing is removed, even when asked to.
    wia.TakePictureFirst = false;
    ASSERT_TRUE(wia.Transfer(nullptr, false));
    EXPECT_FALSE(camera.Pictures[0].Deleted);
}

// Only the picture just taken is removed, and only once it arrived whole: a camera that never told of the new
// picture sends an older one, which stays, and a transfer stopped half-way leaves the new picture on the camera.
TEST(WiaCameraTest, OnlyAPictureTakenAndReceivedIsRemoved)
{
    TFakeCamera camera(2);
    TSteppingClock clock(100);
    TCVWia wia(nullptr);
    ASSERT_TRUE(ConnectToCamera(wia));
    wia.TakePictureFirst = true;
    wia.RemoveTakenPicture = true;
    TCVBitmap target;
    wia.TargetBitmap = &target;

    camera.StoredOnSynchronize = -1;
    ASSERT_TRUE(wia.Transfer(nullptr, false));
    EXPECT_EQ(PictureNumber(target), 2);
    for (const TFakeCamera::TPicture& picture : camera.Pictures)
        EXPECT_FALSE(picture.Deleted) << picture.Name;

    camera.ReturnsTakenItem = true;
    wia.ProgressHandler = [](int32_t) { return false; };
    EXPECT_FALSE(wia.Transfer(nullptr, false));
    ASSERT_EQ(camera.Pictures.size(), 4U);
    EXPECT_FALSE(camera.Pictures[3].Deleted);
}

TEST(WiaCameraTest, Thumbnails)
{
    TFakeCamera camera(1);
    TFakeCamera::TPicture& picture = camera.Pictures[0];
    // 5 pixels: 15 bytes a row, padded to 16; the first row of the array is the picture's bottom row.
    picture.ThumbWidth = 5;
    picture.ThumbHeight = 2;
    for (int i = 0; i < 32; ++i)
        picture.Thumbnail.push_back(static_cast<uint8_t>(i + 1));
    TCVWia wia(nullptr);
    ASSERT_TRUE(ConnectToCamera(wia));
    TCVBitmap thumbnail;
    ASSERT_TRUE(wia.GetItemThumbnail(nullptr, thumbnail));
    ASSERT_EQ(thumbnail.GetWidth(), 5);
    ASSERT_EQ(thumbnail.GetHeight(), 2);
    ASSERT_EQ(thumbnail.GetPixelFormat(), cv24RGB);
    const std::vector<uint8_t> bottom(thumbnail.GetScanLine(1), thumbnail.GetScanLine(1) + 15);
    const std::vector<uint8_t> top(thumbnail.GetScanLine(0), thumbnail.GetScanLine(0) + 15);
    EXPECT_EQ(bottom, std::vector<uint8_t>(picture.Thumbnail.begin(), picture.Thumbnail.begin() + 15));
    EXPECT_EQ(top, std::vector<uint8_t>(picture.Thumbnail.begin() + 16, picture.Thumbnail.begin() + 31));

    // An array one byte short of its rows, or no size: refused, and the bitmap stays as it was.
    const auto refused = [&](const char* Label) {
        SCOPED_TRACE(Label);
        TCVBitmap kept(3, 1, cv24RGB);
        kept.GetScanLine(0)[0] = 0x77;
        EXPECT_FALSE(wia.GetItemThumbnail(nullptr, kept));
        EXPECT_EQ(kept.GetWidth(), 3);
        EXPECT_EQ(kept.GetHeight(), 1);
        EXPECT_EQ(kept.GetScanLine(0)[0], 0x77);
    };
    picture.Thumbnail.resize(31);
    refused("short array");
    picture.Thumbnail.resize(32);
    picture.ThumbHeight = 0;
    refused("no height");
}

TEST(WiaCameraTest, TreeViewShowsTheItemsNotDeleted)
{
    TFakeCamera camera(3);
    TCVWia wia(nullptr);
    ASSERT_TRUE(ConnectToCamera(wia));
    TCVWiaItem* root = wia.GetRoot();
    ASSERT_EQ(root->SubItems.size(), 3U);
    // Deleted on the device, the item stays in the tree held here until it is read again; the view leaves it out.
    wia.DeleteItem(*root->SubItems[1]);
    EXPECT_TRUE(wia.IsItemDeleted(*root->SubItems[1]));
    EXPECT_FALSE(wia.IsItemDeleted(*root->SubItems[0]));

    QTreeWidget widget;
    TTreeNodes nodes(widget);
    nodes.Add(nullptr, "Already there");
    // Each type word brings its own leading space, after the opening " ( ".
    wia.FillTreeView(nodes, true);
    ASSERT_EQ(nodes.GetCount(), 4);
    const TTreeNode* rootNode = nodes.GetItem(1);
    EXPECT_EQ(rootNode->GetText(), "Camera (  Folder Root Device )");
    EXPECT_EQ(rootNode->GetData(), root);
    EXPECT_EQ(rootNode->GetLevel(), 0);
    ASSERT_EQ(rootNode->GetCount(), 2);
    EXPECT_EQ(nodes.GetItem(2)->GetText(), "Picture 1 (  Image File )");
    EXPECT_EQ(nodes.GetItem(2)->GetData(), root->SubItems[0].get());
    EXPECT_EQ(nodes.GetItem(2)->GetParent(), rootNode);
    EXPECT_EQ(nodes.GetItem(3)->GetData(), root->SubItems[2].get());
    // The widget shows the same tree.
    ASSERT_EQ(widget.topLevelItemCount(), 2);
    ASSERT_EQ(widget.topLevelItem(1)->childCount(), 2);
    EXPECT_EQ(widget.topLevelItem(1)->child(1)->text(0).toStdString(), "Picture 3 (  Image File )");

    nodes.Clear();
    EXPECT_EQ(widget.topLevelItemCount(), 0);
    wia.FillTreeView(nodes, false);
    ASSERT_EQ(nodes.GetCount(), 3);
    EXPECT_EQ(nodes.GetFirstNode()->GetText(), "Camera");
    EXPECT_EQ(nodes.GetItem(2)->GetText(), "Picture 3");
}

TEST(WiaCameraTest, TreeViewFollowsTheItemsWhenTheyAreReadAgain)
{
    TFakeCamera camera(2);
    TCVWia wia(nullptr);
    ASSERT_TRUE(ConnectToCamera(wia));
    QTreeWidget widget;
    TTreeNodes nodes(widget);
    nodes.Add(nullptr, "Already there");
    wia.FillTreeView(nodes, false);
    ASSERT_EQ(nodes.GetCount(), 4);

    // Reading the tree again frees the items the nodes showed: the nodes now show the new ones.
    TFakeCamera::TPicture third;
    third.Name = "Picture 3";
    third.Width = 3;
    camera.Pictures.push_back(third);
    wia.UpdateItems();
    TCVWiaItem* root = wia.GetRoot();
    ASSERT_EQ(root->SubItems.size(), 3U);
    ASSERT_EQ(nodes.GetCount(), 5);
    EXPECT_EQ(nodes.GetFirstNode()->GetText(), "Already there");
    const TTreeNode* rootNode = nodes.GetItem(1);
    EXPECT_EQ(rootNode->GetData(), root);
    ASSERT_EQ(rootNode->GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(rootNode->GetItem(i)->GetData(), root->SubItems[static_cast<size_t>(i)].get()) << i;
    EXPECT_EQ(rootNode->GetItem(2)->GetText(), "Picture 3");
    ASSERT_EQ(widget.topLevelItemCount(), 2);
    EXPECT_EQ(widget.topLevelItem(1)->childCount(), 3);

    // Nodes filled once and cleared by their owner are left alone; nodes gone are never touched.
    nodes.Clear();
    wia.UpdateItems();
    EXPECT_EQ(nodes.GetCount(), 0);
    {
        TTreeNodes shortLived(widget);
        wia.FillTreeView(shortLived, false);
    }
    wia.UpdateItems();
    EXPECT_EQ(wia.GetRoot()->SubItems.size(), 3U);
}

TEST(WiaCameraTest, EventsArriveOnTheUserInterfaceThread)
{
    TCVWia wia(nullptr);
    int fired = 0;
    wia.OnItemsTreeUpdated = [&](TObject*) {
        EXPECT_TRUE(qm::IsUserInterfaceThread());
        ++fired;
    };
    std::thread device([] {
        qm::wia::PostDeviceEvent(qm::wia::EventTreeUpdated(), TFakeCamera::kDeviceID);
        // Not an event the object registered for.
        qm::wia::PostDeviceEvent(qm::wia::CommandSynchronize(), TFakeCamera::kDeviceID);
    });
    device.join();
    EXPECT_EQ(fired, 0) << "heard only when the queue is taken";
    HandOutEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(wia.RecentEvent, cveTreeUpdated);

    // An object freed before its event is handed out hears nothing; the others still do.
    int goneFired = 0;
    auto gone = std::make_unique<TCVWia>(nullptr);
    gone->OnItemsTreeUpdated = [&](TObject*) { ++goneFired; };
    qm::wia::PostDeviceEvent(qm::wia::EventItemCreated(), TFakeCamera::kDeviceID);
    gone.reset();
    HandOutEvents();
    EXPECT_EQ(goneFired, 0);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(wia.RecentEvent, cveItemCreated);

    // A hearer that frees another hearer of the same event while it is handed out: the freed one is not called.
    auto freer = std::make_unique<TCVWia>(nullptr);
    auto freed = std::make_unique<TCVWia>(nullptr);
    freer->OnItemsTreeUpdated = [&](TObject*) { freed.reset(); };
    freed->OnItemsTreeUpdated = [&](TObject*) { ++goneFired; };
    qm::wia::PostDeviceEvent(qm::wia::EventItemDeleted(), TFakeCamera::kDeviceID);
    HandOutEvents();
    EXPECT_EQ(freed, nullptr);
    EXPECT_EQ(goneFired, 0);
    EXPECT_EQ(fired, 3);
}

TEST(WiaCameraTest, TransferBufferFileHoldsTheLastPagesBytes)
{
    TFakeCamera camera(2);
    const qm::test::TScratchFolder folder;
    const std::string fileName = folder.Prefix() + "page.bmp";
    // Longer than the page: the page replaces it whole.
    std::ofstream(fileName, std::ios::binary) << std::string(4096, 'x');
    TCVWia wia(nullptr);
    ASSERT_TRUE(ConnectToCamera(wia));
    wia.TransferBufferFileName = fileName;
    TCVBitmap target;
    wia.TargetBitmap = &target;
    ASSERT_TRUE(wia.Transfer(wia.GetRoot()->SubItems[1].get(), false));
    const auto written = [&] {
        std::ifstream file(fileName, std::ios::binary);
        return std::vector<uint8_t>{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    };
    EXPECT_EQ(written(), camera.Pictures[1].File());

    // A page in a format no reader takes is kept too, though it does not decode.
    qm::wia::TDataCallbackHeader header;
    header.Format = qm::wia::IdentifierFromText("{00000000-0000-0000-0000-000000000001}");
    const std::vector<uint8_t> unknown = {1, 2, 3};
    EXPECT_FALSE(wia.GetPage(header, unknown.data(), 3));
    EXPECT_EQ(written(), unknown);
    EXPECT_EQ(PictureNumber(target), 2) << "the target keeps the last picture";

    // A page whose copy cannot be written whole (files are held to 2 bytes here) leaves the file as it was, and
    // is still taken.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit held{2, limit.rlim_max};
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending us
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &held), 0);
    const bool taken = wia.Transfer(wia.GetRoot()->SubItems[0].get(), false);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_TRUE(taken);
    EXPECT_EQ(PictureNumber(target), 1);
    EXPECT_EQ(written(), unknown);
}

} // namespace

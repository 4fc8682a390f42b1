// WIA acquisition against SANE's test backend: devices, the item tree, properties with their valid values, and
// transfers whose pages equal scanimage's.
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "io/acquire/wia.h"
#include "io/component/corvane_io.h"
#include "io/scanned_page_compare.h"
#include "platform/services/wia/wia_dialogs.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/modal.h"
#include "support/sane_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qm::test::ExpectEqualsNetpbm;
using qm::test::TSaneSetting;

// Every test starts SANE afresh: the test backend keeps option values only while SANE runs. Options WIA has no
// property for (hand-scanner, three-pass, a failing read) are set through the scanner core before connecting,
// and the backend keeps them for the WIA device.
class WiaTest : public ::testing::Test
{
protected:
    // Runs before each test body, so the backend is held loaded before a test opens or lists a
    // scanner.
    void SetUp() override { qm::test::KeepTestBackendLoaded(); }
    // Shutting SANE down drops the option values a test has set. Without it a preset or a
    // resolution would carry over into the next test.
    void TearDown() override { qm::scanner::ShutdownScanners(); }

    // Opens the first test device through the scanner core and sets its options there. The scanner
    // is a local, so it is gone again before the caller creates its TCVWia. A failed ASSERT leaves
    // only this helper: the calling test goes on and fails at its own checks.
    static void PresetTestDevice(const std::vector<TSaneSetting>& Settings)
    {
        auto scanner = qm::scanner::TScanner::Open("test:0");
        ASSERT_NE(scanner, nullptr);
        qm::test::ApplySaneSettings(*scanner, Settings);
    }
};

TEST_F(WiaTest, DevicesAndTheItemTree)
{
    TCVWia wia(nullptr);
    // Counting the devices connects to the first.
    EXPECT_EQ(wia.GetDevicesInfoCount(), 2);
    ASSERT_NE(wia.GetRoot(), nullptr);
    // The scanner core's own list is the reference: the WIA list must hold the same devices in the
    // same order.
    const std::vector<qm::scanner::TScannerDeviceInfo> sane = qm::scanner::ListScanners();
    ASSERT_EQ(sane.size(), 2U);
    for (int32_t i = 0; i < 2; ++i) {
        const TCVWiaDeviceInfo* info = wia.GetDevicesInfo(i);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->DeviceID, sane[static_cast<size_t>(i)].Name);
        EXPECT_EQ(info->DeviceName, sane[static_cast<size_t>(i)].Vendor + " " + sane[static_cast<size_t>(i)].Model);
        EXPECT_EQ(info->VendorDescription, sane[static_cast<size_t>(i)].Vendor);
        EXPECT_EQ(info->ServerName, "local");
        EXPECT_EQ(info->DeviceKind, 0);
    }
    // With two devices, index 2 is the first one out of range and gives null.
    EXPECT_EQ(wia.GetDevicesInfo(2), nullptr);

    const TCVWiaItem& root = *wia.GetRoot();
    EXPECT_TRUE(root.ItemType.Contains(witRoot) && root.ItemType.Contains(witFolder) &&
                root.ItemType.Contains(witDevice));
    EXPECT_FALSE(root.ItemType.Contains(witImage));
    ASSERT_EQ(root.SubItems.size(), 1U);
    EXPECT_TRUE(root.SubItems[0]->ItemType.Contains(witImage));
    TCVWiaItem* item = nullptr;
    ASSERT_TRUE(wia.GetDefaultItem(item, false));
    EXPECT_EQ(item, root.SubItems[0].get());
    EXPECT_EQ(wia.GetDeviceProperty(qm::wia::kDipDevId), qm::TVariant(std::string("test:0")));

    // Connecting to another index replaces the current device, so the identifier read next is that
    // of the second one.
    EXPECT_TRUE(wia.ConnectTo(1));
    EXPECT_EQ(wia.GetDeviceProperty(qm::wia::kDipDevId), qm::TVariant(std::string("test:1")));
    // A failed connection does not fall back to the device held before: the root is gone
    // afterwards, so a caller must check the result before using the tree.
    EXPECT_FALSE(wia.ConnectTo(5));
    EXPECT_EQ(wia.GetRoot(), nullptr);
}

TEST_F(WiaTest, ItemTypeFromFlags)
{
    // witMask joins the set as soon as some flag is given: it comes with image and transfer here,
    // and with the removed flag below, but not with 0.
    const TCVWiaItemType image = CVWiaItemTypeFromFlags(qm::wia::kItemImage | qm::wia::kItemTransfer);
    EXPECT_TRUE(image.Contains(witImage) && image.Contains(witTransfer) && image.Contains(witMask));
    EXPECT_FALSE(image.Contains(witFree) || image.Contains(witFile));
    // The removed flag is the sign bit of the 32-bit value, so the flags arrive as a negative
    // number. A conversion that tested for values above zero would miss it.
    const TCVWiaItemType removed = CVWiaItemTypeFromFlags(static_cast<int32_t>(0x80000000u));
    EXPECT_TRUE(removed.Contains(witRemoved) && removed.Contains(witMask));
    EXPECT_TRUE(CVWiaItemTypeFromFlags(0x20000).Contains(witTwainCapabilityPassThrough));
    EXPECT_FALSE(CVWiaItemTypeFromFlags(0).Contains(witMask));
}

TEST_F(WiaTest, PropertiesWithRangesAndLists)
{
    TCVWia wia(nullptr);
    // No ConnectTo comes first: reading a property connects by itself. A null item stands for the
    // scan item, so the calls below need no GetDefaultItem.
    EXPECT_EQ(wia.GetItemProperty(qm::wia::kIpsXres, nullptr), qm::TVariant(int32_t{75}));
    // One write sets both directions: the vertical resolution read next has followed to 150.
    EXPECT_TRUE(wia.SetItemProperty(qm::wia::kIpsXres, 150, nullptr));
    EXPECT_EQ(wia.GetItemProperty(qm::wia::kIpsYres, nullptr), qm::TVariant(int32_t{150}));
    // 5000 lies above the maximum of 1200. The write is refused, and the 150 set before stays in
    // force for the pixel figures below.
    EXPECT_FALSE(wia.SetItemProperty(qm::wia::kIpsXres, 5000, nullptr));
    // Extents are counted in pixels at the current resolution: 80 mm / 25.4 x 150 = 472.4, cut to
    // 472.
    EXPECT_EQ(wia.GetItemProperty(qm::wia::kIpsXextent, nullptr), qm::TVariant(int32_t{472})); // 80 mm
    // The area moves whole, and only within the bed (200 mm).
    EXPECT_TRUE(wia.SetItemProperty(qm::wia::kIpsXpos, 59, nullptr)); // 10 mm
    EXPECT_EQ(wia.GetItemProperty(qm::wia::kIpsXextent, nullptr), qm::TVariant(int32_t{472}));
    // At 150 dpi the 200 mm bed is about 1181 pixels wide. 900 + 472 = 1372 would reach past it,
    // so the move is refused and the position stays at 59.
    EXPECT_FALSE(wia.SetItemProperty(qm::wia::kIpsXpos, 900, nullptr));
    EXPECT_EQ(wia.GetItemProperty(qm::wia::kIpsXpos, nullptr), qm::TVariant(int32_t{59}));

    TCVWiaAttrib attributes;
    std::unique_ptr<TCVWiaValues> values;
    wia.GetItemPropertyAttrib(qm::wia::kIpsXres, nullptr, attributes, values);
    EXPECT_TRUE(attributes.Contains(cvwaRange) && attributes.Contains(cvwaRead) && attributes.Contains(cvwaWrite));
    EXPECT_EQ(values->Min, qm::TVariant(int32_t{1}));
    // The nominal value is the 150 written above, not the 75 the device started with.
    EXPECT_EQ(values->Nominal, qm::TVariant(int32_t{150}));
    EXPECT_EQ(values->Max, qm::TVariant(int32_t{1200}));
    EXPECT_EQ(values->Step, qm::TVariant(int32_t{1}));

    wia.GetItemPropertyAttrib(qm::wia::kIpaDepth, nullptr, attributes, values);
    EXPECT_TRUE(attributes.Contains(cvwaList));
    ASSERT_EQ(values->ValueCount, 3);
    EXPECT_EQ(values->GetValues(0), qm::TVariant(int32_t{1}));
    EXPECT_EQ(values->GetValues(2), qm::TVariant(int32_t{24}));
    // Valid indexes run from 0 to ValueCount - 1; the index just past the end gives an empty
    // variant.
    EXPECT_EQ(values->GetValues(3), qm::TVariant{});
    EXPECT_EQ(values->Nominal, qm::TVariant(int32_t{24}));

    // The depth follows the data type: it was 24 with colour and reads 8 after this write, with no
    // write to the depth itself.
    EXPECT_TRUE(wia.SetItemProperty(qm::wia::kIpaDatatype, qm::wia::kDatatypeGrayscale, nullptr));
    EXPECT_EQ(wia.GetItemProperty(qm::wia::kIpaDepth, nullptr), qm::TVariant(int32_t{8}));

    // Identifiers as texts; a braced text is written as an identifier, the same digits unbraced as a text.
    const std::string memoryBmp = "{b96b3caa-0728-11d3-9d7b-0000f81ef32e}";
    EXPECT_EQ(wia.GetItemProperty(qm::wia::kIpaFormat, nullptr), qm::TVariant(memoryBmp));
    wia.GetItemPropertyAttrib(qm::wia::kIpaFormat, nullptr, attributes, values);
    ASSERT_EQ(values->ValueCount, 2);
    EXPECT_EQ(values->GetValues(0), qm::TVariant(memoryBmp));
    // A well-formed identifier is still refused when the item does not offer that format.
    EXPECT_FALSE(wia.SetItemPropertyVariant(qm::wia::kIpaFormat, std::string("{b96b3cae-0728-11d3-9d7b-0000f81ef32e}"),
                                            nullptr));
    // These are the digits accepted in the next call, so the missing braces alone make this write
    // fail.
    EXPECT_FALSE(
        wia.SetItemPropertyVariant(qm::wia::kIpaFormat, std::string("b96b3cab-0728-11d3-9d7b-0000f81ef32e"), nullptr));
    // Upper-case digits are accepted, and the value reads back in lower case. Code that compares
    // identifiers as texts must expect the lower-case form.
    EXPECT_TRUE(wia.SetItemPropertyVariant(qm::wia::kIpaFormat, std::string("{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}"),
                                           nullptr));
    EXPECT_EQ(wia.GetItemProperty(qm::wia::kIpaFormat, nullptr),
              qm::TVariant(std::string("{b96b3cab-0728-11d3-9d7b-0000f81ef32e}")));

    // The root chooses flatbed or feeder.
    EXPECT_EQ(wia.GetDeviceProperty(qm::wia::kDpsDocumentHandlingSelect), qm::TVariant(qm::wia::kFlatbed));
    EXPECT_TRUE(wia.SetDeviceProperty(qm::wia::kDpsDocumentHandlingSelect, qm::wia::kFeeder));
    EXPECT_EQ(wia.GetDeviceProperty(qm::wia::kDpsDocumentHandlingSelect), qm::TVariant(qm::wia::kFeeder));
    // A value that is neither flatbed nor feeder is refused.
    EXPECT_FALSE(wia.SetDeviceProperty(qm::wia::kDpsDocumentHandlingSelect, 7));
}

// One scan made in two ways: Preset goes to the scanner core and Datatype to the WIA item, while
// Args makes scanimage produce the page to compare with.
struct TTransferCase
{
    const char* Label;
    std::vector<TSaneSetting> Preset;
    int32_t Datatype;
    std::string Args;
};

TEST_F(WiaTest, PagesEqualScanimages)
{
    const std::vector<TTransferCase> cases = {
        {"colour", {}, qm::wia::kDatatypeColor, "--mode Color --resolution 75"},
        {"grey", {}, qm::wia::kDatatypeGrayscale, "--mode Gray --resolution 75"},
        {"1-bit", {}, qm::wia::kDatatypeThreshold, "--mode Gray --depth 1"},
        {"hand-scanner", {{"hand-scanner", "1"}}, qm::wia::kDatatypeColor, "--hand-scanner=yes"},
        {"three-pass", {{"three-pass", "1"}}, qm::wia::kDatatypeColor, "--mode Color"},
    };
    for (const TTransferCase& c : cases) {
        SCOPED_TRACE(c.Label);
        // The preset has to come before the TCVWia below, which then finds the options already set
        // on the device.
        PresetTestDevice(c.Preset);
        {
            // The inner block destroys the component, and with it the connection, before SANE is
            // shut down after it.
            TCVWia wia(nullptr);
            TCVBitmap target;
            wia.TargetBitmap = &target;
            ASSERT_TRUE(wia.SetItemProperty(qm::wia::kIpaDatatype, c.Datatype, nullptr));
            // The scanner refuses the take-picture command sent first; the transfer goes on.
            EXPECT_TRUE(wia.TakePictureFirst);
            ASSERT_TRUE(wia.Transfer(nullptr, false)) << wia.LastDeviceError;
            EXPECT_EQ(wia.PageResolution.XRes, 75);
            ExpectEqualsNetpbm(target, qm::test::ScanimagePage(c.Args));
        }
        // Restarts SANE between the cases. Otherwise the hand-scanner option of the fourth case
        // would still be on in the three-pass case.
        qm::scanner::ShutdownScanners();
    }
}

TEST_F(WiaTest, ScannerRefusesTakePicture)
{
    TCVWia wia(nullptr);
    wia.ConnectToDefault();
    ASSERT_NE(wia.GetRoot(), nullptr);
    // Starts empty and must stay so: a refused command hands no item back.
    std::shared_ptr<qm::wia::TItem> taken;
    EXPECT_NE(wia.GetRoot()->WiaItem->DeviceCommand(qm::wia::CommandTakePicture(), taken), qm::wia::kOk);
    EXPECT_EQ(taken, nullptr);
}

TEST_F(WiaTest, FeederDeliversEveryPage)
{
    // The target, the parameters and the counter live outside the block because the callback
    // refers to them and is used again by the second component. The counter is not reset, so it
    // runs 10, 13, 14.
    TCVBitmap target;
    TIOParamsVals params(nullptr);
    int pages = 0;
    // The callback is called once for each page and points Parameters at its own set. That set can
    // only be filled after the callback returns, so the test reads params after the transfer, not
    // in here.
    const auto pageCallBack = [&](TCVBitmap& Page, TIOParamsVals*& Parameters) {
        EXPECT_EQ(&Page, &target);
        ++pages;
        Parameters = &params;
    };
    {
        TCVWia wia(nullptr);
        wia.TargetBitmap = &target;
        ASSERT_TRUE(wia.SetDeviceProperty(qm::wia::kDpsDocumentHandlingSelect, qm::wia::kFeeder));
        // A low resolution keeps the ten pages small.
        ASSERT_TRUE(wia.SetItemProperty(qm::wia::kIpsXres, 10, nullptr));
        wia.PageCallBack = pageCallBack;
        ASSERT_TRUE(wia.Transfer(nullptr, true)) << wia.LastDeviceError;
        EXPECT_EQ(pages, 10);
        // Each page arrives in the same target bitmap, so both sides describe the last page once
        // the transfer is over.
        EXPECT_EQ(params.Width, target.GetWidth());
        EXPECT_EQ(params.GetDpiX(), 10);
    }

    // A page count stops early; without multi-page one page comes. The first device is closed, so SANE leaves and
    // the next one finds the feeder full again.
    qm::scanner::ShutdownScanners();
    TCVWia again(nullptr);
    again.TargetBitmap = &target;
    again.PageCallBack = pageCallBack;
    ASSERT_TRUE(again.SetDeviceProperty(qm::wia::kDpsDocumentHandlingSelect, qm::wia::kFeeder));
    ASSERT_TRUE(again.SetDeviceProperty(qm::wia::kDpsPages, 3));
    ASSERT_TRUE(again.Transfer(nullptr, true));
    EXPECT_EQ(pages, 13);
    // The page count of 3 is still set, but without multi-page a single page arrives: 13 + 1 = 14.
    ASSERT_TRUE(again.Transfer(nullptr, false));
    EXPECT_EQ(pages, 14);
}

// Counts the messages of a transfer on their way to the component's receiver.
class TCountingCallback : public qm::wia::IDataCallback
{
public:
    // Keeps only a reference, so the wrapped receiver must outlive this object.
    explicit TCountingCallback(qm::wia::IDataCallback& Inner) : FInner(Inner) {}
    int32_t BandedDataCallback(int32_t Message, int32_t Status, int32_t Percent, int32_t Offset, int32_t Length,
                               const uint8_t* Buffer) override
    {
        // Recorded before it is passed on, so a message the receiver refuses is listed too. The
        // receiver's answer goes back unchanged and can still stop the transfer.
        Messages.push_back(Message);
        return FInner.BandedDataCallback(Message, Status, Percent, Offset, Length, Buffer);
    }
    std::vector<int32_t> Messages;

private:
    qm::wia::IDataCallback& FInner;
};

TEST_F(WiaTest, PageOfTenBandsIsOneFile)
{
    TCVWia wia(nullptr);
    TCVBitmap target;
    wia.TargetBitmap = &target;
    // 130 dpi colour: a bitmap of a little over 9 bands of 64 KB.
    ASSERT_TRUE(wia.SetItemProperty(qm::wia::kIpsXres, 130, nullptr));
    TCVWiaItem* item = nullptr;
    ASSERT_TRUE(wia.GetDefaultItem(item, false));
    // Takes the size of the data handed to the page handler, which shows whether the bands were
    // joined first.
    int32_t length = 0;
    // Stands in for the receiver Transfer would use, so that the counter can be put in front of
    // it. Its page handler still passes the data on to GetPage, which fills the target.
    TWiaDataCallBack receiver(
        [&](const qm::wia::TDataCallbackHeader& Header, const uint8_t* Data, int32_t Length) {
            length = Length;
            return wia.GetPage(Header, Data, Length);
        },
        {});
    TCountingCallback counter(receiver);
    ASSERT_EQ(item->WiaItem->GetBandedData(counter), qm::wia::kOk);
    // One header, then a data message for each of the ten bands, then the termination. More than 9
    // x 65536 = 589824 bytes do not fit in nine bands.
    const std::vector<int32_t> expected = {qm::wia::kMsgDataHeader, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                           qm::wia::kMsgTermination};
    EXPECT_EQ(counter.Messages, expected);
    // The handler saw a length above nine bands, so it got the whole file in one piece and not
    // band by band.
    EXPECT_GT(length, 9 * 65536);
    EXPECT_EQ(receiver.DeliveredPages(), 1);
    ExpectEqualsNetpbm(target, qm::test::ScanimagePage("--mode Color --resolution 130"));
}

TEST_F(WiaTest, ProgressHandlerStopsTheTransfer)
{
    TCVWia wia(nullptr);
    TCVBitmap target;
    wia.TargetBitmap = &target;
    ASSERT_TRUE(wia.SetDeviceProperty(qm::wia::kDpsDocumentHandlingSelect, qm::wia::kFeeder));
    ASSERT_TRUE(wia.SetItemProperty(qm::wia::kIpsXres, 10, nullptr));
    int pages = 0;
    wia.PageCallBack = [&](TCVBitmap&, TIOParamsVals*&) { ++pages; };
    // Stop once the second page has arrived: the first two are delivered, the rest never come.
    wia.ProgressHandler = [&](int32_t) { return pages < 2; };
    // A stop asked for by the handler makes the transfer return false, although the two pages
    // delivered before it remain valid.
    EXPECT_FALSE(wia.Transfer(nullptr, true));
    EXPECT_EQ(pages, 2);
}

TEST_F(WiaTest, FailedReadEndsTheTransfer)
{
    for (const char* status : {"SANE_STATUS_JAMMED", "SANE_STATUS_IO_ERROR"}) {
        SCOPED_TRACE(status);
        // A page far smaller than a pipe's buffer: the backend's reader has written it all and ended by the time the
        // failed read is cancelled (cancelling a reader still at work can leave the allocator locked).
        PresetTestDevice({{"read-return-value", status}, {"resolution", "10"}});
        {
            TCVWia wia(nullptr);
            // A bitmap of a known size serves as a marker: a failed transfer must leave the
            // caller's picture as it was, still 3 pixels wide.
            TCVBitmap target(3, 2, cv24RGB);
            wia.TargetBitmap = &target;
            EXPECT_FALSE(wia.Transfer(nullptr, false));
            EXPECT_FALSE(wia.LastDeviceError.empty());
            EXPECT_EQ(target.GetWidth(), 3);
        }
        // Clears the failing status and the resolution before the next status is preset.
        qm::scanner::ShutdownScanners();
    }
}

// Sets a modal answer for the test's length.
class TModalAnswerScope
{
public:
    // The answer is shared by the whole program, and the destructor sets an empty one instead of
    // restoring the one before. Two scopes must therefore not overlap: the inner one's end would
    // also clear the outer one's answer.
    explicit TModalAnswerScope(qm::TModalAnswer Answer) { qm::SetModalAnswer(std::move(Answer)); }
    ~TModalAnswerScope() { qm::SetModalAnswer({}); }
    // A copy's destructor would clear the answer while the first scope still needs it.
    TModalAnswerScope(const TModalAnswerScope&) = delete;
    TModalAnswerScope& operator=(const TModalAnswerScope&) = delete;
};

TEST_F(WiaTest, DeviceSelectionDialog)
{
    {
        // EXPECT with an explicit return is used here because ASSERT needs a function that returns
        // void. An unexpected window is answered with cancel.
        TModalAnswerScope answer([](TObject& Window) {
            auto* dialog = dynamic_cast<TWiaSelectDeviceDialog*>(&Window);
            EXPECT_NE(dialog, nullptr);
            if (dialog == nullptr)
                return mrCancel;
            EXPECT_EQ(dialog->Devices.size(), 2U);
            // Chosen is an index into Devices counted from 0, so 1 picks test:1.
            dialog->Chosen = 1;
            return mrOk;
        });
        TCVWia wia(nullptr);
        ASSERT_TRUE(wia.ConnectToUsingDialog());
        EXPECT_EQ(wia.GetDeviceProperty(qm::wia::kDipDevId), qm::TVariant(std::string("test:1")));
    }
    // Created after the block above has ended, so the first scope's destructor cannot remove this
    // answer.
    TModalAnswerScope cancel([](TObject&) { return mrCancel; });
    TCVWia wia(nullptr);
    // Connects first, to show that cancelling the selection also gives up the device already held:
    // the root is null afterwards.
    wia.ConnectToDefault();
    EXPECT_FALSE(wia.ConnectToUsingDialog());
    EXPECT_EQ(wia.GetRoot(), nullptr);
}

TEST_F(WiaTest, DialogsOpenOverTheOwnersWindow)
{
    const TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    // The owner is a plain component without a window of its own. The dialogs must find the form's
    // window through the chain of owners.
    TComponent* owner = TComponent::Create<TComponent>(form.get());
    const HWND window = form->GetHandle();
    // Each dialog adds the window it was opened over, so the list checked at the end also shows
    // that each opened once, the selection before the acquisition.
    std::vector<HWND> owners;
    TModalAnswerScope answer([&](TObject& Dialog) {
        if (const auto* select = dynamic_cast<TWiaSelectDeviceDialog*>(&Dialog))
            owners.push_back(select->Owner);
        if (const auto* acquire = dynamic_cast<TWiaAcquireDialog*>(&Dialog))
            owners.push_back(acquire->Owner);
        return mrOk;
    });
    TCVWia wia(owner);
    ASSERT_TRUE(wia.ConnectToUsingDialog());
    ASSERT_TRUE(wia.ShowAcquireDialog(true));
    EXPECT_EQ(owners, (std::vector<HWND>{window, window}));
}

TEST_F(WiaTest, PageParametersReachTheOwnerAndThePageCallBack)
{
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    // Declared after its owner, so it is destroyed before it.
    TCVWia wia(io.get());
    TCVBitmap target;
    wia.TargetBitmap = &target;
    ASSERT_TRUE(wia.SetItemProperty(qm::wia::kIpaDatatype, qm::wia::kDatatypeGrayscale, nullptr));
    ASSERT_TRUE(wia.SetItemProperty(qm::wia::kIpsXres, 10, nullptr));
    TIOParamsVals mine(nullptr);
    wia.PageCallBack = [&](TCVBitmap&, TIOParamsVals*& Parameters) { Parameters = &mine; };
    ASSERT_TRUE(wia.Transfer(nullptr, false));
    ASSERT_GT(target.GetWidth(), 0);
    // One transfer fills both sets, the owner's and the one the callback handed over. Only the
    // horizontal resolution was written, so the vertical 10 shows that it followed; 8 bits and 1
    // sample come from the grayscale type.
    for (const TIOParamsVals* params : {&io->Params(), &mine}) {
        EXPECT_EQ(params->GetDpiX(), 10);
        EXPECT_EQ(params->GetDpiY(), 10);
        EXPECT_EQ(params->Width, target.GetWidth());
        EXPECT_EQ(params->Height, target.GetHeight());
        EXPECT_EQ(params->BitsPerSample, 8);
        EXPECT_EQ(params->SamplesPerPixel, 1);
    }
    EXPECT_EQ(wia.PageResolution.XRes, 10);
    EXPECT_EQ(wia.PageResolution.YRes, 10);
}

TEST_F(WiaTest, AcquisitionDialogChoosesWhatToScan)
{
    TCVWia wia(nullptr);
    TCVBitmap target;
    wia.TargetBitmap = &target;
    {
        TModalAnswerScope answer([](TObject& Window) {
            auto* dialog = dynamic_cast<TWiaAcquireDialog*>(&Window);
            EXPECT_NE(dialog, nullptr);
            if (dialog == nullptr)
                return mrCancel;
            // The dialog opens with what the device reports: the data types it offers, its current
            // resolution and the top of its range.
            EXPECT_EQ(dialog->Datatypes, (std::vector<int32_t>{0, 2, 3}));
            EXPECT_EQ(dialog->Resolution, 75);
            EXPECT_EQ(dialog->MaxResolution, 1200);
            // The choices are only stored in the dialog here. They take effect on the device after
            // mrOk, as the 50 dpi grey page below shows.
            dialog->Datatype = qm::wia::kDatatypeGrayscale;
            dialog->Resolution = 50;
            return mrOk;
        });
        ASSERT_TRUE(wia.ShowAcquireDialog(true));
    }
    ASSERT_EQ(wia.GetRoot()->SubItems.size(), 1U);
    ASSERT_TRUE(wia.Transfer(nullptr, false));
    ExpectEqualsNetpbm(target, qm::test::ScanimagePage("--mode Gray --resolution 50"));

    // Cancelled, the dialog leaves nothing chosen: there is nothing to transfer.
    TModalAnswerScope cancel([](TObject&) { return mrCancel; });
    EXPECT_FALSE(wia.ShowAcquireDialog(true));
    // The root itself stays, unlike after a cancelled device selection. Only its items are gone,
    // so the connection is kept while the transfer has nothing to work on.
    EXPECT_TRUE(wia.GetRoot()->SubItems.empty());
    EXPECT_FALSE(wia.Transfer(nullptr, false));
}

} // namespace

/*
 * Simulates a camera as a WIA device that can be listed, connected to, given commands and read
 * from without hardware. The constructor registers a device whose factory makes a root item; the
 * root lists the pictures as child items and carries out the take-picture and synchronize
 * commands. The items hold no picture data of their own but refer back to the camera's Pictures,
 * so the camera must outlive them and a test can change a picture under an item already handed
 * out. Storing and deleting are flags on a picture, and changes to them that the device announces
 * are posted as device events.
 */
#include "io/acquire/wia_fake_camera.h"

#include "platform/services/wia/memory_bitmap.h"

namespace qm::test {

namespace {

constexpr int32_t kPictureHeight = 2;

} // namespace

// Builds the file anew from the width alone: picture 3 is 3 x 2 pixels of value 30 in the first
// channel. The value is cut to a byte, so it stays Width * 10 only up to width 25.
std::vector<uint8_t> TFakeCamera::TPicture::File() const
{
    qm::scanner::TScannedPage page;
    page.Width = Width;
    page.Height = kPictureHeight;
    page.Depth = 8;
    page.Channels = 3;
    page.RowBytes = Width * 3;
    for (int32_t i = 0; i < Width * kPictureHeight; ++i)
        page.Rows.insert(page.Rows.end(), {static_cast<uint8_t>(Width * 10), 0, 0});
    std::vector<uint8_t> file;
    qm::wia::WritePageBitmap(page, 72, true, file);
    return file;
}

// Refers to its picture by index. The index keeps meaning the same picture because new ones are
// appended and deleted ones are only marked, never erased.
class TFakeCamera::TPictureItem final : public qm::wia::TItem
{
public:
    TPictureItem(TFakeCamera& Camera, size_t Index) : FCamera(Camera), FIndex(Index) {}

    TPicture& Picture() const { return FCamera.Pictures[FIndex]; }

    int32_t GetItemType() const override
    {
        // Read from the camera on each call, so an item obtained before the deletion reports it
        // too, though the root no longer lists that picture.
        return qm::wia::kItemImage | qm::wia::kItemFile | (Picture().Deleted ? qm::wia::kItemDeleted : 0);
    }
    std::vector<std::shared_ptr<TItem>> EnumChildItems() const override { return {}; }
    int32_t ReadProperty(int32_t Id, TVariant& Value) const override
    {
        switch (Id) {
        case qm::wia::kIpaItemName:
            Value = Picture().Name;
            return qm::wia::kOk;
        case qm::wia::kIpaFormat:
            Value = qm::wia::FormatBmp();
            return qm::wia::kOk;
        case qm::wia::kIpcThumbnail:
            Value = Picture().Thumbnail;
            return qm::wia::kOk;
        case qm::wia::kIpcThumbWidth:
            Value = Picture().ThumbWidth;
            return qm::wia::kOk;
        case qm::wia::kIpcThumbHeight:
            Value = Picture().ThumbHeight;
            return qm::wia::kOk;
        default:
            // Value is left untouched for a property the picture does not have.
            return qm::wia::kInvalidArg;
        }
    }
    int32_t WriteProperty(int32_t Id, const TVariant&) override
    {
        // The one property a caller may set is accepted without being kept; the data is sent the
        // same way whatever was written.
        return Id == qm::wia::kIpaTymed ? qm::wia::kOk : qm::wia::kInvalidArg;
    }
    int32_t GetPropertyAttributes(int32_t, int32_t&, qm::wia::TValidValues&) const override
    {
        return qm::wia::kInvalidArg;
    }
    int32_t DeviceDlg(HWND, bool, std::vector<std::shared_ptr<TItem>>&) override { return qm::wia::kInvalidArg; }
    int32_t DeviceCommand(const TVariantIdentifier&, std::shared_ptr<TItem>&) override { return qm::wia::kInvalidArg; }
    int32_t DeleteItem() override
    {
        // A second delete is refused and posts no second event.
        if (Picture().Deleted)
            return qm::wia::kInvalidArg;
        Picture().Deleted = true;
        qm::wia::PostDeviceEvent(qm::wia::EventItemDeleted(), kDeviceID);
        return qm::wia::kOk;
    }
    // The picture's file in bands of 16 bytes.
    int32_t GetBandedData(qm::wia::IDataCallback& Callback) override
    {
        // When the callback stops the page, no termination message follows.
        if (!qm::wia::SendPage(Callback, Picture().File(), qm::wia::FormatBmp(), 0, 16))
            return qm::wia::kFalse;
        return Callback.BandedDataCallback(qm::wia::kMsgTermination, 0, 100, 0, 0, nullptr) == qm::wia::kOk
                   ? qm::wia::kOk
                   : qm::wia::kFalse;
    }

private:
    TFakeCamera& FCamera;
    size_t FIndex;
};

class TFakeCamera::TRoot final : public qm::wia::TItem
{
public:
    explicit TRoot(TFakeCamera& Camera) : FCamera(Camera) {}

    int32_t GetItemType() const override { return qm::wia::kItemFolder | qm::wia::kItemRoot | qm::wia::kItemDevice; }
    // The stored pictures; deleted ones are gone from the device's list.
    std::vector<std::shared_ptr<TItem>> EnumChildItems() const override
    {
        std::vector<std::shared_ptr<TItem>> items;
        // The index passed on is the place in Pictures, not in the returned list: with the second
        // of three pictures deleted, the two items carry 0 and 2.
        for (size_t i = 0; i < FCamera.Pictures.size(); ++i)
            if (FCamera.Pictures[i].Stored && !FCamera.Pictures[i].Deleted)
                items.push_back(std::make_shared<TPictureItem>(FCamera, i));
        return items;
    }
    int32_t ReadProperty(int32_t Id, TVariant& Value) const override
    {
        if (Id != qm::wia::kIpaItemName)
            return qm::wia::kInvalidArg;
        Value = std::string("Camera");
        return qm::wia::kOk;
    }
    int32_t WriteProperty(int32_t, const TVariant&) override { return qm::wia::kInvalidArg; }
    int32_t GetPropertyAttributes(int32_t, int32_t&, qm::wia::TValidValues&) const override
    {
        return qm::wia::kInvalidArg;
    }
    int32_t DeviceDlg(HWND, bool, std::vector<std::shared_ptr<TItem>>&) override { return qm::wia::kInvalidArg; }
    int32_t DeviceCommand(const TVariantIdentifier& Command, std::shared_ptr<TItem>& NewItem) override
    {
        // Cleared first, so a command that yields no item cannot leave the caller with an old one.
        NewItem.reset();
        TFakeCamera& c = FCamera;
        if (Command == qm::wia::CommandTakePicture()) {
            ++c.TakePictureCalls;
            TPicture picture;
            // Deleted pictures still count, so numbers are not reused: after picture 3 is taken
            // and deleted, the next one is 4.
            picture.Width = static_cast<int32_t>(c.Pictures.size()) + 1;
            picture.Name = "Picture " + std::to_string(picture.Width);
            // With StoredOnSynchronize at 0 the picture is listed at once; otherwise it stays
            // hidden from EnumChildItems until a synchronize stores it.
            picture.Stored = c.StoredOnSynchronize == 0;
            c.Pictures.push_back(picture);
            c.FSynchronizesSinceTaken = 0;
            if (picture.Stored)
                qm::wia::PostDeviceEvent(qm::wia::EventItemCreated(), kDeviceID);
            // The item is returned even when the picture is not stored yet, so a caller can hold a
            // picture that the root does not list.
            if (c.ReturnsTakenItem)
                NewItem = std::make_shared<TPictureItem>(c, c.Pictures.size() - 1);
            return qm::wia::kOk;
        }
        if (Command == qm::wia::CommandSynchronize()) {
            ++c.SynchronizeCalls;
            // The count starts again with each picture taken and is raised before the comparison.
            // With 3, the third synchronize stores the picture and later ones post nothing more; 0
            // and -1 never match. Only the newest picture is stored, so an older one still waiting
            // stays unlisted.
            if (++c.FSynchronizesSinceTaken == c.StoredOnSynchronize && !c.Pictures.empty()) {
                c.Pictures.back().Stored = true;
                qm::wia::PostDeviceEvent(qm::wia::EventTreeUpdated(), kDeviceID);
            }
            return qm::wia::kOk;
        }
        return qm::wia::kInvalidArg;
    }
    int32_t DeleteItem() override { return qm::wia::kInvalidArg; }
    int32_t GetBandedData(qm::wia::IDataCallback&) override { return qm::wia::kInvalidArg; }

private:
    TFakeCamera& FCamera;
};

TFakeCamera::TFakeCamera(int32_t PictureCount)
{
    for (int32_t i = 1; i <= PictureCount; ++i) {
        TPicture picture;
        picture.Width = i;
        picture.Name = "Picture " + std::to_string(i);
        Pictures.push_back(picture);
    }
    qm::wia::TDeviceInfo info;
    info.DeviceID = kDeviceID;
    info.DeviceName = "Test camera";
    info.DeviceType = qm::wia::kDeviceTypeCamera;
    info.ServerName = "local";
    // The factory captures this, so the camera has to stay at the same address while the device
    // exists. Each call makes a fresh root over the same pictures.
    FDevice = std::make_unique<qm::wia::TExtraDevice>(info, [this] { return std::make_shared<TRoot>(*this); });
}

TFakeCamera::~TFakeCamera() = default;

} // namespace qm::test

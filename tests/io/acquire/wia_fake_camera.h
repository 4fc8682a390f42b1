// A camera for the acquisition tests, listed by the WIA device manager beside SANE's scanners while it lives: a
// root folder of pictures that takes pictures, stores them in its own time (synchronize), has thumbnails, and
// deletes pictures, posting the device events a camera posts when its tree changes.
#pragma once

#include "platform/services/wia/wia_service.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

class TFakeCamera
{
public:
    // Its pictures are Width x 2 pixels of one colour (red Width * 10): each tells which one it is by its size.
    struct TPicture
    {
        std::string Name;
        int32_t Width = 1;
        bool Stored = true; // shown in the tree; a picture just taken waits for a synchronize
        bool Deleted = false;
        std::vector<uint8_t> Thumbnail;
        int32_t ThumbWidth = 0;
        int32_t ThumbHeight = 0;
        // The bitmap file the transfer sends.
        std::vector<uint8_t> File() const;
    };

    static constexpr const char* kDeviceID = "fake:camera";

    explicit TFakeCamera(int32_t PictureCount);
    ~TFakeCamera();
    TFakeCamera(const TFakeCamera&) = delete;
    TFakeCamera& operator=(const TFakeCamera&) = delete;

    // When a new picture shows: 0 at once, with the item-created event; n on the n-th synchronize after it was
    // taken, with the tree-updated event; -1 never.
    int32_t StoredOnSynchronize = 0;
    // Whether take-picture hands the new item back.
    bool ReturnsTakenItem = false;

    std::vector<TPicture> Pictures;
    int32_t TakePictureCalls = 0;
    int32_t SynchronizeCalls = 0;

private:
    class TRoot;
    class TPictureItem;

    int32_t FSynchronizesSinceTaken = 0;
    std::unique_ptr<qm::wia::TExtraDevice> FDevice;
};

} // namespace qm::test

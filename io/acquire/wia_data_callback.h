// The receiver of a banded transfer: collects each page's bands between its header and the next new page or
// termination, and hands the whole page to the page handler. A page that cannot be trusted (data before any
// header, bands that do not add up to the size its header gives, more bytes than a picture may hold) is not
// handed over but counted as failed, and the transfer goes on with the next page.
#pragma once

#include "platform/services/wia/wia_service.h"

#include <cstdint>
#include <functional>
#include <vector>

// True when the page was decoded.
using TCVWGetPage =
    std::function<bool(const qm::wia::TDataCallbackHeader& Header, const uint8_t* Data, int32_t Length)>;
// False asks the transfer to stop.
using TCVWiaOnProgress = std::function<bool(int32_t Percent)>;

class TWiaDataCallBack : public qm::wia::IDataCallback
{
public:
    TWiaDataCallBack(TCVWGetPage PageHandler, TCVWiaOnProgress ProgressHandler);

    int32_t BandedDataCallback(int32_t Message, int32_t Status, int32_t PercentComplete, int32_t Offset, int32_t Length,
                               const uint8_t* Buffer) override;

    // Pages that ended as failed: refused before decoding, or not decoded by the page handler.
    int32_t FailedPages() const { return FFailedPages; }
    int32_t DeliveredPages() const { return FDeliveredPages; }

private:
    void Deliver();
    void Append(int32_t Length, const uint8_t* Buffer);

    qm::wia::TDataCallbackHeader FHeader;
    bool FHeaderValid = false;
    std::vector<uint8_t> FData;
    TCVWGetPage FPageHandler;
    TCVWiaOnProgress FProgressHandler;
    bool FPagePending = false;
    bool FPageBroken = false;
    int32_t FFailedPages = 0;
    int32_t FDeliveredPages = 0;
};

#include "io/acquire/wia_data_callback.h"

#include "codecs/common/codec_guard.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

TWiaDataCallBack::TWiaDataCallBack(TCVWGetPage PageHandler, TCVWiaOnProgress ProgressHandler)
    : FPageHandler(std::move(PageHandler)), FProgressHandler(std::move(ProgressHandler))
{
}

void TWiaDataCallBack::Append(int32_t Length, const uint8_t* Buffer)
{
    // Bands of a page that already failed, or data no header announced, are dropped: that page is lost anyway.
    if (!FPagePending)
        FPageBroken = true;
    if (FPageBroken || Length <= 0)
        return;
    if (Buffer == nullptr) {
        FPageBroken = true;
        return;
    }
    // A page grows only as far as a picture may: beyond the configured limit it cannot be held, and beyond the
    // largest int32 its length could not be handed on.
    const int64_t size = static_cast<int64_t>(FData.size()) + Length;
    if (size > std::min<int64_t>(qm::GetPictureLimit(), std::numeric_limits<int32_t>::max())) {
        FPageBroken = true;
        FData = {};
        return;
    }
    try {
        // Room for the page at its first band when the header gives its size: the bands then append in place.
        if (FData.empty() && FHeaderValid && FHeader.BufferSize > Length && FHeader.BufferSize <= qm::GetPictureLimit())
            FData.reserve(static_cast<size_t>(FHeader.BufferSize));
        FData.insert(FData.end(), Buffer, Buffer + Length);
    } catch (const std::bad_alloc&) {
        FPageBroken = true;
        FData = {};
    }
}

void TWiaDataCallBack::Deliver()
{
    if (FPagePending) {
        const bool sizeKnown = FHeaderValid && FHeader.BufferSize > 0;
        const bool addsUp = !sizeKnown || static_cast<size_t>(FHeader.BufferSize) == FData.size();
        if (FPageBroken || !FHeaderValid || !addsUp || !FPageHandler ||
            !FPageHandler(FHeader, FData.data(), static_cast<int32_t>(FData.size())))
            ++FFailedPages;
        else
            ++FDeliveredPages;
    } else if (FPageBroken) {
        ++FFailedPages;
    }
    FPagePending = false;
    FPageBroken = false;
    FData = {};
}

int32_t TWiaDataCallBack::BandedDataCallback(int32_t Message, int32_t /*Status*/, int32_t PercentComplete,
                                             int32_t /*Offset*/, int32_t Length, const uint8_t* Buffer)
{
    int32_t result = qm::wia::kOk;
    switch (Message) {
    case qm::wia::kMsgDataHeader:
        // Data that came before this header belonged to no page: it ends as a failed one of its own.
        if (!FPagePending && FPageBroken)
            Deliver();
        // A header shorter than its record leaves the page without a format: it is not decoded.
        FHeaderValid = Buffer != nullptr && Length >= static_cast<int32_t>(sizeof FHeader);
        if (FHeaderValid)
            std::memcpy(&FHeader, Buffer, sizeof FHeader);
        else
            FHeader = {};
        FPagePending = true;
        break;
    case qm::wia::kMsgData:
        Append(Length, Buffer);
        break;
    case qm::wia::kMsgTermination:
        Deliver();
        break;
    case qm::wia::kMsgNewPage:
        FPagePending = true;
        Deliver();
        break;
    default:
        break;
    }
    if (FProgressHandler)
        result = FProgressHandler(PercentComplete) ? qm::wia::kOk : qm::wia::kFalse;
    return result;
}

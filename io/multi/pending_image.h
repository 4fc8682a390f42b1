// An image a load inserts into a thumbnail view before its page is read, gone again unless the page is kept.
#pragma once

#include "core/base/allocation_account.h"
#include "view/thumbnails/thumbnail_view.h"

#include <cstdint>

// A page that cannot be read adds no image of its own, however its read ends: a failure the reader reports, or an
// allocation the load's budget refuses raising through the load. The image goes outside the load's account, so
// that a spent budget cannot stop the view from letting go of it.
class TPendingImage
{
public:
    TPendingImage(TCorvaneMView& View, int32_t Index) : FView(View), FIndex(Index) { FView.InsertImageEx(FIndex); }
    ~TPendingImage()
    {
        if (FKept)
            return;
        const qm::TAllocationScope outsideTheLoad(nullptr);
        FView.DeleteImage(FIndex);
    }
    TPendingImage(const TPendingImage&) = delete;
    TPendingImage& operator=(const TPendingImage&) = delete;

    void Keep() { FKept = true; }

private:
    TCorvaneMView& FView;
    const int32_t FIndex;
    bool FKept = false;
};

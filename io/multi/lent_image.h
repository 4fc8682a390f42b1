// The picture of one image of a thumbnail view, lent for a scope: the view may hold it compressed or on disk and
// keeps it in memory only while it is lent.
#pragma once

#include "core/bitmap/bitmap.h"
#include "view/thumbnails/thumbnail_view.h"

#include <cstdint>
#include <memory>

namespace qm {

// The index taken is the index given back, whatever happens to the view's list meanwhile.
class TLentImage
{
public:
    TLentImage(TCorvaneMView& View, int32_t Index) : FView(View), FIndex(Index), FBitmap(View.GetTCVBitmap(Index)) {}
    ~TLentImage() { FView.ReleaseBitmap(FIndex); }
    TLentImage(const TLentImage&) = delete;
    TLentImage& operator=(const TLentImage&) = delete;

    // Nil when nothing is stored.
    TCVBitmap* Get() const { return FBitmap.get(); }

private:
    TCorvaneMView& FView;
    int32_t FIndex;
    std::shared_ptr<TCVBitmap> FBitmap;
};

} // namespace qm

// A preview decoded off the interface thread: an I/O component of its own, without view, whose worker thread reads
// the file into a picture the dialog hands to its preview view once it is done.
#pragma once

#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "platform/base/component.h"

#include <atomic>
#include <cstdint>

struct TPreviewDecode
{
    TPreviewDecode() : Loader(MakeComponent<TCorvaneIO>(nullptr))
    {
        Loader->SetAttachedCVBitmap(&Picture);
        Loader->OnProgress = [this](TObject*, int32_t Done) { Percent = Done; };
        Loader->SetAsyncMode(true);
    }
    TPreviewDecode(const TPreviewDecode&) = delete;
    TPreviewDecode& operator=(const TPreviewDecode&) = delete;

    bool Running() { return Loader->GetAsyncRunning() > 0; }

    TCVBitmap Picture;
    std::atomic<int32_t> Percent{0};
    // Declared last, so that it goes first: freeing the component waits for its worker, which writes the two above.
    TComponentPtr<TCorvaneIO> Loader;
};

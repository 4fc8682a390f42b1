// Painting of a thumbnail view locked for the length of a scope.
#pragma once

#include "view/thumbnails/thumbnail_view.h"

// Paints stay locked while a load fills the view, and are unlocked whatever ends it.
class TPaintLock
{
public:
    explicit TPaintLock(TCorvaneMView* View) : FView(View)
    {
        if (FView != nullptr)
            FView->LockPaint();
    }
    ~TPaintLock()
    {
        if (FView != nullptr)
            FView->UnLockPaint();
    }
    TPaintLock(const TPaintLock&) = delete;
    TPaintLock& operator=(const TPaintLock&) = delete;

private:
    TCorvaneMView* FView;
};

// What the thumbnail view's mouse and key handlers share: the mark that the user's input is being handled.
#pragma once

#include "view/thumbnails/thumbnail_view.h"

// Marks the view's UserAction for the duration of a handler, so that its selections raise the selection events.
class TUserActionScope
{
public:
    explicit TUserActionScope(TCorvaneMView& View) : FView(View), FSaved(View.GetUserAction())
    {
        FView.SetUserAction(true);
    }
    ~TUserActionScope() { FView.SetUserAction(FSaved); }
    TUserActionScope(const TUserActionScope&) = delete;
    TUserActionScope& operator=(const TUserActionScope&) = delete;

private:
    TCorvaneMView& FView;
    bool FSaved;
};

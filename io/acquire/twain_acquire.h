// A modal TWAIN acquisition: the source is opened and enabled over a hidden proxy window, and a message loop on
// the calling thread carries its events until a page is transferred or the source asks to be closed. The
// program's windows are disabled meanwhile and come back, with the active window, however the acquisition ends.
#pragma once

#include "io/acquire/twain_session.h"

// Single mode (Multi false): one page into Bitmap, its size, resolution and depth into IOParams (either may be
// nullptr). Multi mode: every page through PageCallBack. True when a page was transferred; false when the source
// manager is missing, a step fails, or the user cancels the source's dialog.
bool CVTW_Acquire(TCVBitmap* Bitmap, bool Multi, TCVTWainPageCallBack PageCallBack, TCVTWainParams& Params,
                  TIOParamsVals* IOParams, TProgressRec* Progress, TCVTWainShared& Shared, HWND Owner,
                  bool NativePixelFormat);

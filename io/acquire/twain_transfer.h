// The transfers that run when an enabled source reports a page ready: one page into the session's target bitmap,
// or every pending page through the session's page callback, by the transfer mode the negotiation settled:
// native (the source hands over a bitmap), buffered memory (strips copied straight into the bitmap) or file (the
// source writes a bitmap file that is then loaded).
#pragma once

#include "platform/services/twain/twain_records.h"

#include <cstdint>
#include <span>
#include <string>

class TCVTWainSession;
class TCVBitmap;

void CVTW_XferReady(TCVTWainSession& S);
void CVTW_XferReadyMulti(TCVTWainSession& S);

// Copies one strip of a buffered transfer from Memory into Bitmap at the strip's offsets, by the image's bits per
// pixel and whether the bitmap keeps the source's pixel format. Only what lies inside both the bitmap and the
// bytes the source wrote (BytesWritten, and no more than Memory holds) is copied; offsets are signed, and rows and
// columns outside the bitmap are left out. A bitmap not in the format the depth calls for, or a depth the copy does
// not lay out (other than 1, 8, 16, 24 and 48), gets nothing.
void CVTW_CopyStrip(bool NativePixelFormat, int32_t BitsPerPixel, const qm::twain::TImageMemXfer& Strip,
                    std::span<const uint8_t> Memory, TCVBitmap& Bitmap);

// A fresh temporary bitmap file name for a file transfer, at most 254 characters.
std::string CVTW_MakeTransferFileName();

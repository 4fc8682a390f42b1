// Icons held as platform icons (a colour picture and a mask): stored as one-picture icon files, turned into
// bitmaps, and the icon the desktop shows for a file.
#pragma once

#include <string>

#include "platform/gfx/file_icon.h"

class TStream;
class TCVBitmap;

// Writes a one-picture icon file of Icon: a 32-bit picture with its colours and alpha, and the mask as the AND
// mask. False when a write fell short. A null or empty icon writes nothing and gives true.
bool CVSaveIconToStream(TStream* Stream, const qm::TIcon* Icon);

// Icon's picture into Bitmap (cv24RGB), its transparency as the alpha channel. A null icon leaves Bitmap empty.
void CVConvertIconToBitmap(const qm::TIcon* Icon, TCVBitmap& Bitmap);

// The icon the desktop shows for FileName (nil when none can be made; the caller owns it). Safe on any thread.
qm::TIconHandle CVGetFileIcon(const std::string& FileName);
// That icon's picture into Bitmap.
void CVGetFileIcon(const std::string& FileName, TCVBitmap& Bitmap);

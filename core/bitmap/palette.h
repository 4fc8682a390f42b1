// Colour tables of class-library bitmaps: the grey ramp, its test, and the copy into a TCVBitmap palette.
#pragma once

class TBitmap;
class TCVBitmap;

// Sets the bitmap's colour table to the 256-entry grey ramp, entry i = (i, i, i) (as many entries as it has).
void CVSetGrayPalette(TBitmap& Bitmap);

// True when every colour-table entry i reads (i, i, i); true as well when the bitmap has no colour table.
bool CVIsGrayPalette(const TBitmap& Bitmap);

// For an 8-bit Bitmap and a cv8p Target: the colour table becomes Target's palette, entry for entry.
void CVCopyTBitmapPaletteToTCVBitmap(const TBitmap& Bitmap, TCVBitmap& Target);

// Histograms and image statistics: the mean red, green and blue levels of a picture.
#pragma once

#include <cstdint>

class TCVBitmap;

// The mean red, green and blue levels of a picture of any format, averaged over the rows of the per-row
// averages (both divisions truncate). Levels: cv1g 255 or 0; cv8p the palette colour; cv8g the byte; cv16g the
// 16-bit value (so the means are on a 0..65535 scale); cv32f trunc(value x 255); cvCMYK and cvCIELab their
// colour; cv48RGB trunc(word / 65535 x 255); cv24RGB and cv32RGB their bytes; cvnull gives 0. A picture without
// rows or columns gives 128 for each.
void _GetMediaContrastRGB(TCVBitmap& Bitmap, int32_t& Red, int32_t& Green, int32_t& Blue);

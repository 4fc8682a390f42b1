// The preset frames' list, built at start-up.
#include "view/thumbnails/preset_images.h"

std::vector<TCVPresetImage> cvgPresetImages;

// Assigning the whole list replaces any earlier contents, so a repeated call adds no duplicates.
// Entries only point at the constant PNG data, so clearing them frees no picture.
void CVInitialize_cvpresetim()
{
    cvgPresetImages = {
        {cvPRESETTHUMB1Size, cvPRESETTHUMB1, ioPNG, {18, 29, 140, 119}},
        {cvPRESETTHUMB2Size, cvPRESETTHUMB2, ioPNG, {13, 1, 95, 98}},
        {cvPRESETTHUMB3Size, cvPRESETTHUMB3, ioPNG, {30, 14, 147, 92}},
        {cvPRESETTHUMB4Size, cvPRESETTHUMB4, ioPNG, {17, 17, 131, 131}},
    };
}

void CVFinalize_cvpresetim()
{
    cvgPresetImages.clear();
}

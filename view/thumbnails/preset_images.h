// The four ready-made thumbnail frames: PNG files carried in the program, with the opening where the picture goes,
// listed in cvgPresetImages from the library's start-up to its shut-down.
#pragma once

#include "io/formats/format_registry.h"
#include "platform/base/types.h"

#include <cstdint>
#include <vector>

// One preset frame: its PNG file (the program's constant data, not owned) and its opening in frame pixels.
struct TCVPresetImage
{
    int32_t Size = 0;
    const uint8_t* Data = nullptr;
    TIOFileTypeCode FileType = ioPNG;
    TRect ImageRect{};
};

// The presets by index; empty outside the library's start-up and shut-down.
extern std::vector<TCVPresetImage> cvgPresetImages;

void CVInitialize_cvpresetim();
void CVFinalize_cvpresetim();

// The frames' files (preset_images_data.cpp, made by tools/make_preset_frames.cpp).
extern const uint8_t cvPRESETTHUMB1[];
extern const int32_t cvPRESETTHUMB1Size;
extern const uint8_t cvPRESETTHUMB2[];
extern const int32_t cvPRESETTHUMB2Size;
extern const uint8_t cvPRESETTHUMB3[];
extern const int32_t cvPRESETTHUMB3Size;
extern const uint8_t cvPRESETTHUMB4[];
extern const int32_t cvPRESETTHUMB4Size;

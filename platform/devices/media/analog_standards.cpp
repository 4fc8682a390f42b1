// The analog standards table.
#include "platform/devices/media/analog_standards.h"

#include <linux/videodev2.h>

namespace qm::media {

namespace {

// Video4Linux names a few standards its own way: NTSC M of Japan is M_JP, NTSC 4.43 is 443, PAL N combination is
// Nc, and SECAM L' is LC.
constexpr std::array<TAnalogStandard, kAnalogStandardCount> kStandards{{
    {"None", 0, 0},
    {"NTSC_M", 0x1, V4L2_STD_NTSC_M},
    {"NTSC_M_J", 0x2, V4L2_STD_NTSC_M_JP},
    {"NTSC_433", 0x4, V4L2_STD_NTSC_443},
    {"PAL_B", 0x10, V4L2_STD_PAL_B},
    {"PAL_D", 0x20, V4L2_STD_PAL_D},
    {"PAL_H", 0x80, V4L2_STD_PAL_H},
    {"PAL_I", 0x100, V4L2_STD_PAL_I},
    {"PAL_M", 0x200, V4L2_STD_PAL_M},
    {"PAL_N", 0x400, V4L2_STD_PAL_N},
    {"PAL_60", 0x800, V4L2_STD_PAL_60},
    {"SECAM_B", 0x1000, V4L2_STD_SECAM_B},
    {"SECAM_D", 0x2000, V4L2_STD_SECAM_D},
    {"SECAM_G", 0x4000, V4L2_STD_SECAM_G},
    {"SECAM_H", 0x8000, V4L2_STD_SECAM_H},
    {"SECAM_K", 0x10000, V4L2_STD_SECAM_K},
    {"SECAM_K1", 0x20000, V4L2_STD_SECAM_K1},
    {"SECAM_L", 0x40000, V4L2_STD_SECAM_L},
    {"SECAM_L1", 0x80000, V4L2_STD_SECAM_LC},
    {"PAL_N_COMBO", 0x100000, V4L2_STD_PAL_Nc},
}};

} // namespace

const std::array<TAnalogStandard, kAnalogStandardCount>& AnalogStandards()
{
    return kStandards;
}

uint32_t AnalogFlagsOfVideo4Linux(uint64_t Standards)
{
    uint32_t flags = 0;
    for (const TAnalogStandard& standard : kStandards)
        if ((Standards & standard.Video4Linux) != 0)
            flags |= standard.Flag;
    return flags;
}

} // namespace qm::media

// Single channels of a picture as grey pictures (red, green, blue; hue, saturation, value) and the integer HSB
// colour model (hue 0..359, saturation and brightness 0..255).
#pragma once

#include "core/base/defs.h"

#include <cstdint>
#include <memory>

class TCVBitmap;
class TObject;

inline constexpr TCVPixelFormatSet kChannelFormats{cv24RGB};

// A new cv24RGB picture holding byte Channel of each pixel (0 blue, 1 green, 2 red; above 2 counts as 2, below
// 0 as 0) in all three bytes; nil unless Source is cv24RGB. Progress after row y (from 0): trunc(y x (100 /
// height)).
std::unique_ptr<TCVBitmap> _GetRGBChannel(TCVBitmap& Source, int32_t Channel, const TCVProgressEvent& OnProgress,
                                          TObject* Sender);
// The same for hue (0, and any channel but 1 and 2), saturation (1) or value (2) of RGB2HSV, scaled to 0..255:
// trunc(hue / 359 x 255), trunc(saturation / 99 x 255), trunc(value / 99 x 255).
std::unique_ptr<TCVBitmap> _GetHSVChannel(TCVBitmap& Source, int32_t Channel, const TCVProgressEvent& OnProgress,
                                          TObject* Sender);
// Allocates each target as cv24RGB of Source's size and fills it with its channel; nothing happens unless Source
// is cv24RGB. Nil targets are skipped.
void _GetRGBChannelAll(TCVBitmap& Source, TCVBitmap* Red, TCVBitmap* Green, TCVBitmap* Blue,
                       const TCVProgressEvent& OnProgress, TObject* Sender);
void _GetHSVChannelAll(TCVBitmap& Source, TCVBitmap* Hue, TCVBitmap* Saturation, TCVBitmap* Value,
                       const TCVProgressEvent& OnProgress, TObject* Sender);

// Hue 0..359 (0 for a grey), saturation and brightness 0..255.
void CVRGBtoHSB(uint8_t Red, uint8_t Green, uint8_t Blue, uint16_t& Hue, uint16_t& Saturation, uint16_t& Brightness);
// The colour of an HSB triple; the hue is taken modulo 360. Each output is the low byte of its value.
void CVHSBtoRGB(uint16_t Hue, uint16_t Saturation, uint16_t Brightness, uint8_t& Red, uint8_t& Green, uint8_t& Blue);

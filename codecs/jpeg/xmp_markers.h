// XMP packets of the I/O parameters in JPEG APP1 markers: loading a payload's packet and making the payload.
#pragma once

#include "core/metadata/xmp.h"

#include <cstdint>
#include <vector>

class TIOParamsVals;

// Stores the packet of such a payload, byte for byte up to the payload's end, as Params' XMP text and returns
// true; without a packet returns false and leaves the text alone.
bool CVLoadXMPFromJpegTag(const uint8_t* Data, int32_t Length, TIOParamsVals* Params);

// The payload for Params' XMP text: the signature, a zero byte and the text (29 bytes for an empty text).
void CVSaveXMPToJpegTag(const TIOParamsVals* Params, std::vector<uint8_t>& Data);

// The JPEG data stream as the codec sees it: marker codes, the ICC profile chunks of APP2 and the limits of the
// search for a JPEG start.
#pragma once

#include <cstdint>
#include <string_view>

namespace qm::jpeg {

// Every marker is 0xFF and a code byte; all but SOI, EOI, RSTn and TEM carry a big-endian 16-bit length that
// counts itself.
inline constexpr uint8_t kMarkerPrefix = 0xFF;
inline constexpr uint8_t kSOI = 0xD8;  // start of image: the data's first marker
inline constexpr uint8_t kEOI = 0xD9;  // end of image
inline constexpr uint8_t kSOS = 0xDA;  // start of scan: entropy-coded data follows
inline constexpr uint8_t kDQT = 0xDB;  // quantisation tables
inline constexpr uint8_t kTEM = 0x01;  // temporary marker, without length
inline constexpr uint8_t kRST0 = 0xD0; // restart markers RST0-RST7, without length
inline constexpr uint8_t kRST7 = 0xD7;
inline constexpr uint8_t kAPP0 = 0xE0; // JFIF header (the first one); APP0-APP15 are 0xE0-0xEF
inline constexpr uint8_t kAPP1 = 0xE1; // EXIF block or XMP packet
inline constexpr uint8_t kAPP2 = 0xE2; // ICC profile chunks
inline constexpr uint8_t kAPP12 = 0xEC;
inline constexpr uint8_t kAPP13 = 0xED; // IPTC records (Photoshop resources)
inline constexpr uint8_t kAPP14 = 0xEE; // Adobe colour transform, which the library writes itself
inline constexpr uint8_t kAPP15 = 0xEF;
inline constexpr uint8_t kCOM = 0xFE; // comment

// A segment's length field counts itself: its payload is at most this long.
inline constexpr int32_t kMaxSegmentPayload = 65533;
// The most payload bytes the library is asked to keep of a marker it saves.
inline constexpr unsigned kMarkerSaveLimit = 0xFFFF;

// Frame headers SOF0-SOF15 are 0xC0-0xCF except DHT (C4), JPG (C8) and DAC (CC).
constexpr bool IsFrameHeader(uint8_t Code)
{
    return Code >= 0xC0 && Code <= 0xCF && Code != 0xC4 && Code != 0xC8 && Code != 0xCC;
}

// Markers without a length field.
constexpr bool IsStandalone(uint8_t Code)
{
    return Code == kSOI || Code == kEOI || Code == kTEM || (Code >= kRST0 && Code <= kRST7);
}

// An APP2 ICC chunk: the signature with its zero byte, the 1-based chunk number, the chunk count, then the
// profile's bytes.
inline constexpr std::string_view kICCSignature{"ICC_PROFILE\0", 12};
inline constexpr int32_t kICCChunkHeader = 14;

// The JPEG start FF D8 FF is looked for at the stream's position and the next 149 positions.
inline constexpr int32_t kStartSearchPositions = 150;

// JFIF density units.
inline constexpr int32_t kDensityAspectOnly = 0;
inline constexpr int32_t kDensityPerInch = 1;
inline constexpr int32_t kDensityPerCentimetre = 2;

} // namespace qm::jpeg

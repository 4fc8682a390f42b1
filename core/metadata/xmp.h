// XMP packets in JPEG APP1 markers: the namespace signature and finding the packet in a payload.
#pragma once

#include <cstdint>
#include <string_view>

// The XMP namespace signature that opens an XMP APP1 payload, followed there by a zero byte and the packet.
inline constexpr std::string_view CVXMPNamespaceSignature{"http://ns.adobe.com/xap/1.0/"};

// The start of the packet in an APP1 payload of Length bytes: just after the first zero byte, when the payload
// holds at least 30 bytes and starts with the first 24 characters of the signature; otherwise nil. The zero
// byte is looked for only inside the payload, so a payload without one holds no packet.
const uint8_t* CVFindXMPFromJpegTag(const uint8_t* Data, int32_t Length);

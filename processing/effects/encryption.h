// Scrambling a picture's rows with a 64-bit block cipher of the TEA family and a 128-bit key. It keeps pictures
// made by earlier versions readable; it protects nothing (equal rows stay equal, row tails are a plain XOR).
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

class TCVBitmap;
class TObject;

// Bytes a key must have; the words are read little-endian from them.
inline constexpr size_t kCipherKeyBytes = 16;
using TCipherKey = std::array<uint32_t, 4>;

// The key words of at least 16 key bytes.
TCipherKey CVCipherKeyOf(std::span<const uint8_t, kCipherKeyBytes> Key);
// The 16 key bytes a password gives: kj = c + (kj shl (3 + j)) + (kj shl (13 + j)) - kj for each password byte c.
std::array<uint8_t, kCipherKeyBytes> CVPasswordKey(const std::string& Password);

// One 64-bit block, In and Out may be the same words.
void CVTEAEncipher64(const uint32_t* In, uint32_t* Out, const uint32_t* Key);
void CVTEADecipher64(const uint32_t* In, uint32_t* Out, const uint32_t* Key);

// Every row's pixel bytes (without the alignment padding) in blocks of 8 from the row start; a tail of fewer than 8
// bytes is XORed with the first key bytes. Progress after row y (from 0): trunc(y / height x 100).
void CVEncipherBitmap(TCVBitmap& Bitmap, const uint32_t* Key, const TCVProgressEvent& OnProgress, TObject* Sender);
void CVDecipherBitmap(TCVBitmap& Bitmap, const uint32_t* Key, const TCVProgressEvent& OnProgress, TObject* Sender);

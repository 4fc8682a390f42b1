// The row cipher: blocks of 8 bytes through a TEA-like round, tails XORed with the key bytes.
#include "processing/effects/encryption.h"

#include "core/bitmap/bitmap.h"

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kRounds = 32;
// Deciphering starts from the sum that enciphering ends with: 32 x 0x9E3779B9 is 0x13C6EF3720,
// whose low 32 bits are these.
constexpr uint32_t kDecipherSum = 0xC6EF3720u; // kRounds x kDelta, modulo 2^32
constexpr size_t kBlockBytes = 8;

// The round function; it is not the published TEA's and must stay as it is for stored pictures to open.
uint32_t Mix(uint32_t w, uint32_t ka, uint32_t kb, uint32_t sum)
{
    // Needs no inverse: deciphering recomputes the same value and subtracts it, modulo 2^32.
    return (((((w << 4) + ka) ^ w) + sum) ^ (w >> 5)) + kb;
}

// Built byte by byte, so the result depends on neither the host's byte order nor alignment: bytes
// 1, 2, 0, 0 give 513.
uint32_t LoadWord(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void StoreWord(uint32_t w, uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(w >> (8 * i));
}

using TBlockFunction = void (*)(const uint32_t* In, uint32_t* Out, const uint32_t* Key);

void CipherRow(uint8_t* Row, int64_t Length, const uint32_t* Key, TBlockFunction Block)
{
    int64_t at = 0;
    for (; at + static_cast<int64_t>(kBlockBytes) <= Length; at += kBlockBytes) {
        uint32_t words[2] = {LoadWord(Row + at), LoadWord(Row + at + 4)};
        Block(words, words, Key);
        StoreWord(words[0], Row + at);
        StoreWord(words[1], Row + at + 4);
    }
    // At most 7 bytes remain, so only Key[0] and Key[1] are used. XOR undoes itself, which lets
    // both directions share this loop. A 20-byte row has two blocks, then bytes 16 to 19 take the
    // bytes of Key[0].
    for (int64_t j = 0; at + j < Length; ++j)
        Row[at + j] ^= static_cast<uint8_t>(Key[j / 4] >> (8 * (j % 4)));
}

void CipherBitmap(TCVBitmap& Bitmap, const uint32_t* Key, const TCVProgressEvent& OnProgress, TObject* Sender,
                  TBlockFunction Block)
{
    const int32_t height = Bitmap.GetHeight();
    // Rounded up to whole bytes for formats below 8 bits: 10 pixels of 1 bit take 2 bytes.
    const int64_t length = (int64_t{Bitmap.GetWidth()} * Bitmap.GetBitCount() + 7) / 8;
    for (int32_t y = 0; y < height; ++y) {
        CipherRow(Bitmap.GetScanLine(y), length, Key, Block);
        if (OnProgress)
            OnProgress(Sender, static_cast<int32_t>(static_cast<double>(y) / height * 100));
    }
}

} // namespace

TCipherKey CVCipherKeyOf(std::span<const uint8_t, kCipherKeyBytes> Key)
{
    return {LoadWord(&Key[0]), LoadWord(&Key[4]), LoadWord(&Key[8]), LoadWord(&Key[12])};
}

std::array<uint8_t, kCipherKeyBytes> CVPasswordKey(const std::string& Password)
{
    TCipherKey k{};
    for (const char ch : Password) {
        // Without the cast, bytes from 128 up would be sign-extended where char is signed.
        const auto c = static_cast<uint8_t>(ch);
        // Unsigned arithmetic wraps. The first byte gives all four words the same value; from the
        // second on, the shifts by j make them differ.
        for (uint32_t j = 0; j < 4; ++j)
            k[j] = c + (k[j] << (3 + j)) + (k[j] << (13 + j)) - k[j];
    }
    std::array<uint8_t, kCipherKeyBytes> bytes{};
    for (size_t j = 0; j < 4; ++j)
        StoreWord(k[j], &bytes[4 * j]);
    return bytes;
}

void CVTEAEncipher64(const uint32_t* In, uint32_t* Out, const uint32_t* Key)
{
    // Both words are read before Out is written, as CipherRow passes one array for both.
    uint32_t w0 = In[0];
    uint32_t w1 = In[1];
    uint32_t sum = 0;
    for (int i = 0; i < kRounds; ++i) {
        sum += kDelta;
        w0 += Mix(w1, Key[0], Key[1], sum);
        // Uses the w0 just updated, so the order of these two lines is part of the cipher.
        w1 += Mix(w0, Key[2], Key[3], sum);
    }
    Out[0] = w0;
    Out[1] = w1;
}

void CVTEADecipher64(const uint32_t* In, uint32_t* Out, const uint32_t* Key)
{
    uint32_t w0 = In[0];
    uint32_t w1 = In[1];
    uint32_t sum = kDecipherSum;
    for (int i = 0; i < kRounds; ++i) {
        // Undoes a round backwards: w1 first, while w0 still holds the value that was mixed into
        // it, and sum is lowered last.
        w1 -= Mix(w0, Key[2], Key[3], sum);
        w0 -= Mix(w1, Key[0], Key[1], sum);
        sum -= kDelta;
    }
    Out[0] = w0;
    Out[1] = w1;
}

void CVEncipherBitmap(TCVBitmap& Bitmap, const uint32_t* Key, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    CipherBitmap(Bitmap, Key, OnProgress, Sender, &CVTEAEncipher64);
}

void CVDecipherBitmap(TCVBitmap& Bitmap, const uint32_t* Key, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    CipherBitmap(Bitmap, Key, OnProgress, Sender, &CVTEADecipher64);
}

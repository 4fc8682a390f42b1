// The picture cipher: the block round against worked bytes, row handling, keys and passwords, alpha, undo.
#include "processing/effects/encryption.h"

#include "core/bitmap_test_util.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using qm::test::PixelBytesOf;
using qm::test::TReportLog;

// Pins the picture cipher at three levels: the two-word block functions, the bitmap routines that
// walk rows, and the component methods that add key checks and undo. The direct tests turn kKey's
// sixteen bytes into key words with CVCipherKeyOf, while the fixture hands raw bytes or a password
// to Encrypt and Decrypt. Each round trip needs the same key in both directions, and the snapshots
// to compare with are taken before the first cipher call.
constexpr std::array<uint8_t, 16> kKey{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void FillRow(TCVBitmap& b, int32_t y)
{
    // Thirty bytes fill a ten-pixel 24-bit row; the values run from 3 to 29 x 7 + 3 = 206, so none
    // wraps.
    for (int i = 0; i < 30; ++i)
        b.GetScanLine(y)[i] = static_cast<uint8_t>(i * 7 + 3);
}

TEST(Cipher, TenPixelRowIsThreeBlocksAndAKeyedTail)
{
    // Worked out by hand from the round: w0 += ((((w1 shl 4) + k0) xor w1) + sum) xor (w1 shr 5)) + k1, ...
    const std::vector<uint8_t> expected{0x59, 0xF0, 0x00, 0x8B, 0xF0, 0x2E, 0xC7, 0xB3, 0x70, 0xCB,
                                        0x75, 0x7C, 0x4E, 0x80, 0x2E, 0x58, 0x5B, 0x07, 0x1F, 0x0E,
                                        0x54, 0x2E, 0x30, 0xB7, 0xAA, 0xB0, 0xBA, 0xC4, 0xC2, 0xC8};
    // A row of 30 bytes splits into 3 x 8 bytes for the block round and 6 left over. Those six are
    // XORed with the key bytes from the first on: byte 24 is 171 (0xAB), and 0xAB xor 1 gives the
    // expected 0xAA.
    TCVBitmap b(10, 2, cv24RGB);
    FillRow(b, 0);
    FillRow(b, 1);
    const TCipherKey key = CVCipherKeyOf(kKey);
    TReportLog log;
    CVEncipherBitmap(b, key.data(), log.Event(), nullptr);
    for (int32_t y = 0; y < 2; ++y) // rows are independent: equal rows stay equal
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(b.GetScanLine(y)[i], expected[i]) << y << "," << i;
    // Progress is reported once before or during each row as row x 100 / height, so two rows give
    // 0 and 50 and no closing 100.
    EXPECT_EQ(log.Values, (std::vector<int32_t>{0, 50}));
    CVDecipherBitmap(b, key.data(), nullptr, nullptr);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(b.GetScanLine(1)[i], static_cast<uint8_t>(i * 7 + 3));
}

TEST(Cipher, BlockFunctionsInvertEachOtherInPlace)
{
    const TCipherKey key{0xDEADBEEF, 1, 0xFFFFFFFF, 42};
    uint32_t words[2] = {0x01234567, 0x89ABCDEF};
    // Source and destination are the same array, so both words must be read before either is
    // overwritten.
    CVTEAEncipher64(words, words, key.data());
    EXPECT_NE(words[0], 0x01234567u);
    CVTEADecipher64(words, words, key.data());
    EXPECT_EQ(words[0], 0x01234567u);
    EXPECT_EQ(words[1], 0x89ABCDEFu);
}

TEST(Cipher, PasswordKeys)
{
    // Five characters fill all sixteen key bytes. The bytes are fixed here because a changed
    // derivation would leave pictures enciphered under a password unreadable.
    const std::array<uint8_t, 16> quill{0xED, 0x4B, 0x72, 0x5F, 0x95, 0x3B, 0x72, 0x7C,
                                        0xE5, 0xB6, 0x86, 0x48, 0x85, 0xED, 0x87, 0xF5};
    EXPECT_EQ(CVPasswordKey("Quill"), quill);
    EXPECT_EQ(CVPasswordKey(""), (std::array<uint8_t, 16>{}));
}

class CipherMethods : public testing::Test
{
protected:
    CipherMethods()
    {
        picture.Allocate(13, 5, cv24RGB);
        qm::test::WritePattern(picture, 9);
        // The alpha plane has the picture's own size. Ownership moves into the picture, so the
        // snapshot below reads it back through GetAlphaChannel.
        auto alpha = std::make_unique<TCVBitmap>(13, 5, cv8g);
        qm::test::WritePattern(*alpha, 4);
        picture.SetAlphaChannel(std::move(alpha));
        proc->SetAttachedCVBitmap(&picture);
        proc->SetAutoUndo(true);
        original = PixelBytesOf(picture);
        originalAlpha = PixelBytesOf(*picture.GetAlphaChannel());
    }

    TCVBitmap picture;
    std::vector<uint8_t> original;
    std::vector<uint8_t> originalAlpha;
    // Declared last and so destroyed first: the attached picture is still alive when the component
    // goes.
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
};

TEST_F(CipherMethods, RoundTripsRestorePictureAndAlpha)
{
    proc->Encrypt(kKey);
    EXPECT_NE(PixelBytesOf(picture), original);
    EXPECT_NE(PixelBytesOf(*picture.GetAlphaChannel()), originalAlpha);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Encrypt");
    // A second pass enciphers the already enciphered bytes, so two Decrypt calls are needed to get
    // back.
    proc->Encrypt(kKey);
    proc->Decrypt(kKey);
    proc->Decrypt(kKey);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Decrypt");
    EXPECT_EQ(PixelBytesOf(picture), original);
    EXPECT_EQ(PixelBytesOf(*picture.GetAlphaChannel()), originalAlpha);

    proc->Encrypt(std::string("open sesame"));
    proc->Decrypt(std::string("open Sesame"));
    EXPECT_NE(PixelBytesOf(picture), original);
    // Deciphering with the wrong password only scrambles further, but it loses nothing:
    // enciphering with that same password cancels it, and the right password then removes the
    // first layer.
    proc->Encrypt(std::string("open Sesame"));
    proc->Decrypt(std::string("open sesame"));
    EXPECT_EQ(PixelBytesOf(picture), original);
}

TEST_F(CipherMethods, EmptyPasswordScramblesBlocksButNotTails)
{
    proc->Encrypt(std::string());
    const std::vector<uint8_t> after = PixelBytesOf(picture);
    const size_t row = 39; // 13 pixels: four blocks and a 7-byte tail
    for (size_t y = 0; y < 5; ++y) {
        EXPECT_NE(std::vector<uint8_t>(after.begin() + y * row, after.begin() + y * row + 32),
                  std::vector<uint8_t>(original.begin() + y * row, original.begin() + y * row + 32));
        for (size_t i = 32; i < row; ++i)
            EXPECT_EQ(after[y * row + i], original[y * row + i]);
    }
}

TEST_F(CipherMethods, ShortKeyChangesNothingAndSavesNoUndo)
{
    TReportLog log;
    log.Listen(*proc);
    const std::array<uint8_t, 15> shortKey{};
    // Undo saving is on in the fixture, so a count of 0 shows that a 15-byte key is turned down
    // before an entry is made.
    proc->Encrypt(shortKey);
    proc->Decrypt(shortKey);
    EXPECT_EQ(PixelBytesOf(picture), original);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(log.Finished, 0);
}

TEST(CipherFormats, EveryFormatRoundTripsAsRowBytes)
{
    const TCipherKey key = CVCipherKeyOf(kKey);
    for (const TCVPixelFormat format : qm::test::kAllFormats) {
        // Eleven pixels make 11 bytes in cv8g (one block and 3 over) and 33 in cv24RGB (four
        // blocks and 1 over).
        TCVBitmap b(11, 3, format);
        qm::test::WritePattern(b, 3);
        const std::vector<uint8_t> before = PixelBytesOf(b);
        CVEncipherBitmap(b, key.data(), nullptr, nullptr);
        EXPECT_NE(PixelBytesOf(b), before) << qm::test::FormatName(format);
        CVDecipherBitmap(b, key.data(), nullptr, nullptr);
        EXPECT_EQ(PixelBytesOf(b), before) << qm::test::FormatName(format);
    }
}

} // namespace

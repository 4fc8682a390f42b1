// Shared definitions: pixel-format tables, TIFF field sizes, the library grey and its weights.
#include "core/base/defs.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Restores the unit's start values whatever a test changed.
class GreyWeights : public testing::Test
{
protected:
    // The weights are globals, so a test that changes them would otherwise pass its values on to
    // the tests that run after it.
    void TearDown() override { CVInitialize_qucvdefs(); }
};

TEST(PixelFormatTables, BitsAndChannelsFollowTheFormatValue)
{
    struct Row
    {
        TCVPixelFormat format;
        int32_t bits;
        int32_t channels;
    };
    const Row rows[] = {
        {cvnull, 0, 0}, {cv1g, 1, 1},    {cv8p, 8, 1},     {cv8g, 8, 1},      {cv16g, 16, 1},   {cv24RGB, 24, 3},
        {cv32f, 32, 1}, {cvCMYK, 32, 4}, {cv48RGB, 48, 3}, {cvCIELab, 24, 3}, {cv32RGB, 32, 4},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(qm::BitCountOf(row.format), row.bits) << int(row.format);
        EXPECT_EQ(qm::ChannelCountOf(row.format), row.channels) << int(row.format);
    }
    // 11 is one past cv32RGB, the highest format value; a value outside the tables must give 0
    // bits.
    EXPECT_EQ(qm::BitCountOf(static_cast<TCVPixelFormat>(11)), 0);
    EXPECT_EQ(int(cv32RGB), 10);
}

TEST(ColourRecords, BytesLieInStoredOrder)
{
    const uint8_t bytes[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    TRGB rgb;
    std::memcpy(&rgb, bytes, sizeof rgb);
    // Blue is the first byte in memory and red the third, so 0x11 lands in b and 0x33 in r.
    EXPECT_EQ(rgb.b, 0x11);
    EXPECT_EQ(rgb.r, 0x33);
    TRGB48 rgb48;
    std::memcpy(&rgb48, bytes, sizeof rgb48);
    EXPECT_EQ(rgb48.r, 0x2211); // red first, little-endian words
    EXPECT_EQ(rgb48.b, 0x6655);
    TCIELab lab;
    const uint8_t labBytes[3] = {200, 0x80, 0x7F};
    std::memcpy(&lab, labBytes, sizeof lab);
    // The two colour axes are signed bytes: 0x80 reads as -128 and 0x7F as 127.
    EXPECT_EQ(lab.a, -128);
    EXPECT_EQ(lab.b, 127);
}

TEST(TiffFieldSizes, TypesOneToTwelveAndNothingElse)
{
    // Indexed by TIFF type number. Slot 0 is not a field type, so its size is 0, the same answer
    // as for numbers past either end.
    const int32_t expected[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    for (int32_t type = 0; type <= 12; ++type)
        EXPECT_EQ(qm::TagSizeOf(type), expected[type]) << type;
    EXPECT_EQ(qm::TagSizeOf(13), 0);
    EXPECT_EQ(qm::TagSizeOf(-1), 0);
}

TEST_F(GreyWeights, StartWeightsGiveTheLibraryGrey)
{
    struct Row
    {
        TRGB colour;
        int32_t grey;
    };
    // TRGB is filled blue first, so {0, 0, 255} is pure red. The three pure colours add up to 53 +
    // 181 + 20 = 254, yet white gives 255: the fraction is dropped once, after the weighted
    // channels are summed, not per channel.
    const Row rows[] = {
        {{0, 0, 255}, 53}, {{0, 255, 0}, 181}, {{255, 0, 0}, 20}, {{255, 255, 255}, 255}, {{0, 0, 0}, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(qm::LibraryGrey(row.colour), row.grey) << int(row.colour.r) << "," << int(row.colour.g);
}

TEST_F(GreyWeights, ChangedWeightsApplyToTheNextConversion)
{
    gRedToGrayCoef = 30;
    gGreenToGrayCoef = 59;
    gBlueToGrayCoef = 11;
    // The new weights add up to 100: 255 * 30 / 100 = 76.5 gives 76, and 255 * 59 / 100 = 150.45
    // gives 150.
    EXPECT_EQ(qm::LibraryGrey(TRGB{0, 0, 255}), 76);
    EXPECT_EQ(qm::LibraryGrey(TRGB{0, 255, 0}), 150);
    CVInitialize_qucvdefs();
    EXPECT_EQ(qm::LibraryGrey(TRGB{0, 0, 255}), 53);
}

TEST(SharedGlobals, StartValues)
{
    EXPECT_EQ(CVMAINVERSION, "3.0.2");
    EXPECT_EQ(cvgDialogsBackground, cvdbDefault);
    EXPECT_FALSE(gAVIFILEinit);
}

TEST(PixelFormatSet, StoresElevenFormatsInTwoBytes)
{
    const TCVPixelFormatSet set{cv1g, cv32RGB};
    EXPECT_TRUE(set.Contains(cv32RGB));
    EXPECT_FALSE(set.Contains(cv24RGB));
    // Each format is the bit of its own value: 1 sets bit 1 of the first byte, and 10 sets bit 2
    // of the second.
    EXPECT_EQ(set.Bytes()[0], 0x02);
    EXPECT_EQ(set.Bytes()[1], 0x04);
}

} // namespace

// The icon and cursor front ends: a save writes the listed sizes at their depths, file and stream loads read
// the picture the index names with its transparency, and a cursor load gives its hot spot.
#include "tests/io/io_test_support.h"

#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::test {
namespace {

TEST(IcoFrontEnd, ASaveWritesTheListedSizesAndALoadReadsThePictureTheIndexNames)
{
    TTempFolder folder;
    TCVBitmap source(9, 9, cv24RGB);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x)
            source.SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x * 20), 40, static_cast<uint8_t>(y * 20)});
    source.SetAlpha(0, 0, 0);
    auto writer = MakeComponent<TCorvaneIO>(nullptr);
    writer->SetAttachedCVBitmap(&source);
    // The sizes end at the first of width 0; the third entry is not written.
    writer->Params().ICO_Sizes = {{{9, 9}, {4, 4}, {0, 0}, {8, 8}}};
    writer->Params().ICO_BitCount = {{32, 24, 0, 8}};
    const std::string file = folder.File("two.ico");
    writer->SaveToFileICO(file);
    ASSERT_FALSE(writer->GetAborting());
    TMemoryStream stream;
    writer->SaveToStreamICO(&stream);
    ASSERT_FALSE(writer->GetAborting());
    writer->SetAttachedCVBitmap(nullptr);

    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->LoadFromFileICO(file);
    ASSERT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().FileType, ioICO);
    EXPECT_EQ(reader->Params().ICO_Sizes[1], (TSize{4, 4}));
    EXPECT_EQ(reader->Params().ICO_Sizes[2], (TSize{0, 0}));
    TCVBitmap& loaded = *reader->GetCVBitmap();
    EXPECT_EQ(loaded.GetWidth(), 9);
    ASSERT_TRUE(loaded.GetHasAlphaChannel());
    EXPECT_EQ(loaded.GetAlpha(0, 0), 0);
    EXPECT_EQ(loaded.GetAlpha(1, 0), 255);

    reader->Params().ICO_ImageIndex = 1;
    stream.SetPosition(0);
    reader->LoadFromStreamICO(&stream);
    EXPECT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->GetCVBitmap()->GetWidth(), 4);
}

TEST(IcoFrontEnd, ACursorLoadGivesItsHotSpot)
{
    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->LoadFromFileCUR(TestDataDir() + "/ico/cursor-4bit.cur");
    ASSERT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().FileType, ioCUR);
    EXPECT_EQ(reader->Params().CUR_XHotSpot, 5);
    EXPECT_EQ(reader->Params().CUR_YHotSpot, 7);
    EXPECT_EQ(reader->GetCVBitmap()->GetWidth(), 16);
    EXPECT_TRUE(reader->GetCVBitmap()->GetHasAlphaChannel());
}

} // namespace
} // namespace qm::test

// The maker-note directory in memory: re-reading its table, what an empty or cut stream leaves, and emptying it
// through the parameters that own it.
#include "codecs/params/io_params.h"
#include "codecs/params/tiff_tags_handler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Two entries (an inline SHORT 7 with tag 1, three LONGs with tag 2 at offset 26) and the LONGs.
const std::vector<uint8_t> kDirectory = {2,  0,                                 // entries
                                         1,  0, 3, 0, 1,  0, 0, 0, 7,  0, 0, 0, // tag 1, SHORT, 1 value: 7
                                         2,  0, 4, 0, 3,  0, 0, 0, 26, 0, 0, 0, // tag 2, LONG, 3 values at 26
                                         10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0};

void Fill(TCVTagsHandler& Handler, const std::vector<uint8_t>& Bytes)
{
    Handler.GetData()->Clear();
    Handler.GetData()->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    Handler.Update();
}

TEST(TagsHandler, UpdateReadsTheTableAndAnEmptyStreamLeavesIt)
{
    TCVTagsHandler handler;
    EXPECT_FALSE(handler.TagExists(1));
    Fill(handler, kDirectory);
    EXPECT_EQ(handler.GetInteger(1), 7);
    EXPECT_EQ(handler.GetIntegerIndexed(2, 1), 20);
    EXPECT_EQ(handler.GetIntegerIndexed(2, -1), 0);
    EXPECT_EQ(handler.TagLength(2), 3);
    EXPECT_EQ(handler.GetInteger(9), 0);
    handler.GetData()->Clear();
    handler.Update();
    EXPECT_TRUE(handler.TagExists(1));
    EXPECT_EQ(handler.GetInteger(1), 7);
}

// A count larger than the stream keeps the entries the stream holds whole; values past its end read as 0.
TEST(TagsHandler, ACutTableKeepsItsWholeEntries)
{
    TCVTagsHandler handler;
    std::vector<uint8_t> cut(kDirectory.begin(), kDirectory.begin() + 26);
    cut[0] = 200;
    Fill(handler, cut);
    EXPECT_EQ(handler.GetEnv().Tags.size(), 2U);
    EXPECT_EQ(handler.GetInteger(1), 7);
    std::vector<int32_t> values = {99};
    EXPECT_EQ(handler.GetIntegerArray(2, values), 0);
    EXPECT_EQ(values, std::vector<int32_t>{99});
    EXPECT_EQ(handler.GetIntegerIndexed(2, 1), 0);
}

// Emptying the maker note of the parameters (ResetEXIF, or an Assign from parameters without one) drops its
// entries along with its bytes: nothing of the old note can still be read.
TEST(TagsHandler, ParametersEmptyTheWholeDirectory)
{
    TIOParamsVals params(nullptr);
    Fill(params.EXIF_MakerNote, kDirectory);
    params.ResetEXIF();
    EXPECT_FALSE(params.EXIF_MakerNote.TagExists(1));

    Fill(params.EXIF_MakerNote, kDirectory);
    TIOParamsVals without(nullptr);
    params.Assign(&without);
    EXPECT_EQ(params.EXIF_MakerNote.GetData()->GetSize(), 0);
    EXPECT_FALSE(params.EXIF_MakerNote.TagExists(1));

    TIOParamsVals with(nullptr);
    Fill(with.EXIF_MakerNote, kDirectory);
    params.Assign(&with);
    EXPECT_EQ(params.EXIF_MakerNote.GetIntegerIndexed(2, 2), 30);
}

} // namespace

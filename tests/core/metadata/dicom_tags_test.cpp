// The DICOM tag list: adding, finding, reading back and deleting elements, and its stream form: its bytes, the
// zero byte after each value, the empty form and damaged streams.
#include "tests/core/metadata_test_util.h"

#include "core/metadata/dicom_tags.h"
#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::test {
namespace {

// The stored record of one tag: group, element, VR, two zero bytes, four reference bytes, the value length.
TBytes Record(uint16_t group, uint16_t element, const char* vr, const TBytes& reference, int32_t length)
{
    // Both numbers go low byte first, so group 0x7FE0 becomes E0 7F. The record is 8 + 4 + 4 = 16
    // bytes, the size the later sum of the saved stream counts on. The VR must have at least two
    // characters, because vr[0] and vr[1] are read unchecked.
    return Concat({{static_cast<uint8_t>(group), static_cast<uint8_t>(group >> 8), static_cast<uint8_t>(element),
                    static_cast<uint8_t>(element >> 8), static_cast<uint8_t>(vr[0]), static_cast<uint8_t>(vr[1]), 0, 0},
                   reference,
                   Le32(length)});
}

TEST(DicomTagsStream, WritesEachRecordWithZeroReferenceBytesAndReadsItBack)
{
    TCVDICOMTags tags;
    tags.AddTag(0x0010, 0x0010, "PN", "Doe", 3);
    tags.AddTag(0x7FE0, 0x0010, "OB", nullptr, 0);
    TMemoryStream s;
    tags.SaveToStream(&s);
    // A byte 1 marks a list with content, then comes the 32-bit count. "Doe" is followed at once
    // by the next record: the zero byte kept after a value in memory is not written to the stream.
    const TBytes expected = Concat({{1},
                                    Le32(2),
                                    Record(0x0010, 0x0010, "PN", {0, 0, 0, 0}, 3),
                                    BytesOf("Doe"),
                                    Record(0x7FE0, 0x0010, "OB", {0, 0, 0, 0}, 0)});
    EXPECT_EQ(Contents(s), expected);

    // Whatever the reference bytes hold, they are ignored.
    const TBytes stored =
        Concat({{1}, Le32(1), Record(0x0008, 0x0060, "CS", {0xDE, 0xAD, 0xBE, 0xEF}, 2), BytesOf("MR")});
    TCVDICOMTags read;
    read.LoadFromStream(StreamOf(stored).get());
    ASSERT_EQ(read.GetCount(), 1);
    const TCVDICOMTag* tag = read.GetTag(0);
    EXPECT_EQ(tag->Group, 0x0008);
    EXPECT_EQ(tag->Element, 0x0060);
    EXPECT_EQ(std::string(tag->VR.data(), 2), "CS");
    EXPECT_EQ(tag->DataLength, 2);
    // DataLength stays 2 while the buffer holds 3 bytes, 'M', 'R' and the added zero. Code that
    // takes the value's size from Data.size() would be one too high.
    ASSERT_EQ(tag->Data.size(), 3u);
    EXPECT_EQ(tag->Data[2], 0) << "a zero byte follows the value";
}

TEST(DicomTagsStream, AFirstByteZeroIsAnEmptyListAndNothingMoreIsRead)
{
    TCVDICOMTags tags;
    tags.AddTag(1, 2, "US", "\x01\x00", 2);
    // The two 0xFF bytes would be the start of a count if the reader went on. Position 1 after the
    // load shows that they were left alone, and the tag added before is gone.
    auto s = StreamOf({0, 0xFF, 0xFF});
    tags.LoadFromStream(s.get());
    EXPECT_EQ(tags.GetCount(), 0);
    EXPECT_EQ(s->GetPosition(), 1);
}

TEST(DicomTagsStream, CountsAndLengthsBeyondTheStreamRaiseAndKeepTheList)
{
    // The length 0x7FFFFFFF is positive, so it passes as a length and fails only because the
    // stream has no such bytes. The third case fails after one complete record, its value byte 7
    // included.
    const TBytes cases[] = {
        Concat({{1}, Le32(1000000)}),                                         // records not there
        Concat({{1}, Le32(1), Record(1, 1, "OB", {0, 0, 0, 0}, 0x7FFFFFFF)}), // value not there
        Concat({{1}, Le32(2), Record(1, 1, "OB", {0, 0, 0, 0}, 1), {7}}),     // second record missing
        {1, 2, 0},                                                            // count cut short
    };
    for (const TBytes& bytes : cases) {
        TCVDICOMTags tags;
        tags.AddTag(9, 9, "LO", "kept", 4);
        EXPECT_THROW(tags.LoadFromStream(StreamOf(bytes).get()), EReadError);
        EXPECT_EQ(tags.GetCount(), 1);
    }
}

TEST(DicomTags, AddKeepsTwoCharacterVRsAndCopiesTheValueWithAZeroAfterIt)
{
    TCVDICOMTags tags;
    const char text[] = "0123456789";
    EXPECT_EQ(tags.AddTag(0x0010, 0x0020, "LO", text, 10), 0);
    // "L" and "LOX" are not two characters long, so their VR is stored as two zero bytes, but the
    // elements are still added and take indexes 1 and 2. The length argument decides how much is
    // copied: 4 of the ten digits give "0123".
    EXPECT_EQ(tags.AddTag(0x0010, 0x0030, "L", text, 4), 1);
    EXPECT_EQ(tags.AddTag(0x0010, 0x0040, "LOX", text, 4), 2);
    // A negative length counts as no value: DataLength becomes 0 and Data stays empty, without
    // even the closing zero byte.
    EXPECT_EQ(tags.AddTag(0x0010, 0x0050, "CS", text, -3), 3);
    EXPECT_EQ(std::string(tags.GetTag(0)->VR.data(), 2), "LO");
    for (const int32_t i : {1, 2})
        EXPECT_EQ(tags.GetTag(i)->VR, (std::array<char, 2>{0, 0}));
    EXPECT_EQ(tags.GetTagString(0), "0123456789");
    EXPECT_EQ(tags.GetTagString(1), "0123");
    EXPECT_EQ(tags.GetTag(3)->DataLength, 0);
    EXPECT_TRUE(tags.GetTag(3)->Data.empty());
    EXPECT_EQ(tags.GetTagString(3), "");
    // Index 4 equals the count and is the first one out of range. The string getter answers an
    // empty text there, and for -1 as well, instead of raising.
    EXPECT_EQ(tags.GetTagString(4), "");
    EXPECT_EQ(tags.GetTagString(-1), "");
}

TEST(DicomTags, IndexOfFindsTheFirstAndDeleteIgnoresIndexesOutOfRange)
{
    TCVDICOMTags tags;
    tags.AddTag(0x0028, 0x0010, "US", "\x05\x00", 2);
    tags.AddTag(0x0028, 0x0011, "US", "\x07\x00", 2);
    // The same tag is added twice on purpose. The values 5 and 9 tell the two apart when the first
    // has been deleted.
    tags.AddTag(0x0028, 0x0010, "US", "\x09\x00", 2);
    EXPECT_EQ(tags.IndexOf(0x0028, 0x0010), 0);
    EXPECT_EQ(tags.IndexOf(0x0028, 0x0011), 1);
    EXPECT_EQ(tags.IndexOf(0x0028, 0x0012), -1);
    EXPECT_EQ(tags.GetTag(-1), nullptr);
    EXPECT_EQ(tags.GetTag(tags.GetCount()), nullptr);
    tags.DeleteTag(-1);
    tags.DeleteTag(tags.GetCount());
    EXPECT_EQ(tags.GetCount(), 3);
    tags.DeleteTag(0);
    EXPECT_EQ(tags.GetCount(), 2);
    // With the first element gone, 0x0011 moves to index 0 and the second 0x0010 to index 1, so
    // the search now finds the one holding 9.
    EXPECT_EQ(tags.IndexOf(0x0028, 0x0010), 1);
    EXPECT_EQ(tags.GetTag(1)->Data[0], 9);
    // A list assigned from this one holds its elements until either changes; the change is its own.
    TCVDICOMTags copy;
    copy.Assign(&tags);
    EXPECT_EQ(copy.Identity(), tags.Identity());
    // This edit must give the copy its own elements first. If it worked on the shared ones, the
    // source would drop to one element too.
    copy.DeleteTag(0);
    EXPECT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(tags.GetCount(), 2);
}

TEST(DicomTags, LoadingIntoTheSameListReplacesItAndANegativeLengthReadsNoData)
{
    TCVDICOMTags tags;
    tags.AddTag(0x0010, 0x0010, "PN", "Doe", 3);
    tags.AddTag(0x0008, 0x0060, "CS", nullptr, 0);
    TMemoryStream s;
    tags.SaveToStream(&s);
    // Saving leaves the position behind the last byte written, so the stream is rewound before the
    // same list reads it.
    s.SetPosition(0);
    tags.LoadFromStream(&s);
    ASSERT_EQ(tags.GetCount(), 2);
    EXPECT_EQ(tags.GetTagString(0), "Doe");
    EXPECT_EQ(s.GetSize(), 5 + 16 + 3 + 16) << "an empty value is its record only";

    // A negative length: the record alone, no bytes taken for the value.
    const TBytes stored =
        Concat({{1}, Le32(2), Record(1, 2, "OB", {0, 0, 0, 0}, -7), Record(3, 4, "CS", {0, 0, 0, 0}, 1), BytesOf("A")});
    TCVDICOMTags read;
    read.LoadFromStream(StreamOf(stored).get());
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_TRUE(read.GetTag(0)->Data.empty());
    EXPECT_EQ(read.GetTagString(1), "A");
}

} // namespace
} // namespace qm::test

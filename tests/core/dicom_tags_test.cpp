// The DICOM tag list's stream form: its bytes, the zero byte after each value, the empty form and damaged streams.
#include "metadata_test_util.h"

#include "core/metadata/dicom_tags.h"
#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

#include <string>

using namespace qm::test;

namespace {

TBytes Concat(std::initializer_list<TBytes> parts)
{
    TBytes out;
    for (const TBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The stored record of one tag: group, element, VR, two zero bytes, four reference bytes, the value length.
TBytes Record(uint16_t group, uint16_t element, const char* vr, const TBytes& reference, int32_t length)
{
    return Concat({{static_cast<uint8_t>(group), static_cast<uint8_t>(group >> 8), static_cast<uint8_t>(element),
                    static_cast<uint8_t>(element >> 8), static_cast<uint8_t>(vr[0]), static_cast<uint8_t>(vr[1]), 0, 0},
                   reference, Le32(length)});
}

TEST(DicomTagsStream, WritesEachRecordWithZeroReferenceBytesAndReadsItBack)
{
    TCVDICOMTags tags;
    tags.AddTag(0x0010, 0x0010, "PN", "Doe", 3);
    tags.AddTag(0x7FE0, 0x0010, "OB", nullptr, 0);
    TMemoryStream s;
    tags.SaveToStream(&s);
    const TBytes expected = Concat({{1}, Le32(2), Record(0x0010, 0x0010, "PN", {0, 0, 0, 0}, 3), BytesOf("Doe"),
                                    Record(0x7FE0, 0x0010, "OB", {0, 0, 0, 0}, 0)});
    EXPECT_EQ(Contents(s), expected);

    // Whatever the reference bytes hold, they are ignored.
    const TBytes stored = Concat({{1}, Le32(1), Record(0x0008, 0x0060, "CS", {0xDE, 0xAD, 0xBE, 0xEF}, 2), BytesOf("MR")});
    TCVDICOMTags read;
    read.LoadFromStream(StreamOf(stored).get());
    ASSERT_EQ(read.GetCount(), 1);
    const TCVDICOMTag* tag = read.GetTag(0);
    EXPECT_EQ(tag->Group, 0x0008);
    EXPECT_EQ(tag->Element, 0x0060);
    EXPECT_EQ(std::string(tag->VR.data(), 2), "CS");
    EXPECT_EQ(tag->DataLength, 2);
    ASSERT_EQ(tag->Data.size(), 3u);
    EXPECT_EQ(tag->Data[2], 0) << "a zero byte follows the value";
}

TEST(DicomTagsStream, AFirstByteZeroIsAnEmptyListAndNothingMoreIsRead)
{
    TCVDICOMTags tags;
    tags.AddTag(1, 2, "US", "\x01\x00", 2);
    auto s = StreamOf({0, 0xFF, 0xFF});
    tags.LoadFromStream(s.get());
    EXPECT_EQ(tags.GetCount(), 0);
    EXPECT_EQ(s->GetPosition(), 1);
}

TEST(DicomTagsStream, CountsAndLengthsBeyondTheStreamRaiseAndKeepTheList)
{
    const TBytes cases[] = {
        Concat({{1}, Le32(1000000)}),                                                      // records not there
        Concat({{1}, Le32(1), Record(1, 1, "OB", {0, 0, 0, 0}, 0x7FFFFFFF)}),             // value not there
        Concat({{1}, Le32(2), Record(1, 1, "OB", {0, 0, 0, 0}, 1), {7}}),                  // second record missing
        {1, 2, 0},                                                                          // count cut short
    };
    for (const TBytes& bytes : cases) {
        TCVDICOMTags tags;
        tags.AddTag(9, 9, "LO", "kept", 4);
        EXPECT_THROW(tags.LoadFromStream(StreamOf(bytes).get()), EReadError);
        EXPECT_EQ(tags.GetCount(), 1);
    }
}

} // namespace

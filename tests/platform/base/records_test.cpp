// Tests of the little-endian record reader and writer: byte layouts, round trips and short buffers.
#include "platform/base/records.h"

#include <gtest/gtest.h>

#include <limits>

using qm::RecordReader;
using qm::RecordWriter;

TEST(RecordWriter, FieldsAreLittleEndianWithoutPadding)
{
    RecordWriter w;
    w.WriteU8(0x01);
    w.WriteU16(0x0302);
    w.WriteU32(0x07060504);
    w.WriteI32(-2);
    w.WriteI64(0x0F0E0D0C0B0A0908);
    w.WriteBool(true);
    const std::vector<uint8_t> expected{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFE, 0xFF, 0xFF,
                                        0xFF, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x01};
    EXPECT_EQ(w.Bytes(), expected);
}

TEST(RecordWriter, StringsAreLengthPrefixedAndUnterminated)
{
    RecordWriter w;
    w.WriteString("ab");
    w.WriteWideString(u"x\u20AC");
    w.WriteString("");
    const std::vector<uint8_t> expected{2, 0, 0, 0, 'a', 'b', 2, 0, 0, 0, 'x', 0, 0xAC, 0x20, 0, 0, 0, 0};
    EXPECT_EQ(w.Bytes(), expected);
}

TEST(RecordRoundTrip, EveryFieldReadsBackAsWritten)
{
    RecordWriter w;
    w.WriteU8(255);
    w.WriteU16(65535);
    w.WriteU32(0xDEADBEEF);
    w.WriteI32(std::numeric_limits<int32_t>::min());
    w.WriteI64(-1234567890123LL);
    w.WriteFloat(-0.375f);
    w.WriteDouble(1.0 / 3.0);
    w.WriteString(std::string("\x00\xFF\x80", 3)); // bytes kept as bytes, not text
    w.WriteWideString(u"\xD83D\xDE00z");           // a surrogate pair counts as two units
    w.PatchU32(1, 0x11223344);

    RecordReader r(w.Bytes());
    EXPECT_EQ(r.ReadU8(), 255);
    EXPECT_EQ(r.ReadU32(), 0x11223344u); // patched over the u16 and the first bytes of the u32
    r.Seek(7);
    EXPECT_EQ(r.ReadI32(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(r.ReadI64(), -1234567890123LL);
    EXPECT_EQ(r.ReadFloat(), -0.375f);
    EXPECT_EQ(r.ReadDouble(), 1.0 / 3.0);
    EXPECT_EQ(r.ReadString(), std::string("\x00\xFF\x80", 3));
    EXPECT_EQ(r.ReadWideString(), u"\xD83D\xDE00z");
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(RecordReader, ShortBuffersFailWithoutReadingPastTheEnd)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        void (*read)(RecordReader&);
    };
    const Case cases[] = {
        {"u32 from 3 bytes", {1, 2, 3}, [](RecordReader& r) { EXPECT_EQ(r.ReadU32(), 0u); }},
        {"double from 7 bytes", {1, 2, 3, 4, 5, 6, 7}, [](RecordReader& r) { EXPECT_EQ(r.ReadDouble(), 0.0); }},
        {"string longer than the rest", {5, 0, 0, 0, 'a', 'b'}, [](RecordReader& r) { EXPECT_EQ(r.ReadString(), ""); }},
        {"negative string length",
         {0xFF, 0xFF, 0xFF, 0xFF, 'a'},
         [](RecordReader& r) { EXPECT_EQ(r.ReadString(), ""); }},
        {"huge wide count",
         {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0},
         [](RecordReader& r) { EXPECT_EQ(r.ReadWideString(), u""); }},
        {"wide string with an odd tail",
         {2, 0, 0, 0, 'a', 0, 'b'},
         [](RecordReader& r) { EXPECT_EQ(r.ReadWideString(), u""); }},
        {"bytes past the end",
         {1, 2},
         [](RecordReader& r) {
             uint8_t out[3] = {9, 9, 9};
             EXPECT_FALSE(r.ReadBytes(out, 3));
             EXPECT_EQ(out[0], 0); // the caller never sees stale or partial data
         }},
        {"seek past the end", {1, 2}, [](RecordReader& r) { EXPECT_FALSE(r.Seek(3)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A heap copy of exactly the case's size, so the sanitizer sees any read past it.
        const std::vector<uint8_t> exact(c.bytes);
        RecordReader r(exact);
        c.read(r);
        EXPECT_FALSE(r.Ok());
    }
}

TEST(RecordReader, FailureIsStickySoARecordIsCheckedOnce)
{
    const std::vector<uint8_t> bytes{1, 0, 2, 0, 0, 0};
    RecordReader r(bytes);
    EXPECT_EQ(r.ReadU16(), 1);
    EXPECT_EQ(r.ReadU8(), 2);
    EXPECT_EQ(r.ReadU32(), 0u); // only 3 bytes left: fails
    EXPECT_EQ(r.ReadU8(), 0);   // would fit, but the record is already broken
    EXPECT_FALSE(r.Ok());
}

// The JPEG marker list: editing and its index errors, the writer's order (ICC chunks, EXIF first among APP1),
// the stored stream byte for byte and corrupt streams, copies; and the EXIF payload test the order relies on.
#include "tests/core/metadata_test_util.h"

#include "core/metadata/exif.h"
#include "core/metadata/marker_list.h"
#include "core/metadata/xmp.h"
#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

// These are the second bytes of the JPEG markers; the 0xFF that comes before them in a file is not
// part of the type.
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kApp2 = 0xE2;
constexpr uint8_t kApp13 = 0xED;
constexpr uint8_t kCom = 0xFE;

TBytes ExifPayload(char tag)
{
    // The six-byte EXIF head is followed by the start of a little-endian TIFF header. The last
    // byte is free for the caller, so that blocks can be told apart after sorting.
    return Concat({BytesOf(std::string("Exif\0\0II*\0", 10)), {static_cast<uint8_t>(tag)}});
}

TBytes XmpPayload()
{
    // The zero byte is added by hand because a std::string made from the signature does not count
    // its terminator.
    return Concat({BytesOf(std::string(CVXMPNamespaceSignature)), {0}, BytesOf("<x:xmpmeta/>")});
}

TBytes IccChunk(uint8_t sequence)
{
    // The twelve-byte identifier, its zero included, puts the sequence number at offset 12 and the
    // chunk total, fixed at 2, at offset 13. With two data bytes the chunk is 16 bytes long.
    return Concat({BytesOf(std::string("ICC_PROFILE\0", 12)), {sequence, 2, 0xAA, 0xBB}});
}

void Add(TCVMarkerList& list, uint8_t type, const TBytes& payload)
{
    // The length is narrowed to 16 bits, so a payload of more than 65,535 bytes would be cut
    // short. The copy test therefore brings its large payload in through a stream.
    list.AddMarker(type, payload.data(), static_cast<uint16_t>(payload.size()));
}

TBytes Payload(const TCVMarkerList& list, int32_t i)
{
    // A null pointer is turned into an empty payload, so markers without data compare equal to an
    // empty byte list.
    const uint8_t* p = list.GetMarkerData(i);
    return p == nullptr ? TBytes{} : TBytes(p, p + list.GetMarkerLength(i));
}

std::vector<std::pair<uint8_t, TBytes>> Markers(const TCVMarkerList& list)
{
    std::vector<std::pair<uint8_t, TBytes>> out;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        out.emplace_back(list.GetMarkerType(i), Payload(list, i));
    return out;
}

TBytes Saved(const TCVMarkerList& list)
{
    TMemoryStream s;
    list.SaveToStream(&s);
    return Contents(s);
}

} // namespace

// ---------------------------------------------------------------------------------------------- EXIF payload test

TEST(CheckEXIFFromStandardBuffer, KnowsTheExifHeadWithinTheGivenLength)
{
    struct Case
    {
        const char* name;
        TBytes bytes;
        int32_t length;
        bool expected;
    };
    // Five bytes decide the result, "Exif" and its zero; the second zero of the full head is not
    // required. In the third case the zero is in the buffer, but the length 4 leaves it out, so
    // the answer is false.
    const Case cases[] = {
        {"full APP1 head", BytesOf(std::string("Exif\0\0", 6)), 6, true},
        {"text and its zero only", BytesOf(std::string("Exif\0", 5)), 5, true},
        {"zero byte outside the length", BytesOf(std::string("Exif\0", 5)), 4, false},
        {"no zero byte at all", BytesOf("Exif"), 4, false},
        {"longer text", BytesOf(std::string("Exif1\0", 6)), 6, false},
        {"other case", BytesOf(std::string("exif\0\0", 6)), 6, false},
        {"empty", {}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckEXIFFromStandardBuffer(c.bytes.data(), c.length), c.expected) << c.name;
    EXPECT_FALSE(CheckEXIFFromStandardBuffer(nullptr, 6));
}

// ---------------------------------------------------------------------------------------------- editing

TEST(TCVMarkerList, EditsKeepTypesPayloadsAndOrder)
{
    TCVMarkerList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.IndexOf(kApp1), -1);
    EXPECT_EQ(list.AddMarker(kApp1, "one", 3), 0);
    EXPECT_EQ(list.AddMarker(kCom, nullptr, 5), 1); // nil data: an empty payload
    // The argument order changes between the calls: AddMarker takes type, data, length;
    // InsertMarker index, data, type, length; SetMarker index, type, data, length.
    list.InsertMarker(0, "zz", kApp0, 2);
    // Three markers are present, so index 3 equals the count and the new one is appended. The
    // SetMarker call after it replaces both the type and the payload of the comment marker at
    // index 2.
    list.InsertMarker(3, "end", kApp13, 3);
    list.SetMarker(2, kApp2, "22", 2);

    const std::vector<std::pair<uint8_t, TBytes>> expected = {
        {kApp0, BytesOf("zz")}, {kApp1, BytesOf("one")}, {kApp2, BytesOf("22")}, {kApp13, BytesOf("end")}};
    EXPECT_EQ(Markers(list), expected);
    EXPECT_EQ(list.IndexOf(kApp2), 2);

    TMemoryStream* stream = list.GetMarkerStream(1);
    // The position is moved away from the start on purpose, so that the next call has something to
    // reset. The test does not free the stream it is given.
    stream->SetPosition(2);
    EXPECT_EQ(list.GetMarkerStream(1)->GetPosition(), 0) << "the payload stream is handed out at its start";
    EXPECT_EQ(list.GetMarkerStream(1)->GetSize(), 3);

    list.DeleteMarker(0);
    EXPECT_EQ(list.GetMarkerType(0), kApp1);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(TCVMarkerList, BadIndexesRaiseTheListError)
{
    TCVMarkerList list;
    Add(list, kApp1, BytesOf("a"));
    Add(list, kApp2, BytesOf("b"));
    struct Case
    {
        const char* name;
        void (*call)(TCVMarkerList&);
        const char* message;
    };
    // With two markers, 2 is the first bad index for reading, deleting and setting. Inserting may
    // still use 2 to append, so its first bad index is 3. The swap case has a good first index,
    // which shows that the second is checked as well.
    const Case cases[] = {
        {"type below 0", [](TCVMarkerList& l) { l.GetMarkerType(-1); }, "List index out of bounds (-1)"},
        {"length at count", [](TCVMarkerList& l) { l.GetMarkerLength(2); }, "List index out of bounds (2)"},
        {"data at count", [](TCVMarkerList& l) { l.GetMarkerData(2); }, "List index out of bounds (2)"},
        {"delete at count", [](TCVMarkerList& l) { l.DeleteMarker(2); }, "List index out of bounds (2)"},
        {"set at count", [](TCVMarkerList& l) { l.SetMarker(2, kApp0, "x", 1); }, "List index out of bounds (2)"},
        {"insert past count", [](TCVMarkerList& l) { l.InsertMarker(3, "x", kApp0, 1); },
         "List index out of bounds (3)"},
        {"swap below 0", [](TCVMarkerList& l) { l.SortSwap(0, -1); }, "List index out of bounds (-1)"},
    };
    for (const Case& c : cases) {
        // A try block is used instead of EXPECT_THROW because the text of the error, with the
        // index in it, is compared too.
        try {
            c.call(list);
            ADD_FAILURE() << c.name << ": nothing raised";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
    }
    // The refused insertion and deletions have left the count as it was.
    EXPECT_EQ(list.GetCount(), 2);
}

// ---------------------------------------------------------------------------------------------- order

TEST(TCVMarkerList, SortPutsTypesInOrderIccChunksBySequenceAndExifFirstAmongApp1)
{
    TCVMarkerList list;
    Add(list, kApp13, BytesOf("iptc"));
    // XMP goes in before EXIF under the same type, so the type alone cannot bring them into the
    // expected order. The two ICC chunks are likewise added in reverse and need their sequence
    // numbers.
    Add(list, kApp1, XmpPayload());
    Add(list, kApp1, ExifPayload('e'));
    Add(list, kApp2, IccChunk(2));
    Add(list, kApp2, IccChunk(1));
    Add(list, kApp0, BytesOf("JFIF"));
    list.Sort();

    const std::vector<std::pair<uint8_t, TBytes>> expected = {{kApp0, BytesOf("JFIF")}, {kApp1, ExifPayload('e')},
                                                              {kApp1, XmpPayload()},    {kApp2, IccChunk(1)},
                                                              {kApp2, IccChunk(2)},     {kApp13, BytesOf("iptc")}};
    EXPECT_EQ(Markers(list), expected);
}

TEST(TCVMarkerList, SortBringsAnExifBlockFirstAmongSeveralApp1)
{
    // Markers of one type may change places in the sort itself, so which EXIF block ends first is not pinned.
    for (int xmpPlace = 0; xmpPlace < 3; ++xmpPlace) {
        TCVMarkerList list;
        for (int i = 0; i < 3; ++i)
            Add(list, kApp1, i == xmpPlace ? XmpPayload() : ExifPayload(static_cast<char>('a' + i)));
        // APP0 is added last and has the lowest type, so it must move to index 0 and leave the
        // three APP1 markers at 1 to 3.
        Add(list, kApp0, BytesOf("JFIF"));
        list.Sort();
        ASSERT_EQ(list.GetCount(), 4);
        EXPECT_EQ(list.GetMarkerType(0), kApp0);
        EXPECT_TRUE(CheckEXIFFromStandardBuffer(list.GetMarkerData(1), list.GetMarkerLength(1))) << xmpPlace;
        int exifBlocks = 0;
        // Counting two EXIF blocks after the sort shows that moving one to the front has not
        // overwritten or doubled another.
        for (int32_t i = 1; i < 4; ++i)
            exifBlocks += CheckEXIFFromStandardBuffer(list.GetMarkerData(i), list.GetMarkerLength(i)) ? 1 : 0;
        EXPECT_EQ(exifBlocks, 2) << xmpPlace;
    }
}

TEST(TCVMarkerList, SortCompareTakesTheChunkNumberOnlyForProperIccChunks)
{
    TCVMarkerList list;
    Add(list, kApp2, IccChunk(5));
    Add(list, kApp2, IccChunk(3));
    // The sequence number 9 at offset 12 is still there after the cut to 13 bytes. If it were
    // used, comparing index 0 with 2 would give 5 - 9 = -4 and not 0.
    TBytes shortChunk = IccChunk(9);
    shortChunk.resize(13); // 13 bytes is not longer than 13
    Add(list, kApp2, shortChunk);
    Add(list, kApp0, BytesOf("x"));
    // The result is the difference of the sequence numbers, 5 - 3 = 2, and the swapped call gives
    // its negative. For different types it is the difference of the types, 0xE2 - 0xE0 in the last
    // check.
    EXPECT_EQ(list.SortCompare(0, 1), 2);
    EXPECT_EQ(list.SortCompare(1, 0), -2);
    EXPECT_EQ(list.SortCompare(0, 2), 0) << "a short chunk compares by type";
    EXPECT_EQ(list.SortCompare(0, 3), kApp2 - kApp0);
}

// ---------------------------------------------------------------------------------------------- stream

TEST(TCVMarkerList, StreamLayoutIsExactAndRoundTrips)
{
    TCVMarkerList list;
    Add(list, kApp0, BytesOf("ab"));
    Add(list, kCom, {});
    Add(list, kApp1, BytesOf("xyz"));
    // Each marker is its type byte, a 32-bit length with the low byte first, and the payload. An
    // empty payload still takes its 5 bytes of type and length.
    const TBytes expected = {0x00,  3, 0, 0, 0,           // leading byte, count
                             kApp0, 2, 0, 0, 0, 'a', 'b', //
                             kCom,  0, 0, 0, 0,           //
                             kApp1, 3, 0, 0, 0, 'x', 'y', 'z'};
    ASSERT_EQ(Saved(list), expected);

    TCVMarkerList back;
    Add(back, kApp13, BytesOf("old"));
    auto stream = StreamOf(expected);
    back.LoadFromStream(stream.get());
    EXPECT_EQ(Markers(back), Markers(list)) << "loading replaces what was there";
    EXPECT_EQ(Saved(back), expected);
    // The reader stops exactly behind the last payload, so data stored after the list in the same
    // stream can be read next.
    EXPECT_EQ(stream->GetPosition(), static_cast<int64_t>(expected.size()));
}

TEST(TCVMarkerList, LoadIgnoresTheLeadingByteAndReadsNothingForACountBelowOne)
{
    for (int32_t count : {0, -1, INT32_MIN}) {
        TCVMarkerList list;
        Add(list, kApp1, BytesOf("old"));
        // The leading byte is 0x7F here and not the 0 that saving writes. A count below one is
        // accepted without an error and still empties the list.
        auto stream = StreamOf(Concat({{0x7F}, Le32(count)}));
        list.LoadFromStream(stream.get());
        EXPECT_EQ(list.GetCount(), 0) << count;
    }
}

TEST(TCVMarkerList, CorruptStreamsRaiseTheReadErrorAndLeaveTheList)
{
    struct Case
    {
        const char* name;
        TBytes bytes;
    };
    // The last count, 00 94 35 77, is 2,000,000,000 with one marker present, so the failure comes
    // after a good marker has been read. The length FF FF FF FF is -1 and FF FF FF 7F is the
    // largest positive one; both must end in the same read error.
    const Case cases[] = {
        {"empty stream", {}},
        {"count cut short", {0, 1, 0}},
        {"marker header missing", {0, 1, 0, 0, 0}},
        {"marker length cut short", {0, 1, 0, 0, 0, kApp1, 2, 0}},
        {"negative length", {0, 1, 0, 0, 0, kApp1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"length past the end", {0, 1, 0, 0, 0, kApp1, 10, 0, 0, 0, 'a', 'b', 'c'}},
        {"huge length", {0, 1, 0, 0, 0, kApp1, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"count beyond the markers present", {0, 0x00, 0x94, 0x35, 0x77, kApp1, 1, 0, 0, 0, 'a'}},
    };
    for (const Case& c : cases) {
        TCVMarkerList list;
        Add(list, kApp13, BytesOf("kept"));
        auto stream = StreamOf(c.bytes);
        EXPECT_THROW(list.LoadFromStream(stream.get()), EReadError) << c.name;
        const std::vector<std::pair<uint8_t, TBytes>> kept = {{kApp13, BytesOf("kept")}};
        // Type and payload are compared, not just the count, so a marker from the damaged stream
        // cannot pass for the kept one.
        EXPECT_EQ(Markers(list), kept) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------- copies

TEST(TCVMarkerList, AssignCopiesDeeplyAndKeepsPayloadsBeyondOneMarker)
{
    // A stored list may hold a payload longer than 65,535 bytes; a copy keeps all of it.
    TBytes big(70000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    // The length bytes 70 11 01 00 are 0x00011170 = 70000. Cut to 16 bits it would be 0x1170 =
    // 4464, so a copy that went through a 16-bit length would lose most of the payload.
    TBytes stored = {0, 2, 0, 0, 0, kApp2, 0x70, 0x11, 0x01, 0x00};
    stored.insert(stored.end(), big.begin(), big.end());
    stored.insert(stored.end(), {kCom, 1, 0, 0, 0, '!'});
    TCVMarkerList source;
    auto stream = StreamOf(stored);
    source.LoadFromStream(stream.get());

    TCVMarkerList copy;
    Add(copy, kApp0, BytesOf("old"));
    copy.Assign(&source);
    EXPECT_EQ(Markers(copy), Markers(source));
    EXPECT_EQ(copy.GetMarkerLength(0), 70000);

    // GetMarkerData gives a writable pointer into the list's own payload. The write goes past the
    // editing calls, so the copy keeps its '!' only if its bytes are separate from the start.
    source.GetMarkerData(1)[0] = '?';
    EXPECT_EQ(Payload(copy, 1), BytesOf("!")) << "the copy owns its payloads";
    copy.Assign(nullptr);
    // Assigning a list to itself must change nothing. If it cleared the target before copying,
    // both markers would be lost.
    copy.Assign(&copy);
    EXPECT_EQ(copy.GetCount(), 2);
}

} // namespace qm::test

// IPTC datasets: editing and the Modified flag, the standard buffer byte for byte with and without the resource
// wrapper, the tolerant reader on damaged buffers, and the stored stream with its corrupt forms.
#include "tests/core/metadata_test_util.h"

#include "core/metadata/iptc.h"
#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace qm::test {
namespace {

using TDataset = std::tuple<int32_t, int32_t, std::string>;

std::vector<TDataset> Datasets(const TCVIPTCInfoList& list)
{
    // Numbers, data and order go into one value, so a single comparison covers the whole list. The
    // data is a std::string, which keeps zero bytes inside a value.
    std::vector<TDataset> out;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        out.emplace_back(list.GetRecordNumber(i), list.GetDataSet(i), list.GetStrings(i));
    return out;
}

// The explicit 22 is needed because the text holds zero bytes, where a plain C string would end.
// It is 14 bytes of signature with its zero, 4 of "8BIM", 2 of resource number 0x0404 and 2 zero
// bytes. The four-byte size, high byte first, is added by each test.
const TBytes kWrapperHead = BytesOf(std::string("Photoshop 3.0\0"
                                                "8BIM\x04\x04\0\0",
                                                22));

TBytes Standard(const TCVIPTCInfoList& list, bool wrapper)
{
    TBytes buffer{0xEE}; // something to be replaced
    list.SaveToStandardBuffer(buffer, wrapper);
    return buffer;
}

bool Load(TCVIPTCInfoList& list, const TBytes& bytes)
{
    // data() of an empty vector may or may not be null, so null is passed outright to make the
    // empty case the same on each run.
    return list.LoadFromStandardBuffer(bytes.empty() ? nullptr : bytes.data(), static_cast<int32_t>(bytes.size()));
}

TBytes Saved(const TCVIPTCInfoList& list)
{
    TMemoryStream s;
    list.SaveToStream(&s);
    return Contents(s);
}

} // namespace

// ---------------------------------------------------------------------------------------------- editing

TEST(TCVIPTCInfoList, EditsKeepRecordsAndDataTogether)
{
    TCVIPTCInfoList list;
    EXPECT_FALSE(list.GetModified());
    list.AddStringItem(2, 120, "caption");
    list.AddBufferItem(2, 25, "kw1", 3);
    // Inserting at 0 moves the two earlier items up by one, which is why dataset 25 is then found
    // at index 2.
    list.InsertStringItem(0, 1, 90, "\x1B%G");
    EXPECT_EQ(Datasets(list), (std::vector<TDataset>{{1, 90, "\x1B%G"}, {2, 120, "caption"}, {2, 25, "kw1"}}));
    EXPECT_EQ(list.IndexOf(2, 25), 2);
    EXPECT_EQ(list.IndexOf(2, 26), -1);

    // The zero byte in the middle must survive, so the length 3 is given and the comparison below
    // is made on all three bytes.
    list.SetStrings(1, std::string("a\0b", 3));
    list.SetRecordNumber(2, 3);
    list.SetDataSet(2, 7);
    list.DeleteItem(0);
    EXPECT_EQ(Datasets(list), (std::vector<TDataset>{{2, 120, std::string("a\0b", 3)}, {3, 7, "kw1"}}));

    // Reading the text is the lenient call: below 0 or at the count it gives an empty string. The
    // number getters, the setters and the deletion raise for such an index, as the next lines
    // check.
    for (int32_t outside : {-1, list.GetCount()})
        EXPECT_EQ(list.GetStrings(outside), "") << outside;
    EXPECT_THROW(list.GetRecordNumber(2), EListError);
    EXPECT_THROW(list.SetDataSet(-1, 0), EListError);
    EXPECT_THROW(list.DeleteItem(2), EListError);
    // The list has two items here, so 3 lies one past the place where an item could be appended.
    EXPECT_THROW(list.InsertStringItem(3, 2, 5, "x"), EListError);
}

TEST(TCVIPTCInfoList, EveryEditSetsModifiedAndReadingAStandardBufferClearsIt)
{
    struct Case
    {
        const char* name;
        void (*edit)(TCVIPTCInfoList&);
    };
    const Case cases[] = {
        {"AddStringItem", [](TCVIPTCInfoList& l) { l.AddStringItem(2, 5, "t"); }},
        {"AddBufferItem", [](TCVIPTCInfoList& l) { l.AddBufferItem(2, 5, "t", 1); }},
        {"InsertStringItem", [](TCVIPTCInfoList& l) { l.InsertStringItem(0, 2, 5, "t"); }},
        {"SetStrings", [](TCVIPTCInfoList& l) { l.SetStrings(0, "t"); }},
        {"SetRecordNumber", [](TCVIPTCInfoList& l) { l.SetRecordNumber(0, 1); }},
        {"SetDataSet", [](TCVIPTCInfoList& l) { l.SetDataSet(0, 1); }},
        {"DeleteItem", [](TCVIPTCInfoList& l) { l.DeleteItem(0); }},
        {"Clear", [](TCVIPTCInfoList& l) { l.Clear(); }},
        {"Assign",
         [](TCVIPTCInfoList& l) {
             // The assigned list is empty, yet the flag must be set, since the target's own
             // dataset is replaced.
             TCVIPTCInfoList other;
             l.Assign(&other);
         }},
    };
    const TBytes buffer = {0x1C, 2, 120, 0, 3, 'a', 'b', 'c'};
    // The load does two jobs before each edit: it leaves the flag clear, so a later true can come
    // only from the edit, and it supplies the one dataset that the edits at index 0 need.
    for (const Case& c : cases) {
        TCVIPTCInfoList list;
        ASSERT_TRUE(Load(list, buffer));
        ASSERT_FALSE(list.GetModified());
        c.edit(list);
        EXPECT_TRUE(list.GetModified()) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------- standard buffer

TEST(TCVIPTCInfoList, StandardBufferWithTheWrapperIsItsHeaderAndTheDatasets)
{
    TCVIPTCInfoList list;
    list.AddStringItem(2, 120, "abc");
    // The size 8 is the 5-byte dataset header plus 3 bytes of data. The total is 22 + 4 + 8 = 34,
    // already even, so no pad byte follows.
    const TBytes expected = Concat({kWrapperHead, {0, 0, 0, 8}, {0x1C, 2, 0x78, 0, 3, 'a', 'b', 'c'}});
    ASSERT_EQ(expected.size(), 34u);
    EXPECT_EQ(Standard(list, true), expected);
}

TEST(TCVIPTCInfoList, StandardBufferWithoutTheWrapperOpensWithTheRecordVersionAndPadsToEven)
{
    TCVIPTCInfoList list;
    list.AddStringItem(2, 120, "abc");
    // The first 7 bytes are dataset 2:0 with the two-byte value 2, which the writer adds itself.
    // With the 8 bytes of the caption that makes 15, so one zero byte brings the buffer to 16.
    const TBytes expected = {0x1C, 2, 0, 0, 2, 0, 2, 0x1C, 2, 0x78, 0, 3, 'a', 'b', 'c', 0};
    EXPECT_EQ(Standard(list, false), expected);
}

TEST(TCVIPTCInfoList, StandardBufferLeavesOutTheListsRecordVersionAndEmptyDatasets)
{
    TCVIPTCInfoList list;
    // The list's own 2:0 holds 4, but the bare form below still opens with the writer's value 2,
    // and the wrapped form has no 2:0 at all.
    list.AddStringItem(2, 0, std::string("\0\4", 2));
    list.AddStringItem(2, 25, "");
    list.AddStringItem(2, 25, "kw");
    EXPECT_EQ(Standard(list, false), (TBytes{0x1C, 2, 0, 0, 2, 0, 2, 0x1C, 2, 25, 0, 2, 'k', 'w'}));
    // The size field says 7, the datasets without their padding, although a zero byte follows to
    // make the length even.
    EXPECT_EQ(Standard(list, true), Concat({kWrapperHead, {0, 0, 0, 7}, {0x1C, 2, 25, 0, 2, 'k', 'w', 0}}));

    TCVIPTCInfoList empty;
    // The helper hands in a buffer with one byte in it, so this also shows that writing an empty
    // list clears the buffer and does not put out a bare wrapper.
    EXPECT_TRUE(Standard(empty, true).empty());
}

TEST(TCVIPTCInfoList, LongDatasetsTakeTheExtendedLengthAndReadBack)
{
    // 40000 does not fit in the 15 bits of the short length, whose top bit is the mark of the
    // extended form.
    const std::string data(40000, 'q');
    TCVIPTCInfoList list;
    list.AddStringItem(2, 120, data);
    const TBytes buffer = Standard(list, true);
    // 26 bytes are the wrapper and its size, 9 the extended dataset header, then the data. The
    // dataset takes 40009 bytes, an odd number, hence one pad byte.
    ASSERT_EQ(buffer.size(), 26u + 9u + 40000u + 1u);
    // The resource size 0x9C49 is 40009, header included. In the dataset, 0x80 0x04 says that four
    // length bytes follow, and 0x9C40 in them is 40000, the data alone.
    EXPECT_EQ(TBytes(buffer.begin() + 22, buffer.begin() + 35),
              (TBytes{0, 0, 0x9C, 0x49, 0x1C, 2, 0x78, 0x80, 0x04, 0x00, 0x00, 0x9C, 0x40}));

    TCVIPTCInfoList back;
    ASSERT_TRUE(Load(back, buffer));
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.GetStrings(0), data);
}

TEST(TCVIPTCInfoList, StandardBufferRoundTripsBothForms)
{
    TCVIPTCInfoList list;
    list.AddStringItem(2, 5, "Title");
    list.AddStringItem(2, 25, "one");
    list.AddStringItem(2, 25, "two");
    // Record 1 is added after record 2 to show that neither writing nor reading sorts the
    // datasets: the order of the list is kept.
    list.AddStringItem(1, 90, "\x1B%G");
    for (bool wrapper : {true, false}) {
        TCVIPTCInfoList back;
        ASSERT_TRUE(Load(back, Standard(list, wrapper))) << wrapper;
        // The record version that opens a bare buffer reads back as a dataset of its own, and is left out again
        // when the list is written.
        std::vector<TDataset> expected = Datasets(list);
        if (!wrapper)
            expected.insert(expected.begin(), {2, 0, std::string("\0\2", 2)});
        EXPECT_EQ(Datasets(back), expected) << wrapper;
        EXPECT_EQ(Standard(back, wrapper), Standard(list, wrapper)) << wrapper;
    }
}

TEST(TCVIPTCInfoList, LoadFindsTheIptcResourceAfterOtherResources)
{
    // The first resource, 0x03ED, has 4 bytes of data, so the reader must step over 12 + 4 bytes
    // to reach 0x0404. The literal is split before "abcd" because a hex escape takes in all hex
    // digits that follow, and "\x04abcd" would be one escape.
    const TBytes block = Concat({BytesOf(std::string("Photoshop 3.0\0", 14)),
                                 BytesOf(std::string("8BIM\x03\xED\0\0\0\0\0\x04"
                                                     "abcd",
                                                     16)),
                                 BytesOf(std::string("8BIM\x04\x04\0\0\0\0\0\x08", 12)),
                                 {0x1C, 2, 0x78, 0, 3, 'x', 'y', 'z'}});
    TCVIPTCInfoList list;
    ASSERT_TRUE(Load(list, block));
    EXPECT_EQ(Datasets(list), (std::vector<TDataset>{{2, 120, "xyz"}}));
}

TEST(TCVIPTCInfoList, LoadOfDamagedBuffersKeepsWhatCameBeforeTheDamage)
{
    struct Case
    {
        const char* name;
        TBytes bytes;
        std::vector<TDataset> expected;
    };
    // The extended length 0xFFFFFFFD is -3 and is read as 3, which gives "abc". 0x80000000 has no
    // positive counterpart in 32 bits and yields nothing. A zero byte where the next marker should
    // be ends the reading, so 'b' is not reached, while bytes before the first marker are skipped.
    const Case cases[] = {
        {"wrapper with no datasets", Concat({kWrapperHead, {0, 0, 0, 0}}), {}},
        {"wrapper without an IPTC resource",
         Concat({BytesOf(std::string("Photoshop 3.0\0"
                                     "8BIM\x03\xED\0\0\0\0\0\x06",
                                     26)),
                 {0x1C, 2, 120, 0, 1, 'a'}}),
         {}},
        {"signature without resources", BytesOf("Photoshop 3.0"), {}},
        {"no tag marker", {0, 1, 2, 3, 4, 5, 6}, {}},
        {"data running past the end", {0x1C, 2, 120, 0, 3, 'a', 'b', 'c', 0x1C, 2, 25, 0, 9, 'x'}, {{2, 120, "abc"}}},
        {"extended length cut short", {0x1C, 2, 120, 0x80, 0x04, 0, 0}, {}},
        {"extended header without data", {0x1C, 2, 120, 0x80, 0x04, 0, 0, 0, 1}, {}},
        {"negative extended length taken as its size",
         {0x1C, 2, 120, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xFD, 'a', 'b', 'c'},
         {{2, 120, "abc"}}},
        {"most negative extended length", {0x1C, 2, 120, 0x80, 0x04, 0x80, 0, 0, 0, 'a', 'b'}, {}},
        {"leading bytes and a run of markers", {0, 'A', 0x1C, 0x1C, 2, 120, 0, 1, 'z'}, {{2, 120, "z"}}},
        {"empty last dataset at the very end", {0x1C, 2, 120, 0, 1, 'a', 0x1C, 2, 25, 0, 0}, {{2, 120, "a"}}},
        {"a pad byte ends the datasets", {0x1C, 2, 120, 0, 1, 'a', 0, 0x1C, 2, 25, 0, 1, 'b'}, {{2, 120, "a"}}},
    };
    for (const Case& c : cases) {
        TCVIPTCInfoList list;
        list.AddStringItem(9, 9, "old");
        // The result tells whether at least one dataset was loaded. The old dataset is gone in
        // each case, also where the load returns false, and the flag is clear either way.
        EXPECT_EQ(Load(list, c.bytes), !c.expected.empty()) << c.name;
        EXPECT_EQ(Datasets(list), c.expected) << c.name;
        EXPECT_FALSE(list.GetModified()) << c.name;
    }

    TCVIPTCInfoList list;
    list.AddStringItem(9, 9, "old");
    // Adding the item has set the flag, so it is reset first. The true below then comes from the
    // load of the empty buffer, which differs here from a damaged buffer: that one leaves the flag
    // clear.
    list.SetModified(false);
    EXPECT_FALSE(Load(list, {}));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.GetModified()) << "an empty buffer only clears";
}

// ---------------------------------------------------------------------------------------------- stream

TEST(TCVIPTCInfoList, StreamLayoutIsExactAndRoundTrips)
{
    TCVIPTCInfoList list;
    list.AddStringItem(2, 120, "ab");
    // Record -1 and dataset 300 would not fit the single bytes of the standard buffer. The stream
    // stores both as 32-bit numbers, and it keeps the empty dataset that the standard buffer
    // leaves out.
    list.AddStringItem(-1, 300, "");
    const TBytes expected =
        Concat({Le32(0), Le32(2), Le32(2), Le32(120), Le32(2), BytesOf("ab"), Le32(-1), Le32(300), Le32(0)});
    ASSERT_EQ(Saved(list), expected);

    TCVIPTCInfoList back;
    back.AddStringItem(7, 7, "old");
    back.SetModified(false);
    auto stream = StreamOf(expected);
    back.LoadFromStream(stream.get());
    EXPECT_EQ(Datasets(back), Datasets(list));
    // Unlike a standard buffer, a stored stream leaves the list marked as modified. The flag was
    // cleared before the load so that this can be seen.
    EXPECT_TRUE(back.GetModified());
    EXPECT_EQ(Saved(back), expected);
}

TEST(TCVIPTCInfoList, CorruptStreamsRaiseTheReadErrorAndLeaveTheList)
{
    struct Case
    {
        const char* name;
        TBytes bytes;
    };
    // A length of -4 is an error here even though four bytes follow, whereas the standard buffer
    // reader would take its size. The count 1 << 30 fails only after one good dataset, which must
    // not reach the list.
    const Case cases[] = {
        {"empty stream", {}},
        {"count cut short", Concat({Le32(0), {1, 0}})},
        {"dataset header cut short", Concat({Le32(0), Le32(1), Le32(2), Le32(5)})},
        {"negative length", Concat({Le32(0), Le32(1), Le32(2), Le32(5), Le32(-4), BytesOf("abcd")})},
        {"length past the end", Concat({Le32(0), Le32(1), Le32(2), Le32(5), Le32(5), BytesOf("abcd")})},
        {"huge length", Concat({Le32(0), Le32(1), Le32(2), Le32(5), Le32(INT32_MAX), BytesOf("abcd")})},
        {"count beyond the datasets present", Concat({Le32(0), Le32(1 << 30), Le32(2), Le32(5), Le32(1), {'a'}})},
    };
    for (const Case& c : cases) {
        TCVIPTCInfoList list;
        list.AddStringItem(2, 5, "kept");
        auto stream = StreamOf(c.bytes);
        EXPECT_THROW(list.LoadFromStream(stream.get()), EReadError) << c.name;
        EXPECT_EQ(Datasets(list), (std::vector<TDataset>{{2, 5, "kept"}})) << c.name;
    }
    TCVIPTCInfoList list;
    list.AddStringItem(2, 5, "gone");
    // A negative count is not treated as damage: nothing is raised, and the old dataset is
    // removed.
    auto stream = StreamOf(Concat({Le32(0), Le32(-3)}));
    list.LoadFromStream(stream.get());
    EXPECT_EQ(list.GetCount(), 0) << "a negative count loads nothing";
}

// The two lists hold one set of datasets until either changes; the change is its own.
TEST(TCVIPTCInfoList, AssignSharesTheDatasetsUntilEitherChanges)
{
    TCVIPTCInfoList source;
    source.AddStringItem(2, 120, "abc");
    source.AddStringItem(2, 25, "kw");
    TCVIPTCInfoList copy;
    copy.AddStringItem(1, 1, "old");
    copy.Assign(&source);
    EXPECT_EQ(Datasets(copy), Datasets(source));
    EXPECT_EQ(copy.Identity(), source.Identity());
    // Changing the source must split the two lists. The copy still reads "abc", and the
    // identities, equal a moment ago, now differ.
    source.SetStrings(0, "changed");
    EXPECT_EQ(copy.GetStrings(0), "abc");
    EXPECT_NE(copy.Identity(), source.Identity());
    TCVIPTCInfoList third;
    third.Assign(&copy);
    third.DeleteItem(0);
    EXPECT_EQ(copy.GetCount(), 2);
    // Assigning null does nothing, so the two datasets stay.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.GetCount(), 2);
}

} // namespace qm::test

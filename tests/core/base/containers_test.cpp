// The small containers: the hash set's lookups and iteration order, the byte buffer's growth and shrinking, and
// the item lists with their change record.
#include "core/base/containers.h"

#include "platform/base/exceptions.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Every value in iteration order.
std::vector<intptr_t> Values(THash1& h)
{
    // The position of the walk is kept in the table itself, so two walks over one table cannot be
    // interleaved. IterateBegin already stands on the first value and returns false for an empty
    // table, which skips the loop.
    std::vector<intptr_t> values;
    for (bool more = h.IterateBegin(); more; more = h.IterateNext())
        values.push_back(h.IterateGetValue());
    return values;
}

// Inserts each key with a value that names it.
void InsertAll(THash1& h, const std::vector<uint32_t>& keys)
{
    // Insert2 hands back the bucket and item that SetValue needs to store the value. Keys must be
    // distinct, since a repeated one returns false and the assertion leaves the helper early.
    for (const uint32_t k : keys) {
        int32_t bucket = 0;
        THash1Item* item = nullptr;
        ASSERT_TRUE(h.Insert2(k, bucket, item)) << k;
        h.SetValue(bucket, item, static_cast<intptr_t>(k) + 1000);
    }
}

TEST(Hash1, ASecondInsertOfAKeyFindsItAndKeepsItsValue)
{
    // The argument is a number of bits: 2^13 = 8192 buckets, chosen by the low 13 bits of the key.
    // Keys 8199 and 7 therefore both land in bucket 7.
    THash1 h(13);
    EXPECT_EQ(h.GetBucketCount(), 8192);
    // A key alone in its bucket, and one in a chain.
    for (const uint32_t key : {42u, 8192u + 7, 7u}) {
        int32_t bucket = -1;
        THash1Item* item = nullptr;
        EXPECT_TRUE(h.Insert2(key, bucket, item));
        EXPECT_EQ(bucket, static_cast<int32_t>(key & 8191));
        h.SetValue(bucket, item, static_cast<intptr_t>(key) * 2);
        const int32_t count = h.GetCount();
        // Insert2 on a present key doubles as a lookup: it returns false but still fills in bucket
        // and item, so the stored value can be read.
        EXPECT_FALSE(h.Insert2(key, bucket, item));
        EXPECT_EQ(h.GetCount(), count);
        EXPECT_EQ(h.GetValue(bucket, item), static_cast<intptr_t>(key) * 2) << key;
        EXPECT_TRUE(h.KeyPresent(key));
    }
    EXPECT_EQ(h.GetCount(), 3);
    // 16391 also falls in bucket 7 but was never inserted, so a match has to compare the whole key
    // and not just the bucket.
    EXPECT_FALSE(h.KeyPresent(8192u * 2 + 7));
    EXPECT_FALSE(h.KeyPresent(43));
    EXPECT_FALSE(h.Insert(7));
}

TEST(Hash1, IteratesBucketsInOrderAndEachChainOldestFirst)
{
    THash1 h(13);
    // 8197 shares bucket 5 with 5; 16389 joins that chain; 3 and 8191 sit alone.
    InsertAll(h, {8197, 8191, 5, 3, 16389});
    EXPECT_EQ(Values(h), (std::vector<intptr_t>{1003, 9197, 1005, 17389, 9191}));

    THash1 pair(13);
    InsertAll(pair, {5, 8197});
    EXPECT_EQ(Values(pair), (std::vector<intptr_t>{1005, 9197}));
    // The value stored in the bucket before the chain formed moves with its key.
    int32_t bucket = 0;
    THash1Item* item = nullptr;
    EXPECT_FALSE(pair.Insert2(5, bucket, item));
    // A non-null item shows that key 5 now lives in a chain item.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(pair.GetValue(bucket, item), 1005);
}

TEST(Hash1, AnEmptyTableHasNothingToIterateAndBitsWrapAt32)
{
    THash1 h(13);
    EXPECT_FALSE(h.IterateBegin());
    // 33 wraps to 1 bit, hence 2 buckets; 0 bits leave a single bucket.
    EXPECT_EQ(THash1(33).GetBucketCount(), 2);
    EXPECT_EQ(THash1(0).GetBucketCount(), 1);
    THash1 one(0); // every key in one chain
    InsertAll(one, {9, 4, 77});
    EXPECT_EQ(Values(one), (std::vector<intptr_t>{1009, 1004, 1077}));
}

TEST(ByteArray, GrowsByABlockPastTheCapacityAndShrinksOnlyWhenABlockIsSaved)
{
    TCVByteArray a(1024);
    EXPECT_EQ(a.GetCapacity(), 1024);
    for (int32_t i = 0; i < 1024; ++i)
        a.AddByte(static_cast<uint8_t>(i));
    // This pointer is kept only to be compared after the growth below. Code that uses GetData has
    // to fetch it again after adding bytes, because growing can move the storage.
    const uint8_t* block = a.GetData();
    EXPECT_EQ(a.GetCapacity(), 1024);
    a.AddByte(0xAB);
    // The new capacity is the size needed plus one block: 1025 + 1024 = 2049.
    EXPECT_EQ(a.GetCapacity(), 2049);
    EXPECT_NE(a.GetData(), block);
    EXPECT_EQ(a.GetSize(), 1025);
    EXPECT_EQ(a.GetData()[1023], 0xFF);
    EXPECT_EQ(a.GetData()[1024], 0xAB);

    a.SetSize(1025); // within a block of the capacity: kept
    EXPECT_EQ(a.GetCapacity(), 2049);
    // The spare room would be 2049 - 10 = 2039, more than one block, so the buffer shrinks to 10 +
    // 1024 = 1034. At size 1025 the spare room was exactly 1024, which is still kept.
    a.SetSize(10);
    EXPECT_EQ(a.GetCapacity(), 1034);
    EXPECT_EQ(a.GetSize(), 10);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(a.GetData()[i], i);

    a.Clear();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetCapacity(), 1024);
}

TEST(ByteArray, ANegativeBlockSizeOrSizeCountsAsZero)
{
    // With a block of 0 there is no spare room, so capacity follows size exactly: 3 after three
    // bytes and 0 after the negative size.
    TCVByteArray a(-8);
    EXPECT_EQ(a.GetBlockSize(), 0);
    for (int32_t i = 0; i < 3; ++i)
        a.AddByte(static_cast<uint8_t>(i + 1));
    EXPECT_EQ(a.GetCapacity(), 3);
    EXPECT_EQ(a.GetData()[2], 3);
    a.SetSize(-5);
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(ByteArray, AppendFromStreamKeepsOnlyWhatArrived)
{
    TMemoryStream stream;
    std::vector<uint8_t> bytes(30);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    stream.Write(bytes.data(), 30);
    // Writing left the position at the end, where the append would find nothing to read.
    stream.SetPosition(0);
    TCVByteArray a(16);
    a.AddByte(0xEE);
    // 100 bytes are asked for and 30 arrive, so the size becomes 1 + 30 and not 101. At the end of
    // the stream the next call returns 0 and leaves the size alone.
    EXPECT_EQ(a.AppendFromStream(stream, 100), 30);
    EXPECT_EQ(a.GetSize(), 31);
    EXPECT_EQ(a.GetData()[0], 0xEE);
    EXPECT_EQ(std::memcmp(a.GetData() + 1, bytes.data(), 30), 0);
    EXPECT_EQ(a.AppendFromStream(stream, 8), 0);
    EXPECT_EQ(a.GetSize(), 31);
}

TEST(IntegerList, ChangesAreRecordedAndOutOfRangeCallsChangeNothing)
{
    TCVIntegerList l;
    EXPECT_EQ(l.GetItemSize(), 4);
    EXPECT_TRUE(l.GetChanged().IsEmpty());
    EXPECT_EQ(l.Insert(0, 7), 0); // on an empty list: appended
    EXPECT_EQ(l.Add(9), 1);
    EXPECT_EQ(l.Insert(1, 8), 1);
    // An index past the end appends, and the return value is the index really used, here 3.
    EXPECT_EQ(l.Insert(50, 10), 3);
    ASSERT_EQ(l.GetCount(), 4);
    EXPECT_EQ(l.GetItem(0), 7);
    EXPECT_EQ(l.GetItem(1), 8);
    EXPECT_EQ(l.GetItem(2), 9);
    EXPECT_EQ(l.GetItem(3), 10);
    EXPECT_EQ(l.IndexOf(9), 2);
    EXPECT_EQ(l.IndexOf(11), -1);
    EXPECT_EQ(l.GetChanged(), TCVListChanges{cvlItems});

    l.Clear();
    l.Add(1);
    l.Add(2);
    l.Add(3);
    TCVIntegerList copy;
    copy.Assign(&l);
    // Each of these indices lies outside the three items; 3 equals the count and is the first one
    // past the end.
    copy.Delete(5);
    copy.Delete(-1);
    copy.SetItem(3, 99);
    EXPECT_EQ(copy.GetChanged(), TCVListChanges{cvlItems}); // copied, and nothing added

    TCVIntegerList fresh;
    fresh.SetCount(3);
    TCVIntegerList untouched;
    untouched.Assign(&fresh);
    // Clear empties the change record as well as the items, including the record that Assign
    // copied. The last Delete finds no item and so records nothing.
    untouched.Clear();
    untouched.Add(4);
    untouched.Clear();
    untouched.Delete(5);
    EXPECT_TRUE(untouched.GetChanged().IsEmpty());

    copy.Delete(1);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetItem(1), 3);
}

TEST(ValueLists, RangeAndCurrentValueAreRecordedClearedAndAssigned)
{
    TCVDoubleList d;
    EXPECT_EQ(d.GetItemSize(), 8);
    d.SetRangeMin(1.5);
    EXPECT_EQ(d.GetChanged(), TCVListChanges{cvlRange});
    d.SetRangeMax(9);
    d.SetRangeStep(0.5);
    d.SetCurrentValue(2);
    EXPECT_EQ(d.GetChanged(), (TCVListChanges{cvlRange, cvlCurrentValue}));
    d.Add(0.0);
    // The two zeros compare equal as doubles but differ in their sign bit, so a search by bytes
    // tells them apart.
    EXPECT_EQ(d.IndexOf(-0.0), -1); // bytewise
    EXPECT_EQ(d.IndexOf(0.0), 0);

    TCVDoubleList copy;
    copy.Assign(&d);
    EXPECT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy.GetRangeMin(), 1.5);
    EXPECT_EQ(copy.GetRangeMax(), 9);
    EXPECT_EQ(copy.GetRangeStep(), 0.5);
    EXPECT_EQ(copy.GetCurrentValue(), 2);
    EXPECT_EQ(copy.GetChanged(), d.GetChanged());
    // A null source leaves the list as it was instead of clearing it.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.GetCount(), 1);

    d.Clear();
    EXPECT_TRUE(d.GetChanged().IsEmpty());
    EXPECT_EQ(d.GetCount(), 0);
    EXPECT_EQ(d.GetRangeMin(), 0);
    EXPECT_EQ(d.GetRangeMax(), 0);
    EXPECT_EQ(d.GetRangeStep(), 0);
    EXPECT_EQ(d.GetCurrentValue(), 0);

    TCVIntegerList ints;
    // The source must be of a matching list class; copying between integer, double and record
    // lists throws.
    EXPECT_THROW(copy.Assign(&ints), EInvalidCast);
    TCVRecordList records(12);
    EXPECT_THROW(ints.Assign(&records), EInvalidCast);
}

TEST(RecordList, KeepsItsItemSizeAcrossClearAndMovesItemsOnInsert)
{
    struct TRec
    {
        int32_t A, B, C;
    };
    // Items are passed by address, and the item size, 12 bytes here, tells the list how much
    // belongs to each.
    TCVRecordList l(sizeof(TRec));
    const TRec r1{1, 2, 3};
    const TRec r2{4, 5, 6};
    const TRec r3{7, 8, 9};
    l.Add(&r1);
    l.Add(&r3);
    EXPECT_EQ(l.Insert(1, &r2), 1);
    EXPECT_EQ(l.IndexOf(&r3), 2);
    TRec got{};
    std::memcpy(&got, l.GetItem(1), sizeof got);
    EXPECT_EQ(got.B, 5);
    l.SetItem(0, &r3);
    // The record now sits at both 0 and 2, and the search returns the first match.
    EXPECT_EQ(l.IndexOf(&r3), 0);
    EXPECT_EQ(l.IndexOf(&r1), -1);

    TCVRecordList copy(4);
    copy.Assign(&l); // the base copy takes the source's item size
    EXPECT_EQ(copy.GetItemSize(), 12);
    EXPECT_EQ(copy.GetCount(), 3);
    l.Clear();
    EXPECT_EQ(l.GetItemSize(), 12);
    EXPECT_EQ(l.GetCount(), 0);
}

#ifndef NDEBUG
TEST(ListIndexChecksDeathTest, UncheckedIndicesAssertInDebugBuilds)
{
    // The threadsafe style runs each dying statement in a freshly started test process rather than
    // only a forked one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TCVIntegerList l;
    l.Add(1);
    EXPECT_DEATH(l.GetItem(1), "I < FItemCount");
    EXPECT_DEATH(l.GetItem(-1), "I >= 0");
    // Negative indices assert for Insert and SetItem, although an index past the end is tolerated
    // by both and Delete ignores either kind.
    EXPECT_DEATH(l.Insert(-1, 5), "I >= 0");
    EXPECT_DEATH(l.SetItem(-2, 5), "I >= 0");
}
#endif

} // namespace

// The library's small containers: a hash set of 32-bit keys with a value each, a growable byte buffer with
// block-wise capacity, and lists of fixed-size items kept by value in one block with a record of what changed.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class TStream;

// One key of a bucket's chain.
struct THash1Item
{
    uint32_t Key = 0;
    THash1Item* Next = nullptr;
    intptr_t Value = 0;
};

// A hash set of 32-bit keys with one pointer-sized value per key, over 2^Bits buckets. A bucket holds its first
// key itself and chains further keys behind it. Iteration visits the buckets in order and each chain oldest
// first; callers (the dominant colour's ties) rely on that order.
class THash1
{
public:
    explicit THash1(int32_t Bits);
    THash1(const THash1&) = delete;
    THash1& operator=(const THash1&) = delete;

    int32_t HashFunc(uint32_t Key) const
    {
        return static_cast<int32_t>(Key & (static_cast<uint32_t>(FBucketCount) - 1));
    }
    // True when Key was added, false when it was there already; either way Bucket and Item locate the key for
    // GetValue and SetValue (Item is nil when the key sits in the bucket itself).
    bool Insert2(uint32_t Key, int32_t& Bucket, THash1Item*& Item);
    bool Insert(uint32_t Key);
    bool KeyPresent(uint32_t Key) const;
    void SetValue(int32_t Bucket, THash1Item* Item, intptr_t Value);
    intptr_t GetValue(int32_t Bucket, const THash1Item* Item) const;

    // False on an empty table; IterateGetValue must then not be called.
    bool IterateBegin();
    bool IterateNext();
    intptr_t IterateGetValue() const;

    int32_t GetBits() const { return FBits; }
    int32_t GetBucketCount() const { return FBucketCount; }
    int32_t GetCount() const { return FCount; }

private:
    enum TBucketState : uint8_t
    {
        kEmpty,
        kOneKey,
        kChain,
    };

    THash1Item* NewItem(uint32_t Key, intptr_t Value);

    std::vector<uint32_t> FKeys;      // the key of a kOneKey bucket
    std::vector<THash1Item*> FChains; // the chain head of a kChain bucket
    std::vector<TBucketState> FStates;
    std::vector<intptr_t> FValues; // the value of a kOneKey bucket
    std::deque<THash1Item> FItems; // owns every chain item; a deque keeps their addresses
    int32_t FBits;
    int32_t FBucketCount;
    int32_t FIterBucket = -1;
    THash1Item* FIterItem = nullptr;
    int32_t FCount = 0;
};

// A growable byte buffer: capacity grows to the size asked plus one block, and shrinks only when at least a
// block would be saved. Allocation failures throw.
class TCVByteArray
{
public:
    explicit TCVByteArray(int32_t BlockSize);

    void SetSize(int32_t N);
    void AddByte(uint8_t B);
    void Clear();
    // Grows by N, reads up to N bytes into the new space and keeps only what arrived; returns that count.
    int32_t AppendFromStream(TStream& Stream, int32_t N);

    int32_t GetSize() const { return FSize; }
    int32_t GetCapacity() const { return FCapacity; }
    int32_t GetBlockSize() const { return FBlockSize; }
    uint8_t* GetData() { return FData.get(); }
    const uint8_t* GetData() const { return FData.get(); }

private:
    void Reallocate(int32_t Capacity, int32_t Keep);

    int32_t FSize = 0;
    int32_t FCapacity;
    int32_t FBlockSize;
    std::unique_ptr<uint8_t[]> FData;
};

enum TCVListChange : uint8_t
{
    cvlItems,        // the items changed
    cvlRange,        // the range minimum, maximum or step changed
    cvlCurrentValue, // the current value changed
};
QM_SET_ORDINALS(TCVListChange, 3)
using TCVListChanges = TSet<TCVListChange>;

// A list of fixed-size items kept back to back in one block, which every change rebuilds: meant for tens of
// items. Changed records what was changed since the last Clear or Assign. Indices are 0-based; those the list
// does not check are asserted in debug builds.
class TCVList
{
public:
    virtual ~TCVList() = default;
    TCVList(const TCVList&) = delete;
    TCVList& operator=(const TCVList&) = delete;

    virtual void SetCount(int32_t N);
    // Ignored outside 0 .. count - 1.
    virtual void Delete(int32_t I);
    // No items, nothing changed.
    virtual void Clear();
    // Copies the item size, the items and the change record; nil is ignored.
    virtual void Assign(const TCVList* Source);

    int32_t AddItem(const void* Item);
    // I at or past the end appends; I must not be negative.
    int32_t InsertItem(int32_t I, const void* Item);
    // The first item bytewise equal to Item, else -1.
    int32_t IndexOfItem(const void* Item) const;
    uint8_t* BaseGetItem(int32_t I);
    // Ignored at or past the end.
    void BaseSetItem(int32_t I, const void* Item);

    int32_t GetCount() const { return FItemCount; }
    int32_t GetItemSize() const { return FItemSize; }
    TCVListChanges GetChanged() const { return FChanged; }
    // Sets the change record as a whole: values read from a device are no request of the user's, and a
    // negotiation puts back the requests it noted before reading.
    void SetChanged(TCVListChanges Changes) { FChanged = Changes; }

protected:
    explicit TCVList(int32_t ItemSize) : FItemSize(ItemSize) {}
    void SetItemSize(int32_t ItemSize) { FItemSize = ItemSize; }
    void AddChange(TCVListChange Change) { FChanged.Include(Change); }

private:
    size_t Offset(int32_t I) const { return static_cast<size_t>(I) * static_cast<size_t>(FItemSize); }

    std::vector<uint8_t> FItemBlock;
    int32_t FItemCount = 0;
    int32_t FItemSize;
    TCVListChanges FChanged;
};

// A list of values with a range (minimum, maximum, step) and a current value, as a device capability keeps them.
template <typename T>
class TCVValueList : public TCVList
{
public:
    TCVValueList() : TCVList(sizeof(T)) {}

    int32_t Add(T V) { return AddItem(&V); }
    T GetItem(int32_t I);
    void SetItem(int32_t I, T V) { BaseSetItem(I, &V); }
    int32_t Insert(int32_t I, T V) { return InsertItem(I, &V); }
    // Bytewise: for doubles 0.0 and -0.0 differ.
    int32_t IndexOf(T V) const { return IndexOfItem(&V); }

    T GetRangeMin() const { return FRangeMin; }
    T GetRangeMax() const { return FRangeMax; }
    T GetRangeStep() const { return FRangeStep; }
    T GetCurrentValue() const { return FCurrentValue; }
    void SetRangeMin(T V) { SetValue(FRangeMin, V, cvlRange); }
    void SetRangeMax(T V) { SetValue(FRangeMax, V, cvlRange); }
    void SetRangeStep(T V) { SetValue(FRangeStep, V, cvlRange); }
    void SetCurrentValue(T V) { SetValue(FCurrentValue, V, cvlCurrentValue); }

    void Clear() override;
    // Source must be of this same class (EInvalidCast otherwise); its range and current value come along.
    void Assign(const TCVList* Source) override;

private:
    void SetValue(T& Field, T V, TCVListChange Change);

    T FRangeMin{};
    T FRangeMax{};
    T FRangeStep{};
    T FCurrentValue{};
};

using TCVDoubleList = TCVValueList<double>;
using TCVIntegerList = TCVValueList<int32_t>;

extern template class TCVValueList<double>;
extern template class TCVValueList<int32_t>;

// A list of records of the size given at construction; Clear keeps that size.
class TCVRecordList : public TCVList
{
public:
    explicit TCVRecordList(int32_t ItemSize) : TCVList(ItemSize) {}

    uint8_t* GetItem(int32_t I) { return BaseGetItem(I); }
    void SetItem(int32_t I, const void* Item) { BaseSetItem(I, Item); }
    int32_t Add(const void* Item) { return AddItem(Item); }
    int32_t Insert(int32_t I, const void* Item) { return InsertItem(I, Item); }
    int32_t IndexOf(const void* Item) const { return IndexOfItem(Item); }
};

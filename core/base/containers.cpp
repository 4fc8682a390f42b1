// The library's small containers: hash set, byte buffer and fixed-size item lists.
#include "core/base/containers.h"

#include "platform/base/exceptions.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

// THash1 ---------------------------------------------------------------------------------------------------------

THash1::THash1(int32_t Bits)
    : FBits(Bits), FBucketCount(static_cast<int32_t>(uint32_t{1} << (static_cast<uint32_t>(Bits) % 32)))
{
    // The count is signed: 2^31 buckets (Bits of 31) read as a negative count, so the tables are sized from its
    // unsigned value. A table that large cannot be allocated anyway.
    const auto buckets = static_cast<size_t>(static_cast<uint32_t>(FBucketCount));
    // Each bucket starts empty, then holds one key directly in FKeys and FValues, and from its
    // second key on a chain of items in FChains. HashFunc must stay below the bucket count, since
    // these tables are indexed unchecked.
    FKeys.assign(buckets, 0);
    FChains.assign(buckets, nullptr);
    FStates.assign(buckets, kEmpty);
    FValues.assign(buckets, 0);
}

// Chains keep raw pointers to these items, so adding to FItems must not move the ones already
// there.
THash1Item* THash1::NewItem(uint32_t Key, intptr_t Value)
{
    FItems.push_back(THash1Item{Key, nullptr, Value});
    return &FItems.back();
}

// Finds or adds Key and reports where its value lives: in Item when that is set, otherwise in
// FValues at Bucket. Both go on to SetValue or GetValue. A later insert can turn a lone key's
// bucket into a chain, after which an earlier Bucket with a null Item no longer leads to that
// key's value.
bool THash1::Insert2(uint32_t Key, int32_t& Bucket, THash1Item*& Item)
{
    Item = nullptr;
    Bucket = HashFunc(Key);
    const auto b = static_cast<size_t>(Bucket);
    switch (FStates[b]) {
    case kEmpty:
        FStates[b] = kOneKey;
        FKeys[b] = Key;
        break;
    case kOneKey: {
        // A repeated lone key leaves Item null, which points the caller to FValues.
        if (FKeys[b] == Key)
            return false;
        // The bucket's own key moves to the head of a new chain, so that the chain keeps the insertion order.
        THash1Item* const head = NewItem(FKeys[b], FValues[b]);
        Item = NewItem(Key, 0);
        head->Next = Item;
        FChains[b] = head;
        FStates[b] = kChain;
        break;
    }
    case kChain: {
        // A bucket becomes a chain with two items at once, so the walk sets this before it is used
        // below.
        THash1Item* last = nullptr;
        for (THash1Item* i = FChains[b]; i != nullptr; i = i->Next) {
            if (i->Key == Key) {
                Item = i;
                return false;
            }
            last = i;
        }
        Item = NewItem(Key, 0);
        last->Next = Item;
        break;
    }
    }
    // Reached only for a new key; both duplicate paths have returned by now.
    ++FCount;
    return true;
}

bool THash1::Insert(uint32_t Key)
{
    int32_t bucket = 0;
    THash1Item* item = nullptr;
    return Insert2(Key, bucket, item);
}

bool THash1::KeyPresent(uint32_t Key) const
{
    const auto b = static_cast<size_t>(HashFunc(Key));
    switch (FStates[b]) {
    case kOneKey:
        return FKeys[b] == Key;
    case kChain:
        for (const THash1Item* i = FChains[b]; i != nullptr; i = i->Next)
            if (i->Key == Key)
                return true;
        return false;
    default:
        return false;
    }
}

void THash1::SetValue(int32_t Bucket, THash1Item* Item, intptr_t Value)
{
    if (Item != nullptr)
        Item->Value = Value;
    else
        FValues[static_cast<size_t>(Bucket)] = Value;
}

intptr_t THash1::GetValue(int32_t Bucket, const THash1Item* Item) const
{
    return Item != nullptr ? Item->Value : FValues[static_cast<size_t>(Bucket)];
}

// The walk's place is kept in the object, so a table supports one walk at a time. It goes bucket
// by bucket and along each chain in insertion order.
bool THash1::IterateBegin()
{
    FIterBucket = -1;
    FIterItem = nullptr;
    return IterateNext();
}

bool THash1::IterateNext()
{
    // At the end of a chain FIterItem becomes null, so the scan moves on and a following lone key
    // is read from FValues.
    if (FIterItem != nullptr) {
        FIterItem = FIterItem->Next;
        if (FIterItem != nullptr)
            return true;
    }
    while (++FIterBucket < FBucketCount) {
        const auto b = static_cast<size_t>(FIterBucket);
        if (FStates[b] == kOneKey)
            return true;
        if (FStates[b] == kChain) {
            FIterItem = FChains[b];
            return true;
        }
    }
    // Pinned here so that further calls keep returning false without the index running on.
    FIterBucket = FBucketCount;
    return false;
}

// Call only after IterateBegin or IterateNext has returned true; past the end the bucket index
// lies outside FValues.
intptr_t THash1::IterateGetValue() const
{
    assert(FIterItem != nullptr || (FIterBucket >= 0 && FIterBucket < FBucketCount));
    return GetValue(FIterBucket, FIterItem);
}

// TCVByteArray ---------------------------------------------------------------------------------------------------

// A negative block size would let the capacity fall below the size asked for: it counts as 0.
TCVByteArray::TCVByteArray(int32_t BlockSize)
    : FCapacity(std::max(BlockSize, 0)), FBlockSize(FCapacity), FData(new uint8_t[static_cast<size_t>(FCapacity)])
{
}

// Keep must fit both the old and the new buffer, as it is copied unchecked. The new block is
// allocated before FData is replaced, so a failed allocation leaves the old bytes in place. Bytes
// after Keep are uninitialised.
void TCVByteArray::Reallocate(int32_t Capacity, int32_t Keep)
{
    std::unique_ptr<uint8_t[]> data(new uint8_t[static_cast<size_t>(Capacity)]);
    if (Keep > 0)
        std::memcpy(data.get(), FData.get(), static_cast<size_t>(Keep));
    FData = std::move(data);
    FCapacity = Capacity;
}

void TCVByteArray::SetSize(int32_t N)
{
    N = std::max(N, 0);
    if (N > FSize) {
        // With a block of 100, growing from empty to 250 allocates 350, so the next 100 added
        // bytes need no reallocation. Bytes gained by growing are not cleared.
        if (N > FCapacity)
            Reallocate(N + FBlockSize, FSize);
    } else if (N < FCapacity - FBlockSize) {
        // Shrinks only when at least one block would be saved.
        Reallocate(N + FBlockSize, N);
    }
    FSize = N;
}

void TCVByteArray::AddByte(uint8_t B)
{
    SetSize(FSize + 1);
    FData[static_cast<size_t>(FSize - 1)] = B;
}

void TCVByteArray::Clear()
{
    FSize = 0;
    // Gives up the grown buffer and starts again with a single block.
    Reallocate(FBlockSize, 0);
}

int32_t TCVByteArray::AppendFromStream(TStream& Stream, int32_t N)
{
    if (N <= 0)
        return 0;
    const int32_t start = FSize;
    SetSize(start + N);
    // The address is taken after SetSize, which may have replaced the buffer. A negative result
    // counts as nothing read.
    const int32_t read = std::max(Stream.Read(FData.get() + start, N), 0);
    // Drops the unread tail, so the size covers only bytes the stream delivered.
    if (read < N)
        SetSize(start + read);
    return read;
}

// TCVList --------------------------------------------------------------------------------------------------------

void TCVList::SetCount(int32_t N)
{
    assert(N >= 0);
    // Added items start as zero bytes; a smaller count cuts items off the end.
    FItemBlock.resize(Offset(N));
    FItemCount = N;
    AddChange(cvlItems);
}

void TCVList::Delete(int32_t I)
{
    if (I < 0 || I >= FItemCount)
        return;
    FItemBlock.erase(FItemBlock.begin() + static_cast<ptrdiff_t>(Offset(I)),
                     FItemBlock.begin() + static_cast<ptrdiff_t>(Offset(I + 1)));
    --FItemCount;
    AddChange(cvlItems);
}

void TCVList::Clear()
{
    FItemCount = 0;
    FItemBlock.clear();
    FItemBlock.shrink_to_fit();
    // Unlike Delete and SetCount, clearing leaves no change flag set.
    FChanged = {};
}

void TCVList::Assign(const TCVList* Source)
{
    if (Source == nullptr || Source == this)
        return;
    FItemCount = Source->FItemCount;
    // The item size and change flags come from Source too, replacing flags already set here.
    FItemSize = Source->FItemSize;
    FChanged = Source->FChanged;
    FItemBlock = Source->FItemBlock;
}

int32_t TCVList::AddItem(const void* Item)
{
    const int32_t index = FItemCount;
    SetCount(FItemCount + 1);
    // The item's address is fetched only after SetCount, since growing may move the block.
    std::memcpy(BaseGetItem(index), Item, static_cast<size_t>(FItemSize));
    return index;
}

int32_t TCVList::InsertItem(int32_t I, const void* Item)
{
    assert(I >= 0);
    // An index past the end appends, so the result can differ from I: inserting at 10 into three
    // items returns 3.
    if (I >= FItemCount)
        return AddItem(Item);
    const auto* bytes = static_cast<const uint8_t*>(Item);
    FItemBlock.insert(FItemBlock.begin() + static_cast<ptrdiff_t>(Offset(I)), bytes, bytes + FItemSize);
    ++FItemCount;
    AddChange(cvlItems);
    return I;
}

// Compares raw bytes and returns the first match. For doubles this means 0.0 does not match -0.0,
// while a NaN matches one with the same bits.
int32_t TCVList::IndexOfItem(const void* Item) const
{
    for (int32_t i = 0; i < FItemCount; ++i)
        if (std::memcmp(FItemBlock.data() + Offset(i), Item, static_cast<size_t>(FItemSize)) == 0)
            return i;
    return -1;
}

// The pointer holds only until the block is next resized, for example by adding or deleting an
// item.
uint8_t* TCVList::BaseGetItem(int32_t I)
{
    assert(I >= 0 && I < FItemCount);
    return FItemBlock.data() + Offset(I);
}

void TCVList::BaseSetItem(int32_t I, const void* Item)
{
    // An index past the end is ignored without a change flag, while a negative one is a caller's
    // error caught by the assert.
    if (I >= FItemCount)
        return;
    assert(I >= 0);
    std::memcpy(BaseGetItem(I), Item, static_cast<size_t>(FItemSize));
    AddChange(cvlItems);
}

// TCVValueList ---------------------------------------------------------------------------------------------------

template <typename T>
T TCVValueList<T>::GetItem(int32_t I)
{
    T v;
    // Copied out because the items lie in a byte block, which is not accessed as an array of T.
    std::memcpy(&v, BaseGetItem(I), sizeof v);
    return v;
}

// Flags the change even when V equals the old value.
template <typename T>
void TCVValueList<T>::SetValue(T& Field, T V, TCVListChange Change)
{
    Field = V;
    AddChange(Change);
}

template <typename T>
void TCVValueList<T>::Clear()
{
    TCVList::Clear();
    // Set after the base Clear, when no items are left whose layout would depend on it.
    SetItemSize(sizeof(T));
    FRangeMin = FRangeMax = FRangeStep = FCurrentValue = T{};
}

template <typename T>
void TCVValueList<T>::Assign(const TCVList* Source)
{
    if (Source == nullptr)
        return;
    const auto* same = dynamic_cast<const TCVValueList<T>*>(Source);
    // Checked before anything is copied, so a list of another value type raises and leaves this
    // one unchanged.
    if (same == nullptr)
        throw EInvalidCast("Invalid class typecast");
    TCVList::Assign(Source);
    FRangeMin = same->FRangeMin;
    FRangeMax = same->FRangeMax;
    FRangeStep = same->FRangeStep;
    FCurrentValue = same->FCurrentValue;
}

// The template's members are defined in this source file, so other units can link only the types
// instantiated here. A further value type needs its own line.
template class TCVValueList<double>;
template class TCVValueList<int32_t>;

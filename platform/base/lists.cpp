// TList and TStringList: index checks, sorted insertion, the Text and CommaText forms, Name=Value lines.
#include "platform/base/lists.h"
#include "platform/base/replacing_file.h"

#include "platform/base/streams.h"
#include "platform/base/strings.h"

#include <algorithm>
#include <numeric>

namespace {

// Both list classes use this text but raise different exception types: TStringList::CheckIndex
// throws EStringListError, while qm::CheckListIndex throws EListError.
std::string IndexErrorText(int32_t Index)
{
    return "List index out of bounds (" + std::to_string(Index) + ")";
}

// Leaves code 0 out, so that skipping blanks in SetCommaText stops at a NUL and its loop can end
// there. The unsigned cast keeps bytes from 128 up from turning negative.
bool IsNonNulBlank(char c)
{
    const auto u = static_cast<uint8_t>(c);
    return u >= 1 && u <= ' ';
}

// Reads a quoted field starting at the quote at p: doubled quotes stand for one; an unclosed field runs to the end.
std::string ExtractQuoted(const std::string& s, size_t& p)
{
    // On return p stands just past the closing quote, or at the end of s. For "a""b",c the result
    // is a"b and p is at the comma.
    std::string out;
    ++p;
    while (p < s.size()) {
        if (s[p] == '"') {
            if (p + 1 < s.size() && s[p + 1] == '"') {
                out += '"';
                p += 2;
                continue;
            }
            ++p;
            break;
        }
        out += s[p++];
    }
    return out;
}

// The inverse of ExtractQuoted: a"b becomes "a""b".
std::string Quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

} // namespace

// ---------------------------------------------------------------------------------------------- TList

void TList::CheckIndex(int32_t Index, int32_t Limit) const
{
    qm::CheckListIndex(Index, Limit);
}

void* TList::GetItems(int32_t Index) const
{
    CheckIndex(Index, GetCount());
    return FItems[static_cast<size_t>(Index)];
}

void TList::SetItems(int32_t Index, void* Item)
{
    CheckIndex(Index, GetCount());
    FItems[static_cast<size_t>(Index)] = Item;
}

int32_t TList::Add(void* Item)
{
    FItems.push_back(Item);
    return GetCount() - 1;
}

void TList::Insert(int32_t Index, void* Item)
{
    // One more than the count is allowed, so that an Index equal to GetCount() appends.
    CheckIndex(Index, GetCount() + 1);
    FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int32_t Index)
{
    CheckIndex(Index, GetCount());
    FItems.erase(FItems.begin() + Index);
}

int32_t TList::Remove(void* Item)
{
    const int32_t i = IndexOf(Item);
    if (i >= 0)
        Delete(i);
    return i;
}

int32_t TList::IndexOf(void* Item) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

void TList::Exchange(int32_t Index1, int32_t Index2)
{
    // Both indexes are checked before the swap, so a bad one leaves the list unchanged.
    CheckIndex(Index1, GetCount());
    CheckIndex(Index2, GetCount());
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

void TList::Move(int32_t CurIndex, int32_t NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    CheckIndex(NewIndex, GetCount());
    void* item = GetItems(CurIndex);
    // NewIndex is the item's final position, counted after the removal. Moving 0 to 2 in A B C D
    // first leaves B C D, then gives B C A D.
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, item);
}

void TList::Sort(TListSortCompare Compare)
{
    // Compare answers below, equal or above zero. Only a negative answer means "before", which
    // gives stable_sort the strict ordering it requires.
    std::stable_sort(FItems.begin(), FItems.end(), [Compare](void* a, void* b) { return Compare(a, b) < 0; });
}

// ---------------------------------------------------------------------------------------------- TStringList

void TStringList::CheckIndex(int32_t Index, int32_t Limit) const
{
    if (Index < 0 || Index >= Limit)
        throw EStringListError(IndexErrorText(Index));
}

// Guards the operations that put a string at a place the caller chooses. On a sorted list they
// could break the order that Find's binary search relies on.
void TStringList::CheckUnsorted() const
{
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
}

// Decides equality as well as order, so with the default setting "Key" and "KEY" count as
// duplicates on a sorted list.
int32_t TStringList::CompareStrings(const std::string& S1, const std::string& S2) const
{
    return FCaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

const std::string& TStringList::GetStrings(int32_t Index) const
{
    CheckIndex(Index, GetCount());
    return FItems[static_cast<size_t>(Index)].S;
}

void TStringList::SetStrings(int32_t Index, const std::string& S)
{
    CheckUnsorted();
    CheckIndex(Index, GetCount());
    FItems[static_cast<size_t>(Index)].S = S;
}

TObject* TStringList::GetObjects(int32_t Index) const
{
    CheckIndex(Index, GetCount());
    return FItems[static_cast<size_t>(Index)].Object;
}

// Allowed on a sorted list too, because the order depends on the strings alone.
void TStringList::SetObjects(int32_t Index, TObject* AObject)
{
    CheckIndex(Index, GetCount());
    FItems[static_cast<size_t>(Index)].Object = AObject;
}

int32_t TStringList::AddObject(const std::string& S, TObject* AObject)
{
    int32_t index = GetCount();
    // On an unsorted list Find is not run and index stays at the end. On a sorted one Find sets
    // index whether or not it finds S: adding "b" to "a", "c" gives 1, the place to insert.
    if (FSorted && Find(S, index)) {
        // The entry already there keeps its own object; AObject is not stored.
        if (FDuplicates == dupIgnore)
            return index;
        if (FDuplicates == dupError)
            throw EStringListError("String list does not allow duplicates");
    }
    FItems.insert(FItems.begin() + index, Item{S, AObject});
    return index;
}

void TStringList::InsertObject(int32_t Index, const std::string& S, TObject* AObject)
{
    CheckUnsorted();
    CheckIndex(Index, GetCount() + 1);
    FItems.insert(FItems.begin() + Index, Item{S, AObject});
}

void TStringList::Delete(int32_t Index)
{
    CheckIndex(Index, GetCount());
    FItems.erase(FItems.begin() + Index);
}

void TStringList::Assign(const TStringList& Source)
{
    if (&Source == this)
        return;
    // The strings and objects, in the source's order; this list's own sorting settings stay.
    FItems.clear();
    // AddObject applies this list's own rules, so a sorted target puts the strings in its own
    // order and treats duplicates by its own setting.
    for (const Item& item : Source.FItems)
        AddObject(item.S, item.Object);
}

int32_t TStringList::IndexOf(const std::string& S) const
{
    if (FSorted) {
        int32_t index = 0;
        return Find(S, index) ? index : -1;
    }
    for (int32_t i = 0; i < GetCount(); ++i)
        if (CompareStrings(FItems[static_cast<size_t>(i)].S, S) == 0)
            return i;
    return -1;
}

bool TStringList::Find(const std::string& S, int32_t& Index) const
{
    // The binary search needs the items to be ordered by the current CompareStrings; on a list in
    // another order the answer means nothing.
    const auto it = std::lower_bound(FItems.begin(), FItems.end(), S, [this](const Item& item, const std::string& s) {
        return CompareStrings(item.S, s) < 0;
    });
    Index = static_cast<int32_t>(it - FItems.begin());
    return it != FItems.end() && CompareStrings(it->S, S) == 0;
}

void TStringList::SetSorted(bool Value)
{
    // The sort must come before the flag is set, since CustomSort returns at once on a sorted
    // list. Clearing the flag leaves the present order in place.
    if (Value && !FSorted)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (Value == FCaseSensitive)
        return;
    FCaseSensitive = Value;
    // The order of a sorted list depends on the comparison, so it is sorted again under the new one.
    if (FSorted) {
        // The flag is lowered for the time of the sort, because CustomSort would otherwise do
        // nothing.
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

void TStringList::Sort()
{
    CustomSort([](TStringList* list, int32_t a, int32_t b) {
        return list->CompareStrings(list->FItems[static_cast<size_t>(a)].S, list->FItems[static_cast<size_t>(b)].S);
    });
}

void TStringList::CustomSort(TStringListSortCompare Compare)
{
    if (FSorted || GetCount() < 2)
        return;
    // The comparison addresses strings by index, so the list stays put while an order of indexes is sorted.
    std::vector<int32_t> order(FItems.size());
    // The order starts as 0, 1, 2 and so on. For the strings c, a, b it is sorted to 1, 2, 0, and
    // the items are then collected as a, b, c.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this, Compare](int32_t a, int32_t b) { return Compare(this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(FItems.size());
    // The strings are moved out only after the last comparison, as Compare reads them through the
    // list.
    for (int32_t i : order)
        sorted.push_back(std::move(FItems[static_cast<size_t>(i)]));
    FItems = std::move(sorted);
}

// The last string gets a line break too. So a list with one empty string gives a text of one CRLF,
// which SetText reads back as one empty line, while an empty list gives an empty text.
std::string TStringList::GetText() const
{
    std::string out;
    for (const Item& item : FItems) {
        out += item.S;
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(const std::string& Value)
{
    FItems.clear();
    size_t p = 0;
    while (p < Value.size()) {
        const size_t start = p;
        while (p < Value.size() && Value[p] != '\r' && Value[p] != '\n')
            ++p;
        // Add follows the list's settings, so a sorted list reorders the lines and may skip or
        // refuse duplicates.
        Add(Value.substr(start, p - start));
        // A CR and the LF right after it are taken as one break. "a", CRLF, CRLF, "b" therefore
        // gives three lines, the middle one empty.
        if (p < Value.size() && Value[p] == '\r')
            ++p;
        if (p < Value.size() && Value[p] == '\n')
            ++p;
    }
}

std::string TStringList::GetCommaText() const
{
    // A single empty string would otherwise give an empty text, which SetCommaText reads as no
    // strings at all.
    if (GetCount() == 1 && FItems[0].S.empty())
        return "\"\"";
    std::string out;
    for (size_t i = 0; i < FItems.size(); ++i) {
        const std::string& s = FItems[i].S;
        // Quotes every string that SetCommaText would split or cut short, a NUL included. Empty
        // strings need no quotes here, since the commas mark them: "a", "", "b" becomes a,,b.
        const bool quote = std::any_of(s.begin(), s.end(),
                                       [](char c) { return static_cast<uint8_t>(c) <= ' ' || c == '"' || c == ','; });
        if (i > 0)
            out += ',';
        out += quote ? Quoted(s) : s;
    }
    return out;
}

void TStringList::SetCommaText(const std::string& Value)
{
    // Fields end at a comma or at a blank (codes 1 to 32) unless quoted; blanks around fields are skipped,
    // and a comma at the very end stands for one more empty field.
    FItems.clear();
    size_t p = 0;
    auto skipBlanks = [&] {
        while (p < Value.size() && IsNonNulBlank(Value[p]))
            ++p;
    };
    skipBlanks();
    // A NUL ends the text, as it ends the class library's character pointer.
    while (p < Value.size() && Value[p] != '\0') {
        if (Value[p] == '"') {
            Add(ExtractQuoted(Value, p));
        } else {
            const size_t start = p;
            // A field that starts at a comma comes out empty, which is how a,,b gives its middle
            // string.
            while (p < Value.size() && static_cast<uint8_t>(Value[p]) > ' ' && Value[p] != ',')
                ++p;
            Add(Value.substr(start, p - start));
        }
        skipBlanks();
        // The comma is optional after a field: a b and a,b both give two strings.
        if (p < Value.size() && Value[p] == ',') {
            if (p + 1 == Value.size())
                Add("");
            ++p;
            skipBlanks();
        }
    }
}

// The result is empty both for a line without "=" and for one that starts with it.
std::string TStringList::GetNames(int32_t Index) const
{
    const std::string& s = GetStrings(Index);
    const size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::GetValueFromIndex(int32_t Index) const
{
    const std::string& s = GetStrings(Index);
    const size_t eq = s.find('=');
    // Later "=" signs belong to the value: a=b=c gives b=c.
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

// Scans from the start even on a sorted list, because Find compares whole lines and a bare name
// would not equal one. Lines without "=" are passed over.
int32_t TStringList::IndexOfName(const std::string& Name) const
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        const std::string& s = FItems[static_cast<size_t>(i)].S;
        const size_t eq = s.find('=');
        if (eq != std::string::npos && CompareStrings(s.substr(0, eq), Name) == 0)
            return i;
    }
    return -1;
}

// A missing name and a line with nothing after its "=" both give an empty string; IndexOfName
// tells them apart.
std::string TStringList::GetValues(const std::string& Name) const
{
    const int32_t i = IndexOfName(Name);
    return i < 0 ? std::string() : GetValueFromIndex(i);
}

void TStringList::SetValues(const std::string& Name, const std::string& Value)
{
    int32_t i = IndexOfName(Name);
    if (Value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const std::string line = Name + "=" + Value;
    if (i < 0) {
        Add(line);
    } else if (FSorted) {
        // A sorted list keeps its order: the old line goes, the new one is added in its place in the order.
        TObject* object = GetObjects(i);
        Delete(i);
        AddObject(line, object);
    } else {
        // The line changes in place, so its position and object stay.
        FItems[static_cast<size_t>(i)].S = line;
    }
}

void TStringList::LoadFromStream(TStream* Stream)
{
    // Only what lies beyond the current position is read; a position past the end counts as
    // nothing left.
    const int64_t size = Stream->GetSize() - Stream->GetPosition();
    std::string text(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
    for (size_t done = 0; done < text.size();) {
        // The stream takes an int32_t count, so a longer text goes in pieces of at most INT32_MAX
        // bytes.
        const auto n = static_cast<int32_t>(std::min<size_t>(text.size() - done, INT32_MAX));
        Stream->ReadBuffer(text.data() + done, n);
        done += static_cast<size_t>(n);
    }
    // The strings are replaced only once the whole text has been read, so an exception during
    // reading leaves the list as it was.
    SetText(text);
}

void TStringList::SaveToStream(TStream* Stream) const
{
    const std::string text = GetText();
    for (size_t done = 0; done < text.size();) {
        const auto n = static_cast<int32_t>(std::min<size_t>(text.size() - done, INT32_MAX));
        Stream->WriteBuffer(text.data() + done, n);
        done += static_cast<size_t>(n);
    }
}

void TStringList::LoadFromFile(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TStringList::SaveToFile(const std::string& FileName) const
{
    qm::WriteFileReplacing(FileName, [this](TStream* file) {
        SaveToStream(file);
        return true;
    });
}

void qm::CheckListIndex(int32_t Index, int32_t Count)
{
    // With a Count of 0 every index is refused. TList::Insert reaches this with its count plus
    // one.
    if (Index < 0 || Index >= Count)
        throw EListError(IndexErrorText(Index));
}

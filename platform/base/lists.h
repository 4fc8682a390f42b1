// The class library's lists: TList of untyped pointers and TStringList of strings with objects.
#pragma once

#include "platform/base/exceptions.h"
#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

class TStream;

// Raised by TStringList for a bad index, a duplicate it must refuse, or an order change of a sorted list.
QM_DECLARE_EXCEPTION(EStringListError, Exception);

using TListSortCompare = int32_t (*)(void* Item1, void* Item2);

// A list of pointers it does not own. A bad index raises EListError "List index out of bounds (N)".
class TList : public TObject
{
public:
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    void* GetItems(int32_t Index) const;
    void SetItems(int32_t Index, void* Item);

    int32_t Add(void* Item);
    void Insert(int32_t Index, void* Item);
    void Delete(int32_t Index);
    // Removes the first occurrence; returns its former index, or -1 when absent.
    int32_t Remove(void* Item);
    int32_t IndexOf(void* Item) const;
    void Clear() { FItems.clear(); }
    void Exchange(int32_t Index1, int32_t Index2);
    void Move(int32_t CurIndex, int32_t NewIndex);
    // Stable, so equal items keep their order.
    void Sort(TListSortCompare Compare);

private:
    void CheckIndex(int32_t Index, int32_t Limit) const;

    std::vector<void*> FItems;
};

enum TDuplicates : uint8_t
{
    dupIgnore,
    dupAccept,
    dupError
};

class TStringList;
using TStringListSortCompare = int32_t (*)(TStringList* List, int32_t Index1, int32_t Index2);

// A list of byte strings, each with an object reference it does not own.
// Comparisons (IndexOf, Find, sorting, names) fold ASCII case unless CaseSensitive is set.
// Duplicates applies to sorted lists only, as in the class library.
class TStringList : public TObject
{
public:
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    const std::string& GetStrings(int32_t Index) const;
    void SetStrings(int32_t Index, const std::string& S);
    TObject* GetObjects(int32_t Index) const;
    void SetObjects(int32_t Index, TObject* AObject);

    int32_t Add(const std::string& S) { return AddObject(S, nullptr); }
    // On a sorted list the string goes to its sorted place (before equal ones); a duplicate is then
    // skipped (dupIgnore, returning the existing index), refused (dupError) or added (dupAccept).
    int32_t AddObject(const std::string& S, TObject* AObject);
    void Insert(int32_t Index, const std::string& S) { InsertObject(Index, S, nullptr); }
    void InsertObject(int32_t Index, const std::string& S, TObject* AObject);
    void Delete(int32_t Index);
    void Clear() { FItems.clear(); }
    void Assign(const TStringList& Source);

    int32_t IndexOf(const std::string& S) const;
    // Binary search of a sorted list: true when found, Index the first equal string or the insertion place.
    bool Find(const std::string& S, int32_t& Index) const;

    bool GetSorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool GetCaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    void Sort();
    // Stable sort by a comparison of two indexes of this list; does nothing on a sorted list.
    void CustomSort(TStringListSortCompare Compare);

    // Each string followed by CRLF.
    std::string GetText() const;
    // Splits at CR, LF or CRLF; a final line break adds no empty line.
    void SetText(const std::string& Value);
    std::string GetCommaText() const;
    void SetCommaText(const std::string& Value);

    // Name=Value lines: the name is the part before the first "=".
    std::string GetNames(int32_t Index) const;
    std::string GetValues(const std::string& Name) const;
    // An empty value deletes the line; otherwise the line is replaced, or added when missing.
    void SetValues(const std::string& Name, const std::string& Value);
    // The part after the first "="; empty for a line without one.
    std::string GetValueFromIndex(int32_t Index) const;
    int32_t IndexOfName(const std::string& Name) const;

    // The text from the stream's position to its end / the Text form written at the position. SaveToFile replaces
    // an existing file whole or, raising, not at all (replacing_file.h).
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream) const;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;

private:
    struct Item
    {
        std::string S;
        TObject* Object = nullptr;
    };

    int32_t CompareStrings(const std::string& S1, const std::string& S2) const;
    void CheckIndex(int32_t Index, int32_t Limit) const;
    void CheckUnsorted() const;

    std::vector<Item> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = dupIgnore;
};

namespace qm {

// The index check of the class library's lists, for lists of records kept elsewhere: raises EListError
// "List index out of bounds (Index)" unless 0 <= Index < Count.
void CheckListIndex(int32_t Index, int32_t Count);

} // namespace qm

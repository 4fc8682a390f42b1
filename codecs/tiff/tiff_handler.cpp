// The TIFF tag editor's pages and entries: finding, deleting, sorting, and reading and setting values.
#include "codecs/tiff/tiff_handler.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Holds TIFF directories in memory as pages of entries and edits them there. Access goes through
// Page and Entry, which give null for a bad index, so getters fall back to a neutral result and
// setters do nothing. ValueAt finds one element by the size of its type, and the typed getters
// decode it from the stored byte order. Setters first convert the value, then build a new entry
// and hand it to ReplaceEntry, which appends it; tag indexes may change with that, and SortTags
// restores the order by tag.
bool IsNumericType(uint16_t Type)
{
    return Type >= ttByte && Type <= ttDouble && Type != ttAscii && Type != ttUndefined;
}

// A value as an integer or a double; false for nothing or a text that is not a whole number.
bool AsInteger(const TCVTagValue& Value, int64_t& Result)
{
    if (const auto* i = std::get_if<int64_t>(&Value))
        Result = *i;
    else if (const auto* d = std::get_if<double>(&Value)) {
        // The bound lies just under the largest 64-bit integer, about 9.22e18; casting a double
        // beyond that range would be undefined.
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18)
            return false;
        // The fraction is dropped towards zero: 3.9 gives 3 and -3.9 gives -3.
        Result = static_cast<int64_t>(*d);
    } else if (const auto* s = std::get_if<std::string>(&Value)) {
        const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), Result);
        // "12x" returns false although Result already holds 12, so callers must not use Result
        // after a failure.
        return ec == std::errc() && end == s->data() + s->size() && !s->empty();
    } else
        return false;
    return true;
}

// Unlike AsInteger this lets infinities and NaN through, also from text; StoredRational refuses
// them for the rational types, while float and double entries store them.
bool AsFloat(const TCVTagValue& Value, double& Result)
{
    if (const auto* i = std::get_if<int64_t>(&Value))
        Result = static_cast<double>(*i);
    else if (const auto* d = std::get_if<double>(&Value))
        Result = *d;
    else if (const auto* s = std::get_if<std::string>(&Value)) {
        const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), Result);
        return ec == std::errc() && end == s->data() + s->size() && !s->empty();
    } else
        return false;
    return true;
}

bool AsText(const TCVTagValue& Value, std::string& Result)
{
    // 32 characters hold the longest 64-bit integer as well as the longest shortest-form double,
    // so the conversions cannot run out of room. A double comes out with just the digits needed to
    // read it back, 0.1 as "0.1".
    std::array<char, 32> buffer{};
    if (const auto* s = std::get_if<std::string>(&Value))
        Result = *s;
    else if (const auto* i = std::get_if<int64_t>(&Value))
        Result.assign(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), *i).ptr);
    else if (const auto* d = std::get_if<double>(&Value))
        Result.assign(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), *d).ptr);
    else
        return false;
    return true;
}

// A value as numerator and denominator: four decimal places (0.5 as 5000/10000) while the numerator fits in the
// type's 32 bits, fewer decimals for larger values, a whole number over 1 at most; nothing when even that does
// not fit, or for a negative value of the unsigned type.
std::optional<std::pair<int64_t, uint32_t>> StoredRational(double Value, bool Signed)
{
    if (!std::isfinite(Value) || (!Signed && Value < 0))
        return std::nullopt;
    const double lowest = Signed ? std::numeric_limits<int32_t>::min() : 0.0;
    const double highest = Signed ? std::numeric_limits<int32_t>::max() : std::numeric_limits<uint32_t>::max();
    // For 300000 the first numerator is 3,000,000,000: it fits the unsigned type and gives
    // 3000000000/10000, while the signed type moves on to 300000000/1000. After 1 the division
    // gives 0, which ends the loop.
    for (uint32_t denominator = 10000; denominator >= 1; denominator /= 10) {
        const double numerator = std::trunc(Value * denominator);
        if (numerator >= lowest && numerator <= highest)
            return std::pair{static_cast<int64_t>(numerator), denominator};
    }
    return std::nullopt;
}

} // namespace

const TCVTIFFHandler::TPage* TCVTIFFHandler::Page(int32_t PageIndex) const
{
    return PageIndex >= 0 && PageIndex < GetPagesCount() ? &FPages[static_cast<size_t>(PageIndex)] : nullptr;
}

TCVTIFFHandler::TPage* TCVTIFFHandler::Page(int32_t PageIndex)
{
    return PageIndex >= 0 && PageIndex < GetPagesCount() ? &FPages[static_cast<size_t>(PageIndex)] : nullptr;
}

// Checks both indexes, so callers can pass the -1 of FindTag straight on and get null. The pointer
// goes into the page's vector and is lost once entries are added or removed.
const TCVTIFFHandler::TEntry* TCVTIFFHandler::Entry(int32_t PageIndex, int32_t TagIndex) const
{
    const TPage* p = Page(PageIndex);
    if (!p || TagIndex < 0 || static_cast<size_t>(TagIndex) >= p->size())
        return nullptr;
    return &(*p)[static_cast<size_t>(TagIndex)];
}

TCVTIFFHandler::TEntry* TCVTIFFHandler::Entry(int32_t PageIndex, int32_t TagIndex)
{
    // The const version does the checks; removing const is sound because this object is not const
    // here.
    return const_cast<TEntry*>(std::as_const(*this).Entry(PageIndex, TagIndex));
}

void TCVTIFFHandler::FreeData()
{
    FPages.clear();
}

void TCVTIFFHandler::DeletePage(int32_t PageIndex)
{
    if (Page(PageIndex))
        FPages.erase(FPages.begin() + PageIndex);
}

// Later entries move down by one, so a loop that deletes several tags should run from the last
// index to the first.
void TCVTIFFHandler::DeleteTag(int32_t PageIndex, int32_t TagIndex)
{
    if (Entry(PageIndex, TagIndex))
        FPages[static_cast<size_t>(PageIndex)].erase(FPages[static_cast<size_t>(PageIndex)].begin() + TagIndex);
}

void TCVTIFFHandler::SimpleDeleteTag(int32_t PageIndex, int32_t TagIndex)
{
    DeleteTag(PageIndex, TagIndex);
}

// Searches from the front without relying on sorted entries and gives the first match, or -1,
// which the getters treat as a missing entry.
int32_t TCVTIFFHandler::FindTag(int32_t PageIndex, int32_t TagCode) const
{
    const TPage* p = Page(PageIndex);
    if (!p)
        return -1;
    const auto at = std::find_if(p->begin(), p->end(), [&](const TEntry& e) { return e.Tag == TagCode; });
    return at == p->end() ? -1 : static_cast<int32_t>(at - p->begin());
}

// Only the code changes, of which the low 16 bits are kept. The entry stays in its place, so
// SortTags is needed for tag order, and another entry with the same code is not removed.
void TCVTIFFHandler::ChangeTagCode(int32_t PageIndex, int32_t TagIndex, int32_t NewCode)
{
    if (TEntry* e = Entry(PageIndex, TagIndex))
        e->Tag = static_cast<uint16_t>(NewCode);
}

// Entries with equal codes keep their order, so FindTag still finds the same one of them.
void TCVTIFFHandler::SortTags(int32_t PageIndex)
{
    if (TPage* p = Page(PageIndex))
        std::stable_sort(p->begin(), p->end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
}

const uint8_t* TCVTIFFHandler::ValueAt(const TEntry& E, uint32_t ValueIndex) const
{
    const int32_t size = TIFFTagTypeSize(E.Type);
    if (size == 0 || ValueIndex >= E.Count)
        return nullptr;
    // The address is index times type size into the value bytes: element 3 of a SHORT entry starts
    // 6 bytes in.
    return E.ValueData() + size_t{ValueIndex} * static_cast<size_t>(size);
}

uint8_t* TCVTIFFHandler::GetValueRAWEx(int32_t PageIndex, int32_t TagIndex, int32_t ValueIndex, TCVTagType& TagType)
{
    TEntry* e = Entry(PageIndex, TagIndex);
    if (!e || ValueIndex < 0)
        return nullptr;
    // Set before the index is compared with the count, so the type is known even when null comes
    // back for an index past the end. It is left as it was when the entry is missing or the index
    // negative. The bytes returned are in stored order, not converted.
    TagType = static_cast<TCVTagType>(e->Type);
    return const_cast<uint8_t*>(ValueAt(*e, static_cast<uint32_t>(ValueIndex)));
}

uint8_t* TCVTIFFHandler::GetValueRAW(int32_t PageIndex, int32_t TagIndex, int32_t ValueIndex)
{
    TCVTagType type = ttUnknown;
    return GetValueRAWEx(PageIndex, TagIndex, ValueIndex, type);
}

uint32_t TCVTIFFHandler::IntegerAt(const TEntry& E, uint32_t ValueIndex) const
{
    const uint8_t* at = ValueAt(E, ValueIndex);
    if (!at)
        return 0;
    switch (E.Type) {
    case ttByte:
    case ttAscii:
    case ttUndefined:
        return *at;
    case ttSByte:
        // Going through int8_t extends the sign: a stored FF becomes 0xFFFFFFFF, which GetInteger
        // returns as -1.
        return static_cast<uint32_t>(int32_t{static_cast<int8_t>(*at)});
    case ttShort:
    case ttSShort: {
        uint16_t v = 0;
        // Copied instead of read through a cast pointer, since the bytes need not be aligned for a
        // 16-bit access.
        std::memcpy(&v, at, 2);
        return xword(v);
    }
    case ttLong:
    case ttSLong: {
        uint32_t v = 0;
        std::memcpy(&v, at, 4);
        return xdword(v);
    }
    default:
        return 0;
    }
}

int32_t TCVTIFFHandler::GetInteger(int32_t PageIndex, int32_t TagIndex, int32_t ValueIndex) const
{
    const TEntry* e = Entry(PageIndex, TagIndex);
    if (!e || ValueIndex < 0)
        return 0;
    return static_cast<int32_t>(IntegerAt(*e, static_cast<uint32_t>(ValueIndex)));
}

int32_t TCVTIFFHandler::GetIntegerByCode(int32_t PageIndex, int32_t TagCode, int32_t ValueIndex) const
{
    // A code that is not on the page gives 0, the same as a stored zero; use FindTag to tell the
    // two apart.
    return GetInteger(PageIndex, FindTag(PageIndex, TagCode), ValueIndex);
}

double TCVTIFFHandler::GetFloat(int32_t PageIndex, int32_t TagIndex, int32_t ValueIndex) const
{
    const TEntry* e = Entry(PageIndex, TagIndex);
    const uint8_t* at = e && ValueIndex >= 0 ? ValueAt(*e, static_cast<uint32_t>(ValueIndex)) : nullptr;
    if (!at)
        return 0;
    // Two words hold the 8 bytes of a rational. For a shorter type the rest stays zero.
    std::array<uint32_t, 2> words{};
    std::memcpy(words.data(), at, static_cast<size_t>(TIFFTagTypeSize(e->Type)));
    switch (e->Type) {
    case ttRational:
        // A denominator of 0 is taken as 1, so 5/0 reads as 5 instead of dividing by zero.
        return static_cast<double>(xdword(words[0])) / std::max<uint32_t>(xdword(words[1]), 1);
    case ttSRational: {
        const auto denominator = static_cast<int32_t>(xdword(words[1]));
        return static_cast<double>(static_cast<int32_t>(xdword(words[0]))) / (denominator == 0 ? 1 : denominator);
    }
    case ttFloat:
        return std::bit_cast<float>(xdword(words[0]));
    case ttDouble: {
        // Swapped as one 8-byte number, because swapping each 32-bit half alone would leave the
        // halves in the wrong order.
        uint64_t v = 0;
        std::memcpy(&v, at, 8);
        return std::bit_cast<double>(FBigEndian ? __builtin_bswap64(v) : v);
    }
    default:
        // Integer types give 0 here; GetValue sends them to GetInteger instead.
        return 0;
    }
}

std::string TCVTIFFHandler::GetString(int32_t PageIndex, int32_t TagIndex) const
{
    const TEntry* e = Entry(PageIndex, TagIndex);
    if (!e)
        return {};
    // Count bytes, as far as the entry holds bytes: a type without a size holds none.
    const auto length = static_cast<size_t>(std::min<int64_t>(e->Count, e->ValueBytes()));
    // The bytes come back as stored, without stopping at a NUL.
    return std::string(reinterpret_cast<const char*>(e->ValueData()), length);
}

TCVTagValue TCVTIFFHandler::GetValue(int32_t PageIndex, int32_t TagIndex, int32_t ValueIndex) const
{
    const TEntry* e = Entry(PageIndex, TagIndex);
    // A missing entry or an unknown type gives a default value, while an index past the count
    // gives 0 from the numeric getters. Text ignores the index and comes back whole.
    if (!e || e->Type == ttUnknown || e->Type > ttDouble)
        return {};
    switch (e->Type) {
    case ttAscii:
        return GetString(PageIndex, TagIndex);
    case ttRational:
    case ttSRational:
    case ttFloat:
    case ttDouble:
        return GetFloat(PageIndex, TagIndex, ValueIndex);
    default:
        return int64_t{GetInteger(PageIndex, TagIndex, ValueIndex)};
    }
}

void TCVTIFFHandler::PutLong(uint8_t* Where, uint32_t Value) const
{
    const uint32_t v = xdword(Value);
    std::memcpy(Where, &v, 4);
}

void TCVTIFFHandler::ReplaceEntry(TPage& P, TEntry E)
{
    // Removes every entry with this code, so afterwards the page holds exactly one. It goes to the
    // end, which shifts the indexes of entries behind a removed one.
    std::erase_if(P, [&](const TEntry& old) { return old.Tag == E.Tag; });
    P.push_back(std::move(E));
}

// Takes a tag code, not an index, and stores a single value or one text. Each failed conversion
// returns before ReplaceEntry, so the page then keeps its old entry.
void TCVTIFFHandler::SetValue(int32_t PageIndex, int32_t TagCode, TCVTagType TagType, const TCVTagValue& Value)
{
    TPage* p = Page(PageIndex);
    if (!p)
        return;
    TEntry e;
    e.Tag = static_cast<uint16_t>(TagCode);
    e.Type = TagType;
    e.Count = 1;
    int64_t integer = 0;
    double real = 0;
    std::string text;
    if (TagType == ttAscii) {
        // The limit leaves room for the NUL in the 32-bit count.
        if (!AsText(Value, text) || text.size() >= std::numeric_limits<uint32_t>::max())
            return;
        e.Count = static_cast<uint32_t>(text.size() + 1);
        // With the NUL, "abc" takes 4 bytes and stays in the entry's field, while "abcd" takes 5
        // and needs Values. The resize fills with zeros, which supplies the NUL there.
        if (e.ValueBytes() > 4)
            e.Values.Edit().resize(text.size() + 1);
        std::memcpy(e.ValueData(), text.data(), text.size());
    } else if (TagType == ttRational || TagType == ttSRational) {
        if (!AsFloat(Value, real))
            return;
        const std::optional<std::pair<int64_t, uint32_t>> rational = StoredRational(real, TagType == ttSRational);
        if (!rational)
            return;
        std::vector<uint8_t>& values = e.Values.Edit();
        values.resize(8);
        PutLong(values.data(), static_cast<uint32_t>(rational->first));
        PutLong(values.data() + 4, rational->second);
    } else if (TagType == ttFloat) {
        if (!AsFloat(Value, real))
            return;
        PutLong(e.Field.data(), std::bit_cast<uint32_t>(static_cast<float>(real)));
    } else if (TagType == ttDouble) {
        if (!AsFloat(Value, real))
            return;
        const uint64_t bits = std::bit_cast<uint64_t>(real);
        const uint64_t stored = FBigEndian ? __builtin_bswap64(bits) : bits;
        // The room has to be made before ValueData is asked for the address of the 8 bytes.
        e.Values.Edit().resize(8);
        std::memcpy(e.ValueData(), &stored, 8);
    } else if (IsNumericType(TagType)) {
        if (!AsInteger(Value, integer))
            return;
        // Only the low bits that fit the type are kept: -1 becomes 0xFFFFFFFF for a LONG, and
        // 70000 becomes 4464 for a SHORT.
        const auto v = static_cast<uint32_t>(integer);
        if (TIFFTagTypeSize(TagType) == 1)
            e.Field[0] = static_cast<uint8_t>(v);
        else if (TIFFTagTypeSize(TagType) == 2) {
            // A 16-bit value occupies the first two bytes of the field in either byte order, as
            // TIFF places short values at its start.
            const uint16_t half = xword(static_cast<uint16_t>(v));
            std::memcpy(e.Field.data(), &half, 2);
        } else
            PutLong(e.Field.data(), v);
    } else
        return;
    ReplaceEntry(*p, std::move(e));
}

void TCVTIFFHandler::SetValueRAW(int32_t PageIndex, int32_t TagCode, TCVTagType TagType, int32_t Count,
                                 const void* Data)
{
    TPage* p = Page(PageIndex);
    // A type without a size is refused, since the number of bytes to copy could not be worked out.
    if (!p || Count < 0 || TIFFTagTypeSize(TagType) == 0)
        return;
    TEntry e;
    e.Tag = static_cast<uint16_t>(TagCode);
    e.Type = TagType;
    e.Count = static_cast<uint32_t>(Count);
    if (e.ValueBytes() > 4)
        e.Values.Edit().resize(static_cast<size_t>(e.ValueBytes()));
    // Data must hold Count times the type size in bytes, already in the stored byte order, as
    // nothing is converted here. With null the copy is skipped and the entry is still replaced.
    if (Data)
        std::memcpy(e.ValueData(), Data, static_cast<size_t>(e.ValueBytes()));
    ReplaceEntry(*p, std::move(e));
}

int32_t TCVTIFFHandler::GetTagsCount(int32_t PageIndex) const
{
    const TPage* p = Page(PageIndex);
    return p ? static_cast<int32_t>(p->size()) : 0;
}

int32_t TCVTIFFHandler::GetTagCode(int32_t PageIndex, int32_t TagIndex) const
{
    const TEntry* e = Entry(PageIndex, TagIndex);
    // -1 marks a missing entry because 0 can be a real code, as in the GPS directory.
    return e ? e->Tag : -1;
}

int32_t TCVTIFFHandler::GetTagType(int32_t PageIndex, int32_t TagIndex) const
{
    const TEntry* e = Entry(PageIndex, TagIndex);
    return e ? e->Type : 0;
}

// The length is the number of values, not of bytes: three rationals give 3 here and 24 from
// GetTagLengthInBytes.
int32_t TCVTIFFHandler::GetTagLength(int32_t PageIndex, int32_t TagIndex) const
{
    const TEntry* e = Entry(PageIndex, TagIndex);
    return e ? static_cast<int32_t>(e->Count) : 0;
}

int64_t TCVTIFFHandler::GetTagLengthInBytes(int32_t PageIndex, int32_t TagIndex) const
{
    const TEntry* e = Entry(PageIndex, TagIndex);
    return e ? e->ValueBytes() : 0;
}

// The one table over the I/O parameters' fields: for each, its key, how it is stored and since which version of
// the parameters stream, and what its key does beyond reading and writing the field. The stream and the key
// access both walk it.
#pragma once

#include "codecs/params/io_params.h"

#include <cstdint>
#include <span>

namespace qm {

// How a field is held, stored in the stream and shown as key text.
enum TParamKind : uint8_t
{
    pkInt32,       // int32; key text decimal
    pkOrdinal,     // enumeration of one byte; stored as its ordinal, key text decimal
    pkBool,        // one byte 0 or 1; key text "1" or "0"
    pkRGB,         // three bytes blue, green, red; key text "red,green,blue"
    pkDouble,      // eight bytes; key text with "."
    pkDate,        // a TDateTime as eight bytes; key text in the short date format
    pkText8,       // 8-bit text kept byte for byte: int32 length and the bytes; key text decoded as Windows-1252
    pkSharedText8, // the same held as qm::TSharedText (text the pages of one file share)
    pkFileName,    // UTF-8 file name, stored as 8-bit text
    pkUtf8,        // UTF-8 text held as qm::TSharedText (the XMP packet); key only
    pkWideText,    // UTF-16 text; key only
    pkByteInt32,   // an int32 field stored as one byte (the file type of the oldest streams)
    pkColorMap,    // int32 count, then count TRGB entries; the key reads the count
    pkStringList,  // int32 count, then each string as pkText8
    pkMarkers,     // the JPEG marker list's stream form
    pkIPTC,        // the IPTC list's stream form
    pkDICOM,       // the DICOM tag list's stream form
    pkProfile,     // int32 length, then the ICC profile bytes
    pkAnnot,       // nothing stored; reading leaves an empty annotation list
    pkIcoSizes,    // 16 x (int32 width, int32 height)
    pkIcoBitCount, // 16 x int32
    pkIconPair,    // the oldest streams' two int32 in place of the icon fields: skipped, the icon index made 0
    pkCursorPair,  // the same in place of the cursor fields: skipped, index and hot spot made 0
};

// What a key does beyond reading and writing its field.
enum TKeyAccess : uint8_t
{
    kaReadWrite,
    kaReadOnly,  // SetProperty does nothing
    kaIgnoreSet, // SetProperty is recognised and does nothing
};

// Stream versions: the one written, and the window of a field that no version drops.
inline constexpr int32_t kParamsStreamVersion = 40;
inline constexpr int8_t kAlwaysStored = 0;
inline constexpr int8_t kLastVersion = 127;
inline constexpr int8_t kNotStored = -1;

struct TParamField
{
    const char* Name = nullptr; // the field's name; its key is the name in upper case
    TParamKind Kind = pkInt32;
    int8_t Since = kNotStored;   // first stream version that carries it
    int8_t Until = kLastVersion; // last stream version that carries it in this form
    void* (*Ref)(TIOParamsVals&) = nullptr;
    // The field in P, as the type its kind stores.
    template <typename T>
    T& Value(TIOParamsVals& P) const
    {
        return *static_cast<T*>(Ref(P));
    }
    uint8_t Ordinals = 0; // pkOrdinal: the number of values of the enumeration
    int32_t Fallback = 0; // what SetProperty writes for a text that is not a number
    TKeyAccess Access = kaReadWrite;
    bool Keyed = true; // false: only the stream carries it
    // Set through the object's setter in place of writing the field (one of them, by kind).
    void (*SetInt)(TIOParamsVals&, int32_t) = nullptr;
    void (*SetBool)(TIOParamsVals&, bool) = nullptr;
    void (*SetDouble)(TIOParamsVals&, double) = nullptr;

    bool StoredIn(int32_t Version) const { return Since != kNotStored && Since <= Version && Version <= Until; }
    bool HasKey() const { return Keyed && Name != nullptr; }

    // Builders for the table.
    constexpr TParamField Stored(int8_t Version) const
    {
        TParamField f = *this;
        f.Since = Version;
        return f;
    }
    constexpr TParamField StoredUntil(int8_t Version) const
    {
        TParamField f = *this;
        f.Until = Version;
        return f;
    }
    constexpr TParamField WithFallback(int32_t Value) const
    {
        TParamField f = *this;
        f.Fallback = Value;
        return f;
    }
    constexpr TParamField WithAccess(TKeyAccess Value) const
    {
        TParamField f = *this;
        f.Access = Value;
        return f;
    }
    constexpr TParamField StreamOnly() const
    {
        TParamField f = *this;
        f.Keyed = false;
        return f;
    }
    constexpr TParamField As(TParamKind Value) const
    {
        TParamField f = *this;
        f.Kind = Value;
        return f;
    }
    constexpr TParamField Setter(void (*Set)(TIOParamsVals&, int32_t)) const
    {
        TParamField f = *this;
        f.SetInt = Set;
        return f;
    }
    constexpr TParamField Setter(void (*Set)(TIOParamsVals&, bool)) const
    {
        TParamField f = *this;
        f.SetBool = Set;
        return f;
    }
    constexpr TParamField Setter(void (*Set)(TIOParamsVals&, double)) const
    {
        TParamField f = *this;
        f.SetDouble = Set;
        return f;
    }
};

// Every field, the stream's items in stream order among them.
std::span<const TParamField> IOParamsFields();

// Writes the parameters stream in the layout of Version (the items that version carries), headed by Version.
// SaveToStream is this with version 40; older versions serve tests and seed files.
void SaveIOParamsStream(TIOParamsVals& Params, TStream* Stream, int32_t Version);

} // namespace qm

// The PDF object model the PDF writer builds its documents from, and the functions that lay a document out as a
// PDF 1.4 file: header, numbered indirect objects, cross-reference table and trailer. Every Write puts the
// object's syntax at the stream's position, with no white space around it unless the class says so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TStream;

class TCVPDFObject;

// Frees a member of an array or dictionary unless someone else owns it (the owned-elsewhere flag).
struct TCVPDFMemberRelease
{
    void operator()(TCVPDFObject* Object) const;
};
using TCVPDFMember = std::unique_ptr<TCVPDFObject, TCVPDFMemberRelease>;

class TCVPDFObject
{
public:
    TCVPDFObject() = default;
    virtual ~TCVPDFObject() = default;
    TCVPDFObject(const TCVPDFObject&) = delete;
    TCVPDFObject& operator=(const TCVPDFObject&) = delete;

    // Stores the stream's position in Offset, then writes the object.
    virtual void Write(TStream* Stream) = 0;

    // 0 while the object is direct; set when it becomes an indirect object of a document.
    int32_t ObjectNumber = 0;
    // Where the object was last written; for an indirect object, after cvpdf_WriteIndirectObjects, the position
    // of its "N 0 obj" line.
    int64_t Offset = 0;
    // A container that is freed leaves a member with this flag alone.
    bool OwnedElsewhere = false;
};

// "5 0 R"
class TCVPDFRefObject : public TCVPDFObject
{
public:
    TCVPDFRefObject(int32_t Number, int32_t Generation) : FNumber(Number), FGeneration(Generation) {}
    void Write(TStream* Stream) override;

private:
    int32_t FNumber;
    int32_t FGeneration;
};

// The general format with up to 15 significant digits, "." as the separator, and never an exponent, which PDF
// does not have: 1e20 is written with all its zeros.
class TCVPDFNumericObject : public TCVPDFObject
{
public:
    explicit TCVPDFNumericObject(double Value) : FValue(Value) {}
    void Write(TStream* Stream) override;
    double Value() const { return FValue; }

private:
    double FValue;
};

class TCVPDFBooleanObject : public TCVPDFObject
{
public:
    explicit TCVPDFBooleanObject(bool Value) : FValue(Value) {}
    void Write(TStream* Stream) override;

private:
    bool FValue;
};

// A literal string: parentheses and backslash escaped, the five control characters as their escapes, every
// other byte unchanged.
class TCVPDFStringObject : public TCVPDFObject
{
public:
    explicit TCVPDFStringObject(std::string Text) : FText(std::move(Text)) {}
    void Write(TStream* Stream) override;

private:
    std::string FText;
};

// "/" and the name; a byte outside 33..126, "#" or a delimiter is written as "#" and two upper-case hex digits,
// so that every name reads back as the bytes it was given.
class TCVPDFNameObject : public TCVPDFObject
{
public:
    explicit TCVPDFNameObject(std::string Name) : FName(std::move(Name)) {}
    void Write(TStream* Stream) override;

private:
    std::string FName;
};

// "[" and each member followed by one space, then "]": [0 0 595 842 ].
class TCVPDFArrayObject : public TCVPDFObject
{
public:
    void Write(TStream* Stream) override;
    void Add(TCVPDFMember Member) { FMembers.push_back(std::move(Member)); }
    int32_t Count() const { return static_cast<int32_t>(FMembers.size()); }
    TCVPDFObject* Member(int32_t Index) const { return FMembers[static_cast<size_t>(Index)].get(); }

private:
    std::vector<TCVPDFMember> FMembers;
};

// "<< " then "/key value" and a line feed per entry, then ">>". Keys stay in insertion order and are written
// as given; a key may occur twice.
class TCVPDFDictionaryObject : public TCVPDFObject
{
public:
    void Write(TStream* Stream) override;
    void Add(std::string Key, TCVPDFMember Value);
    void Insert(int32_t Index, std::string Key, TCVPDFMember Value);
    // The first entry of Key, -1 when there is none.
    int32_t IndexOf(std::string_view Key) const;
    // Replaces the value of entry Index; the old one is released.
    void SetValue(int32_t Index, TCVPDFMember Value);
    int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
    const std::string& Key(int32_t Index) const { return FEntries[static_cast<size_t>(Index)].Key; }
    TCVPDFObject* Value(int32_t Index) const { return FEntries[static_cast<size_t>(Index)].Value.get(); }

private:
    struct TEntry
    {
        std::string Key;
        TCVPDFMember Value;
    };
    std::vector<TEntry> FEntries;
};

// A dictionary (direct, created with "Length" 0), "stream", the data and "endstream". Write first sets "Length"
// to the data's size.
class TCVPDFStreamObject : public TCVPDFObject
{
public:
    TCVPDFStreamObject();
    TCVPDFStreamObject(const void* Data, int64_t Length);
    void Write(TStream* Stream) override;

    TCVPDFDictionaryObject& Dictionary() { return FDictionary; }
    std::vector<uint8_t>& Data() { return FData; }

private:
    TCVPDFDictionaryObject FDictionary;
    std::vector<uint8_t> FData;
};

// A document's indirect objects in number order; the list does not own them.
using TCVPDFObjectList = std::vector<TCVPDFObject*>;
// Page dictionaries, owned by whoever builds the document.
using TCVPDFPageList = std::vector<std::unique_ptr<TCVPDFDictionaryObject>>;

template <typename T, typename... Args>
TCVPDFMember MakePDFMember(Args&&... Arguments)
{
    return TCVPDFMember(new T(std::forward<Args>(Arguments)...));
}

// The bytes of Text, nothing else; a stream that takes fewer raises EWriteError.
void cvpdf_Write(TStream* Stream, std::string_view Text);
// Text and a line feed.
void cvpdf_WriteLn(TStream* Stream, std::string_view Text);
// "%PDF-1.4" and the comment line of four high bytes that marks the file as binary.
void cvpdf_WriteHeader(TStream* Stream);
// Appends Object and numbers it with the list's new count, which it returns (the first object is 1).
int32_t cvpdf_AddIndirectObject(TCVPDFObjectList& List, TCVPDFObject* Object);
// Each object as "N 0 obj", the object, "endobj"; its Offset becomes the position of its first line.
void cvpdf_WriteIndirectObjects(TStream* Stream, const TCVPDFObjectList& List);
// The cross-reference table and the trailer, the catalog being the list's first object. Offsets in the table and
// the "startxref" value count from DocumentStart, the position of the document's first byte, so that a document
// written after other bytes of a stream still opens.
void cvpdf_WriteFooter(TStream* Stream, const TCVPDFObjectList& List, const TCVPDFObject& Info,
                       int64_t DocumentStart = 0);
// A dictionary "Type" /Catalog, added as an indirect object (expected to be the first).
std::unique_ptr<TCVPDFDictionaryObject> cvpdf_AddCatalog(TCVPDFObjectList& List);
// The page tree over Pages, added as an indirect object; each page gets "Parent" and the catalog "Pages"
// (replacing the entries an earlier call left, so a close can be tried again).
std::unique_ptr<TCVPDFDictionaryObject> cvpdf_AddPageTree(TCVPDFObjectList& List, TCVPDFPageList& Pages);
// A page dictionary (Type, Resources when given, MediaBox, Contents), added as an indirect object and to Pages;
// returns its index in Pages.
int32_t cvpdf_AddPage(TCVPDFObjectList& List, TCVPDFPageList& Pages, const TCVPDFObject* Resources,
                      int32_t ContentsNumber, std::unique_ptr<TCVPDFArrayObject> MediaBox);

namespace qm {
// A number as the numeric object writes it.
std::string PDFNumberText(double Value);
} // namespace qm

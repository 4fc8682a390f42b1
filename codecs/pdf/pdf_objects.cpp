// The PDF objects' syntax and the layout of a whole document.
#include "codecs/pdf/pdf_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "codecs/pdf/text_encoders.h"
#include "core/base/text_utils.h"
#include "platform/base/streams.h"

// The flag is read through the pointer at release, so an object owned elsewhere must outlive every
// container that holds it.
void TCVPDFMemberRelease::operator()(TCVPDFObject* Object) const
{
    if (Object != nullptr && !Object->OwnedElsewhere)
        delete Object;
}

namespace {

// The general format's exponent form ("1.5E-7", "-1E20") spelt out as plain digits.
std::string WithoutExponent(const std::string& Text)
{
    const size_t e = Text.find('E');
    if (e == std::string::npos)
        return Text;
    const bool negative = Text[0] == '-';
    std::string digits;
    int32_t pointAt = -1; // digits before the decimal point in the mantissa
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (Text[i] == '.')
            pointAt = static_cast<int32_t>(digits.size());
        else
            digits += Text[i];
    }
    // A mantissa without a point, as in "1E20", has its point after the last digit.
    if (pointAt < 0)
        pointAt = static_cast<int32_t>(digits.size());
    // Digits before the point once the exponent is applied; zero or less means the number starts
    // with zeros after the point. "1.5E-7" has digits "15" and 1 - 7 = -6, which gives "0.", six
    // zeros and "15". "1E20" gives 21, so twenty zeros follow the "1". "1.25E1" gives 2 and
    // becomes "12.5".
    const int32_t integral = pointAt + std::atoi(Text.c_str() + e + 1);
    std::string out = negative ? "-" : "";
    if (integral <= 0) {
        out += "0." + std::string(static_cast<size_t>(-integral), '0') + digits;
    } else if (integral >= static_cast<int32_t>(digits.size())) {
        out += digits + std::string(static_cast<size_t>(integral) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(integral)) + "." + digits.substr(static_cast<size_t>(integral));
    }
    return out;
}

// Bytes a name cannot hold as they are: outside the printable range, the escape character itself and the
// delimiters that would end the name.
bool NeedsNameEscape(uint8_t c)
{
    static constexpr std::string_view kDelimiters = "#()<>[]{}/%";
    return c < 33 || c > 126 || kDelimiters.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string ZeroPadded(int64_t Value, size_t Width)
{
    // Width is a minimum; a longer number is not cut.
    std::string text = std::to_string(Value);
    return text.size() >= Width ? text : std::string(Width - text.size(), '0') + text;
}

std::unique_ptr<TCVPDFRefObject> RefTo(const TCVPDFObject& Object)
{
    // The number is copied now, not looked up at writing, so Object must already have been given
    // its number by cvpdf_AddIndirectObject; before that it would be 0.
    return std::make_unique<TCVPDFRefObject>(Object.ObjectNumber, 0);
}

TCVPDFMember Member(std::unique_ptr<TCVPDFObject> Object)
{
    // Moves ownership from the plain deleter to TCVPDFMemberRelease, which checks the
    // owned-elsewhere flag.
    return TCVPDFMember(Object.release());
}

// Sets Key to Value, replacing the entry a failed earlier close left, so that a retry writes it once.
void SetEntry(TCVPDFDictionaryObject& Dictionary, std::string Key, TCVPDFMember Value)
{
    const int32_t at = Dictionary.IndexOf(Key);
    if (at >= 0)
        Dictionary.SetValue(at, std::move(Value));
    else
        Dictionary.Add(std::move(Key), std::move(Value));
}

} // namespace

std::string qm::PDFNumberText(double Value)
{
    if (!std::isfinite(Value)) // PDF has no word for these; 0 keeps the document readable
        return "0";
    return WithoutExponent(CVFloatToStrA(Value));
}

void TCVPDFRefObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    cvpdf_Write(Stream, std::to_string(FNumber) + " " + std::to_string(FGeneration) + " R");
}

void TCVPDFNumericObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    cvpdf_Write(Stream, qm::PDFNumberText(FValue));
}

void TCVPDFBooleanObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    cvpdf_Write(Stream, FValue ? "true" : "false");
}

void TCVPDFStringObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    std::string out = "(";
    for (const char c : FText) {
        switch (c) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        // A bare carriage return inside a literal string would be read back as a line feed, so it
        // must be escaped to survive.
        case '\r':
            out += "\\r";
            break;
        // Parentheses are escaped whether or not they are balanced, which spares the writer from
        // matching pairs.
        case '(':
        case ')':
        case '\\':
            out += '\\';
            out += c;
            break;
        default:
            out += c;
            break;
        }
    }
    cvpdf_Write(Stream, out + ")");
}

void TCVPDFNameObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "/";
    for (const char c : FName) {
        // Made unsigned first: where char is signed, a byte such as E9 would be negative and the
        // shift would index outside the digit table. It is written as "#E9", a space as "#20".
        const auto b = static_cast<uint8_t>(c);
        if (NeedsNameEscape(b)) {
            out += '#';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    cvpdf_Write(Stream, out);
}

void TCVPDFArrayObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    cvpdf_Write(Stream, "[");
    for (const TCVPDFMember& member : FMembers) {
        // Members are used without a null check, so a null must not be added.
        member->Write(Stream);
        cvpdf_Write(Stream, " ");
    }
    cvpdf_Write(Stream, "]");
}

void TCVPDFDictionaryObject::Add(std::string Key, TCVPDFMember Value)
{
    FEntries.push_back({std::move(Key), std::move(Value)});
}

void TCVPDFDictionaryObject::Insert(int32_t Index, std::string Key, TCVPDFMember Value)
{
    // An index below 0 inserts at the front and one beyond the end appends.
    const auto at = std::clamp<int64_t>(Index, 0, static_cast<int64_t>(FEntries.size()));
    FEntries.insert(FEntries.begin() + at, TEntry{std::move(Key), std::move(Value)});
}

int32_t TCVPDFDictionaryObject::IndexOf(std::string_view Key) const
{
    const auto found = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Key == Key; });
    return found == FEntries.end() ? -1 : static_cast<int32_t>(found - FEntries.begin());
}

void TCVPDFDictionaryObject::SetValue(int32_t Index, TCVPDFMember Value)
{
    // The index is not checked; it has to come from IndexOf or lie below Count. The entry keeps
    // its key and its place.
    FEntries[static_cast<size_t>(Index)].Value = std::move(Value);
}

void TCVPDFDictionaryObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    cvpdf_Write(Stream, "<< ");
    for (const TEntry& entry : FEntries) {
        // The key does not pass through the escaping of TCVPDFNameObject, so it must already be
        // valid as a name.
        cvpdf_Write(Stream, "/" + entry.Key + " ");
        entry.Value->Write(Stream);
        cvpdf_Write(Stream, "\n");
    }
    cvpdf_Write(Stream, ">>");
}

TCVPDFStreamObject::TCVPDFStreamObject()
{
    // The entry exists from the start so that it comes first in the dictionary; Write only
    // replaces its value.
    FDictionary.Add("Length", MakePDFMember<TCVPDFNumericObject>(0.0));
}

TCVPDFStreamObject::TCVPDFStreamObject(const void* Data, int64_t Length) : TCVPDFStreamObject()
{
    const auto* bytes = static_cast<const uint8_t*>(Data);
    // The bytes are copied, so the caller's buffer is free after construction.
    FData.assign(bytes, bytes + Length);
}

void TCVPDFStreamObject::Write(TStream* Stream)
{
    Offset = Stream->GetPosition();
    // The size is taken at writing because callers can change the bytes through Data() until then.
    // Replacing the value instead of adding an entry also keeps a second Write from leaving two
    // lengths.
    const int32_t at = FDictionary.IndexOf("Length");
    if (at >= 0)
        FDictionary.SetValue(at, MakePDFMember<TCVPDFNumericObject>(static_cast<double>(FData.size())));
    FDictionary.Write(Stream);
    cvpdf_Write(Stream, "\nstream\n");
    qm::WriteAllBytes(Stream, FData.data(), static_cast<int64_t>(FData.size()));
    // The line feed before the keyword is a separator and is not counted in "Length".
    cvpdf_Write(Stream, "\nendstream");
}

void cvpdf_Write(TStream* Stream, std::string_view Text)
{
    qm::WriteAllBytes(Stream, Text.data(), static_cast<int64_t>(Text.size()));
}

void cvpdf_WriteLn(TStream* Stream, std::string_view Text)
{
    cvpdf_Write(Stream, Text);
    cvpdf_Write(Stream, "\n");
}

void cvpdf_WriteHeader(TStream* Stream)
{
    cvpdf_WriteLn(Stream, "%PDF-1.4");
    cvpdf_WriteLn(Stream, "%\xC8\xD2\xF0\xFE");
}

int32_t cvpdf_AddIndirectObject(TCVPDFObjectList& List, TCVPDFObject* Object)
{
    // The object's number is its position in the list plus one. The list must therefore only grow,
    // and an object must be added once, or references already made would point at the wrong
    // object.
    List.push_back(Object);
    Object->ObjectNumber = static_cast<int32_t>(List.size());
    return Object->ObjectNumber;
}

void cvpdf_WriteIndirectObjects(TStream* Stream, const TCVPDFObjectList& List)
{
    for (TCVPDFObject* object : List) {
        const int64_t position = Stream->GetPosition();
        cvpdf_WriteLn(Stream, std::to_string(object->ObjectNumber) + " 0 obj");
        object->Write(Stream);
        cvpdf_Write(Stream, "\n");
        cvpdf_WriteLn(Stream, "endobj");
        // Set after the object's own Write, which stores the later position of its content. The
        // cross-reference table needs the position of the "N 0 obj" line.
        object->Offset = position;
    }
}

void cvpdf_WriteFooter(TStream* Stream, const TCVPDFObjectList& List, const TCVPDFObject& Info, int64_t DocumentStart)
{
    // Taken before any footer text is written, as it is the value for "startxref". The objects
    // must have been written by now, since the table uses their offsets.
    const int64_t xref = Stream->GetPosition() - DocumentStart;
    // One more than the objects, for the free entry 0 that opens the table: three objects give "0
    // 4".
    const std::string size = std::to_string(List.size() + 1);
    std::string text = "xref\n0 " + size + "\n0000000000 65535 f \n";
    // Each entry is exactly 20 bytes, the space before the line feed included, because readers
    // find an entry by multiplying its number. For the same reason the entries must follow number
    // order, which the list keeps.
    for (const TCVPDFObject* object : List)
        text += ZeroPadded(object->Offset - DocumentStart, 10) + " 00000 n \n";
    // The root is fixed as object 1, so the catalog has to be added to the list before anything
    // else.
    text += "trailer\n<< /Size " + size + "\n/Root 1 0 R\n/Info " + std::to_string(Info.ObjectNumber) + " 0 R\n>>\n";
    text += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    cvpdf_Write(Stream, text);
}

std::unique_ptr<TCVPDFDictionaryObject> cvpdf_AddCatalog(TCVPDFObjectList& List)
{
    auto catalog = std::make_unique<TCVPDFDictionaryObject>();
    catalog->Add("Type", MakePDFMember<TCVPDFNameObject>("Catalog"));
    // The list keeps only the bare pointer; the caller must hold the returned object until the
    // document is written.
    cvpdf_AddIndirectObject(List, catalog.get());
    return catalog;
}

std::unique_ptr<TCVPDFDictionaryObject> cvpdf_AddPageTree(TCVPDFObjectList& List, TCVPDFPageList& Pages)
{
    auto tree = std::make_unique<TCVPDFDictionaryObject>();
    // Numbered before anything refers to it, since the "Parent" and "Pages" references below copy
    // the number.
    cvpdf_AddIndirectObject(List, tree.get());
    tree->Add("Type", MakePDFMember<TCVPDFNameObject>("Pages"));
    auto kids = std::make_unique<TCVPDFArrayObject>();
    // The pages need their numbers by now; cvpdf_AddPage has assigned them.
    for (const auto& page : Pages)
        kids->Add(Member(RefTo(*page)));
    tree->Add("Kids", Member(std::move(kids)));
    tree->Add("Count", MakePDFMember<TCVPDFNumericObject>(static_cast<double>(Pages.size())));
    // Pages are created before the tree has a number, so they can only get their parent here.
    for (const auto& page : Pages)
        SetEntry(*page, "Parent", Member(RefTo(*tree)));
    if (auto* catalog = dynamic_cast<TCVPDFDictionaryObject*>(List.empty() ? nullptr : List.front()))
        SetEntry(*catalog, "Pages", Member(RefTo(*tree)));
    return tree;
}

// Resources must already be numbered, as only a reference to it is stored. The contents are given
// by number alone, and the page takes over MediaBox.
int32_t cvpdf_AddPage(TCVPDFObjectList& List, TCVPDFPageList& Pages, const TCVPDFObject* Resources,
                      int32_t ContentsNumber, std::unique_ptr<TCVPDFArrayObject> MediaBox)
{
    auto page = std::make_unique<TCVPDFDictionaryObject>();
    page->Add("Type", MakePDFMember<TCVPDFNameObject>("Page"));
    if (Resources != nullptr)
        page->Add("Resources", Member(RefTo(*Resources)));
    page->Add("MediaBox", Member(std::move(MediaBox)));
    page->Add("Contents", MakePDFMember<TCVPDFRefObject>(ContentsNumber, 0));
    cvpdf_AddIndirectObject(List, page.get());
    // Moving the pointer does not move the dictionary, so the address already in List stays valid
    // as long as Pages keeps the page.
    Pages.push_back(std::move(page));
    return static_cast<int32_t>(Pages.size()) - 1;
}

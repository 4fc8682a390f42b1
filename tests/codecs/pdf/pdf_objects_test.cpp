// The PDF objects' syntax byte for byte, and the layout of a document: numbered objects, their offsets, the
// cross-reference table, the trailer, the page tree.
#include "codecs/pdf/pdf_objects.h"

#include "platform/base/streams.h"
#include "platform/base/strings.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Compares PDF objects and small documents with the exact bytes expected of them. Written puts one
// object into a fresh memory stream and returns the bytes as a string. The layout tests write
// header, numbered objects and footer into one stream in that order, because the footer's table
// needs the offsets recorded while the objects were written. The page tree test first links
// catalog, pages and tree through one object list and then reads the finished dictionaries.
std::string Written(TCVPDFObject& Object)
{
    TMemoryStream stream;
    Object.Write(&stream);
    const auto bytes = qm::test::StreamBytes(stream);
    return std::string(bytes.begin(), bytes.end());
}

std::unique_ptr<TCVPDFObject> Numeric(double Value)
{
    return std::make_unique<TCVPDFNumericObject>(Value);
}

TEST(PDFObjects, EachClassWritesItsSyntax)
{
    auto array = std::make_unique<TCVPDFArrayObject>();
    for (const double v : {0.0, 0.0, 595.0, 842.0})
        array->Add(MakePDFMember<TCVPDFNumericObject>(v));
    auto dictionary = std::make_unique<TCVPDFDictionaryObject>();
    dictionary->Add("Type", MakePDFMember<TCVPDFNameObject>("Page"));
    dictionary->Add("Kids", MakePDFMember<TCVPDFArrayObject>());
    dictionary->Add("Type", MakePDFMember<TCVPDFBooleanObject>(false)); // duplicates are kept
    struct TCase
    {
        const char* What;
        std::function<std::unique_ptr<TCVPDFObject>()> Make;
        std::string Text;
    } const cases[] = {
        {"reference", [] { return std::make_unique<TCVPDFRefObject>(5, 0); }, "5 0 R"},
        {"595", [] { return Numeric(595); }, "595"},
        {"-1", [] { return Numeric(-1); }, "-1"},
        {"0.5", [] { return Numeric(0.5); }, "0.5"},
        {"a large number has no exponent", [] { return Numeric(1e20); }, "100000000000000000000"},
        {"a small number has no exponent", [] { return Numeric(-1.5e-7); }, "-0.00000015"},
        {"15 significant digits", [] { return Numeric(2.0 / 3.0); }, "0.666666666666667"},
        {"true", [] { return std::make_unique<TCVPDFBooleanObject>(true); }, "true"},
        {"string escapes", [] { return std::make_unique<TCVPDFStringObject>("a(b)\\c"); }, "(a\\(b\\)\\\\c)"},
        {"control characters", [] { return std::make_unique<TCVPDFStringObject>("\b\t\n\f\r\x01\xE9"); },
         "(\\b\\t\\n\\f\\r\x01\xE9)"},
        {"a name with a blank", [] { return std::make_unique<TCVPDFNameObject>("Image B"); }, "/Image#20B"},
        {"a name with a high byte", [] { return std::make_unique<TCVPDFNameObject>("caf\xE9"); }, "/caf#E9"},
        {"a name with # and delimiters", [] { return std::make_unique<TCVPDFNameObject>("a#b/c(d)"); },
         "/a#23b#2Fc#28d#29"},
        {"empty array", [] { return std::make_unique<TCVPDFArrayObject>(); }, "[]"},
        {"empty dictionary", [] { return std::make_unique<TCVPDFDictionaryObject>(); }, "<< >>"},
        {"stream of three bytes", [] { return std::make_unique<TCVPDFStreamObject>("abc", 3); },
         "<< /Length 3\n>>\nstream\nabc\nendstream"},
        {"stream without data", [] { return std::make_unique<TCVPDFStreamObject>(); },
         "<< /Length 0\n>>\nstream\n\nendstream"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Make's temporary lives until the comparison ends, so Written can take it by reference.
        EXPECT_EQ(Written(*c.Make()), c.Text);
    }
    // An element is followed by a blank and an entry by a line end, so a filled array ends in " ]"
    // while the empty one above is "[]".
    EXPECT_EQ(Written(*array), "[0 0 595 842 ]");
    EXPECT_EQ(Written(*dictionary), "<< /Type /Page\n/Kids []\n/Type false\n>>");
}

TEST(PDFObjects, NumbersUseAPointUnderACommaLocale)
{
    const char was = FormatSettings.DecimalSeparator;
    // The separator is global to the program: both texts are made under the comma, then the old
    // value goes back before anything is compared, so that later tests do not inherit it.
    FormatSettings.DecimalSeparator = ',';
    TCVPDFNumericObject half(0.5), large(-2.5e21);
    const std::string halfText = Written(half), largeText = Written(large);
    FormatSettings.DecimalSeparator = was;
    EXPECT_EQ(halfText, "0.5");
    EXPECT_EQ(largeText, "-2500000000000000000000");
}

TEST(PDFObjects, WriteRecordsWhereTheObjectStarts)
{
    TMemoryStream stream;
    // Five bytes go first so that the recorded offset must be the stream's position, 5, and not
    // simply 0.
    stream.WriteBuffer("12345", 5);
    TCVPDFStreamObject object("x", 1);
    object.Write(&stream);
    EXPECT_EQ(object.Offset, 5);
    // The Length entry follows the data the owner put in.
    object.Data().assign(10, 'y');
    // The object was made with one byte and now holds ten, so the length has to be taken when it
    // is written, not when it is constructed.
    EXPECT_NE(Written(object).find("/Length 10\n"), std::string::npos);
}

TEST(PDFObjects, AMemberOwnedElsewhereOutlivesItsContainer)
{
    TCVPDFNumericObject kept(3);
    // kept is a local variable, so the array must not delete it; the flag has to be set before the
    // array goes out of scope.
    kept.OwnedElsewhere = true;
    {
        TCVPDFArrayObject array;
        array.Add(TCVPDFMember(&kept));
        array.Add(MakePDFMember<TCVPDFNumericObject>(4.0));
    }
    EXPECT_EQ(Written(kept), "3"); // still alive; the sanitizer build would report a double free otherwise
}

// A document of seven dictionaries, each holding its number.
struct TSevenObjects
{
    // Owns the dictionaries, while List is given plain pointers to them. Growing the vector moves
    // the unique_ptrs but not the dictionaries, so those pointers stay valid.
    std::vector<std::unique_ptr<TCVPDFDictionaryObject>> Objects;
    TCVPDFObjectList List;
    TSevenObjects()
    {
        for (int i = 0; i < 7; ++i) {
            Objects.push_back(std::make_unique<TCVPDFDictionaryObject>());
            // Numbers start at 1 because entry 0 of the cross-reference table heads the free list.
            EXPECT_EQ(cvpdf_AddIndirectObject(List, Objects.back().get()), i + 1);
        }
    }
};

TEST(PDFDocument, HeaderObjectsAndFooterLieWhereTheTableSays)
{
    TSevenObjects doc;
    TMemoryStream stream;
    cvpdf_WriteHeader(&stream);
    cvpdf_WriteIndirectObjects(&stream, doc.List);
    cvpdf_WriteFooter(&stream, doc.List, *doc.Objects.back());
    const auto bytes = qm::test::StreamBytes(stream);
    const std::string text(bytes.begin(), bytes.end());

    EXPECT_EQ(text.substr(0, 15), "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n");
    // The header takes 9 bytes for the version line and 6 for the binary comment, so object 1
    // starts at 15.
    EXPECT_EQ(doc.Objects[0]->Offset, 15);
    EXPECT_EQ(text.substr(15, 28), "1 0 obj\n<< >>\nendobj\n2 0 obj");
    const size_t xref = text.find("xref\n");
    std::string table = "xref\n0 8\n0000000000 65535 f \n";
    for (int i = 0; i < 7; ++i) {
        // An empty dictionary as an object takes 8 + 6 + 7 = 21 bytes, so the offsets run 15, 36,
        // 57 up to 141 and the table starts at 162.
        const std::string offset = std::to_string(15 + 21 * i);
        table += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
    }
    // Size counts the free entry too: 7 + 1 = 8. The footer is told which object is the
    // information dictionary but not which is the catalog, and names object 1 as Root, so a
    // catalog must be the first object added.
    table += "trailer\n<< /Size 8\n/Root 1 0 R\n/Info 7 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    EXPECT_EQ(text.substr(xref), table);
    // Object 1's entry lies 29 bytes into the table: 5 for "xref", 4 for "0 8" and 20 for the free
    // entry, line ends included.
    EXPECT_EQ(text.substr(xref + 29, 20), "0000000015 00000 n \n");
}

TEST(PDFDocument, OffsetsCountFromTheDocumentsFirstByte)
{
    TSevenObjects doc;
    TMemoryStream stream;
    stream.WriteBuffer("other bytes before the document\n", 32);
    cvpdf_WriteHeader(&stream);
    cvpdf_WriteIndirectObjects(&stream, doc.List);
    // The last argument is where the document starts in the stream. Object 1 lies at byte 47
    // there, and the table must say 47 - 32 = 15.
    cvpdf_WriteFooter(&stream, doc.List, *doc.Objects.back(), 32);
    const auto bytes = qm::test::StreamBytes(stream);
    const std::string text(bytes.begin() + 32, bytes.end());
    EXPECT_NE(text.find("\n0000000015 00000 n \n"), std::string::npos);
    EXPECT_NE(text.find("startxref\n" + std::to_string(text.find("xref\n")) + "\n"), std::string::npos);
}

TEST(PDFDocument, PagesHangInTheTreeAndTheCatalogPointsAtIt)
{
    TCVPDFObjectList list;
    TCVPDFPageList pages;
    // The order of the calls fixes the numbers: catalog 1, resources 2, pages 3 and 4, tree 5.
    const auto catalog = cvpdf_AddCatalog(list);
    TCVPDFDictionaryObject resources;
    cvpdf_AddIndirectObject(list, &resources);
    for (int i = 0; i < 2; ++i) {
        auto box = std::make_unique<TCVPDFArrayObject>();
        box->Add(MakePDFMember<TCVPDFNumericObject>(0.0));
        // Returns the page's index, not its object number. The contents number is written as
        // given, without an object 40 or 41 in the list.
        EXPECT_EQ(cvpdf_AddPage(list, pages, i == 0 ? &resources : nullptr, 40 + i, std::move(box)), i);
    }
    // The tree comes after the pages because its number is known only now: this call gives the
    // pages their Parent and the catalog its Pages entry.
    const auto tree = cvpdf_AddPageTree(list, pages);
    EXPECT_EQ(tree->ObjectNumber, 5);
    EXPECT_EQ(Written(*catalog), "<< /Type /Catalog\n/Pages 5 0 R\n>>");
    EXPECT_EQ(Written(*tree), "<< /Type /Pages\n/Kids [3 0 R 4 0 R ]\n/Count 2\n>>");
    EXPECT_EQ(Written(*pages[0]),
              "<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 ]\n/Contents 40 0 R\n/Parent 5 0 R\n>>");
    EXPECT_EQ(Written(*pages[1]), "<< /Type /Page\n/MediaBox [0 ]\n/Contents 41 0 R\n/Parent 5 0 R\n>>");

    TCVPDFObjectList empty;
    TCVPDFPageList none;
    const auto onlyCatalog = cvpdf_AddCatalog(empty);
    // A tree without pages still gets its empty Kids and a Count of 0.
    EXPECT_EQ(Written(*cvpdf_AddPageTree(empty, none)), "<< /Type /Pages\n/Kids []\n/Count 0\n>>");
}

} // namespace

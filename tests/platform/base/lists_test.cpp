// Tests of TList and TStringList: index errors, sorted insertion and Find with duplicates, the text forms.
#include "platform/base/lists.h"

#include "platform/base/streams.h"
#include "platform/base/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the strings in index order, so one comparison checks count, order and content together.
std::vector<std::string> All(const TStringList& l)
{
    std::vector<std::string> v;
    for (int32_t i = 0; i < l.GetCount(); ++i)
        v.push_back(l.GetStrings(i));
    return v;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(TList, EditsKeepOrderAndBadIndexesRaiseWithTheIndex)
{
    // The list stores bare addresses, so the checks compare pointers and not the numbers. The
    // integers belong to the test and outlive the list.
    int a = 1, b = 2, c = 3, d = 4;
    TList l;
    l.Add(&a);
    l.Add(&b);
    l.Add(&c);
    l.Insert(3, &d);  // inserting at Count appends
    l.Move(0, 2);     // b c a d
    l.Exchange(0, 3); // d c a b
    // Remove returns the index the item had, or -1 when it is absent. From d c a b it takes c at 1
    // and leaves d a b.
    EXPECT_EQ(l.Remove(&c), 1);
    EXPECT_EQ(l.Remove(&c), -1);
    ASSERT_EQ(l.GetCount(), 3);
    EXPECT_EQ(l.GetItems(0), &d);
    EXPECT_EQ(l.GetItems(1), &a);
    EXPECT_EQ(l.GetItems(2), &b);

    struct Case
    {
        const char* what;
        void (*op)(TList&);
        const char* message;
    };
    // The list holds three items, so 3 is the first bad index for reading, while Insert still
    // allows it and fails from 4 on. The message names the offending index: Move(0, 7) reports 7,
    // not 0.
    const Case cases[] = {
        {"read at Count", [](TList& t) { t.GetItems(3); }, "List index out of bounds (3)"},
        {"delete below 0", [](TList& t) { t.Delete(-1); }, "List index out of bounds (-1)"},
        {"insert past Count", [](TList& t) { t.Insert(4, nullptr); }, "List index out of bounds (4)"},
        {"move to a bad place", [](TList& t) { t.Move(0, 7); }, "List index out of bounds (7)"},
        {"exchange a bad index", [](TList& t) { t.Exchange(5, 0); }, "List index out of bounds (5)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        try {
            k.op(l);
            ADD_FAILURE() << "no exception";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), k.message);
        }
        // A refused call must change nothing. Move, for one, may not take the item out before it
        // has checked the target place.
        EXPECT_EQ(l.GetCount(), 3);
    }
}

TEST(TList, SortIsStableUnderTheCallersOrder)
{
    int v[] = {3, 1, 3, 2, 1};
    TList l;
    // The loop variable has to be a reference: the list must hold the addresses of the array's
    // elements, not of a copy.
    for (int& x : v)
        l.Add(&x);
    l.Sort([](void* p, void* q) { return *static_cast<int*>(p) - *static_cast<int*>(q); });
    // Equal values keep the order in which they were added: the ones at 1 and 4, the two at 3,
    // then the threes at 0 and 2. Comparing addresses makes this visible, since the numbers alone
    // would look the same.
    const std::vector<void*> expected{&v[1], &v[4], &v[3], &v[0], &v[2]};
    for (int32_t i = 0; i < l.GetCount(); ++i)
        EXPECT_EQ(l.GetItems(i), expected[static_cast<size_t>(i)]) << i;
}

TEST(TStringListText, GetUsesCrlfAndSetAcceptsAnyLineEnd)
{
    struct Case
    {
        std::string text;
        Strings lines;
    };
    // CR, LF and the pair CR LF each end one line. In "x\r\r\ny" the first CR stands alone and the
    // second pairs with LF, so there is one empty line between x and y. The last case passes a
    // length because a plain literal would stop at the zero byte.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}}, // a final break adds no empty line
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}}, // LF then CR is two breaks
        {"\r\n\r\n", {"", ""}},
        {"x\r\r\ny", {"x", "", "y"}},
        {std::string("n\0ul\n", 5), {std::string("n\0ul", 4)}}, // bytes are kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList l;
        l.SetText(c.text);
        EXPECT_EQ(All(l), c.lines);
    }
    TStringList l;
    l.SetText("a\nb\rc");
    // The last line gets a CR LF too, although the text that was set had none there.
    EXPECT_EQ(l.GetText(), "a\r\nb\r\nc\r\n");
}

TEST(TStringListSorted, FindGivesTheFirstOfEqualStringsOrTheInsertionPlace)
{
    TStringList l;
    l.SetDuplicates(dupAccept);
    l.SetSorted(true);
    // Add inserts at the place Find gives, the first equal string. "apple" therefore lands before
    // "Apple", and "FIG" before "fig".
    for (const char* s : {"pear", "Apple", "fig", "apple", "FIG", "kiwi"})
        l.Add(s);
    // Case folds by default; equal strings go before the ones already there.
    EXPECT_EQ(All(l), (Strings{"apple", "Apple", "FIG", "fig", "kiwi", "pear"}));
    struct Case
    {
        const char* s;
        bool found;
        int32_t index;
    };
    // For a missing string the index is where it would be inserted: "banana" goes after the two
    // apples at 2, "zz" at Count, which is 6, and the empty string at 0.
    const Case cases[] = {{"APPLE", true, 0}, {"fig", true, 2}, {"banana", false, 2}, {"zz", false, 6}, {"", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        int32_t index = -1;
        EXPECT_EQ(l.Find(c.s, index), c.found);
        EXPECT_EQ(index, c.index);
    }
    EXPECT_EQ(l.IndexOf("Kiwi"), 4);
    EXPECT_EQ(l.IndexOf("plum"), -1);
    // A caller's index could break the order that Find depends on, so a sorted list refuses both
    // placing and overwriting by index.
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
    EXPECT_THROW(l.SetStrings(0, "x"), EStringListError);
}

TEST(TStringListSorted, DuplicatesAreIgnoredOrRefused)
{
    TStringList l;
    l.SetSorted(true); // dupIgnore by default
    EXPECT_EQ(l.Add("b"), 0);
    // "a" goes in at 0 and pushes "b" to 1, which is the index the ignored "B" gets back in the
    // next call.
    EXPECT_EQ(l.Add("a"), 0);
    EXPECT_EQ(l.Add("B"), 1); // the existing index; nothing added
    EXPECT_EQ(All(l), (Strings{"a", "b"}));
    l.SetDuplicates(dupError);
    try {
        l.Add("A");
        FAIL() << "duplicate accepted";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    // With case sensitivity on, "A" no longer equals "a", so it is accepted even though dupError
    // is still set.
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.Add("A"), 0); // byte order: upper case before lower case
    EXPECT_EQ(All(l), (Strings{"A", "a", "b"}));
}

TEST(TStringListSorted, ChangingCaseSensitivityReordersASortedList)
{
    TStringList l;
    l.SetCaseSensitive(true);
    l.SetDuplicates(dupAccept);
    l.SetSorted(true);
    for (const char* s : {"b", "B", "a", "_"})
        l.Add(s);
    EXPECT_EQ(All(l), (Strings{"B", "_", "a", "b"}));
    // The setter itself has to sort again, because the old order is wrong under the new comparison
    // and Find would miss strings. Byte values give B 66, _ 95, a 97; folded, a counts as 65 and
    // moves to the front.
    l.SetCaseSensitive(false);
    EXPECT_EQ(All(l), (Strings{"a", "B", "b", "_"})); // folded to upper case: '_' sorts after letters
    int32_t index = 0;
    EXPECT_TRUE(l.Find("A", index));
    EXPECT_EQ(index, 0);
}

TEST(TStringList, UnsortedListsKeepOrderAndObjects)
{
    // The objects live on the stack and are declared before the list, so they outlive it. The list
    // may only carry the pointers and must not delete them.
    TObject o1, o2;
    TStringList l;
    l.AddObject("b", &o1);
    l.Add("a");
    l.InsertObject(1, "c", &o2);
    EXPECT_EQ(All(l), (Strings{"b", "c", "a"}));
    EXPECT_EQ(l.GetObjects(0), &o1);
    EXPECT_EQ(l.GetObjects(1), &o2);
    // IndexOf folds case in an unsorted list as well.
    EXPECT_EQ(l.IndexOf("A"), 2);
    l.Sort();
    EXPECT_EQ(All(l), (Strings{"a", "b", "c"}));
    EXPECT_EQ(l.GetObjects(1), &o1); // objects travel with their strings
    // The callback receives two indexes, not strings, and looks the strings up itself. Passing j
    // before i to CompareStr reverses the order.
    l.CustomSort(
        [](TStringList* list, int32_t i, int32_t j) { return CompareStr(list->GetStrings(j), list->GetStrings(i)); });
    EXPECT_EQ(All(l), (Strings{"c", "b", "a"}));
    TStringList copy;
    copy.Assign(l);
    EXPECT_EQ(All(copy), All(l));
    // Assign takes the object pointers along with the strings; "b" still carries o1.
    EXPECT_EQ(copy.GetObjects(1), &o1);
    EXPECT_THROW(l.GetStrings(3), EStringListError);
}

TEST(TStringListCommaText, QuotesWhatNeedsItAndParsesBlanksAsSeparators)
{
    TStringList l;
    for (const char* s : {"plain", "two words", "", "say \"hi\"", "a,b", "\xC3\xA9"})
        l.Add(s);
    // A blank, a comma or a quote forces quoting, and quotes inside are doubled. An empty string
    // among others is written as nothing between two commas, and bytes above 0x7F need no quotes.
    EXPECT_EQ(l.GetCommaText(), "plain,\"two words\",,\"say \"\"hi\"\"\",\"a,b\",\xC3\xA9");
    TStringList back;
    back.SetCommaText(l.GetCommaText());
    EXPECT_EQ(All(back), All(l));

    struct Case
    {
        std::string text;
        Strings items;
    };
    // A closing quote ends the field, so the x after "q" starts a new one even without a comma. A
    // quote that is never closed takes the rest of the text.
    const Case cases[] = {
        {"", {}},
        {"  a b ,c", {"a", "b", "c"}}, // unquoted blanks split fields
        {"a,", {"a", ""}},             // a comma at the end stands for an empty field
        {"a,,b", {"a", "", "b"}},
        {"\"un closed", {"un closed"}},
        {"\"q\"x", {"q", "x"}},
        {"\"\"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        back.SetCommaText(c.text);
        EXPECT_EQ(All(back), c.items);
    }
    back.SetCommaText("\"\"");
    // Without the quotes the text would be empty, and empty text reads back as no items at all.
    EXPECT_EQ(back.GetCommaText(), "\"\""); // one empty string stays visible
}

TEST(TStringListValues, NameValueLinesByFoldedName)
{
    TStringList l;
    l.SetText("Width=640\nnoequals\nTitle=a=b\nempty=");
    EXPECT_EQ(l.GetNames(0), "Width");
    EXPECT_EQ(l.GetNames(1), "");
    EXPECT_EQ(l.GetValues("WIDTH"), "640");
    EXPECT_EQ(l.GetValues("title"), "a=b"); // only the first "=" separates
    EXPECT_EQ(l.GetValues("missing"), "");
    EXPECT_EQ(l.GetValueFromIndex(1), "");
    EXPECT_EQ(l.GetValueFromIndex(3), "");
    EXPECT_EQ(l.IndexOfName("EMPTY"), 3);
    // Names match without regard to case, but the line is rewritten with the caller's spelling,
    // hence "width=800" at its old place. An unknown name is appended, and an empty value removes
    // the line, as happens to Title.
    l.SetValues("width", "800");
    l.SetValues("Height", "480");
    l.SetValues("Title", "");
    EXPECT_EQ(All(l), (Strings{"width=800", "noequals", "empty=", "Height=480"}));

    TStringList sorted;
    sorted.SetSorted(true);
    sorted.Add("b=1");
    sorted.Add("c=1");
    // SetStrings raises on a sorted list, so SetValues has to replace the line in a way that keeps
    // the order.
    sorted.SetValues("c", "0"); // stays sorted, no exception
    sorted.SetValues("a", "2");
    EXPECT_EQ(All(sorted), (Strings{"a=2", "b=1", "c=0"}));
}

TEST(TStringListStreams, SaveWritesCrlfAndLoadReadsFromThePosition)
{
    TStringList l;
    l.SetText("one\ntwo");
    TMemoryStream s;
    // The three bytes in front show that saving starts at the stream's current position and leaves
    // earlier bytes alone. Loading then starts at 3, behind them.
    s.WriteBuffer("HDR", 3);
    l.SaveToStream(&s);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetMemory()), static_cast<size_t>(s.GetSize())),
              "HDRone\r\ntwo\r\n");
    s.SetPosition(3);
    TStringList back;
    // An old entry that must be gone after loading: the stream's lines replace the content and are
    // not added to it.
    back.Add("old");
    back.LoadFromStream(&s);
    EXPECT_EQ(All(back), (Strings{"one", "two"}));
    EXPECT_THROW(back.LoadFromFile("/nonexistent-folder/x.txt"), EFOpenError);
}

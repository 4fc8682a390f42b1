// The rich-text control's character store, keys, formatting commands and format dialogs, through the calls the
// window's key messages make.
#include "platform/ui/dialogs/font_colour_dialogs.h"
#include "platform/ui/windows/modal.h"
#include "vector/text/text_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qm::test::kCtrl;
using qm::test::MakeTextControl;
using qm::test::Press;
using qm::test::Type;

constexpr TShiftState kShift{ssShift};
// A TColor holds red in its lowest byte.
constexpr TColor kRed = 0x0000FF;

void CaretTo(TCVTextControl& C, int32_t Index)
{
    // Moves by key presses, as a user would. An Index past the end stops at the end, since Right
    // does nothing there.
    Press(C, VK_HOME, kCtrl);
    for (int32_t i = 0; i < Index; ++i)
        Press(C, VK_RIGHT);
}

int32_t RefCountOf(const TCVTextControl& C, int32_t Index)
{
    // Looks up the character's index and then its record. Neither step checks a range, so Index
    // must be below the text's length.
    return C.GetCharFormats()[static_cast<size_t>(C.GetCharIndex()[static_cast<size_t>(Index)])].RefCount;
}

// The tests ask again after each edit and do not hold on to the reference, because an edit can add
// records to the list or drop them.
const TCVCharInfo& FormatOf(const TCVTextControl& C, int32_t Index)
{
    return C.GetCharFormats()[static_cast<size_t>(C.GetCharIndex()[static_cast<size_t>(Index)])];
}

// Answers the modal dialogs for the span of a test.
struct TModalAnswerScope
{
    // The answer is shared by all dialogs, and the destructor clears it without restoring an
    // earlier one. Two scopes must therefore not overlap: the end of the inner one would leave the
    // outer without its answer.
    explicit TModalAnswerScope(qm::TModalAnswer Answer) { qm::SetModalAnswer(std::move(Answer)); }
    ~TModalAnswerScope() { qm::SetModalAnswer({}); }
};

TEST(TextControl, PublishedDefaults)
{
    auto c = MakeComponent<TCVTextControl>(nullptr);
    EXPECT_TRUE(c->GetControlStyle().Contains(csOpaque));
    EXPECT_EQ(c->GetCursor(), crIBeam);
    EXPECT_EQ(c->GetZoom(), 1.0);
    EXPECT_EQ(c->GetMarginLeft() + c->GetMarginTop() + c->GetMarginRight() + c->GetMarginBottom(), 0.0);
    EXPECT_EQ(c->GetLineSpace(), 0);
    EXPECT_EQ(c->GetFixedHeight(), 0);
    EXPECT_EQ(c->GetAlignment(), cvjLeft);
    EXPECT_TRUE(c->GetInsertMode());
    EXPECT_FALSE(c->GetFontLocked() || c->GetAutoSize() || c->GetDrawingAlpha() || c->GetRecordFormattedText());
    EXPECT_EQ(c->GetBackgroundPicture(), nullptr);
    EXPECT_EQ(c->GetText(), "");
    EXPECT_EQ(std::make_pair(c->GetSelStart(), c->GetSelEnd()), std::make_pair(0, 0));
    // The redraw class styles are off: a resize repaints only what it uncovers until Update repaints all.
    struct TParams : TCVTextControl
    {
        using TCVTextControl::CreateParams;
        using TCVTextControl::TCVTextControl;
    };
    TCreateParams params;
    // TParams exists to make CreateParams callable from the test.
    MakeComponent<TParams>(nullptr)->CreateParams(params);
    EXPECT_EQ(params.WindowClass.style & (CS_HREDRAW | CS_VREDRAW), 0u);
    EXPECT_NE(params.WindowClass.style & CS_DBLCLKS, 0u) << "double clicks still come";
}

TEST(TextControl, InitMakesOneFormatFromTheControlForAnUnformattedText)
{
    auto c = MakeTextControl("abc");
    ASSERT_EQ(c->GetCharFormats().size(), 1u);
    const TCVCharInfo& f = c->GetCharFormats()[0];
    // The count is the number of characters using the record, here all three.
    EXPECT_EQ(f.RefCount, 3);
    EXPECT_EQ(f.GetFontName(), "DejaVu Sans");
    EXPECT_EQ(f.FontHeight, -12);
    EXPECT_EQ(f.GetBrushStyle(), bsClear);
    EXPECT_EQ(c->GetCharIndex(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(c->GetCaret(), 0);
    EXPECT_TRUE(c->GetInsertMode());
    EXPECT_EQ(c->GetCaches().X.size(), 4u) << "one cache entry per character plus one";

    // A stored index naming no record takes the first one instead of reading past the list.
    auto bad = MakeTextControl();
    bad->SetText("ab");
    bad->SetCharIndex({0, 5});
    // One record, so index 0 is the only valid one and the 5 stored above names nothing. Init
    // corrects the index and leaves the text alone.
    bad->SetCharFormats({TCVCharInfo{}});
    bad->Init();
    EXPECT_EQ(bad->GetCharIndex(), (std::vector<int32_t>{0, 0}));
}

TEST(TextControl, ATextSetWithoutInitIsEditedPaintedAndWalkedWithinItsIndexAndCaches)
{
    auto c = MakeTextControl();
    // Sets the text alone: the index and the caches have not caught up with its five characters
    // when the next call edits it.
    c->SetText("ab\ncd");
    c->AddChar('x');
    EXPECT_EQ(c->GetText(), "xab\ncd");
    // Both lists must cover the old five characters as well as the new one: six indices, and seven
    // cache entries with the point after the text.
    EXPECT_EQ(c->GetCharIndex().size(), 6u);
    EXPECT_EQ(c->GetCaches().X.size(), 7u);
    ASSERT_EQ(c->GetCaret(), 1);
    c->MoveEnd();
    EXPECT_EQ(c->GetCaret(), 1) << "End before the text is laid out leaves the caret where it is";
    // End and MoveTo work from the cached positions, so the same MoveEnd that did nothing above
    // now finds the line's end.
    qm::test::Layout(*c);
    EXPECT_GE(c->GetCaches().X[6], 0) << "the point after the text is laid out";
    c->MoveEnd();
    EXPECT_EQ(c->GetCaret(), 3) << "before the line feed";
    c->MoveHome();
    EXPECT_EQ(c->GetCaret(), 0);
    // A point far outside the text gives the nearest end, after the sixth character.
    c->MoveTo(1000, 1000);
    EXPECT_EQ(c->GetCaret(), 6);
    EXPECT_EQ(c->DelChar(0), 0);
    EXPECT_EQ(c->GetText(), "ab\ncd");
    EXPECT_EQ(c->GetCharIndex().size(), 5u);
}

TEST(TextControl, EqualFormatsShareARecordAndAChangedCharacterKeepsItsOldReference)
{
    auto c = MakeTextControl();
    Type(*c, u"ab");
    ASSERT_EQ(c->GetCharFormats().size(), 1u);
    EXPECT_EQ(RefCountOf(*c, 0), 2);
    // Moves the caret from 2 to 1 and selects the "b", so the colour change below reaches
    // character 1 only.
    Press(*c, VK_LEFT, kShift);
    c->SetXBackColor(0x123456);
    ASSERT_EQ(c->GetCharFormats().size(), 2u);
    EXPECT_EQ(c->GetCharFormats()[0].RefCount, 2) << "the changed character does not give its reference back";
    EXPECT_EQ(c->GetCharFormats()[1].RefCount, 1);
    EXPECT_EQ(FormatOf(*c, 1).BackColor, 0x123456);

    // Records no character counts on are dropped and the indices above them move down.
    c->SetCharFormats([&] {
        TCVCharFormats f = c->GetCharFormats();
        // Zeroed by hand, since the edit above left the count at 2 and RemoveUnreferenced would
        // have kept the record.
        f[0].RefCount = 0;
        return f;
    }());
    c->RemoveUnreferenced();
    ASSERT_EQ(c->GetCharFormats().size(), 1u);
    // The "b" pointed at record 1. With record 0 dropped its record moves down, and the index has
    // to follow or it would name nothing.
    EXPECT_EQ(c->GetCharIndex()[1], 0);
    EXPECT_EQ(c->GetCharFormats()[0].BackColor, 0x123456);
}

TEST(TextControl, TypingContinuesTheFormatBeforeTheCaret)
{
    auto c = MakeTextControl();
    Press(*c, 'B', kCtrl);
    Type(*c, u"ab");
    // Switches bold off again, so the current format is no longer bold when the caret moves. The
    // bold "x" can then only come from the "a" before it.
    Press(*c, 'B', kCtrl);
    ASSERT_FALSE(c->GetCurrentFormat().FontStyle.Contains(fsBold));
    Press(*c, VK_LEFT);
    Type(*c, u"x");
    EXPECT_EQ(c->GetText(), "axb");
    EXPECT_TRUE(FormatOf(*c, 1).FontStyle.Contains(fsBold)) << "x takes a's format";
}

TEST(TextControl, CharactersComeInAsTheWesternCodePage)
{
    auto c = MakeTextControl();
    // In order: e acute, the euro sign, a CJK character, a question mark and the bell control
    // character. Two of the five are dropped without a substitute.
    Type(*c, u"\u00e9\u20ac\u4e2d?\u0007");
    // é and € have bytes of their own; the CJK character and control characters are not typed.
    EXPECT_EQ(c->GetText(), "\xe9\x80?");
    // Return comes in as a key and not as a character, and is stored as a single line feed.
    Press(*c, VK_RETURN);
    EXPECT_EQ(c->GetText(), "\xe9\x80?\n");
}

TEST(TextControl, CaretAndWordMoves)
{
    struct TCase
    {
        // The spaces are at 5 and 11 and the length is 17. Ctrl+Right stops at the space after a
        // word, so 0 goes to 5 and 5 to 11, and from 12 it stops at 16. Ctrl+Left goes to the
        // start of a word, so both 8 and 12 go to 6.
        int32_t From;
        uint16_t Key;
        TShiftState Shift;
        int32_t To;
    };
    // "hello world again": words at 0, 6 and 12; Ctrl+Right stops before the last character at most.
    const TCase cases[] = {
        {0, VK_RIGHT, kCtrl, 5}, {5, VK_RIGHT, kCtrl, 11}, {12, VK_RIGHT, kCtrl, 16}, {17, VK_LEFT, kCtrl, 12},
        {12, VK_LEFT, kCtrl, 6}, {8, VK_LEFT, kCtrl, 6},   {6, VK_LEFT, kCtrl, 0},    {0, VK_LEFT, kCtrl, 0},
        {3, VK_LEFT, {}, 2},     {0, VK_LEFT, {}, 0},      {17, VK_RIGHT, {}, 17},    {4, VK_END, kCtrl, 17},
        {4, VK_HOME, kCtrl, 0},
    };
    for (const TCase& k : cases) {
        // A new control for each case, so no selection or caret carries over from the last one.
        auto c = MakeTextControl("hello world again");
        CaretTo(*c, k.From);
        ASSERT_EQ(c->GetCaret(), k.From);
        Press(*c, k.Key, k.Shift);
        EXPECT_EQ(c->GetCaret(), k.To) << k.From << " key " << k.Key;
        // An empty selection need not be 0 and 0: a start at or past the end counts as none.
        EXPECT_GE(c->GetSelStart(), c->GetSelEnd()) << "moves without Shift select nothing";
    }
}

TEST(TextControl, ShiftMovesGrowAndShrinkTheSelection)
{
    auto c = MakeTextControl("abcdefgh");
    // The caret's place when Shift is first pressed, 5, becomes the fixed end of the selection.
    CaretTo(*c, 5);
    const std::function<void()> steps[] = {
        [&] { Press(*c, VK_LEFT, kShift); },  [&] { Press(*c, VK_LEFT, kShift); },
        [&] { Press(*c, VK_RIGHT, kShift); }, [&] { Press(*c, VK_RIGHT, kShift); },
        [&] { Press(*c, VK_RIGHT, kShift); }, [&] { Press(*c, VK_RIGHT, TShiftState{ssShift, ssCtrl}); },
        [&] { Press(*c, VK_LEFT); },
    };
    // Two steps left give 3 to 5 and two steps right bring it back to nothing. The next step
    // crosses 5, so the fixed end turns from the selection's end into its start. Ctrl+Right stops
    // at 7, before the last of the eight characters, and a move without Shift resets both ends to
    // 0.
    const std::pair<int32_t, int32_t> expected[] = {{4, 5}, {3, 5}, {4, 5}, {5, 5}, {5, 6}, {5, 7}, {0, 0}};
    // The steps share one control, so each builds on the selection left by the one before.
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i]();
        EXPECT_EQ(std::make_pair(c->GetSelStart(), c->GetSelEnd()), expected[i]) << "step " << i;
    }
}

TEST(TextControl, DeletingKeysAndOverwrite)
{
    struct TCase
    {
        const char* What;
        int32_t Caret;
        // The selection reaches from Caret - SelectLeft up to Caret. With 4 and 3 it covers 1 to
        // 4, so Backspace removes "bcd" and leaves the caret at 1.
        int32_t SelectLeft; // Shift+Left presses before the key
        uint16_t Key;
        const char* Text;
        int32_t CaretAfter;
    };
    const TCase cases[] = {
        {"backspace", 3, 0, VK_BACK, "abdef", 2},
        {"backspace at the start", 0, 0, VK_BACK, "abcdef", 0},
        {"backspace over a selection", 4, 3, VK_BACK, "aef", 1},
        {"delete", 3, 0, VK_DELETE, "abcef", 3},
        {"delete at the end", 6, 0, VK_DELETE, "abcdef", 6},
        {"delete over a selection", 5, 2, VK_DELETE, "abcf", 3},
    };
    for (const TCase& k : cases) {
        auto c = MakeTextControl("abcdef");
        CaretTo(*c, k.Caret);
        for (int32_t i = 0; i < k.SelectLeft; ++i)
            Press(*c, VK_LEFT, kShift);
        Press(*c, k.Key);
        EXPECT_EQ(c->GetText(), k.Text) << k.What;
        EXPECT_EQ(c->GetCaret(), k.CaretAfter) << k.What;
        EXPECT_EQ(c->GetSelEnd(), 0) << k.What;
        // Deleting must take the characters out of the text and the index alike, or later formats
        // would belong to the wrong characters.
        EXPECT_EQ(c->GetCharIndex().size(), c->GetText().size()) << k.What;
    }

    auto c = MakeTextControl("abc");
    CaretTo(*c, 1);
    // Insert switches to overwriting: "x" and "y" replace "b" and "c" instead of pushing them
    // along.
    Press(*c, VK_INSERT);
    EXPECT_FALSE(c->GetInsertMode());
    Type(*c, u"xy");
    EXPECT_EQ(c->GetText(), "axy");
    Press(*c, VK_INSERT);
    // Back in insert mode with the caret before the "y", so the "z" goes in between and the text
    // grows to four characters.
    Press(*c, VK_LEFT);
    Type(*c, u"z");
    EXPECT_EQ(c->GetText(), "axzy");
    // Typed over a selection, the selection goes first.
    Press(*c, VK_LEFT, kShift);
    Press(*c, VK_LEFT, kShift);
    // The two Shift+Left presses selected "xz", the characters from 1 to 3.
    Type(*c, u"Q");
    EXPECT_EQ(c->GetText(), "aQy");
}

TEST(TextControl, FontSizeStepsNeverReachZero)
{
    struct TCase
    {
        // The sign is kept and the size changes by one, so growing -12 gives -13. A step that
        // would land on 0 or pass it gives 1, so shrinking -1 also changes its sign. The two
        // extreme values stay as they are, because one step further would overflow.
        int32_t Height;
        bool Grow;
        int32_t Result;
    };
    const TCase cases[] = {{-12, true, -13},
                           {-12, false, -11},
                           {5, true, 6},
                           {5, false, 4},
                           {1, false, 1},
                           {-1, false, 1},
                           {0, true, 1},
                           {0, false, 1},
                           {INT32_MIN, true, INT32_MIN},
                           {INT32_MAX, true, INT32_MAX}};
    for (const TCase& k : cases) {
        auto c = MakeTextControl();
        TCVCharInfo f;
        f.FontHeight = k.Height;
        c->SetText("a");
        // Index and formats are set before Init, which would otherwise build a single format from
        // the control's own font and lose k.Height.
        c->SetCharIndex({0});
        c->SetCharFormats({f});
        c->Init();
        // Selects the single character, since the step applies to the selection.
        Press(*c, VK_RIGHT, kShift);
        // VK_F1 + 1 is F2, the key that grows; F1 shrinks.
        Press(*c, k.Grow ? uint16_t(VK_F1 + 1) : VK_F1, kShift);
        EXPECT_EQ(FormatOf(*c, 0).FontHeight, k.Result) << k.Height << (k.Grow ? " grown" : " shrunk");
    }
    // Without Shift, F1 and F2 change nothing.
    auto c = MakeTextControl("a");
    Press(*c, VK_RIGHT, kShift);
    Press(*c, VK_F1);
    EXPECT_EQ(FormatOf(*c, 0).FontHeight, -12);
}

TEST(TextControl, StyleShortcutsGiveTheSelectionTheFirstCharactersStylesSwitched)
{
    auto c = MakeTextControl();
    TCVCharInfo bold;
    bold.FontStyle = {fsBold};
    TCVCharInfo italic;
    italic.FontStyle = {fsItalic};
    c->SetText("ab");
    // Each character has its own record, one bold and one italic, so the test can tell a replaced
    // style set from one with a single bit switched.
    c->SetCharIndex({0, 1});
    c->SetCharFormats({bold, italic});
    c->Init();
    Press(*c, VK_END, TShiftState{ssCtrl, ssShift});
    ASSERT_EQ(c->GetSelEnd(), 2);
    // The first character's bold is switched off, which leaves an empty set, and that set goes to
    // both characters. The second loses its italic although Ctrl+B was pressed.
    Press(*c, 'B', kCtrl);
    EXPECT_TRUE(FormatOf(*c, 0).FontStyle.IsEmpty());
    EXPECT_TRUE(FormatOf(*c, 1).FontStyle.IsEmpty()) << "the whole set, not only the switched bit";
    // Both characters now start from the empty set, so the two presses add up: underline first,
    // then underline and italic.
    Press(*c, 'U', kCtrl);
    Press(*c, 'I', kCtrl);
    EXPECT_EQ(FormatOf(*c, 1).FontStyle, (TFontStyles{fsUnderline, fsItalic}));
}

TEST(TextControl, AlignmentShortcutsSetTheCaretsParagraph)
{
    auto c = MakeTextControl("one\ntwo\nsix");
    // Index 5 is the "w", inside the second paragraph. No selection is needed: the paragraph
    // around the caret is what changes.
    CaretTo(*c, 5);
    const std::pair<char, TCVAlignment> keys[] = {{'E', cvjCenter}, {'R', cvjRight}, {'J', cvjJustify}, {'L', cvjLeft}};
    for (const auto& [key, align] : keys) {
        Press(*c, static_cast<uint16_t>(key), kCtrl);
        // The second paragraph's letters are 4, 5 and 6. Its line feed at 7 keeps the left
        // alignment, as do the paragraphs around it.
        for (int32_t i = 0; i < 11; ++i)
            EXPECT_EQ(FormatOf(*c, i).GetAlign(), i >= 4 && i < 7 ? align : cvjLeft) << key << " at " << i;
        EXPECT_EQ(c->GetCurrentFormat().GetAlign(), align);
    }
}

TEST(TextControl, FontAndColourDialogsArePresetAndApplyWhenAccepted)
{
    auto c = MakeTextControl("ab");
    // Selects the "a" alone, leaving the "b" to show that the dialogs' choices stop at the
    // selection.
    Press(*c, VK_RIGHT, kShift);
    int32_t shown = 0;
    {
        // One answer serves both dialogs and tells them apart by their class. It also checks the
        // values they were preset with, before it changes them.
        const TModalAnswerScope answer([&](TObject& Window) {
            ++shown;
            if (auto* fonts = dynamic_cast<TFontDialog*>(&Window)) {
                EXPECT_EQ(fonts->GetFont()->GetName(), "DejaVu Sans");
                EXPECT_EQ(fonts->GetFont()->GetHeight(), -12);
                fonts->GetFont()->SetName("DejaVu Serif");
                fonts->GetFont()->SetHeight(-20);
                fonts->GetFont()->SetColor(kRed);
                return mrOk;
            }
            auto* colours = dynamic_cast<TColorDialog*>(&Window);
            // An EXPECT, because ASSERT returns without a value and cannot be used in a lambda
            // that returns one; hence the null test that follows.
            EXPECT_NE(colours, nullptr);
            if (colours != nullptr)
                colours->SetColor(0x00ABCDEF);
            return mrOk;
        });
        Press(*c, 'F', kCtrl);
        Press(*c, 'G', kCtrl);
    }
    // Also proves that the answer ran, as the checks inside it would be skipped unnoticed if no
    // dialog had opened.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(FormatOf(*c, 0).GetFontName(), "DejaVu Serif");
    EXPECT_EQ(FormatOf(*c, 0).FontHeight, -20);
    EXPECT_EQ(FormatOf(*c, 0).FontColor, kRed);
    EXPECT_EQ(FormatOf(*c, 0).BackColor, 0x00ABCDEF);
    EXPECT_EQ(FormatOf(*c, 1).GetFontName(), "DejaVu Sans") << "outside the selection";

    // A cancelled dialog changes nothing; a font-locked control shows neither dialog.
    const TModalAnswerScope cancel([&](TObject&) {
        ++shown;
        return mrCancel;
    });
    // The dialog is shown, which the counter records, but mrCancel leaves the colour set earlier.
    Press(*c, 'G', kCtrl);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(FormatOf(*c, 0).BackColor, 0x00ABCDEF);
    c->SetFontLocked(true);
    Press(*c, 'F', kCtrl);
    Press(*c, 'G', kCtrl);
    // The counter stands still, so the lock stops the dialogs from opening and does not merely
    // discard their result.
    EXPECT_EQ(shown, 3);
}

} // namespace

// Rich text through the clipboard: plain text with carriage returns beside the private block of characters and
// formats, copied and pasted in this process; damaged private blocks paste nothing.
#include "platform/gfx/clipboard.h"
#include "support/test_paths.h"
#include "vector/text/text_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qm::test::kCtrl;
using qm::test::MakeTextControl;
using qm::test::Press;

// An absent format and a clipboard that cannot be opened both give an empty vector, so a caller
// cannot tell them apart.
std::vector<uint8_t> ClipboardBytes(uint32_t Format)
{
    if (!OpenClipboard(0))
        return {};
    std::vector<uint8_t> data = GetClipboardData(Format).value_or(std::vector<uint8_t>{});
    CloseClipboard();
    return data;
}

// Only these blocks on the clipboard.
void PutOnClipboard(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& Blocks)
{
    // A failed ASSERT in a helper leaves the helper alone; the calling test runs on with whatever
    // the clipboard held before.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    for (const auto& [format, data] : Blocks)
        SetClipboardData(format, data);
    CloseClipboard();
}

// Adds no terminator. Callers that put or expect CF_TEXT append the zero themselves, and one case
// uses its absence as the damage.
std::vector<uint8_t> Bytes(const std::string& S)
{
    return std::vector<uint8_t>(S.begin(), S.end());
}

// "line1\nline2" with the first character bold, all selected.
TComponentPtr<TCVTextControl> TwoLines()
{
    // The selection starts at 0 and grows to the right. Ctrl+B works on it while it covers only
    // the "l", and Ctrl+Shift+End then stretches it to 11, the length of the text.
    auto c = MakeTextControl("line1\nline2");
    Press(*c, VK_RIGHT, TShiftState{ssShift});
    Press(*c, 'B', kCtrl);
    Press(*c, VK_END, TShiftState{ssCtrl, ssShift});
    return c;
}

TEST(TextClipboard, CopyPutsPlainTextWithCarriageReturnsAndThePrivateBlock)
{
    auto c = TwoLines();
    ASSERT_EQ(c->GetSelEnd(), 11);
    Press(*c, 'C', kCtrl);
    // Only the plain text gains a carriage return, growing to 12 characters plus the zero. The
    // private block keeps the bare line feed.
    EXPECT_EQ(ClipboardBytes(CF_TEXT), Bytes(std::string("line1\r\nline2") + '\0'));
    const std::vector<uint8_t> block = ClipboardBytes(CVTEXTMEMOCLIPFORMAT);
    // 11 characters, one zero and 11 records of 280 bytes make 3092.
    ASSERT_EQ(block.size(), 11u * 281 + 1);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 12), std::string("line1\nline2") + '\0');
    const std::optional<qm::TTextMemoBlock> parsed = qm::ParseTextMemoBlock(block);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->Formats[0].FontStyle.Contains(fsBold));
    EXPECT_FALSE(parsed->Formats[1].FontStyle.Contains(fsBold));
    EXPECT_EQ(c->GetText(), "line1\nline2") << "copying leaves the text";

    // The fuzz target's seed is this block.
    std::ifstream seed(qm::test::SourceDir() + "/fuzz/corpus/text_clipboard/two-lines.bin", std::ios::binary);
    // Compared byte for byte, so a change to the record layout or to the control's default format
    // also needs a new seed file.
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(seed), {}), block);
}

TEST(TextClipboard, PasteBringsTheFormatsAlongAndCutRemovesTheSelection)
{
    auto source = TwoLines();
    Press(*source, 'X', kCtrl);
    EXPECT_EQ(source->GetText(), "");

    auto dest = MakeTextControl("<>");
    // Puts the caret between the two brackets, so text inserted there has a neighbour on each side
    // whose format must stay its own.
    Press(*dest, VK_RIGHT);
    Press(*dest, 'V', kCtrl);
    EXPECT_EQ(dest->GetText(), "<line1\nline2>");
    EXPECT_EQ(dest->GetCaret(), 12);
    // A character holds an index into the shared list of formats, so finding its format takes two
    // lookups.
    const auto formatAt = [&](int32_t i) {
        return dest->GetCharFormats()[static_cast<size_t>(dest->GetCharIndex()[static_cast<size_t>(i)])];
    };
    // Character 1 is the pasted "l", the bold one of the source, now shifted by the opening
    // bracket.
    EXPECT_TRUE(formatAt(1).FontStyle.Contains(fsBold));
    EXPECT_FALSE(formatAt(2).FontStyle.Contains(fsBold));
    EXPECT_FALSE(formatAt(0).FontStyle.Contains(fsBold));

    // The window's paste message runs the paste shortcut, which replaces the selection.
    Press(*dest, VK_HOME, kCtrl);
    // Selects the "<" alone. The paste puts the 11 characters in its place and leaves the rest as
    // it was.
    Press(*dest, VK_RIGHT, TShiftState{ssShift});
    dest->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(dest->GetText(), "line1\nline2line1\nline2>");
}

TEST(TextClipboard, PlainTextPastesWithoutCarriageReturnsInTheCurrentFormat)
{
    // The bytes after "b" are two characters in UTF-8, of three bytes each. Pasting has to decode
    // them before it converts to the code page; copying bytes straight across would give six
    // characters.
    PutOnClipboard({{CF_TEXT, Bytes(std::string("a\r\nb\xe2\x82\xac\xe4\xb8\xad") + '\0' + "tail")}});
    auto c = MakeTextControl();
    // With nothing selected, Ctrl+B switches the current format, which the pasted text then takes.
    Press(*c, 'B', kCtrl);
    Press(*c, 'V', kCtrl);
    // The euro sign has a byte in the code page, the CJK character has none; nothing after the zero comes.
    EXPECT_EQ(c->GetText(), "a\nb\x80");
    ASSERT_EQ(c->GetCharFormats().size(), 1u);
    EXPECT_TRUE(c->GetCharFormats()[0].FontStyle.Contains(fsBold));
}

TEST(TextClipboard, ADamagedPrivateBlockPastesNothing)
{
    const std::vector<uint8_t> good = qm::MakeTextMemoBlock("abc", std::vector<TCVCharInfo>(3));
    const std::pair<const char*, std::vector<uint8_t>> damaged[] = {
        {"short", {good.begin(), good.end() - 1}},
        {"unterminated", Bytes("abc")},
        {"fewer records than characters", {good.begin(), good.end() - 2 * 280}},
    };
    // Sound plain text lies beside each damaged block, so an empty result shows that the private
    // block is preferred and that its failure does not fall back to CF_TEXT.
    for (const auto& [what, block] : damaged) {
        PutOnClipboard({{CVTEXTMEMOCLIPFORMAT, block}, {CF_TEXT, Bytes(std::string("abc") + '\0')}});
        auto c = MakeTextControl();
        Press(*c, 'V', kCtrl);
        EXPECT_EQ(c->GetText(), "") << what;
    }
    // The undamaged block pastes, which shows that the empty results above come from the damage.
    PutOnClipboard({{CVTEXTMEMOCLIPFORMAT, good}});
    auto c = MakeTextControl();
    Press(*c, 'V', kCtrl);
    EXPECT_EQ(c->GetText(), "abc");
}

TEST(TextClipboard, AClipboardHeldElsewhereIsLeftAlone)
{
    PutOnClipboard({{CF_TEXT, Bytes(std::string("kept") + '\0')}});
    auto c = TwoLines();
    // Set after PutOnClipboard, which has to open the clipboard, and lifted before ClipboardBytes
    // for the same reason.
    qm::SetClipboardHeldElsewhere(true);
    Press(*c, 'C', kCtrl);
    Press(*c, 'V', kCtrl);
    qm::SetClipboardHeldElsewhere(false);
    EXPECT_EQ(ClipboardBytes(CF_TEXT), Bytes(std::string("kept") + '\0'));
    EXPECT_EQ(c->GetText(), "") << "the paste shortcut still removed the selection";
}

} // namespace

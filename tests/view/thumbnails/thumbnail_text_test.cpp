// A thumbnail's captions: their defaults, how they widen the caption strips, and their stream form, whole and
// damaged.
#include "thumbnail_test_support.h"

#include "platform/base/exceptions.h"
#include "platform/base/strings.h"
#include "platform/base/system_colours.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qm::test::MakeThumbnailView;
using qm::test::StreamBytes;

// The view's colour and font are set before the caption is built, so the checks tell what the
// constructor picks up from its owner. Without an owner the background falls back to clBtnFace.
TEST(ThumbnailText, ACaptionTakesItsOwnersLook)
{
    auto view = MakeThumbnailView();
    view->SetBackGround(0x00AA00);
    view->GetFont()->SetName("DejaVu Serif");
    TCVMText owned(view.get(), cvmtpInfo);
    EXPECT_EQ(owned.GetBackground(), 0x00AA00);
    EXPECT_EQ(owned.GetFont().GetName(), "DejaVu Serif");
    EXPECT_EQ(owned.GetTruncSide(), cvmtsRight);
    EXPECT_EQ(owned.GetBackgroundStyle(), bsSolid);
    EXPECT_TRUE(owned.GetCaption().empty());
    TCVMText unowned(nullptr, cvmtpTop);
    EXPECT_EQ(unowned.GetBackground(), clBtnFace);
}

TEST(ThumbnailText, CaptionsWidenTheirStripsOnly)
{
    auto view = MakeThumbnailView();
    view->AppendImage();
    // The expected heights come from measuring the caption's own font, so the test holds for
    // whatever font the machine supplies. A height of 0 ends the test, since h + 2 would then no
    // longer show that the text counts.
    const int32_t h = qm::TextExtent(view->GetImageTopText(0)->GetFont(), "Tg").cy;
    ASSERT_GT(h, 0);
    view->GetImageInfoText(0)->SetCaption(u"Tg");
    EXPECT_EQ(view->GetUpperGap() + view->GetBottomGap(), 0) << "an info caption changes no strip";
    view->GetImageTopText(0)->SetCaption(u"Tg");
    EXPECT_EQ(view->GetUpperGap(), h + 2);
    view->GetImageBottomText(0)->SetCaption(u"Tg");
    EXPECT_EQ(view->GetBottomGap(), h + 4) << "the 3-D frame takes two more";
    // Growth caused by captions shows in GetUpperGap and GetBottomGap; the gaps set by the user
    // must stay 0.
    EXPECT_EQ(view->GetUserUpperGap() + view->GetUserBottomGap(), 0);

    auto flat = MakeThumbnailView();
    flat->SetStyle(cvmsFlat);
    flat->AppendImage();
    flat->GetImageBottomText(0)->SetCaption(u"Tg");
    // h was measured on the other view. It fits here because neither view's font has been changed
    // since it was created.
    EXPECT_EQ(flat->GetBottomGap(), h + 2);
    flat->GetImageBottomText(0)->SetCaption(u"");
    EXPECT_EQ(flat->GetBottomGap(), h + 2) << "strips only grow";
    EXPECT_EQ(flat->GetImageBottomText(0)->GetCaption(), u"");
}

// The caption has no owner, so it depends on no view. Its font name and position differ from what
// ExpectUntouched wants, which lets a partly applied read show up.
TCVMText SampleCaption()
{
    TCVMText text(nullptr, cvmtpBottom);
    text.SetCaption(u"R\u00E9sum\u00E9 \u263A");
    text.GetFont().SetName("Arial");
    // The stream holds a height in pixels: 12 points at 96 dots per inch make 16 pixels, written
    // as -16, hence F0 FF FF FF.
    text.GetFont().SetSize(12);
    text.GetFont().SetColor(0x0000FF);
    text.GetFont().SetCharset(0);
    text.GetFont().SetPitch(fpFixed);
    text.GetFont().SetStyle(TFontStyles{fsBold, fsStrikeOut});
    text.SetBackground(0x102030);
    text.SetBackgroundStyle(bsCross);
    text.SetTruncSide(cvmtsLeft);
    return text;
}

TEST(ThumbnailText, TheStreamFormIsLittleEndianFieldByField)
{
    TCVMText text = SampleCaption();
    TMemoryStream stream;
    text.SaveToStream(&stream);
    // 48 bytes in all. The caption's count is in 16-bit units, 8 for 16 bytes, while the font
    // name's 5 counts single bytes; neither text has a terminator. Background 0x102030 becomes 30
    // 20 10 00.
    const std::vector<uint8_t> expected = {1, // version
                                           8,       0,           0,        0,    'R', 0,   0xE9, 0,    's',  0, 'u',
                                           0,       'm',         0,        0xE9, 0,   ' ', 0,    0x3A, 0x26, // caption
                                           0,                                    // character set
                                           0xFF,    0,           0,        0,    // colour
                                           0xF0,    0xFF,        0xFF,     0xFF, // height -16
                                           5,       0,           0,        0,    'A', 'r', 'i',  'a',  'l', // name
                                           2,                                                               // pitch
                                           1 | 8,                             // bold, strike-out
                                           0x30,    0x20,        0x10,     0, // background
                                           bsCross, cvmtpBottom, cvmtsLeft};
    EXPECT_EQ(StreamBytes(stream), expected);

    stream.SetPosition(0);
    // Starts at another position than the sample, so the cvmtpBottom checked below can only have
    // come from the stream.
    TCVMText back(nullptr, cvmtpTop);
    back.LoadFromStream(&stream);
    EXPECT_EQ(back.GetCaption(), text.GetCaption());
    EXPECT_EQ(back.GetFont().GetName(), "Arial");
    EXPECT_EQ(back.GetFont().GetSize(), 12);
    EXPECT_EQ(back.GetFont().GetColor(), 0x0000FF);
    EXPECT_EQ(back.GetFont().GetCharset(), 0);
    EXPECT_EQ(back.GetFont().GetPitch(), fpFixed);
    EXPECT_TRUE(back.GetFont().GetStyle() == (TFontStyles{fsBold, fsStrikeOut}));
    EXPECT_EQ(back.GetBackground(), 0x102030);
    EXPECT_EQ(back.GetBackgroundStyle(), bsCross);
    EXPECT_EQ(back.GetPosition(), cvmtpBottom);
    EXPECT_EQ(back.GetTruncSide(), cvmtsLeft);
    // The read must end right behind the block, or whatever is stored after it would be read from
    // the wrong place.
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

// The caption a failed read must leave alone.
void ExpectUntouched(TCVMText& Text)
{
    EXPECT_EQ(Text.GetCaption(), u"keep");
    EXPECT_EQ(Text.GetFont().GetName(), "MS Sans Serif");
    EXPECT_EQ(Text.GetPosition(), cvmtpInfo);
}

TEST(ThumbnailText, AShortOrDamagedBlockRaisesTheReadErrorAndChangesNothing)
{
    TCVMText sample = SampleCaption();
    TMemoryStream whole;
    sample.SaveToStream(&whole);
    const std::vector<uint8_t> bytes = StreamBytes(whole);

    // Every truncation.
    for (size_t length = 0; length < bytes.size(); ++length) {
        // Lengths run from 0 to 47; the whole block of 48 is left out because it reads back
        // without an error.
        SCOPED_TRACE(length);
        TCVMText text(nullptr, cvmtpInfo);
        text.SetCaption(u"keep");
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int32_t>(length));
        // Writing leaves the position at the end. Without the rewind even a whole block would
        // raise EReadError, and the test would pass for the wrong reason.
        stream.SetPosition(0);
        EXPECT_THROW(text.LoadFromStream(&stream), EReadError);
        ExpectUntouched(text);
    }

    // Bytes laid over a good block at one offset. The block keeps its length, so the other fields
    // stay in their places.
    struct Damage
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> with;
    };
    // Offset 30, the font name's length field. Version, caption count, eight 2-byte characters,
    // character set, colour and height come before it.
    const size_t name = 1 + 4 + 16 + 1 + 4 + 4;
    // Offset 39, the pitch byte, behind the length field and the five letters of Arial. Style
    // follows at 40, background at 41 to 44, then brush, position and side at 45, 46 and 47.
    const size_t afterName = name + 4 + 5;
    // Read as signed numbers, FF FF FF FF is -1 and FE FF FF FF is -2. Style 16 sets a fifth bit,
    // where four styles use 1, 2, 4 and 8.
    const Damage damages[] = {
        {"caption count past the end", 1, {0xFF, 0xFF, 0xFF, 0x0F}},
        {"negative caption count", 1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"font name length past the end", name, {0x00, 0x00, 0x00, 0x40}},
        {"negative font name length", name, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"no such pitch", afterName, {3}},
        {"no such style", afterName + 1, {16}},
        {"no such brush", afterName + 6, {bsDiagCross + 1}},
        {"no such position", afterName + 7, {3}},
        {"no such side", afterName + 8, {2}},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> damaged = bytes;
        std::copy(d.with.begin(), d.with.end(), damaged.begin() + static_cast<ptrdiff_t>(d.offset));
        TCVMText text(nullptr, cvmtpInfo);
        text.SetCaption(u"keep");
        TMemoryStream stream;
        stream.WriteBuffer(damaged.data(), static_cast<int32_t>(damaged.size()));
        stream.SetPosition(0);
        EXPECT_THROW(text.LoadFromStream(&stream), EReadError);
        ExpectUntouched(text);
    }
}

} // namespace

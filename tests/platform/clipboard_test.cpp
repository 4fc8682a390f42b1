// The clipboard's opening rule and format listing over the Qt clipboard.
#include "platform/gfx/clipboard.h"

#include "platform/base/clipboard_formats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <vector>

namespace {

class Clipboard : public testing::Test
{
protected:
    void TearDown() override
    {
        // CloseClipboard returns false once nothing is open, which ends the loop. The open state
        // outlives a test, so one that stopped early would otherwise block the next.
        while (CloseClipboard()) {
        }
        qm::SetClipboardHeldElsewhere(false);
        QGuiApplication::clipboard()->clear();
    }
};

TEST_F(Clipboard, OneOwnerHoldsItOpenAtATime)
{
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(7));
    EXPECT_TRUE(OpenClipboard(7)) << "the owner that holds it may open it again";
    EXPECT_FALSE(OpenClipboard(8));
    EXPECT_FALSE(OpenClipboard(0));
    // Openings by the same owner are not counted: after two of them, this one close frees the
    // clipboard for owner 8.
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(8));
    EXPECT_TRUE(CloseClipboard());
    // The clipboard was closed just before, so the refusal below comes from this flag alone.
    qm::SetClipboardHeldElsewhere(true);
    EXPECT_FALSE(OpenClipboard(8));
}

TEST_F(Clipboard, ListsEachFormatOnceInTheOrderOfTheData)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), "a");
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"Some Format\""), "b");
    data->setData(QStringLiteral("text/html"), "c");
    // The clipboard takes ownership of the data here, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(EnumClipboardFormats(0), 0u) << "nothing is listed while the clipboard is closed";

    ASSERT_TRUE(OpenClipboard(0));
    std::vector<uint32_t> formats;
    // Each call returns the format after the one passed in; 0 both starts the walk and ends it.
    for (uint32_t f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f))
        formats.push_back(f);
    const std::vector<uint32_t> expected = {CF_TEXT, RegisterClipboardFormat("Some Format"),
                                            RegisterClipboardFormat("text/html")};
    EXPECT_EQ(formats, expected);
    EXPECT_EQ(EnumClipboardFormats(0xBEEF), 0u) << "a format the clipboard does not hold";
}

} // namespace

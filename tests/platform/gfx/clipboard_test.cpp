// The clipboard's opening rule and format listing over the Qt clipboard.
#include "platform/gfx/clipboard.h"

#include "platform/base/clipboard_formats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

namespace {

// Checks the clipboard functions against the Qt application clipboard, which they share with these
// tests: some cases place a QMimeData there and read it through the format calls, others store
// blocks and inspect the MIME data that results. Listing, reading, storing and emptying all need
// an earlier successful OpenClipboard. Because the open state, the held-elsewhere switch and the
// clipboard's contents outlive a single test, the fixture resets them after each one.
class Clipboard : public testing::Test
{
protected:
    void TearDown() override
    {
        // CloseClipboard returns false once nothing is open, which ends the loop; a test that
        // stops at a failed ASSERT while holding the clipboard therefore cannot block the next
        // one.
        while (CloseClipboard()) {
        }
        // The first test ends with this switch on, and every later OpenClipboard would be refused
        // if it stayed so.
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
    // Opens are not counted: owner 7 opened twice, yet this one close frees the clipboard for
    // owner 8.
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(8));
    EXPECT_TRUE(CloseClipboard());
    qm::SetClipboardHeldElsewhere(true);
    EXPECT_FALSE(OpenClipboard(8));
}

TEST_F(Clipboard, ListsEachFormatOnceInTheOrderOfTheData)
{
    // setMimeData takes ownership of the object, so the test never deletes it.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), "a");
    // Qt's wrapper type carries a native format name in its value, and the listing must give the
    // format registered under that bare name; text/html has no wrapper and is registered under the
    // MIME type itself.
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"Some Format\""), "b");
    data->setData(QStringLiteral("text/html"), "c");
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(EnumClipboardFormats(0), 0u) << "nothing is listed while the clipboard is closed";

    ASSERT_TRUE(OpenClipboard(0));
    std::vector<uint32_t> formats;
    // Each call takes the previous format and returns the next; 0 both starts the walk and marks
    // its end.
    for (uint32_t f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f))
        formats.push_back(f);
    const std::vector<uint32_t> expected = {CF_TEXT, RegisterClipboardFormat("Some Format"),
                                            RegisterClipboardFormat("text/html")};
    EXPECT_EQ(formats, expected);
    EXPECT_EQ(EnumClipboardFormats(0xBEEF), 0u) << "a format the clipboard does not hold";
}

TEST_F(Clipboard, DataTravelsAsOwnedBlocksUnderMimeTypes)
{
    const std::vector<uint8_t> raw{1, 2, 3};
    const uint32_t rawFormat = RegisterClipboardFormat(kCVRawClipboardName);
    EXPECT_FALSE(EmptyClipboard()) << "only while open";
    EXPECT_FALSE(SetClipboardData(rawFormat, raw));
    EXPECT_FALSE(GetClipboardData(rawFormat).has_value());

    ASSERT_TRUE(OpenClipboard(0));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(SetClipboardData(rawFormat, raw));
    ASSERT_TRUE(SetClipboardData(RegisterClipboardFormat("Quillmere Private"), {9}));
    ASSERT_TRUE(SetClipboardData(rawFormat, {4, 5})) << "a second block replaces the first";
    EXPECT_FALSE(SetClipboardData(0, raw));
    EXPECT_FALSE(SetClipboardData(0xFEFE, raw)) << "not registered";
    EXPECT_EQ(GetClipboardData(rawFormat), (std::vector<uint8_t>{4, 5}));
    // Format names are matched without regard to case, while the MIME type below keeps the
    // spelling first registered.
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormat("quillmere private")));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    // The clipboard owns this object, so it is read before EmptyClipboard changes the contents.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QStringList expected{QStringLiteral("application/x-quillmere-raw-bitmap"),
                               QStringLiteral("application/x-qt-windows-mime;value=\"Quillmere Private\"")};
    EXPECT_EQ(data->formats(), expected);
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(EnumClipboardFormats(0), 0u);
}

// A packed DIB of a 2 x 1 8-bit picture with a colour table of ColorsUsed entries (0: all 256).
std::vector<uint8_t> SmallDIB(uint32_t ColorsUsed, uint32_t Compression = 0, uint16_t BitCount = 8)
{
    // Entries take 4 bytes: 8 bits with 0 colours used gives 4 * 256 = 1024, 3 colours give 12,
    // and depths above 8 bits have no table.
    const size_t table = BitCount <= 8 ? 4 * (ColorsUsed != 0 ? ColorsUsed : 1u << BitCount) : 0;
    // Sized once: GCC 12 misreads a resize of a 40-byte vector as an out-of-bounds move.
    std::vector<uint8_t> dib(40 + table + (Compression == 3 ? 12 : 0) + 4, 0x77);
    // Only the header is zeroed; the table, masks and pixels keep 0x77, so a shifted or truncated
    // copy would differ.
    std::fill_n(dib.begin(), 40, uint8_t{0});
    dib[0] = 40;
    dib[4] = 2;
    dib[8] = 1;
    dib[12] = 1;
    dib[14] = static_cast<uint8_t>(BitCount);
    // Compression 3 means bit fields, for which the buffer has 12 more bytes holding three colour
    // masks between header and pixels.
    dib[16] = static_cast<uint8_t>(Compression);
    dib[32] = static_cast<uint8_t>(ColorsUsed);
    dib[33] = static_cast<uint8_t>(ColorsUsed >> 8);
    return dib;
}

uint32_t PixelOffsetOfBmp(const QByteArray& bmp)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bmp.constData());
    // The pixel offset is stored little-endian at bytes 10 to 13; the top byte is widened to
    // unsigned first so that its shift cannot overflow an int.
    return b[10] | (b[11] << 8) | (b[12] << 16) | (static_cast<uint32_t>(b[13]) << 24);
}

TEST_F(Clipboard, DIBsAreOfferedAsBmpFilesAndReadBackWithoutTheFileHeader)
{
    struct Case
    {
        std::vector<uint8_t> Dib;
        uint32_t Offset;
    };
    // Each offset is the 14-byte file header, the 40-byte info header and whatever precedes the
    // pixels: 1078 for a full table, 66 for three colours or three masks, 54 for plain 24-bit.
    const std::vector<Case> cases{
        {SmallDIB(0), 14 + 40 + 1024},
        {SmallDIB(3), 14 + 40 + 12},
        {SmallDIB(0, 3, 32), 14 + 40 + 12},
        {SmallDIB(0, 0, 24), 14 + 40},
    };
    ASSERT_TRUE(OpenClipboard(0));
    for (const Case& c : cases) {
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_TRUE(SetClipboardData(CF_DIB, c.Dib));
        const QByteArray bmp = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/bmp"));
        ASSERT_EQ(bmp.size(), static_cast<qsizetype>(14 + c.Dib.size()));
        EXPECT_TRUE(bmp.startsWith("BM"));
        EXPECT_EQ(PixelOffsetOfBmp(bmp), c.Offset);
        // Reading drops the 14 bytes that storing put in front, giving back the same block.
        EXPECT_EQ(GetClipboardData(CF_DIB), c.Dib);
        EXPECT_EQ(EnumClipboardFormats(0), CF_DIB);
    }
    EXPECT_FALSE(SetClipboardData(CF_DIB, std::vector<uint8_t>(39, 0))) << "shorter than a header";
}

TEST_F(Clipboard, ForeignImagesAreListedUnderTheirSystemFormats)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), "png");
    data->setData(QStringLiteral("image/x-emf"), "emf");
    data->setData(QStringLiteral("image/bmp"), "not a bmp");
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(OpenClipboard(0));
    const uint32_t png = RegisterClipboardFormat(kPNGClipboardName);
    EXPECT_EQ(EnumClipboardFormats(0), png);
    EXPECT_EQ(EnumClipboardFormats(png), CF_ENHMETAFILE);
    // Listing goes by MIME type alone, so the bogus image/bmp still appears as CF_DIB; its content
    // is only judged when it is read.
    EXPECT_EQ(EnumClipboardFormats(CF_ENHMETAFILE), CF_DIB);
    EXPECT_EQ(GetClipboardData(png), (std::vector<uint8_t>{'p', 'n', 'g'}));
    EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), (std::vector<uint8_t>{'e', 'm', 'f'}));
    EXPECT_FALSE(GetClipboardData(CF_DIB).has_value()) << "data that is no BMP file is no DIB";
}

TEST_F(Clipboard, OpeningWithRetriesGivesUpAfterTheAttempts)
{
    qm::SetClipboardHeldElsewhere(true);
    // The counter runs on across tests, so only its growth is compared: three refused attempts add
    // exactly 3.
    const int32_t before = qm::ClipboardOpenCalls();
    EXPECT_FALSE(qm::OpenClipboardWithRetries(3, 1));
    EXPECT_EQ(qm::ClipboardOpenCalls() - before, 3);
    qm::SetClipboardHeldElsewhere(false);
    EXPECT_TRUE(qm::OpenClipboardWithRetries());
}

} // namespace

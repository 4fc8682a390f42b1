// Platform icons: the desktop's icon of a file on any thread, and an icon through an icon file into a bitmap
// with its transparency.
#include "codecs/ico/icon_handles.h"

#include "codecs/ico/ico.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {
namespace {

const std::string kExisting = TestDataDir() + "/png/grey8.png";
const std::string kMissing = "/no/such/folder/report.pdf";

void ExpectIcon(const TIconHandle& Icon)
{
    ASSERT_NE(Icon, nullptr);
    EXPECT_EQ(Icon->Color.GetWidth(), kFileIconSize);
    EXPECT_EQ(Icon->Color.GetHeight(), kFileIconSize);
    EXPECT_EQ(Icon->Color.GetPixelFormat(), pf32bit);
    EXPECT_EQ(Icon->Mask.GetWidth(), kFileIconSize);
    // Something is drawn: not every pixel is transparent.
    bool visible = false;
    for (int32_t y = 0; y < kFileIconSize && !visible; ++y)
        for (int32_t x = 0; x < kFileIconSize && !visible; ++x)
            visible = Icon->Color.ScanLine(y)[4 * x + 3] != 0;
    EXPECT_TRUE(visible);
}

TEST(FileIcon, AnExistingAndAMissingFileBothHaveAnIcon)
{
    ExpectIcon(CVGetFileIcon(kExisting));
    ExpectIcon(CVGetFileIcon(kMissing));
    TCVBitmap picture;
    CVGetFileIcon(kMissing, picture);
    EXPECT_EQ(picture.GetWidth(), kFileIconSize);
    EXPECT_EQ(picture.GetHeight(), kFileIconSize);
}

// With the themes' pictures installed, files of different types get different icons.
TEST(FileIcon, TypesWithThemePicturesGetTheirOwnIcons)
{
    const std::string themes = "/usr/share/icons/Adwaita/32x32/mimetypes/";
    if (!std::filesystem::exists(themes + "image-x-generic.png") ||
        !std::filesystem::exists(themes + "text-x-generic.png"))
        GTEST_SKIP() << "no icon theme with generic image and text pictures installed";
    const TIconHandle image = CVGetFileIcon("/tmp/missing-picture.png");
    const TIconHandle text = CVGetFileIcon("/tmp/missing-notes.txt");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(text, nullptr);
    bool differ = false;
    for (int32_t y = 0; y < kFileIconSize && !differ; ++y)
        differ = std::memcmp(image->Color.ScanLine(y), text->Color.ScanLine(y), 4 * kFileIconSize) != 0;
    EXPECT_TRUE(differ);
}

// The thumbnail loaders ask on worker threads while the user-interface thread may be waiting for them: this
// thread blocks in join, so an icon that needed it would never come.
TEST(FileIcon, WorkerThreadsGetIconsWhileTheUserInterfaceThreadIsBlocked)
{
    const std::vector<std::string> names = {kExisting, kMissing, "/tmp/no-such-picture.jpg", "/tmp/odd.qqqq"};
    std::vector<TIconHandle> icons(names.size() * 2);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < icons.size(); ++i)
        workers.emplace_back([&, i] { icons[i] = CVGetFileIcon(names[i % names.size()]); });
    for (std::thread& worker : workers)
        worker.join();
    for (const TIconHandle& icon : icons)
        ExpectIcon(icon);
}

TEST(IconHandles, AnIconRoundTripsThroughAnIconFileWithItsTransparency)
{
    TIcon icon;
    icon.Color.SetPixelFormat(pf32bit);
    icon.Color.SetSize(5, 3);
    icon.Mask.SetPixelFormat(pf1bit);
    icon.Mask.SetSize(5, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            uint8_t* p = icon.Color.ScanLine(y) + 4 * x;
            p[0] = static_cast<uint8_t>(x * 50);
            p[1] = static_cast<uint8_t>(y * 80);
            p[2] = 7;
            p[3] = x == y ? 0 : (x == 4 ? 100 : 255);
            if (x == y)
                icon.Mask.ScanLine(y)[0] |= static_cast<uint8_t>(0x80 >> x);
        }
    TMemoryStream stream;
    ASSERT_TRUE(CVSaveIconToStream(&stream, &icon));
    stream.SetPosition(0);
    EXPECT_TRUE(ICOTryStream(&stream));

    TCVBitmap picture;
    CVConvertIconToBitmap(&icon, picture);
    ASSERT_EQ(picture.GetWidth(), 5);
    ASSERT_EQ(picture.GetHeight(), 3);
    ASSERT_TRUE(picture.GetHasAlphaChannel());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const uint8_t* p = icon.Color.ScanLine(y) + 4 * x;
            const TRGB c = picture.GetPixels(x, y);
            EXPECT_EQ(c.b, p[0]);
            EXPECT_EQ(c.g, p[1]);
            EXPECT_EQ(c.r, p[2]);
            EXPECT_EQ(picture.GetAlpha(x, y), p[3]) << x << "," << y;
        }

    // An icon with nothing in it writes nothing.
    TIcon empty;
    TMemoryStream none;
    EXPECT_TRUE(CVSaveIconToStream(&none, &empty));
    EXPECT_EQ(none.GetSize(), 0);
}

} // namespace
} // namespace qm::test

// Pictures exchanged with other programs over the clipboard: BMP files and PNG files that ImageMagick wrote
// (tests/data/clipboard, each with the command that made it beside it) paste to the pixels ImageMagick decodes,
// and the DIBs we offer as image/bmp decode in ImageMagick to our pixels.
#include "core/bitmap/bitmap.h"
#include "platform/gfx/clipboard.h"
#include "processing/component/corvane_proc.h"
#include "support/test_paths.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The size the fixtures decode to. The width is no multiple of 8 or 4, so row padding counts: a
// 1-bit row needs two bytes for its 9 pixels, and a 24-bit BMP row is 27 bytes padded to 28.
constexpr int32_t kWidth = 9;
constexpr int32_t kHeight = 5;

// A file that cannot be opened gives an empty array, which the callers' size checks turn into a
// failure.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString DataPath(const std::string& name)
{
    return QString::fromStdString(qm::test::TestDataDir() + "/clipboard/" + name);
}

// Replaces the clipboard's contents with this one format, so a paste has no other to choose.
void Offer(const QString& mime, const QByteArray& bytes)
{
    // The clipboard takes ownership in setMimeData, so nothing here deletes it.
    auto* data = new QMimeData;
    data->setData(mime, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

// The pixel at (x, y) of an ImageMagick RGB dump.
TRGB DumpPixel(const QByteArray& rgb, int32_t width, int32_t x, int32_t y)
{
    // The dump has no header and no row padding: at width 9, pixel (2, 1) starts at byte 3 * (9 +
    // 2) = 33.
    const auto* p = reinterpret_cast<const uint8_t*>(rgb.constData()) + 3 * (y * width + x);
    // The dump stores red first, while TRGB is initialised blue first.
    return TRGB{p[2], p[1], p[0]};
}

struct TPasteCase
{
    std::string File;
    QString Mime;
    TCVPixelFormat Format;
    int32_t Tolerance; // 16-bit samples widen by shifting, ImageMagick scales them
};

class ClipboardInterop : public testing::TestWithParam<TPasteCase>
{
protected:
    // The clipboard outlives a test. Clearing it here also covers a body that a failed ASSERT left
    // early.
    ~ClipboardInterop() override { QGuiApplication::clipboard()->clear(); }
};

TEST_P(ClipboardInterop, PastesToTheDecodedPixels)
{
    const TPasteCase& c = GetParam();
    const QByteArray file = ReadFile(DataPath(c.File));
    const QByteArray expected = ReadFile(DataPath(c.File + ".rgb"));
    ASSERT_FALSE(file.isEmpty());
    // Guards DumpPixel too, which checks no bounds: 3 * 9 * 5 = 135 bytes.
    ASSERT_EQ(expected.size(), 3 * kWidth * kHeight);
    Offer(c.Mime, file);

    // Starts with a size and format that no case expects, so a paste that changes nothing fails
    // the checks below.
    TCVBitmap picture(2, 2, cv8g);
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);
    proc->PasteFromClipboard();
    ASSERT_EQ(picture.GetWidth(), kWidth);
    ASSERT_EQ(picture.GetHeight(), kHeight);
    ASSERT_EQ(picture.GetPixelFormat(), c.Format);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const TRGB want = DumpPixel(expected, kWidth, x, y);
            const TRGB got = picture.GetPixels(x, y);
            EXPECT_NEAR(got.r, want.r, c.Tolerance) << x << "," << y;
            EXPECT_NEAR(got.g, want.g, c.Tolerance) << x << "," << y;
            EXPECT_NEAR(got.b, want.b, c.Tolerance) << x << "," << y;
        }
}

// Only the 1-bit file keeps its depth; the 4-bit and 8-bit ones arrive as 24-bit. The tolerance of
// 7 is the worst case for a 5-bit sample: 31 shifted left by 3 is 248, scaled it is 255.
INSTANTIATE_TEST_SUITE_P(ImageMagickFiles, ClipboardInterop,
                         testing::Values(TPasteCase{"bits1.bmp", QStringLiteral("image/bmp"), cv1g, 0},
                                         TPasteCase{"bits4.bmp", QStringLiteral("image/bmp"), cv24RGB, 0},
                                         TPasteCase{"bits8.bmp", QStringLiteral("image/bmp"), cv24RGB, 0},
                                         TPasteCase{"bits16.bmp", QStringLiteral("image/bmp"), cv24RGB, 7},
                                         TPasteCase{"bits24.bmp", QStringLiteral("image/bmp"), cv24RGB, 0},
                                         TPasteCase{"bits32.bmp", QStringLiteral("image/bmp"), cv24RGB, 0},
                                         TPasteCase{"source.png", QStringLiteral("image/png"), cv24RGB, 0},
                                         TPasteCase{"copy.png", QStringLiteral("image/png"), cv24RGB, 0}),
                         [](const testing::TestParamInfo<TPasteCase>& info) {
                             std::string name = info.param.File;
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter name, so "bits1.bmp" becomes "bits1_bmp".
                             for (char& ch : name)
                                 if (ch == '.')
                                     ch = '_';
                             return name;
                         });

// What ImageMagick decodes from a BMP file: its RGB dump, or nothing when ImageMagick cannot be run.
QByteArray DecodeWithImageMagick(const QTemporaryDir& dir, const QByteArray& bmp)
{
    const QString in = dir.filePath(QStringLiteral("copied.bmp"));
    const QString out = dir.filePath(QStringLiteral("copied.rgb"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(bmp) != bmp.size())
        return {};
    // Flushes the buffered bytes to disk before the other process reads the file.
    file.close();
    // Without alpha and at depth 8 the dump has exactly three bytes a pixel, as DumpPixel expects.
    const std::string command =
        "convert '" + in.toStdString() + "' -alpha off -depth 8 'rgb:" + out.toStdString() + "' 2>/dev/null";
    // The output name is the same on each call, so returning here keeps an earlier format's dump
    // from being read as this one's.
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadFile(out);
}

TEST(ClipboardCopy, ImageMagickReadsOurBmpWithTheSamePixels)
{
    if (std::system("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TCVPixelFormat format : {cv24RGB, cv8p, cv1g}) {
        TCVBitmap picture(kWidth, kHeight, cv24RGB);
        // The products stay within a byte: 40 * 4 = 160 and 25 * 8 = 200.
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                picture.SetPixels_cv24RGB(x, y,
                                          TRGB{static_cast<uint8_t>(40 * y), static_cast<uint8_t>(25 * x),
                                               static_cast<uint8_t>((x + y) % 2 == 0 ? 255 : 0)});
        // Converted before the copy, and the comparison below reads the converted picture, so
        // colours lost in the reduction to cv8p or cv1g do not count as differences.
        picture.SetPixelFormat(format);
        ASSERT_EQ(picture.GetPixelFormat(), format);
        // Declared after the picture, so it is destroyed first, while the picture attached to it
        // still exists.
        const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
        proc->SetAttachedCVBitmap(&picture);
        ASSERT_TRUE(proc->CopyToClipboard(false));
        const QByteArray bmp = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/bmp"));
        const QByteArray decoded = DecodeWithImageMagick(dir, bmp);
        ASSERT_EQ(decoded.size(), 3 * kWidth * kHeight) << static_cast<int>(format);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const TRGB want = picture.GetPixels(x, y);
                const TRGB got = DumpPixel(decoded, kWidth, x, y);
                EXPECT_TRUE(want.r == got.r && want.g == got.g && want.b == got.b)
                    << static_cast<int>(format) << " at " << x << "," << y;
            }
    }
    QGuiApplication::clipboard()->clear();
}

} // namespace

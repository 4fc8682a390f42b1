// Format detection from stream content and the file form's correction by extension.
#include "io/formats/format_detection.h"
#include "io/io_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::test {
namespace {

std::vector<uint8_t> Bytes(const std::string& head, size_t size, uint8_t fill = 0x11)
{
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.resize(size, fill);
    return bytes;
}

std::vector<uint8_t> WithZero(std::string tag, size_t size)
{
    tag.push_back('\0');
    return Bytes(tag, size);
}

struct TDetectCase
{
    const char* Name;
    std::vector<uint8_t> Content;
    TIOFileTypeCode Expected;
};

TEST(FormatDetection, FixedHeadersAndTheirSizeThresholds)
{
    std::vector<uint8_t> pcx(129, 0);
    pcx[0] = 0x0A;
    pcx[1] = 5;
    std::vector<uint8_t> pcxNewerVersion = pcx;
    pcxNewerVersion[1] = 6;
    std::vector<uint8_t> shortPcx(100, 0);
    shortPcx[0] = 0x0A;
    const TDetectCase cases[] = {
        // The JPEG stream header decides even without a JPEG start marker after it.
        {"jpeg stream header", WithZero("JFIF", 13), ioJPEG},
        {"jpeg header needs more than 12 bytes", WithZero("JFIF", 12), ioUnknown},
        {"gif", Bytes("GIF89a", 14), ioGIF},
        {"gif needs more than 13 bytes", Bytes("GIF89a", 13), ioUnknown},
        {"pcx stream header", WithZero("PCX2", 13), ioPCX},
        {"older pcx stream header", WithZero("PCX", 5), ioPCX},
        {"bmp", Bytes("BM", 15), ioBMP},
        {"bmp needs more than 14 bytes", Bytes("BM", 14), ioUnknown},
        {"pcx by manufacturer byte", pcx, ioPCX},
        {"pcx version above 5", pcxNewerVersion, ioUnknown},
        // The manufacturer-byte test needs more than 128 bytes.
        {"100-byte stream starting with 0x0A", shortPcx, ioUnknown},
        {"tiff stream header", WithZero("TIFF", 13), ioTIFF},
        // 12 bytes or less skip the three 12-byte stream headers.
        {"tiff header of 12 bytes", WithZero("TIFF", 12), ioUnknown},
        {"avi",
         [] {
             std::vector<uint8_t> avi = Bytes("RIFF", 16);
             std::copy_n("AVI ", 4, avi.begin() + 8);
             return avi;
         }(),
         ioAVI},
        {"riff without avi", Bytes("RIFF", 16), ioUnknown},
        {"empty", {}, ioUnknown},
        {"noise", Bytes("xyz", 300), ioUnknown},
    };
    for (const TDetectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto stream = StreamOf(c.Content);
        EXPECT_EQ(FindStreamFormat(stream.get()), c.Expected);
        EXPECT_EQ(stream->GetPosition(), 0);
    }
}

TEST(FormatDetection, ReadsFromThePositionAndPutsItBack)
{
    std::vector<uint8_t> content = Bytes("prefix", 6);
    const std::vector<uint8_t> gif = Bytes("GIF87a", 20);
    content.insert(content.end(), gif.begin(), gif.end());
    auto stream = StreamOf(content);
    stream->SetPosition(6);
    EXPECT_EQ(FindStreamFormat(stream.get()), ioGIF);
    EXPECT_EQ(stream->GetPosition(), 6);
    // A header test that finds fewer bytes left than it reads does not match.
    stream->SetPosition(static_cast<int64_t>(content.size()) - 3);
    EXPECT_EQ(FindStreamFormat(stream.get()), ioUnknown);
    EXPECT_EQ(stream->GetPosition(), static_cast<int64_t>(content.size()) - 3);
}

TEST(FormatDetection, PluginTestsRunAfterTheBuiltInOnes)
{
    TPluginFormat plugin;
    auto stream = StreamOf(TinyPicture("QP", 2, 2, 7));
    EXPECT_EQ(FindStreamFormat(stream.get()), kPluginCode);
    EXPECT_EQ(stream->GetPosition(), 0);
    // Built-in headers come first even when the plug-in would also answer.
    auto bmp = StreamOf(TinyPicture("BM", 2, 2, 7));
    EXPECT_EQ(FindStreamFormat(bmp.get()), ioBMP);
}

// A plug-in whose content test reads and then fails by raising.
bool ThrowingTry(TStream* Stream, TIOFileTypeCode)
{
    uint8_t bytes[5];
    Stream->Read(bytes, 5);
    throw EReadError("Stream read error");
}

TEST(FormatDetection, ATestThatRaisesEndsWithNothingFoundAndThePositionRestored)
{
    auto entry = std::make_unique<TCVFileFormatInfo>();
    entry->FileType = kPluginCode + 1;
    entry->Extension = "THR";
    entry->TryFunction = &ThrowingTry;
    CVFileFormatAdd(std::move(entry));
    TPluginFormat plugin; // registered after the raising one: never asked
    auto stream = StreamOf(TinyPicture("QP", 2, 2, 7));
    stream->SetPosition(1);
    EXPECT_EQ(FindStreamFormat(stream.get()), ioUnknown);
    EXPECT_EQ(stream->GetPosition(), 1);
    CVFileFormatRemove(kPluginCode + 1);
}

TEST(FormatDetection, FileFormCorrectsByExtension)
{
    TTempFolder folder;
    TPluginFormat plugin;
    const std::vector<uint8_t> jpegHeader = WithZero("JFIF", 40);
    const std::vector<uint8_t> tiffHeader = WithZero("TIFF", 40);
    struct TFileCase
    {
        const char* Name;
        std::vector<uint8_t> Content;
        bool Verify;
        TIOFileTypeCode Expected;
    };
    const TFileCase cases[] = {
        {"photo.bmp", jpegHeader, true, ioUnknown}, // the content disagrees with the extension
        {"photo.bmp", jpegHeader, false, ioJPEG},
        {"photo.jpg", jpegHeader, true, ioJPEG},
        {"photo.xyz", jpegHeader, true, ioUnknown}, // no entry for the extension
        {"photo.xyz", jpegHeader, false, ioJPEG},
        {"camera.cr2", tiffHeader, false, ioRAW}, // a TIFF container named as camera RAW
        {"camera.cr2", tiffHeader, true, ioRAW},
        {"scan.tif", tiffHeader, true, ioTIFF},
        {"other.qpl", jpegHeader, true, kPluginCode}, // a plug-in's extension wins over the content
        {"noise.bmp", Bytes("xyz", 40), true, ioUnknown},
    };
    for (const TFileCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.Verify ? " verified" : ""));
        EXPECT_EQ(FindFileFormat(folder.Write(c.Name, c.Content), c.Verify), c.Expected);
    }
    EXPECT_EQ(FindFileFormat("", false), ioUnknown);
    EXPECT_EQ(FindFileFormat(folder.File("missing.jpg"), false), ioUnknown);
}

} // namespace
} // namespace qm::test

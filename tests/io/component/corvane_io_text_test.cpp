// Pictures written as text by the I/O component: the saved bytes as a constant array, hexadecimal entries or
// Base64 lines, the picture drawn in characters, and what is left when the save fails.
#include "io/io_test_support.h"

#include "core/base/base64.h"
#include "core/base/progress.h"
#include "core/grey_weights_test_util.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace qm::test {
namespace {

using TBytes = std::vector<uint8_t>;

// A plug-in format whose writer writes the bytes the test chose, or fails.
constexpr TIOFileTypeCode kBytesCode = ioPluginBase + 7;
TBytes gSavedBytes;
bool gSaveFails = false;
int gSaves = 0;

void WriteChosenBytes(TStream* Stream, TCVBitmap*, TIOParamsVals&, TProgressRec& Progress)
{
    ++gSaves;
    if (!gSavedBytes.empty())
        Stream->WriteBuffer(gSavedBytes.data(), static_cast<int32_t>(gSavedBytes.size()));
    if (gSaveFails)
        SetAborted(Progress);
}

class TextOutput : public testing::Test
{
protected:
    TextOutput()
    {
        auto entry = std::make_unique<TCVFileFormatInfo>();
        entry->FileType = kBytesCode;
        entry->FullName = "Chosen bytes";
        entry->Extension = "QCB";
        entry->InternalFormat = false;
        entry->WriteFunction = &WriteChosenBytes;
        CVFileFormatAdd(std::move(entry));
        gSavedBytes.clear();
        gSaveFails = false;
        gSaves = 0;
        EXPECT_TRUE(IO->GetCVBitmap()->Allocate(2, 2, cv24RGB));
    }
    ~TextOutput() override { CVFileFormatRemove(kBytesCode); }

    std::string Written(const std::string& File) const
    {
        const TBytes bytes = ReadFileBytes(File);
        return {bytes.begin(), bytes.end()};
    }

    TTempFolder Folder;
    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);
};

TBytes Counting(int32_t Count)
{
    TBytes bytes(static_cast<size_t>(Count));
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

std::string Lines(const std::vector<std::string>& Lines)
{
    std::string text;
    for (const std::string& line : Lines)
        text += line + "\r\n";
    return text;
}

std::string Entries(const std::string& Prefix, uint8_t First, uint8_t Last)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int v = First; v <= Last; ++v)
        text += Prefix + digits[v >> 4] + digits[v & 15] + ",";
    return text;
}

// The layouts over the saved bytes; ID stands for the identifier, the file name with its first dot made "_".
struct TLayoutCase
{
    const char* Name;
    TCVTextFormat Format;
    const char* File;
    TBytes Saved;
    std::vector<std::string> Lines;
};

const TLayoutCase kLayouts[] = {
    {"constant array of three bytes",
     cvtfPascal,
     "logo.txt",
     {0x0A, 0xFF, 0x00},
     {"const", "  ID_Size = 3;", "  ID : array [0..ID_Size-1] of byte = (", "    $0A,$FF,$00);"}},
    {"constant array of one byte",
     cvtfPascal,
     "one.txt",
     {0x7F},
     {"const", "  ID_Size = 1;", "  ID : array [0..ID_Size-1] of byte = (", "    $7F);"}},
    // 18 entries make 72 characters, past the 70 a line may hold.
    {"constant array over two lines, only the first dot replaced",
     cvtfPascal,
     "logo.v2.txt",
     Counting(19),
     {"const", "  ID_Size = 19;", "  ID : array [0..ID_Size-1] of byte = (", "    " + Entries("$", 0, 17),
      "    $12);"}},
    // 15 entries make 75 characters.
    {"hexadecimal bytes over two lines",
     cvtfHEX,
     "hex.txt",
     Counting(25),
     {"\\\\ Size=25", Entries("0x", 0, 14), Entries("0x", 15, 23) + "0x18"}},
    {"hexadecimal byte alone", cvtfHEX, "hex1.txt", {0xAB}, {"\\\\ Size=1", "0xAB"}},
};

TEST_F(TextOutput, TheLayoutsListTheSavedBytes)
{
    // Names relative to the folder, so the first dot is the file name's whatever the temporary folder is called.
    const qm::test::TWorkingFolder working(Folder.File(""));
    for (const TLayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.Name);
        gSavedBytes = c.Saved;
        const std::string file = c.File;
        std::string identifier = file;
        identifier[identifier.find('.')] = '_';
        std::vector<std::string> lines = c.Lines;
        for (std::string& line : lines)
            for (size_t at = line.find("ID"); at != std::string::npos; at = line.find("ID", at + identifier.size()))
                line.replace(at, 2, identifier);
        IO->SaveToText(file, kBytesCode, c.Format);
        EXPECT_FALSE(IO->GetAborting());
        EXPECT_EQ(Written(file), Lines(lines));
        EXPECT_EQ(IO->Params().FileName, file);
    }
}

// Base64 lines of 76 characters that turn back into the saved bytes, read by the library's decoder and, when it
// is installed, by base64 (the lines end with CR LF, which the tool does not take).
TEST_F(TextOutput, Base64LinesDecodeToTheSavedBytes)
{
    gSavedBytes = Counting(200);
    const std::string file = Folder.File("b64.txt");
    IO->SaveToText(file, kBytesCode, cvtfBase64);
    EXPECT_FALSE(IO->GetAborting());
    const std::string text = Written(file);
    EXPECT_EQ(text.find('\r'), 76U);
    EXPECT_TRUE(text.ends_with("=\r\n")) << "200 bytes end with a group of two";
    TBytes decoded;
    EXPECT_TRUE(DecodeBase64(text, decoded));
    EXPECT_EQ(decoded, gSavedBytes);
    if (ToolInstalled("base64")) {
        EXPECT_EQ(CommandOutput("tr -d '\\r' < '" + file + "' | base64 -d", "coreutils"), gSavedBytes);
    }
}

// One character a pixel from dark to light by the library grey, a line a row from the top; white takes the
// ramp's last character, the space.
TEST_F(TextOutput, AsciiArtDrawsEachPixelByItsGrey)
{
    const std::vector<std::pair<TRGB, char>> pixels = {
        {TRGB{0, 0, 0}, 'W'},       {TRGB{28, 28, 28}, 'W'},    {TRGB{29, 29, 29}, '@'},    {TRGB{0, 255, 0}, '.'},
        {TRGB{226, 226, 226}, ','}, {TRGB{227, 227, 227}, ' '}, {TRGB{255, 255, 255}, ' '}, {TRGB{100, 100, 100}, '*'},
    };
    TCVBitmap& picture = *IO->GetCVBitmap();
    ASSERT_TRUE(picture.Allocate(static_cast<int32_t>(pixels.size()), 2, cv24RGB));
    std::string top;
    std::string bottom;
    for (size_t x = 0; x < pixels.size(); ++x) {
        picture.SetPixels_cv24RGB(static_cast<int32_t>(x), 0, pixels[x].first);
        picture.SetPixels_cv24RGB(static_cast<int32_t>(x), 1, TRGB{255, 255, 255});
        top += pixels[x].second;
        bottom += ' ';
    }
    const std::string file = Folder.File("art.txt");
    IO->SaveToText(file, kBytesCode, cvtfASCIIArt);
    EXPECT_EQ(Written(file), Lines({top, bottom}));
    EXPECT_EQ(gSaves, 0) << "ASCII art draws the picture, it saves nothing";
    EXPECT_EQ(IO->Params().FileName, file);
}

// Under weights a program set outside the usual range, a grey past white takes the ramp's last character and one
// below black its first; the greys between keep their places.
TEST_F(TextOutput, AsciiArtHoldsGreysOutsideTheLevelsToTheRampsEnds)
{
    struct TWeightsCase
    {
        std::array<int32_t, 3> Weights; // red, green, blue
        TRGB Pixels[2];
        const char* Shown;
    };
    const TWeightsCase cases[] = {
        // Greys 300 and 150.
        {{100, 100, 100}, {TRGB{100, 100, 100}, TRGB{50, 50, 50}}, " :"},
        // Greys -200 and 200.
        {{-100, 100, 0}, {TRGB{0, 0, 200}, TRGB{0, 200, 0}}, "W,"},
    };
    for (const TWeightsCase& c : cases) {
        SCOPED_TRACE(c.Shown);
        const TGreyWeightsSet weights(c.Weights);
        TCVBitmap& picture = *IO->GetCVBitmap();
        ASSERT_TRUE(picture.Allocate(2, 1, cv24RGB));
        for (int32_t x = 0; x < 2; ++x)
            picture.SetPixels_cv24RGB(x, 0, c.Pixels[x]);
        const std::string file = Folder.File("weights.txt");
        IO->SaveToText(file, kBytesCode, cvtfASCIIArt);
        EXPECT_EQ(Written(file), Lines({c.Shown}));
    }
}

TEST_F(TextOutput, AsciiArtOfAGreyPictureLeavesAnEmptyFile)
{
    const std::string file = Folder.Write("grey.txt", {'o', 'l', 'd'});
    ASSERT_TRUE(IO->GetCVBitmap()->Allocate(3, 3, cv8g));
    IO->SaveToText(file, kBytesCode, cvtfASCIIArt);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Written(file), "");
    EXPECT_EQ(IO->Params().FileName, "");
    EXPECT_EQ(IO->GetCVBitmap()->GetPixelFormat(), cv8g);
}

// A save that fails writes no text: an existing file keeps its bytes, no new file appears, FileName stays and
// Aborting stays set.
TEST_F(TextOutput, AFailedSaveWritesNoText)
{
    const std::pair<const char*, TIOFileTypeCode> failures[] = {{"an unknown format", TIOFileTypeCode{9999}},
                                                                {"a writer that fails", kBytesCode}};
    for (const auto& [why, code] : failures)
        for (const TCVTextFormat layout : {cvtfPascal, cvtfHEX, cvtfBase64}) {
            SCOPED_TRACE(std::string(why) + ", layout " + std::to_string(static_cast<int>(layout)));
            gSavedBytes = {1, 2, 3};
            gSaveFails = true;
            IO->Params().FileName = "earlier.bmp";
            const std::string existing = Folder.Write("existing.txt", {'o', 'l', 'd'});
            IO->SaveToText(existing, code, layout);
            EXPECT_TRUE(IO->GetAborting());
            EXPECT_EQ(Written(existing), "old");
            const std::string fresh = Folder.File("fresh.txt");
            IO->SaveToText(fresh, code, layout);
            EXPECT_TRUE(IO->GetAborting());
            EXPECT_FALSE(std::filesystem::exists(fresh));
            EXPECT_EQ(IO->Params().FileName, "earlier.bmp");
        }
}

// A layout that is none of the four is refused: nothing is saved or written, and an existing file keeps its bytes.
TEST_F(TextOutput, ALayoutOutsideTheFourIsRefused)
{
    gSavedBytes = {1, 2, 3};
    const std::string existing = Folder.Write("existing.txt", {'o', 'l', 'd'});
    const std::string fresh = Folder.File("fresh.txt");
    for (const int layout : {4, 255}) {
        SCOPED_TRACE(layout);
        IO->SaveToText(existing, kBytesCode, static_cast<TCVTextFormat>(layout));
        EXPECT_TRUE(IO->GetAborting());
        EXPECT_EQ(Written(existing), "old");
        IO->SaveToText(fresh, kBytesCode, static_cast<TCVTextFormat>(layout));
        EXPECT_TRUE(IO->GetAborting());
        EXPECT_FALSE(std::filesystem::exists(fresh));
    }
    EXPECT_EQ(gSaves, 0);
}

TEST_F(TextOutput, AFileThatCannotBeCreatedRaisesBeforeThePictureIsSaved)
{
    gSavedBytes = {1};
    EXPECT_THROW(IO->SaveToText(Folder.File("no-such-folder/out.txt"), kBytesCode, cvtfHEX), EFCreateError);
    EXPECT_EQ(gSaves, 0);
}

// The text needs the saved bytes at once: the save stays on the caller's thread even in AsyncMode with a view.
TEST_F(TextOutput, TheSaveRunsOnTheCallersThreadInAsyncMode)
{
    auto view = MakeComponent<TIOViewDouble>(nullptr);
    IO->SetAttachedCorvane(view.get());
    IO->SetAsyncMode(true);
    gSavedBytes = {0x42};
    const std::string file = Folder.File("async.txt");
    IO->SaveToText(file, kBytesCode, cvtfHEX);
    EXPECT_EQ(IO->GetThreadsCount(), 0);
    EXPECT_EQ(Written(file), Lines({"\\\\ Size=1", "0x42"}));
    IO->SetAttachedCorvane(nullptr);
}

} // namespace
} // namespace qm::test

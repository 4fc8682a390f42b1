// Every rewrite of a TIFF file's pages carries the data it does not understand: a Canon-style maker note whose
// offsets count from the file's header, a Kodak directory behind a plain LONG pointer and an old-style JPEG page
// whose picture is its interchange block. After a rewrite exiftool and tiffinfo report nothing the file did not
// have and read the maker's and Kodak's fields back; where the rewrite cannot tell how to move them it is refused
// and the file is left as it was.
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff_handler.h"
#include "io/component/corvane_io.h"
#include "io/files/page_files.h"
#include "io/page_test_support.h"
#include "platform/base/component.h"
#include "platform/base/streams.h"
#include "support/tiff_metadata_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// What the fixtures' maker note and Kodak directory hold, as exiftool reads them.
const std::string kPrivateFields =
    "Quill Canon JPEG\nFirmware Version 1.0.4\nQuill Owner\n0001234567\n7\nQuill Kodak data\n";

std::string PrivateFields(const std::string& Path)
{
    return ToolText("exiftool -s3 -u -Canon:CanonImageType -Canon:CanonFirmwareVersion -Canon:OwnerName "
                    "-Canon:SerialNumber -KodakIFD:all " +
                        Quoted(Path),
                    "Debian package libimage-exiftool-perl");
}

// The lines the tools report, less exiftool's count of them (which falls as pages go), with the number of the
// directory a line names left out: a page that moves in the chain keeps what was said of it. exiftool holds the
// first directory of a file to rules of its own, which an old-style JPEG page breaks wherever it is: a rewrite
// that moves that page to the front (JpegPageFirst) is not blamed for them.
std::set<std::string> WarningLines(const std::string& Path, bool JpegPageFirst)
{
    static const std::regex kDirectoryNumber("IFD[0-9]+");
    static const std::regex kFirstDirectoryRules(
        "IFD0 tag 0x020[12] .* is not allowed in TIFF|Invalid value for IFD0 tag 0x0106 PhotometricInterpretation");
    std::istringstream text(TiffToolWarnings(Path));
    std::set<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        if (line.find(" Warning (") != std::string::npos || line.find(" Warnings (") != std::string::npos ||
            (JpegPageFirst && std::regex_search(line, kFirstDirectoryRules)))
            continue;
        lines.insert(std::regex_replace(line, kDirectoryNumber, "IFD#"));
    }
    return lines;
}

// The interchange block of the first page holding one, as the tag editor reads it from the file.
TBytes InterchangeBlock(const std::string& Path, const TPagesFolder& Folder)
{
    TCVTIFFHandler tiff;
    EXPECT_TRUE(tiff.ReadFile(Path));
    for (int32_t page = 0; page < tiff.GetPagesCount(); ++page) {
        const int32_t tag = tiff.FindTag(page, 513);
        if (tag >= 0) {
            const std::string block = Folder.File("interchange.jpg");
            EXPECT_TRUE(tiff.SaveTagToFile(page, tag, block));
            return ReadFileBytes(block);
        }
    }
    return {};
}

// What a rewrite of the fixture's copy at Path made: the file to look at, or nothing when it was refused.
using TRun = std::function<std::optional<std::string>(const std::string&, const TPagesFolder&)>;

struct TRewrite
{
    const char* Name;
    TRun Run;
    // The result holds the Canon page (0), the old-style JPEG page (1).
    bool KeepsCanonPage;
    bool KeepsJpegPage;
    // Rewrites page 0 (which a note of unknown shape or a KDC pointer makes impossible).
    bool MovesCanonPage;
    // New pages are written little-endian: a big-endian file is refused.
    bool LittleEndianOnly = false;
    bool PutsJpegPageFirst = false;
};

// A file a rewrite made beside the source: nothing when it was refused (no file, or an empty one a stream was
// opened for).
std::optional<std::string> Written(const std::string& Path)
{
    return std::filesystem::exists(Path) && std::filesystem::file_size(Path) > 0 ? std::optional<std::string>(Path)
                                                                                 : std::nullopt;
}

class PrivateDataRewrites : public testing::Test
{
protected:
    void SetUp() override { IO->SetAttachedCVBitmap(Picture.get()); }

    std::vector<TRewrite> Rewrites();

    std::unique_ptr<TCVBitmap> Picture = BandedPicture(9, 7);
    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);
};

// A row for each public call that rewrites pages of an existing file.
std::vector<TRewrite> PrivateDataRewrites::Rewrites()
{
    const auto inPlace = [](std::function<bool(const std::string&)> Edit) {
        return [Edit](const std::string& Path, const TPagesFolder&) {
            return Edit(Path) ? std::optional<std::string>(Path) : std::nullopt;
        };
    };
    return {
        {"tag editor", inPlace([](const std::string& Path) {
             TCVTIFFHandler tiff;
             EXPECT_TRUE(tiff.ReadFile(Path));
             tiff.SetValue(0, 305, ttAscii, std::string("quill"));
             tiff.SetValue(1, 305, ttAscii, std::string("quill"));
             return tiff.WriteFile(Path);
         }),
         true, true, true},
        {"page 1 deleted", inPlace([](const std::string& Path) { return DeleteTIFFIm(Path, 1) == 1; }), true, false,
         true},
        {"page 0 deleted", inPlace([](const std::string& Path) { return DeleteTIFFIm(Path, 0) == 1; }), false, true,
         false, false, true},
        {"pages deleted as a group", inPlace([](const std::string& Path) {
             const std::array<int32_t, 1> second{1};
             return DeleteTIFFImGroup(Path, second) == 1;
         }),
         true, false, true},
        {"page 1 replaced", inPlace([this](const std::string& Path) {
             IO->Params().SetImageIndex(1);
             return IO->ReplaceFileTIFF(Path) == 2;
         }),
         true, false, true, true},
        {"page 1 replaced in a stream", inPlace([this](const std::string& Path) {
             IO->Params().SetImageIndex(1);
             TFileStream file(Path, fmOpenReadWrite);
             return IO->ReplaceStreamTIFF(&file) == 2;
         }),
         true, false, true, true},
        {"page 0 replaced", inPlace([this](const std::string& Path) {
             IO->Params().SetImageIndex(0);
             return IO->ReplaceFileTIFF(Path) == 2;
         }),
         false, true, false, true},
        {"page inserted before them", inPlace([this](const std::string& Path) {
             IO->Params().SetImageIndex(0);
             return IO->InsertToFileTIFF(Path) == 3;
         }),
         true, true, false, true},
        {"the file merged with itself",
         [](const std::string& Path, const TPagesFolder& Folder) {
             const std::string merged = Folder.File("merged.tif");
             InsertTIFFImageFile(Path, Path, merged, 1);
             return Written(merged);
         },
         true, true, true},
        {"the file merged with itself through streams",
         [](const std::string& Path, const TPagesFolder& Folder) {
             const std::string merged = Folder.File("merged.tif");
             {
                 TFileStream source(Path, fmOpenRead);
                 TFileStream inserted(Path, fmOpenRead);
                 TFileStream out(merged, fmCreate);
                 InsertTIFFImageStream(&source, &inserted, &out, 1);
             }
             return Written(merged);
         },
         true, true, true},
        {"page 0 extracted through streams",
         [](const std::string& Path, const TPagesFolder& Folder) {
             const std::string page = Folder.File("page.tif");
             {
                 TFileStream source(Path, fmOpenRead);
                 TFileStream out(page, fmCreate);
                 ExtractTIFFImageStream(&source, &out, 0);
             }
             return Written(page);
         },
         true, false, true},
        {"page 0 extracted",
         [](const std::string& Path, const TPagesFolder& Folder) {
             const std::string page = Folder.File("page.tif");
             ExtractTIFFImageFile(Path, page, 0);
             return Written(page);
         },
         true, false, true},
        {"page 1 extracted",
         [](const std::string& Path, const TPagesFolder& Folder) {
             const std::string page = Folder.File("page.tif");
             ExtractTIFFImageFile(Path, page, 1);
             return Written(page);
         },
         false, true, false, false, true},
    };
}

// The fixture's copy in a scratch folder rewritten, its result checked against what the tools read in the
// fixture (Before).
void ExpectCarried(const std::string& Fixture, const std::set<std::string>& Before, const TRewrite& Rewrite)
{
    SCOPED_TRACE(Fixture + ": " + Rewrite.Name);
    TPagesFolder folder;
    const std::string path = folder.Copy(Fixture);
    const std::optional<std::string> result = Rewrite.Run(path, folder);
    if (Rewrite.LittleEndianOnly && Fixture.find("-mm") != std::string::npos) {
        EXPECT_FALSE(result);
        EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(PagesFixture(Fixture)));
        return;
    }
    ASSERT_TRUE(result);
    for (const std::string& line : WarningLines(*result, Rewrite.PutsJpegPageFirst))
        EXPECT_TRUE(Before.count(line)) << "new: " << line;
    if (Rewrite.KeepsCanonPage) {
        EXPECT_EQ(PrivateFields(*result), kPrivateFields);
    }
    if (Rewrite.KeepsJpegPage) {
        TPagesFolder fixtureFolder;
        EXPECT_EQ(InterchangeBlock(*result, folder), InterchangeBlock(PagesFixture(Fixture), fixtureFolder));
    }
}

TEST_F(PrivateDataRewrites, EveryRewriteOfALittleEndianFileCarriesWhatItDoesNotUnderstand)
{
    const std::set<std::string> before = WarningLines(PagesFixture("private-pages-ii.tif"), false);
    for (const TRewrite& rewrite : Rewrites())
        ExpectCarried("private-pages-ii.tif", before, rewrite);
}

TEST_F(PrivateDataRewrites, EveryRewriteOfABigEndianFileCarriesWhatItDoesNotUnderstand)
{
    const std::set<std::string> before = WarningLines(PagesFixture("private-pages-mm.tif"), false);
    for (const TRewrite& rewrite : Rewrites())
        ExpectCarried("private-pages-mm.tif", before, rewrite);
}

// Two bytes of the fixtures changed: the maker note's first value offset pointed outside the note, so that it is
// of no shape a rewrite can tell, or the Kodak pointer's tag made KDC_IFD's, a pointer no rewrite follows. Every
// rewrite that moves the page is refused, the file left as it was; the others go on.
TEST_F(PrivateDataRewrites, RewritesOfAPageTheyCannotCarryAreRefused)
{
    for (const char* fixture : {"private-pages-ii.tif", "private-pages-mm.tif"}) {
        const bool little = std::string(fixture).find("-ii") != std::string::npos;
        for (const bool kdc : {false, true}) {
            TBytes bytes = ReadFileBytes(PagesFixture(fixture));
            const auto putTag = [&](size_t At, uint16_t Tag) {
                bytes[At] = static_cast<uint8_t>(little ? Tag : Tag >> 8);
                bytes[At + 1] = static_cast<uint8_t>(little ? Tag >> 8 : Tag);
            };
            // KodakIFD's entry, or the note's first entry (CanonImageType, tag 6 of type ASCII).
            const TBytes entry = kdc ? (little ? TBytes{0x90, 0x82, 4, 0} : TBytes{0x82, 0x90, 0, 4})
                                     : (little ? TBytes{6, 0, 2, 0} : TBytes{0, 6, 0, 2});
            const auto at = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
            ASSERT_NE(at, bytes.end());
            const auto where = static_cast<size_t>(at - bytes.begin());
            if (kdc)
                putTag(where, 0xfe00);
            else
                putTag(where + 8 + (little ? 0 : 2), 16);
            for (const TRewrite& rewrite : Rewrites()) {
                SCOPED_TRACE(std::string(fixture) + (kdc ? " KDC pointer: " : " note of unknown shape: ") +
                             rewrite.Name);
                TPagesFolder folder;
                const std::string path = folder.Write("file.tif", bytes);
                const std::optional<std::string> result = rewrite.Run(path, folder);
                const bool refused = rewrite.MovesCanonPage || (rewrite.LittleEndianOnly && !little);
                EXPECT_EQ(result.has_value(), !refused);
                if (refused) {
                    EXPECT_EQ(ReadFileBytes(path), bytes);
                }
            }
        }
    }
}

} // namespace
} // namespace qm::test

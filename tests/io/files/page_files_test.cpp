// The I/O unit's page functions over files made by independent tools, with the results read back by those tools:
// counting, deleting, extracting and merging pages, icon files from pictures, and animated GIFs cut to their
// changes.
#include "io/files/page_files.h"

#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "io/component/corvane_io.h"
#include "io/page_test_support.h"
#include "platform/base/component.h"
#include "platform/base/exceptions.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// Every counter over every fixture: each finds its own format's pages and nothing in the others.
TEST(PageCounters, CountTheirOwnFormatAndNothingElse)
{
    struct TCounter
    {
        const char* Name;
        std::function<int32_t(const std::string&)> Count;
        const char* Own;
        int32_t Pages;
    };
    const TCounter counters[] = {
        {"EnumGIFIm", &EnumGIFIm, "anim.gif", 3},
        {"EnumTIFFIm", &EnumTIFFIm, "three.tif", 3},
        {"EnumDCXIm", &EnumDCXIm, "out.dcx", 2},
        {"EnumICOIm", &EnumICOIm, "multi.ico", 3},
    };
    for (const TCounter& counter : counters)
        for (const char* file : {"anim.gif", "three.tif", "out.dcx", "multi.ico"})
            EXPECT_EQ(counter.Count(PagesFixture(file)), std::string(file) == counter.Own ? counter.Pages : 0)
                << counter.Name << " of " << file;

    TCVWideFileStream stream(PagesFixture("three.tif"), qm::kOpenReadDenyWrite);
    EXPECT_EQ(EnumTIFFStream(&stream), 3);
    EXPECT_EQ(EnumGIFIm(PagesFixture("changes.gif")), 4);
}

TEST(PageCounters, OnlyALoopingGIFIsAnimated)
{
    EXPECT_TRUE(CheckAniGIF(PagesFixture("anim.gif")));
    EXPECT_FALSE(CheckAniGIF(PagesFixture("screen120.gif")));
    EXPECT_FALSE(CheckAniGIF(PagesFixture("three.tif")));
}

// The GIF functions turn any failure into "no frames"; the others let the open error out.
TEST(PageCounters, AMissingFileCountsNothingForGIFButRaisesForTheOthers)
{
    TTempFolder folder;
    const std::string missing = folder.File("missing.gif");
    EXPECT_EQ(EnumGIFIm(missing), 0);
    EXPECT_FALSE(CheckAniGIF(missing));
    EXPECT_THROW(EnumTIFFIm(missing), EFOpenError);
    EXPECT_THROW(EnumDCXIm(missing), EFOpenError);
    EXPECT_THROW(EnumICOIm(missing), EFOpenError);
    EXPECT_THROW(DeleteTIFFIm(missing, 0), EFOpenError);
    EXPECT_THROW(DeleteDCXIm(missing, 0), EFOpenError);
    EXPECT_THROW(ExtractTIFFImageFile(missing, folder.File("out.tif"), 0), EFOpenError);
}

// Cuts of every fixture: the counters read only what the file holds and never find more pages than the whole
// file has, and a file cut inside its header counts nothing.
TEST(PageCounters, CutFilesCountNoMoreThanTheWholeFile)
{
    struct TCase
    {
        const char* File;
        std::function<int32_t(const std::string&)> Count;
        size_t Header;
    };
    const TCase cases[] = {
        {"anim.gif", &EnumGIFIm, 13},
        {"three.tif", &EnumTIFFIm, 8},
        {"out.dcx", &EnumDCXIm, 4},
        {"multi.ico", &EnumICOIm, 6},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        const TBytes whole = ReadFileBytes(PagesFixture(c.File));
        const int32_t pages = c.Count(PagesFixture(c.File));
        // Every cut through the header, then cuts spread over the rest of the file.
        for (size_t length = 0; length < whole.size(); length += length < c.Header + 16 ? 1 : 11) {
            const std::string cut = folder.Write(c.File, TBytes(whole.begin(), whole.begin() + length));
            const int32_t count = c.Count(cut);
            EXPECT_GE(count, 0) << c.File << " cut to " << length;
            EXPECT_LE(count, pages) << c.File << " cut to " << length;
            if (length < c.Header) {
                EXPECT_EQ(count, 0) << c.File << " cut to " << length;
            }
        }
    }
}

TEST(PageDeletion, TheToolsSeeThePagesLeft)
{
    TPagesFolder folder;
    const std::string gif = folder.Copy("anim.gif");
    EXPECT_EQ(DeleteGIFIm(gif, 0), 2);
    const TGifInfo info = GifsicleInfo(gif);
    EXPECT_EQ(info.Frames.size(), 2u);
    EXPECT_TRUE(info.LoopsForever);

    const std::string tif = folder.Copy("three.tif");
    EXPECT_EQ(DeleteTIFFIm(tif, 1), 2);
    EXPECT_EQ(TiffinfoSizes(tif), (std::vector<std::string>{"20x12", "12x14"}));

    // The indexes in any order; one past the last page is passed over.
    const std::string group = folder.Copy("three.tif", "group.tif");
    const std::array<int32_t, 3> indexes{2, 7, 0};
    EXPECT_EQ(DeleteTIFFImGroup(group, indexes), 1);
    EXPECT_EQ(TiffinfoSizes(group), (std::vector<std::string>{"16x10"}));
    EXPECT_EQ(TiffPagePixels(group, 0, folder), TiffPagePixels(PagesFixture("three.tif"), 1, folder));

    const std::string dcx = folder.Copy("out.dcx");
    EXPECT_TRUE(DeleteDCXIm(dcx, 0));
    EXPECT_EQ(MagickSizes(dcx), (std::vector<std::string>{"14x9"}));
}

// A TIFF keeps a page: deleting its only page, or every page at once, is refused with the file as it was.
TEST(PageDeletion, TheLastPageOfATIFFIsNotDeleted)
{
    TPagesFolder folder;
    const std::string three = folder.Copy("three.tif");
    const std::array<int32_t, 4> every{0, 1, 2, 5};
    const TBytes before = TTempFolder::Read(three);
    EXPECT_EQ(DeleteTIFFImGroup(three, every), 3);
    EXPECT_EQ(TTempFolder::Read(three), before);
    ASSERT_EQ(DeleteTIFFIm(three, 0), 2);
    ASSERT_EQ(DeleteTIFFIm(three, 0), 1);
    const TBytes one = TTempFolder::Read(three);
    EXPECT_EQ(DeleteTIFFIm(three, 0), 1);
    EXPECT_EQ(TTempFolder::Read(three), one);
    EXPECT_EQ(TiffinfoSizes(three).size(), 1u);
}

// A GIF, a DCX or a TIFF keeps its last page: deleting it is refused with the file as it was.
TEST(PageDeletion, TheLastPageOfAnyMultiPageFileIsNotDeleted)
{
    struct TCase
    {
        const char* File;
        std::function<void(const std::string&)> DeleteFirst;
        std::function<int32_t(const std::string&)> Count;
    };
    const TCase cases[] = {
        {"anim.gif", [](const std::string& Path) { DeleteGIFIm(Path, 0); }, &EnumGIFIm},
        {"out.dcx", [](const std::string& Path) { DeleteDCXIm(Path, 0); }, &EnumDCXIm},
        {"three.tif", [](const std::string& Path) { DeleteTIFFIm(Path, 0); }, &EnumTIFFIm},
    };
    for (const TCase& c : cases) {
        TPagesFolder folder;
        const std::string path = folder.Copy(c.File);
        for (int32_t i = 0; i < 4 && c.Count(path) > 1; ++i)
            c.DeleteFirst(path);
        ASSERT_EQ(c.Count(path), 1) << c.File;
        const TBytes one = TTempFolder::Read(path);
        c.DeleteFirst(path);
        EXPECT_EQ(TTempFolder::Read(path), one) << c.File;
    }
}

// A chain of pages that runs back on itself, a cut file, or a file of another format: the edit is refused and
// the file keeps every byte.
TEST(PageDeletion, DamagedFilesAreLeftAsTheyWere)
{
    TPagesFolder folder;
    const TBytes tiff = ReadFileBytes(PagesFixture("three.tif"));
    const std::string cyclic = SourceDir() + "/fuzz/corpus/tiff_pages/cyclic_chain";
    const std::vector<std::pair<std::string, TBytes>> files = {
        {"cyclic chain", ReadFileBytes(cyclic)},
        {"cut TIFF", TBytes(tiff.begin(), tiff.begin() + 1500)},
        {"a GIF", ReadFileBytes(PagesFixture("anim.gif"))},
    };
    for (const auto& [what, bytes] : files) {
        const std::string path = folder.Write("damaged.tif", bytes);
        EXPECT_EQ(DeleteTIFFIm(path, 0), 0) << what;
        EXPECT_EQ(ReadFileBytes(path), bytes) << what;
    }
    const TBytes dcx = ReadFileBytes(PagesFixture("anim.gif"));
    const std::string notDcx = folder.Write("not.dcx", dcx);
    EXPECT_FALSE(DeleteDCXIm(notDcx, 0));
    EXPECT_EQ(ReadFileBytes(notDcx), dcx);
    EXPECT_EQ(DeleteGIFIm(folder.Write("not.gif", tiff), 0), 0);
}

TEST(TiffPagesBetweenFiles, AnExtractedPageIsTheToolsOwnPage)
{
    TPagesFolder folder;
    const std::string three = PagesFixture("three.tif");
    const std::string page = folder.File("page.tif");
    ExtractTIFFImageFile(three, page, 2);
    EXPECT_EQ(TiffinfoSizes(page), (std::vector<std::string>{"12x14"}));
    EXPECT_EQ(TiffPagePixels(page, 0, folder), TiffPagePixels(three, 2, folder));

    TCVWideFileStream source(three, qm::kOpenReadDenyWrite);
    TMemoryStream extracted;
    ExtractTIFFImageStream(&source, &extracted, 2);
    EXPECT_EQ(TTempFolder::Read(page),
              TBytes(static_cast<const uint8_t*>(extracted.GetMemory()),
                     static_cast<const uint8_t*>(extracted.GetMemory()) + extracted.GetSize()));
}

TEST(TiffPagesBetweenFiles, InsertedPagesComeBeforeTheIndex)
{
    TPagesFolder folder;
    const std::string three = PagesFixture("three.tif");
    const std::string one = folder.File("one.tif");
    ExtractTIFFImageFile(three, one, 0);
    const std::string merged = folder.File("merged.tif");
    InsertTIFFImageFile(three, one, merged, 1);
    EXPECT_EQ(TiffinfoSizes(merged), (std::vector<std::string>{"20x12", "20x12", "16x10", "12x14"}));
    EXPECT_EQ(TiffPagePixels(merged, 1, folder), TiffPagePixels(three, 0, folder));
    EXPECT_EQ(TiffPagePixels(merged, 3, folder), TiffPagePixels(three, 2, folder));

    // Past the last page the pages go after it; the destination may be the source itself.
    const std::string self = folder.Copy("three.tif", "self.tif");
    InsertTIFFImageFile(self, one, self, 9);
    EXPECT_EQ(TiffinfoSizes(self), (std::vector<std::string>{"20x12", "16x10", "12x14", "20x12"}));
}

// A page that is not there, or a source that is no TIFF, writes nothing: an existing destination keeps its
// bytes, and a new one is not left behind empty.
TEST(TiffPagesBetweenFiles, AFailedCopyLeavesTheDestinationAlone)
{
    TPagesFolder folder;
    const std::string kept = folder.Copy("anim.gif", "kept.tif");
    const TBytes before = TTempFolder::Read(kept);
    ExtractTIFFImageFile(PagesFixture("three.tif"), kept, 3);
    EXPECT_EQ(TTempFolder::Read(kept), before);
    InsertTIFFImageFile(PagesFixture("anim.gif"), PagesFixture("three.tif"), kept, 0);
    EXPECT_EQ(TTempFolder::Read(kept), before);

    const std::string fresh = folder.File("fresh.tif");
    ExtractTIFFImageFile(PagesFixture("three.tif"), fresh, -1);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// Each view gives one image at its own size; its parameters decide the depth.
TEST(IconFiles, OneImagePerPictureAtTheDepthOfItsParameters)
{
    struct TPicture
    {
        int32_t Size;
        TCVPixelFormat Format;
        int32_t Bits;
        int32_t Samples;
    };
    const TPicture pictures[] = {{16, cv24RGB, 8, 3}, {32, cv24RGB, 4, 1}, {48, cv1g, 1, 1}};
    std::vector<TComponentPtr<TCorvaneView>> views;
    std::vector<TCorvaneView*> list;
    for (const TPicture& p : pictures) {
        auto view = MakeComponent<TCorvaneView>(nullptr);
        auto banded = BandedPicture(p.Size, p.Size);
        banded->SetPixelFormat(p.Format);
        view->GetCVBitmap()->Assign(banded.get());
        view->GetCorvaneIO()->Params().BitsPerSample = p.Bits;
        view->GetCorvaneIO()->Params().SamplesPerPixel = p.Samples;
        list.push_back(view.get());
        views.push_back(std::move(view));
    }
    TPagesFolder folder;
    const std::string icon = folder.Copy("anim.gif", "icons.ico");
    CVWriteICOImages(icon, list);
    EXPECT_EQ(IcotoolEntries(icon), (std::vector<std::string>{"16x16/24", "32x32/4", "48x48/1"}));
    EXPECT_EQ(MagickSizes(icon), (std::vector<std::string>{"16x16", "32x32", "48x48"}));
    EXPECT_EQ(EnumICOIm(icon), 3);
}

// Every screen of the two animations as ImageMagick shows it, frame after frame: the same transparency, and the
// same colours where a pixel is not transparent.
testing::AssertionResult AnimationsLookTheSame(const std::string& Ours, const std::string& Theirs)
{
    const std::string coalesce = " -coalesce rgba:- 2>/dev/null";
    const TBytes a = CommandOutput("convert " + Quoted(Ours) + coalesce, "imagemagick");
    const TBytes b = CommandOutput("convert " + Quoted(Theirs) + coalesce, "imagemagick");
    if (a.size() != b.size())
        return testing::AssertionFailure() << a.size() << " bytes of screens against " << b.size();
    for (size_t i = 0; i < a.size(); i += 4) {
        const bool sameAlpha = a[i + 3] == b[i + 3];
        const bool sameColour = a[i + 3] == 0 || (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]);
        if (!sameAlpha || !sameColour)
            return testing::AssertionFailure() << "pixel " << i / 4 << " of the screens differs";
    }
    return testing::AssertionSuccess();
}

// changes.gif: four whole 40 x 40 frames; frame 1 adds a rectangle at (10, 10)-(19, 29), frame 2 a run in column
// 0 only, frame 3 a rectangle at (30, 2)-(33, 4).
TEST(GifOptimisation, FramesAreCutToTheirChangesAndTheAnimationLooksTheSame)
{
    TPagesFolder folder;
    const std::string input = PagesFixture("changes.gif");
    const std::string output = folder.File("optimised.gif");
    EXPECT_TRUE(CVOptimizeGIF(input, output));
    const TGifInfo info = GifsicleInfo(output);
    EXPECT_EQ(info.Screen, "40x40");
    EXPECT_TRUE(info.LoopsForever);
    // A frame stays on screen under a changed rectangle and is cleared under a whole frame; the column-0 change
    // counts as no rectangle, so that frame is whole.
    const std::vector<TGifFrame> frames = {
        {"40x40 at 0,0", "asis"},
        {"10x20 at 10,10", "background"},
        {"40x40 at 0,0", "asis"},
        {"4x3 at 30,2", "asis"},
    };
    EXPECT_EQ(info.Frames, frames);
    EXPECT_TRUE(AnimationsLookTheSame(output, input));
}

// cleared.gif: frame 0 is cleared to the transparent background after it is shown, so the second screen is
// transparent where the first was opaque: drawn over frame 0 it could not be, so it is written whole and frame 0
// is cleared.
TEST(GifOptimisation, AFrameThatTurnsTransparentIsWrittenWhole)
{
    TPagesFolder folder;
    const std::string input = PagesFixture("cleared.gif");
    const std::string output = folder.File("optimised.gif");
    CVOptimizeGIF(input, output);
    const std::vector<TGifFrame> frames = {{"40x40 at 0,0", "background"}, {"40x40 at 0,0", "background"}};
    EXPECT_EQ(GifsicleInfo(output).Frames, frames);
    EXPECT_TRUE(AnimationsLookTheSame(output, input));
}

// red_white.gif: two frames of white and red only, whose table of two entries the reader reports as 1 bit per
// sample: the frames are written at that depth and keep their red.
TEST(GifOptimisation, AnAnimationOfTwoColoursKeepsThem)
{
    TPagesFolder folder;
    const std::string input = PagesFixture("red_white.gif");
    const std::string output = folder.File("optimised.gif");
    CVOptimizeGIF(input, output);
    const std::vector<TGifFrame> frames = {{"16x12 at 0,0", "asis"}, {"4x4 at 9,6", "asis"}};
    EXPECT_EQ(GifsicleInfo(output).Frames, frames);
    EXPECT_TRUE(AnimationsLookTheSame(output, input));
}

// The animation is built in memory and written once; its bytes are those of the earlier build, which wrote it a
// frame at a time through the file (see MAKE.txt).
TEST(GifOptimisation, TheOutputKeepsTheBytesOfTheFrameByFrameBuild)
{
    TPagesFolder folder;
    for (const std::string name : {"changes", "red_white"}) {
        const std::string output = folder.File(name + "_optimised.gif");
        CVOptimizeGIF(PagesFixture(name + ".gif"), output);
        EXPECT_EQ(ReadFileBytes(output), ReadFileBytes(PagesFixture(name + "_optimised.gif"))) << name;
    }
}

// An input that yields no frame (a text, a GIF cut after its first 30 bytes, also when optimised onto itself)
// writes nothing: the output keeps every byte and the call reports failure.
TEST(GifOptimisation, AnInputWithoutAFrameLeavesTheOutputAsItWas)
{
    TPagesFolder folder;
    const TBytes text = {'n', 'o', ' ', 'G', 'I', 'F', '\n'};
    const TBytes animation = ReadFileBytes(PagesFixture("anim.gif"));
    const TBytes cut(animation.begin(), animation.begin() + 30);
    const std::string textFile = folder.Write("text.gif", text);
    const std::string cutFile = folder.Write("cut.gif", cut);
    const std::string output = folder.Write("kept.gif", animation);
    EXPECT_FALSE(CVOptimizeGIF(textFile, output));
    EXPECT_EQ(ReadFileBytes(output), animation);
    EXPECT_FALSE(CVOptimizeGIF(cutFile, output));
    EXPECT_EQ(ReadFileBytes(output), animation);
    EXPECT_FALSE(CVOptimizeGIF(cutFile, cutFile));
    EXPECT_EQ(ReadFileBytes(cutFile), cut);
}

TEST(GifOptimisation, ASingleFrameIsWrittenAsItIs)
{
    TPagesFolder folder;
    const std::string output = folder.File("single.gif");
    CVOptimizeGIF(PagesFixture("screen120.gif"), output);
    const TGifInfo info = GifsicleInfo(output);
    ASSERT_EQ(info.Frames.size(), 1u);
    EXPECT_EQ(info.Frames[0].Area, "120x120 at 0,0");
    EXPECT_EQ(CommandOutput("convert " + Quoted(output) + " rgb:-", "imagemagick"),
              CommandOutput("convert " + Quoted(PagesFixture("screen120.gif")) + " rgb:-", "imagemagick"));
}

} // namespace
} // namespace qm::test

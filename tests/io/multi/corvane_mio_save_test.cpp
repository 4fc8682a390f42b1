// The thumbnail view's multi-image saves: every image in one file as the independent tools read it back, progress,
// abort and finish, and the old file kept whole by every save that does not succeed.
#include "mio_test_support.h"
#include "support/fixed_clock.h"
#include "support/stream_bytes.h"

#include "platform/ui/windows/modal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

// Three banded pictures of different sizes.
void AddBanded(TMioView& V)
{
    for (const auto& [width, height] : {std::pair{9, 6}, std::pair{12, 5}, std::pair{6, 8}}) {
        const int32_t at = V.View->GetImageCount();
        V.View->InsertImageEx(at);
        V.View->SetCVBitmapEx(at, BandedPicture(width, height).get());
    }
}

int32_t PostScriptPages(const std::string& Path, const TTempFolder& Folder)
{
    const std::string pattern = Folder.File("ps-page-%d.png");
    ToolText("gs -q -dNOPAUSE -dBATCH -dSAFER -r10 -sDEVICE=png16m -o " + Quoted(pattern) + " " + Quoted(Path),
             "ghostscript");
    int32_t pages = 0;
    while (std::filesystem::exists(Folder.File("ps-page-" + std::to_string(pages + 1) + ".png")))
        ++pages;
    return pages;
}

bool ToolsInstalled()
{
    for (const char* tool : {"gifsicle", "tiffinfo", "tifftopnm", "tiffcp", "identify", "icotool", "pdfinfo", "gs"})
        if (!ToolInstalled(tool))
            return false;
    return true;
}

TEST(CorvaneMIOSave, EveryImageReachesTheFileAsTheToolsReadIt)
{
    if (!ToolsInstalled())
        GTEST_SKIP() << "the tools of scripts/install-deps.sh are missing";
    TTempFolder folder;
    TMioView v;
    AddBanded(v);
    const std::vector<std::string> sizes{"9x6", "12x5", "6x8"};
    for (const char* name : {"all.gif", "all.tif", "all.dcx", "all.ico", "all.pdf", "all.ps"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name);
        v.ClearEvents();
        v.MIO->SaveToFile(path);
        EXPECT_FALSE(v.MIO->GetAborting());
        EXPECT_EQ(v.Progress, (std::vector<int32_t>{0, 33, 66, 100}));
        EXPECT_EQ(v.Finishes, 1);
        const std::string extension = std::filesystem::path(name).extension().string();
        if (extension == ".gif") {
            const TGifInfo info = GifsicleInfo(path);
            EXPECT_TRUE(info.LoopsForever);
            ASSERT_EQ(info.Frames.size(), 3U);
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(info.Frames[i].Area, sizes[i] + " at 0,0");
        } else if (extension == ".tif") {
            EXPECT_EQ(TiffinfoSizes(path), sizes);
            for (int32_t page = 0; page < 3; ++page)
                EXPECT_EQ(TiffPagePixels(path, page, folder), RgbBytes(*v.Picture(page))) << page;
        } else if (extension == ".dcx") {
            EXPECT_EQ(MagickSizes(path), sizes);
        } else if (extension == ".ico") {
            const std::vector<std::string> entries = IcotoolEntries(path);
            ASSERT_EQ(entries.size(), 3U);
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(entries[i].substr(0, entries[i].find('/')), sizes[i]);
        } else if (extension == ".pdf") {
            EXPECT_EQ(PdfPages(path), 3);
        } else {
            EXPECT_EQ(PostScriptPages(path, folder), 3);
        }
    }
}

// Encapsulated PostScript holds one page: one image is written as the picture's box, several are refused.
TEST(CorvaneMIOSave, AnEpsFileHoldsTheOneImageAsPlaced)
{
    TTempFolder folder;
    TMioView one;
    one.View->InsertImageEx(0);
    one.View->SetCVBitmapEx(0, BandedPicture(12, 5).get());
    const std::string path = folder.File("one.eps");
    one.MIO->SaveToFile(path);
    EXPECT_FALSE(one.MIO->GetAborting());
    const TBytes bytes = ReadFileBytes(path);
    const std::string eps(bytes.begin(), bytes.end());
    EXPECT_TRUE(eps.starts_with("%!PS-Adobe-3.0 EPSF-3.0\r\n"));
    // 12 x 5 fitted to A4's width: 595 x 247 points from the paper's top.
    EXPECT_NE(eps.find("\r\n%%BoundingBox: 0 595 595 842\r\n"), std::string::npos);

    TMioView three;
    AddBanded(three);
    three.MIO->SaveToFile(folder.File("three.eps"));
    EXPECT_TRUE(three.MIO->GetAborting());
    EXPECT_FALSE(std::filesystem::exists(folder.File("three.eps")));
}

// The parameters' icon size table has room for 16 entries; every picture past them is still written.
TEST(CorvaneMIOSave, TwentyPicturesMakeTwentyIcons)
{
    if (!ToolInstalled("icotool"))
        GTEST_SKIP() << "icoutils is missing";
    TTempFolder folder;
    TMioView v;
    v.AddImages(20, 4);
    const std::string path = folder.File("twenty.ico");
    v.MIO->SaveToFile(path);
    EXPECT_FALSE(v.MIO->GetAborting());
    const std::vector<std::string> entries = IcotoolEntries(path);
    ASSERT_EQ(entries.size(), 20U);
    EXPECT_EQ(entries[19].substr(0, entries[19].find('/')), "23x3");
}

// Every picture gets its entry: a view of 16, 256, 300 and 1000-pixel squares cannot be an icon (its directory
// holds 256 a side at most), so the save fails and the old file stays; the two that fit make an icon of two.
TEST(CorvaneMIOSave, AnIconSaveWithAPictureOver256ASideFailsWhole)
{
    if (!ToolInstalled("icotool"))
        GTEST_SKIP() << "icoutils is missing";
    TTempFolder folder;
    const TBytes old{'o', 'l', 'd'};
    const std::string path = folder.Write("squares.ico", old);
    TMioView v;
    for (const int32_t side : {16, 256, 300, 1000}) {
        const int32_t at = v.View->GetImageCount();
        v.View->InsertImageEx(at);
        v.View->SetCVBitmapEx(at, BandedPicture(side, side).get());
    }
    v.MIO->SaveToFile(path);
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    EXPECT_EQ(ReadFileBytes(path), old);
    TMemoryStream stream;
    v.MIO->SaveToStreamICO(&stream);
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(stream.GetSize(), 0);

    v.View->DeleteImage(3);
    v.View->DeleteImage(2);
    v.MIO->SaveToFile(path);
    EXPECT_FALSE(v.MIO->GetAborting());
    const std::vector<std::string> entries = IcotoolEntries(path);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[1].substr(0, entries[1].find('/')), "256x256");
}

// A save stopped from OnProgress, one with nothing to save, and one of an image that holds no picture (a page or
// frame no reader can draw) fail, finish once and leave the old file.
TEST(CorvaneMIOSave, ASaveThatDoesNotSucceedKeepsTheOldFile)
{
    TTempFolder folder;
    const TBytes old{'o', 'l', 'd'};
    for (const char* name : {"kept.gif", "kept.tif", "kept.dcx", "kept.ico", "kept.pdf", "kept.ps", "kept.eps"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.Write(name, old);
        TMioView stopped;
        AddBanded(stopped);
        stopped.AbortAfter = 1;
        stopped.MIO->SaveToFile(path);
        EXPECT_TRUE(stopped.MIO->GetAborting());
        EXPECT_EQ(stopped.Finishes, 1);
        EXPECT_EQ(ReadFileBytes(path), old);

        TMioView empty;
        empty.MIO->SaveToFile(path);
        EXPECT_TRUE(empty.MIO->GetAborting()) << "nothing saved is no success";
        EXPECT_EQ(empty.Finishes, 1);
        EXPECT_EQ(ReadFileBytes(path), old);

        for (const bool alone : {true, false}) {
            TMioView blank;
            if (!alone)
                AddBanded(blank);
            blank.View->InsertImageEx(blank.View->GetImageCount());
            ASSERT_TRUE(blank.Picture(blank.View->GetImageCount() - 1)->IsEmpty());
            blank.MIO->SaveToFile(path);
            EXPECT_TRUE(blank.MIO->GetAborting()) << "an image without a picture, alone " << alone;
            EXPECT_EQ(blank.Finishes, 1);
            EXPECT_EQ(ReadFileBytes(path), old);
        }
    }
    {
        // A name the component writes no format for, and a video file whose compressor the user does not choose:
        // nothing is written, and the save fails.
        TMioView v;
        AddBanded(v);
        qm::SetModalAnswer([](TObject&) { return mrCancel; });
        for (const char* name : {"none.bmp", "none.png", "none.jpg", "none", "none.avi"}) {
            v.MIO->SetAborting(false);
            v.MIO->SaveToFile(folder.File(name));
            EXPECT_TRUE(v.MIO->GetAborting()) << name;
            EXPECT_FALSE(std::filesystem::exists(folder.File(name))) << name;
        }
        qm::SetModalAnswer({});
        EXPECT_EQ(v.Finishes, 0);
        EXPECT_TRUE(v.Progress.empty());
        v.MIO->SaveToFile(" ");
        EXPECT_TRUE(v.MIO->GetAborting());
        EXPECT_EQ(v.Finishes, 0);
    }
}

// What a stream save writes loads back with the same pictures, and a stream save with nothing to save fails.
TEST(CorvaneMIOSave, StreamSavesLoadBack)
{
    TMioView v;
    AddBanded(v);
    using TSaver = void (TCorvaneMIO::*)(TStream*);
    for (const TSaver saver : {&TCorvaneMIO::SaveToStreamGIF, &TCorvaneMIO::SaveToStreamTIFF,
                               &TCorvaneMIO::SaveToStreamDCX, &TCorvaneMIO::SaveToStreamICO}) {
        SCOPED_TRACE(saver == &TCorvaneMIO::SaveToStreamGIF    ? "gif"
                     : saver == &TCorvaneMIO::SaveToStreamTIFF ? "tiff"
                     : saver == &TCorvaneMIO::SaveToStreamDCX  ? "dcx"
                                                               : "ico");
        TMemoryStream stream;
        (v.MIO->*saver)(&stream);
        ASSERT_FALSE(v.MIO->GetAborting());
        stream.SetPosition(0);
        TMioView back;
        back.MIO->LoadFromStream(&stream);
        ASSERT_EQ(back.View->GetImageCount(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            // GIF frames come back composed on the screen of all of them, each drawn at the top left.
            const auto picture = v.Picture(i);
            const auto loaded = back.Picture(i);
            TCVBitmap drawn(picture->GetWidth(), picture->GetHeight(), cv24RGB);
            loaded->CopyRectTo(drawn, 0, 0, 0, 0, picture->GetWidth(), picture->GetHeight());
            EXPECT_EQ(RgbBytes(drawn), RgbBytes(*picture)) << i;
        }
    }
    auto alone = MakeComponent<TCorvaneMIO>(nullptr);
    int finishes = 0;
    alone->OnFinishWork = [&finishes](TObject*) { ++finishes; };
    TMemoryStream stream;
    alone->SaveToStreamPDF(&stream);
    EXPECT_TRUE(alone->GetAborting());
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(stream.GetSize(), 0);
}

// Parameters taken out of the list by hand leave the images without any: each image, and the document around
// them, is then written as with default parameters.
TEST(CorvaneMIOSave, ImagesWithoutParametersAreWrittenWithDefaults)
{
    const TFixedClock clock; // the documents carry the time they were made
    TMioView bare;
    AddBanded(bare);
    while (bare.MIO->GetParamsCount() > 0)
        bare.MIO->RemoveIOParam(0);
    TMioView defaults;
    AddBanded(defaults);
    using TSaver = void (TCorvaneMIO::*)(TStream*);
    const std::pair<const char*, TSaver> savers[] = {
        {"gif", &TCorvaneMIO::SaveToStreamGIF}, {"tiff", &TCorvaneMIO::SaveToStreamTIFF},
        {"dcx", &TCorvaneMIO::SaveToStreamDCX}, {"ico", &TCorvaneMIO::SaveToStreamICO},
        {"ps", &TCorvaneMIO::SaveToStreamPS},   {"pdf", &TCorvaneMIO::SaveToStreamPDF},
    };
    for (const auto& [name, saver] : savers) {
        SCOPED_TRACE(name);
        TMemoryStream written, expected;
        (bare.MIO->*saver)(&written);
        EXPECT_FALSE(bare.MIO->GetAborting());
        (defaults.MIO->*saver)(&expected);
        ASSERT_FALSE(defaults.MIO->GetAborting());
        EXPECT_GT(written.GetSize(), 0);
        EXPECT_EQ(StreamBytes(written), StreamBytes(expected));
    }
}

} // namespace
} // namespace qm::test

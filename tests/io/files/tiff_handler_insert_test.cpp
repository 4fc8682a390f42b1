// Pages inserted into the TIFF tag editor from pictures of other formats, through the I/O layer's hook: they
// appear in tiffinfo and hold the source's pixels as our reader and tifftopnm decode them; without the hook the
// insertions fail.
#include "codecs/params/io_params.h"
#include "codecs/pnm/pnm_test_support.h"
#include "codecs/tiff/tiff.h"
#include "codecs/tiff/tiff_handler.h"
#include "core/base/component_hooks.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "io/component/corvane_io.h"
#include "platform/base/component.h"
#include "platform/base/streams.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qm::test {
namespace {

constexpr const char* kLibtiffTools = "Debian packages libtiff-tools and netpbm";

// A picture as the P6 file netpbm writes for it: the header, then red, green, blue bytes a pixel.
TBytes AsPpm(TCVBitmap& Picture)
{
    TCVBitmap rgb;
    rgb.Assign(&Picture);
    if (rgb.GetPixelFormat() != cv24RGB)
        rgb.ConvertToPixelFormat(cv24RGB);
    const std::string header =
        "P6\n" + std::to_string(rgb.GetWidth()) + " " + std::to_string(rgb.GetHeight()) + "\n255\n";
    return Concat({Text(header), RGBBytes(rgb)});
}

TBytes LoadedPpm(const std::string& File)
{
    TCVBitmap picture;
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    io->LoadFromFile(File);
    EXPECT_FALSE(io->GetAborting()) << File;
    return AsPpm(picture);
}

// Page Page of a TIFF file as our reader decodes it.
TBytes TiffPagePpm(const TBytes& File, int32_t Page)
{
    TCVBitmap picture;
    TCodecCall call;
    call.Params.TIFF_ImageIndex = Page;
    std::unique_ptr<TCVMask> mask;
    int32_t pages = 0;
    TCVMemStream stream(File.data(), static_cast<int32_t>(File.size()));
    TIFFReadStream(&picture, &stream, pages, &call.Params, call.Progress, false, mask, true, true, false);
    EXPECT_FALSE(call.Aborting.load());
    return AsPpm(picture);
}

TEST(TiffHandlerInsert, PagesFromPngJpegAndBmpHoldTheirPixels)
{
    ASSERT_NE(qm::ComponentHooks().PictureToTIFF, nullptr);
    TScratchFolder folder;
    const std::vector<std::string> sources = {TestDataDir() + "/png/rgb8.png", TestDataDir() + "/jpeg/rgb.jpg",
                                              TestDataDir() + "/bmp/im-24bit-v5.bmp"};
    TCVTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(TestDataDir() + "/tiff/pages3-strips.tif"));
    // Each inserted before the last page read, so they sit between the file's own pages.
    for (size_t i = 0; i < sources.size(); ++i)
        ASSERT_TRUE(handler.InsertPageAsFile(sources[i], static_cast<int32_t>(2 + i))) << sources[i];
    ASSERT_EQ(handler.GetPagesCount(), 6);
    const std::string file = folder.Prefix() + "inserted.tif";
    ASSERT_TRUE(handler.WriteFile(file));

    const TBytes info = CommandOutput("tiffinfo '" + file + "' 2>&1", kLibtiffTools);
    const std::string text(info.begin(), info.end());
    size_t directories = 0;
    for (size_t at = text.find("TIFF Directory at offset"); at != std::string::npos;
         at = text.find("TIFF Directory at offset", at + 1))
        ++directories;
    EXPECT_EQ(directories, 6U) << text;

    const TBytes written = ReadFileBytes(file);
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i]);
        const int32_t page = static_cast<int32_t>(2 + i);
        const TBytes ours = TiffPagePpm(written, page);
        EXPECT_EQ(ours, LoadedPpm(sources[i]));
        const std::string single = folder.Prefix() + "page.tif";
        CommandOutput("tiffcp '" + file + "," + std::to_string(page) + "' '" + single + "'", kLibtiffTools);
        EXPECT_EQ(ours, CommandOutput("tifftopnm '" + single + "' 2>/dev/null", kLibtiffTools));
    }
    // The file's own pages keep their place.
    EXPECT_EQ(handler.GetIntegerByCode(1, 277, 0), 1);
    EXPECT_EQ(handler.GetIntegerByCode(5, 262, 0), 3);
}

TEST(TiffHandlerInsert, PagesFromAnIOComponentsPicture)
{
    TCVBitmap picture;
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    io->LoadFromFile(TestDataDir() + "/png/rgb8.png");
    ASSERT_FALSE(io->GetAborting());
    TCVTIFFHandler handler;
    ASSERT_TRUE(handler.InsertPageAsImage(io.get(), 0));
    ASSERT_TRUE(handler.InsertPageAsImage(io.get(), 1));
    ASSERT_EQ(handler.GetPagesCount(), 2);
    TMemoryStream out;
    ASSERT_TRUE(handler.WriteStream(&out));
    const TBytes written(out.GetMemory(), out.GetMemory() + out.GetSize());
    EXPECT_EQ(TiffPagePpm(written, 1), AsPpm(picture));

    // Anything but an I/O component or a view, and a component without a picture, give nothing.
    TObject plain;
    EXPECT_FALSE(handler.InsertPageAsImage(&plain, 0));
    EXPECT_FALSE(handler.InsertPageAsImage(nullptr, 0));
    TCVBitmap empty;
    const TComponentPtr<TCorvaneIO> idle = MakeComponent<TCorvaneIO>(nullptr);
    idle->SetAttachedCVBitmap(&empty);
    EXPECT_FALSE(handler.InsertPageAsImage(idle.get(), 0));
    EXPECT_FALSE(handler.InsertPageAsImage(io.get(), 3)); // past the pages
    EXPECT_EQ(handler.GetPagesCount(), 2);
}

TEST(TiffHandlerInsert, PicturesThatDoNotLoadOrNoHookInsertNothing)
{
    TCVTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(TestDataDir() + "/tiff/grey.tif"));
    EXPECT_FALSE(handler.InsertPageAsFile(TestDataDir() + "/png/missing.png", 0));
    const TBytes garbage = Text("not a picture at all");
    TCVMemStream stream(garbage.data(), static_cast<int32_t>(garbage.size()));
    EXPECT_FALSE(handler.InsertPageAsStream(&stream, 0));

    const TCVPictureToTIFFFunc saved = qm::ComponentHooks().PictureToTIFF;
    qm::SetComponentHook(&qm::TComponentHooks::PictureToTIFF, nullptr);
    EXPECT_FALSE(handler.InsertPageAsFile(TestDataDir() + "/png/rgb8.png", 0));
    TCVBitmap picture;
    picture.Allocate(4, 4, cv24RGB);
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    EXPECT_FALSE(handler.InsertPageAsImage(io.get(), 0));
    qm::SetComponentHook(&qm::TComponentHooks::PictureToTIFF, saved);
    EXPECT_EQ(handler.GetPagesCount(), 1);
}

} // namespace
} // namespace qm::test

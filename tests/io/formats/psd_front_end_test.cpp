// PSD through the I/O component: the file's layers into and out of an attached picture view, and without a view
// the merged picture with a lone layer's transparency as its alpha channel.
#include "tests/io/io_test_support.h"

#include "io/component/corvane_io.h"
#include "support/command_output.h"
#include "support/stream_bytes.h"
#include "support/test_paths.h"
#include "tests/codecs/psd/psd_test_support.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Checks how PSD layers and the merged picture travel through TCorvaneIO, both standalone and as
// the component owned by a TCorvaneView. Input comes from test data files under this folder or is
// built in memory by OneLayerFile and TPSDFile. Standalone loads are judged by the size and alpha
// of the component's bitmap, view loads by the view's layer list. The save test goes the other way
// and parses the written bytes with ReadPSD, so it does not depend on the component's own loader.
const std::string kPsd = TestDataDir() + "/psd/";

// A 3 x 3 merged picture and one 4 x 3 layer at (X, Y) whose alpha is 10 * row + column.
TBytes OneLayerFile(int32_t X, int32_t Y)
{
    TCVBitmap merged(3, 3, cv24RGB);
    TCVBitmap picture(4, 3, cv24RGB);
    TCVBitmap& alpha = *picture.GetAlphaChannel();
    // The values run from 1 to 24 and none is zero, so a zero in the loaded alpha means that the
    // layer does not cover that pixel.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            alpha.GetScanLine(y)[x] = static_cast<uint8_t>(10 * y + x + 1);
    TLayerList layers;
    layers.Add(picture, X, Y);
    TCodecCall call;
    return WritePSD(merged, layers, call);
}

TEST(PsdFrontEnd, ALoneLayersTransparencyBecomesThePicturesAlphaAtItsPlace)
{
    // The layer is 4 wide and the picture 3, so even at 0, 0 its last column is cut off. At -2, -1
    // the picture's first pixel takes layer column 2 of row 1, 10 + 2 + 1 = 13, its neighbour
    // takes 14, and the third column lies past the layer and gets 0.
    struct TCase
    {
        int32_t X, Y;
        TBytes Alpha; // the picture's 3 x 3 alpha
    } const cases[] = {
        {0, 0, {1, 2, 3, 11, 12, 13, 21, 22, 23}},
        {1, 2, {0, 0, 0, 0, 0, 0, 0, 1, 2}},
        // A layer left of and above the picture loses those columns and rows.
        {-2, -1, {13, 14, 0, 23, 24, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        auto stream = StreamOf(OneLayerFile(c.X, c.Y));
        io->LoadFromStreamPSD(stream.get());
        ASSERT_FALSE(io->GetAborting());
        TCVBitmap& picture = *io->GetCVBitmap();
        ASSERT_EQ(picture.GetWidth(), 3);
        // The merged picture was written without alpha, so an alpha channel here must come from
        // the layer.
        ASSERT_TRUE(picture.GetHasAlphaChannel());
        EXPECT_EQ(AlphaBytes(picture), c.Alpha);
        EXPECT_EQ(io->Params().FileType, ioPSD);
    }
}

TEST(PsdFrontEnd, ALoneLayerWithoutTransparencyIsOpaqueWhereItLies)
{
    TPSDFile file;
    file.Width = 3;
    file.Height = 3;
    TLayerSpec layer;
    // Right and bottom are exclusive: 1 to 3 covers two columns and two rows, which is why each
    // channel below holds 4 bytes.
    layer.Top = layer.Left = 1;
    layer.Bottom = layer.Right = 3;
    // Ids 0, 1 and 2 are the colour channels. Transparency would be id -1, and leaving it out is
    // the point of this case.
    for (const int16_t id : {0, 1, 2})
        layer.Channels.emplace_back(id, RawChannel(TBytes(4, 50)));
    file.Layers = {layer};
    // Three planes of 3 x 3 pixels make 27 bytes.
    file.Merged = RawChannel(TBytes(27, 9));
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    auto stream = StreamOf(file.Build());
    io->LoadFromStreamPSD(stream.get());
    ASSERT_FALSE(io->GetAborting());
    EXPECT_EQ(AlphaBytes(*io->GetCVBitmap()), (TBytes{0, 0, 0, 0, 255, 255, 0, 255, 255}));
}

// A file whose layer count is stored negative carries its transparency in the merged picture: the picture keeps
// it, whatever its lone layer holds (here ZIP-coded channels).
TEST(PsdFrontEnd, TheMergedTransparencyOfANegativeLayerCountIsThePicturesAlpha)
{
    // The expected alpha is computed by ImageMagick at run time, so without it there is nothing to
    // compare with and the test is skipped.
    if (!ToolInstalled("identify"))
        GTEST_SKIP() << "ImageMagick is not installed";
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->LoadFromFilePSD(kPsd + "alpha-zip.psd");
    ASSERT_FALSE(io->GetAborting());
    TCVBitmap& picture = *io->GetCVBitmap();
    ASSERT_EQ(picture.GetWidth(), 12);
    ASSERT_TRUE(picture.GetHasAlphaChannel());
    // Index [0] picks the merged picture rather than a layer. The alpha is written as raw 8-bit
    // grey, one byte per pixel, the same form AlphaBytes gives.
    EXPECT_EQ(AlphaBytes(picture),
              CommandOutput("convert " + kPsd + "alpha-zip.psd[0] -alpha extract -depth 8 gray:-", "ImageMagick"));
}

TEST(PsdFrontEnd, WithoutAViewTheLayeredFileLoadsItsMergedPicture)
{
    // Both settings must give the same 32 x 24 picture, since a standalone component has no layer
    // list to fill.
    for (const bool loadLayers : {false, true}) {
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->Params().PSD_LoadLayers = loadLayers;
        io->LoadFromFilePSD(kPsd + "layers-rle.psd");
        ASSERT_FALSE(io->GetAborting());
        EXPECT_EQ(io->GetCVBitmap()->GetWidth(), 32) << "layers asked for, but no view to take them";
        EXPECT_EQ(io->GetCVBitmap()->GetHeight(), 24);
    }
}

// A new view already has one layer, so a single LayersAdd in a test brings it to two.
TComponentPtr<TCorvaneView> ViewWithPicture(int32_t Width, int32_t Height)
{
    auto view = MakeComponent<TCorvaneView>(nullptr);
    TCVBitmap& b = *view->GetCVBitmap();
    b.Allocate(Width, Height, cv24RGB);
    // The low byte of a colour value is red, so this fill has red 0x56, which the save test looks
    // for in the merged picture.
    b.Fill(0x123456);
    return view;
}

TEST(PsdFrontEnd, LayersReplaceOrJoinTheViewsLayers)
{
    struct TCase
    {
        bool Load, Replace;
        // The file holds three layers: replacing leaves 3, joining gives 2 + 3 = 5, and with
        // loading off the view keeps its 2 whatever Replace says.
        int32_t Layers; // in the view afterwards, which had two
    } const cases[] = {{true, true, 3}, {true, false, 5}, {false, true, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Load << c.Replace);
        auto view = ViewWithPicture(5, 5);
        view->LayersAdd(); // a layer the replacing load removes
        TCorvaneIO& io = *view->GetCorvaneIO();
        io.Params().PSD_LoadLayers = c.Load;
        io.Params().PSD_ReplaceLayers = c.Replace;
        io.LoadFromFilePSD(kPsd + "layers-rle.psd");
        ASSERT_FALSE(io.GetAborting());
        ASSERT_EQ(view->GetLayersCount(), c.Layers);
        for (int32_t i = 0; i < (c.Replace ? 0 : 2); ++i) // the view's own layers keep their pictures
            EXPECT_EQ(view->GetLayer(i)->Bitmap->GetWidth(), 5) << "layer " << i;
        if (!c.Load)
            continue;
        // Index of the file's first layer: 3 - 3 = 0 after replacing, 5 - 3 = 2 after joining,
        // where the file's layers follow the view's own.
        const int32_t first = c.Layers - 3;
        EXPECT_EQ(view->GetLayer(first + 1)->PosX, 5);
        EXPECT_EQ(view->GetLayer(first + 2)->PosY, 14);
        EXPECT_EQ(view->GetLayer(first + 2)->Transparency, 128);
        EXPECT_EQ(view->GetLayer(first + 1)->Bitmap->GetWidth(), 10);
    }
}

TEST(PsdFrontEnd, AFirstLayerAwayFromTheOriginGetsATransparentFullSizeLayerUnderIt)
{
    auto view = ViewWithPicture(4, 4);
    TCorvaneIO& io = *view->GetCorvaneIO();
    io.Params().PSD_LoadLayers = true;
    io.LoadFromFilePSD(kPsd + "one-layer-offset.psd");
    ASSERT_FALSE(io.GetAborting());
    // The two are the added base and the file's single layer; the view's own 4 x 4 layer is gone.
    ASSERT_EQ(view->GetLayersCount(), 2);
    TCVLayer& base = *view->GetLayer(0);
    EXPECT_TRUE(base.Locked);
    EXPECT_EQ(base.PosX, 0);
    // The base takes the size of the file's picture, not the 10 x 8 of the layer above it.
    ASSERT_EQ(base.Bitmap->GetWidth(), 32);
    ASSERT_EQ(base.Bitmap->GetHeight(), 24);
    EXPECT_EQ(AlphaBytes(*base.Bitmap), TBytes(32 * 24, 0));
    TCVLayer& layer = *view->GetLayer(1);
    EXPECT_EQ(layer.PosX, 10);
    EXPECT_EQ(layer.PosY, 10);
    EXPECT_EQ(layer.Bitmap->GetWidth(), 10);
    EXPECT_EQ(layer.Bitmap->GetHeight(), 8);
}

TEST(PsdFrontEnd, SavingAViewWritesItsLayersAndTheirMergedPicture)
{
    auto view = ViewWithPicture(6, 4);
    view->LayersAdd();
    TCVLayer& top = *view->GetLayer(1);
    top.Bitmap->Allocate(2, 2, cv24RGB);
    top.Bitmap->Fill(0x0000FF); // red, as a colour value
    // At 3, 1 the 2 x 2 layer covers columns 3 and 4 of rows 1 and 2, inside the 6 x 4 picture.
    top.PosX = 3;
    top.PosY = 1;
    top.Name = "red";
    TMemoryStream stream;
    view->GetCorvaneIO()->SaveToStreamPSD(&stream);
    ASSERT_FALSE(view->GetCorvaneIO()->GetAborting());

    const TBytes bytes = StreamBytes(stream);
    // The last argument selects what is read: true gives the layers, false the merged picture,
    // hence two reads of the same bytes.
    TPSDRead r;
    ReadPSD(bytes, r, true);
    ASSERT_FALSE(r.Call.Aborting);
    ASSERT_EQ(r.Layers.Count(), 2);
    // Layers are stored bottom first, so the added one is at index 1.
    EXPECT_EQ(r.Layers[1].Name, "red");
    EXPECT_EQ(r.Layers[1].PosX, 3);
    TPSDRead merged;
    ReadPSD(bytes, merged, false);
    ASSERT_EQ(merged.Bitmap.GetWidth(), 6);
    // Pixel 4, 2 is the top layer's lower right corner, while 0, 0 below lies outside that layer
    // and shows the view's fill.
    EXPECT_EQ(merged.Bitmap.GetPixels_cv24RGB(4, 2).r, 0xFF) << "the merged picture shows the top layer";
    EXPECT_EQ(merged.Bitmap.GetPixels_cv24RGB(0, 0).r, 0x56);

    // Without a view: the picture as the only layer.
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    TCVBitmap picture(3, 2, cv24RGB);
    io->SetAttachedCVBitmap(&picture);
    TMemoryStream plain;
    io->SaveToStreamPSD(&plain);
    ASSERT_FALSE(io->GetAborting());
    TPSDRead one;
    ReadPSD(StreamBytes(plain), one, true);
    EXPECT_EQ(one.Layers.Count(), 1);
    // The picture is declared after the component and is destroyed before it, so it is detached
    // here to leave no pointer to a dead bitmap.
    io->SetAttachedCVBitmap(nullptr);
}

} // namespace
} // namespace qm::test

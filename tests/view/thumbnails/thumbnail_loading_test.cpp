// Reading thumbnails from files and streams, the placeholder for pictures that cannot be read, and saving an
// image with the parameters it was read with.
#include "thumbnail_test_support.h"

#include "core/base/component_hooks.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/streams.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

using qm::test::FillPattern;
using qm::test::MakeThumbnailView;
using qm::test::SamePixels;

// Binary mode keeps the bytes as given, with no newline translation. The stream is a temporary
// that dies at the end of the statement, so the file is flushed and closed before a caller reads
// it back.
void WriteFile(const std::string& Name, const std::string& Bytes)
{
    std::ofstream(Name, std::ios::binary) << Bytes;
}

// Reads through stream buffer iterators, which skip no white space, so the string holds the file
// byte for byte. The empty braces make the end iterator; a file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::string& Name)
{
    std::ifstream in(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The multi-image component's creator emptied for a scope.
struct TWithoutMultiIO
{
    // Initialised before the constructor's body runs, so it holds the creator as it was before the
    // hook is emptied.
    const TCVMultiIOCreator Registered = qm::ComponentHooks().MultiIO;
    TWithoutMultiIO() { qm::SetComponentHook(&qm::TComponentHooks::MultiIO, nullptr); }
    ~TWithoutMultiIO() { qm::SetComponentHook(&qm::TComponentHooks::MultiIO, Registered); }
    // A copy would put the creator back when it dies, possibly while the first object still needs
    // the hook empty.
    TWithoutMultiIO(const TWithoutMultiIO&) = delete;
    TWithoutMultiIO& operator=(const TWithoutMultiIO&) = delete;
};

// Gives each test a readable bitmap file, a truncated one and a name with no file behind it, along
// with the picture the readable file was made from, so that loaded pixels can be compared with
// FPicture.
class ThumbnailLoading : public ::testing::Test
{
protected:
    // The good file has to be saved first, because the damaged one is cut from its bytes. A failed
    // save ends SetUp with a fatal failure, and the test body is then not run against files that
    // do not exist.
    void SetUp() override
    {
        FillPattern(FPicture, 9);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        // The component works on the fixture's own bitmap through a pointer; it is local to SetUp
        // and so is gone before FPicture is.
        io->SetAttachedCVBitmap(&FPicture);
        io->SaveToFile(Good());
        ASSERT_FALSE(io->GetAborting());
        const std::string bytes = ReadFile(Good());
        // At three bytes a pixel the 40 x 30 picture needs 40 * 30 * 3 = 3600 bytes of rows, and
        // 40 bytes hold none of them.
        WriteFile(Damaged(), bytes.substr(0, 40)); // the header promises rows that never come
    }
    std::string Good() const { return FFolder.Prefix() + "good.bmp"; }
    std::string Damaged() const { return FFolder.Prefix() + "damaged.bmp"; }
    std::string Missing() const { return FFolder.Prefix() + "missing.bmp"; }

    qm::test::TScratchFolder FFolder;
    // The reference for the pixel comparisons: 40 wide and 30 high, two different sides, so that
    // swapped dimensions would show.
    TCVBitmap FPicture{40, 30, cv24RGB};
};

TEST_F(ThumbnailLoading, AGoodFileIsStoredWithItsParameters)
{
    auto view = MakeThumbnailView();
    // The name is set before the load and differs from the path loaded, which lets the check below
    // tell a kept name from one taken from the file.
    view->SetImageFileName(view->AppendImage(), "kept.bmp");
    EXPECT_TRUE(view->SetImageFromFile(0, Good(), 0));
    TCVBitmap stored;
    view->CopyToCVBitmap(0, &stored);
    EXPECT_TRUE(SamePixels(stored, FPicture));
    EXPECT_EQ(view->GetImageOriginalWidth(0), 40);
    EXPECT_EQ(view->GetImageOriginalHeight(0), 30);
    EXPECT_EQ(view->GetImageFileName(0), "kept.bmp") << "loading names nothing";
    // Fatal when null, since the next line reads through this pointer.
    ASSERT_NE(view->GetCorvaneMIO()->GetParams(0), nullptr);
    EXPECT_EQ(view->GetCorvaneMIO()->GetParams(0)->FileType, ioBMP);

    // This overload adds the image and loads it in one call, returning the new index: 1, after the
    // image already at 0.
    const int32_t appended = view->AppendImage(Good());
    EXPECT_EQ(appended, 1);
    EXPECT_EQ(view->GetImageWidth(1), 40);
}

// The view's loads follow its component's AutoAdjustDPI: a 40 x 30 picture at 100 x 50 dpi is made square at
// 100 dpi only when it is set.
TEST_F(ThumbnailLoading, LoadsFollowTheComponentsResolutionSetting)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&FPicture);
    // The two resolutions go out with the file through the component's parameters, while the
    // pixels stay 40 x 30.
    io->Params().SetDpiX(100);
    io->Params().SetDpiY(50);
    const std::string coarse = FFolder.Prefix() + "coarse.bmp";
    io->SaveToFile(coarse);
    ASSERT_FALSE(io->GetAborting());

    // A fresh view for each setting, with the setting made before the load it is meant to govern.
    for (const bool adjust : {false, true}) {
        auto view = MakeThumbnailView();
        view->GetCorvaneMIO()->SetAutoAdjustDPI(adjust);
        view->AppendImage(coarse);
        EXPECT_EQ(view->GetImageWidth(0), 40) << adjust;
        // Thirty rows at 50 dpi are 0.6 inch high, which at 100 dpi takes 60 rows. The width is at
        // 100 dpi already and stays 40.
        EXPECT_EQ(view->GetImageHeight(0), adjust ? 60 : 30) << adjust;
    }
}

// Without a creator for the multi-image component the view has none, and still loads and saves its pictures.
TEST_F(ThumbnailLoading, WithoutItsComponentTheViewLoadsAndSaves)
{
    auto view = MakeThumbnailView();
    const std::string copy = FFolder.Prefix() + "copy.bmp";
    {
        // The view was made while the creator was still registered, so the null pointer below also
        // shows that making a view does not create the component beforehand. Load and save both
        // happen inside this scope, where there is none to lean on.
        const TWithoutMultiIO without;
        EXPECT_EQ(view->GetCorvaneMIO(), nullptr);
        EXPECT_EQ(view->AppendImage(Good()), 0);
        view->GetImageToFile(0, copy);
    }

    TCVBitmap stored;
    view->CopyToCVBitmap(0, &stored);
    EXPECT_TRUE(SamePixels(stored, FPicture));
    // The copy is read by a second view after the creator is back, so a fault in saving without
    // the component cannot be hidden by a matching fault in loading without it.
    auto again = MakeThumbnailView();
    again->AppendImage(copy);
    TCVBitmap back;
    again->CopyToCVBitmap(0, &back);
    EXPECT_TRUE(SamePixels(back, FPicture));
}

// Runs four cases, a missing and a truncated file with each kind of placeholder. In all of them
// the load reports false, yet the image stays in the list with a picture stored in it.
TEST_F(ThumbnailLoading, UnreadableFilesLeaveThePlaceholderAndTheImage)
{
    for (const bool icon : {true, false}) {
        for (const std::string& name : {Missing(), Damaged()}) {
            SCOPED_TRACE(name + (icon ? " icon" : " question mark"));
            auto view = MakeThumbnailView();
            view->SetIconForWrongImages(icon);
            // The image carries the name of the file as well, so name and load agree as they would
            // for an image added from a folder.
            view->SetImageFileName(view->AppendImage(), name);
            EXPECT_FALSE(view->SetImageFromFile(0, name, 0));
            EXPECT_EQ(view->GetImageCount(), 1);
            TCVBitmap stored;
            view->CopyToCVBitmap(0, &stored);
            if (icon) {
                EXPECT_EQ(stored.GetWidth(), 32) << "the file type's icon";
                // The remaining checks describe the drawn question mark and do not apply to an
                // icon.
                continue;
            }
            // Both sizes are fatal checks because the loop below reads 100 rows of 100 pixels
            // straight from the scan lines.
            ASSERT_EQ(stored.GetWidth(), 100);
            ASSERT_EQ(stored.GetHeight(), 100);
            const uint8_t* corner = stored.GetScanLine(0);
            // A byte is at most 255, so the sum reaches 765 only if all three channels are full,
            // which is white.
            EXPECT_EQ(corner[0] + corner[1] + corner[2], 3 * 255) << "white around the question mark";
            int32_t blue = 0;
            int32_t grey = 0;
            for (int32_t y = 0; y < 100; ++y)
                for (int32_t x = 0; x < 100; ++x) {
                    const uint8_t* p = stored.GetScanLine(y) + 3 * x;
                    // Pixels lie as blue, green, red. Each comparison adds 0 or 1, so only exact
                    // pure blue is counted here and exact mid grey on the next line; blended edge
                    // pixels count for neither. The limits of 50 and 10 out of 10000 pixels ask
                    // for a visible mark without fixing its shape.
                    blue += p[0] == 255 && p[1] == 0 && p[2] == 0;
                    grey += p[0] == 128 && p[1] == 128 && p[2] == 128;
                }
            EXPECT_GT(blue, 50);
            EXPECT_GT(grey, 10) << "the shadow shows beside the mark";
        }
    }
}

// The handler receives a bitmap already sized to the thumbnail and draws into it. Setting handled
// keeps what it drew, but the load still returns false, because the file was not read.
TEST_F(ThumbnailLoading, TheApplicationMayDrawThePlaceholder)
{
    auto view = MakeThumbnailView();
    view->SetThumbWidth(20);
    view->SetThumbHeight(10);
    // Starts at a value that is no index, so a handler that never ran cannot pass for one called
    // for an image.
    int32_t calledFor = -1;
    view->OnWrongImage = [&](TObject*, TCVBitmap* out, int32_t idx, bool& handled) {
        calledFor = idx;
        EXPECT_EQ(out->GetWidth(), 20);
        EXPECT_EQ(out->GetPixelFormat(), cv24RGB);
        for (int32_t y = 0; y < out->GetHeight(); ++y)
            std::memset(out->GetScanLine(y), 77, 60);
        handled = true;
    };
    view->AppendImage();
    // Loading into the second of two images shows that the handler is told the real index and not
    // just 0.
    view->AppendImage();
    EXPECT_FALSE(view->SetImageFromFile(1, Missing(), 0));
    EXPECT_EQ(calledFor, 1);
    TCVBitmap stored;
    view->CopyToCVBitmap(1, &stored);
    EXPECT_EQ(stored.GetWidth(), 20);
    // Byte 7 is the green of pixel 2 (2 * 3 + 1) in a middle row, a spot that holds 77 only if the
    // handler's drawing was stored.
    EXPECT_EQ(stored.GetScanLine(5)[7], 77);
}

TEST_F(ThumbnailLoading, StreamsLoadLikeFiles)
{
    auto view = MakeThumbnailView();
    view->AppendImage();
    const std::string good = ReadFile(Good());
    TMemoryStream stream;
    stream.WriteBuffer(good.data(), static_cast<int32_t>(good.size()));
    // Writing leaves the position at the end; without the rewind the load would find nothing to
    // read.
    stream.SetPosition(0);
    EXPECT_TRUE(view->SetImageFromStream(0, &stream, 0));
    EXPECT_EQ(view->GetImageWidth(0), 40);

    TMemoryStream damaged;
    // The same 40 bytes as in the damaged file, so both sources fail in the same way.
    damaged.WriteBuffer(good.data(), 40);
    damaged.SetPosition(0);
    // Appending returns an index even when the stream cannot be read: the image remains and shows
    // the placeholder.
    const int32_t idx = view->AppendImage(&damaged);
    EXPECT_EQ(view->GetImageCount(), 2);
    EXPECT_GT(view->GetImageWidth(idx), 0) << "the placeholder";
    EXPECT_TRUE(view->GetImageWidth(0) == 40) << "the good image is untouched";
}

TEST_F(ThumbnailLoading, APictureIsReadWhenFirstAskedFor)
{
    auto view = MakeThumbnailView();
    // Setting a name only records it. The width stays 0 until something asks for the picture, and
    // GetTCVBitmap below is what triggers the read.
    view->SetImageFileName(view->AppendImage(), Good());
    EXPECT_EQ(view->GetImageWidth(0), 0) << "named, not yet read";
    const std::shared_ptr<TCVBitmap> lent = view->GetTCVBitmap(0);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(lent->GetWidth(), 40);
    // Pairs with GetTCVBitmap above, which hands the bitmap out until it is released.
    view->ReleaseBitmap(0);

    view->SetImageFileName(view->AppendImage(), Missing());
    // Reading on demand fails like an explicit load: false is returned and a placeholder is
    // stored, here the 32 pixel icon, as this view was not told to use the question mark.
    EXPECT_FALSE(view->ObtainImageNow(1));
    EXPECT_EQ(view->GetImageWidth(1), 32) << "the placeholder is stored";
}

TEST_F(ThumbnailLoading, ImagesAreSavedToFilesAndStreams)
{
    auto view = MakeThumbnailView();
    view->AppendImage(Good());
    const std::string copy = FFolder.Prefix() + "copy.bmp";
    view->GetImageToFile(0, copy);
    TMemoryStream stream;
    // The stream call is told the format, whereas the file call above gets nothing but a name.
    view->GetImageToStream(0, &stream, ioBMP);
    stream.SetPosition(0);

    auto again = MakeThumbnailView();
    again->AppendImage(copy);
    // The file's copy becomes image 0 and the stream's image 1, which is the order the loop checks
    // them in.
    again->AppendImage(&stream);
    for (const int32_t i : {0, 1}) {
        TCVBitmap back;
        again->CopyToCVBitmap(i, &back);
        EXPECT_TRUE(SamePixels(back, FPicture)) << i;
    }
    // Saving hands the stored image out for its duration; a flag left set would mean that the save
    // did not return it.
    EXPECT_FALSE(view->GetImageStore().GetImageFromIndex(0)->HandedOut) << "given back after the save";
}

} // namespace

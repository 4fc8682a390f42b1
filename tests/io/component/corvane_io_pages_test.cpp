// The I/O component's page edits: the picture inserted as a GIF frame or a TIFF page, or put in place of one,
// read back by gifsicle, tiffinfo, tifftopnm and ImageMagick; progress, abort and the one finish step, on a
// worker in asynchronous mode.
#include "codecs/params/io_params.h"
#include "io/component/corvane_io.h"
#include "io/files/page_files.h"
#include "io/page_test_support.h"
#include "platform/base/component.h"
#include "platform/base/exceptions.h"
#include "support/limited_stream.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {
namespace {

// One page method: its fixture (a GIF of three frames or a TIFF of three pages) and how many pages it leaves.
struct TPageMethod
{
    const char* Name;
    const char* Fixture;
    int32_t (TCorvaneIO::*OnFile)(const std::string&);
    int32_t (TCorvaneIO::*OnStream)(TStream*);
    int32_t PagesAfter;
};

const TPageMethod kMethods[] = {
    {"InsertToFileGIF", "anim.gif", &TCorvaneIO::InsertToFileGIF, nullptr, 4},
    {"ReplaceFileGIF", "anim.gif", &TCorvaneIO::ReplaceFileGIF, nullptr, 3},
    {"InsertToFileTIFF", "three.tif", &TCorvaneIO::InsertToFileTIFF, nullptr, 4},
    {"ReplaceFileTIFF", "three.tif", &TCorvaneIO::ReplaceFileTIFF, nullptr, 3},
    {"InsertToStreamTIFF", "three.tif", nullptr, &TCorvaneIO::InsertToStreamTIFF, 4},
    {"ReplaceStreamTIFF", "three.tif", nullptr, &TCorvaneIO::ReplaceStreamTIFF, 3},
};

// A copy of the method's fixture, edited in place or through a memory stream whose bytes go back to the file once
// the edit is over.
class TPageEdit
{
public:
    explicit TPageEdit(const TPageMethod& Method) : FMethod(Method), FPath(FFolder.Copy(Method.Fixture))
    {
        const TBytes bytes = TTempFolder::Read(FPath);
        FStream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        FStream.SetPosition(7); // the stream methods work from position 0 whatever the position
    }

    int32_t Run(TCorvaneIO& IO)
    {
        return FMethod.OnStream != nullptr ? (IO.*FMethod.OnStream)(&FStream) : (IO.*FMethod.OnFile)(FPath);
    }
    // The edited file, with what the stream holds.
    const std::string& Settled()
    {
        if (FMethod.OnStream != nullptr)
            FFolder.Write(FMethod.Fixture, StreamBytes(FStream));
        return FPath;
    }
    int32_t Pages()
    {
        const std::string& path = Settled();
        return std::string(FMethod.Fixture).ends_with(".gif") ? EnumGIFIm(path) : EnumTIFFIm(path);
    }
    const TPagesFolder& Folder() const { return FFolder; }

private:
    const TPageMethod& FMethod;
    TPagesFolder FFolder;
    std::string FPath;
    TMemoryStream FStream;
};

class PageMethods : public testing::Test
{
protected:
    void SetUp() override
    {
        IO->SetAttachedCVBitmap(Picture.get());
        IO->Params().SetImageIndex(1);
    }

    std::unique_ptr<TCVBitmap> Picture = BandedPicture(9, 7);
    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);
    TEventLog Events{*IO};
};

// A 200 x 100 frame at x 50 does not fit the 120 x 120 screen: the screen grows to 250 x 120, and the file
// becomes an endless animation. The component's file name and type stay as they were.
TEST_F(PageMethods, AnInsertedGIFFrameGrowsTheScreenAndTheFileLoops)
{
    TPagesFolder folder;
    const std::string gif = folder.Copy("screen120.gif");
    auto wide = BandedPicture(200, 100);
    IO->SetAttachedCVBitmap(wide.get());
    IO->Params().GIF_XPos = 50;
    IO->Params().FileName = "other.bmp";
    IO->Params().FileType = ioBMP;
    EXPECT_EQ(IO->InsertToFileGIF(gif), 2);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(IO->Params().GIF_WinWidth, 250);
    EXPECT_EQ(IO->Params().FileName, "other.bmp");
    EXPECT_EQ(IO->Params().FileType, ioBMP);
    const TGifInfo info = GifsicleInfo(gif);
    EXPECT_EQ(info.Screen, "250x120");
    EXPECT_TRUE(info.LoopsForever);
    ASSERT_EQ(info.Frames.size(), 2u);
    EXPECT_EQ(info.Frames[1].Area, "200x100 at 50,0");
    EXPECT_EQ(CommandOutput("convert " + Quoted(gif + "[1]") + " +repage rgb:-", "imagemagick"), RgbBytes(*wide));
}

// Page 1 of three replaced: still three pages, the new picture second, the others as they were.
TEST_F(PageMethods, AReplacedPageTakesTheOldOnesPlace)
{
    for (const TPageMethod& method : kMethods) {
        if (std::string(method.Name).find("Replace") == std::string::npos)
            continue;
        SCOPED_TRACE(method.Name);
        TPageEdit edit(method);
        EXPECT_EQ(edit.Run(*IO), 3);
        EXPECT_FALSE(IO->GetAborting());
        const std::string& path = edit.Settled();
        const std::string original = PagesFixture(method.Fixture);
        if (method.Fixture == std::string("anim.gif")) {
            const std::string frame = " +repage rgb:-";
            EXPECT_EQ(CommandOutput("convert " + Quoted(path + "[1]") + frame, "imagemagick"), RgbBytes(*Picture));
            for (const char* other : {"[0]", "[2]"})
                EXPECT_EQ(CommandOutput("convert " + Quoted(path + other) + frame, "imagemagick"),
                          CommandOutput("convert " + Quoted(original + other) + frame, "imagemagick"));
            continue;
        }
        EXPECT_EQ(TiffinfoSizes(path), (std::vector<std::string>{"20x12", "9x7", "12x14"}));
        EXPECT_EQ(TiffPagePixels(path, 1, edit.Folder()), RgbBytes(*Picture));
        for (int32_t page : {0, 2})
            EXPECT_EQ(TiffPagePixels(path, page, edit.Folder()), TiffPagePixels(original, page, edit.Folder()));
    }
}

// Without a picture the insertion could not refill the page: nothing is deleted, the result is 0 and the
// finish step runs once.
TEST_F(PageMethods, WithoutAPictureNothingIsDeleted)
{
    IO->SetAttachedCVBitmap(nullptr);
    for (const TPageMethod& method : kMethods) {
        SCOPED_TRACE(method.Name);
        TPageEdit edit(method);
        const TBytes before = TTempFolder::Read(edit.Settled());
        const int finishes = Events.FinishCount();
        EXPECT_EQ(edit.Run(*IO), 0);
        EXPECT_EQ(TTempFolder::Read(edit.Settled()), before);
        EXPECT_EQ(Events.FinishCount(), finishes + 1);
    }
}

// Each method reports the writer's progress, ends with one finish step, and leaves the page count it returns.
TEST_F(PageMethods, EachMethodReportsProgressAndFinishesOnce)
{
    for (const TPageMethod& method : kMethods) {
        SCOPED_TRACE(method.Name);
        TPageEdit edit(method);
        Events.Progress.clear();
        const int finishes = Events.FinishCount();
        EXPECT_EQ(edit.Run(*IO), method.PagesAfter);
        EXPECT_EQ(edit.Pages(), method.PagesAfter);
        EXPECT_EQ(Events.FinishCount(), finishes + 1);
        // The finish step adds the last 100; the writer reported before it.
        ASSERT_GE(Events.Progress.size(), 2u);
        EXPECT_EQ(Events.Progress.back(), 100);
    }
}

// Stopped from the progress handler, an insertion changes no page (a TIFF no byte), and a GIF does not become an
// animation.
TEST_F(PageMethods, AnInsertionStoppedByTheCallerAddsNoPage)
{
    IO->OnProgress = [this](TObject*, int32_t) { IO->SetAborting(true); };
    for (const TPageMethod& method : kMethods) {
        if (std::string(method.Name).find("Insert") == std::string::npos)
            continue;
        SCOPED_TRACE(method.Name);
        TPageEdit edit(method);
        const TBytes before = TTempFolder::Read(edit.Settled());
        edit.Run(*IO);
        EXPECT_TRUE(IO->GetAborting());
        EXPECT_EQ(edit.Pages(), 3);
        // A TIFF keeps every byte.
        if (method.Fixture == std::string("three.tif")) {
            EXPECT_EQ(TTempFolder::Read(edit.Settled()), before);
        }
    }
    TPagesFolder folder;
    const std::string still = folder.Copy("screen120.gif");
    IO->InsertToFileGIF(still);
    EXPECT_FALSE(CheckAniGIF(still));
}

TEST_F(PageMethods, InAsyncModeEachMethodRunsOnAWorker)
{
    IO->SetAsyncMode(true);
    std::vector<std::thread::id> finishThreads;
    for (const TPageMethod& method : kMethods) {
        SCOPED_TRACE(method.Name);
        TPageEdit edit(method);
        const int finishes = Events.FinishCount();
        EXPECT_EQ(edit.Run(*IO), -1);
        IO->WaitThreads(false);
        EXPECT_FALSE(IO->GetAborting());
        EXPECT_EQ(Events.FinishCount(), finishes + 1);
        EXPECT_NE(Events.FinishThreads.back(), std::this_thread::get_id());
        EXPECT_EQ(edit.Pages(), method.PagesAfter);
    }
}

// A file the codec refuses (not a GIF; a TIFF that is big-endian or no TIFF) is left as it was, and the caller
// learns of it through Aborting; the finish step still runs once. A replacement in a big-endian TIFF, whose
// insertion is refused, keeps the page it would have replaced.
TEST_F(PageMethods, ARefusedFileIsLeftAsItWas)
{
    struct TCase
    {
        const char* File;
        int32_t (TCorvaneIO::*Method)(const std::string&);
    };
    const std::string big = TestDataDir() + "/tiff/pages3-strips-mm.tif";
    const TCase cases[] = {
        {"three.tif", &TCorvaneIO::InsertToFileGIF},
        {"anim.gif", &TCorvaneIO::InsertToFileTIFF},
        {"big-endian", &TCorvaneIO::InsertToFileTIFF},
        {"big-endian", &TCorvaneIO::ReplaceFileTIFF},
    };
    TPagesFolder folder;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string path =
            c.File == std::string("big-endian") ? folder.Write("mm.tif", ReadFileBytes(big)) : folder.Copy(c.File);
        const TBytes before = TTempFolder::Read(path);
        const int finishes = Events.FinishCount();
        EXPECT_EQ((IO.get()->*c.Method)(path), 0);
        EXPECT_TRUE(IO->GetAborting());
        EXPECT_EQ(TTempFolder::Read(path), before);
        EXPECT_EQ(Events.FinishCount(), finishes + 1);
    }
    // A replacement in a stream keeps its page the same way.
    TMemoryStream stream;
    const TBytes bytes = ReadFileBytes(big);
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(IO->ReplaceStreamTIFF(&stream), 0);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(StreamBytes(stream), bytes);
}

// A replacement whose insertion is refused loses no frame: a picture wider than a GIF can hold, and a GIF whose
// last frame is cut short, keep their three frames, byte for byte.
TEST_F(PageMethods, AGIFReplacementTheInsertionRefusesKeepsEveryFrame)
{
    TPagesFolder folder;
    const TBytes anim = ReadFileBytes(PagesFixture("anim.gif"));
    const std::string whole = folder.Write("whole.gif", anim);
    const std::string cut = folder.Write("cut.gif", TBytes(anim.begin(), anim.end() - 12));
    const TBytes cutBytes = TTempFolder::Read(cut);
    const auto wide = std::make_unique<TCVBitmap>(70000, 1, cv24RGB);
    IO->SetAttachedCVBitmap(wide.get());
    EXPECT_EQ(IO->ReplaceFileGIF(whole), 0);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(TTempFolder::Read(whole), anim);
    EXPECT_EQ(GifsicleInfo(whole).Frames.size(), 3u);
    IO->SetAttachedCVBitmap(Picture.get());
    IO->Params().SetImageIndex(1);
    EXPECT_EQ(IO->ReplaceFileGIF(cut), 0);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(TTempFolder::Read(cut), cutBytes);
    EXPECT_EQ(Events.FinishCount(), 2);
}

// A stream edit is built whole before the stream is written: a stream that refuses that one write (a full disk)
// fails the edit with Aborting set and the finish step run, and the exception reaches the caller.
TEST_F(PageMethods, AStreamThatRefusesTheFinalWriteFailsTheEdit)
{
    const TBytes bytes = ReadFileBytes(PagesFixture("three.tif"));
    TLimitedStream stream(static_cast<int64_t>(bytes.size()));
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_THROW(IO->InsertToStreamTIFF(&stream), EWriteError);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(Events.FinishCount(), 1);
    // What the stream holds is what it took: the old bytes, overwritten from the start with the new ones.
    EXPECT_EQ(stream.GetSize(), static_cast<int64_t>(bytes.size()));
}

// A file that cannot be opened raises out of the method with Aborting set and before any finish step.
TEST_F(PageMethods, AMissingFileRaisesWithoutFinishing)
{
    TTempFolder folder;
    for (auto method : {&TCorvaneIO::InsertToFileGIF, &TCorvaneIO::InsertToFileTIFF}) {
        IO->SetAborting(false);
        EXPECT_THROW((IO.get()->*method)(folder.File("missing")), EFOpenError);
        EXPECT_TRUE(IO->GetAborting());
    }
    EXPECT_EQ(Events.FinishCount(), 0);
}

} // namespace
} // namespace qm::test

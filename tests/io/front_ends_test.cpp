// The named per-format front ends of the I/O component and the frame they share: what a load leaves in the
// parameters, the view and the background, what a save leaves on disk, stream headers, and asynchronous loads.
#include "io_test_support.h"

#include "codecs/gif_compose.h"
#include "core/streams.h"
#include "io/front_ends.h"
#include "processing/pixel_routines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qm::test {
namespace {

std::unique_ptr<TCVBitmap> Stripes(int32_t Width, int32_t Height)
{
    auto b = std::make_unique<TCVBitmap>(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            b->SetPixels_cv24RGB(x, y, (x + y) % 3 ? TRGB{200, 10, 30} : TRGB{0, 90, 255});
    return b;
}

// Compares the sizes first, so the loops never ask B for a pixel outside it. Two pictures without
// pixels but with equal sizes count as the same.
bool SamePixels(TCVBitmap& A, TCVBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return false;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x) {
            const TRGB p = A.GetPixels(x, y), q = B.GetPixels(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b)
                return false;
        }
    return true;
}

// One format's named methods, as the tests call them.
struct TFormatCase
{
    const char* Name;
    TIOFileTypeCode Code;
    const char* Extension;
    // The lambdas discard what the methods return, such as the frame count of LoadFromFileGIF, so
    // that all formats fit the same signatures.
    std::function<void(TCorvaneIO&, const std::string&)> LoadFile;
    std::function<void(TCorvaneIO&, TStream*)> LoadStream;
    std::function<void(TCorvaneIO&, const std::string&)> SaveFile;
    std::function<void(TCorvaneIO&, TStream*)> SaveStream;
    bool TellsTheView;  // the loads pass the resolution to the view
};

// The round trip test demands identical pixels, so a format added here must keep a two-colour
// picture without loss. The extension must be the format's own, because the tests also pass these
// names to SaveToFile, which is given no format.
const TFormatCase kFormats[] = {
    {"BMP", ioBMP, ".bmp", [](TCorvaneIO& io, const std::string& n) { io.LoadFromFileBMP(n); },
     [](TCorvaneIO& io, TStream* s) { io.LoadFromStreamBMP(s); },
     [](TCorvaneIO& io, const std::string& n) { io.SaveToFileBMP(n); },
     [](TCorvaneIO& io, TStream* s) { io.SaveToStreamBMP(s); }, true},
    {"PNG", ioPNG, ".png", [](TCorvaneIO& io, const std::string& n) { io.LoadFromFilePNG(n); },
     [](TCorvaneIO& io, TStream* s) { io.LoadFromStreamPNG(s); },
     [](TCorvaneIO& io, const std::string& n) { io.SaveToFilePNG(n); },
     [](TCorvaneIO& io, TStream* s) { io.SaveToStreamPNG(s); }, true},
    {"GIF", ioGIF, ".gif", [](TCorvaneIO& io, const std::string& n) { io.LoadFromFileGIF(n); },
     [](TCorvaneIO& io, TStream* s) { io.LoadFromStreamGIF(s); },
     [](TCorvaneIO& io, const std::string& n) { io.SaveToFileGIF(n); },
     [](TCorvaneIO& io, TStream* s) { io.SaveToStreamGIF(s); }, false},
};

class FrontEnds : public testing::Test
{
protected:
    // The log is reached through Get() and outlives a test, and a test below switches its Mode to
    // Fail. Without the reset, that setting could reach whichever test runs next.
    void SetUp() override { TCodecLog::Get().Reset(); }

    TTempFolder Folder;
};

// Saves one picture to a file and to a stream, then loads both with a second component, so nothing
// the writer holds can make the comparison succeed.
TEST_F(FrontEnds, FilesAndStreamsRoundTripAndNameWhatTheyRead)
{
    for (const TFormatCase& f : kFormats) {
        SCOPED_TRACE(f.Name);
        auto source = Stripes(7, 5);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        TEventLog events(*io);
        io->SetAttachedCVBitmap(source.get());
        const std::string file = Folder.File(std::string("out") + f.Extension);
        f.SaveFile(*io, file);
        EXPECT_FALSE(io->GetAborting());
        EXPECT_EQ(io->Params().FileName, file);
        EXPECT_EQ(io->Params().FileType, f.Code);
        TMemoryStream stream;
        // A marker value: the file save has just set FileName, so only a changed marker would show
        // that the stream save writes to it.
        io->Params().FileName = "kept";
        f.SaveStream(*io, &stream);
        EXPECT_FALSE(io->GetAborting());
        EXPECT_EQ(io->Params().FileName, "kept") << "a stream save names no file";
        // Equal sizes show that neither route adds bytes of its own around the format's data.
        EXPECT_EQ(TTempFolder::Read(file).size(), static_cast<size_t>(stream.GetSize()));
        // The component was lent a raw pointer while source keeps ownership, so it is detached
        // once the saves are done.
        io->SetAttachedCVBitmap(nullptr);

        auto reader = MakeComponent<TCorvaneIO>(nullptr);
        TEventLog readEvents(*reader);
        f.LoadFile(*reader, file);
        EXPECT_FALSE(reader->GetAborting());
        EXPECT_EQ(reader->Params().FileName, file);
        EXPECT_EQ(reader->Params().FileType, f.Code);
        EXPECT_TRUE(SamePixels(*source, *reader->GetCVBitmap()));
        // Saving left the position at the end of the data; without the rewind the load would find
        // nothing to read.
        stream.SetPosition(0);
        f.LoadStream(*reader, &stream);
        EXPECT_FALSE(reader->GetAborting());
        // A stream load clears the name that the file load left, whereas a stream save keeps the
        // name it finds.
        EXPECT_EQ(reader->Params().FileName, "");
        EXPECT_EQ(reader->Params().FileType, f.Code);
        EXPECT_TRUE(SamePixels(*source, *reader->GetCVBitmap()));
        // Each call finishes once: two saves on the writer, two loads on the reader.
        EXPECT_EQ(events.FinishCount(), 2);
        EXPECT_EQ(readEvents.FinishCount(), 2);
        EXPECT_EQ(readEvents.Progress.back(), 100);
    }
}

// A file save looks for its picture before it creates the file, for every format and whichever way it is
// reached: an existing file is never emptied by a save that has nothing to write.
TEST_F(FrontEnds, AFileSaveWithoutAPictureLeavesTheExistingFileUntouched)
{
    const std::vector<uint8_t> original = {9, 8, 7, 6, 5};
    for (const TFormatCase& f : kFormats) {
        // The false round keeps the component's own picture, which has no pixels yet; the true
        // round takes the picture away altogether.
        for (const bool none : {false, true}) {
            SCOPED_TRACE(std::string(f.Name) + (none ? " without a picture" : " with an empty picture"));
            const std::string file = Folder.Write(std::string("keep") + f.Extension, original);
            auto io = MakeComponent<TCorvaneIO>(nullptr);
            TEventLog events(*io);
            if (none)
                io->SetCVBitmap(nullptr);
            f.SaveFile(*io, file);
            EXPECT_TRUE(io->GetAborting());
            // Cleared so that the second check sees the result of SaveToFile and not the flag left
            // by the named method.
            io->SetAborting(false);
            io->SaveToFile(file);
            EXPECT_TRUE(io->GetAborting());
            EXPECT_EQ(TTempFolder::Read(file), original);
            // Having nothing to write still ends in a finish event, one for each of the two
            // refused saves.
            EXPECT_EQ(events.FinishCount(), 2);
        }
    }
    // A format reached through the frame without named methods of its own behaves alike.
    auto io = MakeComponent<TTestIO>(nullptr);
    io->UseTinyCodecFor({ioTGA});
    const std::string file = Folder.Write("keep.tga", original);
    io->SaveToFile(file);
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(TTempFolder::Read(file), original);
}

TEST_F(FrontEnds, AFailedLoadStillSettlesTheParametersAndTheView)
{
    auto view = MakeComponent<TIOViewDouble>(nullptr);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    TEventLog events(*io);
    io->SetAttachedCorvane(view.get());
    // A leftover name that the load must replace even though it fails on the file's content.
    io->Params().FileName = "stale";
    io->LoadFromFileBMP(QM_TEST_DATA_DIR "/bmp/cut-header.bmp");
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(io->Params().FileType, ioBMP);
    EXPECT_EQ(io->Params().FileName, QM_TEST_DATA_DIR "/bmp/cut-header.bmp");
    // The view is updated once although no picture was read, so it is not left waiting for a load
    // that has ended.
    EXPECT_EQ(view->UpdateCount, 1);
    EXPECT_EQ(events.FinishCount(), 1);
}

// A file that cannot be opened or created raises an exception and sends no finish event, unlike
// damaged content, which sets the abort flag and still finishes.
TEST_F(FrontEnds, AFileThatCannotBeOpenedRaisesWithoutFinishing)
{
    for (const TFormatCase& f : kFormats) {
        SCOPED_TRACE(f.Name);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        // The save needs a picture here: it looks for one before creating the file, and without
        // one it would abort before reaching the error expected below.
        ASSERT_TRUE(io->GetCVBitmap()->Allocate(2, 2, cv24RGB));
        TEventLog events(*io);
        EXPECT_THROW(f.LoadFile(*io, Folder.File("missing") + f.Extension), EFOpenError);
        EXPECT_TRUE(io->GetAborting());
        EXPECT_THROW(f.SaveFile(*io, Folder.File("no/folder/out") + f.Extension), EFCreateError);
        EXPECT_TRUE(io->GetAborting());
        EXPECT_EQ(events.FinishCount(), 0);
    }
}

// BMP and PNG loads pass the read resolution to an attached view; GIF loads do not.
TEST_F(FrontEnds, LoadsTellTheViewTheResolutionAsTheFormatSays)
{
    for (const TFormatCase& f : kFormats) {
        SCOPED_TRACE(f.Name);
        auto source = Stripes(4, 4);
        auto writer = MakeComponent<TCorvaneIO>(nullptr);
        writer->SetAttachedCVBitmap(source.get());
        TMemoryStream stream;
        f.SaveStream(*writer, &stream);
        writer->SetAttachedCVBitmap(nullptr);
        const std::string file = Folder.File(std::string("res") + f.Extension);
        std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
        stream.SetPosition(0);
        stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
        // The file gets exactly the bytes in the stream, so both loads below read the same
        // resolution.
        Folder.Write(std::string("res") + f.Extension, bytes);

        auto view = MakeComponent<TIOViewDouble>(nullptr);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetAttachedCorvane(view.get());
        f.LoadFile(*io, file);
        stream.SetPosition(0);
        f.LoadStream(*io, &stream);
        // Two loads give two resolution calls for BMP and PNG and none for GIF, while the view is
        // updated twice in each case.
        EXPECT_EQ(view->ViewerDPICount, f.TellsTheView ? 2 : 0);
        EXPECT_EQ(view->UpdateCount, 2);
    }
}

TEST_F(FrontEnds, AGifLoadComposesTheWantedFrameAndCountsTheFrames)
{
    const std::string file = QM_TEST_DATA_DIR "/gif/disposal.gif";
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->Params().SetImageIndex(2);
    // The result is the number of frames in the file, 5, and not the index of the one composed, 2.
    EXPECT_EQ(io->LoadFromFileGIF(file), 5);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(io->Params().GIF_ImageIndex, 2);
    EXPECT_EQ(io->Params().GIF_ImageCount, 5);

    // The same frame as the compositing gives it.
    TCVBitmap expected;
    TIOParamsVals params(nullptr);
    params.SetImageIndex(2);
    TProgressRec progress;
    std::atomic<bool> abort{false};
    // The record holds only a pointer to the flag, so the flag must live until the composing call
    // returns.
    progress.AbortFlag = &abort;
    TCVWideFileStream stream(file, kOpenReadDenyWrite);
    ASSERT_EQ(CVComposeGIFFrames(&stream, expected, params, progress, {}), 5);
    EXPECT_TRUE(SamePixels(expected, *io->GetCVBitmap()));
    // Frame 2 has no transparent colour: the background is the file's.
    ASSERT_FALSE(io->Params().GIF_Transparent);
    EXPECT_EQ(io->GetReBackground(), TRGB2TColor(io->Params().GIF_Background));
}

// The background follows the file: a GIF's transparent colour when it has one, a PNG's background chunk.
TEST_F(FrontEnds, LoadsTakeTheBackgroundTheFileAsksFor)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetReBackground(0x123456);
    io->LoadFromFileGIF(QM_TEST_DATA_DIR "/gif/transparent.gif");
    ASSERT_TRUE(io->Params().GIF_Transparent);
    EXPECT_EQ(io->GetReBackground(), TRGB2TColor(io->Params().GIF_TranspColor));

    // meta.png carries a background of 255, 128, 0; grey8.png carries none, so the background stays.
    io->LoadFromFilePNG(QM_TEST_DATA_DIR "/png/meta.png");
    // A TColor keeps red in its lowest byte: 255 is 0xFF, 128 shifted by 8 bits is 0x8000 and blue
    // is 0, which together give 0x0080FF.
    EXPECT_EQ(io->GetReBackground(), TColor(0x0080FF));
    io->SetReBackground(0x123456);
    io->LoadFromFilePNG(QM_TEST_DATA_DIR "/png/grey8.png");
    // A failed load could also leave the background alone, so success is checked before the
    // unchanged colour is taken as proof.
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(io->GetReBackground(), TColor(0x123456));
}

TEST_F(FrontEnds, AnAsynchronousGifLoadReturnsMinusOneAndCountsThroughTheParameters)
{
    auto view = MakeComponent<TIOViewDouble>(nullptr);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    int finishes = 0;
    view->OnFinishWork = [&](TObject*) { ++finishes; };
    io->OnFinishWork = [](TObject*) {};
    io->SetAttachedCorvane(view.get());
    io->SetAsyncMode(true);
    // The frame count is not known when the call returns, so -1 stands in for it and the real
    // count arrives in GIF_ImageCount.
    EXPECT_EQ(io->LoadFromFileGIF(QM_TEST_DATA_DIR "/gif/disposal.gif"), -1);
    io->WaitThreads(false);
    // The order matters: the worker must have ended before the posted notifications are delivered,
    // and the view's finish handler is counted after that.
    view->DeliverPosted();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(io->Params().GIF_ImageCount, 5);
    EXPECT_EQ(io->Params().FileType, ioGIF);
    // The picture has landed in the attached view's own bitmap.
    EXPECT_EQ(view->Picture->GetWidth(), 16);
}

// Stream saves of the formats that have a stream header put it first when StreamHeaders is set; a file save
// never does.
TEST_F(FrontEnds, StreamHeadersFrameTheDataOfTheirFormats)
{
    auto io = MakeComponent<TTestIO>(nullptr);
    io->UseTinyCodecFor({ioJPEG, ioPCX});
    ASSERT_TRUE(io->GetCVBitmap()->Allocate(2, 2, cv24RGB));
    io->SetStreamHeaders(true);
    TMemoryStream stream;
    // Three bytes in front show that the header goes to the stream's current position and not to
    // its start.
    stream.WriteBuffer("pre", 3);
    io->SaveToStream(&stream, ioJPEG);
    ASSERT_FALSE(io->GetAborting());
    const int64_t size = stream.GetSize();
    stream.SetPosition(3);
    TCVStreamHeader header;
    ASSERT_TRUE(ReadStreamHeader(&stream, header));
    EXPECT_TRUE(header.TagIs("JFIF"));
    // The length counts the data alone, so the 3 leading bytes and the header itself are taken off
    // the stream's size.
    EXPECT_EQ(header.DataLength(), size - 3 - kStreamHeaderSize);
    EXPECT_EQ(stream.GetPosition(), 3 + kStreamHeaderSize);

    // A PCX writer that fails leaves the placeholder as it was.
    TCodecLog::Get().Mode = TCodecLog::Fail;
    TMemoryStream failed;
    io->SaveToStream(&failed, ioPCX);
    EXPECT_TRUE(io->GetAborting());
    failed.SetPosition(0);
    ASSERT_TRUE(ReadStreamHeader(&failed, header));
    // All zeros: the tag and length are filled in only after the writer succeeds, so a failed save
    // cannot pass for a complete one.
    EXPECT_EQ(header.Bytes, (std::array<uint8_t, kStreamHeaderSize>{}));

    TCodecLog::Get().Mode = TCodecLog::Normal;
    // StreamHeaders is still on here, so a header in the file would make its first byte the 'J' of
    // the JFIF tag.
    io->SaveToFile(Folder.File("out.jpg"));
    EXPECT_EQ(TTempFolder::Read(Folder.File("out.jpg")).at(0), 'B') << "the tiny codec's own first byte";
}

// The whole text must match, not just its beginning: the bytes J, F, 0, F read as "JF", and JFIFX
// without a zero reads as all five letters, so neither equals "JFIF".
TEST(StreamHeader, TheTagIsReadAsTextUpToItsFirstZero)
{
    struct
    {
        std::array<uint8_t, 5> Start;
        bool IsJfif;
    } const cases[] = {
        {{'J', 'F', 'I', 'F', 0}, true},
        {{'J', 'F', 'I', 'F', 'X'}, false},  // the fifth byte belongs to the text when it is not zero
        {{'J', 'F', 0, 'F', 0}, false},
        {{'T', 'I', 'F', 'F', 0}, false},
    };
    for (const auto& c : cases) {
        TCVStreamHeader header;
        std::copy(c.Start.begin(), c.Start.end(), header.Bytes.begin());
        EXPECT_EQ(header.TagIs("JFIF"), c.IsJfif);
    }
}

} // namespace
} // namespace qm::test

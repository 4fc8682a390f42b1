// Edits of animated GIF files: inserting and deleting frames and the looping block, checked against what
// ImageMagick reads from the edited files.
#include "gif_test_util.h"
#include "tests/support/file_size_limit.h"

#include "core/base/pixel_routines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// A 7 x 5 picture of three colours, unlike any frame of the test files.
std::unique_ptr<TCVBitmap> NewFrame()
{
    auto b = std::make_unique<TCVBitmap>(7, 5, cv24RGB);
    // Columns 0 and 1 are red over the full height; the rest is green in rows 0 to 2 and blue in
    // rows 3 and 4. Three colours need two bits, which the test that asks for one bit relies on.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            b->SetPixels_cv24RGB(x, y,
                                 x < 2   ? CreateRGB(200, 10, 10)
                                 : y < 3 ? CreateRGB(10, 200, 10)
                                         : CreateRGB(90, 90, 250));
    return b;
}

class GifEdit : public GifTest
{
protected:
    // The copy keeps the file's name in the scratch folder, so a second call with the same name
    // replaces an edited copy with the unedited bytes. Loops over several edits depend on that.
    std::string CopyOf(const std::string& file)
    {
        const std::string path = Scratch(file);
        WriteFileBytes(path, ReadFileBytes(GifPath(file)));
        return path;
    }

    struct TInserted
    {
        // What the insertion returned: the new number of frames, or 0 when nothing was inserted.
        int32_t Result = 0;
        bool Aborted = false;
        std::vector<int32_t> Steps;
    };

    // Inserts NewFrame() as frame Index of the file, through a stream.
    TInserted Insert(const std::string& path, int32_t index, int32_t bits = 8)
    {
        TMemoryStream stream;
        FillStream(stream, ReadFileBytes(path));
        TIOParamsVals params(nullptr);
        params.SetImageIndex(index);
        params.BitsPerSample = bits;
        // The delay and the position differ from zero so that ExpectNewFrame can tell them from
        // defaults. It repeats the numbers 25, 3 and 2, so change both places together.
        params.GIF_DelayTime = 25;
        params.GIF_XPos = 3;
        params.GIF_YPos = 2;
        std::atomic<bool> aborting{false};
        TInserted r;
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        // The callback writes into r by reference, so r has to be declared before progress and
        // outlive the call below.
        progress.OnProgress = [&](TObject*, int32_t percent) { r.Steps.push_back(percent); };
        auto picture = NewFrame();
        r.Result = _InsertGIFImStream(&stream, *picture, params, progress);
        r.Aborted = aborting.load();
        // The stream's bytes go back to the same path whatever the result was, so later checks
        // read the edited file by name.
        WriteFileBytes(path, StreamBytes(stream));
        return r;
    }

    // Frame Edited of one file as ImageMagick reads it equals frame Original of the other.
    void ExpectSameFrame(const std::string& edited, int32_t e, const std::string& original, int32_t o)
    {
        // The frames of one file differ in size, so the size to compare at comes from the original
        // frame and is used for both pictures.
        const auto frame = ReadGif(ReadFileBytes(original), o);
        const int32_t w = frame->Bitmap.GetWidth();
        const int32_t h = frame->Bitmap.GetHeight();
        EXPECT_TRUE(SameRgba(MagickFrame(edited, e, w, h), MagickFrame(original, o, w, h)))
            << "frame " << e << " against " << o;
    }

    void ExpectNewFrame(const std::string& path, int32_t index)
    {
        // The new frame is checked twice: through the project's own reader, with its control block
        // and position, and through ImageMagick, so an error shared by the writer and the reader
        // still shows.
        const auto back = ReadGif(ReadFileBytes(path), index);
        EXPECT_FALSE(back->Aborted);
        EXPECT_EQ(back->Params->GIF_DelayTime, 25);
        EXPECT_EQ(back->Params->GIF_XPos, 3);
        EXPECT_EQ(back->Params->GIF_YPos, 2);
        auto picture = NewFrame();
        const TRgba expected = RgbaOf(*picture, nullptr);
        EXPECT_TRUE(SameRgba(RgbaOf(back->Bitmap, back->Mask.get()), expected));
        EXPECT_TRUE(SameRgba(expected, MagickFrame(path, index, 7, 5)));
    }
};

TEST_F(GifEdit, InsertingPlacesTheFrameBeforeTheOneAtItsIndex)
{
    const std::string original = GifPath("disposal.gif");
    const std::string path = CopyOf("disposal.gif");
    const TInserted r = Insert(path, 2);
    // Five frames and the new one.
    EXPECT_EQ(r.Result, 6);
    EXPECT_FALSE(r.Aborted);
    EXPECT_EQ(r.Steps, (std::vector<int32_t>{0, 30, 70, 100}));
    EXPECT_EQ(ReadGif(ReadFileBytes(path), 0)->FrameCount, 6);
    ExpectNewFrame(path, 2);
    // Index 2 is the new frame. Frames 0 and 1 stay where they were, while 3, 4 and 5 are compared
    // with the original 2, 3 and 4.
    for (int32_t e : {0, 1, 3, 4, 5})
        ExpectSameFrame(path, e, original, e < 2 ? e : e - 1);
    // The frame after the new one keeps its own control block.
    EXPECT_EQ(ReadGif(ReadFileBytes(path), 3)->Params->GIF_Disposal, ioGIF_DrawBackground);
}

TEST_F(GifEdit, InsertingAtTheFrameCountOrBeyondAppends)
{
    // Index 5 equals the frame count and 9 lies beyond it. Both must give the new frame index 5,
    // behind the old last frame 4.
    for (int32_t index : {5, 9}) {
        const std::string path = CopyOf("disposal.gif");
        EXPECT_EQ(Insert(path, index).Result, 6) << index;
        ExpectNewFrame(path, 5);
        ExpectSameFrame(path, 4, GifPath("disposal.gif"), 4);
    }
}

TEST_F(GifEdit, InsertingFirstBeforeAFrameWithoutAControlBlock)
{
    // gifsicle wrote the frame without a graphic control extension.
    const std::string path = CopyOf("no_control.gif");
    // The file has one frame, which moves to index 1. The delay of 25 read back from frame 0 shows
    // that the new frame got a control block although its neighbour has none.
    EXPECT_EQ(Insert(path, 0).Result, 2);
    ExpectNewFrame(path, 0);
    ExpectSameFrame(path, 1, GifPath("no_control.gif"), 0);
    const TBytes bytes = ReadFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a"); // was GIF89a; 87a files become 89a too
}

TEST_F(GifEdit, AnInsertedFrameKeepsItsColoursWhenOneBitCannotHoldThem)
{
    const std::string path = CopyOf("transparent.gif");
    // The third argument asks for one bit per sample, too few for the three colours of NewFrame().
    EXPECT_EQ(Insert(path, 1, 1).Result, 2);
    const auto back = ReadGif(ReadFileBytes(path), 1);
    // The depth goes up to 8, not to the two bits that would just hold three colours.
    EXPECT_EQ(back->Params->BitsPerSample, 8);
    ExpectNewFrame(path, 1);
}

TEST_F(GifEdit, InsertingWorksFromTheStreamPositionAndThroughAFile)
{
    const TBytes gif = ReadFileBytes(GifPath("transparent.gif"));
    TBytes prefixed{'J', 'U', 'N', 'K'};
    prefixed.insert(prefixed.end(), gif.begin(), gif.end());
    TMemoryStream stream;
    FillStream(stream, prefixed);
    // The GIF starts behind four foreign bytes. The edit has to take the stream position as the
    // start of the file and keep what lies before it.
    stream.SetPosition(4);
    TIOParamsVals params(nullptr);
    params.SetImageIndex(1);
    // Neither an abort flag nor a progress callback is set here, so the edit has to work without
    // both.
    TProgressRec progress;
    auto picture = NewFrame();
    EXPECT_EQ(_InsertGIFImStream(&stream, *picture, params, progress), 2);
    const TBytes after = StreamBytes(stream);
    EXPECT_EQ(std::string(after.begin(), after.begin() + 7), "JUNKGIF");
    // The first four bytes are skipped because ReadGif expects the GIF at the start of its bytes.
    EXPECT_EQ(ReadGif(TBytes(after.begin() + 4, after.end()), 0)->FrameCount, 2);

    const std::string path = CopyOf("transparent.gif");
    // The same parameters serve again: index 1 in a file of one frame appends.
    EXPECT_EQ(_InsertGIFIm(path, *picture, params, progress), 2);
    EXPECT_EQ(ReadGif(ReadFileBytes(path), 1)->Bitmap.GetWidth(), 7);
}

// Each edit by file name writes a file longer than 100 bytes; with files limited to that, the write fails as on a
// full disk. The edit raises, and the user's file keeps every byte with nothing left beside it.
TEST_F(GifEdit, AnEditWhoseWriteFailsLeavesTheFileAsItWas)
{
    auto picture = NewFrame();
    TIOParamsVals params(nullptr);
    params.SetImageIndex(1);
    TProgressRec progress;
    // Each entry pairs a label for the failure message with an edit by file name, so that one loop
    // can put all three through the same failing write.
    const std::pair<const char*, std::function<void(const std::string&)>> edits[] = {
        {"inserting a frame", [&](const std::string& path) { _InsertGIFIm(path, *picture, params, progress); }},
        {"deleting a frame", [](const std::string& path) { _DeleteGIFIm(path, 1, true); }},
        {"adding the looping block", [](const std::string& path) { _GIFMakeAnimate(path, 3, 0, 0); }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        const std::string path = CopyOf("disposal.gif");
        const TBytes before = ReadFileBytes(path);
        {
            // The limit has its own scope because the next pass must be able to write a full copy
            // of the file again.
            const TFileSizeLimit limit(100);
            EXPECT_THROW(edit(path), EWriteError);
        }
        EXPECT_EQ(ReadFileBytes(path), before);
        // A default-made directory iterator marks the end, so this counts the entries of the
        // scratch folder. The passes share one file name, so the count stays 1 unless an edit
        // leaves a second file behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FFolder.Path()), {}), 1);
    }
}

TEST_F(GifEdit, AFailedInsertionLeavesTheStreamAsItWas)
{
    struct TCase
    {
        const char* Why;
        TBytes Bytes;
        // The state expected of the abort flag after the call, which starts out false.
        bool Aborted;
        bool Encoder;
    };
    const TCase cases[] = {
        {"not a GIF: the flag is cleared", {'h', 'e', 'l', 'l', 'o'}, false, true},
        {"a sub-block runs past the end", ReadFileBytes(GifPath("cut_data.gif")), true, true},
        {"the header ends early", ReadFileBytes(GifPath("cut_header.gif")), true, true},
        {"no encoder is installed", ReadFileBytes(GifPath("transparent.gif")), true, false},
    };
    for (const TCase& c : cases) {
        // The encoder is reached through a global hook, so each case sets it anew instead of
        // inheriting the state of the case before.
        DefGIF_LZWCOMPFUNC = c.Encoder ? &GIFLZWCompress : nullptr;
        TMemoryStream stream;
        FillStream(stream, c.Bytes);
        TIOParamsVals params(nullptr);
        params.SetImageIndex(1);
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        auto picture = NewFrame();
        // The result is 0 in all four cases. Only the abort flag tells data that is no GIF at all,
        // where it stays false, from a damaged file or a missing encoder.
        EXPECT_EQ(_InsertGIFImStream(&stream, *picture, params, progress), 0) << c.Why;
        EXPECT_EQ(aborting.load(), c.Aborted) << c.Why;
        EXPECT_EQ(StreamBytes(stream), c.Bytes) << c.Why;
    }
}

TEST_F(GifEdit, DeletingAFrameTakesItsControlBlockWithIt)
{
    const std::string original = GifPath("disposal.gif");
    const std::string path = CopyOf("disposal.gif");
    EXPECT_EQ(_DeleteGIFIm(path, 2, true), 4);
    // Index 2 now holds the original frame 3. Had the deleted frame's control block stayed behind,
    // the disposal read here would be ioGIF_DrawBackground.
    const auto back = ReadGif(ReadFileBytes(path), 2);
    EXPECT_EQ(back->FrameCount, 4);
    EXPECT_EQ(back->Params->GIF_Disposal, ioGIF_RestorePrev); // frame 3's own block
    for (int32_t e = 0; e < 4; ++e)
        ExpectSameFrame(path, e, original, e < 2 ? e : e + 1);
}

TEST_F(GifEdit, DeletingWithoutSavingCountsAndChangesNothing)
{
    const std::string path = CopyOf("disposal.gif");
    const TBytes before = ReadFileBytes(path);
    // Index -1 matches no frame, so the call just counts the five. With index 0 the result is the
    // four frames that would remain.
    EXPECT_EQ(_DeleteGIFIm(path, -1, false), 5);
    EXPECT_EQ(_DeleteGIFIm(path, 0, false), 4);
    EXPECT_EQ(ReadFileBytes(path), before);

    const std::string text = Scratch("text.gif");
    WriteFileBytes(text, {'n', 'o', 't', ' ', 'a', ' ', 'g', 'i', 'f'});
    EXPECT_EQ(_DeleteGIFIm(text, 0, true), 0);
    EXPECT_EQ(ReadFileBytes(text).size(), 9u);
}

TEST_F(GifEdit, DeletingTheOnlyFrameLeavesHeaderTableAndTrailer)
{
    const std::string path = CopyOf("transparent.gif");
    // Here 0 is the number of frames left and not a failure, although text that is no GIF gives 0
    // as well.
    EXPECT_EQ(_DeleteGIFIm(path, 0, true), 0);
    const TBytes b = ReadFileBytes(path);
    // Six bytes of signature and seven of screen descriptor, a global table of 4 entries at 3
    // bytes, and the trailer.
    ASSERT_EQ(b.size(), 13u + 12u + 1u);
    EXPECT_EQ(b.back(), 0x3B);
    // A damaged file keeps what could be copied.
    EXPECT_EQ(_DeleteGIFIm(GifPath("cut_data.gif"), 3, false), 1);
}

TEST_F(GifEdit, TheLoopingBlockIsAddedOnceAndReplacedAfterwards)
{
    const std::string path = CopyOf("transparent.gif");
    TBytes before = ReadFileBytes(path);
    // Byte 4 is the second digit of the version, so this turns 89a into 87a.
    before[4] = '7'; // a GIF87a file
    WriteFileBytes(path, before);
    EXPECT_FALSE(_CheckGIFAnimate(path));
    _GIFMakeAnimate(path, 3, 20, 5);
    EXPECT_TRUE(_CheckGIFAnimate(path));
    TBytes b = ReadFileBytes(path);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
    EXPECT_EQ(b[6] | (b[7] << 8), 20); // the larger width
    EXPECT_EQ(b[8] | (b[9] << 8), 7);  // the file's own height, larger than 5
    // The application extension takes 3 + 11 + 5 = 19 bytes. It starts at 25, right after the 13
    // header bytes and the 12 of the table, and ends before 44. The loop count is the 3 near its
    // end, low byte first.
    const TBytes loop{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 3, 0, 0};
    EXPECT_EQ(TBytes(b.begin() + 25, b.begin() + 44), loop);
    EXPECT_EQ(b.size(), before.size() + 19);
    EXPECT_TRUE(SameRgba(MagickFrame(path, 0, 9, 7), MagickFrame(GifPath("transparent.gif"), 0, 9, 7)));

    // A count with two different bytes shows their order: in the block at 25 the low byte lies at
    // 25 + 16 = 41 and the high byte at 42.
    _GIFMakeAnimate(path, 0x0102, 0, 0);
    b = ReadFileBytes(path);
    EXPECT_EQ(b.size(), before.size() + 19);
    EXPECT_EQ(b[41], 2);
    EXPECT_EQ(b[42], 1);
}

TEST_F(GifEdit, AFileThatHasALoopingBlockGetsItReplaced)
{
    // gifsicle puts the looping block right after the global table (ImageMagick puts it after the first
    // frame's control block, where it is not looked for).
    const std::string path = CopyOf("gifsicle_anim.gif");
    const size_t size = ReadFileBytes(path).size();
    EXPECT_TRUE(_CheckGIFAnimate(path));
    _GIFMakeAnimate(path, 7, 0, 0);
    const TBytes b = ReadFileBytes(path);
    // The old block gives way to one of equal length. An added second block would make the file 19
    // bytes longer.
    EXPECT_EQ(b.size(), size);
    const std::string text(b.begin(), b.end());
    // The first and the last occurrence are at the same place, so the name does not appear twice.
    EXPECT_EQ(text.find("NETSCAPE2.0"), text.rfind("NETSCAPE2.0"));
    EXPECT_EQ(ReadGif(b, 0)->FrameCount, 4);
    EXPECT_FALSE(_CheckGIFAnimate(GifPath("disposal.gif")));

    const std::string other = Scratch("other.gif");
    WriteFileBytes(other, {'P', 'N', 'G'});
    _GIFMakeAnimate(other, 1, 5, 5);
    EXPECT_EQ(ReadFileBytes(other), (TBytes{'P', 'N', 'G'}));
    EXPECT_FALSE(_CheckGIFAnimate(other));
}

} // namespace
} // namespace qm::test

// The GIF reader and writer: files made by ImageMagick and gifsicle read like ImageMagick reads them, damaged
// files fail through the abort flag, and pictures written here read back the same, here and in ImageMagick.
#include "gif_test_util.h"

#include "codecs/gif/gif_format.h"
#include "core/base/pixel_routines.h"
#include "core/base/view_globals.h"
#include "support/limited_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace qm::test {
namespace {

// One frame of one file with what the reader must report for it. A size of 0 with format cvnull
// means that no picture comes back, with or without an abort.
struct TReadCase
{
    const char* File;
    int32_t Index;
    int32_t Width;
    int32_t Height;
    TCVPixelFormat Format;
    // The number of frames in the whole file, whichever index is read. It is 0 where the file is
    // refused.
    int32_t Frames;
    bool Transparent; // a mask comes back
    bool Aborted;
};

// The size and the mask belong to the single frame and not to the animation's screen, so the
// frames of disposal.gif shrink from 16 x 12 to 3 x 3. An index past the last frame is no error,
// while a file that ends before the wanted frame is.
const TReadCase kGifReadCases[] = {
    {"transparent.gif", 0, 9, 7, cv24RGB, 1, true, false},
    {"interlaced.gif", 0, 13, 11, cv24RGB, 1, false, false},
    {"no_control.gif", 0, 13, 11, cv24RGB, 1, false, false},
    {"bilevel9.gif", 0, 9, 5, cv1g, 1, false, false},
    {"narrow.gif", 0, 1, 6, cv1g, 1, false, false},
    {"white_black.gif", 0, 9, 5, cv24RGB, 1, false, false}, // two entries, but white first: not two-level
    {"disposal.gif", 0, 16, 12, cv24RGB, 5, false, false},
    {"disposal.gif", 1, 6, 5, cv24RGB, 5, true, false}, // local table of 4
    {"disposal.gif", 2, 5, 4, cv24RGB, 5, false, false},
    {"disposal.gif", 3, 4, 4, cv24RGB, 5, true, false},
    {"disposal.gif", 4, 3, 3, cv24RGB, 5, false, false},
    {"gifsicle_anim.gif", 0, 16, 12, cv24RGB, 4, false, false},
    {"gifsicle_anim.gif", 1, 5, 4, cv24RGB, 4, false, false},
    {"gifsicle_anim.gif", 2, 4, 4, cv24RGB, 4, true, false},
    {"gifsicle_anim.gif", 3, 3, 3, cv24RGB, 4, false, false},
    {"disposal.gif", 7, 0, 0, cvnull, 5, false, false},        // no such frame: only the count
    {"cut_header.gif", 0, 0, 0, cvnull, 0, false, true},       // the header ends early
    {"cut_table.gif", 0, 0, 0, cvnull, 0, false, true},        // the global table ends early
    {"ends_after_table.gif", 0, 0, 0, cvnull, 0, false, true}, // nothing after the global table
    {"bad_signature.gif", 0, 0, 0, cvnull, 0, false, true},    // "GIT" instead of "GIF"
    {"cut_descriptor.gif", 0, 0, 0, cvnull, 0, false, true},   // the wanted frame's descriptor ends early
};

// This fixture serves the TEST_P below and also plain TEST_F tests. The latter have no parameter,
// so they must not call GetParam.
class GifRead : public GifTest, public testing::WithParamInterface<TReadCase>
{
};

TEST_P(GifRead, GivesTheFrameImageMagickReads)
{
    const TReadCase& c = GetParam();
    const std::string path = GifPath(c.File);
    const auto r = ReadGif(ReadFileBytes(path), c.Index);
    EXPECT_EQ(r->Aborted, c.Aborted);
    EXPECT_EQ(r->FrameCount, c.Frames);
    // The image count in the parameters is compared only for files that were read; after an abort
    // the test leaves it open.
    if (!c.Aborted) {
        EXPECT_EQ(r->Params->GetImageCount(), c.Frames);
    }
    EXPECT_EQ(r->Bitmap.GetWidth(), c.Width);
    EXPECT_EQ(r->Bitmap.GetHeight(), c.Height);
    EXPECT_EQ(r->Bitmap.GetPixelFormat(), c.Format);
    // A mask must come back exactly where the frame has transparent pixels, so an unexpected mask
    // fails as much as a missing one.
    EXPECT_EQ(r->Mask != nullptr, c.Transparent);
    if (c.Format != cvnull) {
        // The mask joins the comparison as alpha, so colours and transparency are checked in one
        // step against ImageMagick.
        EXPECT_TRUE(SameRgba(RgbaOf(r->Bitmap, r->Mask.get()), MagickFrame(path, c.Index, c.Width, c.Height)));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GifRead, testing::ValuesIn(kGifReadCases),
                         [](const testing::TestParamInfo<TReadCase>& info) {
                             std::string name = info.param.File;
                             // The index is part of the name because several cases use the same
                             // file and GoogleTest wants unique names: "disposal.gif" with index 2
                             // becomes "disposal_2".
                             name = name.substr(0, name.find('.')) + "_" + std::to_string(info.param.Index);
                             return name;
                         });

TEST_F(GifRead, FrameParametersComeFromItsDescriptorAndControlBlock)
{
    const auto r = ReadGif(ReadFileBytes(GifPath("disposal.gif")), 2);
    const TIOParamsVals& p = *r->Params;
    EXPECT_EQ(p.GIF_Version, "GIF89a");
    // The window is the animation's screen, while Width and OriginalHeight below are those of this
    // frame, 5 x 4 placed at (8, 5).
    EXPECT_EQ(p.GIF_WinWidth, 16);
    EXPECT_EQ(p.GIF_WinHeight, 12);
    EXPECT_EQ(p.GIF_XPos, 8);
    EXPECT_EQ(p.GIF_YPos, 5);
    EXPECT_EQ(p.Width, 5);
    EXPECT_EQ(p.OriginalHeight, 4);
    EXPECT_EQ(p.GIF_DelayTime, 10);
    EXPECT_EQ(p.GIF_Disposal, ioGIF_DrawBackground);
    EXPECT_FALSE(p.GIF_Transparent);
    EXPECT_FALSE(p.GIF_Interlaced);
    // The frame's own table counts here and not the global one: 8 entries need 3 bits.
    EXPECT_EQ(p.BitsPerSample, 3); // the local table of 8
    EXPECT_EQ(p.GetColorMapCount(), 8);
    EXPECT_EQ(p.SamplesPerPixel, 1);
    // A GIF states no resolution in dots per inch, so the default has to appear.
    EXPECT_EQ(p.GetDpiX(), gDefaultDPIX);
    EXPECT_TRUE(EqualRGB(p.GIF_Background, CreateRGB(0x23, 0x23, 0x6F))); // global entry 0

    const auto third = ReadGif(ReadFileBytes(GifPath("disposal.gif")), 3);
    EXPECT_EQ(third->Params->GIF_Disposal, ioGIF_RestorePrev);
    EXPECT_TRUE(third->Params->GIF_Transparent);
    EXPECT_TRUE(EqualRGB(third->Params->GIF_TranspColor, CreateRGB(0, 0, 0))); // local entry 1
    EXPECT_TRUE(ReadGif(ReadFileBytes(GifPath("interlaced.gif")), 0)->Params->GIF_Interlaced);
}

TEST_F(GifRead, TheFileCommentsComeBackOnceWhicheverFrameIsRead)
{
    const TBytes bytes = ReadFileBytes(GifPath("gifsicle_anim.gif"));
    auto r = ReadGif(bytes, 0);
    ASSERT_EQ(r->Params->GIF_Comments.GetCount(), 2);
    // The order is that of the file.
    EXPECT_EQ(r->Params->GIF_Comments.GetStrings(0), "frame one");
    EXPECT_EQ(r->Params->GIF_Comments.GetStrings(1), "a second comment");
    // The frames read one after another with the same parameters, as a load of every frame reads them.
    for (int32_t frame = 1; frame < 4; ++frame) {
        // The stream is new on each pass while r keeps its picture, mask and parameters, so
        // anything a read leaves in them meets the next read.
        TMemoryStream stream;
        FillStream(stream, bytes);
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        int32_t frames = 0;
        r->Params->SetImageIndex(frame);
        ReadGIFStream(&stream, r->Bitmap, frames, *r->Params, progress, false, r->Mask, false);
        ASSERT_FALSE(aborting.load());
        // The file's two comments must replace those already there. If they were appended, the
        // count would be 4 after frame 1 and 8 after frame 3.
        EXPECT_EQ(r->Params->GIF_Comments.GetCount(), 2) << "frame " << frame;
    }
}

// A load of many frames keeps one walk of the file: each frame read from it, which starts at the frame's own
// blocks, comes back as a read of the whole file gives it, from whole files and damaged ones alike, for every
// index (past the last too).
TEST_F(GifRead, AFrameReadFromAKeptWalkIsTheFrameReadAlone)
{
    for (const char* file : {"disposal.gif", "gifsicle_anim.gif", "transparent.gif", "no_table.gif", "cut_data.gif",
                             "cut_descriptor.gif", "ends_after_table.gif"}) {
        SCOPED_TRACE(file);
        const TBytes bytes = ReadFileBytes(GifPath(file));
        qm::gif::TGIFWalk walk;
        // Index -1 names no frame, so this call serves to fill the walk and to count. The reads
        // below get the filled walk and start from its frame positions.
        const auto counted = ReadGif(bytes, -1, false, false, false, &walk);
        // A walk counts as complete for the damaged files too, where it holds the frames that were
        // found.
        ASSERT_TRUE(walk.Complete);
        EXPECT_EQ(static_cast<int32_t>(walk.FrameStarts.size()), counted->FrameCount);
        // The range goes one past both ends: -1 and the frame count name no frame, and both ways
        // of reading must agree on that as well.
        for (int32_t index = -1; index <= counted->FrameCount; ++index) {
            SCOPED_TRACE(index);
            const auto alone = ReadGif(bytes, index);
            // The same bytes and index as the read above; the kept walk is the one difference, so
            // any mismatch below comes from it.
            const auto kept = ReadGif(bytes, index, false, false, false, &walk);
            EXPECT_EQ(kept->Aborted, alone->Aborted);
            EXPECT_EQ(kept->FrameCount, alone->FrameCount);
            EXPECT_EQ(kept->Params->GetImageCount(), alone->Params->GetImageCount());
            EXPECT_EQ(kept->Bitmap.GetPixelFormat(), alone->Bitmap.GetPixelFormat());
            EXPECT_TRUE(SameRgba(RgbaOf(kept->Bitmap, kept->Mask.get()), RgbaOf(alone->Bitmap, alone->Mask.get())));
            EXPECT_EQ(kept->Params->GIF_XPos, alone->Params->GIF_XPos);
            EXPECT_EQ(kept->Params->GIF_DelayTime, alone->Params->GIF_DelayTime);
            EXPECT_EQ(kept->Params->GIF_Disposal, alone->Params->GIF_Disposal);
            EXPECT_EQ(kept->Params->GIF_Transparent, alone->Params->GIF_Transparent);
            EXPECT_EQ(kept->Params->GIF_Comments.GetText(), alone->Params->GIF_Comments.GetText());
        }
    }
}

TEST_F(GifRead, APreviewReadsTheParametersAndNoPixels)
{
    // The third argument asks for a preview. Frame 1 is used because it has a local table of 4 and
    // a transparent index, which a preview still has to report.
    const auto r = ReadGif(ReadFileBytes(GifPath("disposal.gif")), 1, true);
    EXPECT_FALSE(r->Aborted);
    EXPECT_TRUE(r->Bitmap.IsEmpty());
    EXPECT_EQ(r->Mask, nullptr);
    EXPECT_EQ(r->FrameCount, 5);
    EXPECT_EQ(r->Params->Width, 6);
    EXPECT_EQ(r->Params->GetColorMapCount(), 4);
    EXPECT_TRUE(r->Params->GIF_Transparent);
}

TEST_F(GifRead, NativeFormatKeepsThePaletteAndTheIndices)
{
    // The last argument asks for the native format. Without it the same file comes back as
    // cv24RGB.
    const auto r = ReadGif(ReadFileBytes(GifPath("transparent.gif")), 0, false, false, true);
    ASSERT_EQ(r->Bitmap.GetPixelFormat(), cv8p);
    EXPECT_TRUE(EqualRGB(r->Bitmap.GetPalette(0), CreateRGB(255, 0, 0)));
    EXPECT_TRUE(EqualRGB(r->Bitmap.GetPalette(1), CreateRGB(0, 0, 255)));
    EXPECT_EQ(r->Bitmap.GetPixels_cv8(0, 0), 1); // blue corner
    EXPECT_EQ(r->Bitmap.GetPixels_cv8(8, 0), 0); // red
    // A transparent pixel keeps its index in the native picture instead of being replaced by a
    // colour.
    EXPECT_EQ(r->Bitmap.GetPixels_cv8(5, 3), 2); // the transparent index
}

TEST_F(GifRead, TransparencyCanBeLeftOutAndAMaskWithoutTransparentPixelsIsFreed)
{
    const TBytes bytes = ReadFileBytes(GifPath("transparent.gif"));
    // The fourth argument leaves transparency out, so there is no mask although the file has
    // transparent pixels.
    EXPECT_EQ(ReadGif(bytes, 0, false, true)->Mask, nullptr);
    // The transparent index made 3, an entry no pixel uses.
    TBytes unused = bytes;
    // The control block starts behind the 13 header bytes and the 12 of the table, at 25, and its
    // transparent index is the byte 6 further on, at 31.
    unused[31] = 3;
    const auto r = ReadGif(unused, 0);
    // The parameters still report what the file declares; only the mask, which would be opaque all
    // over, is dropped.
    EXPECT_TRUE(r->Params->GIF_Transparent);
    EXPECT_EQ(r->Mask, nullptr);
}

TEST_F(GifRead, TheMaskHasTheFrameSizeAndItsBox)
{
    const auto r = ReadGif(ReadFileBytes(GifPath("transparent.gif")), 0);
    ASSERT_NE(r->Mask, nullptr);
    EXPECT_EQ(r->Mask->GetBitsPerPixel(), 8);
    // In the mask 0 is transparent and 255 opaque. Full is false since at least one pixel is not
    // opaque.
    EXPECT_EQ(r->Mask->GetPixel(5, 3), 0);
    EXPECT_EQ(r->Mask->GetPixel(4, 3), 255);
    EXPECT_FALSE(r->Mask->Full);
    EXPECT_EQ(r->Mask->X1, 0);
    // The box includes its last row: 6 for a height of 7.
    EXPECT_EQ(r->Mask->Y2, 6);
}

TEST_F(GifRead, DataThatEndsEarlyGivesTheRowsItHoldsAndAborts)
{
    const auto good = ReadGif(ReadFileBytes(GifPath("transparent.gif")), 0);
    const auto cut = ReadGif(ReadFileBytes(GifPath("cut_data.gif")), 0);
    EXPECT_FALSE(good->Aborted);
    EXPECT_TRUE(cut->Aborted);
    ASSERT_EQ(cut->Bitmap.GetWidth(), 9);
    // Row 0 lies before the cut, so it must match the undamaged file pixel by pixel even though
    // the read aborts.
    for (int32_t x = 0; x < 9; ++x)
        EXPECT_TRUE(EqualRGB(cut->Bitmap.GetPixels(x, 0), good->Bitmap.GetPixels(x, 0))) << x;
    // Pixels the data does not reach show entry 0.
    EXPECT_TRUE(EqualRGB(cut->Bitmap.GetPixels(8, 6), CreateRGB(255, 0, 0)));
}

TEST_F(GifRead, AFrameWithoutAnyColourTableIsShownThroughAGreyRamp)
{
    const auto r = ReadGif(ReadFileBytes(GifPath("no_table.gif")), 0);
    EXPECT_FALSE(r->Aborted);
    EXPECT_EQ(r->Params->BitsPerSample, 8);
    // The ramp has an entry for all 256 indices, and index i is shown as the grey (i, i, i).
    EXPECT_EQ(r->Params->GetColorMapCount(), 256);
    EXPECT_TRUE(EqualRGB(r->Bitmap.GetPixels(0, 0), CreateRGB(1, 1, 1))); // index 1
    EXPECT_TRUE(EqualRGB(r->Bitmap.GetPixels(8, 0), CreateRGB(0, 0, 0))); // index 0
}

TEST_F(GifRead, IndicesPastTheColourTableAreBounded)
{
    // A table of 2 entries; the pixels of index 2 and the transparent index 2 lie past it.
    const auto r = ReadGif(ReadFileBytes(GifPath("small_table.gif")), 0);
    EXPECT_FALSE(r->Aborted);
    EXPECT_EQ(r->Params->GetColorMapCount(), 2);
    // A transparent index past the table has no colour of its own, so black is reported for it.
    EXPECT_TRUE(EqualRGB(r->Params->GIF_TranspColor, CreateRGB(0, 0, 0)));
    EXPECT_TRUE(EqualRGB(r->Bitmap.GetPixels(5, 3), CreateRGB(255, 0, 0))); // entry 0
    ASSERT_NE(r->Mask, nullptr);
    EXPECT_EQ(r->Mask->GetPixel(5, 3), 0); // still transparent: the index is the file's
    const auto native = ReadGif(ReadFileBytes(GifPath("small_table.gif")), 0, false, false, true);
    // The native picture stores 0 in place of the index 2, so its indices stay within the table of
    // two entries.
    EXPECT_EQ(native->Bitmap.GetPixels_cv8(5, 3), 0);
}

TEST_F(GifRead, AReaderWithoutADecoderOrWithDataItCannotReadFails)
{
    const TBytes bytes = ReadFileBytes(GifPath("transparent.gif"));
    // The decoder is a global hook. It is installed again below so that the next failure comes
    // from the data and not from the missing hook.
    DefGIF_LZWDECOMPFUNC = nullptr;
    EXPECT_TRUE(ReadGif(bytes, 0)->Aborted);
    CVInstallGIFLZW();
    TBytes badSize = bytes;
    // The table ends at 25, the control block takes 8 bytes and the image descriptor 10, so the
    // code size is byte 43. The decoder accepts sizes from 2 to 9.
    badSize[43] = 12; // code size 12: the decoder reads nothing
    EXPECT_TRUE(ReadGif(badSize, 0)->Aborted);
    EXPECT_FALSE(ReadGif(badSize, 0, true)->Aborted); // a preview does not decode
}

TEST_F(GifRead, AFrameTooLargeForTheDataLeftIsRefusedBeforeAllocating)
{
    TBytes huge = ReadFileBytes(GifPath("transparent.gif"));
    // The image descriptor starts at 25 + 8 = 33, with the width 5 bytes into it and the height 7.
    // 65535 x 65535 is over four billion pixels, which the few bytes of this file cannot fill.
    qm::gif::PutWord(huge, 33 + 5, 65535); // the frame's width
    qm::gif::PutWord(huge, 33 + 7, 65535); // and height
    const auto r = ReadGif(huge, 0);
    EXPECT_TRUE(r->Aborted);
    // The picture stays empty, so the size was refused before any pixels were set up.
    EXPECT_TRUE(r->Bitmap.IsEmpty());
    EXPECT_EQ(r->Params->Width, 65535); // the parameters keep what was read
}

// The same size, format and pixels.
bool SamePicture(TCVBitmap& a, TCVBitmap& b)
{
    // The sizes are compared first, so the loops below stay inside both pictures. Two empty
    // pictures of the same format count as equal.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPixelFormat() != b.GetPixelFormat())
        return false;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            if (!EqualRGB(a.GetPixels(x, y), b.GetPixels(x, y)))
                return false;
    return true;
}

// Every cut copy either aborts or, when the cut left the wanted frame whole, reads exactly like the whole file;
// every copy with a damaged byte either aborts or gives a picture of the size its frame header states.
TEST_F(GifRead, DamagedCopiesOfEveryFileAbortOrGiveAWholeFrame)
{
    for (const char* file : {"transparent.gif", "disposal.gif", "gifsicle_anim.gif", "interlaced.gif"}) {
        const TBytes bytes = ReadFileBytes(GifPath(file));
        // The files with one frame have no frame 1 or 3. Reading those gives an empty picture
        // without an abort, and a cut copy then has to do the same or abort.
        for (int32_t index : {0, 1, 3}) {
            const auto whole = ReadGif(bytes, index);
            // The cuts begin with an empty file and go on in steps of 3 bytes, which keeps the
            // number of reads down.
            for (size_t cut = 0; cut < bytes.size(); cut += 3) {
                const TBytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
                const auto r = ReadGif(part, index);
                if (whole->Aborted) {
                    EXPECT_TRUE(r->Aborted) << file << " frame " << index << " cut at " << cut;
                } else if (!r->Aborted) {
                    // A cut behind the wanted frame may pass unnoticed, but one inside it must
                    // not: a picture with missing rows and no abort is what this looks for.
                    EXPECT_TRUE(SamePicture(r->Bitmap, whole->Bitmap))
                        << file << " frame " << index << " cut at " << cut << ": a changed picture without abort";
                }
            }
        }
        for (size_t at = 0; at < bytes.size(); ++at) {
            TBytes patched = bytes;
            // The pattern has four bits set, so the byte is certain to change, in its high and in
            // its low half.
            patched[at] ^= 0xA5;
            // One byte position in three is tried on frame 0 and the others on frame 1, so both
            // frames meet damage all through the file without doubling the reads.
            const auto r = ReadGif(patched, at % 3 == 0 ? 0 : 1);
            // An abort and an empty picture are both valid answers to damage. What remains claims
            // to be a frame, so its size must be the one in its descriptor.
            if (r->Aborted || r->Bitmap.IsEmpty())
                continue;
            EXPECT_EQ(r->Bitmap.GetWidth(), r->Params->Width) << file << " byte " << at;
            EXPECT_EQ(r->Bitmap.GetHeight(), r->Params->Height) << file << " byte " << at;
        }
    }
}

// --- Writing ---------------------------------------------------------------------------------------------

// A picture of distinct colours, Colours of them, in blocks.
std::unique_ptr<TCVBitmap> Picture(int32_t width, int32_t height, int32_t colours)
{
    auto b = std::make_unique<TCVBitmap>(width, height, cv24RGB);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Blocks are 3 pixels wide and 2 high, and a step of two rows moves the colour on by
            // 7. Pixel (4, 3) gives 1 + 7 = 8. A picture of 37 x 23 reaches 12 + 77 = 89, so it
            // shows at most 90 colours however many are asked for.
            const int32_t k = (x / 3 + y / 2 * 7) % colours;
            // The casts keep the values modulo 256. Since 37 is odd, k * 37 differs in red for all
            // k below 256, so two colours are never the same.
            b->SetPixels_cv24RGB(x, y,
                                 CreateRGB(static_cast<uint8_t>(k * 37), static_cast<uint8_t>(255 - k * 11),
                                           static_cast<uint8_t>(k * 5 % 256)));
        }
    return b;
}

struct TWritten
{
    TBytes Bytes;
    bool Aborted = false;
};

// The parameters are not const because the writer also reports through them: it sets
// GIF_Transparent when it reserves an index.
TWritten Write(TCVBitmap& bitmap, TIOParamsVals& params)
{
    TMemoryStream stream;
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    WriteGIFStream(&stream, bitmap, params, progress);
    // The bytes are returned even when the write was aborted, so a test can see how far it got.
    return TWritten{StreamBytes(stream), aborting.load()};
}

struct TWriteCase
{
    const char* Name;
    TCVPixelFormat Format;
    int32_t Bits;
    // Not used for cv1g, where the test draws its own black and white pattern.
    int32_t Colours; // distinct colours of the picture
    bool Interlaced;
    bool RunEncoder; // GIFNONLZWCompress in place of the encoder
};

// The colours of each case fit its bit depth, as 16 do in 4 bits and 3 in 2 bits, so the picture
// can be compared exactly and not just roughly.
const TWriteCase kWriteCases[] = {
    {"rgb_8_bits", cv24RGB, 8, 200, false, false}, {"rgb_4_bits", cv24RGB, 4, 16, true, false},
    {"rgb_2_bits", cv24RGB, 2, 3, false, false},   {"palette_8_bits", cv8p, 8, 40, false, false},
    {"one_bit", cv1g, 1, 2, true, false},          {"run_encoder", cv24RGB, 8, 90, true, true},
};

class GifWrite : public GifTest, public testing::WithParamInterface<TWriteCase>
{
};

TEST_P(GifWrite, ReadsBackTheSameHereAndInImageMagick)
{
    const TWriteCase& c = GetParam();
    auto picture = Picture(37, 23, c.Colours);
    if (c.Format == cv1g) {
        // Allocate replaces the coloured picture by an empty one of one bit per pixel, which the
        // loops below fill.
        ASSERT_TRUE(picture->Allocate(37, 23, cv1g));
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 37; ++x)
                picture->SetPixels_cv1g(x, y, (x * y + x) % 3 == 0);
    } else if (c.Format != cv24RGB) {
        ASSERT_TRUE(picture->ConvertToPixelFormat(c.Format));
    }
    TIOParamsVals params(nullptr);
    params.BitsPerSample = c.Bits;
    params.GIF_Interlaced = c.Interlaced;
    // An encoder given in the parameters takes the place of the global one for this write alone,
    // so nothing has to be restored.
    if (c.RunEncoder)
        params.GIF_LZWCompFunc = &GIFNONLZWCompress;
    const TWritten w = Write(*picture, params);
    ASSERT_FALSE(w.Aborted);
    const TRgba expected = RgbaOf(*picture, nullptr);

    const auto back = ReadGif(w.Bytes, 0);
    ASSERT_FALSE(back->Aborted);
    EXPECT_EQ(back->Params->BitsPerSample, c.Bits);
    EXPECT_EQ(back->Params->GIF_Interlaced, c.Interlaced);
    // A black and white file comes back as cv1g. The other cases, the palette picture among them,
    // are read as cv24RGB because the native format was not asked for.
    EXPECT_EQ(back->Bitmap.GetPixelFormat(), c.Format == cv1g ? cv1g : cv24RGB);
    EXPECT_TRUE(SameRgba(RgbaOf(back->Bitmap, back->Mask.get()), expected));

    const std::string file = Scratch(std::string(c.Name) + ".gif");
    WriteFileBytes(file, w.Bytes);
    // The file also has to satisfy a foreign reader, since the project's own reader could share a
    // mistake with the writer.
    EXPECT_TRUE(SameRgba(expected, MagickFrame(file, 0, 37, 23)));
}

INSTANTIATE_TEST_SUITE_P(Formats, GifWrite, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<TWriteCase>& info) { return info.param.Name; });

// netpbm's decode of a GIF file as RGB samples (giftopnm, then ppmtoppm for one layout whatever the colours).
TBytes NetpbmRgb(const std::string& path)
{
    const TBytes ppm =
        CommandOutput("giftopnm '" + path + "' 2>/dev/null | ppmtoppm 2>/dev/null", "is the netpbm package installed?");
    // "P6", width, height, maximum, each after white space, then one white-space byte and the samples.
    size_t at = 0;
    // Four fields are stepped over, each as white space and then text, which leaves at on the
    // white space behind the maximum.
    for (int32_t field = 0; field < 4 && at < ppm.size(); ++field) {
        while (at < ppm.size() && std::isspace(ppm[at]))
            ++at;
        while (at < ppm.size() && !std::isspace(ppm[at]))
            ++at;
    }
    // Exactly one byte is skipped, because the first samples may themselves have the value of a
    // white-space character. Output that stops within the header gives an empty result.
    return at < ppm.size() ? TBytes(ppm.begin() + static_cast<std::ptrdiff_t>(at + 1), ppm.end()) : TBytes{};
}

// A grey picture of at most 2^bits evenly spaced levels, black and white among them, comes back with every
// level, here and in netpbm's reader.
TEST_F(GifWrite, GreyPicturesOfEvenlySpacedLevelsKeepEveryLevel)
{
    for (const int32_t bits : {1, 2, 4, 8}) {
        const int32_t n = 1 << bits;
        // Twice as wide as there are levels, so each row holds every level two times.
        TCVBitmap picture(2 * n, 3, cv24RGB);
        TBytes expected;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 2 * n; ++x) {
                // The levels run from 0 to 255 in equal steps: 85 for 2 bits, giving 0, 85, 170
                // and 255, then 17 for 4 bits and 1 for 8 bits.
                const auto level = static_cast<uint8_t>((255 * ((x + y) % n) + (n - 1) / 2) / (n - 1));
                picture.SetPixels_cv24RGB(x, y, TRGB{level, level, level});
                // Row by row as red, green and blue, the layout in which netpbm gives its samples.
                expected.insert(expected.end(), {level, level, level});
            }
        TIOParamsVals params(nullptr);
        params.BitsPerSample = bits;
        const TWritten w = Write(picture, params);
        ASSERT_FALSE(w.Aborted) << bits;
        const auto back = ReadGif(w.Bytes, 0);
        ASSERT_FALSE(back->Aborted) << bits;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 2 * n; ++x)
                ASSERT_TRUE(EqualRGB(back->Bitmap.GetPixels(x, y), picture.GetPixels(x, y)))
                    << bits << " bits, pixel " << x << ", " << y;
        const std::string file = Scratch("grey-" + std::to_string(bits) + ".gif");
        WriteFileBytes(file, w.Bytes);
        EXPECT_EQ(NetpbmRgb(file), expected) << bits << " bits";
    }
}

TEST_F(GifWrite, TheFileHoldsTheStatedBlocks)
{
    auto picture = Picture(5, 4, 4);
    TIOParamsVals params(nullptr);
    params.BitsPerSample = 2;
    params.GIF_DelayTime = 300;
    params.GIF_Disposal = ioGIF_RestorePrev;
    params.GIF_XPos = 7;
    params.GIF_Comments.Add("hello");
    const TBytes b = Write(*picture, params).Bytes;
    // Header, table of 4, control block and image descriptor. The test stops here if the file is
    // shorter, since the checks below index into these blocks.
    ASSERT_GT(b.size(), 13u + 12u + 8u + 10u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
    // The screen is as wide as the picture; the frame's position of 7 does not widen it.
    EXPECT_EQ(qm::gif::GetWord(b, 6), 5);
    // The top bit announces the global table, bits 4 to 6 hold the resolution less one, and the
    // low three bits hold 1 for a table of 2 to the power of 1 + 1 entries.
    EXPECT_EQ(b[10], 0x80 | (1 << 4) | 1); // global table of 4, resolution 2 bits
    EXPECT_EQ(b[12], 0);
    const size_t gce = 13 + 12;
    // The extension's two mark bytes and its length of 4 come first. The disposal 3 stands in bits
    // 2 to 4 of the next byte, and bit 0 stays clear because nothing is transparent.
    EXPECT_EQ(TBytes(b.begin() + gce, b.begin() + gce + 4), (TBytes{0x21, 0xF9, 4, 3 << 2}));
    // 300 needs both bytes of the word, so a swapped or lost high byte would show.
    EXPECT_EQ(qm::gif::GetWord(b, gce + 4), 300);
    const size_t descriptor = gce + 8;
    EXPECT_EQ(b[descriptor], 0x2C);
    EXPECT_EQ(qm::gif::GetWord(b, descriptor + 1), 7);
    EXPECT_EQ(b[descriptor + 9], 0);  // no local table, not interlaced
    EXPECT_EQ(b[descriptor + 10], 2); // code size
    // The comment goes behind the image data: its mark, a length byte, the text, a zero that ends
    // it, and then the file's trailer.
    const TBytes tail{0x21, 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 0, 0x3B};
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), b.end() - static_cast<std::ptrdiff_t>(tail.size())));
}

TEST_F(GifWrite, AnAlphaChannelReservesTheLastIndexForTransparentPixels)
{
    // At most 255 colours leave one of the 256 entries free for the transparent index.
    auto picture = Picture(20, 10, 255);
    TCVBitmap* alpha = picture->GetAlphaChannel();
    for (int32_t x = 0; x < 6; ++x)
        alpha->SetPixels_cv8(x, 2, x == 5 ? 254 : 0); // anything below 255 is transparent
    TIOParamsVals params(nullptr);
    const TBytes b = Write(*picture, params).Bytes;
    EXPECT_TRUE(params.GIF_Transparent);
    // The default depth writes a table of 256 entries, so the control block starts at 13 + 768 =
    // 781.
    const size_t gce = 13 + 256 * 3;
    // Bit 0 of this byte says that the transparent index is valid; the index itself follows the
    // two delay bytes.
    EXPECT_EQ(b[gce + 3] & 1, 1);
    EXPECT_EQ(b[gce + 6], 255); // the transparent index
    const auto back = ReadGif(b, 0);
    ASSERT_NE(back->Mask, nullptr);
    // Pixel 5 with alpha 254 must be transparent like those with 0, and its neighbour 6, still at
    // 255, must not.
    for (int32_t x = 0; x < 7; ++x)
        EXPECT_EQ(back->Mask->GetPixel(x, 2), x < 6 ? 0 : 255) << x;
    // 255 colours made: the picture's own colours stay exact.
    for (int32_t x = 0; x < 20; ++x)
        EXPECT_TRUE(EqualRGB(back->Bitmap.GetPixels(x, 5), picture->GetPixels(x, 5))) << x;
    const std::string file = Scratch("alpha.gif");
    WriteFileBytes(file, b);
    // The picture as read back here is the reference, so both readers must find the same pixels
    // transparent.
    EXPECT_TRUE(SameRgba(RgbaOf(back->Bitmap, back->Mask.get()), MagickFrame(file, 0, 20, 10)));
}

TEST_F(GifWrite, OneBitWithAnAlphaChannelDeclaresWhiteTransparent)
{
    TCVBitmap picture(8, 2, cv1g);
    picture.Fill(0);
    picture.SetPixels_cv1g(3, 0, true);
    picture.GetAlphaChannel(); // all 255, but present
    TIOParamsVals params(nullptr);
    params.BitsPerSample = 1;
    const TBytes b = Write(picture, params).Bytes;
    // The table of two entries takes 6 bytes, so the control block starts at 19 and its
    // transparent index is byte 25.
    EXPECT_EQ(b[13 + 6 + 6], 1); // the transparent index: the reserved one, white
    const auto back = ReadGif(b, 0);
    ASSERT_NE(back->Mask, nullptr);
    // The white pixel comes back transparent although its alpha is 255: for a cv1g picture the
    // channel being there is enough.
    EXPECT_EQ(back->Mask->GetPixel(3, 0), 0);
    EXPECT_EQ(back->Mask->GetPixel(2, 0), 255);
}

// With or without an alpha channel: one where every pixel is opaque (as a composed animation frame has) needs no
// reserved index, which would take the place of a colour.
TEST_F(GifWrite, TwoColoursAtOneBitKeepTheirColoursTheDarkerFirst)
{
    // Both passes must give the same file contents; only the presence of the channel in the
    // caller's picture differs.
    for (const bool opaqueAlpha : {false, true}) {
        TCVBitmap picture(10, 3, cv24RGB);
        picture.Fill(TRGB2TColor(CreateRGB(250, 240, 10)));    // light yellow
        picture.SetPixels_cv24RGB(4, 1, CreateRGB(20, 0, 90)); // dark blue
        if (opaqueAlpha)
            picture.GetAlphaChannel();
        TIOParamsVals params(nullptr);
        params.BitsPerSample = 1;
        const TBytes b = Write(picture, params).Bytes;
        // The low three bits n stand for 2 to the power of n + 1 entries, so 0 means two.
        EXPECT_EQ(b[10] & 7, 0) << opaqueAlpha; // a table of two entries
        // Blue (20, 0, 90) is darker than the yellow and comes first, although yellow fills the
        // picture and is met first.
        EXPECT_EQ(TBytes(b.begin() + 13, b.begin() + 19), (TBytes{20, 0, 90, 250, 240, 10})) << opaqueAlpha;
        EXPECT_FALSE(params.GIF_Transparent) << opaqueAlpha;
        const auto back = ReadGif(b, 0);
        EXPECT_EQ(back->Mask, nullptr) << opaqueAlpha;
        EXPECT_TRUE(SameRgba(RgbaOf(back->Bitmap, back->Mask.get()), RgbaOf(picture, nullptr))) << opaqueAlpha;
        EXPECT_EQ(picture.GetPixelFormat(), cv24RGB); // the caller's picture is not changed
        EXPECT_EQ(picture.GetHasAlphaChannel(), opaqueAlpha);
    }
}

// A file of two colours read and written again at the bit depth the reader reports keeps both colours, whatever
// pixel format the reader chose; a black-and-white file keeps its black, white table.
TEST_F(GifWrite, ATwoColourFileWrittenAgainKeepsItsColours)
{
    struct TCase
    {
        const char* File;
        // Whether the source is read in its native format with its palette and indices, or in the
        // format the reader picks.
        bool Native;
        TBytes Table; // the written global table, red, green, blue
    };
    // Red is darker than white and so stands first, in line with the order that pictures of two
    // colours are written in.
    const TBytes redWhite{255, 0, 0, 255, 255, 255};
    const TBytes blackWhite{0, 0, 0, 255, 255, 255};
    // white_black.gif has white as its first entry. It is written with black first, so its indices
    // must be exchanged along with the table.
    const TCase cases[] = {
        {"red_white.gif", false, redWhite},    {"red_white.gif", true, redWhite},
        {"bilevel9.gif", false, blackWhite},   {"white_black.gif", false, blackWhite},
        {"white_black.gif", true, blackWhite},
    };
    for (const TCase& c : cases) {
        const std::string source = GifPath(c.File);
        const auto read = ReadGif(ReadFileBytes(source), 0, false, false, c.Native);
        ASSERT_FALSE(read->Aborted) << c.File;
        ASSERT_EQ(read->Params->BitsPerSample, 1) << c.File;
        // The parameters from the read go straight into the write, as in a load followed by a
        // save, so the reported depth of one bit is what the writer works with.
        const TWritten w = Write(read->Bitmap, *read->Params);
        ASSERT_FALSE(w.Aborted) << c.File;
        EXPECT_EQ(w.Bytes[10] & 7, 0) << c.File;
        EXPECT_EQ(TBytes(w.Bytes.begin() + 13, w.Bytes.begin() + 19), c.Table) << c.File << " native " << c.Native;
        // The two ways of reading get different names, so that neither written file replaces the
        // other.
        const std::string written = Scratch(std::string(c.Native ? "native-" : "") + c.File);
        WriteFileBytes(written, w.Bytes);
        const int32_t width = read->Bitmap.GetWidth();
        const int32_t height = read->Bitmap.GetHeight();
        // ImageMagick reads both files, so the project's reader has no part in this comparison.
        EXPECT_TRUE(SameRgba(MagickFrame(written, 0, width, height), MagickFrame(source, 0, width, height)))
            << c.File << " native " << c.Native;
    }
}

TEST_F(GifWrite, ManyColoursAtOneBitAreConvertedWithoutTouchingThePicture)
{
    // The picture has 4 x 3 blocks, and with 30 to choose from they get 12 different colours, far
    // more than one bit can hold.
    auto picture = Picture(12, 6, 30);
    picture->GetAlphaChannel()->SetPixels_cv8(0, 0, 0);
    TIOParamsVals params(nullptr);
    params.BitsPerSample = 1;
    const TWritten w = Write(*picture, params);
    EXPECT_FALSE(w.Aborted);
    EXPECT_EQ(ReadGif(w.Bytes, 0)->Bitmap.GetPixelFormat(), cv1g);
    // The reduction to one bit has to happen on a copy: the caller keeps the colour format and the
    // alpha channel.
    EXPECT_EQ(picture->GetPixelFormat(), cv24RGB);
    EXPECT_TRUE(picture->GetHasAlphaChannel());
}

TEST_F(GifWrite, CommentLinesAreCutToTheirLengthModulo256)
{
    auto picture = Picture(4, 4, 2);
    TIOParamsVals params(nullptr);
    // The length goes into one byte: 300 - 256 = 44, so 44 characters of the line are kept.
    params.GIF_Comments.Add(std::string(300, 'c'));
    params.GIF_Comments.Add("");                    // a zero length byte would end the comment:
    params.GIF_Comments.Add(std::string(256, ';')); // such lines are left out
    params.GIF_Comments.Add("after");
    const TBytes b = Write(*picture, params).Bytes;
    const std::string text(b.begin(), b.end());
    // The search runs from the end because the comment follows the image data, where the same two
    // bytes could turn up by chance.
    const size_t comment = text.rfind("\x21\xFE");
    ASSERT_NE(comment, std::string::npos);
    EXPECT_EQ(b[comment + 2], 44);
    // Right behind the 44 characters comes 5, the length of "after", so the empty line and the one
    // of 256 characters have left no byte in between.
    EXPECT_EQ(text.substr(comment + 3, 45), std::string(44, 'c') + "\x05");
    const auto back = ReadGif(b, 0);
    EXPECT_FALSE(back->Aborted);
    // The file still parses as one frame, so the comment's lengths lead the reader to the trailer.
    EXPECT_EQ(back->FrameCount, 1);
    ASSERT_EQ(back->Params->GIF_Comments.GetCount(), 2);
    EXPECT_EQ(back->Params->GIF_Comments.GetStrings(1), "after");
}

TEST_F(GifWrite, BackgroundAndTransparentColoursNotInThePictureGetTheNearestEntry)
{
    auto picture = Picture(9, 4, 3);
    TIOParamsVals params(nullptr);
    params.GIF_Background = CreateRGB(1, 254, 1); // near colour 0 (0, 255, 0), not one of the colours
    params.GIF_Transparent = true;
    params.GIF_TranspColor = CreateRGB(73, 234, 9); // near colour 2 (74, 233, 10)
    const TBytes b = Write(*picture, params).Bytes;
    // Byte 11 of the header is the background index, and its entry lies 3 bytes per index into the
    // table at 13.
    const TRGB background = qm::gif::EntryToRGB(&b[13 + 3 * b[11]]);
    EXPECT_TRUE(EqualRGB(background, CreateRGB(0, 255, 0)));
    // The transparent index is byte 6 of the control block, which follows the 768 bytes of the
    // table. It is looked up in the same table.
    const TRGB transparent = qm::gif::EntryToRGB(&b[13 + 3 * b[13 + 768 + 6]]);
    EXPECT_TRUE(EqualRGB(transparent, CreateRGB(74, 233, 10)));
}

TEST_F(GifWrite, PaletteIndicesPastTheColoursMadeTakeTheNearestColour)
{
    TCVBitmap picture(3, 1, cv8p);
    // The red value of an entry is its index, so the distance between two colours is the distance
    // between their indices.
    for (int32_t i = 0; i < 256; ++i)
        picture.SetPalette(i, CreateRGB(static_cast<uint8_t>(i), 0, 0));
    picture.SetPixels_cv8(0, 0, 1);
    picture.SetPixels_cv8(1, 0, 3);
    picture.SetPixels_cv8(2, 0, 200); // past the 4 colours of 2 bits: the nearest of entries 0-3 is 3
    TIOParamsVals params(nullptr);
    params.BitsPerSample = 2;
    // The picture's own palette is kept, so the indices 1 and 3 must come back unchanged.
    params.IsNativePixelFormat = true;
    const auto back = ReadGif(Write(picture, params).Bytes, 0, false, false, true);
    EXPECT_EQ(back->Bitmap.GetPixels_cv8(0, 0), 1);
    EXPECT_EQ(back->Bitmap.GetPixels_cv8(1, 0), 3);
    EXPECT_EQ(back->Bitmap.GetPixels_cv8(2, 0), 3);
}

using qm::test::TLimitedStream;

TEST_F(GifWrite, AShortWriteOrAMissingEncoderSetsTheAbortFlag)
{
    auto picture = Picture(40, 30, 100);
    // The header takes 13 bytes, the table runs to 781 and the control block and descriptor to
    // 799, so each limit stops the write in another part of the file.
    for (int64_t limit : {5, 300, 900}) { // in the header, in the table, in the data
        TLimitedStream stream(limit);
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        WriteGIFStream(&stream, *picture, params, progress);
        EXPECT_TRUE(aborting.load()) << limit;
    }
    DefGIF_LZWCOMPFUNC = nullptr;
    TIOParamsVals params(nullptr);
    const TWritten w = Write(*picture, params);
    EXPECT_TRUE(w.Aborted);
    // The blocks ahead of the image data are already written when the encoder turns out to be
    // missing: 799 bytes, without a trailer.
    EXPECT_EQ(w.Bytes.size(), 13u + 768u + 8u + 10u); // nothing after the image descriptor
}

TEST_F(GifWrite, ProgressGoesThroughItsSteps)
{
    auto picture = Picture(8, 8, 5);
    TIOParamsVals params(nullptr);
    TMemoryStream stream;
    std::atomic<bool> aborting{false};
    std::vector<int32_t> steps;
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    // The writer and the reader share this callback and the vector behind it, which is why steps
    // is cleared between the two.
    progress.OnProgress = [&](TObject*, int32_t percent) { steps.push_back(percent); };
    WriteGIFStream(&stream, *picture, params, progress);
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 30, 70, 100}));
    steps.clear();
    int32_t frames = 0;
    std::unique_ptr<TCVMask> mask;
    // The write left the position at the end of the file, and the reader starts from the current
    // position.
    stream.SetPosition(0);
    TCVBitmap back;
    // The parameters of the write are used again for the read, which takes the same file in memory
    // and must report the same four steps.
    ReadGIFStream(&stream, back, frames, params, progress, false, mask, false);
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 30, 70, 100}));
}

} // namespace
} // namespace qm::test

// The thumbnail view's multi-image loads: every frame or page of the tools' files with the tools' pixels, where
// the images go, the parameters they get, progress, abort and finish, damaged files, and lists of files.
#include "mio_test_support.h"

#include "io/component/corvane_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

TEST(CorvaneMIOLoad, AnAnimatedGIFGivesTheComposedFramesWithTheirDelays)
{
    TMioView v;
    v.MIO->LoadFromFile(MioFixture("anim.gif"));
    EXPECT_FALSE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    ASSERT_EQ(v.View->GetImageCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The frame restored to the background shows the background, transparent, in the third image.
        ExpectSamePicture(*v.Picture(i), *ReadToolPNG(MioFixture("anim_frame" + std::to_string(i) + ".png")));
        const TIOParamsVals* params = v.MIO->GetParams(i);
        EXPECT_EQ(params->FileType, ioGIF);
        EXPECT_EQ(params->GetImageIndex(), i);
        EXPECT_EQ(params->FileName, MioFixture("anim.gif"));
        EXPECT_EQ(params->GIF_Disposal, ioGIF_DrawBackground) << "the stored image is the whole screen";
        EXPECT_EQ(params->GIF_XPos, 0);
    }
    // A delay of 0 takes the frame before's; the first frame's becomes 100 ms.
    EXPECT_EQ(v.View->GetImageDelayTime(0), 100);
    EXPECT_EQ(v.View->GetImageDelayTime(1), 200);
    EXPECT_EQ(v.View->GetImageDelayTime(2), 200);
}

TEST(CorvaneMIOLoad, TIFFPagesGoBeforeTheSelectedImageAndTheParametersFollowTheView)
{
    TMioView v;
    v.AddImages(5);
    v.View->SetSelectedItem(2);
    v.MIO->LoadFromFile(MioFixture("four.tif"));
    EXPECT_FALSE(v.MIO->GetAborting());
    EXPECT_EQ(v.IDs(), (std::vector<int32_t>{100, 101, -1, -1, -1, -1, 102, 103, 104}));
    ASSERT_EQ(v.MIO->GetParamsCount(), 9);
    for (int32_t page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const int32_t index = 2 + page;
        ExpectSamePicture(*v.Picture(index), *ReadToolPPM(MioFixture("four_page" + std::to_string(page) + ".ppm")));
        EXPECT_EQ(v.MIO->GetParams(index)->FileType, ioTIFF);
        EXPECT_EQ(v.MIO->GetParams(index)->GetImageIndex(), index);
        EXPECT_EQ(v.View->GetImageDelayTime(index), 100);
    }
    EXPECT_EQ(v.View->GetSelectedItem(), 6) << "the selection stays on its image";

    // Deletes and swaps of the view move the parameters alike.
    TIOParamsVals* page1 = v.MIO->GetParams(3);
    TIOParamsVals* page3 = v.MIO->GetParams(5);
    v.View->SwapImages(3, 5);
    EXPECT_EQ(v.MIO->GetParams(3), page3);
    EXPECT_EQ(v.MIO->GetParams(5), page1);
    v.View->DeleteImage(0);
    EXPECT_EQ(v.MIO->GetParams(2), page3);
    EXPECT_EQ(v.MIO->GetParamsCount(), 8);
}

TEST(CorvaneMIOLoad, IconsAndDCXPagesLoadWithTheToolsPixels)
{
    struct TCase
    {
        const char* File;
        TIOFileTypeCode FileType;
        std::vector<std::string> Expected;
    };
    for (const TCase& c :
         {TCase{"icons.ico", ioICO, {"icons_1_16x16x4.png", "icons_2_24x24x1.png", "icons_3_32x32x8.png"}},
          TCase{"pages.dcx", ioDCX, {"pages_page0.png", "pages_page1.png"}}}) {
        SCOPED_TRACE(c.File);
        TMioView v;
        v.MIO->LoadFromFile(MioFixture(c.File));
        EXPECT_FALSE(v.MIO->GetAborting());
        ASSERT_EQ(v.View->GetImageCount(), static_cast<int32_t>(c.Expected.size()));
        for (size_t i = 0; i < c.Expected.size(); ++i) {
            ExpectSamePicture(*v.Picture(static_cast<int32_t>(i)), *ReadToolPNG(MioFixture(c.Expected[i])));
            EXPECT_EQ(v.MIO->GetParams(static_cast<int32_t>(i))->FileType, c.FileType);
        }
    }
}

TEST(CorvaneMIOLoad, DICOMFramesComeInOrder)
{
    const std::string file = TestDataDir() + "/dicom/frames.dcm";
    TMioView v;
    v.MIO->LoadFromFile(file);
    EXPECT_FALSE(v.MIO->GetAborting());
    ASSERT_EQ(v.View->GetImageCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The single-picture component reads the same frame by its index.
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->Params().SetImageIndex(i);
        io->LoadFromFile(file);
        ASSERT_FALSE(io->GetAborting());
        ExpectSamePicture(*v.Picture(i), *io->GetCVBitmap());
        EXPECT_EQ(v.MIO->GetParams(i)->FileType, ioDICOM);
    }
}

// Every loader reports the share of frames done after each, stops after the frame during which OnProgress set
// Aborting, and finishes once either way.
TEST(CorvaneMIOLoad, ProgressAbortAndOneFinishForEveryLoader)
{
    struct TCase
    {
        std::string File;
        std::vector<int32_t> Progress;
    };
    for (const TCase& c : {TCase{MioFixture("anim.gif"), {0, 33, 66}}, TCase{MioFixture("four.tif"), {0, 25, 50, 75}},
                           TCase{MioFixture("icons.ico"), {0, 33, 66}}, TCase{MioFixture("pages.dcx"), {0, 50}},
                           TCase{TestDataDir() + "/dicom/frames.dcm", {0, 33, 66}}}) {
        SCOPED_TRACE(c.File);
        TMioView whole;
        whole.MIO->LoadFromFile(c.File);
        std::vector<int32_t> expected = c.Progress;
        expected.push_back(100);
        EXPECT_EQ(whole.Progress, expected);
        EXPECT_EQ(whole.Finishes, 1);

        TMioView stopped;
        stopped.AddImages(1);
        stopped.AbortAfter = 1;
        stopped.MIO->LoadFromFile(c.File);
        EXPECT_TRUE(stopped.MIO->GetAborting());
        EXPECT_EQ(stopped.Finishes, 1);
        EXPECT_EQ(stopped.View->GetImageCount(), 2) << "the first frame stays, nothing after it is read";
    }
}

TEST(CorvaneMIOLoad, ADamagedTIFFPageEndsTheLoadUnlessPageErrorsAreIgnored)
{
    TMioView v;
    v.MIO->LoadFromFile(MioFixture("damaged_middle.tif"));
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    EXPECT_EQ(v.View->GetImageCount(), 1);

    TMioView ignoring;
    ignoring.MIO->SetIgnoreTIFFPageErrors(true);
    ignoring.MIO->LoadFromFile(MioFixture("damaged_middle.tif"));
    EXPECT_FALSE(ignoring.MIO->GetAborting());
    ASSERT_EQ(ignoring.View->GetImageCount(), 3) << "the damaged page keeps its place";
    ExpectSamePicture(*ignoring.Picture(2), *ReadToolPPM(MioFixture("four_page2.ppm")));
}

// One rule for every multi-image format: a file whose later page or frame cannot be read keeps the pages read before
// it, as the intact file gives them, beside the images already there, and the load fails. Each row damages a later
// page of a tools' file: cut inside it, cut where it starts, or (the TIFF) with a width of 0.
TEST(CorvaneMIOLoad, AnUnreadableLaterPageKeepsThePagesBeforeItAndFails)
{
    struct TCase
    {
        const char* Name;
        std::string Intact;
        std::function<TBytes(TBytes)> Damage;
        int32_t Kept;
    };
    const auto cut = [](int64_t FromEnd) {
        return [FromEnd](TBytes Bytes) {
            Bytes.resize(Bytes.size() - static_cast<size_t>(FromEnd));
            return Bytes;
        };
    };
    // A DCX's table gives the second page's offset after the magic and the first page's.
    const auto dcxSecondPage = [](const TBytes& Bytes) {
        return static_cast<size_t>(Bytes[8] | Bytes[9] << 8 | Bytes[10] << 16 | Bytes[11] << 24);
    };
    const std::string dicom = TestDataDir() + "/dicom/frames.dcm";
    for (const TCase& c :
         {TCase{"tiff", MioFixture("four.tif"), [](TBytes) { return ReadFileBytes(MioFixture("damaged_middle.tif")); },
                1},
          TCase{"gif", MioFixture("anim.gif"), cut(6), 2}, TCase{"ico", MioFixture("icons.ico"), cut(600), 2},
          TCase{"dcx cut where page 2 starts", MioFixture("pages.dcx"),
                [&](TBytes Bytes) {
                    Bytes.resize(dcxSecondPage(Bytes));
                    return Bytes;
                },
                1},
          TCase{"dcx cut inside page 2", MioFixture("pages.dcx"),
                [&](TBytes Bytes) {
                    Bytes.resize(dcxSecondPage(Bytes) + 40);
                    return Bytes;
                },
                1},
          TCase{"dicom", dicom, cut(20), 2}}) {
        SCOPED_TRACE(c.Name);
        TPagesFolder folder;
        const std::string damaged = folder.Write("damaged" + std::filesystem::path(c.Intact).extension().string(),
                                                 c.Damage(ReadFileBytes(c.Intact)));
        TMioView intact;
        intact.MIO->LoadFromFile(c.Intact);
        ASSERT_FALSE(intact.MIO->GetAborting());
        TMioView v;
        v.AddImages(1);
        v.MIO->LoadFromFile(damaged);
        EXPECT_TRUE(v.MIO->GetAborting());
        EXPECT_EQ(v.Finishes, 1);
        ASSERT_EQ(v.View->GetImageCount(), 1 + c.Kept);
        EXPECT_EQ(v.MIO->GetParamsCount(), 1 + c.Kept);
        EXPECT_EQ(v.View->GetImageID(0), 100) << "the image there before stays";
        for (int32_t i = 0; i < c.Kept; ++i)
            ExpectSamePicture(*v.Picture(1 + i), *intact.Picture(i));
    }
}

// A memory stream that counts the bytes read from it.
class TCountingStream : public TMemoryStream
{
public:
    explicit TCountingStream(const TBytes& Bytes)
    {
        TMemoryStream::Write(Bytes.data(), static_cast<int32_t>(Bytes.size()));
        SetPosition(0);
    }
    int32_t Read(void* Buffer, int32_t Count) override
    {
        const int32_t got = TMemoryStream::Read(Buffer, Count);
        BytesRead += got;
        return got;
    }
    int64_t BytesRead = 0;
};

void Put16(TBytes& Out, uint32_t Value)
{
    Out.insert(Out.end(), {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8)});
}

void Put32(TBytes& Out, uint32_t Value)
{
    Put16(Out, Value & 0xFFFF);
    Put16(Out, Value >> 16);
}

// Pages of 2 x 2 8-bit grey, each its own raw strip, the directories chained in file order (little endian).
TBytes TiffOfPages(int32_t Pages)
{
    TBytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    for (int32_t n = 0; n < Pages; ++n) {
        const auto directory = static_cast<uint32_t>(out.size());
        const uint32_t strip = directory + 2 + 7 * 12 + 4;
        const uint32_t entries[][3] = {{256, 4, 2}, {257, 4, 2},     {258, 3, 8}, {259, 3, 1},
                                       {262, 3, 1}, {273, 4, strip}, {279, 4, 4}};
        Put16(out, 7);
        for (const auto& e : entries) {
            Put16(out, e[0]);
            Put16(out, e[1]);
            Put32(out, 1);
            Put32(out, e[2]);
        }
        Put32(out, n + 1 < Pages ? strip + 4 : 0);
        out.insert(out.end(), 4, static_cast<uint8_t>(n));
    }
    return out;
}

// Entries of 2 x 2 at 32 bits: the directory, then each entry's information header, pixels and mask rows.
TBytes IconOfEntries(int32_t Entries)
{
    constexpr uint32_t kEntryBytes = 40 + 2 * 2 * 4 + 2 * 4;
    TBytes out;
    for (uint32_t v : {0u, 1u, static_cast<uint32_t>(Entries)})
        Put16(out, v);
    for (int32_t n = 0; n < Entries; ++n) {
        out.insert(out.end(), {2, 2, 0, 0, 1, 0, 32, 0});
        Put32(out, kEntryBytes);
        Put32(out, 6 + 16 * static_cast<uint32_t>(Entries) + kEntryBytes * static_cast<uint32_t>(n));
    }
    for (int32_t n = 0; n < Entries; ++n) {
        for (uint32_t v : {40u, 2u, 4u})
            Put32(out, v);
        out.insert(out.end(), {1, 0, 32, 0});
        out.resize(out.size() + 24);
        for (int32_t i = 0; i < 4; ++i)
            out.insert(out.end(), {static_cast<uint8_t>(n), 0x40, 0x80, 0xFF});
        out.resize(out.size() + 8);
    }
    return out;
}

// The magic number, the page offsets and a zero, then pages of 2 x 2 8-bit PCX (version 5, one plane, each row
// one run of 2) with the grey palette after the 0x0C marker.
TBytes DcxOfPages(int32_t Pages)
{
    TBytes page = {10, 5, 1, 8, 0, 0, 0, 0, 1, 0, 1, 0, 72, 0, 72, 0};
    page.resize(65);
    page.insert(page.end(), {1, 2, 0, 1, 0});
    page.resize(128);
    page.insert(page.end(), {0xC2, 7, 0xC2, 9, 0x0C});
    for (int32_t i = 0; i < 256; ++i)
        page.insert(page.end(), 3, static_cast<uint8_t>(i));
    TBytes out;
    Put32(out, 987654321);
    const uint32_t first = 4 + 4 * (static_cast<uint32_t>(Pages) + 1);
    for (int32_t n = 0; n < Pages; ++n)
        Put32(out, first + static_cast<uint32_t>(page.size()) * static_cast<uint32_t>(n));
    Put32(out, 0);
    for (int32_t n = 0; n < Pages; ++n)
        out.insert(out.end(), page.begin(), page.end());
    return out;
}

// 1 x 1 frames on a 1 x 1 screen, each its control block and one pixel coded clear, index 0, end (3 bits each).
TBytes GifOfFrames(int32_t Frames)
{
    TBytes out = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    for (int32_t n = 0; n < Frames; ++n)
        out.insert(out.end(), {0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0});
    out.push_back(0x3B);
    return out;
}

// A load of every page reads the file once: the bytes it reads grow with the pages (twice the pages, about
// twice the bytes), where reading the file again for every page would make them grow with the pages' square.
TEST(CorvaneMIOLoad, ALoadOfEveryPageReadsTheFileOnce)
{
    const struct
    {
        const char* Format;
        TBytes (*Make)(int32_t);
    } kFiles[] = {{"TIFF", TiffOfPages}, {"DCX", DcxOfPages}, {"ICO", IconOfEntries}, {"GIF", GifOfFrames}};
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.Format);
        std::vector<int64_t> read;
        for (int32_t pages : {200, 800}) {
            TCountingStream stream(file.Make(pages));
            TMioView v;
            v.MIO->LoadFromStream(&stream);
            EXPECT_FALSE(v.MIO->GetAborting());
            ASSERT_EQ(v.View->GetImageCount(), pages);
            read.push_back(stream.BytesRead);
        }
        EXPECT_LT(read[1], 5 * read[0]) << read[0] << " bytes read for 200 pages, " << read[1] << " for 800";
    }
}

// A file cut inside its last frame keeps the frames before it and fails; the images already there are untouched.
TEST(CorvaneMIOLoad, ATruncatedFileKeepsTheFramesBeforeTheDamage)
{
    TBytes bytes = ReadFileBytes(MioFixture("anim.gif"));
    bytes.resize(bytes.size() - 6);
    TMioView v;
    v.AddImages(2);
    v.View->SetSelectedItem(1);
    const auto stream = StreamOf(bytes);
    v.MIO->LoadFromStream(stream.get());
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    EXPECT_EQ(v.IDs(), (std::vector<int32_t>{100, -1, -1, 101}));
    EXPECT_EQ(v.MIO->GetParamsCount(), 4);
    ExpectSamePicture(*v.Picture(2), *ReadToolPNG(MioFixture("anim_frame1.png")));
}

// A single picture that cannot be read (a PNG cut after 30 bytes) leaves the view as it was, whichever way it is
// loaded: no empty image, the selection where it was, and the failure told.
TEST(CorvaneMIOLoad, AFailedLoadOfOnePictureAddsNoImage)
{
    TPagesFolder folder;
    const TBytes png = ReadFileBytes(MioFixture("anim_frame0.png"));
    const std::string cut = folder.Write("cut.png", TBytes(png.begin(), png.begin() + 30));
    TMioView v;
    v.AddImages(2);
    v.View->SetSelectedItem(1);
    v.MIO->LoadFromFile(cut);
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(v.Finishes, 1);
    v.MIO->LoadFromFiles(cut + "|" + cut, false, false);
    EXPECT_TRUE(v.MIO->GetAborting());
    EXPECT_EQ(v.IDs(), (std::vector<int32_t>{100, 101}));
    EXPECT_EQ(v.MIO->GetParamsCount(), 2);
    EXPECT_EQ(v.View->GetSelectedItem(), 1);
}

TEST(CorvaneMIOLoad, TheDispatchByNameContentAndCode)
{
    {
        TMioView v;
        v.MIO->LoadFromFile("  ");
        EXPECT_TRUE(v.MIO->GetAborting()) << "an empty name";
        EXPECT_EQ(v.Finishes, 0);
    }
    {
        // A video file that is not there cannot be opened.
        TMioView v;
        v.MIO->LoadFromFile(MioFixture("clip.avi"));
        EXPECT_TRUE(v.MIO->GetAborting());
        EXPECT_EQ(v.Finishes, 1);
        EXPECT_EQ(v.View->GetImageCount(), 0);
    }
    {
        // Another format the library reads goes into one image through the view.
        TMioView v;
        v.AddImages(1);
        v.MIO->LoadFromFile(MioFixture("anim_frame1.png"));
        EXPECT_FALSE(v.MIO->GetAborting());
        EXPECT_EQ(v.Finishes, 1);
        ASSERT_EQ(v.View->GetImageCount(), 2);
        EXPECT_EQ(v.View->GetImageWidth(1), 8);
    }
    {
        // By content and by code, whatever the name says.
        TPagesFolder folder;
        const std::string hidden = folder.Write("pages.dat", ReadFileBytes(MioFixture("four.tif")));
        TMioView v;
        v.MIO->LoadFromFileAuto(hidden);
        EXPECT_EQ(v.View->GetImageCount(), 4);
        v.MIO->LoadFromFileFormat(folder.Write("frames.bin", ReadFileBytes(MioFixture("anim.gif"))), ioGIF);
        EXPECT_EQ(v.View->GetImageCount(), 7);
    }
    {
        // A stream load without a view, or of content nobody reads, does nothing.
        auto mio = MakeComponent<TCorvaneMIO>(nullptr);
        int finishes = 0;
        mio->OnFinishWork = [&finishes](TObject*) { ++finishes; };
        const auto gif = StreamOf(ReadFileBytes(MioFixture("anim.gif")));
        mio->LoadFromStream(gif.get());
        EXPECT_EQ(finishes, 0);
        TMioView v;
        const auto junk = StreamOf(TBytes(64, 0x5A));
        v.MIO->LoadFromStream(junk.get());
        EXPECT_EQ(v.View->GetImageCount(), 0);
        EXPECT_EQ(v.Finishes, 0);
    }
}

TEST(CorvaneMIOLoad, AListOfFilesLoadsEachNameAndCaptionsWhatItAdded)
{
    TMioView v;
    v.AddImages(1);
    v.View->GetImageBottomText(0)->SetCaption(u"kept");
    v.View->SetSelectedItem(0);
    // Two names each followed by "|": the empty last piece is no name.
    v.MIO->LoadFromFiles(MioFixture("pages.dcx") + " | " + MioFixture("anim_frame0.png") + "|", false, false);
    ASSERT_EQ(v.View->GetImageCount(), 4);
    EXPECT_EQ(v.View->GetImageBottomText(0)->GetCaption(), u"pages.dcx");
    EXPECT_EQ(v.View->GetImageBottomText(2)->GetCaption(), u"anim_frame0.png");
    EXPECT_EQ(v.IDs().back(), 100) << "each name went before the selected image, in order";

    // A name that adds nothing leaves the caption of the image at its place alone.
    v.MIO->LoadFromFiles(MioFixture("clip.avi"), false, false);
    EXPECT_EQ(v.View->GetImageBottomText(3)->GetCaption(), u"kept");
}

TEST(CorvaneMIOLoad, OnDemandNamesAreReadWhenShownAndAutoDetectionReadsByContent)
{
    TPagesFolder folder;
    const std::string hidden = folder.Write("icons.data", ReadFileBytes(MioFixture("icons.ico")));
    TMioView demand;
    demand.MIO->LoadFromFiles(MioFixture("four.tif") + "|" + MioFixture("pages.dcx"), false, true);
    ASSERT_EQ(demand.View->GetImageCount(), 2);
    EXPECT_EQ(demand.View->GetImageFileName(0), MioFixture("four.tif") + "::0");
    EXPECT_EQ(demand.View->GetImageBottomText(1)->GetCaption(), u"pages.dcx");
    ASSERT_TRUE(demand.View->ObtainImageNow(1));
    ExpectSamePicture(*demand.Picture(1), *ReadToolPNG(MioFixture("pages_page0.png")));

    TMioView detected;
    detected.MIO->LoadFromFiles(hidden, true, false);
    EXPECT_EQ(detected.View->GetImageCount(), 3);
    EXPECT_EQ(detected.MIO->GetParams(0)->FileType, ioICO);
}

} // namespace
} // namespace qm::test

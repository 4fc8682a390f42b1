// The named per-format front ends of the I/O component and the frame they share: what a load leaves in the
// parameters, the view and the background, what a save leaves on disk, stream headers, and asynchronous loads.
#include "io/io_test_support.h"

#include "codecs/gif/gif_compose.h"
#include "core/base/pixel_routines.h"
#include "core/base/streams.h"
#include "io/formats/stream_header.h"
#include "support/same_colours.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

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

// One format's named methods, as the tests call them.
struct TFormatCase
{
    const char* Name;
    TIOFileTypeCode Code;
    const char* Extension;
    std::function<void(TCorvaneIO&, const std::string&)> LoadFile;
    std::function<void(TCorvaneIO&, TStream*)> LoadStream;
    std::function<void(TCorvaneIO&, const std::string&)> SaveFile;
    std::function<void(TCorvaneIO&, TStream*)> SaveStream;
    bool TellsTheView; // the loads pass the resolution to the view
};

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
    {"JP2", ioJP2, ".jp2", [](TCorvaneIO& io, const std::string& n) { io.LoadFromFileJP2(n); },
     [](TCorvaneIO& io, TStream* s) { io.LoadFromStreamJP2(s); },
     [](TCorvaneIO& io, const std::string& n) { io.SaveToFileJP2(n); },
     [](TCorvaneIO& io, TStream* s) { io.SaveToStreamJP2(s); }, true},
    {"J2K", ioJ2K, ".j2k", [](TCorvaneIO& io, const std::string& n) { io.LoadFromFileJ2K(n); },
     [](TCorvaneIO& io, TStream* s) { io.LoadFromStreamJ2K(s); },
     [](TCorvaneIO& io, const std::string& n) { io.SaveToFileJ2K(n); },
     [](TCorvaneIO& io, TStream* s) { io.SaveToStreamJ2K(s); }, true},
    {"TIFF", ioTIFF, ".tif", [](TCorvaneIO& io, const std::string& n) { io.LoadFromFileTIFF(n); },
     [](TCorvaneIO& io, TStream* s) { io.LoadFromStreamTIFF(s); },
     [](TCorvaneIO& io, const std::string& n) { io.SaveToFileTIFF(n); },
     [](TCorvaneIO& io, TStream* s) { io.SaveToStreamTIFF(s); }, true},
};

// Stripes of Size x Size saved to Stream in the format, through the format's named stream save.
void SaveStripes(const TFormatCase& Format, int32_t Size, TMemoryStream& Stream)
{
    auto source = Stripes(Size, Size);
    auto writer = MakeComponent<TCorvaneIO>(nullptr);
    writer->SetAttachedCVBitmap(source.get());
    Format.SaveStream(*writer, &Stream);
    writer->SetAttachedCVBitmap(nullptr);
}

std::vector<uint8_t> BytesOf(TMemoryStream& Stream)
{
    return {Stream.GetMemory(), Stream.GetMemory() + Stream.GetSize()};
}

class FrontEnds : public testing::Test
{
protected:
    void SetUp() override { TCodecLog::Get().Reset(); }

    TTempFolder Folder;
};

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
        io->Params().FileName = "kept";
        f.SaveStream(*io, &stream);
        EXPECT_FALSE(io->GetAborting());
        EXPECT_EQ(io->Params().FileName, "kept") << "a stream save names no file";
        EXPECT_EQ(TTempFolder::Read(file).size(), static_cast<size_t>(stream.GetSize()));
        io->SetAttachedCVBitmap(nullptr);

        auto reader = MakeComponent<TCorvaneIO>(nullptr);
        TEventLog readEvents(*reader);
        f.LoadFile(*reader, file);
        EXPECT_FALSE(reader->GetAborting());
        EXPECT_EQ(reader->Params().FileName, file);
        EXPECT_EQ(reader->Params().FileType, f.Code);
        EXPECT_TRUE(SameColours(*source, *reader->GetCVBitmap()));
        stream.SetPosition(0);
        f.LoadStream(*reader, &stream);
        EXPECT_FALSE(reader->GetAborting());
        EXPECT_EQ(reader->Params().FileName, "");
        EXPECT_EQ(reader->Params().FileType, f.Code);
        EXPECT_TRUE(SameColours(*source, *reader->GetCVBitmap()));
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
        for (const bool none : {false, true}) {
            SCOPED_TRACE(std::string(f.Name) + (none ? " without a picture" : " with an empty picture"));
            const std::string file = Folder.Write(std::string("keep") + f.Extension, original);
            auto io = MakeComponent<TCorvaneIO>(nullptr);
            TEventLog events(*io);
            if (none)
                io->SetCVBitmap(nullptr);
            f.SaveFile(*io, file);
            EXPECT_TRUE(io->GetAborting());
            io->SetAborting(false);
            io->SaveToFile(file);
            EXPECT_TRUE(io->GetAborting());
            EXPECT_EQ(TTempFolder::Read(file), original);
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

// The names of the files in a test's folder, sorted.
std::vector<std::string> FileNamesIn(const TTempFolder& Folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(Folder.File("x")).parent_path()))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

constexpr auto kOwnerReadWriteGroupRead =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read;

// A file save writes a new file beside the old one and puts it in the old one's place only once the writer is
// done: whatever stops the writer, an existing file keeps its bytes and permissions, and nothing is left beside it.
TEST_F(FrontEnds, AFailedFileSaveLeavesTheExistingFileUntouched)
{
    const std::vector<uint8_t> original = {1, 2, 3, 4, 5, 6};
    TPluginFormat plugin;
    struct
    {
        const char* Name;
        const char* FileName;
        std::function<void(TTestIO&, const std::string&)> Save;
    } const cases[] = {
        {"a writer that fails", "keep.tga",
         [](TTestIO& io, const std::string& n) {
             TCodecLog::Get().Mode = TCodecLog::Fail;
             io.SaveToFile(n);
         }},
        {"a writer that raises", "keep.tga",
         [](TTestIO& io, const std::string& n) {
             TCodecLog::Get().Mode = TCodecLog::Throw;
             io.SaveToFile(n);
         }},
        {"a GIF wider than the format allows", "keep.gif",
         [](TTestIO& io, const std::string& n) {
             ASSERT_TRUE(io.GetCVBitmap()->Allocate(65536, 1, cv24RGB));
             io.SaveToFileGIF(n);
         }},
        {"a save stopped from the progress handler", "keep.bmp",
         [](TTestIO& io, const std::string& n) {
             io.UseTinyCodecFor({}); // the real BMP writer, which reports every row
             io.OnProgress = [&io](TObject*, int32_t) { io.SetAborting(true); };
             io.SaveToFileBMP(n);
         }},
        {"a plug-in writer that fails", "keep.qpl",
         [](TTestIO& io, const std::string& n) {
             TCodecLog::Get().Mode = TCodecLog::Fail;
             io.SaveToFile(n);
         }},
        {"a plug-in writer that raises", "keep.qpl",
         [](TTestIO& io, const std::string& n) {
             TCodecLog::Get().Mode = TCodecLog::Throw;
             EXPECT_THROW(io.SaveToFile(n), EWriteError);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCodecLog::Get().Reset();
        const std::string file = Folder.Write(c.FileName, original);
        std::filesystem::permissions(file, kOwnerReadWriteGroupRead);
        auto io = MakeComponent<TTestIO>(nullptr);
        io->UseTinyCodecFor({ioTGA});
        ASSERT_TRUE(io->GetCVBitmap()->Allocate(16, 16, cv24RGB));
        c.Save(*io, file);
        EXPECT_TRUE(io->GetAborting());
        EXPECT_EQ(TTempFolder::Read(file), original);
        EXPECT_EQ(std::filesystem::status(file).permissions(), kOwnerReadWriteGroupRead);
        EXPECT_EQ(FileNamesIn(Folder), std::vector<std::string>{c.FileName}) << "the new file was left behind";
        std::filesystem::remove(file);
    }
    // Where there was no file, a failed save leaves none.
    auto io = MakeComponent<TTestIO>(nullptr);
    io->UseTinyCodecFor({ioTGA});
    TCodecLog::Get().Mode = TCodecLog::Fail;
    io->SaveToFile(Folder.File("new.tga"));
    EXPECT_TRUE(io->GetAborting());
    EXPECT_TRUE(FileNamesIn(Folder).empty());
}

// A save that succeeds replaces the file's bytes and keeps what the file was: its permissions, its owner, and a
// symbolic link that led to it. A new file gets the permissions any new file gets.
TEST_F(FrontEnds, ASucceedingFileSaveReplacesTheFileAndKeepsItsPermissions)
{
    const std::vector<uint8_t> original = {1, 2, 3, 4, 5, 6};
    for (const TFormatCase& f : kFormats) {
        SCOPED_TRACE(f.Name);
        const std::string name = std::string("keep") + f.Extension;
        const std::string file = Folder.Write(name, original);
        std::filesystem::permissions(file, kOwnerReadWriteGroupRead);
        const bool privileged = ::geteuid() == 0;
        if (privileged) {
            ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
        }
        auto source = Stripes(5, 4);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetAttachedCVBitmap(source.get());
        f.SaveFile(*io, file);
        ASSERT_FALSE(io->GetAborting());
        TMemoryStream expected;
        f.SaveStream(*io, &expected);
        io->SetAttachedCVBitmap(nullptr);
        const std::vector<uint8_t> bytes = TTempFolder::Read(file);
        EXPECT_EQ(bytes, BytesOf(expected));
        EXPECT_EQ(std::filesystem::status(file).permissions(), kOwnerReadWriteGroupRead);
        struct stat info = {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        if (privileged) {
            EXPECT_EQ(info.st_uid, 4321u);
            EXPECT_EQ(info.st_gid, 4322u);
        }
        EXPECT_EQ(FileNamesIn(Folder), std::vector<std::string>{name});
        std::filesystem::remove(file);
    }

    auto source = Stripes(3, 3);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(source.get());
    // Through a symbolic link: the file it names is replaced, and the link stays a link.
    const std::string real = Folder.Write("real.bmp", original);
    std::filesystem::create_symlink("real.bmp", Folder.File("link.bmp"));
    io->SaveToFileBMP(Folder.File("link.bmp"));
    ASSERT_FALSE(io->GetAborting());
    EXPECT_TRUE(std::filesystem::is_symlink(Folder.File("link.bmp")));
    EXPECT_EQ(TTempFolder::Read(real).at(0), 'B');
    // A new file: the same permissions as a file a plain create makes.
    io->SaveToFileBMP(Folder.File("new.bmp"));
    ASSERT_FALSE(io->GetAborting());
    {
        TCVWideFileStream plain(Folder.File("plain.bin"), fmCreate);
    }
    EXPECT_EQ(std::filesystem::status(Folder.File("new.bmp")).permissions(),
              std::filesystem::status(Folder.File("plain.bin")).permissions());
    EXPECT_EQ(FileNamesIn(Folder), (std::vector<std::string>{"link.bmp", "new.bmp", "plain.bin", "real.bmp"}));
    // A device cannot be replaced, and keeps none of the bytes a save would send it: the save raises as for a
    // folder, and the device stays.
    EXPECT_THROW(io->SaveToFileBMP("/dev/null"), EFCreateError);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    // A folder of the target's name is not replaced: the save raises as a plain create would.
    std::filesystem::create_directory(Folder.File("folder.bmp"));
    EXPECT_THROW(io->SaveToFileBMP(Folder.File("folder.bmp")), EFCreateError);
    EXPECT_TRUE(std::filesystem::is_directory(Folder.File("folder.bmp")));
    io->SetAttachedCVBitmap(nullptr);
}

TEST_F(FrontEnds, AFailedLoadStillSettlesTheParametersAndTheView)
{
    auto view = MakeComponent<TIOViewDouble>(nullptr);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    TEventLog events(*io);
    io->SetAttachedCorvane(view.get());
    io->Params().FileName = "stale";
    io->LoadFromFileBMP(TestDataDir() + "/bmp/cut-header.bmp");
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(io->Params().FileType, ioBMP);
    EXPECT_EQ(io->Params().FileName, TestDataDir() + "/bmp/cut-header.bmp");
    EXPECT_EQ(view->UpdateCount, 1);
    EXPECT_EQ(events.FinishCount(), 1);
}

// A reader that gives no picture, having found no page or failed before its first row, leaves nothing of the
// earlier picture: the load fails through the abort flag and the picture is empty, a class-library bitmap lent to
// the component included, whichever way the load came.
TEST_F(FrontEnds, ALoadThatGivesNoPictureFailsAndLeavesNoEarlierPicture)
{
    const std::string file = Folder.Write("picture.bmp", TinyPicture("BM", 4, 3, 7));
    for (const TCodecLog::TMode mode : {TCodecLog::NoPicture, TCodecLog::Fail}) {
        for (const bool lent : {false, true}) {
            for (const bool fromFile : {false, true}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " lent " << lent << " file " << fromFile);
                auto io = MakeComponent<TTestIO>(nullptr);
                TBitmap legacy;
                if (lent) {
                    legacy.SetPixelFormat(pf24bit);
                    legacy.SetSize(5, 2);
                    io->SetAttachedBitmap(&legacy);
                } else {
                    ASSERT_TRUE(io->GetCVBitmap()->Allocate(5, 2, cv24RGB));
                    io->GetCVBitmap()->SetAlpha(0, 0, 9);
                }
                TEventLog events(*io);
                TCodecLog::Get().Mode = mode;
                if (fromFile) {
                    io->LoadFromFileBMP(file);
                } else {
                    auto stream = StreamOf(ReadFileBytes(file));
                    io->LoadFromStreamBMP(stream.get());
                }
                TCodecLog::Get().Reset();
                EXPECT_TRUE(io->GetAborting());
                EXPECT_TRUE(io->GetCVBitmap()->IsEmpty());
                EXPECT_FALSE(io->GetCVBitmap()->GetHasAlphaChannel());
                EXPECT_EQ(legacy.GetWidth(), 0);
                EXPECT_EQ(events.FinishCount(), 1);
                io->SetAttachedBitmap(nullptr);
            }
        }
    }
}

// A caller that sets Aborting from its progress handler stops the reader; the load still finishes once.
TEST_F(FrontEnds, AbortingFromTheProgressHandlerStopsTheLoad)
{
    for (const TFormatCase& f : kFormats) {
        SCOPED_TRACE(f.Name);
        TMemoryStream stream;
        SaveStripes(f, 64, stream);

        auto io = MakeComponent<TCorvaneIO>(nullptr);
        int finishes = 0;
        std::vector<int32_t> reports;
        io->OnProgress = [&](TObject*, int32_t Percent) {
            reports.push_back(Percent);
            io->SetAborting(true);
        };
        io->OnFinishWork = [&](TObject*) { ++finishes; };
        stream.SetPosition(0);
        f.LoadStream(*io, &stream);
        EXPECT_TRUE(io->GetAborting());
        EXPECT_EQ(finishes, 1);
        ASSERT_GE(reports.size(), 2u);
        EXPECT_LT(reports[reports.size() - 2], 100) << "the reader went on to the end";
        EXPECT_EQ(reports.back(), 100);
    }
}

TEST_F(FrontEnds, AFileThatCannotBeOpenedRaisesWithoutFinishingAndOneNotCreatedAfter)
{
    for (const TFormatCase& f : kFormats) {
        SCOPED_TRACE(f.Name);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        ASSERT_TRUE(io->GetCVBitmap()->Allocate(2, 2, cv24RGB));
        TEventLog events(*io);
        EXPECT_THROW(f.LoadFile(*io, Folder.File("missing") + f.Extension), EFOpenError);
        EXPECT_TRUE(io->GetAborting());
        EXPECT_EQ(events.FinishCount(), 0);
        // A save that cannot create its file fails as a save whose write fails does: after its finish step.
        EXPECT_THROW(f.SaveFile(*io, Folder.File("no/folder/out") + f.Extension), EFCreateError);
        EXPECT_TRUE(io->GetAborting());
        EXPECT_EQ(events.FinishCount(), 1);
    }
}

// BMP and PNG loads pass the read resolution to an attached view; GIF loads do not.
TEST_F(FrontEnds, LoadsTellTheViewTheResolutionAsTheFormatSays)
{
    for (const TFormatCase& f : kFormats) {
        SCOPED_TRACE(f.Name);
        TMemoryStream stream;
        SaveStripes(f, 4, stream);
        const std::string file = Folder.Write(std::string("res") + f.Extension, BytesOf(stream));

        auto view = MakeComponent<TIOViewDouble>(nullptr);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetAttachedCorvane(view.get());
        f.LoadFile(*io, file);
        stream.SetPosition(0);
        f.LoadStream(*io, &stream);
        EXPECT_EQ(view->ViewerDPICount, f.TellsTheView ? 2 : 0);
        EXPECT_EQ(view->UpdateCount, 2);
    }
}

// The resolution steps each format's loads take, seen through formats whose codec the tiny one stands in for.
TEST_F(FrontEnds, EachFormatTakesItsResolutionSteps)
{
    struct
    {
        TIOFileTypeCode Code;
        bool FromFile;
        bool Checked;  // a resolution below 2 became the default one
        bool ViewTold; // the view was given the resolution
    } const cases[] = {
        {ioPSD, true, true, true},     {ioPSD, false, true, true},     {ioTGA, true, true, true},
        {ioTGA, false, true, false},   {ioPXM, true, true, false},     {ioWBMP, false, true, false},
        {ioDICOM, true, false, false}, {ioDICOM, false, false, false},
    };
    const std::string file = Folder.Write("tiny.bin", TinyPicture("BM", 2, 2, 0x11));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.Code << (c.FromFile ? " from a file" : " from a stream"));
        auto view = MakeComponent<TIOViewDouble>(nullptr);
        auto io = MakeComponent<TTestIO>(nullptr);
        io->UseTinyCodecFor({c.Code});
        io->SetAttachedCorvane(view.get());
        io->Params().SetDpiX(1);
        const int32_t told = view->ViewerDPICount;
        if (c.FromFile) {
            io->LoadFromFileFormat(file, c.Code);
        } else {
            auto stream = StreamOf(TinyPicture("BM", 2, 2, 0x11));
            io->LoadFromStreamFormat(stream.get(), c.Code);
        }
        ASSERT_FALSE(io->GetAborting());
        EXPECT_EQ(io->Params().FileType, c.Code);
        EXPECT_EQ(io->Params().GetDpiX(), c.Checked ? 300 : 1);
        EXPECT_EQ(view->ViewerDPICount - told, c.ViewTold ? 1 : 0);
    }
}

// With AutoAdjustDPI, loads make the pixels square, except where the format leaves the adjustment out.
TEST_F(FrontEnds, LoadsMakePixelsSquareWhereTheFormatAdjusts)
{
    for (const auto& [code, adjusts] : {std::pair{ioPSD, true}, std::pair{ioWBMP, false}}) {
        SCOPED_TRACE(code);
        auto io = MakeComponent<TTestIO>(nullptr);
        io->UseTinyCodecFor({code});
        io->SetAutoAdjustDPI(true);
        // The tiny reader reads no resolution: the one set here is what the load finds.
        io->Params().SetDpiX(200);
        io->Params().SetDpiY(100);
        auto stream = StreamOf(TinyPicture("BM", 4, 2, 0x22));
        io->LoadFromStreamFormat(stream.get(), code);
        ASSERT_FALSE(io->GetAborting());
        EXPECT_EQ(io->GetCVBitmap()->GetHeight(), adjusts ? 4 : 2);
        EXPECT_EQ(io->Params().GetDpiY(), adjusts ? 200 : 100);
    }
    // Plug-in formats, read through the registry, are adjusted too.
    TPluginFormat plugin;
    auto io = MakeComponent<TTestIO>(nullptr);
    io->SetAutoAdjustDPI(true);
    io->Params().SetDpiX(200);
    io->Params().SetDpiY(100);
    auto stream = StreamOf(TinyPicture("QP", 4, 2, 0x22));
    io->LoadFromStream(stream.get());
    EXPECT_EQ(io->Params().FileType, kPluginCode);
    EXPECT_EQ(io->GetCVBitmap()->GetHeight(), 4);
}

TEST_F(FrontEnds, AGifLoadComposesTheWantedFrameAndCountsTheFrames)
{
    const std::string file = TestDataDir() + "/gif/disposal.gif";
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->Params().SetImageIndex(2);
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
    progress.AbortFlag = &abort;
    TCVWideFileStream stream(file, kOpenReadDenyWrite);
    ASSERT_EQ(CVComposeGIFFrames(&stream, expected, params, progress, {}), 5);
    EXPECT_TRUE(SameColours(expected, *io->GetCVBitmap()));
    // Frame 2 has no transparent colour: the background is the file's.
    ASSERT_FALSE(io->Params().GIF_Transparent);
    EXPECT_EQ(io->GetReBackground(), TRGB2TColor(io->Params().GIF_Background));
}

// The background follows the file: a GIF's transparent colour when it has one, a PNG's background chunk.
TEST_F(FrontEnds, LoadsTakeTheBackgroundTheFileAsksFor)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetReBackground(0x123456);
    io->LoadFromFileGIF(TestDataDir() + "/gif/transparent.gif");
    ASSERT_TRUE(io->Params().GIF_Transparent);
    EXPECT_EQ(io->GetReBackground(), TRGB2TColor(io->Params().GIF_TranspColor));

    // meta.png carries a background of 255, 128, 0; grey8.png carries none, so the background stays.
    io->LoadFromFilePNG(TestDataDir() + "/png/meta.png");
    EXPECT_EQ(io->GetReBackground(), TColor(0x0080FF));
    io->SetReBackground(0x123456);
    io->LoadFromFilePNG(TestDataDir() + "/png/grey8.png");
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
    EXPECT_EQ(io->LoadFromFileGIF(TestDataDir() + "/gif/disposal.gif"), -1);
    io->WaitThreads(false);
    view->DeliverPosted();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(io->Params().GIF_ImageCount, 5);
    EXPECT_EQ(io->Params().FileType, ioGIF);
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
    stream.WriteBuffer("pre", 3);
    io->SaveToStream(&stream, ioJPEG);
    ASSERT_FALSE(io->GetAborting());
    const int64_t size = stream.GetSize();
    stream.SetPosition(3);
    TCVStreamHeader header;
    ASSERT_TRUE(ReadStreamHeader(&stream, header));
    EXPECT_TRUE(header.TagIs("JFIF"));
    EXPECT_EQ(header.DataLength(), size - 3 - kStreamHeaderSize);
    EXPECT_EQ(stream.GetPosition(), 3 + kStreamHeaderSize);

    // A PCX writer that fails leaves the placeholder as it was.
    TCodecLog::Get().Mode = TCodecLog::Fail;
    TMemoryStream failed;
    io->SaveToStream(&failed, ioPCX);
    EXPECT_TRUE(io->GetAborting());
    failed.SetPosition(0);
    ASSERT_TRUE(ReadStreamHeader(&failed, header));
    EXPECT_EQ(header.Bytes, (std::array<uint8_t, kStreamHeaderSize>{}));

    TCodecLog::Get().Mode = TCodecLog::Normal;
    io->SaveToFile(Folder.File("out.jpg"));
    EXPECT_EQ(TTempFolder::Read(Folder.File("out.jpg")).at(0), 'B') << "the tiny codec's own first byte";
}

// A TIFF stream save with StreamHeaders starts with "TIFF" and the data's length; a load with StreamHeaders
// reads past it and returns the page count.
TEST_F(FrontEnds, TiffStreamSavesAndLoadsCarryTheirHeader)
{
    auto source = Stripes(9, 6);
    auto writer = MakeComponent<TCorvaneIO>(nullptr);
    writer->SetAttachedCVBitmap(source.get());
    writer->SetStreamHeaders(true);
    TMemoryStream stream;
    writer->SaveToStreamTIFF(&stream);
    ASSERT_FALSE(writer->GetAborting());
    writer->SetAttachedCVBitmap(nullptr);
    const int64_t size = stream.GetSize();
    stream.SetPosition(0);
    TCVStreamHeader header;
    ASSERT_TRUE(ReadStreamHeader(&stream, header));
    EXPECT_TRUE(header.TagIs("TIFF"));
    EXPECT_EQ(header.DataLength(), size - kStreamHeaderSize);

    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->SetStreamHeaders(true);
    stream.SetPosition(0);
    EXPECT_EQ(reader->LoadFromStreamTIFF(&stream), 1);
    EXPECT_FALSE(reader->GetAborting());
    EXPECT_TRUE(SameColours(*source, *reader->GetCVBitmap()));
}

TEST(StreamHeader, TheTagIsReadAsTextUpToItsFirstZero)
{
    struct
    {
        std::array<uint8_t, 5> Start;
        bool IsJfif;
    } const cases[] = {
        {{'J', 'F', 'I', 'F', 0}, true},
        {{'J', 'F', 'I', 'F', 'X'}, false}, // the fifth byte belongs to the text when it is not zero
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

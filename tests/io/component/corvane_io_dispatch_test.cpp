// Every load and save path of the I/O component: which reader or writer it reaches, what it leaves in Aborting,
// and that it finishes exactly once when it reaches one (or fails as the dispatch says).
#include "io/io_test_support.h"
#include "support/test_paths.h"

#include "io/formats/format_detection.h"
#include "platform/base/internet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qm::test {
namespace {

// Gives each test a folder of small files, a component with a picture, and a log of its events.
// The files pair names and contents so that choosing a format by extension and by content gives
// different answers.
class DispatchTest : public testing::Test
{
public:
    void SetUp() override
    {
        // The codec log is shared by the tests, so counts and a failure mode left by an earlier
        // one must be cleared first.
        TCodecLog::Get().Reset();
        Picture = Folder.Write("pic.bmp", TinyPicture("BM", 3, 2, 0x40));
        Plugin = Folder.Write("pic.qpl", TinyPicture("QP", 2, 2, 0x50));
        // Bitmap content under an unregistered extension: a load by name fails, while a load by
        // content succeeds.
        Unregistered = Folder.Write("pic.xyz", TinyPicture("BM", 4, 1, 0x60));
        // These four hold the same bitmap content under extensions of other formats. A path that
        // goes by the name therefore meets content its format does not match.
        Folder.Write("pic.psd", TinyPicture("BM", 1, 1, 0));
        Folder.Write("pic.crw", TinyPicture("BM", 1, 1, 0));
        Folder.Write("pic.ps", TinyPicture("BM", 1, 1, 0));
        Folder.Write("pic.avi", TinyPicture("BM", 1, 1, 0));
        // The 5 by 5 size differs from every file written above, so a width of 5 after a call
        // shows that the picture was not replaced.
        ASSERT_TRUE(IO->GetCVBitmap()->Allocate(5, 5, cv24RGB));
    }

    // The path table's cases reach these.
    TCodecLog& Log() { return TCodecLog::Get(); }
    // Builds a path inside the folder without creating anything, so it also serves for missing
    // files and for save targets.
    std::string Out(const std::string& name) const { return Folder.File(name); }

    TTempFolder Folder;
    TPluginFormat PluginFormat;
    TComponentPtr<TTestIO> IO = MakeComponent<TTestIO>(nullptr);
    // The event log is built on the component, so IO has to be declared before it. Members are
    // destroyed in reverse order, which also ends the log before the component.
    TEventLog Events{*IO};
    std::string Picture;
    std::string Plugin;
    std::string Unregistered;
};

// What a path leaves in the component's Aborting flag. Unchanged is for a path that returns before
// it touches the flag.
enum class TAbort
{
    Set,
    Cleared,
    Unchanged
};

// One row of the path table: a call to make and what must be seen after it. Reads and Writes count
// what reaches the codec log, so a built-in reader that refuses a file leaves Reads at 0.
struct TPathCase
{
    const char* Name;
    std::function<void(DispatchTest&, TTestIO&)> Act;
    TAbort Aborting;
    int Finishes;
    int Reads;  // reader calls (pixels or parameters)
    int Writes; // writer calls
};

std::unique_ptr<TMemoryStream> Held; // a stream a case hands over, kept until the case is checked

// The component gets a plain pointer and does not take over the stream. One stream is held at a
// time, so a second call frees the first and would leave its pointer dangling.
TMemoryStream* Hold(const std::vector<uint8_t>& bytes)
{
    Held = StreamOf(bytes);
    return Held.get();
}

// The start of a RIFF file: the tag, a zero size, and the form type at byte 8, padded with zeros
// to 40 bytes. It names itself as AVI but holds no frame to decode.
std::vector<uint8_t> AviBytes()
{
    std::vector<uint8_t> avi = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '};
    avi.resize(40, 0);
    return avi;
}

// A TIFF stream header and some data: content the registry detects by its header, which the TIFF reader refuses.
std::vector<uint8_t> TiffHeaderBytes()
{
    std::vector<uint8_t> tiff = {'T', 'I', 'F', 'F', 0, 0, 0, 0, 188, 0, 0, 0};
    tiff.resize(200, 0);
    return tiff;
}

// A constant byte that detection does not recognise as any format, long enough that the failure
// does not come from a short stream.
std::vector<uint8_t> Noise()
{
    return std::vector<uint8_t>(200, 0x33);
}

using F = DispatchTest;
using IOT = TTestIO;

// After the action, each row gives the Aborting result, then the finishes, reads and writes. Loads
// finish once even when they fail, except a file load without a picture. Saves to a format without
// a writer set Aborting but do not finish, which sets them apart from saves that fail for want of
// a name or a picture.
const TPathCase kPaths[] = {
    // Loads by file name.
    {"LoadFromFile without a picture",
     [](F& f, IOT& io) {
         // A file load without a picture returns silently, with neither the flag nor the finish
         // step touched. The stream load further down treats the same state as a failure.
         io.SetCVBitmap(nullptr);
         io.LoadFromFile(f.Picture);
     },
     TAbort::Unchanged, 0, 0, 0},
    {"LoadFromFile with an empty name", [](F&, IOT& io) { io.LoadFromFile(""); }, TAbort::Set, 1, 0, 0},
    {"LoadFromFile with an unregistered extension", [](F& f, IOT& io) { io.LoadFromFile(f.Unregistered); }, TAbort::Set,
     1, 0, 0},
    {"LoadFromFile of a built-in format", [](F& f, IOT& io) { io.LoadFromFile(f.Picture); }, TAbort::Cleared, 1, 1, 0},
    {"LoadFromFile of a built-in format whose reader refuses the file",
     [](F& f, IOT& io) { io.LoadFromFile(f.Out("pic.psd")); }, TAbort::Set, 1, 0, 0},
    {"LoadFromFile of a readable format whose reader is not built",
     [](F& f, IOT& io) { io.LoadFromFile(f.Out("pic.crw")); }, TAbort::Set, 1, 0, 0},
    {"LoadFromFile of a write-only format", [](F& f, IOT& io) { io.LoadFromFile(f.Out("pic.ps")); }, TAbort::Set, 1, 0,
     0},
    {"LoadFromFile of a plug-in format", [](F& f, IOT& io) { io.LoadFromFile(f.Plugin); }, TAbort::Cleared, 1, 1, 0},
    {"LoadFromFile whose plug-in reader fails",
     [](F& f, IOT& io) {
         // The failing call still counts as a read, which shows that the failure came from the
         // reader and not from the choice of format. The loop resets the mode before the next row.
         f.Log().Mode = TCodecLog::Fail;
         io.LoadFromFile(f.Plugin);
     },
     TAbort::Set, 1, 1, 0},
    {"LoadFromFile whose plug-in reader raises",
     [](F& f, IOT& io) {
         // Loading by file name catches what the reader raises and reports it through Aborting, so
         // no exception is expected here.
         f.Log().Mode = TCodecLog::Throw;
         io.LoadFromFile(f.Plugin);
     },
     TAbort::Set, 1, 1, 0},
    {"LoadFromFile whose built-in reader raises",
     [](F& f, IOT& io) {
         // The built-in reader gets the same treatment as the plug-in one: the exception stays
         // inside the load.
         f.Log().Mode = TCodecLog::Throw;
         io.LoadFromFile(f.Picture);
     },
     TAbort::Set, 1, 1, 0},
    {"LoadFromFile of an address", [](F&, IOT& io) { io.LoadFromFile("Ftp://host/pic.bmp"); }, TAbort::Set, 1, 0, 0},
    {"LoadFromFile of an AVI file", [](F& f, IOT& io) { io.LoadFromFile(f.Out("pic.avi")); }, TAbort::Set, 1, 0, 0},
    {"LoadFromFileFormat of a built-in code", [](F& f, IOT& io) { io.LoadFromFileFormat(f.Unregistered, ioBMP); },
     TAbort::Cleared, 1, 1, 0},
    {"LoadFromFileFormat of PostScript goes by the extension",
     [](F& f, IOT& io) { io.LoadFromFileFormat(f.Out("pic.ps"), ioPS); }, TAbort::Set, 1, 0, 0},
    {"LoadFromFileFormat of an unknown code", [](F& f, IOT& io) { io.LoadFromFileFormat(f.Picture, 22); }, TAbort::Set,
     1, 0, 0},
    {"LoadFromFileFormat of raw pixels reads into the picture as prepared",
     [](F& f, IOT& io) { io.LoadFromFileFormat(f.Picture, ioBMPRAW); }, TAbort::Cleared, 1, 0, 0},
    {"LoadFromFileFormat of a plug-in code", [](F& f, IOT& io) { io.LoadFromFileFormat(f.Plugin, kPluginCode); },
     TAbort::Cleared, 1, 1, 0},
    {"LoadFromFileAuto by content", [](F& f, IOT& io) { io.LoadFromFileAuto(f.Unregistered); }, TAbort::Cleared, 1, 1,
     0},
    // Loads from streams.
    {"LoadFromStream of a built-in format", [](F&, IOT& io) { io.LoadFromStream(Hold(TinyPicture("BM", 2, 2, 1))); },
     TAbort::Cleared, 1, 1, 0},
    {"LoadFromStream of unrecognised content", [](F&, IOT& io) { io.LoadFromStream(Hold(Noise())); }, TAbort::Set, 1, 0,
     0},
    {"LoadFromStream of AVI content", [](F&, IOT& io) { io.LoadFromStream(Hold(AviBytes())); }, TAbort::Set, 1, 0, 0},
    {"LoadFromStream of content found by its stream header whose reader refuses it",
     [](F&, IOT& io) {
         TMemoryStream* stream = Hold(TiffHeaderBytes());
         // This assertion leaves the lambda alone, so after a failure the loop would still check
         // the row's counts.
         ASSERT_EQ(FindStreamFormat(stream), ioTIFF) << "the content must be recognised for the case to mean anything";
         io.LoadFromStream(stream);
     },
     TAbort::Set, 1, 0, 0},
    {"LoadFromStream of a plug-in format", [](F&, IOT& io) { io.LoadFromStream(Hold(TinyPicture("QP", 2, 2, 1))); },
     TAbort::Cleared, 1, 1, 0},
    {"LoadFromStream without a picture",
     [](F&, IOT& io) {
         // Unlike the load by file name, this one sets Aborting and finishes once, although it has
         // no picture to read into.
         io.SetCVBitmap(nullptr);
         io.LoadFromStream(Hold(TinyPicture("BM", 2, 2, 1)));
     },
     TAbort::Set, 1, 0, 0},
    {"LoadFromStreamFormat with code 0 detects",
     [](F&, IOT& io) { io.LoadFromStreamFormat(Hold(TinyPicture("BM", 2, 2, 1)), ioUnknown); }, TAbort::Cleared, 1, 1,
     0},
    {"LoadFromStreamFormat of a metafile, which has no stream loader",
     [](F&, IOT& io) { io.LoadFromStreamFormat(Hold(TinyPicture("BM", 2, 2, 1)), ioWMF); }, TAbort::Set, 1, 0, 0},
    {"LoadFromStreamFormat of an unknown code",
     [](F&, IOT& io) { io.LoadFromStreamFormat(Hold(TinyPicture("BM", 2, 2, 1)), 999); }, TAbort::Set, 1, 0, 0},
    {"LoadFromStreamFormat whose plug-in reader raises",
     [](F& f, IOT& io) {
         f.Log().Mode = TCodecLog::Throw;
         // A plug-in reader called by code on a stream lets its exception through to the caller.
         // Aborting is still set and the finish step still runs once.
         EXPECT_THROW(io.LoadFromStreamFormat(Hold(TinyPicture("QP", 2, 2, 1)), kPluginCode), EReadError);
     },
     TAbort::Set, 1, 1, 0},
    {"LoadFromBuffer with code 0 detects",
     [](F&, IOT& io) {
         // The bytes live until the lambda returns, which is long enough because the load is
         // complete when the call comes back.
         const auto bytes = TinyPicture("BM", 2, 2, 1);
         io.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), ioUnknown);
     },
     TAbort::Cleared, 1, 1, 0},
    {"LoadFromBuffer by code",
     [](F&, IOT& io) {
         // The marker "xx" belongs to no format, so detection could not find a reader. The
         // explicit code alone leads to the bitmap reader.
         const auto bytes = TinyPicture("xx", 2, 2, 1);
         io.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), ioBMP);
     },
     TAbort::Cleared, 1, 1, 0},
    // Saves.
    {"SaveToFile with an empty name", [](F&, IOT& io) { io.SaveToFile(""); }, TAbort::Set, 1, 0, 0},
    {"SaveToFile of a built-in format", [](F& f, IOT& io) { io.SaveToFile(f.Out("out.bmp")); }, TAbort::Cleared, 1, 0,
     1},
    {"SaveToFile whose writer fails",
     [](F& f, IOT& io) {
         // The writer is reached and counted, then reports failure. That gives one write together
         // with Aborting set.
         f.Log().Mode = TCodecLog::Fail;
         io.SaveToFile(f.Out("out.bmp"));
     },
     TAbort::Set, 1, 0, 1},
    {"SaveToFile of a write-only document format",
     [](F& f, IOT& io) {
         // Sends PDF to the test codec as well, so that the write appears in the log.
         io.UseTinyCodecFor({ioBMP, ioPDF});
         io.SaveToFile(f.Out("out.pdf"));
     },
     TAbort::Cleared, 1, 0, 1},
    {"SaveToFile with an unregistered extension", [](F& f, IOT& io) { io.SaveToFile(f.Out("out.xyz")); }, TAbort::Set,
     0, 0, 0},
    {"SaveToFile of a read-only format", [](F& f, IOT& io) { io.SaveToFile(f.Out("out.cur")); }, TAbort::Set, 0, 0, 0},
    {"SaveToFile of vector objects", [](F& f, IOT& io) { io.SaveToFile(f.Out("out.cvv")); }, TAbort::Set, 0, 0, 0},
    {"SaveToFile of layers", [](F& f, IOT& io) { io.SaveToFile(f.Out("out.lyr")); }, TAbort::Set, 0, 0, 0},
    {"SaveToFile of layers and objects", [](F& f, IOT& io) { io.SaveToFile(f.Out("out.all")); }, TAbort::Set, 0, 0, 0},
    {"SaveToFile by another extension of a built-in format",
     [](F& f, IOT& io) {
         // The extension xif leads to the TIFF writer, so the codec has to cover ioTIFF for the
         // write to be counted.
         io.UseTinyCodecFor({ioBMP, ioTIFF});
         io.SaveToFile(f.Out("out.xif"));
     },
     TAbort::Cleared, 1, 0, 1},
    {"SaveToFile of a plug-in format", [](F& f, IOT& io) { io.SaveToFile(f.Out("out.qpl")); }, TAbort::Cleared, 1, 0,
     1},
    {"SaveToFile whose plug-in writer raises",
     [](F& f, IOT& io) {
         f.Log().Mode = TCodecLog::Throw;
         // An exception from a plug-in writer reaches the caller, while one from a plug-in reader
         // is caught when loading by file name. The finish step runs in both cases.
         EXPECT_THROW(io.SaveToFile(f.Out("out.qpl")), EWriteError);
     },
     TAbort::Set, 1, 0, 1},
    {"SaveToFile without a picture",
     [](F& f, IOT& io) {
         // With no picture the save stops before the writer, but it counts as a failed save and
         // finishes once.
         io.SetCVBitmap(nullptr);
         io.SaveToFile(f.Out("out.bmp"));
     },
     TAbort::Set, 1, 0, 0},
    {"SaveToFile of an empty picture to a plug-in format",
     [](F& f, IOT& io) {
         // The picture object stays but has no pixels. That is refused in the same way as having
         // no picture, before the plug-in writer is called.
         io.GetCVBitmap()->FreeImage(true);
         io.SaveToFile(f.Out("out.qpl"));
     },
     TAbort::Set, 1, 0, 0},
    {"SaveToStream of a built-in format", [](F&, IOT& io) { io.SaveToStream(Hold({}), ioBMP); }, TAbort::Cleared, 1, 0,
     1},
    {"SaveToStream of the cursor format, which has no writer", [](F&, IOT& io) { io.SaveToStream(Hold({}), ioCUR); },
     TAbort::Set, 0, 0, 0},
    {"SaveToStream of layers", [](F&, IOT& io) { io.SaveToStream(Hold({}), ioLYR); }, TAbort::Set, 0, 0, 0},
    {"SaveToStream of AVI", [](F&, IOT& io) { io.SaveToStream(Hold({}), ioAVI); }, TAbort::Set, 0, 0, 0},
    {"SaveToStream of raw pixels", [](F&, IOT& io) { io.SaveToStream(Hold({}), ioBMPRAW); }, TAbort::Set, 0, 0, 0},
    {"SaveToStream of a write-only document format",
     [](F&, IOT& io) {
         // The stream path must reach the writer of a write-only format too, not just the file
         // path.
         io.UseTinyCodecFor({ioBMP, ioPS});
         io.SaveToStream(Hold({}), ioPS);
     },
     TAbort::Cleared, 1, 0, 1},
    {"SaveToStream of a plug-in format", [](F&, IOT& io) { io.SaveToStream(Hold({}), kPluginCode); }, TAbort::Cleared,
     1, 0, 1},
    // Parameters only.
    {"ParamsFromFile of a built-in format", [](F& f, IOT& io) { io.ParamsFromFile(f.Picture); }, TAbort::Cleared, 1, 1,
     0},
    {"ParamsFromStream of a plug-in format", [](F&, IOT& io) { io.ParamsFromStream(Hold(TinyPicture("QP", 2, 2, 1))); },
     TAbort::Cleared, 1, 1, 0},
    {"ParamsFromStreamFormat whose reader refuses the content",
     [](F&, IOT& io) { io.ParamsFromStreamFormat(Hold(TinyPicture("BM", 2, 2, 1)), ioPNG); }, TAbort::Set, 1, 0, 0},
    {"ParamsFromFileFormat of a missing file",
     [](F& f, IOT& io) { io.ParamsFromFileFormat(f.Out("missing.bmp"), ioBMP); }, TAbort::Set, 1, 0, 0},
    {"ParamsFromFileFormat of a write-only format reads nothing",
     [](F& f, IOT& io) { io.ParamsFromFileFormat(f.Out("pic.ps"), ioPS); }, TAbort::Cleared, 1, 0, 0},
};

// Runs the table with a fresh component for each row, because some actions remove the picture or
// change which formats the test codec covers. The fixture's own component takes no part.
TEST_F(DispatchTest, EveryPathReachesItsReaderOrWriterAndFinishesOnce)
{
    for (const TPathCase& c : kPaths) {
        SCOPED_TRACE(c.Name);
        // Clears the counts and also any Fail or Throw mode the previous row set, which would
        // otherwise break the rows after it.
        Log().Reset();
        auto io = MakeComponent<TTestIO>(nullptr);
        ASSERT_TRUE(io->GetCVBitmap()->Allocate(5, 5, cv8g));
        TEventLog events(*io);
        // Start from the opposite of what the path must leave, so that a path that forgets the flag shows.
        io->SetAborting(c.Aborting == TAbort::Cleared);
        c.Act(*this, *io);
        // A row expecting Cleared starts with the flag true, and one expecting Set starts with it
        // false. An Unchanged row also starts at false, so false afterwards means the path left it
        // alone.
        if (c.Aborting != TAbort::Unchanged)
            EXPECT_EQ(io->GetAborting(), c.Aborting == TAbort::Set);
        else
            EXPECT_FALSE(io->GetAborting());
        EXPECT_EQ(events.FinishCount(), c.Finishes);
        // Pixel reads and parameter reads are logged apart. Their sum lets one column serve both
        // the loading rows and the parameter rows.
        EXPECT_EQ(Log().Reads + Log().Previews, c.Reads);
        EXPECT_EQ(Log().Writes, c.Writes);
        Held.reset();
    }
}

// Three loads go through one component, so each must overwrite the type and name the one before it
// left.
TEST_F(DispatchTest, LoadsSetTheFileTypeAndNameTheyRead)
{
    IO->LoadFromFile(Picture);
    EXPECT_EQ(IO->GetCVBitmap()->GetWidth(), 3);
    EXPECT_EQ(IO->GetCVBitmap()->GetScanLine(0)[0], 0x40);
    EXPECT_EQ(IO->Params().FileType, ioBMP);
    EXPECT_EQ(IO->Params().FileName, Picture);
    // A read resolution of 0 became the default one.
    EXPECT_EQ(IO->Params().GetDpiX(), 300);

    IO->LoadFromFile(Plugin);
    EXPECT_EQ(IO->Params().FileType, kPluginCode);
    EXPECT_EQ(IO->Params().FileName, Plugin);
    EXPECT_EQ(IO->GetCVBitmap()->GetScanLine(1)[1], 0x50);

    auto stream = StreamOf(TinyPicture("BM", 2, 1, 0x70));
    IO->LoadFromStream(stream.get());
    EXPECT_EQ(IO->Params().FileType, ioBMP);
    // A stream has no name, so the plug-in file's name from the previous load must be cleared and
    // not kept.
    EXPECT_EQ(IO->Params().FileName, "");
}

// A stream load that finds no usable content must give back the stream and the picture as they
// were, so that the caller can try something else with both.
TEST_F(DispatchTest, AStreamLoadThatFindsNothingKeepsThePictureAndThePosition)
{
    // The first row is 5 pixels of 3 bytes each, hence the 15 bytes compared.
    const std::vector<uint8_t> before(IO->GetCVBitmap()->GetScanLine(0), IO->GetCVBitmap()->GetScanLine(0) + 15);
    std::vector<uint8_t> content(10, 0);
    const std::vector<uint8_t> noise = Noise();
    content.insert(content.end(), noise.begin(), noise.end());
    auto stream = StreamOf(content);
    // Starting at 10 and not at 0 tells a restored position apart from a stream that was simply
    // rewound.
    stream->SetPosition(10);
    // The codes fail for different reasons: nothing detected, a format without a stream loader,
    // AVI code on content that is no AVI, and a code that is not known.
    for (const TIOFileTypeCode code : {ioUnknown, ioWMF, ioAVI, 999}) {
        SCOPED_TRACE(code);
        // The round before left the flag set, so it must be cleared for the check to say anything
        // about this round.
        IO->SetAborting(false);
        IO->LoadFromStreamFormat(stream.get(), code);
        EXPECT_TRUE(IO->GetAborting());
        EXPECT_EQ(stream->GetPosition(), 10);
        EXPECT_EQ(IO->GetCVBitmap()->GetWidth(), 5);
        EXPECT_EQ(std::vector<uint8_t>(IO->GetCVBitmap()->GetScanLine(0), IO->GetCVBitmap()->GetScanLine(0) + 15),
                  before);
    }
}

TEST_F(DispatchTest, AddressesGoToTheUrlLoaderWhateverTheirCase)
{
    // No name is looked up: the internet layer is missing, so each address fails at once.
    const TInternetSeam missing(nullptr);
    for (const char* address : {"http://host/a.bmp", "HTTPS://host/a", "Ftp://host/a.png"})
        IO->LoadFromFile(address);
    // The scheme is matched without regard to case, yet the address is handed on exactly as
    // written, capitals included.
    EXPECT_EQ(IO->URLs, (std::vector<std::string>{"http://host/a.bmp", "HTTPS://host/a", "Ftp://host/a.png"}));
    EXPECT_EQ(Log().Reads, 0);
}

TEST_F(DispatchTest, AviFilesGoThroughTheirOwnPath)
{
    // By code, whatever the name: frame ImageIndex of the file.
    const std::string avi = qm::test::TestDataDir() + "/avi/raw.avi";
    // The index is set before the load because the AVI path takes its frame number from the
    // parameters.
    IO->Params().SetImageIndex(3);
    IO->LoadFromFileFormat(avi, ioAVI);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(IO->GetCVBitmap()->GetWidth(), 64);
    EXPECT_EQ(IO->GetCVBitmap()->GetHeight(), 48);
    EXPECT_EQ(IO->Params().FileType, ioAVI);
    EXPECT_EQ(IO->Params().FileName, avi);
    EXPECT_EQ(Events.FinishCount(), 1);
    // By extension, a file that holds no AVI: it fails with one finish step, named as asked.
    IO->LoadFromFile(Out("pic.avi"));
    EXPECT_TRUE(IO->GetAborting());
    // Type and name are set even though the load failed. They tell what was asked for, not what
    // was read.
    EXPECT_EQ(IO->Params().FileType, ioAVI);
    EXPECT_EQ(IO->Params().FileName, Out("pic.avi"));
    EXPECT_EQ(Events.FinishCount(), 2);
}

// File errors reach the caller as exceptions, unlike refused content, which shows only in
// Aborting. Each path has its own order of finishing and raising, and the running finish count
// pins that order down.
TEST_F(DispatchTest, FilesThatCannotBeOpenedRaiseWithAbortingSet)
{
    // The plain file loads raise before their finish step, a save that cannot create its file after it; the
    // plug-in loads by code finish first.
    EXPECT_THROW(IO->LoadFromFile(Out("missing.bmp")), EFOpenError);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_THROW(IO->LoadFromFile(Out("missing.qpl")), EFOpenError);
    // Two failed loads by name, one built-in and one plug-in, and still no finish step.
    EXPECT_EQ(Events.FinishCount(), 0);
    // The folder does not exist, so creating the file fails. The finish step has run by the time
    // the exception arrives, which takes the count from 0 to 1.
    EXPECT_THROW(IO->SaveToFile(Out("no/such/folder/out.bmp")), EFCreateError);
    EXPECT_EQ(Events.FinishCount(), 1);
    // The earlier failures left the flag set, so it is cleared to show that the load by plug-in
    // code sets it itself.
    IO->SetAborting(false);
    EXPECT_THROW(IO->LoadFromFileFormat(Out("missing.qpl"), kPluginCode), EFOpenError);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(Events.FinishCount(), 2);
    EXPECT_EQ(Log().Reads, 0);
}

// The check for a writer must come before the file is created, or a refused save would leave an
// empty file behind.
TEST_F(DispatchTest, SavesThatCannotWriteCreateNoFile)
{
    for (const char* name : {"out.xyz", "out.cur", "out.cvv", "out.lyr", "out.all"}) {
        SCOPED_TRACE(name);
        IO->SaveToFile(Out(name));
        EXPECT_TRUE(IO->GetAborting());
        EXPECT_FALSE(std::filesystem::exists(Out(name)));
    }
    // One stream serves the three codes, so its size must still be 0 after each refusal.
    auto stream = StreamOf({});
    for (const TIOFileTypeCode code : {ioCVV, ioLYR, ioALL}) {
        IO->SaveToStream(stream.get(), code);
        EXPECT_EQ(stream->GetSize(), 0);
    }
}

// Creating the target would cut an existing file to nothing, so the check for a picture has to
// come first. Both an empty picture and a missing one are tried, each against a built-in and a
// plug-in format.
TEST_F(DispatchTest, ASaveWithoutAPictureLeavesAnExistingFileUntouched)
{
    const std::vector<uint8_t> original = {1, 2, 3, 4};
    const std::string bmp = Folder.Write("keep.bmp", original);
    const std::string plugin = Folder.Write("keep.qpl", original);
    IO->GetCVBitmap()->FreeImage(true); // an empty picture
    IO->SaveToFile(bmp);
    IO->SaveToFile(plugin);
    IO->SetCVBitmap(nullptr); // no picture at all
    IO->SaveToFile(bmp);
    IO->SaveToFile(plugin);
    EXPECT_EQ(TTempFolder::Read(bmp), original);
    EXPECT_EQ(TTempFolder::Read(plugin), original);
    EXPECT_EQ(Log().Writes, 0);
    // Two states of the picture times two formats make four saves, and each finishes once although
    // nothing is written.
    EXPECT_EQ(Events.FinishCount(), 4);
}

// A bitmap that is loaded and saved again must come out byte for byte the same, and the parameters
// must then name the new file.
TEST_F(DispatchTest, SavedFilesReadBackAndNameWhatWasWritten)
{
    IO->LoadFromFile(Picture);
    const std::string saved = Out("copy.bmp");
    IO->SaveToFile(saved);
    EXPECT_EQ(IO->Params().FileName, saved);
    EXPECT_EQ(IO->Params().FileType, ioBMP);
    EXPECT_EQ(TTempFolder::Read(saved), TTempFolder::Read(Picture));

    auto stream = StreamOf({});
    IO->SaveToStream(stream.get(), kPluginCode);
    // Writing leaves the position behind the data, so the stream is rewound before it is read.
    stream->SetPosition(0);
    auto other = MakeComponent<TTestIO>(nullptr);
    // The second component gets no code and no name, so it has to recognise the plug-in format
    // from the written content alone.
    other->LoadFromStream(stream.get());
    EXPECT_EQ(other->Params().FileType, kPluginCode);
    EXPECT_EQ(other->GetCVBitmap()->GetWidth(), 3);
}

// A save converts the picture when the writer does not take its pixel format, and the log records
// what the writer really received. The last two rows differ in the target alone: 48 bits become 24
// for a portable pixmap stream but are kept for a file.
TEST_F(DispatchTest, PixelFormatsWritersReceive)
{
    struct
    {
        const char* Name;
        TCVPixelFormat Before;
        TIOFileTypeCode Code;
        bool ToFile;
        TCVPixelFormat Written;
    } const cases[] = {
        {"plug-in converts grey to 24 bits", cv8g, kPluginCode, false, cv24RGB},
        {"plug-in keeps 1 bit", cv1g, kPluginCode, false, cv1g},
        {"plug-in converts 48 bits", cv48RGB, kPluginCode, true, cv24RGB},
        {"a 24-bit format converts grey", cv8g, ioJPEG, false, cv24RGB},
        {"a format taking any picture keeps grey", cv8g, ioBMP, false, cv8g},
        {"portable pixmap stream converts 48 bits", cv48RGB, ioPXM, false, cv24RGB},
        {"portable pixmap file keeps 48 bits", cv48RGB, ioPXM, true, cv48RGB},
    };
    IO->UseTinyCodecFor({ioBMP, ioJPEG, ioPXM});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A conversion may change the component's picture, so each row starts from a new one in
        // its own format.
        ASSERT_TRUE(IO->GetCVBitmap()->Allocate(3, 3, c.Before));
        if (c.ToFile) {
            // A file save picks its format by extension, and there are two names here: one for the
            // plug-in and one for the portable pixmap. A file row with another code would need its
            // own extension.
            IO->SaveToFile(Out(c.Code == kPluginCode ? "f.qpl" : "f.ppm"));
        } else {
            auto stream = StreamOf({});
            IO->SaveToStream(stream.get(), c.Code);
        }
        EXPECT_FALSE(IO->GetAborting());
        EXPECT_EQ(Log().LastWrittenFormat, c.Written);
    }
}

TEST_F(DispatchTest, ProgressIsRelayedAndTheFinishReportsOneHundred)
{
    IO->LoadFromFile(Picture);
    // The reader's 50 and 100 are passed on, and the finish step adds its own 100, which is why
    // the last value appears twice.
    EXPECT_EQ(Events.Progress, (std::vector<int32_t>{50, 100, 100}));
    EXPECT_EQ(Events.FinishCount(), 1);
}

// A parameters read fills in the size from the file but must not touch the pixels, so the
// parameters say 3 wide while the picture is still 5.
TEST_F(DispatchTest, ParametersOnlyReadsLeaveThePictureAlone)
{
    IO->ParamsFromFile(Picture);
    // The log counts this as a preview, which shows that the parameter reader was called and not
    // the pixel reader.
    EXPECT_EQ(Log().Previews, 1);
    EXPECT_EQ(IO->Params().FileType, ioBMP);
    EXPECT_EQ(IO->Params().Width, 3);
    EXPECT_EQ(IO->GetCVBitmap()->GetWidth(), 5);
    // The extension disagrees with the content: nothing is read and the type is unknown.
    IO->ParamsFromFile(Unregistered);
    EXPECT_EQ(IO->Params().FileType, ioUnknown);
    // A failing reader leaves the type unknown as well.
    Log().Mode = TCodecLog::Fail;
    IO->ParamsFromFile(Picture);
    EXPECT_EQ(IO->Params().FileType, ioUnknown);
    EXPECT_TRUE(IO->GetAborting());
}

} // namespace
} // namespace qm::test

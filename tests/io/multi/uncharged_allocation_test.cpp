// A reader that weighs nothing and allocates a gigabyte is stopped by its load's budget every way in: the load
// fails with Aborting, raises nothing, and keeps the pictures read before as a failed page would.
#include "mio_test_support.h"
#include "support/byte_fixtures.h"
#include "support/scratch_folder.h"
#include "support/wasteful_reader.h"

#include "support/sane_reference.h"
#include "support/test_paths.h"
#include "tests/io/url/url_test_server.h"

#include "codecs/gif/gif_lzw.h"
#include "core/base/component_hooks.h"
#include "core/bitmap/picture_limit.h"
#include "io/component/corvane_io.h"
#include "platform/base/streams.h"
#include "platform/devices/scanner/sane_library.h"
#include "platform/services/twain/scanner_source.h"
#include "platform/services/twain/source_manager.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/forms.h"
#include "platform/ui/windows/messages.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

// What a load left: its flag and whether a picture came of it.
struct TLoadOutcome
{
    bool Aborting = false;
    bool Picture = false;
};

// The I/O component of a picture view, its picture empty.
TLoadOutcome ThroughComponent(const std::function<void(TCorvaneIO&)>& Load)
{
    auto view = MakeComponent<TCorvaneView>(nullptr);
    TCorvaneIO& io = *view->GetCorvaneIO();
    Load(io);
    return {io.GetAborting(), !view->GetCVBitmap()->IsEmpty()};
}

// The thumbnail view's component, its view empty.
TLoadOutcome ThroughThumbnails(const std::function<void(TCorvaneMIO&)>& Load)
{
    TMioView v;
    Load(*v.MIO);
    return {v.MIO->GetAborting(), v.View->GetImageCount() > 0};
}

// Where the wasteful file is: on disk, and at an address of the test server that serves its folder.
struct TWasteSite
{
    std::string Path;
    std::string URL;
};

// A gigabyte spent where a reader would spend it, as the test's reader spends it (gWaste), and a small picture
// made where nothing stopped it.
void SpendAGigabyte(TCVBitmap& Picture)
{
    TIOParamsVals params(nullptr);
    TProgressRec progress;
    ReadWastefully(nullptr, &Picture, params, progress, false);
}

// The vector files' flattening of a viewer file, spending a gigabyte.
bool FlattenWastefully(TStream&, int32_t, TCVBitmap& Picture)
{
    SpendAGigabyte(Picture);
    return true;
}

// The TWAIN source's test mode, spending a gigabyte while it tells a page's image information: a driver the
// acquisition's thread runs.
twain::TSourceTestMode WastefulSource()
{
    twain::TSourceTestMode mode;
    mode.RewriteImageInfo = [](twain::TImageInfo&) {
        TCVBitmap ignored;
        SpendAGigabyte(ignored);
    };
    return mode;
}

// Runs an acquisition from SANE's test device, without the source's dialog, and leaves nothing of it open.
TLoadOutcome Scanned(TCVTWainParams& Twain, const std::function<TLoadOutcome()>& Acquire)
{
    KeepTestBackendLoaded();
    Twain.ShowSourceUI = false;
    const TLoadOutcome got = Acquire();
    Twain.FreeResources();
    twain::ResetSourceManager();
    scanner::ShutdownScanners();
    TMsg left;
    while (PeekMessage(left, 0, PM_REMOVE)) {
    }
    return got;
}

// Runs a modeless acquisition of Component into View, shown in a form: its pages come through the application's
// loop, where a page that cannot be taken ends the session by itself; a session still open is closed after its
// page. Whether it ended by itself.
template <class TComponentT>
bool RunModeless(TComponentT& Component, TWinControl& View)
{
    TComponentPtr<TForm> form = MakeComponent<TForm>(nullptr);
    form->Show();
    View.SetParent(form.get());
    EXPECT_TRUE(Component.AcquireOpen());
    for (int i = 0; i < 4 && Component.IsAcquireOpen(); ++i)
        Application()->ProcessMessages();
    const bool ended = !Component.IsAcquireOpen();
    Component.AcquireClose();
    View.SetParent(nullptr);
    return ended;
}

struct TLoadWay
{
    const char* Name;
    std::function<TLoadOutcome(const TWasteSite& Site)> Load;
    bool MakesPicture = true;
};

std::vector<TLoadWay> LoadWaysIn()
{
    return {
        {"LoadFromFile",
         [](const TWasteSite& S) { return ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromFile(S.Path); }); }},
        {"LoadFromFileFormat",
         [](const TWasteSite& S) {
             return ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromFileFormat(S.Path, kWastefulCode); });
         }},
        {"LoadFromFileAuto",
         [](const TWasteSite& S) { return ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromFileAuto(S.Path); }); }},
        {"LoadFromStream",
         [](const TWasteSite& S) {
             TFileStream file(S.Path, fmOpenRead | fmShareDenyWrite);
             return ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromStream(&file); });
         }},
        {"LoadFromStreamFormat",
         [](const TWasteSite& S) {
             TFileStream file(S.Path, fmOpenRead | fmShareDenyWrite);
             return ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromStreamFormat(&file, kWastefulCode); });
         }},
        {"LoadFromBuffer",
         [](const TWasteSite& S) {
             const TBytes bytes = ReadFileBytes(S.Path);
             return ThroughComponent([&](TCorvaneIO& IO) {
                 IO.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), ioUnknown);
             });
         }},
        {"LoadFromURL",
         [](const TWasteSite& S) { return ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromURL(S.URL); }); }},
        {"ParamsFromFile",
         [](const TWasteSite& S) {
             return ThroughComponent([&](TCorvaneIO& IO) {
                 IO.ParamsFromFile(S.Path);
                 EXPECT_EQ(IO.Params().FileType == ioUnknown, gWaste != TWaste::Nothing);
             });
         },
         false},
        {"LoadFromFile on a worker",
         [](const TWasteSite& S) {
             TCVBitmap picture;
             auto io = MakeComponent<TCorvaneIO>(nullptr);
             io->SetAttachedCVBitmap(&picture);
             io->SetAsyncMode(true);
             io->LoadFromFile(S.Path);
             io->WaitThreads(false);
             return TLoadOutcome{io->GetAborting(), !picture.IsEmpty()};
         }},
        // Without a view that holds objects, the vector files flatten a viewer file into the picture.
        {"LoadViewerFile",
         [](const TWasteSite& S) {
             TCVBitmap picture;
             auto io = MakeComponent<TCorvaneIO>(nullptr);
             io->SetAttachedCVBitmap(&picture);
             io->LoadViewerFile(S.Path, ioCVV);
             return TLoadOutcome{io->GetAborting(), !picture.IsEmpty()};
         }},
        {"Acquire",
         [](const TWasteSite&) {
             auto view = MakeComponent<TCorvaneView>(nullptr);
             TCorvaneIO& io = *view->GetCorvaneIO();
             return Scanned(io.GetTWainParams(), [&] {
                 io.Acquire(cvaTWain);
                 return TLoadOutcome{io.GetAborting(), !view->GetCVBitmap()->IsEmpty()};
             });
         }},
        // The picture's own size, kept where the page fails.
        {"AcquireOpen",
         [](const TWasteSite&) {
             auto view = MakeComponent<TCorvaneView>(nullptr);
             TCVBitmap& picture = *view->GetCVBitmap();
             picture.Allocate(3, 2, cv24RGB);
             TCorvaneIO& io = *view->GetCorvaneIO();
             return Scanned(io.GetTWainParams(), [&] {
                 EXPECT_EQ(RunModeless(io, *view), gWaste != TWaste::Nothing);
                 return TLoadOutcome{io.GetAborting(), picture.GetWidth() != 3 || picture.GetHeight() != 2};
             });
         }},
        {"the thumbnail view's LoadFromFile",
         [](const TWasteSite& S) { return ThroughThumbnails([&](TCorvaneMIO& MIO) { MIO.LoadFromFile(S.Path); }); }},
        {"the thumbnail view's LoadFromURL",
         [](const TWasteSite& S) { return ThroughThumbnails([&](TCorvaneMIO& MIO) { MIO.LoadFromURL(S.URL); }); }},
        {"the thumbnail view's Acquire",
         [](const TWasteSite&) {
             TMioView v;
             return Scanned(v.MIO->GetTWainParams(), [&] {
                 v.MIO->Acquire(cvaTWain);
                 return TLoadOutcome{v.MIO->GetAborting(), v.View->GetImageCount() > 0};
             });
         }},
        {"the thumbnail view's AcquireOpen",
         [](const TWasteSite&) {
             TMioView v;
             return Scanned(v.MIO->GetTWainParams(), [&] {
                 EXPECT_EQ(RunModeless(*v.MIO, *v.View), gWaste != TWaste::Nothing);
                 return TLoadOutcome{v.MIO->GetAborting(), v.View->GetImageCount() > 0};
             });
         }},
    };
}

// The public loads of a component's header (the methods named Load..., Import... or Acquire... in its public
// part), read from the source.
std::set<std::string> PublicLoadsOf(const std::string& Header, const std::string& Class)
{
    std::ifstream in(SourceDir() + "/" + Header);
    EXPECT_TRUE(in) << Header;
    const std::regex classStart("^class " + Class + "\\b.*");
    const std::regex access("^(public|protected|private):");
    const std::regex method("^\\s+(?:virtual |static )?[\\w:<>*& ]+? \\*?((?:Load|Import|Acquire)\\w*)\\(");
    std::set<std::string> names;
    bool inside = false;
    bool isPublic = false;
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (!inside) {
            inside = std::regex_match(line, classStart) && line.find(';') == std::string::npos;
            continue;
        }
        if (line.starts_with("};"))
            break;
        if (std::regex_search(line, m, access))
            isPublic = m[1] == "public";
        else if (isPublic && std::regex_search(line, m, method))
            names.insert(m[1]);
    }
    return names;
}

// The methods a table in a source file names as Prefix...Name, e.g. "&IO::LoadFromFileGIF".
std::set<std::string> NamedInSource(const std::string& Source, const std::string& Prefix)
{
    std::ifstream in(SourceDir() + "/" + Source);
    EXPECT_TRUE(in) << Source;
    const std::regex named(Prefix + "(Load\\w+)");
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line))
        for (auto m = std::sregex_iterator(line.begin(), line.end(), named); m != std::sregex_iterator(); ++m)
            names.insert((*m)[1]);
    return names;
}

// Every public load is a way in of the test below, or a format's named method (the front end of
// LoadFromFileFormat, as the table of named methods says), or says why the test's reader and hooks cannot be reached
// through it.
TEST(UnchargedAllocations, EveryPublicLoadIsAWayInTheTestTakes)
{
    std::set<std::string> taken;
    for (const TLoadWay& way : LoadWaysIn()) {
        std::string name = way.Name;
        if (name.starts_with("the thumbnail view's "))
            name = name.substr(std::string("the thumbnail view's ").size());
        taken.insert(name.substr(0, name.find(' ')));
    }
    const std::set<std::string> namedMethods = NamedInSource("io/component/corvane_io_front_ends.cpp", "&IO::");
    EXPECT_TRUE(namedMethods.contains("LoadFromFileGIF")) << "the table of named methods was not found";
    const std::map<std::string, const char*> kUnreached = {
        {"LoadFromAVI", "AVI frames come through the media layer's decoders"},
        {"LoadAVIFile", "AVI frames come through the media layer's decoders"},
        {"LoadFromFileAVI", "AVI frames come through the media layer's decoders"},
        {"LoadFromMediaFile", "media frames come through the media graph"},
        {"ImportMetaFile", "metafiles are played by the platform's player"},
        {"ImportMetafile", "metafiles are played by the platform's player"},
        {"AcquireClose", "ends a session: no load"},
        {"LoadsPagesOf", "a question: no load"},
        {"LoadViewerStream", "the read LoadViewerFile makes, from a stream"},
        {"LoadJpegFromFileCRW", "a camera file's preview, through the JPEG front end"},
        {"LoadFromFiles", "a list of names, each loaded by LoadFromFile"},
        {"LoadFromFileOnDemand", "each frame a load of its own: the test of the GIF decoder below"},
        // The thumbnail view's paged loads, one budget each (the test of the GIF decoder below).
        {"LoadFromFileGIF", "a paged load"},
        {"LoadFromStreamGIF", "a paged load"},
        {"LoadFromFileTIFF", "a paged load"},
        {"LoadFromStreamTIFF", "a paged load"},
        {"LoadFromFileICO", "a paged load"},
        {"LoadFromStreamICO", "a paged load"},
        {"LoadFromFileDCX", "a paged load"},
        {"LoadFromStreamDCX", "a paged load"},
        {"LoadFromFileDICOM", "a paged load"},
        {"LoadFromStreamDICOM", "a paged load"},
    };
    const std::pair<const char*, const char*> kComponents[] = {{"io/component/corvane_io.h", "TCorvaneIO"},
                                                               {"io/multi/corvane_mio.h", "TCorvaneMIO"}};
    for (const auto& [header, cls] : kComponents) {
        const std::set<std::string> loads = PublicLoadsOf(header, cls);
        EXPECT_TRUE(loads.contains("LoadFromFile")) << header << ": its loads were not found";
        const bool singlePicture = std::string(cls) == "TCorvaneIO";
        for (const std::string& load : loads) {
            SCOPED_TRACE(std::string(cls) + "::" + load);
            EXPECT_TRUE(taken.contains(load) || kUnreached.contains(load) ||
                        (singlePicture && namedMethods.contains(load)))
                << "a public load that is neither a way in of the test nor named as one it cannot reach";
        }
    }
}

// Sets the test's hooks, and a picture limit that makes a gigabyte more than twice a device page's budget, for a
// test's life.
class TWastefulHooks
{
public:
    TWastefulHooks() : FSavedHooks(ComponentHooks()), FSavedLimit(GetPictureLimit())
    {
        SetComponentHook(&TComponentHooks::ViewerFileRead, &FlattenWastefully);
        twain::SetSourceTestMode(&FSource);
        SetPictureLimit(int64_t{256} << 20);
    }
    ~TWastefulHooks()
    {
        SetPictureLimit(FSavedLimit);
        twain::SetSourceTestMode(nullptr);
        SetComponentHooks(FSavedHooks);
    }
    TWastefulHooks(const TWastefulHooks&) = delete;
    TWastefulHooks& operator=(const TWastefulHooks&) = delete;

private:
    TComponentHooks FSavedHooks;
    int64_t FSavedLimit;
    twain::TSourceTestMode FSource = WastefulSource();
};

TEST(UnchargedAllocations, AReaderThatAllocatesAGigabyteFailsEveryWayIn)
{
    const TWastefulFormat format;
    const TWastefulHooks hooks;
    const TScratchFolder folder;
    const std::string name = std::string("wasteful.") + kWastefulExtension;
    WriteFileBytes(folder.Prefix() + name, TWastefulFormat::FileBytes());
    const TURLTestServer server(TestDataDir() + "/url/serve.py", {"http", folder.Path().string()});
    ASSERT_NE(server.Port(), 0) << "the test server did not start";
    const TWasteSite site{folder.Prefix() + name, "http://127.0.0.1:" + std::to_string(server.Port()) + "/" + name};
    const std::pair<TWaste, const char*> kWastes[] = {
        {TWaste::Nothing, ", nothing spent: the way reaches the reader or hook"},
        {TWaste::Block, ", one block"},
        {TWaste::Container, ", a container"}};
    for (const auto& [waste, label] : kWastes) {
        gWaste = waste;
        const bool spends = waste != TWaste::Nothing;
        for (const TLoadWay& way : LoadWaysIn()) {
            SCOPED_TRACE(std::string(way.Name) + label);
            TLoadOutcome got;
            EXPECT_NO_THROW(got = way.Load(site));
            EXPECT_EQ(got.Aborting, spends);
            EXPECT_EQ(got.Picture, !spends && way.MakesPicture);
        }
    }
    gWaste = TWaste::Block;
}

// The GIF decoder's hook, decoding the first frames it is asked for and spending a gigabyte on the next.
std::atomic<int> gDecodesLeft{0};
uint8_t* volatile gDecoderWaste = nullptr;

void DecodeThenWaste(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Output)
{
    if (gDecodesLeft.fetch_sub(1) > 0) {
        GIFLZWDecompress(Stream, Height, Width, Interlaced, Output);
        return;
    }
    std::vector<uint8_t> table(size_t{1} << 30);
    gDecoderWaste = table.data();
}

// Sets the hook for a test's life; the components and parameters made meanwhile take it.
class TWastefulDecoder
{
public:
    TWastefulDecoder() : FSaved(DefGIF_LZWDECOMPFUNC) { DefGIF_LZWDECOMPFUNC = &DecodeThenWaste; }
    ~TWastefulDecoder() { DefGIF_LZWDECOMPFUNC = FSaved; }
    TWastefulDecoder(const TWastefulDecoder&) = delete;
    TWastefulDecoder& operator=(const TWastefulDecoder&) = delete;

private:
    TGIFLZWDecompFunc FSaved;
};

// A built-in reader that spends past its budget: the frames read before stay where a load keeps them, and the
// frame that spent it adds nothing.
TEST(UnchargedAllocations, ADecoderThatAllocatesAGigabyteStopsTheLoadAndTheFramesReadBeforeStay)
{
    const TWastefulDecoder decoder;
    const std::string gif = TestDataDir() + "/load_budget/gif-honest.gif";
    {
        SCOPED_TRACE("the I/O component");
        gDecodesLeft = 0;
        TLoadOutcome got;
        EXPECT_NO_THROW(got = ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromFile(gif); }));
        EXPECT_TRUE(got.Aborting);
    }
    {
        SCOPED_TRACE("the thumbnail view, every frame");
        gDecodesLeft = 1;
        TMioView v;
        EXPECT_NO_THROW(v.MIO->LoadFromFile(gif));
        EXPECT_TRUE(v.MIO->GetAborting());
        EXPECT_EQ(v.View->GetImageCount(), 1) << "the first frame stays, the second adds nothing";
        EXPECT_EQ(v.Finishes, 1);
    }
    {
        SCOPED_TRACE("the thumbnail view's frames, each read when shown");
        gDecodesLeft = 1;
        TMioView v;
        v.View->LoadFromFileOnDemand(gif);
        ASSERT_GE(v.View->GetImageCount(), 2);
        EXPECT_TRUE(v.View->ObtainImageNow(0));
        EXPECT_FALSE(v.View->ObtainImageNow(1));
    }
}

} // namespace
} // namespace qm::test

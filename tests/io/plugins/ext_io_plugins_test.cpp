// External I/O plug-ins, through the C test library of tests/io/plugins/test_plugin.c: registration and codes,
// the pixels and encoded files a plug-in hands over, writing, detection by each entry's own test, the locks, the
// camera-RAW thumbnail case, the get-parameter limit and unloading at shut-down.
#include "../io_test_support.h"

#include "io/component/io_unit.h"
#include "io/formats/format_detection.h"
#include "io/plugins/ext_io_plugins.h"
#include "platform/base/dynamic_library.h"
#include "platform/base/exceptions.h"
#include "support/test_paths.h"
#include "tests/codecs/camera_raw/camera_raw_builder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace qm::test {
namespace {

constexpr const char* kCameraRawName = "Zentovex.dll";

std::string PluginDir()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/plugins";
}

std::string TestPlugin()
{
    return PluginDir() + "/libquillmere_test_plugin.so";
}

std::string CameraRawPlugin()
{
    return PluginDir() + "/" + kCameraRawName;
}

// The test library's own functions, reached through a second reference to the loaded library.
class TPluginProbe
{
public:
    explicit TPluginProbe(const std::string& Path) : FLibrary(Path) {}
    // Reads of HoldFormat (-1: none) wait inside the library until Release.
    void Reset(int32_t HoldFormat = -1) { Call<void (*)(int32_t)>("qtp_reset")(HoldFormat); }
    void Release() { Call<void (*)()>("qtp_release")(); }
    int32_t MaxConcurrent() { return Call<int32_t (*)()>("qtp_max_concurrent")(); }
    // Whether Count reads are inside the library at once within Limit.
    bool WaitInFlight(int32_t Count, std::chrono::milliseconds Limit)
    {
        const auto inFlight = Call<int32_t (*)()>("qtp_in_flight");
        for (const auto end = std::chrono::steady_clock::now() + Limit; inFlight() < Count;) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::string Log() { return Call<const char* (*)()>("qtp_log")(); }

private:
    template <typename F>
    F Call(const char* Name)
    {
        void* symbol = FLibrary.Symbol(Name);
        EXPECT_NE(symbol, nullptr) << Name;
        return reinterpret_cast<F>(symbol);
    }
    TDynamicLibrary FLibrary;
};

void PutInt(std::vector<uint8_t>& Bytes, int32_t Value)
{
    for (int shift = 0; shift < 32; shift += 8)
        Bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(Value) >> shift));
}

// A file of the test library's pixel layout: its tag, the size, then the rows in red, green, blue order.
std::vector<uint8_t> RgbFile(const char* Tag, int32_t Width, int32_t Height, const std::vector<uint8_t>& Rgb)
{
    std::vector<uint8_t> bytes(Tag, Tag + 4);
    PutInt(bytes, Width);
    PutInt(bytes, Height);
    bytes.insert(bytes.end(), Rgb.begin(), Rgb.end());
    return bytes;
}

const std::vector<uint8_t> kRgb2x2 = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};

// Long enough for a loaded machine; only a fault makes a test wait for it.
constexpr std::chrono::seconds kLongWait{10};

// Tag, then Wrapped, once per level.
std::vector<uint8_t> Wrap(const char* Tag, int32_t Levels, const std::vector<uint8_t>& Wrapped)
{
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < Levels; ++i)
        bytes.insert(bytes.end(), Tag, Tag + 4);
    bytes.insert(bytes.end(), Wrapped.begin(), Wrapped.end());
    return bytes;
}

class ExtIOPlugins : public ::testing::Test
{
protected:
    void TearDown() override { UnloadExtIOPlugins(); }

    // Reads Bytes through the registry entry of Code, as a load of that format would.
    bool ReadThroughEntry(TIOFileTypeCode Code, const std::vector<uint8_t>& Bytes, TCVBitmap& Bitmap,
                          TIOParamsVals& Params)
    {
        const TCVFileFormatInfo* entry = CVFileFormatGetInfo(Code);
        if (entry == nullptr || entry->ReadFunction == nullptr)
            return false;
        auto stream = StreamOf(Bytes);
        std::atomic<bool> abort{false};
        TProgressRec progress;
        progress.AbortFlag = &abort;
        Params.FileType = Code;
        entry->ReadFunction(stream.get(), &Bitmap, Params, progress, false);
        return !abort;
    }

    TTempFolder Folder;
};

TEST_F(ExtIOPlugins, ALibraryOfThreeFormatsTakesTheNextThreeCodesOnce)
{
    const int32_t before = CVFileFormatCount();
    EXPECT_EQ(CVAddExtIOPlugin(TestPlugin()), ioPluginBase + 2);
    ASSERT_EQ(CVFileFormatCount(), before + 3);
    struct TExpected
    {
        const char* Name;
        const char* Extension;
        bool Writes;
    };
    const TExpected expected[] = {
        {"Test RGB", "QTR", true}, {"Test PNG wrapper", "QTP", false}, {"Test unlocked RGB", "QTU", false}};
    for (int32_t i = 0; i < 3; ++i) {
        const TCVFileFormatInfo* entry = CVFileFormatGetInfo(ioPluginBase + i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->FullName, expected[i].Name);
        EXPECT_EQ(entry->Extension, expected[i].Extension);
        EXPECT_FALSE(entry->InternalFormat);
        EXPECT_NE(entry->ReadFunction, nullptr);
        EXPECT_NE(entry->TryFunction, nullptr);
        EXPECT_EQ(entry->WriteFunction != nullptr, expected[i].Writes);
    }
    // The same file name, wherever it lies, is the same library; the letter case counts.
    EXPECT_TRUE(CVIsExtIOPluginLoaded("libquillmere_test_plugin.so"));
    EXPECT_TRUE(CVIsExtIOPluginLoaded("/elsewhere/libquillmere_test_plugin.so"));
    EXPECT_FALSE(CVIsExtIOPluginLoaded("LIBQUILLMERE_TEST_PLUGIN.SO"));
    EXPECT_EQ(CVAddExtIOPlugin(TestPlugin()), 0);

    // A library without one of the nine entry points registers nothing; one that cannot be opened neither.
    EXPECT_EQ(CVAddExtIOPlugin(PluginDir() + "/libquillmere_test_plugin_incomplete.so"), 0);
    EXPECT_EQ(CVAddExtIOPlugin(PluginDir() + "/missing.so"), 0);
    EXPECT_EQ(CVFileFormatCount(), before + 3);
    // The next library's formats follow on (this one exports CVX_UseCDECL).
    EXPECT_EQ(CVAddExtIOPlugin(CameraRawPlugin()), ioPluginBase + 5);
}

TEST_F(ExtIOPlugins, RedGreenBlueRowsArriveInTheBitmapsOrder)
{
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    const std::string file = Folder.Write("pic.qtr", RgbFile("QTR1", 2, 2, kRgb2x2));
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    int32_t lastProgress = -1;
    io->OnProgress = [&](TObject*, int32_t Percent) { lastProgress = Percent; };
    io->LoadFromFile(file);
    ASSERT_FALSE(io->GetAborting());
    TCVBitmap& picture = *io->GetCVBitmap();
    ASSERT_EQ(picture.GetPixelFormat(), cv24RGB);
    ASSERT_EQ(picture.GetWidth(), 2);
    ASSERT_EQ(picture.GetHeight(), 2);
    EXPECT_EQ(std::vector<uint8_t>(picture.GetScanLine(0), picture.GetScanLine(0) + 6),
              (std::vector<uint8_t>{30, 20, 10, 60, 50, 40}));
    EXPECT_EQ(std::vector<uint8_t>(picture.GetScanLine(1), picture.GetScanLine(1) + 6),
              (std::vector<uint8_t>{90, 80, 70, 120, 110, 100}));
    EXPECT_EQ(io->Params().FileType, ioPluginBase);
    EXPECT_EQ(io->Params().BitsPerSample, 8);
    EXPECT_EQ(io->Params().SamplesPerPixel, 3);
    EXPECT_EQ(io->Params().OriginalWidth, 2);
    EXPECT_EQ(lastProgress, 100) << "the plug-in's progress reaches the component";

    // Written back through the plug-in: the same bytes.
    io->SaveToFile(Folder.File("out.qtr"));
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(TTempFolder::Read(Folder.File("out.qtr")), TTempFolder::Read(file));
}

TEST_F(ExtIOPlugins, AnEncodedPngIsReadByTheBuiltInReader)
{
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    const std::vector<uint8_t> png = ReadFileBytes(TestDataDir() + "/png/rgb8.png");
    std::vector<uint8_t> wrapped = {'Q', 'T', 'P', '1'};
    wrapped.insert(wrapped.end(), png.begin(), png.end());
    auto viaPlugin = MakeComponent<TCorvaneIO>(nullptr);
    viaPlugin->LoadFromFile(Folder.Write("pic.qtp", wrapped));
    ASSERT_FALSE(viaPlugin->GetAborting());
    auto direct = MakeComponent<TCorvaneIO>(nullptr);
    direct->LoadFromFile(TestDataDir() + "/png/rgb8.png");
    TCVBitmap& a = *viaPlugin->GetCVBitmap();
    TCVBitmap& b = *direct->GetCVBitmap();
    ASSERT_EQ(a.GetWidth(), 19);
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    ASSERT_EQ(a.GetPixelFormat(), b.GetPixelFormat());
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        EXPECT_EQ(std::memcmp(a.GetScanLine(y), b.GetScanLine(y), static_cast<size_t>(a.GetRowLen())), 0) << y;
    EXPECT_EQ(viaPlugin->Params().BitsPerSample, direct->Params().BitsPerSample);
    EXPECT_EQ(viaPlugin->Params().GetDpiX(), direct->Params().GetDpiX());

    // A plug-in that hands over nothing has failed.
    viaPlugin->LoadFromFile(Folder.Write("empty.qtp", {'Q', 'T', 'P', '1'}));
    EXPECT_TRUE(viaPlugin->GetAborting());
}

TEST_F(ExtIOPlugins, ACameraRawStylePluginGetsTheStreamsExifFieldsAndTheUprightTurn)
{
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    // The plug-in's own data, then a JPEG whose EXIF block (a TIFF header inside) says orientation 6: turned a
    // quarter to the right, the 2 x 1 picture stands 1 x 2.
    std::vector<uint8_t> bytes = RgbFile("QTU1", 2, 1, {1, 2, 3, 4, 5, 6});
    const std::vector<uint8_t> jpeg = ReadFileBytes(TestDataDir() + "/jpeg/orient-colour-6.jpg");
    bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
    TCVBitmap bitmap;
    TIOParamsVals params(nullptr);
    params.SetEnableAdjustOrientation(true);
    ASSERT_TRUE(ReadThroughEntry(ioPluginBase + 2, bytes, bitmap, params));
    EXPECT_TRUE(params.EXIF_HasEXIF);
    EXPECT_EQ(params.GetEXIF_Orientation(), 6);
    EXPECT_EQ(bitmap.GetWidth(), 1);
    EXPECT_EQ(bitmap.GetHeight(), 2);

    // Without a TIFF header or a CIFF heap no EXIF field is found.
    TIOParamsVals plain(nullptr);
    ASSERT_TRUE(ReadThroughEntry(ioPluginBase + 2, RgbFile("QTU1", 2, 1, {1, 2, 3, 4, 5, 6}), bitmap, plain));
    EXPECT_FALSE(plain.EXIF_HasEXIF);
    EXPECT_EQ(bitmap.GetWidth(), 2);
}

// Without a TIFF header, the fields come from the Canon CIFF heap the stream opens with: its header, which holds
// the plug-in's picture, then the heap.
TEST_F(ExtIOPlugins, ACameraRawStylePluginGetsTheFieldsOfACanonHeap)
{
    namespace raw = qm::test::camera_raw;
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    const std::vector<uint8_t> picture = RgbFile("QTU1", 2, 1, {1, 2, 3, 4, 5, 6});
    const std::vector<uint8_t> heap =
        raw::MakeCRW(raw::TCiffHeap().Add(0x080A, raw::MakeModel("Canon", "Canon EOS D30")));
    const auto headerLength = static_cast<uint32_t>(raw::kCrwHeaderLength + picture.size());
    std::vector<uint8_t> bytes(heap.begin(), heap.begin() + raw::kCrwHeaderLength);
    for (int shift = 0; shift < 32; shift += 8)
        bytes[2 + static_cast<size_t>(shift / 8)] = static_cast<uint8_t>(headerLength >> shift);
    bytes.insert(bytes.end(), picture.begin(), picture.end());
    bytes.insert(bytes.end(), heap.begin() + raw::kCrwHeaderLength, heap.end());

    TCVBitmap bitmap;
    TIOParamsVals params(nullptr);
    ASSERT_TRUE(ReadThroughEntry(ioPluginBase + 2, bytes, bitmap, params));
    EXPECT_EQ(params.EXIF_Make, "Canon");
    EXPECT_EQ(params.EXIF_Model, "Canon EOS D30");
    EXPECT_EQ(bitmap.GetWidth(), 2);
    EXPECT_EQ(bitmap.GetHeight(), 1);
}

TEST_F(ExtIOPlugins, DetectionAsksEachFormatWithItsOwnCode)
{
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    const std::pair<const char*, TIOFileTypeCode> cases[] = {
        {"QTR1", ioPluginBase}, {"QTP1", ioPluginBase + 1}, {"QTU1", ioPluginBase + 2}, {"QTX1", ioUnknown}};
    for (const auto& [tag, code] : cases) {
        auto stream = StreamOf(RgbFile(tag, 2, 2, kRgb2x2));
        EXPECT_EQ(FindStreamFormat(stream.get()), code) << tag;
        EXPECT_EQ(stream->GetPosition(), 0);
    }
}

TEST_F(ExtIOPlugins, CallsIntoAFormatAreSerialisedUnlessItSaysOtherwise)
{
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    TPluginProbe probe(TestPlugin());
    for (const auto& [format, tag, serialised] : {std::tuple{0, "QTR1", true}, {2, "QTU1", false}}) {
        SCOPED_TRACE(tag);
        // The first read stays inside the library until the test lets it go.
        probe.Reset(format);
        auto read = [&, format = format, tag = tag] {
            TCVBitmap bitmap;
            TIOParamsVals params(nullptr);
            EXPECT_TRUE(ReadThroughEntry(ioPluginBase + format, RgbFile(tag, 2, 2, kRgb2x2), bitmap, params));
        };
        std::thread first(read);
        EXPECT_TRUE(probe.WaitInFlight(1, kLongWait));
        std::thread second(read);
        // Serialised, the second read gets a moment to come in wrongly; unserialised, as long as it needs.
        const bool both = probe.WaitInFlight(2, serialised ? std::chrono::milliseconds(200) : kLongWait);
        EXPECT_NE(both, serialised) << "both reads inside at once";
        probe.Release();
        first.join();
        second.join();
        EXPECT_EQ(probe.MaxConcurrent(), serialised ? 1 : 2);
    }
}

TEST_F(ExtIOPlugins, AnEncodedFileIsReadAfterThePluginCallHasEnded)
{
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    TPluginProbe probe(TestPlugin());
    // The wrapped file is the unlocked format's, held inside its read: the wrapper's call must be over by then,
    // or a second wrapper read would wait for the first.
    probe.Reset(2);
    std::thread nested([&] {
        TCVBitmap bitmap;
        TIOParamsVals params(nullptr);
        EXPECT_TRUE(
            ReadThroughEntry(ioPluginBase + 1, Wrap("QTP1", 1, RgbFile("QTU1", 2, 2, kRgb2x2)), bitmap, params));
        EXPECT_EQ(bitmap.GetWidth(), 2);
    });
    EXPECT_TRUE(probe.WaitInFlight(1, kLongWait));
    auto other = std::async(std::launch::async, [&] {
        TCVBitmap bitmap;
        TIOParamsVals params(nullptr);
        return ReadThroughEntry(ioPluginBase + 1, Wrap("QTP1", 1, ReadFileBytes(TestDataDir() + "/png/rgb8.png")),
                                bitmap, params);
    });
    EXPECT_EQ(other.wait_for(kLongWait), std::future_status::ready);
    probe.Release();
    nested.join();
    EXPECT_TRUE(other.get());
}

TEST_F(ExtIOPlugins, EncodedFilesNestOnlyAFewLevelsDeep)
{
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    const std::vector<uint8_t> png = ReadFileBytes(TestDataDir() + "/png/rgb8.png");
    for (const auto& [levels, reads] : {std::pair{2, true}, {64, false}}) {
        SCOPED_TRACE(levels);
        TCVBitmap bitmap;
        TIOParamsVals params(nullptr);
        EXPECT_EQ(ReadThroughEntry(ioPluginBase + 1, Wrap("QTP1", levels, png), bitmap, params), reads);
        if (reads) {
            EXPECT_EQ(bitmap.GetWidth(), 19);
        }
    }
}

TEST_F(ExtIOPlugins, SixteenBitSamplesArriveInTheMachinesOrderKeptOrConverted)
{
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    // Two pixels, red, green, blue, most significant byte first: 0x1213 0x5657 0x9A9B, 0xFDFE 0x0001 0x8081.
    const std::vector<uint8_t> samples = {0x12, 0x13, 0x56, 0x57, 0x9A, 0x9B, 0xFD, 0xFE, 0x00, 0x01, 0x80, 0x81};
    const std::vector<uint8_t> file = RgbFile("QTR6", 2, 1, samples);

    TCVBitmap kept;
    TIOParamsVals native(nullptr);
    native.IsNativePixelFormat = true;
    ASSERT_TRUE(ReadThroughEntry(ioPluginBase, file, kept, native));
    ASSERT_EQ(kept.GetPixelFormat(), cv48RGB);
    const auto* wide = reinterpret_cast<const TRGB48*>(kept.GetScanLine(0));
    EXPECT_EQ((std::vector<uint16_t>{wide[0].r, wide[0].g, wide[0].b, wide[1].r, wide[1].g, wide[1].b}),
              (std::vector<uint16_t>{0x1213, 0x5657, 0x9A9B, 0xFDFE, 0x0001, 0x8081}));
    EXPECT_EQ(native.BitsPerSample, 16);

    // Converted to eight bits, each sample keeps its most significant byte.
    TCVBitmap converted;
    TIOParamsVals params(nullptr);
    ASSERT_TRUE(ReadThroughEntry(ioPluginBase, file, converted, params));
    ASSERT_EQ(converted.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(std::vector<uint8_t>(converted.GetScanLine(0), converted.GetScanLine(0) + 6),
              (std::vector<uint8_t>{0x9A, 0x56, 0x12, 0x80, 0x00, 0xFD}));
}

TEST_F(ExtIOPlugins, AFailedThumbnailReadLeavesTheRequestAsItWas)
{
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    // A stream that fails to report its size, as a broken file system might.
    class TBrokenStream : public TMemoryStream
    {
    public:
        int64_t GetSize() override { throw EStreamError("Stream read error"); }
    };
    TBrokenStream stream;
    TCVBitmap bitmap;
    TIOParamsVals params(nullptr);
    params.FileType = ioPluginBase;
    params.SetGetThumbnail(true);
    TProgressRec progress;
    EXPECT_THROW(CVFileFormatGetInfo(ioPluginBase)->ReadFunction(&stream, &bitmap, params, progress, false),
                 EStreamError);
    EXPECT_TRUE(params.GetGetThumbnail());
}

TEST_F(ExtIOPlugins, ACameraRawThumbnailIsAskedForWithMinusEAndTheParametersComeBack)
{
    // The same library under another name reads the full picture after the parameters-only pass; under the
    // camera-RAW library's name its embedded preview is asked for with "-e".
    struct TCase
    {
        std::string Library;
        const char* Log;
    };
    const TCase cases[] = {
        {TestPlugin(), "read 0 -1 [keep] 4;read 0 0 [keep] 4;"},
        {kCameraRawName, "read 0 -1 [keep] 4;read 0 0 [-e] 2;"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Library);
        // Held first, so that the bare name finds the library already loaded.
        TPluginProbe probe(c.Library == kCameraRawName ? CameraRawPlugin() : c.Library);
        const int32_t code = CVAddExtIOPlugin(c.Library);
        ASSERT_NE(code, 0);
        probe.Reset();
        TCVBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.SetGetThumbnail(true);
        params.RAW_ExtraParams = "keep";
        EXPECT_TRUE(ReadThroughEntry(code - 2, RgbFile("QTR1", 2, 2, kRgb2x2), bitmap, params));
        EXPECT_EQ(probe.Log(), c.Log);
        EXPECT_EQ(params.RAW_ExtraParams, "keep");
        EXPECT_TRUE(params.GetGetThumbnail());
        EXPECT_EQ(bitmap.GetWidth(), 2);
        UnloadExtIOPlugins();
    }
}

TEST_F(ExtIOPlugins, AParameterLongerThanTheLimitIsCutToFitIt)
{
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    TPluginProbe probe(TestPlugin());
    probe.Reset();
    TCVBitmap bitmap;
    TIOParamsVals params(nullptr);
    params.RAW_ExtraParams = std::string(5000, 'x');
    // The library's buffer is exactly the documented 4,096 bytes: a longer copy would overrun it.
    EXPECT_TRUE(ReadThroughEntry(ioPluginBase, RgbFile("QTR1", 2, 2, kRgb2x2), bitmap, params));
    EXPECT_EQ(probe.Log(), "read 0 0 [xxxxxxxxxxxxxxxx] 4095;");
}

TEST_F(ExtIOPlugins, ShutDownUnloadsEveryPlugin)
{
    ASSERT_NE(CVAddExtIOPlugin(TestPlugin()), 0);
    {
        const TDynamicLibrary byPath(CameraRawPlugin());
        ASSERT_NE(CVAddExtIOPlugin(kCameraRawName), 0);
    }
    CVFinalize_corvaneio();
    for (const std::string& library : {TestPlugin(), CameraRawPlugin()}) {
        void* still = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << library << " is still loaded";
        if (still != nullptr)
            dlclose(still);
    }
    CVInitialize_corvaneio();
    EXPECT_EQ(CVFileFormatGetInfo(ioPluginBase), nullptr);
    EXPECT_FALSE(CVIsExtIOPluginLoaded(kCameraRawName));
    EXPECT_EQ(CVAddExtIOPlugin(TestPlugin()), ioPluginBase + 2) << "the codes start again";
}

} // namespace
} // namespace qm::test

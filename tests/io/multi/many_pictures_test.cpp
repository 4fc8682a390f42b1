// Files of many pictures, loaded every way in: one whose tables name the same few bytes again and again fails
// within what its bytes can stand for, in its store and in memory, and keeps the pictures read before; an honest
// file of as many pictures, each with data of its own, loads whole. The fixtures are tests/data/load_budget/ (see
// its MAKE.txt).
#include "mio_test_support.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"

#include "codecs/common/codec_guard.h"
#include "core/bitmap/layer.h"
#include "io/component/corvane_io.h"
#include "io/formats/format_descriptor.h"
#include "io/formats/format_registry.h"
#include "platform/base/files.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

std::string BudgetFixture(const std::string& Name)
{
    return TestDataDir() + "/load_budget/" + Name;
}

// How a way in reads a file of the format.
enum class TReads : uint8_t
{
    All,          // every picture: past the budget the load fails and keeps the pictures read before
    AllOrNothing, // every picture, the first in place of the view's own: a failed load leaves the view as it was
    Flattened,    // the layers merged into one picture: a file past the budget gives none
    One,          // one picture only (the first page, the merged picture)
};

struct TManyPicturesRow
{
    TIOFileTypeCode FileType;
    const char* FanOut;
    const char* Honest;
    int32_t Count;     // pictures in each file
    TReads Component;  // TCorvaneIO on a picture view, which takes a file's layers
    TReads Thumbnails; // TCorvaneMIO into the thumbnail view, which takes a file's pages
    TReads OnDemand;   // the thumbnail view's frames of one file, each read when shown
};

const TManyPicturesRow kRows[] = {
    {ioTIFF, "tiff-fan-out.tif", "tiff-honest.tif", 30, TReads::One, TReads::All, TReads::All},
    {ioGIF, "gif-fan-out.gif", "gif-honest.gif", 20, TReads::One, TReads::All, TReads::All},
    {ioICO, "ico-fan-out.ico", "ico-honest.ico", 100, TReads::One, TReads::All, TReads::All},
    {ioCUR, "cur-fan-out.cur", "cur-honest.cur", 200, TReads::One, TReads::One, TReads::One},
    {ioDCX, "dcx-fan-out.dcx", "dcx-honest.dcx", 200, TReads::One, TReads::All, TReads::All},
    {ioDICOM, "dicom-fan-out.dcm", "dicom-honest.dcm", 400, TReads::One, TReads::All, TReads::All},
    {ioPSD, "psd-fan-out.psd", "psd-honest.psd", 200, TReads::All, TReads::One, TReads::One},
    {ioLYR, "lyr-fan-out.lyr", "lyr-honest.lyr", 50, TReads::AllOrNothing, TReads::Flattened, TReads::Flattened},
    {ioALL, "all-fan-out.all", "all-honest.all", 50, TReads::Flattened, TReads::Flattened, TReads::Flattened},
    {ioAVI, "avi-fan-out.avi", "avi-honest.avi", 50, TReads::One, TReads::All, TReads::All},
};

// What a load left: whether it failed, the pictures it made and their bytes.
struct TPicturesLoaded
{
    bool Aborting = false;
    int32_t Pictures = 0;
    int64_t Bytes = 0;
};

int64_t StoredPictureBytes(TCVBitmap& Picture)
{
    const int32_t alphaBits = Picture.GetHasAlphaChannel() ? 8 : 0;
    return CodecPictureBytes({.Width = Picture.GetWidth(),
                              .Height = Picture.GetHeight(),
                              .BitsPerPixel = CVPixelFormatBitCount[Picture.GetPixelFormat()] + alphaBits});
}

// The single-picture loader: the format's reader, as the registry holds it. True when it failed.
bool ReadWithFormat(const TCVFormatDescriptor& Format, const std::string& Path, TCVBitmap& Picture,
                    TIOParamsVals& Params)
{
    TFileStream file(Path, fmOpenRead | fmShareDenyWrite);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    Format.Read(&file, &Picture, Params, progress, false);
    return aborting.load();
}

TPicturesLoaded ReadAlone(const TCVFormatDescriptor& Format, const std::string& Path)
{
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    const bool aborting = ReadWithFormat(Format, Path, picture, params);
    return {aborting, picture.IsEmpty() ? 0 : 1, picture.IsEmpty() ? 0 : StoredPictureBytes(picture)};
}

// The I/O component of a picture view with one layer of 2 x 2, asked to add a file's layers after it. A file of one
// picture replaces the view's.
TPicturesLoaded LoadIntoPictureView(const std::string& Path)
{
    auto view = MakeComponent<TCorvaneView>(nullptr);
    view->GetCVBitmap()->Allocate(2, 2, cv24RGB);
    TCorvaneIO& io = *view->GetCorvaneIO();
    io.Params().PSD_LoadLayers = true;
    io.Params().PSD_ReplaceLayers = false;
    io.LoadFromFile(Path);
    TPicturesLoaded outcome{io.GetAborting(), view->GetLayersCount() - 1, 0};
    for (int32_t i = 1; i < view->GetLayersCount(); ++i)
        outcome.Bytes += StoredPictureBytes(*view->GetLayer(i)->Bitmap);
    if (outcome.Pictures == 0 && view->GetCVBitmap()->GetWidth() != 2)
        outcome = {io.GetAborting(), 1, StoredPictureBytes(*view->GetCVBitmap())};
    return outcome;
}

// The thumbnail view's component, and the size its store grew to.
TPicturesLoaded LoadIntoThumbnails(const std::string& Path, int64_t& StoreBytes)
{
    TMioView v;
    v.MIO->LoadFromFile(Path);
    TPicturesLoaded outcome{v.MIO->GetAborting(), v.View->GetImageCount(), 0};
    for (int32_t i = 0; i < v.View->GetImageCount(); ++i)
        outcome.Bytes += StoredPictureBytes(*v.Picture(i));
    StoreBytes = v.View->GetImageStore().GetFileSize();
    return outcome;
}

// The thumbnail view's frames, each read when it is first shown.
TPicturesLoaded LoadOnDemand(const std::string& Path)
{
    TMioView v;
    v.View->LoadFromFileOnDemand(Path);
    TPicturesLoaded outcome;
    for (int32_t i = 0; i < v.View->GetImageCount(); ++i) {
        if (!v.View->ObtainImageNow(i)) {
            outcome.Aborting = true;
            continue;
        }
        ++outcome.Pictures;
        outcome.Bytes += StoredPictureBytes(*v.Picture(i));
    }
    return outcome;
}

// An honest file loads whole where the way in reads every picture.
void ExpectHonest(const TPicturesLoaded& Got, TReads Reads, int32_t Count)
{
    EXPECT_FALSE(Got.Aborting);
    const int32_t pictures = Reads == TReads::All ? Count : Reads == TReads::AllOrNothing ? Count - 1 : 1;
    EXPECT_EQ(Got.Pictures, pictures);
}

// A fan-out file read whole fails within the file's budget, keeping the pictures read before where the load keeps
// any; one read for a single picture gives that picture.
void ExpectFanOut(const TPicturesLoaded& Got, TReads Reads, int32_t Count, int64_t Budget)
{
    if (Reads == TReads::One) {
        ExpectHonest(Got, Reads, Count);
        return;
    }
    EXPECT_TRUE(Got.Aborting);
    if (Reads == TReads::All) {
        EXPECT_GE(Got.Pictures, 1) << "the pictures read before stay";
        EXPECT_LT(Got.Pictures, Count);
        EXPECT_LE(Got.Bytes, Budget);
    } else {
        EXPECT_EQ(Got.Pictures, 0);
    }
}

TEST(ManyPictures, EveryFormatWhoseFilesHoldManyPicturesHasARow)
{
    for (const TCVFormatDescriptor* format : FormatDescriptors()) {
        // The thumbnail view reads such a format's files page by page: its record must say so.
        if (TCorvaneMIO::LoadsPagesOf(format->FileType)) {
            EXPECT_NE(format->Pictures, TCVFilePictures::One)
                << "file type " << format->FileType << " is read page by page";
        }
        if (format->Pictures == TCVFilePictures::One)
            continue;
        const bool hasRow = std::any_of(std::begin(kRows), std::end(kRows),
                                        [&](const TManyPicturesRow& Row) { return Row.FileType == format->FileType; });
        EXPECT_TRUE(hasRow) << "file type " << format->FileType << " holds many pictures but has no row";
    }
}

// What every way in left of one file.
struct TEveryWay
{
    std::optional<TPicturesLoaded> Alone; // the single-picture loader, for a format that has one
    TPicturesLoaded Component;
    TPicturesLoaded Thumbnails;
    int64_t Store = 0; // the thumbnail view's store
    TPicturesLoaded OnDemand;
};

TEveryWay LoadEveryWay(const TCVFormatDescriptor& Format, const std::string& Path)
{
    TEveryWay got;
    if (Format.Read != nullptr)
        got.Alone = ReadAlone(Format, Path);
    got.Component = LoadIntoPictureView(Path);
    got.Thumbnails = LoadIntoThumbnails(Path, got.Store);
    got.OnDemand = LoadOnDemand(Path);
    return got;
}

// What the codec guard allows one picture of the whole file.
int64_t BudgetOf(const TManyPicturesRow& Row)
{
    return CodecBlockBudget(FileSizeOf(BudgetFixture(Row.FanOut)), kPackedDataExpansion);
}

// The file's two loads, every way in.
void ExpectEveryWay(const TManyPicturesRow& Row, const TEveryWay& FanOut, const TEveryWay& Honest)
{
    const int64_t budget = BudgetOf(Row);
    if (FanOut.Alone) {
        SCOPED_TRACE("the single-picture loader");
        ExpectFanOut(*FanOut.Alone, TReads::One, Row.Count, budget);
        ExpectHonest(*Honest.Alone, TReads::One, Row.Count);
    }
    {
        SCOPED_TRACE("the I/O component");
        ExpectFanOut(FanOut.Component, Row.Component, Row.Count, budget);
        ExpectHonest(Honest.Component, Row.Component, Row.Count);
    }
    {
        SCOPED_TRACE("the thumbnail view");
        ExpectFanOut(FanOut.Thumbnails, Row.Thumbnails, Row.Count, budget);
        // The store grows in steps: at most one step past what it holds.
        EXPECT_LE(FanOut.Store, 2 * std::max(budget, TCVVirtualImageList::kInitialFileSize));
        ExpectHonest(Honest.Thumbnails, Row.Thumbnails, Row.Count);
    }
    {
        SCOPED_TRACE("the thumbnail view on demand");
        ExpectFanOut(FanOut.OnDemand, Row.OnDemand, Row.Count, budget);
        ExpectHonest(Honest.OnDemand, Row.OnDemand, Row.Count);
    }
}

// Set in the process the test below starts.
constexpr const char* kOwnProcessVariable = "QM_MANY_PICTURES_OWN_PROCESS";

// A field of /proc/self/status in bytes (it gives kilobytes); -1 when it is missing.
int64_t StatusBytes(const std::string& Field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(Field + ":"))
            return 1024 * std::stoll(line.substr(Field.size() + 1));
    return -1;
}

// Makes the peak resident size the present one; false when the kernel does not offer it.
bool ResetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

// Columns of counts: files that state far more pictures than their bytes hold, and files of many tiny pictures.
// A count a file states is weighed before an image is made for each, and every picture costs the load at least
// what an image costs the view, so both fail within the file's budget like the fan-out files.

// A count far beyond the bytes, for the formats whose files state one that their signature test does not weigh
// (an icon directory past the file's end is no icon file); nullptr for the others.
const char* StatedCountFixture(TIOFileTypeCode FileType)
{
    return FileType == ioDICOM ? "dicom-stated.dcm" : nullptr;
}

// Many tiny pages: pictures of one pixel, whose records cost more than their pixels.
const char* TinyPagesFixture(TIOFileTypeCode FileType)
{
    return FileType == ioDICOM ? "dicom-tiny.dcm" : nullptr;
}

// The fixtures of the count columns, with the row they belong to.
std::vector<std::pair<const TManyPicturesRow*, std::string>> CountColumnFixtures()
{
    std::vector<std::pair<const TManyPicturesRow*, std::string>> fixtures;
    for (const TManyPicturesRow& row : kRows)
        for (const char* name : {StatedCountFixture(row.FileType), TinyPagesFixture(row.FileType)})
            if (name != nullptr)
                fixtures.emplace_back(&row, name);
    return fixtures;
}

// What the file's budget allows its pictures, records included.
int64_t CountColumnBudget(const std::string& Name)
{
    return CodecBlockBudget(FileSizeOf(BudgetFixture(Name)), kPackedDataExpansion);
}

// Every way in of one count fixture: the paged load and the frames view stop within the budget with the pictures
// read kept, the frame counter gives no more than the budget pays records for, and a way that reads one picture
// reads it.
void ExpectCountColumn(const TManyPicturesRow& Row, const std::string& Name)
{
    const std::string path = BudgetFixture(Name);
    const int64_t budget = CountColumnBudget(Name);
    const int32_t affordable = AffordablePictureCount(INT32_MAX, FileSizeOf(path));
    const int32_t frames = CVGetFileFramesCount(path);
    EXPECT_GE(frames, 1) << "the frame counter";
    EXPECT_LE(frames, affordable) << "the frame counter";
    const TEveryWay got = LoadEveryWay(*FindFormatDescriptor(Row.FileType), path);
    if (got.Alone) {
        SCOPED_TRACE("the single-picture loader");
        ExpectHonest(*got.Alone, TReads::One, 1);
    }
    {
        SCOPED_TRACE("the I/O component");
        ExpectFanOut(got.Component, Row.Component, INT32_MAX, budget);
    }
    {
        SCOPED_TRACE("the thumbnail view");
        ExpectFanOut(got.Thumbnails, Row.Thumbnails, INT32_MAX, budget);
        EXPECT_LE(int64_t{got.Thumbnails.Pictures} * kPictureRecordBytes + got.Thumbnails.Bytes, budget);
        EXPECT_LE(got.Store, 2 * std::max(budget, TCVVirtualImageList::kInitialFileSize));
    }
    {
        SCOPED_TRACE("the thumbnail view on demand");
        ExpectFanOut(got.OnDemand, Row.OnDemand, INT32_MAX, budget);
        EXPECT_LE(got.OnDemand.Pictures, frames);
    }
}

// Run in the process of its own, as EveryWayIn: a line "peak <fixture> <bytes>" for each count fixture.
TEST(ManyPicturesInOwnProcess, StatedCountsAndTinyPages)
{
    if (std::getenv(kOwnProcessVariable) == nullptr)
        GTEST_SKIP() << "run in a process of its own by ManyPictures.AStatedCountOrTinyPagesStayWithinTheFilesBudget";
    // What a first load sets up once is set up by the honest file of the row.
    for (const auto& [row, name] : CountColumnFixtures()) {
        SCOPED_TRACE(name);
        LoadEveryWay(*FindFormatDescriptor(row->FileType), BudgetFixture(row->Honest));
        const bool measured = ResetPeakResident();
        const int64_t before = StatusBytes("VmHWM");
        ExpectCountColumn(*row, name);
        if (measured)
            std::printf("peak %s %lld\n", name.c_str(), static_cast<long long>(StatusBytes("VmHWM") - before));
    }
}

// Run by the test below in a process of its own; skipped in any other run. For each row the honest file loads
// first (which also sets up what a first load sets up once: the media framework, fonts, the store's folder), then
// the fan-out file, and a line "peak <fan-out file> <bytes>" tells how far its loads raised the resident size.
TEST(ManyPicturesInOwnProcess, EveryWayIn)
{
    if (std::getenv(kOwnProcessVariable) == nullptr)
        GTEST_SKIP() << "run in a process of its own by "
                        "ManyPictures.AFileNamingTheSameBytesFailsWithinItsBudgetAndAnHonestOneLoadsWhole";
    for (const TManyPicturesRow& row : kRows) {
        SCOPED_TRACE(row.FanOut);
        const TCVFormatDescriptor& format = *FindFormatDescriptor(row.FileType);
        const TEveryWay honest = LoadEveryWay(format, BudgetFixture(row.Honest));
        const bool measured = ResetPeakResident();
        const int64_t before = StatusBytes("VmHWM");
        const TEveryWay fanOut = LoadEveryWay(format, BudgetFixture(row.FanOut));
        if (measured)
            std::printf("peak %s %lld\n", row.FanOut, static_cast<long long>(StatusBytes("VmHWM") - before));
        ExpectEveryWay(row, fanOut, honest);
    }
}

// The peaks the run in its own process printed, by fixture.
std::map<std::string, int64_t> MeasuredPeaks(const std::string& Output)
{
    std::map<std::string, int64_t> peaks;
    std::istringstream lines(Output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string word, name;
        long long bytes = 0;
        if (fields >> word >> name >> bytes && word == "peak")
            peaks[name] = bytes;
    }
    return peaks;
}

// What the loads of one file may hold beyond its pictures: the decoders' and the views' working memory, and the
// libraries' own.
constexpr int64_t kWorkingBytes = int64_t{64} << 20;

// Each count fixture's loads stay within twice its budget and working memory.
void ExpectCountColumnPeaks(const std::map<std::string, int64_t>& Peaks, const std::string& Output)
{
    for (const auto& [row, name] : CountColumnFixtures()) {
        SCOPED_TRACE(name);
        const auto peak = Peaks.find(name);
        ASSERT_NE(peak, Peaks.end()) << Output;
        EXPECT_LE(peak->second, 2 * CountColumnBudget(name) + kWorkingBytes);
    }
}

// Runs one test of ManyPicturesInOwnProcess in a fresh process, which has only its loads to account for: its
// address sanitizer, where it has one, keeps no freed block back in quarantine, so that its resident size follows
// what the loads hold. The shards of this run do not apply to it. Gives what the process printed, and expects the
// test passed.
std::string RunInOwnProcess(const std::string& Test)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u GTEST_OUTPUT " +
                                std::string(kOwnProcessVariable) +
                                "=1 ASAN_OPTIONS=\"$ASAN_OPTIONS:quarantine_size_mb=0\" '" + self +
                                "' --gtest_filter=ManyPicturesInOwnProcess." + Test + " 2>&1";
    const std::vector<uint8_t> output = CommandOutput(command, "this test's own executable");
    const std::string text(output.begin(), output.end());
    EXPECT_NE(text.find("[  PASSED  ] 1 test."), std::string::npos) << text;
    return text;
}

TEST(ManyPictures, AFileNamingTheSameBytesFailsWithinItsBudgetAndAnHonestOneLoadsWhole)
{
    const std::string text = RunInOwnProcess("EveryWayIn");
    const std::map<std::string, int64_t> peaks = MeasuredPeaks(text);
    if (peaks.empty())
        GTEST_SKIP() << "the kernel cannot reset a process's peak resident size (/proc/self/clear_refs)";
    for (const TManyPicturesRow& row : kRows) {
        SCOPED_TRACE(row.FanOut);
        const auto peak = peaks.find(row.FanOut);
        ASSERT_NE(peak, peaks.end()) << text;
        // The pictures kept within the budget, the one refused past it (no larger than the guard allows one
        // picture of the file), and working memory.
        EXPECT_LE(peak->second, 2 * BudgetOf(row) + kWorkingBytes);
    }
}

TEST(ManyPictures, AStatedCountOrTinyPagesStayWithinTheFilesBudget)
{
    const std::string text = RunInOwnProcess("StatedCountsAndTinyPages");
    const std::map<std::string, int64_t> peaks = MeasuredPeaks(text);
    if (peaks.empty())
        GTEST_SKIP() << "the kernel cannot reset a process's peak resident size (/proc/self/clear_refs)";
    ExpectCountColumnPeaks(peaks, text);
}

// Files whose pages share what they carry besides their pixels (tests/data/shared_pages/, see its MAKE.txt): a
// directory or a metadata block every page names, an element every frame's read meets, a comment every frame's
// read takes. Each loads whole every way in, every picture holding the shared block as a read of one page gives
// it (once), the thumbnail view's pictures holding one block between them where a holder can be shared, and a
// picture saved writes it once, as does the whole view saved.
struct TSharedRow
{
    TIOFileTypeCode FileType;
    const char* File;
    const char* SavedAs; // the extension a picture of it is saved with; nullptr for a format not written
    int32_t Count;
    // How much of the shared block a picture's parameters hold.
    size_t (*Held)(const TIOParamsVals& Params);
    // What holds the block in a picture's parameters, which the pictures of one load share; nullptr where each
    // picture holds a copy of its own (a few bytes, or a list of texts).
    const void* (*Holder)(const TIOParamsVals& Params);
};

size_t IPTCBytes(const TIOParamsVals& Params)
{
    size_t bytes = 0;
    for (int32_t i = 0; i < Params.IPTC_Info.GetCount(); ++i)
        bytes += Params.IPTC_Info.GetStrings(i).size();
    return bytes;
}

size_t DICOMElementBytes(const TIOParamsVals& Params)
{
    const int32_t at = Params.DICOM_Tags.IndexOf(0x0009, 0x1010);
    return at < 0 ? 0 : static_cast<size_t>(Params.DICOM_Tags.GetTag(at)->DataLength);
}

const TSharedRow kSharedRows[] = {
    {ioTIFF, "tiff-shared-exif.tif", ".tif", 64, [](const TIOParamsVals& p) { return p.EXIF_UserComment.size(); },
     [](const TIOParamsVals& p) { return p.EXIF_UserComment.Identity(); }},
    {ioGIF, "gif-comment.gif", ".gif", 100,
     [](const TIOParamsVals& p) { return static_cast<size_t>(p.GIF_Comments.GetCount()); }, nullptr},
    {ioTIFF, "tiff-shared-xmp.tif", ".tif", 466, [](const TIOParamsVals& p) { return p.XMP_Info.size(); },
     [](const TIOParamsVals& p) { return p.XMP_Info.Identity(); }},
    {ioTIFF, "tiff-shared-iptc.tif", ".tif", 466, IPTCBytes,
     [](const TIOParamsVals& p) { return p.IPTC_Info.Identity(); }},
    {ioTIFF, "tiff-shared-icc.tif", ".tif", 466,
     [](const TIOParamsVals& p) { return p.InputICC ? static_cast<size_t>(p.InputICC->GetProfileSize()) : 0; },
     [](const TIOParamsVals& p) { return p.InputICC ? p.InputICC->Identity() : nullptr; }},
    // The count of marks: reading a mark itself would give the picture marks of its own, which a caller may change.
    {ioTIFF, "tiff-shared-annotations.tif", ".tif", 466,
     [](const TIOParamsVals& p) { return p.ImagingAnnot ? static_cast<size_t>(p.ImagingAnnot->GetObjectsCount()) : 0; },
     [](const TIOParamsVals& p) { return p.ImagingAnnot ? p.ImagingAnnot->Identity() : nullptr; }},
    {ioDICOM, "dicom-shared-element.dcm", nullptr, 320, DICOMElementBytes,
     [](const TIOParamsVals& p) { return p.DICOM_Tags.Identity(); }},
};

std::string SharedFixture(const std::string& Name)
{
    return TestDataDir() + "/shared_pages/" + Name;
}

// What the single-picture loader's parameters hold of the shared block.
size_t HeldAlone(const TCVFormatDescriptor& Format, const std::string& Path, const TSharedRow& Row)
{
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    EXPECT_FALSE(ReadWithFormat(Format, Path, picture, params));
    return Row.Held(params);
}

void ExpectSharedOnceEveryWay(const TSharedRow& Row)
{
    const TCVFormatDescriptor& format = *FindFormatDescriptor(Row.FileType);
    const std::string path = SharedFixture(Row.File);
    const size_t once = HeldAlone(format, path, Row);
    EXPECT_GT(once, 0u);
    const TScratchFolder folder;
    {
        SCOPED_TRACE("the I/O component, the last page, and that picture saved");
        auto view = MakeComponent<TCorvaneView>(nullptr);
        TCorvaneIO& io = *view->GetCorvaneIO();
        io.Params().SetImageIndex(Row.Count - 1);
        io.LoadFromFile(path);
        EXPECT_FALSE(io.GetAborting());
        EXPECT_EQ(Row.Held(io.Params()), once);
        if (Row.SavedAs != nullptr) {
            const std::string saved = folder.Prefix() + "saved" + Row.SavedAs;
            io.SaveToFile(saved);
            ASSERT_FALSE(io.GetAborting());
            EXPECT_EQ(HeldAlone(format, saved, Row), once);
        }
    }
    {
        SCOPED_TRACE("the thumbnail view, and every picture of it saved");
        TMioView v;
        v.MIO->LoadFromFile(path);
        EXPECT_FALSE(v.MIO->GetAborting());
        ASSERT_EQ(v.View->GetImageCount(), Row.Count);
        for (int32_t i = 0; i < Row.Count; ++i) {
            ASSERT_EQ(Row.Held(*v.MIO->GetParams(i)), once) << "picture " << i;
            if (Row.Holder != nullptr) {
                ASSERT_EQ(Row.Holder(*v.MIO->GetParams(i)), Row.Holder(*v.MIO->GetParams(0))) << "picture " << i;
            }
        }
        // Saved whole, the file holds the block once: far less than a copy for every page would take. Each page's
        // own directories may grow by the fields the writer puts down whatever their value.
        if (Row.Holder != nullptr && Row.SavedAs != nullptr) {
            const std::string saved = folder.Prefix() + "all" + Row.SavedAs;
            v.MIO->SaveToFile(saved);
            ASSERT_FALSE(v.MIO->GetAborting());
            constexpr int64_t kPageFields = 1024;
            EXPECT_LT(FileSizeOf(saved), 2 * FileSizeOf(path) + Row.Count * kPageFields);
            EXPECT_EQ(HeldAlone(format, saved, Row), once);
        }
    }
    {
        SCOPED_TRACE("the thumbnail view on demand");
        const TPicturesLoaded onDemand = LoadOnDemand(path);
        EXPECT_FALSE(onDemand.Aborting);
        EXPECT_EQ(onDemand.Pictures, Row.Count);
    }
}

// Run by the test below in a process of its own; skipped in any other run. A line "peak <file> <bytes>" tells how
// far each file's loads raised the resident size.
TEST(ManyPicturesInOwnProcess, SharedBlocksEveryWayIn)
{
    if (std::getenv(kOwnProcessVariable) == nullptr)
        GTEST_SKIP() << "run in a process of its own by ManyPictures.WhatPagesShareIsHeldOnceEveryWayIn";
    // What a first load sets up once (the store's folder, fonts) is not the shared blocks' to account for.
    int64_t store = 0;
    LoadIntoThumbnails(BudgetFixture("tiff-honest.tif"), store);
    for (const TSharedRow& row : kSharedRows) {
        SCOPED_TRACE(row.File);
        const bool measured = ResetPeakResident();
        const int64_t before = StatusBytes("VmHWM");
        ExpectSharedOnceEveryWay(row);
        if (measured)
            std::printf("peak %s %lld\n", row.File, static_cast<long long>(StatusBytes("VmHWM") - before));
    }
}

TEST(ManyPictures, WhatPagesShareIsHeldOnceEveryWayIn)
{
    const std::map<std::string, int64_t> peaks = MeasuredPeaks(RunInOwnProcess("SharedBlocksEveryWayIn"));
    if (peaks.empty())
        GTEST_SKIP() << "the kernel cannot reset a process's peak resident size (/proc/self/clear_refs)";
    for (const TSharedRow& row : kSharedRows) {
        SCOPED_TRACE(row.File);
        const auto peak = peaks.find(row.File);
        ASSERT_NE(peak, peaks.end());
        // The file, its pictures and working memory: not a block for every page on the way.
        EXPECT_LE(peak->second,
                  FileSizeOf(SharedFixture(row.File)) + int64_t{row.Count} * kPictureRecordBytes + kWorkingBytes);
    }
}

} // namespace
} // namespace qm::test

// Every registered format, walked through its descriptor: detected from a small fixture, loaded by name and by
// content, saved and loaded back where it can be written; and every readable format has a fuzz target and seeds.
// A format added to the list without a fixture here, or without its fuzz target, fails these tests.
#include "core/base/streams.h"
#include "io/formats/format_descriptor.h"
#include "io/formats/format_detection.h"
#include "io/io_test_support.h"
#include "support/test_paths.h"
#include "vector/view/corvane_vect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace qm::test {
namespace {

// A small file of each readable format, below the test data folder.
const std::map<TIOFileTypeCode, std::string> kFixtures = {
    {ioBMP, "bmp/pbm-8bit.bmp"},        {ioDICOM, "dicom/grey12_rle.dcm"},
    {ioGIF, "gif/interlaced.gif"},      {ioICO, "ico/im-4bit.ico"},
    {ioCUR, "ico/cursor-4bit.cur"},     {ioJPEG, "jpeg/grey.jpg"},
    {ioJP2, "j2k/opj-rgb.jp2"},         {ioJ2K, "j2k/grk-rgb.j2k"},
    {ioPNG, "png/grey8.png"},           {ioPXM, "pnm/rgb8.ppm"},
    {ioTGA, "tga/im-rle.tga"},          {ioPSD, "psd/layers-rle.psd"},
    {ioTIFF, "tiff/rgb-lzw.tif"},       {ioPCX, "pcx/pbm-8bit.pcx"},
    {ioDCX, "pcx/im-pages.dcx"},        {ioWBMP, "pnm/bits.wbmp"},
    {ioRAW, "camera_raw/canon.crw"},    {ioCVV, "viewer_files/objects.cvv"},
    {ioLYR, "viewer_files/layers.lyr"}, {ioALL, "viewer_files/both.all"},
};

// The views' own files have no reader of their own: a view reads them.
bool IsViewerFile(const TCVFormatDescriptor& Format)
{
    return TCorvaneIO::IsViewerFileType(Format.FileType);
}

// Whether content detection can find the format; the others load by name or by code only.
bool IsDetected(const TCVFormatDescriptor& Format)
{
    for (const TCVDetectionStep& step : DetectionOrder())
        if (step.FileType == Format.FileType)
            return true;
    return false;
}

std::vector<const TCVFormatDescriptor*> ReadableFormats()
{
    std::vector<const TCVFormatDescriptor*> formats;
    for (const TCVFormatDescriptor* format : FormatDescriptors())
        if (format->Registered && (format->Read != nullptr || IsViewerFile(*format)))
            formats.push_back(format);
    return formats;
}

// What a load left in the component.
struct TLoaded
{
    TIOFileTypeCode FileType;
    int32_t Width;
    int32_t Height;
    bool Aborting;
};

TLoaded LoadFile(const std::string& FileName)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->LoadFromFile(FileName);
    return {io->Params().FileType, io->GetCVBitmap()->GetWidth(), io->GetCVBitmap()->GetHeight(), io->GetAborting()};
}

// By content, or by the format's code where detection never finds it. A view's own file is read by a vector view,
// measured as the file load flattens it: all layers drawn into one picture.
TLoaded LoadStream(TStream& Stream, const TCVFormatDescriptor& Format)
{
    if (IsViewerFile(Format)) {
        auto view = MakeComponent<TCorvaneVect>(nullptr);
        TCorvaneIO& io = *view->GetCorvaneIO();
        if (IsDetected(Format))
            io.LoadFromStream(&Stream);
        else
            io.LoadFromStreamFormat(&Stream, Format.FileType);
        TCVBitmap all;
        view->LayersDrawTo(all);
        return {io.Params().FileType, all.GetWidth(), all.GetHeight(), io.GetAborting()};
    }
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    if (IsDetected(Format))
        io->LoadFromStream(&Stream);
    else
        io->LoadFromStreamFormat(&Stream, Format.FileType);
    return {io->Params().FileType, io->GetCVBitmap()->GetWidth(), io->GetCVBitmap()->GetHeight(), io->GetAborting()};
}

TEST(FormatWalk, EveryReadableFormatIsDetectedAndLoadsByNameAndByContent)
{
    const std::vector<const TCVFormatDescriptor*> formats = ReadableFormats();
    ASSERT_FALSE(formats.empty());
    for (const TCVFormatDescriptor* format : formats) {
        SCOPED_TRACE(format->FullName);
        const auto fixture = kFixtures.find(format->FileType);
        ASSERT_NE(fixture, kFixtures.end()) << "a readable format without a fixture in this test";
        const std::string file = TestDataDir() + "/" + fixture->second;

        TCVWideFileStream stream(file, fmOpenRead | fmShareDenyWrite);
        stream.SetPosition(0);
        if (IsDetected(*format)) {
            EXPECT_EQ(FindFileFormat(file, true), format->FileType);
            EXPECT_EQ(FindStreamFormat(&stream), format->FileType);
        } else {
            EXPECT_NE(FindStreamFormat(&stream), format->FileType);
        }
        EXPECT_EQ(stream.GetPosition(), 0) << "detection moved the stream";

        const TLoaded byName = LoadFile(file);
        EXPECT_FALSE(byName.Aborting);
        EXPECT_EQ(byName.FileType, format->FileType);
        EXPECT_GT(byName.Width, 0);
        EXPECT_GT(byName.Height, 0);
        const TLoaded byContent = LoadStream(stream, *format);
        EXPECT_FALSE(byContent.Aborting);
        EXPECT_EQ(byContent.FileType, format->FileType);
        EXPECT_EQ(byContent.Width, byName.Width);
        EXPECT_EQ(byContent.Height, byName.Height);
        if (IsViewerFile(*format))
            continue;

        // The registry entry carries the same reader: a generic caller reads the fixture through it.
        const TCVFileFormatInfo* entry = CVFileFormatGetInfo(format->FileType);
        ASSERT_NE(entry, nullptr);
        TCVBitmap picture;
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        stream.SetPosition(0);
        entry->ReadFunction(&stream, &picture, params, progress, false);
        EXPECT_FALSE(aborting);
        EXPECT_EQ(picture.GetWidth(), byName.Width);
        EXPECT_EQ(picture.GetHeight(), byName.Height);
    }
}

TEST(FormatWalk, EveryWritableFormatSavesUnderEachOfItsExtensionsAndLoadsBack)
{
    TTempFolder folder;
    for (const TCVFormatDescriptor* format : ReadableFormats()) {
        if (format->Write == nullptr)
            continue;
        SCOPED_TRACE(format->FullName);
        auto source = std::make_unique<TCVBitmap>(6, 5, cv24RGB);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x)
                source->SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 50), 90});
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetAttachedCVBitmap(source.get());
        // Icons are written at the sizes listed in the parameters.
        io->Params().ICO_Sizes = {{{6, 5}}};
        for (int32_t i = 0;; ++i) {
            const std::string extension = ExtensionToken(format->SaveExtensions, i);
            if (extension.empty())
                break;
            SCOPED_TRACE(extension);
            const std::string file = folder.File("walk." + extension);
            io->SaveToFile(file);
            ASSERT_FALSE(io->GetAborting());
            EXPECT_EQ(io->Params().FileType, format->FileType);
            if (IsDetected(*format)) {
                EXPECT_EQ(FindFileFormat(file, true), format->FileType);
            }
            const TLoaded back = LoadFile(file);
            EXPECT_FALSE(back.Aborting);
            EXPECT_EQ(back.FileType, format->FileType);
            EXPECT_EQ(back.Width, 6);
            EXPECT_EQ(back.Height, 5);
        }
        TMemoryStream stream;
        io->SaveToStream(&stream, format->FileType);
        ASSERT_FALSE(io->GetAborting());
        stream.SetPosition(0);
        const TLoaded back = LoadStream(stream, *format);
        EXPECT_FALSE(back.Aborting);
        EXPECT_EQ(back.FileType, format->FileType);
        EXPECT_EQ(back.Width, 6);
        io->SetAttachedCVBitmap(nullptr);
    }
}

// A registered format whose codec this build lacks still says it can be read or written, and a generic caller
// that uses its entry learns that the call failed.
TEST(FormatWalk, AnEntryWithoutItsCodecFailsThroughTheAbortFlag)
{
    int32_t missing = 0;
    for (const TCVFormatDescriptor* format : FormatDescriptors()) {
        if (!format->Registered || (format->Read != nullptr && format->Write != nullptr))
            continue;
        SCOPED_TRACE(format->FullName);
        const TCVFileFormatInfo* entry = CVFileFormatGetInfo(format->FileType);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->ReadFunction != nullptr, format->CanRead);
        EXPECT_EQ(entry->WriteFunction != nullptr, format->CanWrite);
        TMemoryStream stream;
        TCVBitmap picture(2, 2, cv24RGB);
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.AbortFlag = &aborting;
        if (format->Read == nullptr && entry->ReadFunction != nullptr) {
            entry->ReadFunction(&stream, &picture, params, progress, false);
            EXPECT_TRUE(aborting);
            aborting = false;
            ++missing;
        }
        if (format->Write == nullptr && entry->WriteFunction != nullptr) {
            entry->WriteFunction(&stream, &picture, params, progress);
            EXPECT_TRUE(aborting);
            EXPECT_EQ(stream.GetSize(), 0);
            ++missing;
        }
    }
    EXPECT_GT(missing, 0);
}

bool FolderHasFiles(const std::filesystem::path& Folder)
{
    if (!std::filesystem::is_directory(Folder))
        return false;
    for (const auto& item : std::filesystem::directory_iterator(Folder))
        if (item.is_regular_file())
            return true;
    return false;
}

std::string FileText(const std::filesystem::path& Path)
{
    std::ifstream in(Path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every reader must survive corrupt input: each readable format has its fuzz target, built by fuzz/CMakeLists.txt,
// with seeds, which the generic stream-load target replays too.
TEST(FormatWalk, EveryReadableFormatHasAFuzzTargetWithSeeds)
{
    const std::filesystem::path fuzz = std::filesystem::path(SourceDir()) / "fuzz";
    const std::string targets = FileText(fuzz / "CMakeLists.txt");
    ASSERT_FALSE(targets.empty());
    for (const TCVFormatDescriptor* format : ReadableFormats()) {
        SCOPED_TRACE(format->FullName);
        const std::string name = format->CodecName;
        ASSERT_FALSE(name.empty()) << "a readable format names its codec";
        EXPECT_TRUE(std::filesystem::is_regular_file(fuzz / ("fuzz_" + name + ".cpp")));
        EXPECT_TRUE(FolderHasFiles(fuzz / "corpus" / name));
        EXPECT_NE(targets.find("qm_add_fuzz_target(" + name + " "), std::string::npos);
    }
    // The generic stream-load target, which replays every seed folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(fuzz / "fuzz_io_load.cpp"));
    EXPECT_NE(targets.find("qm_add_fuzz_target(io_load "), std::string::npos);
}

} // namespace
} // namespace qm::test

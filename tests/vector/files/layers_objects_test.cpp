// Objects beside the layers in one stream, and objects in the private tag of a TIFF page made by other tools.
#include "io/formats/format_detection.h"
#include "platform/base/exceptions.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "support/tiff_metadata_tools.h"
#include "vector/files/vector_files_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace qm::test {
namespace {

// A 6 x 5 picture in two layers, under two objects.
TComponentPtr<TCountingVect> LayeredView()
{
    auto v = MakeVect();
    v->GetCVBitmap()->Assign(SolidBitmap(6, 5, TRGB{1, 2, 3}).get());
    v->LayersAdd();
    v->GetCVBitmap()->Assign(SolidBitmap(2, 2, TRGB{9, 8, 7}).get());
    v->AddNewObject(cvkBOX, TRect{1, 1, 4, 4}, 0x0000FF);
    v->SetObjName(v->AddNewObject(cvkLINE, TRect{0, 5, 5, 0}, 0xFF0000), "diagonal");
    return v;
}

TEST(LayersAndObjects, WrittenAfterOtherBytesAndReadBackWhole)
{
    auto source = LayeredView();
    TMemoryStream m;
    m.WriteBuffer("PREFIX!", 7);
    source->SaveToStreamAll(&m, -1);
    const std::vector<uint8_t> bytes = StreamBytes(m);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "PREFIX!");
    int32_t offset = 0;
    std::memcpy(&offset, bytes.data() + 7, 4);
    ASSERT_LT(static_cast<size_t>(offset) + 3, bytes.size());
    EXPECT_EQ(std::string(bytes.begin() + offset, bytes.begin() + offset + 3), "CVV") << "an absolute offset";

    TCVMemStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    s.SetPosition(7);
    EXPECT_TRUE(CVTryALL(&s));
    EXPECT_EQ(s.GetPosition(), 7);
    TMemoryStream alone;
    source->SaveToStreamAll(&alone, -1);
    alone.SetPosition(0);
    EXPECT_EQ(FindStreamFormat(&alone), ioALL);

    auto loaded = MakeVect();
    s.SetPosition(7);
    ASSERT_TRUE(loaded->LoadFromStreamAll(&s));
    EXPECT_EQ(loaded->GetLayersCount(), 2);
    EXPECT_EQ(loaded->GetLayerBitmap(0)->GetWidth(), 6);
    EXPECT_EQ(SavedCVV(*loaded), SavedCVV(*source));
}

TEST(LayersAndObjects, ACutOrDamagedPartChangesNeitherLayersNorObjects)
{
    TMemoryStream m;
    LayeredView()->SaveToStreamAll(&m, -1);
    std::vector<uint8_t> bytes = StreamBytes(m);
    int32_t offset = 0;
    std::memcpy(&offset, bytes.data(), 4);
    auto v = MakeVect();
    v->GetCVBitmap()->Assign(SolidBitmap(3, 3, TRGB{5, 5, 5}).get());
    v->AddNewObject(cvkELLIPSE, TRect{0, 0, 2, 2}, clBlack);
    const std::vector<uint8_t> before = SavedCVV(*v);
    // Cut inside the layers, at the objects' start and inside the objects; then an objects part whose records are
    // damaged behind whole layers.
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t cut : {size_t{20}, static_cast<size_t>(offset) - 10, static_cast<size_t>(offset) + 2, bytes.size() - 5})
        damaged.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    damaged.push_back(bytes);
    damaged.back()[static_cast<size_t>(offset) + 3] = 'Z';
    // An offset before the stream's start.
    damaged.push_back(bytes);
    std::memset(damaged.back().data(), 0xFF, 4);
    for (size_t i = 0; i < damaged.size(); ++i) {
        TCVMemStream s(damaged[i].data(), static_cast<int32_t>(damaged[i].size()));
        EXPECT_FALSE(v->LoadFromStreamAll(&s)) << i;
        EXPECT_EQ(v->GetLayersCount(), 1) << i;
        EXPECT_EQ(v->GetCVBitmap()->GetWidth(), 3) << i;
        EXPECT_EQ(SavedCVV(*v), before) << i;
    }
}

TEST(LayersAndObjects, ADamagedCodecPictureChangesNeitherLayersNorObjects)
{
    TMemoryStream m;
    LayeredView()->SaveToStreamAll(&m, 1);
    std::vector<uint8_t> bytes = StreamBytes(m);
    const std::string text(bytes.begin(), bytes.end());
    const size_t second = text.find("\x89PNG", text.find("\x89PNG") + 1);
    ASSERT_NE(second, std::string::npos) << "each layer a PNG";
    bytes[second + 1] = 'X';
    auto v = MakeVect();
    v->GetCVBitmap()->Assign(SolidBitmap(3, 3, TRGB{5, 5, 5}).get());
    v->AddNewObject(cvkELLIPSE, TRect{0, 0, 2, 2}, clBlack);
    const std::vector<uint8_t> before = SavedCVV(*v);
    TCVMemStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_FALSE(v->LoadFromStreamAll(&s));
    EXPECT_EQ(v->GetLayersCount(), 1);
    EXPECT_EQ(v->GetCVBitmap()->GetWidth(), 3);
    EXPECT_EQ(SavedCVV(*v), before);
}

// A user class whose writer fails: the save raises after the file's first bytes went out.
class TUnwritablePin : public TPinObject
{
public:
    void SaveToStream(TStream*) override { throw EWriteError("Stream write error"); }
};

TEST(LayersAndObjects, AFileSaveThatRaisesMidwayLeavesTheOldFile)
{
    TScratchFolder folder;
    const std::string file = folder.Prefix() + "objects.bin";
    const std::string old = "the old file";
    std::ofstream(file, std::ios::binary) << old;
    CVVRemoveExtendedObjects();
    CVVRegisterExtendedObject(CVVClassOf<TUnwritablePin>(), kPinClass);
    auto v = LayeredView();
    v->SetExtendedObjectToPut(kPinClass);
    v->SetObjKind(kTemplateObject, cvkEXTENDED);
    v->AddNewObject();
    EXPECT_THROW(v->SaveToFileCVV(file), EWriteError);
    EXPECT_THROW(v->SaveToFileAll(file, -1), EWriteError);
    CVVRemoveExtendedObjects();
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no temporary is left";
}

TEST(ObjectsInTIFF, APageOfAnotherToolReceivesTheObjectsAsBytesAndGivesThemBack)
{
    TScratchFolder folder;
    const std::string file = folder.Prefix() + "pages.tif";
    std::filesystem::copy_file(TestDataDir() + "/vector_files/two_pages.tif", file);
    auto source = LayeredView();
    ASSERT_TRUE(source->SaveObjectsToTIFF(file, 1));
    if (ToolInstalled("tiffdump")) {
        const std::vector<uint8_t> out = CommandOutput("tiffdump " + file, "libtiff-tools");
        const std::string dump(out.begin(), out.end());
        const size_t second = dump.find("Directory 1");
        ASSERT_NE(second, std::string::npos);
        const size_t tag = dump.find("40101 (0x9ca5) BYTE (1) " + std::to_string(SavedCVV(*source).size()) + "<");
        EXPECT_NE(tag, std::string::npos) << dump;
        EXPECT_GT(tag, second) << "on the page asked for";
        EXPECT_NE(dump.find("<0x43 0x56 0x56 0x51", tag), std::string::npos) << "the stream's bytes: CVVQ";
    }
    auto loaded = MakeVect();
    const std::vector<uint8_t> empty = SavedCVV(*loaded);
    EXPECT_FALSE(loaded->LoadObjectsFromTIFF(file, 0)) << "a page without the tag";
    EXPECT_EQ(SavedCVV(*loaded), empty);
    ASSERT_TRUE(loaded->LoadObjectsFromTIFF(file, 1));
    EXPECT_EQ(SavedCVV(*loaded), SavedCVV(*source));
    EXPECT_FALSE(loaded->SaveObjectsToTIFF(file, 2)) << "no such page";
}

// Objects saved into the page of a camera's file keep its EXIF and GPS fields where exiftool finds them, and
// the tools warn of nothing in the rewritten file but the objects' own tag, which they do not know.
TEST(ObjectsInTIFF, APageKeepsItsExifAndGpsFields)
{
    TScratchFolder folder;
    const std::string file = folder.Prefix() + "camera.tif";
    std::filesystem::copy_file(TestDataDir() + "/pages/exif-pages.tif", file);
    auto source = LayeredView();
    ASSERT_TRUE(source->SaveObjectsToTIFF(file, 0));
    std::istringstream warnings(TiffToolWarnings(file));
    for (std::string line; std::getline(warnings, line);)
        if (line != "1 Warning (minor)" && line.find("0x9ca5") == std::string::npos)
            ADD_FAILURE() << line;
    EXPECT_EQ(ExifCameraFields(file), kExifPagesCameraFields);
    auto loaded = MakeVect();
    ASSERT_TRUE(loaded->LoadObjectsFromTIFF(file, 0));
    EXPECT_EQ(SavedCVV(*loaded), SavedCVV(*source));
}

// Objects saved into the page of a file holding a Canon-style maker note and a Kodak directory, in either byte
// order: exiftool still reads the maker's and Kodak's fields, and the tools warn of nothing new but the objects'
// own tag. A maker note whose offsets cannot be told refuses the save, the file left as it was.
TEST(ObjectsInTIFF, APageKeepsItsMakerNoteAndKodakDirectory)
{
    for (const char* fixture : {"private-pages-ii.tif", "private-pages-mm.tif"}) {
        SCOPED_TRACE(fixture);
        TScratchFolder folder;
        const std::string file = folder.Prefix() + "camera.tif";
        std::filesystem::copy_file(TestDataDir() + "/pages/" + fixture, file);
        const std::string before = TiffToolWarnings(file);
        auto source = LayeredView();
        ASSERT_TRUE(source->SaveObjectsToTIFF(file, 0));
        std::istringstream warnings(TiffToolWarnings(file));
        for (std::string line; std::getline(warnings, line);)
            if (line.find(" Warning") == std::string::npos && line.find("0x9ca5") == std::string::npos &&
                before.find(line) == std::string::npos)
                ADD_FAILURE() << line;
        const std::vector<uint8_t> fields = CommandOutput(
            "exiftool -s3 -u -Canon:OwnerName -Canon:SerialNumber -KodakIFD:all " + file, "libimage-exiftool-perl");
        EXPECT_EQ(std::string(fields.begin(), fields.end()), "Quill Owner\n0001234567\n7\nQuill Kodak data\n");

        // The note's first value offset pointed where neither reading of it finds its values.
        std::vector<uint8_t> bytes = ReadFileBytes(TestDataDir() + "/pages/" + fixture);
        const bool little = bytes[0] == 'I';
        const std::vector<uint8_t> entry = little ? std::vector<uint8_t>{6, 0, 2, 0} : std::vector<uint8_t>{0, 6, 0, 2};
        const auto at = std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end());
        ASSERT_NE(at, bytes.end());
        *(at + (little ? 9 : 10)) = 0xF0;
        WriteFileBytes(file, bytes);
        EXPECT_FALSE(source->SaveObjectsToTIFF(file, 0));
        EXPECT_EQ(ReadFileBytes(file), bytes);
    }
}

} // namespace
} // namespace qm::test

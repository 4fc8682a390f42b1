// Imaging annotations through the I/O component: a TIFF page saved with marks carries the writer's block in its
// annotation tag, as tiffdump (libtiff-tools) reads it, and loading the page gives the marks back.
#include "codecs/params/imaging_annot.h"

#include "codecs/params/io_params.h"
#include "io/component/corvane_io.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "vector/vector_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qm::imaging_annot_tiff_test {

using namespace qm::annot;

namespace {

// The bytes tiffdump lists for one tag of the first page ("<00 0x1 ...>"); empty when the tag is missing.
std::vector<uint8_t> TagBytesByTiffdump(const std::string& File, const std::string& Tag)
{
    // The large -m value keeps tiffdump from cutting the list of values short. The quotes let the
    // path contain spaces.
    const std::vector<uint8_t> out = qm::test::CommandOutput("tiffdump -m 100000 '" + File + "'", "libtiff-tools");
    std::istringstream lines(std::string(out.begin(), out.end()));
    std::string line;
    while (std::getline(lines, line)) {
        // A match is accepted only at the start of the line, and the added space keeps a tag from
        // matching a longer one. The first match is returned, which is why the result belongs to
        // the first page.
        if (line.rfind(Tag + " ", 0) != 0)
            continue;
        const size_t open = line.find('<');
        const size_t close = line.rfind('>');
        std::istringstream values(line.substr(open + 1, close - open - 1));
        std::vector<uint8_t> bytes;
        std::string value;
        while (values >> value)
            bytes.push_back(static_cast<uint8_t>(std::stoi(value, nullptr, 0)));
        return bytes;
    }
    return {};
}

TEST(ImagingAnnotTiff, APageSavedWithMarksCarriesThemAndGivesThemBack)
{
    if (!qm::test::ToolInstalled("tiffdump"))
        GTEST_SKIP() << "tiffdump (libtiff-tools) is not installed";
    qm::test::TScratchFolder folder;
    const std::string file = folder.Prefix() + "marked.tif";
    auto picture = qm::test::SolidBitmap(40, 30, TRGB{255, 255, 255});

    auto writer = MakeComponent<TCorvaneIO>(nullptr);
    // The writer is given a plain pointer. The picture is declared first and so is destroyed after
    // the writer.
    writer->SetAttachedCVBitmap(picture.get());
    TCVImagingAnnot& marks = *writer->Params().GetImagingAnnot();
    auto line = std::make_unique<TCVImagingObject>();
    line->SetField(kType, cvmLine);
    line->SetBounds({2, 3, 22, 13});
    // The points are offsets from the bounds' top-left corner (2, 3), so the line starts at (22,
    // 13). Its start is not the top-left end, which lets the check after loading notice swapped
    // points.
    line->Points = {{20, 10}, {0, 0}};
    marks.AddObject(std::move(line));
    auto note = std::make_unique<TCVImagingObject>();
    note->SetField(kType, cvmNote);
    note->SetField(kFontHeight, 10);
    note->Text = "page note";
    marks.AddObject(std::move(note));
    // The block is taken before saving, as the value the tag in the file must match byte for byte.
    const std::vector<uint8_t> block = marks.SaveToStandardBuffer();
    writer->SaveToFileTIFF(file);
    ASSERT_FALSE(writer->GetAborting());

    EXPECT_EQ(TagBytesByTiffdump(file, "32932 (0x80a4)"), block);

    // A fresh component with no picture attached does the loading, so the marks it holds can only
    // come from the file.
    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->LoadFromFileTIFF(file);
    ASSERT_FALSE(reader->GetAborting());
    ASSERT_NE(reader->Params().ImagingAnnot, nullptr);
    const TCVImagingAnnot& back = *reader->Params().ImagingAnnot;
    ASSERT_EQ(back.GetObjectsCount(), 2);
    EXPECT_EQ(back.GetObject(0)->Points, (std::vector<TPoint>{{20, 10}, {0, 0}}));
    EXPECT_EQ(back.GetObject(1)->Text, "page note");
    EXPECT_EQ(back.GetObject(1)->Field(kFontHeight), 10);
}

} // namespace
} // namespace qm::imaging_annot_tiff_test

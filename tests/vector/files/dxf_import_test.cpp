// DXF import: drawings written by ezdxf with header extents, with its empty-drawing extents and without extents,
// and small hand-written files for padded codes, missing codes, bad numbers and extents that cannot be scaled.
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "vector/vector_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numbers>
#include <string>

namespace qm::test {
namespace {

constexpr double kPi = std::numbers::pi;

TComponentPtr<TCountingVect> ViewOf(int32_t Width, int32_t Height)
{
    auto v = MakeVect();
    v->GetCVBitmap()->Assign(SolidBitmap(Width, Height, TRGB{0, 0, 0}).get());
    v->SetObjPenColor(kTemplateObject, 0x123456);
    v->SetObjPenWidth(kTemplateObject, 5);
    return v;
}

std::string Drawing(const std::string& Name)
{
    return TestDataDir() + "/dxf/" + Name;
}

TEST(DXFImport, LinesCirclesAndArcsFitTheHeaderExtentsAndEverythingElseIsPassedOver)
{
    auto v = ViewOf(1001, 501);
    int32_t changes = 0;
    v->OnVectorialChanged = [&](TObject*) { ++changes; };
    ASSERT_TRUE(v->ImportDXF(Drawing("extents.dxf")));
    ASSERT_EQ(v->ObjectsCount(), 3) << "block entities, the insertion, polylines and texts add nothing";
    // One unit a pixel; y up in the drawing, down in the picture. A line keeps its direction.
    EXPECT_EQ(v->GetObjKind(0), cvkLINE);
    EXPECT_EQ(v->GetObjRect(0), (TRect{0, 500, 1000, 0}));
    EXPECT_EQ(v->GetObjKind(1), cvkELLIPSE);
    EXPECT_EQ(v->GetObjRect(1), (TRect{400, 150, 600, 350}));
    EXPECT_EQ(v->GetObjKind(2), cvkARC);
    EXPECT_EQ(v->GetObjRect(2), (TRect{200, 200, 300, 300}));
    EXPECT_DOUBLE_EQ(v->GetObjArcStartingAngle(2), 2 * kPi);
    EXPECT_DOUBLE_EQ(v->GetObjArcEndingAngle(2), 1.5 * kPi);
    // The template's colour, the import's own pen width and line ends; no selection, event or undo step.
    EXPECT_EQ(v->GetObjPenColor(0), 0x123456);
    EXPECT_EQ(v->GetObjPenWidth(0), 1);
    EXPECT_EQ(v->GetObjBeginShape(0), cvsNONE);
    EXPECT_EQ(v->SelObjectsCount(), 0);
    EXPECT_EQ(changes, 0);

    // Half the picture: half the scale.
    auto half = ViewOf(501, 251);
    ASSERT_TRUE(half->ImportDXF(Drawing("extents.dxf")));
    EXPECT_EQ(half->GetObjRect(0), (TRect{0, 250, 500, 0}));
}

TEST(DXFImport, EmptyDrawingExtentsCountAsNone)
{
    for (const char* file : {"no_extents.dxf", "empty_extents.dxf"}) {
        // Without extents the drawing is taken to span (0, 0) - (1000, 1000).
        auto v = ViewOf(1001, 1001);
        ASSERT_TRUE(v->ImportDXF(Drawing(file))) << file;
        ASSERT_EQ(v->ObjectsCount(), 2) << file;
        EXPECT_EQ(v->GetObjRect(0), (TRect{0, 1000, 10, 1000})) << file;
        EXPECT_EQ(v->GetObjRect(1), (TRect{400, 400, 600, 600})) << file;
    }
}

class DXFText : public ::testing::Test
{
protected:
    // Imports Text into a 1001 x 1001 view (header pairs HEADER are put in front of it).
    bool Import(const std::string& Entities, const std::string& Header = "")
    {
        const std::string name = FFolder.Prefix() + "drawing.dxf";
        std::ofstream(name) << "0\nSECTION\n2\nHEADER\n"
                            << Header << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                            << Entities << "0\nENDSEC\n0\nEOF\n";
        return View->ImportDXF(name);
    }
    TComponentPtr<TCountingVect> View = ViewOf(1001, 1001);

private:
    TScratchFolder FFolder;
};

TEST_F(DXFText, PaddedCodesAndAnEntityMissingACodeStopsAtTheNext)
{
    ASSERT_TRUE(Import("  0\nLINE\n 10\n0\n 20\n0\n 11\n10\n0\nCIRCLE\n10\n500\n20\n500\n40\n100\n"
                       "0\nLINE\r\n10\r\n1.5e1\r\n20\r\n0\r\n11\r\n20\r\n21\r\n0\r\n"));
    ASSERT_EQ(View->ObjectsCount(), 2) << "the line without code 21 is dropped, the circle after it is read";
    EXPECT_EQ(View->GetObjKind(0), cvkELLIPSE);
    EXPECT_EQ(View->GetObjRect(1), (TRect{15, 1000, 20, 1000}));
}

TEST_F(DXFText, ExtentsAboveTheDefaultSpanAreTakenInEitherOrder)
{
    // 100 units on 1001 pixels: a scale of 1001 / 101, the drawing's top 10 pixels below the picture's.
    const std::string min = "9\n$EXTMIN\n10\n2000\n20\n3000\n";
    const std::string max = "9\n$EXTMAX\n10\n2100\n20\n3100\n";
    for (const std::string& header : {min + max, max + min}) {
        View->RemoveAllObjects();
        ASSERT_TRUE(Import("0\nLINE\n10\n2000\n20\n3000\n11\n2100\n21\n3100\n", header)) << header;
        ASSERT_EQ(View->ObjectsCount(), 1) << header;
        EXPECT_EQ(View->GetObjRect(0), (TRect{0, 991, 991, 0})) << header;
    }
}

TEST_F(DXFText, BadNumbersAndExtentsThatCannotBeScaledEndTheImport)
{
    EXPECT_FALSE(Import("0\nLINE\n10\n0\n20\n0\n11\n5\n21\n5\n0\nLINE\n10\n1,5\n20\n0\n11\n5\n21\n5\n"));
    EXPECT_EQ(View->ObjectsCount(), 1) << "what was added before the failure stays";
    // "nan" and "inf" parse as numbers but are none a drawing can use: an arc with them adds nothing.
    for (const char* value : {"nan", "inf", "-inf", "NAN"}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(Import(std::string("0\nARC\n10\n5\n20\n5\n40\n2\n50\n") + value + "\n51\n90\n"));
        EXPECT_EQ(View->ObjectsCount(), 1);
    }
    // Extents of one unit: a point far outside maps beyond the picture's integer range.
    EXPECT_FALSE(
        Import("0\nLINE\n10\n0\n20\n0\n11\n1e12\n21\n0\n", "9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n1\n20\n1\n"));
    EXPECT_EQ(View->ObjectsCount(), 1);
    View->GetCVBitmap()->Allocate(0, 0, cv24RGB);
    EXPECT_FALSE(Import("0\nLINE\n10\n0\n20\n0\n11\n5\n21\n5\n")) << "no positive scale on an empty picture";
    EXPECT_FALSE(View->ImportDXF(TestDataDir() + "/dxf/missing.dxf"));
}

} // namespace
} // namespace qm::test

// Imaging annotations as the objects of a real vector view, both ways; the view the parameters' owner is attached
// to; and the marks burnt into a picture through a view of their own.
#include "codecs/params/imaging_annot.h"

#include "codecs/params/io_params.h"
#include "core/base/component_hooks.h"
#include "platform/base/exceptions.h"
#include "platform/gfx/system_metrics.h"
#include "vector/vector_test_support.h"
#include "vector/view/corvane_vect.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qm::imaging_annot_vector_test {

using namespace qm::annot;

namespace {

// Sets what the marks share; points, line size, fonts and text are left to the caller. The
// permissions and the visible flag are set because marks made from view objects carry them too,
// and the round trip compares them.
std::unique_ptr<TCVImagingObject> NewMark(int32_t Type, const TRect& Bounds, TColor Colour1)
{
    auto mark = std::make_unique<TCVImagingObject>();
    mark->SetField(kType, Type);
    mark->SetBounds(Bounds);
    mark->SetColour(1, Colour1);
    mark->SetField(kPermissions, kAllPermissions);
    mark->SetFlag(kVisible, true);
    return mark;
}

void SetFace(TCVImagingObject& Mark, const std::string& Face)
{
    // Only the characters are copied, so the name ends properly only while the bytes after it are
    // still zero. Use it once on a new mark and with a name of at most 31 characters.
    std::copy(Face.begin(), Face.end(), Mark.Attributes.begin() + kFontFaceName);
}

// A picture whose every pixel differs from its neighbours.
std::unique_ptr<TCVBitmap> Picture(int32_t Width, int32_t Height)
{
    auto picture = std::make_unique<TCVBitmap>();
    picture->Allocate(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            picture->SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 70), 5});
    return picture;
}

// One mark of every type the view shows, in this order: image, line, freehand, hollow and filled rectangle, typed
// text, note.
std::unique_ptr<TCVImagingAnnot> EveryMark()
{
    // AddObject takes the mark over and returns a plain pointer to it, valid as long as the list
    // keeps the mark. The tests below rely on the positions 0 to 6.
    auto annot = std::make_unique<TCVImagingAnnot>(nullptr);
    annot->AddObject(NewMark(cvmImage, {50, 60, 55, 63}, 0))->Image = Picture(5, 3);
    TCVImagingObject* line = annot->AddObject(NewMark(cvmLine, {10, 20, 110, 70}, 0x0000FF));
    // Points are offsets from the bounds' top-left corner and their order is the drawing
    // direction: this line starts at (10 + 100, 20 + 50) = (110, 70) and ends at (10, 20).
    line->Points = {{100, 50}, {0, 0}};
    line->SetField(kLineSize, 3);
    line->SetFlag(kHighlighting, true);
    TCVImagingObject* freehand = annot->AddObject(NewMark(cvmFreehand, {5, 5, 15, 25}, 0x00FF00));
    freehand->Points = {{0, 0}, {10, 0}, {10, 20}};
    freehand->SetField(kLineSize, 2);
    TCVImagingObject* hollow = annot->AddObject(NewMark(cvmHollowRect, {1, 2, 30, 40}, 0xFF0000));
    hollow->SetField(kLineSize, 4);
    annot->AddObject(NewMark(cvmFilledRect, {3, 4, 33, 44}, 0x123456))->SetFlag(kHighlighting, true);
    TCVImagingObject* text = annot->AddObject(NewMark(cvmTypedText, {0, 0, 90, 30}, 0x00AA00));
    text->SetField(kFontHeight, 12);
    text->SetField(kFontWeight, 700);
    text->Attributes[kFontItalic] = 1;
    SetFace(*text, "Sans");
    text->Text = "typed";
    TCVImagingObject* note = annot->AddObject(NewMark(cvmNote, {0, 40, 90, 80}, 0x00FFFF));
    note->SetColour(2, 0x000080);
    note->SetField(kFontHeight, 9);
    note->SetField(kFontWeight, 400);
    note->Attributes[kFontUnderline] = 1;
    SetFace(*note, "Serif");
    note->Text = "note";
    return annot;
}

class ImagingAnnotVector : public ::testing::Test
{
protected:
    // The resolution is fixed because font heights are converted between points and pixels with
    // it; the expected 16 pixels hold only at 96. TearDown takes the override away so that later
    // tests do not inherit it.
    void SetUp() override { qm::SetScreenPixelsPerInch(96); }
    void TearDown() override { qm::SetScreenPixelsPerInch(std::nullopt); }

    TComponentPtr<qm::test::TCountingVect> vect = qm::test::MakeVect();
};

TEST_F(ImagingAnnotVector, EachMarkBecomesAnObjectWithItsSettings)
{
    // The list of marks is a temporary and is gone after this statement. The checks below read the
    // picture and the texts from the view, so the view must hold copies.
    EveryMark()->CopyToTCorvaneVect(vect.get());
    ASSERT_EQ(vect->ObjectsCount(), 7);
    const auto h = [this](int32_t I) { return vect->GetObjFromIndex(I); };

    EXPECT_EQ(vect->GetObjKind(h(0)), cvkBITMAP);
    EXPECT_EQ(vect->GetObjRect(h(0)), (TRect{50, 60, 55, 63}));
    ASSERT_NE(vect->GetObjBitmap(h(0)), nullptr);
    EXPECT_EQ(vect->GetObjBitmap(h(0))->GetWidth(), 5);

    EXPECT_EQ(vect->GetObjKind(h(1)), cvkLINE);
    // The rectangle runs from the first point to the second and is not sorted, which is how the
    // view object keeps the line's direction.
    EXPECT_EQ(vect->GetObjRect(h(1)), (TRect{110, 70, 10, 20})) << "the points plus the bounds' left and top";
    EXPECT_EQ(vect->GetObjPenColor(h(1)), 0x0000FF);
    EXPECT_EQ(vect->GetObjPenStyle(h(1)), psSolid);
    EXPECT_EQ(vect->GetObjPenWidth(h(1)), 3);
    // Highlighting becomes a transparency of 127; a mark without it gets the full 255, as the
    // freehand stroke below shows.
    EXPECT_EQ(vect->GetObjTransparency(h(1)), 127) << "highlighted";
    EXPECT_EQ(vect->GetObjBeginShape(h(1)), cvsNONE);
    EXPECT_EQ(vect->GetObjEndShape(h(1)), cvsNONE);

    EXPECT_EQ(vect->GetObjKind(h(2)), cvkPOLYLINE);
    ASSERT_EQ(vect->GetObjPolylinePointsCount(h(2)), 3);
    TPoint p;
    ASSERT_TRUE(vect->GetObjPolylinePoints(h(2), 2, p));
    // The last point (10, 20) plus the bounds' corner (5, 5).
    EXPECT_EQ(p, (TPoint{15, 25}));
    EXPECT_EQ(vect->GetObjTransparency(h(2)), 255);

    EXPECT_EQ(vect->GetObjKind(h(3)), cvkBOX);
    EXPECT_EQ(vect->GetObjPenColor(h(3)), 0xFF0000);
    EXPECT_EQ(vect->GetObjPenWidth(h(3)), 4);
    EXPECT_EQ(vect->GetObjBrushStyle(h(3)), bsClear);
    EXPECT_FALSE(vect->GetObjBoxHighLight(h(3)));

    EXPECT_EQ(vect->GetObjBrushColor(h(4)), 0x123456);
    EXPECT_EQ(vect->GetObjBrushStyle(h(4)), bsSolid);
    EXPECT_EQ(vect->GetObjMemoCharsBrushStyle(h(4)), bsSolid);
    EXPECT_EQ(vect->GetObjPenStyle(h(4)), psClear);
    EXPECT_TRUE(vect->GetObjBoxHighLight(h(4)));

    EXPECT_EQ(vect->GetObjKind(h(5)), cvkMEMO);
    EXPECT_EQ(vect->GetObjPenColor(h(5)), 0x00AA00);
    EXPECT_EQ(vect->GetObjBrushColor(h(5)), clWhite);
    EXPECT_EQ(vect->GetObjBrushStyle(h(5)), bsClear);
    EXPECT_EQ(vect->GetObjMemoBorderStyle(h(5)), psClear);
    // Twelve points are 12 * 96 / 72 = 16 pixels; the minus sign asks for the character height, as
    // font heights do on Windows.
    EXPECT_EQ(vect->GetObjFontHeight(h(5)), -16) << "12 points at 96 pixels per inch";
    EXPECT_EQ(vect->GetObjFontName(h(5)), "Sans");
    // Bold comes from the weight of 700 and italic from its attribute byte; the note with weight
    // 400 is expected without bold.
    EXPECT_EQ(vect->GetObjFontStyles(h(5)), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(vect->GetObjTextAlign(h(5)), cvjLeft);
    EXPECT_TRUE(vect->GetObjFontLocked(h(5)));
    EXPECT_EQ(vect->GetObjText(h(5)), "typed");

    EXPECT_EQ(vect->GetObjPenColor(h(6)), 0x000080) << "a note writes in colour 2 on colour 1";
    EXPECT_EQ(vect->GetObjBrushColor(h(6)), 0x00FFFF);
    EXPECT_EQ(vect->GetObjBrushStyle(h(6)), bsSolid);
    EXPECT_EQ(vect->GetObjFontStyles(h(6)), (TFontStyles{fsUnderline}));
}

TEST_F(ImagingAnnotVector, ObjectsComeBackAsTheMarksTheyWereMadeFrom)
{
    const auto source = EveryMark();
    source->CopyToTCorvaneVect(vect.get());
    TCVImagingAnnot back(nullptr);
    back.AddObject(NewMark(cvmLine, {}, 0)); // replaced
    // The list already holds a line, so a count of 7 and not 8 shows that copying replaces the old
    // marks.
    back.CopyFromTCorvaneVect(vect.get());
    ASSERT_EQ(back.GetObjectsCount(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        const TCVImagingObject& a = *source->GetObject(i);
        const TCVImagingObject& b = *back.GetObject(i);
        EXPECT_EQ(b.GetType(), a.GetType()) << i;
        // The line's rectangle in the view runs backwards, yet its bounds must come back sorted
        // and its points in the same order as before.
        EXPECT_EQ(b.GetBounds(), a.GetBounds()) << i;
        EXPECT_EQ(b.Points, a.Points) << i;
        EXPECT_EQ(b.Text, a.Text) << i;
        EXPECT_EQ(b.Field(kPermissions), kAllPermissions) << i;
        // A flag that is set is stored as -1, not 1.
        EXPECT_EQ(b.Field(kVisible), -1) << i;
        // Images carry no colour, and only strokes and hollow rectangles a line size.
        const bool coloured = a.GetType() != cvmImage;
        const bool stroked = a.GetType() == cvmLine || a.GetType() == cvmFreehand || a.GetType() == cvmHollowRect;
        EXPECT_EQ(b.GetColour(1), coloured ? a.GetColour(1) : 0) << i;
        EXPECT_EQ(b.Field(kLineSize), stroked ? a.Field(kLineSize) : 0) << i;
    }
    EXPECT_EQ(back.GetObject(0)->Image->GetWidth(), 5);
    EXPECT_NE(back.GetObject(0)->Image.get(), vect->GetObjBitmap(vect->GetObjFromIndex(0))) << "a copy";
    EXPECT_TRUE(back.GetObject(1)->GetHighlighting());
    EXPECT_FALSE(back.GetObject(2)->GetHighlighting());
    EXPECT_TRUE(back.GetObject(4)->GetHighlighting());
    const TCVImagingObject& text = *back.GetObject(5);
    // The way back is 16 * 72 / 96 = 12 points.
    EXPECT_EQ(text.Field(kFontHeight), 12) << "the view's -16 pixels as points";
    EXPECT_EQ(text.GetFaceName(), "Sans");
    EXPECT_EQ(text.Field(kFontWeight), 700);
    EXPECT_EQ(text.Attributes[kFontItalic], 1);
    const TCVImagingObject& note = *back.GetObject(6);
    EXPECT_EQ(note.GetColour(2), 0x000080);
    EXPECT_EQ(note.Field(kFontWeight), 400);
    EXPECT_EQ(note.Attributes[kFontUnderline], 1);
}

TEST_F(ImagingAnnotVector, ViewObjectsMakeMarksAsTheirSettingsSay)
{
    // A line drawn from bottom-right to top-left: normalised bounds, but its first point stays the start.
    const int32_t line = vect->AddNewObject(cvkLINE, {110, 70, 10, 20}, 0x0000FF);
    // The expected highlighting shows that a transparency does not have to be 127 to count: 150
    // does here and 199 does for the polyline below.
    vect->SetObjTransparency(line, 150);
    // Boxes ignore transparency: only their box highlight counts.
    const int32_t box = vect->AddNewObject(cvkBOX, {0, 0, 9, 9}, 0xFF0000);
    vect->SetObjTransparency(box, 150);
    vect->SetObjBoxHighLight(box, false);
    const int32_t memo = vect->AddNewObject(cvkMEMO, {0, 0, 99, 49}, 0x000000);
    vect->SetObjBrushStyle(memo, bsClear);
    vect->SetObjText(memo, "one\ntwo");
    // The name is longer than its field in the mark, so it has to be cut to leave room for the
    // closing zero byte.
    vect->SetObjFontName(memo, std::string(40, 'f'));
    vect->AddNewObject(cvkELLIPSE, {0, 0, 9, 9}, 0x000000); // no mark type: skipped
    const int32_t polyline = vect->AddNewObject(cvkPOLYLINE, {0, 0, 0, 0}, 0x00FF00);
    vect->SetObjPolylinePoints(polyline, {{30, 40}, {20, 60}, {25, 45}});
    vect->SetObjTransparency(polyline, 199);

    TCVImagingAnnot annot(nullptr);
    annot.CopyFromTCorvaneVect(vect.get());
    // Five objects go in and four marks come out. The ellipse is left out without a gap, so the
    // polyline becomes mark 3.
    ASSERT_EQ(annot.GetObjectsCount(), 4);
    const TCVImagingObject& l = *annot.GetObject(0);
    EXPECT_EQ(l.GetType(), cvmLine);
    EXPECT_EQ(l.GetBounds(), (TRect{10, 20, 110, 70}));
    // The bounds start at (10, 20), so the first end gives (110 - 10, 70 - 20) = (100, 50) and the
    // second (0, 0).
    EXPECT_EQ(l.Points, (std::vector<TPoint>{{100, 50}, {0, 0}}));
    EXPECT_TRUE(l.GetHighlighting());
    EXPECT_EQ(l.Field(kHighlighting), -1);
    EXPECT_EQ(annot.GetObject(1)->GetType(), cvmHollowRect);
    EXPECT_FALSE(annot.GetObject(1)->GetHighlighting());
    const TCVImagingObject& m = *annot.GetObject(2);
    EXPECT_EQ(m.GetType(), cvmTypedText);
    EXPECT_EQ(m.Text, "one\r\ntwo");
    EXPECT_EQ(m.GetFaceName(), std::string(31, 'f')) << "31 characters and the zero byte";
    const TCVImagingObject& p = *annot.GetObject(3);
    EXPECT_EQ(p.GetType(), cvmFreehand);
    EXPECT_TRUE(p.GetHighlighting());
    ASSERT_EQ(p.GetBounds().Left, 20);
    ASSERT_EQ(p.GetBounds().Top, 40);
    // The corner is the smallest x and the smallest y of the vertices, (20, 40), although no
    // vertex lies there. Taken off, (30, 40) gives (10, 0), (20, 60) gives (0, 20) and (25, 45)
    // gives (5, 5).
    EXPECT_EQ(p.Points, (std::vector<TPoint>{{10, 0}, {0, 20}, {5, 5}}));
}

// A memo of two lines goes from the view to a mark and back, twice: its text is what it was after each trip.
TEST_F(ImagingAnnotVector, AMemoKeepsItsTextOverRoundTrips)
{
    const int32_t memo = vect->AddNewObject(cvkMEMO, {0, 0, 99, 49}, 0x000000);
    vect->SetObjBrushStyle(memo, bsClear);
    vect->SetObjText(memo, "one\ntwo");
    // The second trip starts from the memo that the first one made. If the view kept the carriage
    // return, it would be doubled on the way back and the text would grow with each trip.
    for (int32_t trip = 0; trip < 2; ++trip) {
        SCOPED_TRACE(trip);
        TCVImagingAnnot annot(nullptr);
        annot.CopyFromTCorvaneVect(vect.get());
        ASSERT_EQ(annot.GetObjectsCount(), 1);
        EXPECT_EQ(annot.GetObject(0)->Text, "one\r\ntwo");
        // The old memo is removed first, so that the object at index 0 is the one made from the
        // mark.
        vect->RemoveAllObjects();
        annot.CopyToTCorvaneVect(vect.get());
        ASSERT_EQ(vect->ObjectsCount(), 1);
        EXPECT_EQ(vect->GetObjText(vect->GetObjFromIndex(0)), "one\ntwo");
    }
}

// Points, bounds and font heights come from the file as they are: sums and negations at the ends of the 32-bit
// range are held in it instead of wrapping.
TEST_F(ImagingAnnotVector, ValuesAtTheIntegerEndsAreHeldInRange)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    TCVImagingAnnot annot(nullptr);
    TCVImagingObject* line = annot.AddObject(NewMark(cvmLine, {kMax - 5, kMin, kMax, kMin + 5}, 0x0000FF));
    // The sums are clamped on each axis: kMax - 5 + kMax is held at kMax and kMin + kMin at kMin.
    // The second point still fits and gives kMax - 10 and kMin + 5.
    line->Points = {{kMax, kMin}, {-5, 5}};
    TCVImagingObject* freehand = annot.AddObject(NewMark(cvmFreehand, {kMin, kMax, kMin, kMax}, 0x00FF00));
    // The left edge is kMin and the top edge kMax, so the first point passes both ends of the
    // range. Of the second point only y does, while x becomes kMin + 5.
    freehand->Points = {{kMin, kMax}, {5, 5}};
    TCVImagingObject* text = annot.AddObject(NewMark(cvmTypedText, {0, 0, 90, 30}, 0));
    // The height is negated for the view, and the negative of kMin is one more than the largest
    // 32-bit number, so kMax is expected.
    text->SetField(kFontHeight, kMin);
    text->Text = "low";

    annot.CopyToTCorvaneVect(vect.get());
    ASSERT_EQ(vect->ObjectsCount(), 3);
    EXPECT_EQ(vect->GetObjRect(vect->GetObjFromIndex(0)), (TRect{kMax, kMin, kMax - 10, kMin + 5}));
    TPoint p;
    ASSERT_TRUE(vect->GetObjPolylinePoints(vect->GetObjFromIndex(1), 0, p));
    EXPECT_EQ(p, (TPoint{kMin, kMax}));
    ASSERT_TRUE(vect->GetObjPolylinePoints(vect->GetObjFromIndex(1), 1, p));
    EXPECT_EQ(p, (TPoint{kMin + 5, kMax}));
    EXPECT_EQ(vect->GetObjFontHeight(vect->GetObjFromIndex(2)), kMax) << "the negated height, held in range";

    // Back from the view: bounds at the ends are subtracted, and a font height that reaches the lowest number of
    // points is negated.
    vect->SetObjFontHeight(vect->GetObjFromIndex(2), kMin);
    // At 36 pixels per inch one pixel is two points, so kMin pixels would be twice the lowest
    // number. The result is held at kMin first and then negated, which ends at kMax.
    qm::SetScreenPixelsPerInch(36);
    TCVImagingAnnot back(nullptr);
    back.CopyFromTCorvaneVect(vect.get());
    ASSERT_EQ(back.GetObjectsCount(), 3);
    // The smallest corner is (kMax - 10, kMin). Taking it off the two ends gives (10, 0) and (0,
    // 5), small numbers although the coordinates are at the ends of the range.
    EXPECT_EQ(back.GetObject(0)->Points, (std::vector<TPoint>{{10, 0}, {0, 5}}));
    // The view keeps its own margin on a polyline's bottom edge: only the columns are known exactly.
    const std::vector<TPoint>& freehandBack = back.GetObject(1)->Points;
    ASSERT_EQ(freehandBack.size(), 2u);
    EXPECT_EQ(freehandBack[0].X, 0);
    EXPECT_EQ(freehandBack[1].X, 5);
    // Both vertices were held at kMax, so they still share a row whatever the margin is.
    EXPECT_EQ(freehandBack[0].Y, freehandBack[1].Y);
    EXPECT_EQ(back.GetObject(2)->Field(kFontHeight), kMax);

    auto picture = qm::test::SolidBitmap(20, 20, TRGB{255, 255, 255});
    // No pixel is checked here: the call only has to come to its end with such coordinates and
    // font heights.
    annot.DrawToBitmap(*picture, true);
}

// An I/O component as the parameters see it, attached to a view.
class TAttachedOwner : public TIOParamsOwner
{
public:
    TBitmap* GetBitmap() override { return nullptr; }
    TCVBitmap* GetCVBitmap() override { return nullptr; }
    void SetAttachedViewDPIX(int32_t) override {}
    void SetAttachedViewDPIY(int32_t) override {}
    // The annotations ask this for a view when they are given none. It returns null until a test
    // sets View, which is a plain pointer and does not own the view.
    TCVViewServices* GetAttachedCorvane() const override { return View; }
    TCVViewServices* View = nullptr;
};

TEST_F(ImagingAnnotVector, WithoutAViewTheOwnersAttachedViewIsUsed)
{
    TAttachedOwner owner;
    TIOParamsVals params(&owner);
    TCVImagingAnnot& annot = *params.GetImagingAnnot();
    annot.Assign(EveryMark().get());
    annot.CopyToTCorvaneVect(nullptr); // no view attached: nothing happens
    owner.View = vect.get();
    annot.CopyToTCorvaneVect(nullptr);
    EXPECT_EQ(vect->ObjectsCount(), 7);
    // The list is emptied so that the seven marks counted next must have come from the attached
    // view.
    annot.Clear();
    annot.CopyFromTCorvaneVect(nullptr);
    EXPECT_EQ(annot.GetObjectsCount(), 7);

    // A view without vector objects fails the class check.
    const TComponentPtr<TCorvaneView> picture = MakeComponent<TCorvaneView>(nullptr);
    owner.View = picture.get();
    // The view is cast to the vector class whether it comes from the owner or is passed in, so
    // both calls must throw.
    EXPECT_THROW(annot.CopyToTCorvaneVect(nullptr), EInvalidCast);
    EXPECT_THROW(annot.CopyFromTCorvaneVect(picture.get()), EInvalidCast);
    // The cast has to fail before the old marks are dropped; clearing the list first would lose
    // them on a wrong view.
    EXPECT_EQ(annot.GetObjectsCount(), 7) << "the marks stay";
}

TEST_F(ImagingAnnotVector, DrawToBitmapBurnsTheMarksIn)
{
    TCVImagingAnnot annot(nullptr);
    // Colours hold red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue. The line runs
    // along y = 30 from x = 10 to 50.
    TCVImagingObject* line = annot.AddObject(NewMark(cvmLine, {10, 30, 50, 30}, 0x0000FF));
    line->Points = {{0, 0}, {40, 0}};
    line->SetField(kLineSize, 3);
    annot.AddObject(NewMark(cvmFilledRect, {60, 10, 80, 40}, 0xFF0000));
    const TRGB white{255, 255, 255};
    auto picture = qm::test::SolidBitmap(100, 50, white);
    annot.DrawToBitmap(*picture, false);
    // The first two probes lie in the middle of the line and of the box, away from their edges;
    // the third is outside both marks and must stay white.
    const TRGB onLine = picture->GetPixels(30, 30);
    EXPECT_EQ(onLine.r, 255);
    EXPECT_LT(onLine.g + onLine.b, 40) << "red line";
    const TRGB inBox = picture->GetPixels(70, 25);
    EXPECT_LT(inBox.r + inBox.g, 40);
    EXPECT_EQ(inBox.b, 255) << "blue box";
    const TRGB outside = picture->GetPixels(5, 5);
    EXPECT_EQ(outside.r + outside.g + outside.b, 3 * 255);

    // Without a vector view to make, nothing is drawn.
    const qm::TComponentHooks saved = qm::ComponentHooks();
    qm::SetComponentHook(&qm::TComponentHooks::VectorView, nullptr);
    auto untouched = qm::test::SolidBitmap(100, 50, white);
    annot.DrawToBitmap(*untouched, true);
    qm::SetComponentHooks(saved);
    // This is the point that was red above, so it would show any line drawn in spite of the
    // missing view.
    const TRGB stays = untouched->GetPixels(30, 30);
    EXPECT_EQ(stays.r + stays.g + stays.b, 3 * 255);
}

} // namespace
} // namespace qm::imaging_annot_vector_test

// Object properties: every getter and setter pair on an object (with a repaint), on the template (without one)
// and on refused handles (neutral values, nothing changed); the properties with rules of their own; the template's
// defaults.
#include "vector/view/corvane_vect.h"

#include "platform/gfx/system_icons.h"
#include "vector/vector_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>

namespace {

using qm::test::MakeVect;

// One row of the property table. The function members hide the property's type, so three tests can
// run the same loop over integers, colours, strings, fonts and point lists. A handle is passed in
// on each call, which lets one row serve a live object, the template and refused handles.
struct TPropertyCase
{
    // Printed with a failed check, since one loop covers many properties and the source line alone
    // would not tell which one failed.
    std::string Name;
    // Writes a value that differs from the template's and from the neutral one.
    std::function<void(TCorvaneVect&, int32_t)> Set;
    // Whether the value written reads back, and whether the neutral value reads.
    std::function<bool(TCorvaneVect&, int32_t)> ReadsSet;
    // Asked of refused handles, not of a fresh object or the template, whose defaults may differ
    // from neutral: the template's Transparency is 255 while the neutral value is 0.
    std::function<bool(TCorvaneVect&, int32_t)> ReadsNeutral;
    // The expected rise of the view's Updates counter for one Set on an object: 1 when true, 0
    // when false. The template test ignores it, as there the counter must stay put in either case.
    bool Repaints = true;
};

// Builds a row for a setter that takes its value by copy. T is deduced from the getter, the setter
// and Value together, so Value must have exactly the property's type; this is why the table writes
// int32_t{17} or a cast to void* where a looser literal would not compile.
template <typename T>
TPropertyCase Plain(const char* Name, T (TCorvaneVect::*Get)(int32_t), void (TCorvaneVect::*Set)(int32_t, T), T Value,
                    bool Repaints = true)
{
    // The lambdas capture the member pointers and Value by copy because they outlive this call.
    // The neutral value is T{}: 0, false, a null pointer, an empty set or the enumerator with
    // value zero.
    return {Name, [=](TCorvaneVect& v, int32_t h) { (v.*Set)(h, Value); },
            [=](TCorvaneVect& v, int32_t h) { return (v.*Get)(h) == Value; },
            [=](TCorvaneVect& v, int32_t h) { return (v.*Get)(h) == T{}; }, Repaints};
}

// The same row for a setter that takes a const reference, a signature Plain's parameter does not
// match. The row expects a repaint in each case, so a property that does not repaint cannot be
// described with it.
template <typename T>
TPropertyCase ByRef(const char* Name, T (TCorvaneVect::*Get)(int32_t), void (TCorvaneVect::*Set)(int32_t, const T&),
                    T Value)
{
    return {Name, [=](TCorvaneVect& v, int32_t h) { (v.*Set)(h, Value); },
            [=](TCorvaneVect& v, int32_t h) { return (v.*Get)(h) == Value; },
            [=](TCorvaneVect& v, int32_t h) { return (v.*Get)(h) == T{}; }, true};
}

// The curve points of a record; none for a refused handle.
std::vector<TDPoint> CurveOf(TCorvaneVect& V, int32_t H)
{
    // GetObj gives null for a refused handle, but a record for a removed object. The points are
    // returned as a copy, so a comparison does not hold on to the record.
    const TCVVObject* o = V.GetObj(H);
    return o != nullptr ? o->CurvePoints : std::vector<TDPoint>{};
}

// A value here must differ from the one a fresh object and the template hold, because the
// refused-handle test ends by checking that ReadsSet is false on both. FontLocked and TextEditable
// therefore write false, their template value being true. A row added without this difference
// would fail there even if its setter refuses correctly.
std::vector<TPropertyCase> PropertyCases()
{
    using V = TCorvaneVect;
    // Static because the row keeps its address after this function has returned. The address is
    // compared as a pointer and the content is not used.
    static int userData = 0;
    return {
        Plain("Kind", &V::GetObjKind, &V::SetObjKind, cvkELLIPSE),
        ByRef("Rect", &V::GetObjRect, &V::SetObjRect, TRect{3, 4, 1, 2}),
        Plain("Left", &V::GetObjLeft, &V::SetObjLeft, int32_t{17}),
        Plain("Top", &V::GetObjTop, &V::SetObjTop, int32_t{19}),
        Plain("Width", &V::GetObjWidth, &V::SetObjWidth, int32_t{21}),
        Plain("Height", &V::GetObjHeight, &V::SetObjHeight, int32_t{23}),
        Plain("PenColor", &V::GetObjPenColor, &V::SetObjPenColor, TColor{0x123456}),
        Plain("PenStyle", &V::GetObjPenStyle, &V::SetObjPenStyle, psDot),
        Plain("PenWidth", &V::GetObjPenWidth, &V::SetObjPenWidth, int32_t{4}),
        Plain("BrushColor", &V::GetObjBrushColor, &V::SetObjBrushColor, TColor{0x654321}),
        Plain("BrushStyle", &V::GetObjBrushStyle, &V::SetObjBrushStyle, bsCross),
        Plain("BoxHighLight", &V::GetObjBoxHighLight, &V::SetObjBoxHighLight, true),
        Plain("Transparency", &V::GetObjTransparency, &V::SetObjTransparency, int32_t{77}),
        Plain("AspectRatio", &V::GetObjAspectRatio, &V::SetObjAspectRatio, true),
        Plain("UserData", &V::GetObjUserData, &V::SetObjUserData, static_cast<void*>(&userData)),
        Plain("UserDataLength", &V::GetObjUserDataLength, &V::SetObjUserDataLength, int32_t{-1}),
        Plain("BeginShape", &V::GetObjBeginShape, &V::SetObjBeginShape, cvsINARROW),
        Plain("EndShape", &V::GetObjEndShape, &V::SetObjEndShape, cvsOUTARROW),
        Plain("ShapeWidth", &V::GetObjShapeWidth, &V::SetObjShapeWidth, int32_t{3}),
        Plain("ShapeHeight", &V::GetObjShapeHeight, &V::SetObjShapeHeight, int32_t{5}),
        Plain("LabelBrushColor", &V::GetObjLabelBrushColor, &V::SetObjLabelBrushColor, TColor{0x0000FF}),
        Plain("LabelBrushStyle", &V::GetObjLabelBrushStyle, &V::SetObjLabelBrushStyle, bsDiagCross),
        Plain("LabelPos", &V::GetObjLabelPos, &V::SetObjLabelPos, cvlBegin),
        Plain("LabelBorder", &V::GetObjLabelBorder, &V::SetObjLabelBorder, cvlEllipse),
        Plain("ArcStartingAngle", &V::GetObjArcStartingAngle, &V::SetObjArcStartingAngle, 0.5),
        Plain("ArcEndingAngle", &V::GetObjArcEndingAngle, &V::SetObjArcEndingAngle, 1.5),
        Plain("BitmapBorder", &V::GetObjBitmapBorder, &V::SetObjBitmapBorder, true),
        Plain("FontQuality", &V::GetObjFontQuality, &V::SetObjFontQuality, cvfqProof),
        Plain("FontLocked", &V::GetObjFontLocked, &V::SetObjFontLocked, false),
        Plain("TextAlign", &V::GetObjTextAlign, &V::SetObjTextAlign, cvjJustify),
        Plain("TextAutoSize", &V::GetObjTextAutoSize, &V::SetObjTextAutoSize, true),
        Plain("TextEditable", &V::GetObjTextEditable, &V::SetObjTextEditable, false),
        Plain("MemoLineSpace", &V::GetObjMemoLineSpace, &V::SetObjMemoLineSpace, int32_t{6}),
        Plain("MemoBorderColor", &V::GetObjMemoBorderColor, &V::SetObjMemoBorderColor, TColor{0x00FF00}),
        Plain("MemoBorderStyle", &V::GetObjMemoBorderStyle, &V::SetObjMemoBorderStyle, psDashDot),
        Plain("MemoHasBitmap", &V::GetObjMemoHasBitmap, &V::SetObjMemoHasBitmap, true),
        Plain("MemoMarginLeft", &V::GetObjMemoMarginLeft, &V::SetObjMemoMarginLeft, 1.25),
        Plain("MemoMarginTop", &V::GetObjMemoMarginTop, &V::SetObjMemoMarginTop, 2.25),
        Plain("MemoMarginRight", &V::GetObjMemoMarginRight, &V::SetObjMemoMarginRight, 3.25),
        Plain("MemoMarginBottom", &V::GetObjMemoMarginBottom, &V::SetObjMemoMarginBottom, 4.25),
        Plain("MemoCharsBrushStyle", &V::GetObjMemoCharsBrushStyle, &V::SetObjMemoCharsBrushStyle, bsClear),
        Plain("RulerUnit", &V::GetObjRulerUnit, &V::SetObjRulerUnit, cvuMILLIMETERS),
        Plain("RulerType", &V::GetObjRulerType, &V::SetObjRulerType, cvrtQUOTEEND),
        Plain("PolylineClosed", &V::GetObjPolylineClosed, &V::SetObjPolylineClosed, true),
        Plain("ID", &V::GetObjID, &V::SetObjID, int32_t{42}),
        Plain("MemoFixedHeight", &V::GetObjMemoFixedHeight, &V::SetObjMemoFixedHeight, int32_t{30}, false),
        Plain("Style", &V::GetObjStyle, &V::SetObjStyle, TCVVStyle{cvvsMoveable}),
        ByRef("Name", &V::GetObjName, &V::SetObjName, std::string("named")),
        ByRef("Text", &V::GetObjText, &V::SetObjText, std::string("two\nlines")),
        Plain("FontHeight", &V::GetObjFontHeight, &V::SetObjFontHeight, int32_t{-31}),
        Plain("FontAngle", &V::GetObjFontAngle, &V::SetObjFontAngle, 12.5),
        ByRef("FontName", &V::GetObjFontName, &V::SetObjFontName, std::string("DejaVu Serif")),
        Plain("FontStyles", &V::GetObjFontStyles, &V::SetObjFontStyles, TFontStyles{fsBold, fsStrikeOut}),
        Plain("TextCurveCharRot", &V::GetObjTextCurveCharRot, &V::SetObjTextCurveCharRot, 4.5),
        // Setters of owned data and pictures, read through their getters.
        {"Bitmap",
         [](V& v, int32_t h) {
             // The test keeps no hold on the picture after this statement, so the getter has to
             // answer from what the view itself holds.
             v.SetObjBitmap(h, qm::test::SolidBitmap(2, 3, TRGB{1, 2, 3}).get());
         },
         [](V& v, int32_t h) {
             // Width and height are different, 2 and 3, so a mix-up of the two would show. The
             // null test comes first because the getter gives null where there is no picture.
             TCVBitmap* b = v.GetObjBitmap(h);
             return b != nullptr && b->GetWidth() == 2 && b->GetHeight() == 3;
         },
         [](V& v, int32_t h) { return v.GetObjBitmap(h) == nullptr && v.GetObjBitmapAlpha(h) == nullptr; }, true},
        {"Font",
         [](V& v, int32_t h) {
             // A whole font goes in, but the face name alone is read back; height, weight and
             // colour are checked in FontPropertiesNeedARecordFont.
             TFont font;
             font.SetName("Liberation Mono");
             v.SetObjFont(h, font);
         },
         [](V& v, int32_t h) { return v.GetObjFontName(h) == "Liberation Mono"; },
         [](V& v, int32_t h) { return v.GetObjFontName(h).empty(); }, true},
        {"SoftShadow",
         [](V& v, int32_t h) {
             // There is no setter here: the getter hands out the record's own shadow and the row
             // writes through the pointer. The view is not told of the write, hence the false for
             // Repaints below. The null test makes the row do nothing on a refused handle.
             if (TCVVSoftShadow* shadow = v.GetObjSoftShadow(h))
                 shadow->Radius = 9.5;
         },
         [](V& v, int32_t h) { return v.GetObjSoftShadow(h) != nullptr && v.GetObjSoftShadow(h)->Radius == 9.5; },
         [](V& v, int32_t h) { return v.GetObjSoftShadow(h) == nullptr && v.GetObjExtendedObject(h) == nullptr; },
         false},
        {"PolylinePoints",
         [](V& v, int32_t h) {
             v.SetObjPolylinePoints(h, {{1, 2}, {5, 9}});
         },
         [](V& v, int32_t h) {
             // The count is tested before the point is fetched, and p is compared after the getter
             // has reported success. Index 1 is the second point, {5, 9}, so the order of the
             // points is covered too.
             TPoint p;
             return v.GetObjPolylinePointsCount(h) == 2 && v.GetObjPolylinePoints(h, 1, p) && p == TPoint{5, 9};
         },
         [](V& v, int32_t h) {
             // Index 0 would be the first point of a list, so a false answer here goes with the
             // count of 0.
             TPoint p;
             return v.GetObjPolylinePointsCount(h) == 0 && !v.GetObjPolylinePoints(h, 0, p);
         },
         true},
        {"TextCurveShape", [](V& v, int32_t h) { v.SetObjTextCurveShape(h, cvcVertical, 0.0, false); },
         [](V& v, int32_t h) {
             // The vertical shape becomes two points with x at 0.5 and y running from 1.0 down to
             // 0.0. These values are exact in binary, so comparing doubles with == holds.
             return CurveOf(v, h) == std::vector<TDPoint>{{0.5, 1.0}, {0.5, 0.0}};
         },
         [](V& v, int32_t h) { return CurveOf(v, h).empty(); }, true},
        {"TextCurve", [](V& v, int32_t h) { v.SetObjTextCurve(h, 0.25, 0.75); },
         [](V& v, int32_t h) {
             // One call leaves one point on a record that had none. Unlike the shape row above,
             // this one expects no repaint.
             return CurveOf(v, h) == std::vector<TDPoint>{{0.25, 0.75}};
         },
         [](V& v, int32_t h) { return CurveOf(v, h).empty(); }, false},
    };
}

// An object of a kind with a font, so that the font properties apply.
int32_t AddText(TCorvaneVect& V)
{
    // A box would not do: its record has no LogFont, so the font setters would be ignored and
    // their rows would fail to read back.
    return V.AddNewObject(cvkTEXT, TRect{1, 2, 30, 20}, clBlack);
}

// Each row is run on a live object. The value must read back through the object's handle and
// through the last-object handle, and the repaint counter must rise by exactly the amount the row
// expects.
TEST(VectProperties, SettersOnAnObjectRepaint)
{
    for (const TPropertyCase& c : PropertyCases()) {
        // A new view for each row, so that a setting of one row cannot make the next one pass or
        // fail.
        auto v = MakeVect();
        const int32_t h = AddText(*v);
        // Taken after the object is added, so that what adding it does to the counter stays out of
        // the difference.
        const int32_t updates = v->Updates;
        c.Set(*v, h);
        EXPECT_TRUE(c.ReadsSet(*v, h)) << c.Name;
        EXPECT_EQ(v->Updates - updates, c.Repaints ? 1 : 0) << c.Name;
        // The view holds one object, so the last-object handle must reach the record just written.
        EXPECT_TRUE(c.ReadsSet(*v, kLastObject)) << c.Name << " through -2";
        // Puts back the -1 that the UserDataLength row wrote before the view is destroyed at the
        // end of this pass. It comes after the checks, so it has no part in the counted repaints.
        v->SetObjUserDataLength(h, 0);
    }
}

// The same rows on the template record. The counter must not move even for rows whose Repaints is
// true.
TEST(VectProperties, SettersOnTheTemplateDoNotRepaint)
{
    for (const TPropertyCase& c : PropertyCases()) {
        auto v = MakeVect();
        const int32_t updates = v->Updates;
        c.Set(*v, kTemplateObject);
        EXPECT_TRUE(c.ReadsSet(*v, kTemplateObject)) << c.Name;
        EXPECT_EQ(v->Updates, updates) << c.Name;
        v->SetObjUserDataLength(kTemplateObject, 0);
    }
}

// Each setter is tried on handles that name no record, then the getters are asked for the neutral
// value. The last two checks show that the write did not land on the live object or the template
// instead.
TEST(VectProperties, RefusedHandlesReadNeutralAndChangeNothing)
{
    for (const TPropertyCase& c : PropertyCases()) {
        auto v = MakeVect();
        const int32_t h = AddText(*v);
        // Besides the two no-object constants, this takes a negative number with no meaning, the
        // first index past the single object, and one far beyond the list, so both ends of the
        // range check are covered.
        for (int32_t refused : {kNoObject, kNoObject2, -7, h + 1, 1 << 30}) {
            const int32_t updates = v->Updates;
            c.Set(*v, refused);
            EXPECT_EQ(v->Updates, updates) << c.Name << " " << refused;
            EXPECT_TRUE(c.ReadsNeutral(*v, refused)) << c.Name << " " << refused;
            EXPECT_EQ(v->GetObjExtendedObject(refused), nullptr) << refused;
        }
        // Checked after all five refused handles, so a stray write by one of them is caught here.
        // It works because the row's value differs from what a new object has.
        EXPECT_FALSE(c.ReadsSet(*v, h)) << c.Name << ": the live object was changed";
        EXPECT_FALSE(c.ReadsSet(*v, kTemplateObject)) << c.Name << ": the template was changed";
    }
}

// The single font setters change a font that is there but do not create one; SetObjFont creates
// it. The box starts without a font, so both halves can be seen on one record.
TEST(VectProperties, FontPropertiesNeedARecordFont)
{
    auto v = MakeVect();
    const int32_t box = v->AddNewObject(cvkBOX, TRect{0, 0, 9, 9}, clBlack);
    // Stops the test if a box ever starts with a font, since the neutral values expected below
    // would then mean nothing.
    ASSERT_EQ(v->GetObj(box)->LogFont, nullptr);
    v->SetObjFontHeight(box, -20);
    v->SetObjFontName(box, "DejaVu Sans");
    v->SetObjFontAngle(box, 45.0);
    v->SetObjFontStyles(box, TFontStyles{fsItalic});
    EXPECT_EQ(v->GetObjFontHeight(box), 0);
    EXPECT_EQ(v->GetObjFontName(box), "");
    EXPECT_EQ(v->GetObjFontAngle(box), 0.0);
    EXPECT_TRUE(v->GetObjFontStyles(box).IsEmpty());
    // The four setters above must not have made a font behind the scenes, which the neutral
    // getters alone would not prove.
    EXPECT_EQ(v->GetObj(box)->LogFont, nullptr);
    // Setting a whole font gives it one, and the pen the font's colour.
    TFont font;
    font.SetName("DejaVu Serif");
    font.SetColor(0x00AA11);
    font.SetStyle(TFontStyles{fsBold});
    v->SetObjFont(box, font);
    EXPECT_EQ(v->GetObjFontName(box), "DejaVu Serif");
    // No height was set on the font, so its own default must have been carried over.
    EXPECT_EQ(v->GetObjFontHeight(box), font.GetHeight());
    EXPECT_EQ(v->GetObj(box)->LogFont->lfWeight, FW_BOLD);
    EXPECT_EQ(v->GetObjPenColor(box), 0x00AA11);
}

TEST(VectProperties, RulesOfTheirOwn)
{
    auto v = MakeVect();
    const int32_t h = AddText(*v);
    // Carriage returns go and line feeds stay: the pair after "first" becomes one line feed, and
    // the lone one at the end vanishes without leaving an empty line.
    v->SetObjText(h, "first\r\nsecond\r");
    EXPECT_EQ(v->GetObjText(h), "first\nsecond");
    // LOGFONTA has room for 32 characters in its face name, the closing zero included. Of the 40
    // given, 31 are kept and index 31 holds the zero.
    v->SetObjFontName(h, std::string(40, 'f'));
    EXPECT_EQ(v->GetObjFontName(h), std::string(31, 'f'));
    EXPECT_EQ(v->GetObj(h)->LogFont->lfFaceName[31], '\0');
    // Angles are stored truncated to tenths of a degree.
    v->SetObjFontAngle(h, -12.36);
    // -12.36 times ten is -123.6, and cutting toward zero gives -123; rounding or taking the floor
    // would give -124. The getter divides back to -12.3, so a value with finer steps than a tenth
    // does not read back as written.
    EXPECT_EQ(v->GetObj(h)->LogFont->lfEscapement, -123);
    EXPECT_DOUBLE_EQ(v->GetObjFontAngle(h), -12.3);
    v->SetObjTextCurveCharRot(h, 7.99);
    // 7.99 becomes 79.9 and is cut to 79, where rounding would give 80.
    EXPECT_EQ(v->GetObj(h)->CurveCharRot, 79);
    // The set replaces the earlier styles as a whole: without fsBold the weight is normal, and
    // without fsStrikeOut that flag is 0.
    v->SetObjFontStyles(h, TFontStyles{fsItalic, fsUnderline});
    const LOGFONTA& f = *v->GetObj(h)->LogFont;
    EXPECT_EQ(f.lfWeight, FW_NORMAL);
    EXPECT_EQ(f.lfItalic, 1);
    EXPECT_EQ(f.lfUnderline, 1);
    EXPECT_EQ(f.lfStrikeOut, 0);
    // Left and top move the box; width and height count both edges.
    v->SetObjRect(h, TRect{10, 20, 30, 60});
    // Setting Left from 10 to 0 also moves the right edge by -10, from 30 to 20. Setting Top from
    // 20 to 5 moves the bottom by -15, from 60 to 45. The width is then 20 - 0 + 1 = 21.
    v->SetObjLeft(h, 0);
    v->SetObjTop(h, 5);
    EXPECT_EQ(v->GetObjRect(h), (TRect{0, 5, 20, 45}));
    EXPECT_EQ(v->GetObjWidth(h), 21);
    // Top 60 and bottom 20 lie 40 apart, and counting both edges gives 41, with no negative size
    // for the swapped corners.
    v->SetObjRect(h, TRect{30, 60, 10, 20});
    EXPECT_EQ(v->GetObjHeight(h), 41) << "a reversed box has the same size";
    // A kind with text gets an empty text; a memo's character formats go with a new text.
    const int32_t memo = v->AddNewObject(cvkMEMO, TRect{0, 0, 9, 9}, clBlack);
    // A memo gets a font at creation, but its text is absent, which is not the same as empty.
    EXPECT_NE(v->GetObj(memo)->LogFont, nullptr);
    EXPECT_FALSE(v->GetObj(memo)->Text.has_value());
    // Filled by hand, directly in the record, so that the clearing by SetObjText has something to
    // clear.
    v->GetObj(memo)->MemoCharIndex = {0, 0};
    v->GetObj(memo)->MemoCharInfo.resize(1);
    v->SetObjText(memo, "x");
    EXPECT_TRUE(v->GetObj(memo)->MemoCharIndex.empty());
    EXPECT_TRUE(v->GetObj(memo)->MemoCharInfo.empty());
    // The memo's new text must not have reached the other object.
    EXPECT_EQ(v->GetObj(h)->Text, std::optional<std::string>("first\nsecond"));
    // A hole answers its empty record and takes settings without becoming an object.
    v->RemoveObject(0);
    // The text object was object 0, and the memo after it keeps its place, so record 0 stays as a
    // hole. A plain value such as the pen width is accepted there, while setters of owned data
    // refuse, as the next test shows.
    v->SetObjPenWidth(0, 9);
    EXPECT_EQ(v->GetObjPenWidth(0), 9);
    EXPECT_EQ(v->ObjectsCount(), 1);
}

// Each setter of owned data is tried on a removed object, by its index and by the last-object
// handle. Afterwards the record must still be empty and the bitmap table, its reference count, the
// repaint counter and the object count unchanged.
TEST(VectProperties, RemovedObjectsTakeNoOwnedDataOrPictures)
{
    // Nothing releases or renumbers what a removed object's record would hold: its setters of owned data refuse.
    struct TOwnedCase
    {
        const char* What;
        std::function<void(TCorvaneVect&, int32_t)> Set;
    };
    // Declared before the table because the Bitmap and BitmapNU rows capture it by reference, so
    // it has to outlive them.
    auto red = qm::test::SolidBitmap(2, 2, TRGB{0, 0, 255});
    const TOwnedCase cases[] = {
        {"Kind", [](TCorvaneVect& v, int32_t h) { v.SetObjKind(h, cvkTEXT); }},
        {"Name", [](TCorvaneVect& v, int32_t h) { v.SetObjName(h, "ghost"); }},
        {"Text", [](TCorvaneVect& v, int32_t h) { v.SetObjText(h, "ghost"); }},
        {"Font", [](TCorvaneVect& v, int32_t h) { v.SetObjFont(h, TFont{}); }},
        {"Bitmap", [&](TCorvaneVect& v, int32_t h) { v.SetObjBitmap(h, red.get()); }},
        {"BitmapNU", [&](TCorvaneVect& v, int32_t h) { v.SetObjBitmapNU(h, red.get()); }},
        {"BitmapIdxNU", [](TCorvaneVect& v, int32_t h) { v.SetObjBitmapIdxNU(h, 0); }},
        {"BitmapICO", [](TCorvaneVect& v, int32_t h) { v.SetObjBitmapICO(h, IDI_ERROR, 4, 4); }},
        {"UserData",
         [](TCorvaneVect& v, int32_t h) {
             // The pointer and its length go through separate setters, so both are tried; an
             // accepted length of 4 would show in the UserDataLength check below.
             v.SetObjUserData(h, &v);
             v.SetObjUserDataLength(h, 4);
         }},
        {"PolylinePoints",
         [](TCorvaneVect& v, int32_t h) {
             v.SetObjPolylinePoints(h, {{1, 1}, {2, 2}});
         }},
        {"PolyLinePoint", [](TCorvaneVect& v, int32_t h) { v.AddPolyLinePoint(h, 3, 3); }},
        {"TextCurve", [](TCorvaneVect& v, int32_t h) { v.SetObjTextCurve(h, 0.5, 0.5); }},
        {"TextCurveShape", [](TCorvaneVect& v, int32_t h) { v.SetObjTextCurveShape(h, cvcEllipse, 0.0, false); }},
        {"TextCurveFromPolyline", [](TCorvaneVect& v, int32_t h) { v.SetObjTextCurveFromPolyline(h, 0); }},
    };
    for (const TOwnedCase& c : cases) {
        // Records 0 and 1 removed: 1 is the last record, so -2 names a hole too.
        auto v = MakeVect();
        // This polyline is object 0 and stays alive through the test. TextCurveFromPolyline names
        // it as its source, so that setter has real points to copy and must refuse because of the
        // hole.
        const int32_t poly = v->AddNewObject(cvkPOLYLINE, TRect{0, 0, 9, 9}, clBlack);
        v->SetObjPolylinePoints(poly, {{0, 0}, {4, 4}});
        v->AddNewObject(cvkBOX, TRect{0, 0, 9, 9}, clBlack);
        v->AddNewObject(cvkBOX, TRect{0, 0, 9, 9}, clBlack);
        // Object 1 becomes a hole while object 2 still follows it. Removing 2 then takes its
        // record off the end, which leaves two records with the hole as the last one.
        v->RemoveObject(1);
        v->RemoveObject(2);
        // The loop over the handles relies on this: with another count the last-object handle
        // would not name hole 1.
        ASSERT_EQ(v->GetRecordCount(), 2);
        // The three starting values are read after the set-up, so adding and removing objects does
        // not count as a change.
        const int32_t entries = v->GetBitmapTableCount();
        const int32_t templateRefs = v->GetBitmapRefCount(0);
        const int32_t updates = v->Updates;
        for (int32_t hole : {1, kLastObject})
            c.Set(*v, hole);
        // A hole still has a record, so GetObj can be dereferenced here, unlike for a refused
        // handle.
        const TCVVObject& record = *v->GetObj(1);
        // -1 stands for no bitmap; 0 would be a real table entry, the one BitmapIdxNU tries to
        // assign.
        EXPECT_EQ(record.BitmapIndex, -1) << c.What;
        EXPECT_EQ(v->GetBitmapTableCount(), entries) << c.What;
        // Catches a setter that leaves the record alone but has already counted a use of entry 0.
        EXPECT_EQ(v->GetBitmapRefCount(0), templateRefs) << c.What;
        EXPECT_EQ(record.Kind, cvkNONE) << c.What;
        // Name and Text are optionals and LogFont is a pointer, so the expression is true as soon
        // as one of them is set, even to an empty string.
        EXPECT_FALSE(record.Name || record.Text || record.LogFont) << c.What;
        EXPECT_EQ(record.UserDataLength, 0) << c.What;
        EXPECT_TRUE(record.PolylinePoints.empty() && record.CurvePoints.empty()) << c.What;
        EXPECT_EQ(v->Updates, updates) << c.What;
        EXPECT_EQ(v->ObjectsCount(), 1) << c.What;
    }
}

// Pins the template's starting values, partly in the record itself and partly through the getters.
// The rows of PropertyCases depend on them: a default changed to a value written there breaks the
// refused-handle test.
TEST(VectProperties, TemplateDefaults)
{
    auto v = MakeVect();
    const TCVVObject& t = *v->GetObj(kTemplateObject);
    // Both edges count, so this is a box of 64 by 64.
    EXPECT_EQ(v->GetObjRect(kTemplateObject), (TRect{0, 0, 63, 63}));
    EXPECT_EQ(t.Transparency, 255);
    EXPECT_EQ(t.UserData, nullptr);
    EXPECT_FALSE(t.AspectRatio);
    EXPECT_EQ(t.BeginShape, cvsNONE);
    EXPECT_EQ(t.EndShape, cvsNONE);
    EXPECT_EQ(t.ShapeWidth, 10);
    EXPECT_EQ(t.ShapeHeight, 20);
    EXPECT_EQ(t.LabelBrushColor, clWhite);
    EXPECT_EQ(t.LabelBrushStyle, bsSolid);
    EXPECT_EQ(t.LabelPos, cvlEnd);
    EXPECT_EQ(t.LabelBorder, cvlRectangle);
    // The pen takes the colour of the component's font.
    EXPECT_EQ(t.PenColor, v->GetFont()->GetColor());
    EXPECT_EQ(t.PenStyle, psSolid);
    EXPECT_EQ(t.PenWidth, 1);
    EXPECT_EQ(t.BrushColor, clWhite);
    EXPECT_EQ(t.BrushStyle, bsClear);
    EXPECT_FALSE(t.BoxHighLight);
    EXPECT_EQ(t.ArcStartingAngle, 0.0);
    // From 0 to two pi, the default arc is a full turn; the angles are in radians.
    EXPECT_EQ(t.ArcEndingAngle, 2 * std::numbers::pi);
    EXPECT_FALSE(t.BitmapBorder);
    // Absent, not empty: comparing with an empty string would miss the difference.
    EXPECT_FALSE(t.Text.has_value());
    // The name and height getters answer neutral values without a font, so the test stops here if
    // there is none.
    ASSERT_NE(t.LogFont, nullptr);
    EXPECT_EQ(v->GetObjFontName(kTemplateObject), "Arial");
    EXPECT_EQ(v->GetObjFontHeight(kTemplateObject), v->GetFont()->GetHeight());
    EXPECT_EQ(t.FontQuality, cvfqAntialiased);
    EXPECT_EQ(t.TextAlign, cvjLeft);
    EXPECT_FALSE(t.TextAutoSize);
    EXPECT_TRUE(t.FontLocked);
    EXPECT_TRUE(t.CurvePoints.empty());
    // Stored in tenths like the other angles, so -10 stands for -1.0.
    EXPECT_EQ(t.CurveCharRot, -10);
    EXPECT_TRUE(t.TextEditable);
    EXPECT_TRUE(t.MemoCharIndex.empty());
    EXPECT_EQ(t.MemoLineSpace, 0);
    EXPECT_EQ(t.MemoBorderColor, clWhite);
    EXPECT_EQ(t.MemoBorderStyle, psSolid);
    EXPECT_EQ(t.MemoFixedHeight, 0);
    EXPECT_FALSE(t.MemoHasBitmap);
    // One check for the four margins, which are zero by default.
    EXPECT_EQ(t.MemoMarginLeft + t.MemoMarginTop + t.MemoMarginRight + t.MemoMarginBottom, 0.0);
    EXPECT_EQ(t.MemoCharsBrushStyle, bsSolid);
    EXPECT_FALSE(t.Name.has_value());
    EXPECT_EQ(t.ID, 0);
    EXPECT_EQ(t.Style, (TCVVStyle{cvvsSelectable, cvvsMoveable, cvvsSizeable, cvvsVisible}));
    EXPECT_EQ(t.RulerUnit, cvuPIXELS);
    EXPECT_EQ(t.RulerType, cvrtQUOTECENTER);
    EXPECT_TRUE(t.PolylinePoints.empty());
    EXPECT_FALSE(t.PolylineClosed);
    // The legs from the middle point {50, 0} run to {0, 0} and {50, 50}, each 50 long and at a
    // right angle to each other.
    EXPECT_EQ(t.AnglePoints, (std::array<TPoint, 3>{TPoint{0, 0}, TPoint{50, 0}, TPoint{50, 50}}));
    // The shadow is there from the start but switched off, which is why the SoftShadow row can
    // write to the template without creating one.
    ASSERT_NE(t.SoftShadow, nullptr);
    EXPECT_FALSE(t.SoftShadow->Enabled);
    EXPECT_EQ(t.SoftShadow->Radius, 3.0);
    EXPECT_EQ(t.SoftShadow->OffsetX, 0);
    EXPECT_EQ(t.SoftShadow->OffsetY, 0);
    EXPECT_EQ(t.SoftShadow->Intensity, 100);
    EXPECT_EQ(t.SoftShadow->ShadowColor.r + t.SoftShadow->ShadowColor.g + t.SoftShadow->ShadowColor.b, 0);
    EXPECT_EQ(t.ExtendedObject, nullptr);
    // The ruler unit follows the view's.
    v->SetMUnit(cvuINCHES);
    // The unit was pixels above; changing the view's unit alone must carry over to the template.
    EXPECT_EQ(v->GetObjRulerUnit(kTemplateObject), cvuINCHES);
}

// Pins the starting values of the view's own settings, before an object is added or a property is
// set.
TEST(VectProperties, PublishedDefaults)
{
    auto v = MakeVect();
    EXPECT_EQ(v->GetMUnit(), cvuPIXELS);
    EXPECT_EQ(v->GetFloatDigits(), 2);
    EXPECT_EQ(v->GetFloatPrecision(), 15);
    EXPECT_TRUE(v->GetShareBitmaps());
    EXPECT_TRUE(v->GetZoomObjectsWidth());
    EXPECT_EQ(v->GetBitmapResampleFilter(), rfNone);
    EXPECT_EQ(v->GetObjUndoLimit(), 1);
    EXPECT_FALSE(v->GetObjAutoUndo());
    EXPECT_EQ(v->GetObjUndoMode(), cvumSeparated);
    EXPECT_TRUE(v->GetObjAntialias());
    EXPECT_TRUE(v->GetSelectOnMouseDown());
    // The picture object exists from the start, so it can be asked, but it holds no graphic.
    EXPECT_FALSE(v->GetObjGripImage()->HasGraphic());
    EXPECT_EQ(v->GetGripSize(), 5);
    EXPECT_TRUE(v->GetObjRulerQuoteHorizon());
    EXPECT_FALSE(v->GetObjAngleShowSmall());
    EXPECT_TRUE(v->GetMouseInteractVt().IsEmpty());
    EXPECT_FALSE(v->IsEditMode());
    EXPECT_EQ(v->GetScale(), 1.0);
    ASSERT_NE(v->GetMouseStableTimer(), nullptr);
    EXPECT_FALSE(v->GetMouseStableTimer()->GetEnabled());
    EXPECT_EQ(v->GetMouseStableTimer()->GetInterval(), 50u);
    // The in-place editors: made hidden and empty, owned by the view, with no parent to show them in.
    const auto checkEditor = [&](auto* editor) {
        // A failed ASSERT_NE returns from this lambda alone, so the second editor is still checked
        // when the first is null.
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(editor->GetVisible());
        EXPECT_EQ(editor->GetOwner(), v.get());
        EXPECT_EQ(editor->GetParent(), nullptr);
        EXPECT_EQ(editor->GetText(), "");
    };
    checkEditor(v->GetTextEdit());
    checkEditor(v->GetMemoEdit());
    // Grips: a black solid copy pen of width 1, a solid pale yellow brush, circles.
    EXPECT_EQ(v->GetGripPen().GetColor(), clBlack);
    EXPECT_EQ(v->GetGripPen().GetStyle(), psSolid);
    EXPECT_EQ(v->GetGripPen().GetMode(), pmCopy);
    EXPECT_EQ(v->GetGripPen().GetWidth(), 1);
    // TColor keeps blue in the high byte and red in the low one: blue 0xBA with green and red at
    // 0xFF gives the pale yellow.
    EXPECT_EQ(v->GetGripBrush().GetColor(), TColor{0xBAFFFF});
    EXPECT_EQ(v->GetGripBrush().GetStyle(), bsSolid);
    EXPECT_EQ(v->GetGripShape(), cvgsCircle);
}

// Setting a view switch to the value it already has must not repaint, while a real change repaints
// once. The test goes on to the conditions under which an object counts as visible.
TEST(VectProperties, SettingsThatRepaintOnlyOnAChange)
{
    auto v = MakeVect();
    // Visibility depends on the picture's area: at 40 by 40 the box at 0 to 5 lies inside it and
    // the one at 500 lies outside.
    v->GetCVBitmap()->Allocate(40, 40, cv24RGB);
    const int32_t h = v->AddNewObject(cvkBOX, TRect{0, 0, 5, 5}, clBlack);
    const int32_t updates = v->Updates;
    // Both calls repeat the current state, antialiasing on and objects not hidden, so the counter
    // must stay as it was.
    v->SetObjAntialias(true);
    v->SetAllObjectsHidden(false);
    EXPECT_EQ(v->Updates, updates);
    EXPECT_TRUE(v->ObjIsVisible(h));
    v->SetAllObjectsHidden(true);
    v->SetObjAntialias(false);
    // Two real changes, one repaint each.
    EXPECT_EQ(v->Updates, updates + 2);
    EXPECT_FALSE(v->ObjIsVisible(h));
    // Shown again first, or the checks below would find the objects invisible because of this
    // switch and not for their own reasons.
    v->SetAllObjectsHidden(false);
    const int32_t outside = v->AddNewObject(cvkBOX, TRect{500, 500, 505, 505}, clBlack);
    EXPECT_FALSE(v->ObjIsVisible(outside)) << "away from the picture's part of the window";
    EXPECT_FALSE(v->ObjIsVisible(kNoObject));
    // The style set is replaced, not added to, so leaving out cvvsVisible hides a box that is
    // otherwise inside the picture and not hidden.
    v->SetObjStyle(h, TCVVStyle{cvvsSelectable});
    EXPECT_FALSE(v->ObjIsVisible(h)) << "without cvvsVisible";
    // A grip picture sets the grip half-size to half its larger side.
    TPicture grip;
    grip.GetBitmap()->SetPixelFormat(pf24bit);
    grip.GetBitmap()->SetSize(9, 14);
    v->SetObjGripImage(&grip);
    // The larger side of 9 by 14 is 14, and half of it is 7, in place of the default 5.
    EXPECT_EQ(v->GetGripSize(), 7);
}

} // namespace

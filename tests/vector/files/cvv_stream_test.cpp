// The CVV stream: every kind and field through a save and a load, renumbered handles, the shared bitmap table and
// the template's picture, streams of older versions with their defaults, and damaged streams that leave the
// objects as they were.
#include "vector/files/vector_files.h"

#include "io/component/corvane_io.h"
#include "io/formats/format_detection.h"
#include "processing/analysis/comparison.h"
#include "vector/files/vector_files_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace qm::test {
namespace {

using qm::RecordWriter;

class CVVStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVVRemoveExtendedObjects();
        CVVRegisterExtendedObject(CVVClassOf<TPinObject>(), kPinClass);
    }
    void TearDown() override { CVVRemoveExtendedObjects(); }
};

int32_t ReadI32At(const std::vector<uint8_t>& Bytes, size_t At)
{
    int32_t v = 0;
    std::memcpy(&v, Bytes.data() + At, 4);
    return v;
}

TEST_F(CVVStream, EveryKindAndFieldComesBackAtTheCurrentVersion)
{
    auto source = MakeVect();
    source->SetScale(2.5);
    AddEveryKind(*source);
    const std::vector<uint8_t> saved = SavedCVV(*source);
    ASSERT_GT(saved.size(), 24u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "CVVQ");
    EXPECT_EQ(ReadI32At(saved, 4), static_cast<int32_t>(saved.size())) << "total length";
    // The template's own picture first, written without it; then the picture of the bitmap object and the memo.
    EXPECT_EQ(ReadI32At(saved, 16), 2);
    EXPECT_EQ(ReadI32At(saved, 20), 0);
    EXPECT_EQ(ReadI32At(saved, 24), 2);

    auto loaded = MakeVect();
    ASSERT_TRUE(LoadCVV(*loaded, saved));
    ASSERT_EQ(loaded->ObjectsCount(), 12);
    EXPECT_EQ(ZOrder(*loaded), ZOrder(*source));
    EXPECT_DOUBLE_EQ(loaded->GetScale(), 2.5);
    // Every field the writer stores is written again from what was read: any field dropped or misread differs.
    EXPECT_EQ(SavedCVV(*loaded), saved);

    // Spot checks of what the bytes alone would not show.
    EXPECT_EQ(loaded->GetObj(4)->BitmapIndex, loaded->GetObj(6)->BitmapIndex) << "one shared entry";
    EXPECT_EQ(loaded->GetBitmapRefCount(loaded->GetObj(4)->BitmapIndex), 2);
    TCVBitmap* picture = loaded->GetObjBitmap(4);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 4);
    EXPECT_TRUE(_BitmapCompareXEx(*picture, *SolidBitmap(4, 3, TRGB{10, 20, 30})));
    ASSERT_EQ(loaded->GetObjUserDataLength(0), 9);
    EXPECT_EQ(std::memcmp(loaded->GetObjUserData(0), "user\0data", 9), 0);
    EXPECT_EQ(loaded->GetObjSoftShadow(0)->Intensity, 55);
    EXPECT_EQ(loaded->GetObjSoftShadow(0)->ShadowColor.r, 3);
    EXPECT_EQ(loaded->GetObj(5)->CurvePoints.size(), 2u);
    EXPECT_EQ(loaded->GetObj(6)->MemoCharInfo.size(), 2u);
    EXPECT_EQ(loaded->GetObj(6)->MemoCharIndex[0], 1);
    EXPECT_EQ(loaded->GetObj(8)->PolylinePoints.size(), 3u);
    auto* pin = dynamic_cast<TPinObject*>(loaded->GetObjExtendedObject(11));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->Pins, 9);
    EXPECT_EQ(pin->VectView, loaded.get());
}

TEST_F(CVVStream, HandlesAreRenumberedInDrawingOrderAndTheLoadReplacesWhatWasThere)
{
    auto source = MakeVect();
    for (int32_t i = 0; i < 4; ++i)
        source->SetObjName(source->AddNewObject(cvkBOX, TRect{i, i, i + 5, i + 5}, clBlack), std::to_string(i));
    source->RemoveObject(1);
    source->SetObjFrontOf(0, -1);
    // An object of kind none is not written: a reader would take it for a group.
    source->SetObjKind(source->AddNewObject(), cvkNONE);
    auto loaded = MakeVect();
    loaded->AddNewObject(cvkLINE, TRect{0, 0, 9, 9}, clBlack);
    int32_t changes = 0;
    loaded->OnVectorialChanged = [&](TObject*) { ++changes; };
    ASSERT_TRUE(LoadCVV(*loaded, SavedCVV(*source)));
    EXPECT_EQ(ZOrder(*loaded), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(loaded->GetRecordCount(), 3);
    EXPECT_EQ(loaded->GetObjName(0), "2");
    EXPECT_EQ(loaded->GetObjName(1), "3");
    EXPECT_EQ(loaded->GetObjName(2), "0");
    EXPECT_GE(changes, 1);
}

TEST_F(CVVStream, TheTemplatePictureIsNotWrittenAndStaysWithTheTemplate)
{
    auto v = MakeVect();
    const auto red = SolidBitmap(2, 2, TRGB{0, 0, 255});
    v->SetObjBitmap(kTemplateObject, red.get());
    std::vector<uint8_t> saved = SavedCVV(*v);
    EXPECT_EQ(ReadI32At(saved, 16), 1);
    EXPECT_EQ(ReadI32At(saved, 20), 0) << "the template's own reference is not counted, so no picture follows";
    const int32_t h = v->AddNewObject(cvkBITMAP, TRect{0, 0, 5, 5}, clBlack);
    v->SetObjBitmap(h, red.get());
    EXPECT_EQ(v->GetBitmapRefCount(v->GetObj(h)->BitmapIndex), 2) << "the object shares the template's entry";
    saved = SavedCVV(*v);
    EXPECT_EQ(ReadI32At(saved, 20), 1);

    auto other = MakeVect();
    const auto blue = SolidBitmap(3, 3, TRGB{255, 0, 0});
    other->SetObjBitmap(kTemplateObject, blue.get());
    ASSERT_TRUE(LoadCVV(*other, saved));
    ASSERT_NE(other->GetObjBitmap(kTemplateObject), nullptr);
    EXPECT_TRUE(_BitmapCompareXEx(*other->GetObjBitmap(kTemplateObject), *blue)) << "the template keeps its own";
    EXPECT_TRUE(_BitmapCompareXEx(*other->GetObjBitmap(0), *red));
    ASSERT_TRUE(LoadCVV(*v, saved));
    EXPECT_EQ(v->GetObj(0)->BitmapIndex, v->GetObj(kTemplateObject)->BitmapIndex)
        << "an equal loaded picture is shared with the template again";
}

TEST_F(CVVStream, AnEmptyPictureIsStoredAsUnusedAndTheStreamStaysReadable)
{
    auto v = MakeVect();
    const int32_t h = v->AddNewObject(cvkBITMAP, TRect{0, 0, 5, 5}, clBlack);
    TCVBitmap empty;
    v->SetObjBitmap(h, &empty);
    ASSERT_NE(v->GetObjBitmap(h), nullptr) << "the object holds a table entry";
    v->AddNewObject(cvkBOX, TRect{1, 2, 3, 4}, clBlack);
    const std::vector<uint8_t> saved = SavedCVV(*v);
    auto loaded = MakeVect();
    ASSERT_TRUE(LoadCVV(*loaded, saved)) << "no picture is promised that is not written";
    EXPECT_EQ(ZOrder(*loaded), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(loaded->GetObjKind(1), cvkBOX);
    EXPECT_EQ(loaded->GetObjRect(1), (TRect{1, 2, 3, 4}));
}

TEST_F(CVVStream, AStoredScaleThatCannotMeasureLeavesTheViewsOwn)
{
    auto source = MakeVect();
    source->AddNewObject(cvkBOX, TRect{0, 0, 5, 5}, clBlack);
    std::vector<uint8_t> saved = SavedCVV(*source);
    auto v = MakeVect();
    v->SetScale(2.5);
    for (double scale : {std::nan(""), HUGE_VAL, -HUGE_VAL, 0.0, -3.0}) {
        std::memcpy(saved.data() + 8, &scale, 8);
        ASSERT_TRUE(LoadCVV(*v, saved)) << scale;
        EXPECT_EQ(v->ObjectsCount(), 1) << scale;
        EXPECT_EQ(v->GetScale(), 2.5) << scale;
    }
    const double kept = 0.75;
    std::memcpy(saved.data() + 8, &kept, 8);
    ASSERT_TRUE(LoadCVV(*v, saved));
    EXPECT_EQ(v->GetScale(), 0.75) << "a usable scale is taken";
}

// Older versions --------------------------------------------------------------------------------------------------

TEST_F(CVVStream, OldRecordsTakeTheDefaultsOfTheFieldsTheyLack)
{
    auto v = MakeVect();
    v->SetObjTextAlign(kTemplateObject, cvjRight);
    v->SetObjRulerUnit(kTemplateObject, cvuINCHES);
    TOldRecord box('3');
    box.Common(cvkBOX, TRect{1, 2, 3, 4});
    TOldRecord text('3');
    text.Common(cvkTEXT, TRect{0, 0, 9, 9});
    text.W.WriteString("t3");
    text.W.WriteU8(0); // no font
    TOldRecord ruler('3');
    ruler.Common(cvkRULER, TRect{0, 0, 9, 9});
    // Version '1' stores the scale as an integer.
    ASSERT_TRUE(LoadCVV(*v, OldStream('1', {}, {}, 3.0)));
    EXPECT_DOUBLE_EQ(v->GetScale(), 3.0);
    ASSERT_TRUE(LoadCVV(*v, OldStream('3', {}, {box.W.Bytes(), text.W.Bytes(), ruler.W.Bytes()})));
    ASSERT_EQ(v->ObjectsCount(), 3);
    const TCVVObject& b = *v->GetObj(0);
    EXPECT_EQ(b.PenWidth, 2);
    EXPECT_EQ(b.Name, "old");
    EXPECT_FALSE(b.AspectRatio);
    EXPECT_FALSE(b.SoftShadow->Enabled);
    EXPECT_DOUBLE_EQ(b.SoftShadow->Radius, 3.0);
    EXPECT_EQ(b.SoftShadow->OffsetX, 2);
    EXPECT_EQ(b.SoftShadow->Intensity, 100);
    EXPECT_EQ(b.Transparency, 255);
    EXPECT_FALSE(b.BoxHighLight);
    EXPECT_EQ(b.FontQuality, cvfqAntialiased);
    EXPECT_TRUE(b.TextEditable);
    EXPECT_EQ(b.UserDataLength, 0);
    const TCVVObject& t = *v->GetObj(1);
    EXPECT_EQ(t.Text, "t3");
    EXPECT_EQ(t.TextAlign, cvjRight) << "no TextAlign byte before '4': the template's";
    EXPECT_TRUE(t.CurvePoints.empty());
    EXPECT_EQ(t.CurveCharRot, -10);
    const TCVVObject& r = *v->GetObj(2);
    EXPECT_EQ(r.RulerUnit, cvuINCHES) << "no unit before '5'";
    EXPECT_EQ(r.LogFont, nullptr) << "a ruler older than '5' has no font";
}

TEST_F(CVVStream, RulersAndAnglesWithoutAStoredFontGetArial)
{
    struct Case
    {
        char Version;
        TCVVObjectKind Kind;
        int32_t Height;
    };
    for (const Case c : {Case{'5', cvkRULER, 12}, Case{'@', cvkRULER, 12}, Case{'J', cvkANGLE, 10}}) {
        TOldRecord rec(c.Version);
        rec.Common(c.Kind, TRect{0, 0, 9, 9}).TextEditable();
        if (c.Kind == cvkRULER) {
            rec.W.WriteU8(cvuMILLIMETERS);
            rec.W.WriteU8(cvrtRULER);
        } else {
            for (int32_t p : {1, 2, 3, 4, 5, 6})
                rec.W.WriteI32(p);
        }
        auto v = MakeVect();
        ASSERT_TRUE(LoadCVV(*v, OldStream(c.Version, {}, {rec.W.Bytes()}))) << c.Version;
        const TCVVObject& o = *v->GetObj(0);
        ASSERT_NE(o.LogFont, nullptr) << c.Version;
        EXPECT_EQ(o.LogFont->lfHeight, c.Height) << c.Version;
        EXPECT_STREQ(o.LogFont->lfFaceName, "Arial") << c.Version;
        if (c.Kind == cvkANGLE)
            EXPECT_EQ(o.AnglePoints[2], (TPoint{5, 6}));
        else
            EXPECT_EQ(o.RulerUnit, cvuMILLIMETERS);
    }
}

std::vector<uint8_t> PictureBytes(TCVBitmap& Picture, bool AsBMP)
{
    TMemoryStream m;
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&Picture);
    AsBMP ? io->SaveToStreamBMP(&m) : io->SaveToStreamPNG(&m);
    return StreamBytes(m);
}

std::vector<uint8_t> Entry(const std::vector<uint8_t>& Picture, const std::vector<uint8_t>& After = {})
{
    RecordWriter w;
    w.WriteI32(1);
    w.WriteBytes(Picture.data(), Picture.size());
    w.WriteBytes(After.data(), After.size());
    return w.Take();
}

std::vector<uint8_t> BitmapRecord(char Version)
{
    TOldRecord rec(Version);
    rec.Common(cvkBITMAP, TRect{0, 0, 3, 2});
    rec.W.WriteI32(0); // BitmapIndex
    if (rec.Has('B'))
        rec.W.WriteU8(0);
    if (rec.Has('F'))
        rec.W.WriteString("");
    rec.TextEditable();
    return rec.W.Take();
}

TEST_F(CVVStream, OldPicturesAreBMPsAndVersionsSevenToLessThanCarryAnAlphaBlock)
{
    auto picture = SolidBitmap(3, 2, TRGB{40, 50, 60});
    auto v = MakeVect();
    ASSERT_TRUE(LoadCVV(*v, OldStream('2', {Entry(PictureBytes(*picture, true))}, {BitmapRecord('2')})));
    ASSERT_NE(v->GetObjBitmap(0), nullptr);
    EXPECT_TRUE(_BitmapCompareXEx(*v->GetObjBitmap(0), *picture));

    // Rows of alpha, the last row first: the bottom row 7 7 7, the top row 1 2 3.
    const std::vector<uint8_t> rows{7, 7, 7, 1, 2, 3};
    TZBlock packed;
    int32_t size = 0;
    ZCompress(rows.data(), 6, packed, size, zcDefault);
    RecordWriter alpha;
    alpha.WriteI32(size);
    alpha.WriteBytes(packed.get(), static_cast<size_t>(size));
    ASSERT_TRUE(
        LoadCVV(*v, OldStream('8', {Entry(PictureBytes(*picture, false), alpha.Bytes())}, {BitmapRecord('8')})));
    TCVBitmap* loaded = v->GetObjBitmap(0);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->GetHasAlphaChannel());
    EXPECT_EQ(loaded->GetAlpha(0, 0), 1);
    EXPECT_EQ(loaded->GetAlpha(2, 0), 3);
    EXPECT_EQ(loaded->GetAlpha(1, 1), 7);
    // The same stream claiming version '=' has no alpha block: its bytes are taken for the compressed records.
    EXPECT_FALSE(
        LoadCVV(*v, OldStream('=', {Entry(PictureBytes(*picture, false), alpha.Bytes())}, {BitmapRecord('=')})));
}

TEST_F(CVVStream, MemoCharacterIndexesBeforeVersionCHaveNoFlag)
{
    TOldRecord rec('B');
    rec.Common(cvkMEMO, TRect{0, 0, 20, 20});
    rec.W.WriteString("xy");
    rec.W.WriteU8(0); // no font
    rec.W.WriteI32(1);
    rec.W.WriteI32(0); // one index per character, no flag
    rec.W.WriteI32(2);
    for (TColor c : {0x0000FF, 0x00FF00})
        CharFormat(-10, c).Write(rec.W);
    rec.W.WriteU8(1);
    rec.W.WriteU8(0);
    rec.W.WriteI32(0);
    rec.W.WriteI32(0);
    rec.W.WriteU8(psSolid);
    rec.W.WriteU8(cvjLeft);
    rec.W.WriteI32(0);
    auto v = MakeVect();
    ASSERT_TRUE(LoadCVV(*v, OldStream('B', {}, {rec.W.Bytes()})));
    const TCVVObject& memo = *v->GetObj(0);
    EXPECT_EQ(memo.Text, "xy");
    ASSERT_GE(memo.MemoCharIndex.size(), 2u);
    EXPECT_EQ(memo.MemoCharIndex[0], 1);
    EXPECT_EQ(memo.MemoCharInfo.size(), 2u);
    EXPECT_FALSE(memo.MemoHasBitmap);
    EXPECT_EQ(memo.MemoCharsBrushStyle, bsSolid);
}

// Groups ----------------------------------------------------------------------------------------------------------

// A group record of Depth levels around one box.
std::vector<uint8_t> NestedGroups(int32_t Depth)
{
    RecordWriter all;
    for (int32_t i = 0; i < Depth; ++i) {
        TOldRecord group('Q');
        group.Common(cvkNONE, TRect{});
        group.W.WriteI32(1);
        group.TextEditable();
        all.WriteBytes(group.W.Bytes().data(), group.W.Size());
    }
    TOldRecord box('Q');
    box.Common(cvkBOX, TRect{1, 1, 4, 4}).TextEditable();
    all.WriteBytes(box.W.Bytes().data(), box.W.Size());
    return all.Take();
}

TEST_F(CVVStream, GroupsAddTheirChildrenAndTooDeepANestingFailsTheLoad)
{
    auto v = MakeVect();
    ASSERT_TRUE(LoadCVV(*v, OldStream('Q', {}, {NestedGroups(3)})));
    ASSERT_EQ(v->ObjectsCount(), 1);
    EXPECT_EQ(v->GetObjKind(0), cvkBOX);
    EXPECT_FALSE(LoadCVV(*v, OldStream('Q', {}, {NestedGroups(qm::kMaxGroupDepth + 1)})));
    EXPECT_EQ(v->ObjectsCount(), 1);
}

// Damaged streams -------------------------------------------------------------------------------------------------

TEST_F(CVVStream, WrongHeadersAreRefusedAndSignaturesRestoreThePosition)
{
    auto v = MakeVect();
    v->AddNewObject(cvkBOX, TRect{0, 0, 5, 5}, clBlack);
    std::vector<uint8_t> good = SavedCVV(*v);
    for (const char* head : {"CVW", "CVV0", "CVVR", "cvvQ"}) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data(), head, std::strlen(head));
        TCVMemStream s(bad.data(), static_cast<int32_t>(bad.size()));
        EXPECT_FALSE(CVTryCVV(&s)) << head;
        EXPECT_EQ(s.GetPosition(), 0) << head;
        EXPECT_FALSE(LoadCVV(*v, bad)) << head;
        EXPECT_EQ(v->ObjectsCount(), 1) << head;
    }
    TCVMemStream s(good.data(), static_cast<int32_t>(good.size()));
    EXPECT_TRUE(CVTryCVV(&s));
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(FindStreamFormat(&s), ioCVV);
}

TEST_F(CVVStream, CutStreamsLeaveTheObjectsAsTheyWere)
{
    auto source = MakeVect();
    AddEveryKind(*source);
    const std::vector<uint8_t> saved = SavedCVV(*source);
    auto v = MakeVect();
    v->AddNewObject(cvkLINE, TRect{0, 0, 5, 5}, clBlack);
    v->AddSelObjectNS(0);
    const std::vector<uint8_t> before = SavedCVV(*v);
    for (size_t cut = 0; cut < saved.size(); cut += (cut < 64 || saved.size() - cut < 600) ? 1 : 37) {
        const std::vector<uint8_t> part(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut));
        ASSERT_FALSE(LoadCVV(*v, part)) << cut;
    }
    EXPECT_EQ(SavedCVV(*v), before);
    EXPECT_EQ(Selection(*v), std::vector<int32_t>{0});
}

// A record of Kind whose count field (the first int32 after the common fields and the given prefix) is huge.
std::vector<uint8_t> HugeCount(TCVVObjectKind Kind, const std::vector<uint8_t>& Prefix)
{
    TOldRecord rec('Q');
    rec.Common(Kind, TRect{0, 0, 9, 9});
    rec.W.WriteBytes(Prefix.data(), Prefix.size());
    rec.W.WriteI32(0x7FFFFFF0);
    rec.W.WriteBytes("\1\2\3\4\5\6\7\10", 8);
    return rec.W.Take();
}

TEST_F(CVVStream, CountsBeyondTheDataFailWithoutAllocatingThem)
{
    auto v = MakeVect();
    v->AddNewObject(cvkBOX, TRect{0, 0, 5, 5}, clBlack);
    RecordWriter text; // TextAlign, TextAutoSize, Text, no font: then the curve count
    text.WriteU8(0);
    text.WriteU8(0);
    text.WriteString("t");
    text.WriteU8(0);
    RecordWriter memo; // Text, no font, character index flag 0: then the format count
    memo.WriteString("m");
    memo.WriteU8(0);
    memo.WriteU8(0);
    RecordWriter polyline; // TextEditable: then the point count
    polyline.WriteU8(1);
    TOldRecord userData('Q');
    userData.Common(cvkBOX, TRect{}, 0x7FFFFFF0);
    // Version '1' records start with the box, the kind and the name.
    RecordWriter longName;
    for (int32_t i = 0; i < 4; ++i)
        longName.WriteI32(0);
    longName.WriteU8(cvkBOX);
    longName.WriteI32(0x7FFFFFF0);
    const std::vector<std::vector<uint8_t>> records{HugeCount(cvkTEXT, text.Bytes()), HugeCount(cvkMEMO, memo.Bytes()),
                                                    HugeCount(cvkPOLYLINE, polyline.Bytes()), userData.W.Bytes()};
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_FALSE(LoadCVV(*v, OldStream('Q', {}, {records[i]}))) << i;
    EXPECT_FALSE(LoadCVV(*v, OldStream('1', {}, {longName.Bytes()})));
    // The bitmap table's entry count in the uncompressed part.
    std::vector<uint8_t> entries = OldStream('Q', {}, {});
    const int32_t huge = 0x10000000;
    std::memcpy(entries.data() + 16, &huge, 4);
    EXPECT_FALSE(LoadCVV(*v, entries));
    // An unknown kind, an out-of-range enumeration value and an unregistered user class.
    TOldRecord kind('Q');
    kind.Common(static_cast<TCVVObjectKind>(13), TRect{});
    TOldRecord style('Q');
    style.Common(cvkLINE, TRect{});
    style.W.WriteU8(9); // BeginShape
    style.W.WriteBytes("\0\0\0\0\0\0\0\0\0\1", 10);
    TOldRecord unknown('Q');
    unknown.Common(cvkEXTENDED, TRect{});
    unknown.W.WriteBytes("\0\0", 2);
    unknown.W.WriteString("");
    unknown.W.WriteU8(0);
    unknown.W.WriteI32(0);
    unknown.TextEditable();
    unknown.W.WriteU8(1);
    unknown.W.WriteString("NotRegistered");
    for (const auto* rec : {&kind, &style, &unknown})
        EXPECT_FALSE(LoadCVV(*v, OldStream('Q', {}, {rec->W.Bytes()})));
    ASSERT_EQ(v->ObjectsCount(), 1);
    EXPECT_EQ(v->GetObjKind(0), cvkBOX);
}

} // namespace
} // namespace qm::test

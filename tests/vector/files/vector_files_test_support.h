// Helpers of the object-file tests: streams as bytes, a view holding one object of every kind with every field
// set away from its default, and a writer of older-version streams built from the stored layout's field table.
#pragma once

#include "codecs/compression/zlib_streams.h"
#include "core/base/streams.h"
#include "platform/base/records.h"
#include "support/stream_bytes.h"
#include "vector/files/vector_files.h"
#include "vector/objects/extended_object.h"
#include "vector/vector_test_support.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qm::test {

inline std::vector<uint8_t> SavedCVV(TCorvaneVect& View)
{
    TMemoryStream m;
    View.SaveToStreamCVV(&m);
    return StreamBytes(m);
}

inline bool LoadCVV(TCorvaneVect& View, const std::vector<uint8_t>& Bytes)
{
    TCVMemStream s(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    return View.LoadFromStreamCVV(&s);
}

// A user class that stores one number of its own.
class TPinObject : public TCVExtendedObject
{
public:
    void SaveToStream(TStream* Stream) override { Stream->WriteBuffer(&Pins, 4); }
    bool LoadFromStream(TStream* Stream) override { return Stream->Read(&Pins, 4) == 4 && Pins >= 0; }
    std::unique_ptr<TCVExtendedObject> Clone() override
    {
        std::unique_ptr<TCVExtendedObject> clone = TCVExtendedObject::Clone();
        static_cast<TPinObject&>(*clone).Pins = Pins;
        return clone;
    }
    int32_t Pins = 0;
};
inline constexpr const char* kPinClass = "Pin";

inline void SetUserData(TCorvaneVect& V, int32_t H, const std::string& Bytes)
{
    void* block = std::malloc(Bytes.size());
    std::memcpy(block, Bytes.data(), Bytes.size());
    V.SetObjUserData(H, block);
    V.SetObjUserDataLength(H, static_cast<int32_t>(Bytes.size()));
}

inline TCVCharInfo CharFormat(int32_t Height, TColor Colour)
{
    TCVCharInfo info;
    info.SetFontName("DejaVu Sans");
    info.FontHeight = Height;
    info.FontColor = Colour;
    info.RefCount = 1;
    return info;
}

// One object of each kind, in kind order (line first, the user class last), every field away from the template's
// value. The bitmap object and the memo show the same picture, so the table holds one entry counted twice.
// Needs kPinClass registered as TPinObject.
inline void AddEveryKind(TCorvaneVect& V)
{
    TFont font;
    font.SetName("DejaVu Serif");
    font.SetSize(17);
    font.SetStyle(TFontStyles{fsItalic});
    const auto picture = SolidBitmap(4, 3, TRGB{10, 20, 30});
    const auto add = [&](TCVVObjectKind Kind, int32_t I) {
        const int32_t h = V.AddNewObject(Kind, TRect{I, 2 * I, 30 + I, 40 + I}, 0x102030 + I);
        V.SetObjName(h, "object " + std::to_string(I));
        V.SetObjID(h, 100 + I);
        V.SetObjTransparency(h, 200 - I);
        V.SetObjPenStyle(h, psDash);
        V.SetObjPenWidth(h, 3 + I);
        V.SetObjBrushColor(h, 0x405060);
        V.SetObjBrushStyle(h, bsCross);
        V.SetObjTextEditable(h, false);
        return h;
    };
    int32_t h = add(cvkLINE, 1);
    V.SetObjAspectRatio(h, true);
    V.SetObjBoxHighLight(h, true);
    V.SetObjFontQuality(h, cvfqDraft);
    V.SetObjStyle(h, TCVVStyle{cvvsSelectable, cvvsVisible});
    V.SetObjBeginShape(h, cvsINARROW);
    V.SetObjEndShape(h, cvsOUTARROW);
    V.SetObjShapeWidth(h, 7);
    V.SetObjShapeHeight(h, 9);
    *V.GetObjSoftShadow(h) = TCVVSoftShadow{true, 4.5, -3, 6, 55, TRGB{1, 2, 3}};
    SetUserData(V, h, std::string("user\0data", 9));
    add(cvkBOX, 2);
    add(cvkELLIPSE, 3);
    h = add(cvkARC, 4);
    V.SetObjArcStartingAngle(h, 0.5);
    V.SetObjArcEndingAngle(h, 2.25);
    h = add(cvkBITMAP, 5);
    V.SetObjBitmap(h, picture.get());
    V.SetObjBitmapBorder(h, true);
    V.GetObj(h)->Text = "caption";
    h = add(cvkTEXT, 6);
    V.SetObjText(h, "hello");
    V.SetObjFont(h, font);
    V.SetObjTextAlign(h, cvjCenter);
    V.SetObjTextAutoSize(h, true);
    V.GetObj(h)->CurvePoints = {TDPoint{0.125, 0.25}, TDPoint{0.75, 0.5}};
    V.GetObj(h)->CurveCharRot = 7;
    h = add(cvkMEMO, 7);
    V.SetObjText(h, "ab");
    V.SetObjFont(h, font);
    V.GetObj(h)->MemoCharInfo = {CharFormat(-12, 0x0000FF), CharFormat(-20, 0x00FF00)};
    V.GetObj(h)->MemoCharIndex = {1, 0, 0};
    V.SetObjFontLocked(h, false);
    V.SetObjMemoLineSpace(h, 4);
    V.SetObjMemoBorderColor(h, 0x112233);
    V.SetObjMemoBorderStyle(h, psDot);
    V.SetObjTextAlign(h, cvjRight);
    V.SetObjMemoFixedHeight(h, 77);
    V.SetObjMemoHasBitmap(h, true);
    V.SetObjBitmap(h, picture.get());
    V.SetObjMemoMarginLeft(h, 1.5);
    V.SetObjMemoMarginTop(h, 2.5);
    V.SetObjMemoMarginRight(h, 3.5);
    V.SetObjMemoMarginBottom(h, 4.5);
    V.SetObjMemoCharsBrushStyle(h, bsClear);
    h = add(cvkRULER, 8);
    V.SetObjRulerUnit(h, cvuMILLIMETERS);
    V.SetObjRulerType(h, cvrtQUOTEEND);
    V.SetObjFont(h, font);
    h = add(cvkPOLYLINE, 9);
    V.SetObjPolylinePoints(h, {TPoint{0, 0}, TPoint{10, 5}, TPoint{3, 9}});
    V.SetObjPolylineClosed(h, true);
    h = add(cvkANGLE, 10);
    V.GetObj(h)->AnglePoints = {TPoint{5, 6}, TPoint{7, 8}, TPoint{9, 1}};
    V.SetObjFont(h, font);
    h = add(cvkLINELABEL, 11);
    V.SetObjText(h, "label");
    V.SetObjLabelBrushColor(h, 0x778899);
    V.SetObjLabelBrushStyle(h, bsBDiagonal);
    V.SetObjLabelPos(h, cvlBegin);
    V.SetObjLabelBorder(h, cvlEllipse);
    V.SetObjBeginShape(h, cvsOUTARROW);
    V.SetExtendedObjectToPut(kPinClass);
    V.SetObjKind(kTemplateObject, cvkEXTENDED);
    h = V.AddNewObject();
    V.SetObjKind(kTemplateObject, cvkBOX);
    static_cast<TPinObject*>(V.GetObjExtendedObject(h))->Pins = 9;
    V.SetObjText(h, "user class");
}

// Older-version streams written field by field from the stored layout's table.
class TOldRecord
{
public:
    explicit TOldRecord(char Version) : FV(Version) {}
    bool Has(char From) const { return static_cast<unsigned char>(FV) >= static_cast<unsigned char>(From); }

    // Fields 1 to 21; the values are fixed but for the box, the kind and the user data's length (its bytes not
    // written).
    TOldRecord& Common(TCVVObjectKind Kind, const TRect& Box, int32_t UserDataLength = 0)
    {
        if (Has('<'))
            W.WriteI32(0);
        for (int32_t v : {Box.Left, Box.Top, Box.Right, Box.Bottom})
            W.WriteI32(v);
        W.WriteU8(Kind);
        if (Has('M'))
            W.WriteU8(0);
        if (Has('=')) {
            W.WriteU8(0);
            W.WriteDouble(3.0);
            W.WriteI32(2);
            W.WriteI32(2);
        }
        if (Has('O')) {
            W.WriteI32(100);
            W.WriteBytes("\0\0\0", 3);
        }
        W.WriteString("old");
        W.WriteI32(5);        // ID
        W.WriteI32(0x0000FF); // PenColor
        W.WriteU8(psSolid);   // PenStyle
        W.WriteI32(2);        // PenWidth
        W.WriteI32(0x00FF00); // BrushColor
        W.WriteU8(bsSolid);   // BrushStyle
        W.WriteU8(0x0F);      // Style: all four
        if (Has('='))
            W.WriteI32(255);
        if (Has('@'))
            W.WriteU8(0);
        if (Has('Q'))
            W.WriteU8(0);
        if (Has('I'))
            W.WriteI32(UserDataLength);
        return *this;
    }
    TOldRecord& TextEditable()
    {
        if (Has('J'))
            W.WriteU8(1);
        return *this;
    }
    RecordWriter W;

private:
    char FV;
};

// Header, the bitmap entries as given (each its count and picture bytes), then the records deflated.
inline std::vector<uint8_t> OldStream(char Version, const std::vector<std::vector<uint8_t>>& Entries,
                                      const std::vector<std::vector<uint8_t>>& Records, double Scale = 1.0)
{
    RecordWriter w;
    w.WriteBytes("CVV", 3);
    w.WriteU8(static_cast<uint8_t>(Version));
    w.WriteI32(0);
    if (Version == '1')
        w.WriteI32(static_cast<int32_t>(Scale));
    else
        w.WriteDouble(Scale);
    w.WriteI32(static_cast<int32_t>(Entries.size()));
    for (const auto& e : Entries)
        w.WriteBytes(e.data(), e.size());
    RecordWriter body;
    body.WriteI32(static_cast<int32_t>(Records.size()));
    for (const auto& r : Records)
        body.WriteBytes(r.data(), r.size());
    TZBlock packed;
    int32_t packedSize = 0;
    ZCompress(body.Bytes().data(), static_cast<int32_t>(body.Size()), packed, packedSize, zcDefault);
    w.WriteBytes(packed.get(), static_cast<size_t>(packedSize));
    return w.Take();
}

} // namespace qm::test

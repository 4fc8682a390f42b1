// The object properties that are more than their field: kind, box, style, name, text and font.
#include "vector/view/corvane_vect.h"

#include "core/base/numeric.h"
#include "platform/gfx/logical_font.h"
#include "render/interface_utils.h"

#include <algorithm>
#include <cmath>

namespace {

// Degrees as tenths of a degree, truncated (escapements and character rotations).
int32_t Tenths(double Value)
{
    // 45.27 degrees become 452, which the getters' division by 10 returns as 45.2: anything finer
    // than a tenth is lost.
    return qm::TruncToInt32(Value * 10.0);
}

} // namespace

void TCorvaneVect::RepaintUnlessTemplate(int32_t HObj)
{
    // The template is not in the drawing order, so changing it alters nothing on screen.
    if (HObj != kTemplateObject)
        Update();
}

LOGFONTA* TCorvaneVect::ObjLogFont(int32_t HObj)
{
    // The record keeps ownership of the font. Null means either no such object or an object
    // without a font, so the font setters below do nothing in both cases and the getters return
    // their defaults.
    TCVVObject* o = GetObj(HObj);
    return o != nullptr ? o->LogFont.get() : nullptr;
}

void TCorvaneVect::SetObjKind(int32_t H, TCVVObjectKind Value)
{
    // OwningObj accepts the template and live objects only. A removed object's blank record may
    // still be in the store, and it must not be given a font or text again.
    TCVVObject* o = OwningObj(H);
    if (o == nullptr)
        return;
    o->Kind = Value;
    const bool textKind = qm::HasTextAndCurve(Value);
    // The object gets its own copy of the template's font, so later changes to the template do not
    // reach it. A font it already has is kept through a change of kind.
    if ((textKind || Value == cvkRULER || Value == cvkANGLE || Value == cvkMEMO) && o->LogFont == nullptr &&
        FTemplate.LogFont != nullptr)
        o->LogFont = std::make_unique<LOGFONTA>(*FTemplate.LogFont);
    if (textKind && !o->Text)
        o->Text = std::string();
    RepaintUnlessTemplate(H);
}

TRect TCorvaneVect::GetObjRect(int32_t H)
{
    const TCVVObject* o = GetObj(H);
    return o != nullptr ? TRect{o->x1, o->y1, o->x2, o->y2} : TRect{};
}

void TCorvaneVect::SetObjRect(int32_t H, const TRect& Value)
{
    if (TCVVObject* o = GetObj(H)) {
        o->x1 = Value.Left;
        o->y1 = Value.Top;
        o->x2 = Value.Right;
        o->y2 = Value.Bottom;
        RepaintUnlessTemplate(H);
    }
}

void TCorvaneVect::SetObjLeft(int32_t H, int32_t Value)
{
    if (TCVVObject* o = GetObj(H)) {
        // The right side moves first because it needs the old x1. With corners 10 and 30 and a new
        // left of 15, x2 becomes 35 and then x1 15; the other way round the shift would come out
        // as 0.
        o->x2 += Value - o->x1;
        o->x1 = Value;
        RepaintUnlessTemplate(H);
    }
}

void TCorvaneVect::SetObjTop(int32_t H, int32_t Value)
{
    if (TCVVObject* o = GetObj(H)) {
        o->y2 += Value - o->y1;
        o->y1 = Value;
        RepaintUnlessTemplate(H);
    }
}

int32_t TCorvaneVect::GetObjWidth(int32_t H)
{
    const TCVVObject* o = GetObj(H);
    // Both corners belong to the object and may come in either order: 10 and 19, or 19 and 10, are
    // both 10 pixels wide.
    return o != nullptr ? std::abs(o->x2 - o->x1) + 1 : 0;
}

int32_t TCorvaneVect::GetObjHeight(int32_t H)
{
    const TCVVObject* o = GetObj(H);
    return o != nullptr ? std::abs(o->y2 - o->y1) + 1 : 0;
}

void TCorvaneVect::SetObjWidth(int32_t H, int32_t Value)
{
    if (TCVVObject* o = GetObj(H)) {
        o->x2 = o->x1 + Value - 1;
        RepaintUnlessTemplate(H);
    }
}

void TCorvaneVect::SetObjHeight(int32_t H, int32_t Value)
{
    if (TCVVObject* o = GetObj(H)) {
        o->y2 = o->y1 + Value - 1;
        RepaintUnlessTemplate(H);
    }
}

void TCorvaneVect::SetObjMemoFixedHeight(int32_t H, int32_t Value)
{
    if (TCVVObject* o = GetObj(H))
        o->MemoFixedHeight = Value;
}

void TCorvaneVect::SetObjStyle(int32_t H, TCVVStyle Value)
{
    TCVVObject* o = GetObj(H);
    if (o == nullptr)
        return;
    // An object that can no longer be selected must leave the selection too. The selection holds
    // plain handles, so H is resolved before the search.
    const bool deselected = !Value.Contains(cvvsSelectable) && TakeFromSelection(ResolveHandle(H));
    o->Style = Value;
    // The record is not touched after the event: its handler may remove the object.
    if (deselected)
        FireSelectObject();
    RepaintUnlessTemplate(H);
}

std::string TCorvaneVect::GetObjName(int32_t H)
{
    const TCVVObject* o = GetObj(H);
    return o != nullptr ? o->Name.value_or(std::string()) : std::string();
}

void TCorvaneVect::SetObjName(int32_t H, const std::string& Value)
{
    if (TCVVObject* o = OwningObj(H)) {
        o->Name = Value;
        RepaintUnlessTemplate(H);
    }
}

std::string TCorvaneVect::GetObjText(int32_t H)
{
    const TCVVObject* o = GetObj(H);
    return o != nullptr ? o->Text.value_or(std::string()) : std::string();
}

void TCorvaneVect::SetObjText(int32_t H, const std::string& Value)
{
    TCVVObject* o = OwningObj(H);
    if (o == nullptr)
        return;
    // The memo's character data describes the old text by position and would not fit the new one,
    // so it is dropped with it.
    o->MemoCharIndex = {};
    o->MemoCharInfo = {};
    std::string text = Value;
    // Line breaks are kept as a lone line feed: "a", carriage return, line feed, "b" is stored as
    // three characters.
    std::erase(text, '\r');
    o->Text = std::move(text);
    RepaintUnlessTemplate(H);
}

void TCorvaneVect::SetObjFont(int32_t H, const TFont& Font)
{
    TCVVObject* o = OwningObj(H);
    if (o == nullptr)
        return;
    o->LogFont = std::make_unique<LOGFONTA>(qm::LogFontOf(Font));
    // A LOGFONTA has no colour, so the font's colour is kept as the object's pen colour.
    o->PenColor = Font.GetColor();
    RepaintUnlessTemplate(H);
}

int32_t TCorvaneVect::GetObjFontHeight(int32_t H)
{
    const LOGFONTA* f = ObjLogFont(H);
    return f != nullptr ? f->lfHeight : 0;
}

void TCorvaneVect::SetObjFontHeight(int32_t H, int32_t Value)
{
    if (LOGFONTA* f = ObjLogFont(H)) {
        f->lfHeight = Value;
        RepaintUnlessTemplate(H);
    }
}

double TCorvaneVect::GetObjFontAngle(int32_t H)
{
    const LOGFONTA* f = ObjLogFont(H);
    return f != nullptr ? f->lfEscapement / 10.0 : 0.0;
}

void TCorvaneVect::SetObjFontAngle(int32_t H, double Value)
{
    if (LOGFONTA* f = ObjLogFont(H)) {
        f->lfEscapement = Tenths(Value);
        RepaintUnlessTemplate(H);
    }
}

std::string TCorvaneVect::GetObjFontName(int32_t H)
{
    const LOGFONTA* f = ObjLogFont(H);
    return f != nullptr ? qm::LogFontFace(*f) : std::string();
}

void TCorvaneVect::SetObjFontName(int32_t H, const std::string& Value)
{
    if (LOGFONTA* f = ObjLogFont(H)) {
        qm::SetLogFontFace(*f, Value);
        RepaintUnlessTemplate(H);
    }
}

TFontStyles TCorvaneVect::GetObjFontStyles(int32_t H)
{
    return CVExtractStylesFromLogFont(ObjLogFont(H));
}

void TCorvaneVect::SetObjFontStyles(int32_t H, TFontStyles Value)
{
    if (LOGFONTA* f = ObjLogFont(H)) {
        qm::SetLogFontStyles(*f, Value);
        RepaintUnlessTemplate(H);
    }
}

double TCorvaneVect::GetObjTextCurveCharRot(int32_t H)
{
    return Field(H, &TCVVObjectFields::CurveCharRot) / 10.0;
}

void TCorvaneVect::SetObjTextCurveCharRot(int32_t H, double Value)
{
    SetField(H, &TCVVObjectFields::CurveCharRot, Tenths(Value));
}

TCVVSoftShadow* TCorvaneVect::GetObjSoftShadow(int32_t H)
{
    TCVVObject* o = GetObj(H);
    // The record still owns the shadow, so the pointer must not be kept past the object's removal.
    // Added objects get a shadow of their own in AddRecordCopy.
    return o != nullptr ? o->SoftShadow.get() : nullptr;
}

TCVExtendedObject* TCorvaneVect::GetObjExtendedObject(int32_t H)
{
    TCVVObject* o = GetObj(H);
    return o != nullptr ? o->ExtendedObject.get() : nullptr;
}

// The user-class base's default behaviour, its font helpers, and the registry of classes by name.
#include "vector/objects/extended_object.h"

#include "render/cv_canvas.h"
#include "vector/objects/vector_object.h"
#include "vector/view/corvane_vect.h"

#include <array>
#include <vector>

namespace {

// Keeps a process-wide list pairing names with class references, and gives user classes their base
// behaviour. Registration appends to the list; creation by name and the name lookup scan it from
// the front, and Clone falls back on it when an instance's own ClassRef cannot make its exact
// class. The event, stream and drawing methods here do nothing until overridden. Repaint and the
// font helpers work through the view and the record the instance points to, and return early
// without them.
struct TCVExtendedObjectInfo
{
    std::string Name;
    TCVExtendedObjectClass Class;
};

// Made by the first registration or the unit's start, freed by CVVRemoveExtendedObjects.
constinit std::vector<TCVExtendedObjectInfo>* gExtendedObjects = nullptr;

std::vector<TCVExtendedObjectInfo>& Registry()
{
    // Only registration comes through here. The lookups test the pointer themselves, so asking for
    // a class never allocates the list.
    if (gExtendedObjects == nullptr)
        gExtendedObjects = new std::vector<TCVExtendedObjectInfo>();
    return *gExtendedObjects;
}

// The class reference of an instance's own class, from the registry; Make is nil when it is not registered.
TCVExtendedObjectClass RegisteredClassOf(const TCVExtendedObject& Instance)
{
    // typeid on the reference gives the most derived type, so an instance of a subclass does not
    // match an entry of its base class.
    if (gExtendedObjects != nullptr)
        for (const TCVExtendedObjectInfo& info : *gExtendedObjects)
            if (info.Class.Type == typeid(Instance))
                return info.Class;
    return {};
}

} // namespace

TCVExtendedObject::~TCVExtendedObject() = default;

void TCVExtendedObject::SaveToStream(TStream* Stream)
{
    (void)Stream;
}

bool TCVExtendedObject::LoadFromStream(TStream* Stream)
{
    (void)Stream;
    // Reading nothing counts as success, which matches a SaveToStream that writes nothing.
    return true;
}

std::unique_ptr<TCVExtendedObject> TCVExtendedObject::Clone()
{
    // ClassRef is used only if it names this exact type. An instance constructed directly has a
    // default ClassRef with no maker, so its class has to be found in the registry.
    TCVExtendedObjectClass cls =
        ClassRef.Make != nullptr && ClassRef.Type == typeid(*this) ? ClassRef : RegisteredClassOf(*this);
    if (cls.Make == nullptr)
        return nullptr;
    std::unique_ptr<TCVExtendedObject> clone = cls.Make();
    clone->ClassRef = cls;
    // Set before Initialize, which may rely on the view. ObjectRecord and ObjectHandle stay at
    // nullptr and -1, as the clone sits in no record yet.
    clone->VectView = VectView;
    clone->Initialize();
    return clone;
}

void TCVExtendedObject::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    (void)Button, (void)Shift, (void)X, (void)Y;
}

void TCVExtendedObject::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    (void)Button, (void)Shift, (void)X, (void)Y;
}

void TCVExtendedObject::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    (void)Shift, (void)X, (void)Y;
}

void TCVExtendedObject::KeyDown(uint16_t& Key, TShiftState Shift)
{
    (void)Key, (void)Shift;
}

void TCVExtendedObject::Draw(TBitmap& Dest, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Flag, double ZoomX,
                             double ZoomY)
{
    (void)Dest, (void)X1, (void)Y1, (void)X2, (void)Y2, (void)Flag, (void)ZoomX, (void)ZoomY;
}

void TCVExtendedObject::Repaint()
{
    if (VectView == nullptr || ObjectRecord == nullptr)
        return;
    // The record's corners may be in either order, and both belong to the object. The 1 added to
    // the right and bottom takes in the last pixel: a box from 0 to 63 is converted as 0 to 64.
    const TRect box = qm::OrderedBox(*ObjectRecord);
    VectView->UpdateRect(TRect{VectView->XBmp2Scr(box.Left), VectView->YBmp2Scr(box.Top),
                               VectView->XBmp2Scr(box.Right + 1), VectView->YBmp2Scr(box.Bottom + 1)});
}

void TCVExtendedObject::CreateFont(TCanvas& Canvas, int32_t Height)
{
    if (ObjectRecord == nullptr || ObjectRecord->LogFont == nullptr)
        return;
    LOGFONTA font = *ObjectRecord->LogFont;
    font.lfQuality = CVFontQualityByte(ObjectRecord->FontQuality);
    // The stored record keeps its own height; only the made font takes the one asked for.
    ObjectRecord->LogFont->lfQuality = font.lfQuality;
    font.lfHeight = Height;
    // Must come before the canvas font is saved below. Otherwise a second CreateFont would save
    // the font made by the first as the previous one, and the original would be lost.
    DestroyFont(Canvas);
    FontHandle = std::make_unique<qm::TLogicalFont>(font);
    TFont& canvasFont = *Canvas.GetFont();
    OldFontHandle = std::make_unique<TFont>(canvasFont);
    canvasFont.SetColor(Canvas.GetPen()->GetColor());
    FontHandle->AssignTo(canvasFont);
}

void TCVExtendedObject::CreateFont(TCVCanvas& Canvas, int32_t Height)
{
    CreateFont(*Canvas.GetHandle(), Height);
}

void TCVExtendedObject::DestroyFont(TCanvas& Canvas)
{
    // A saved font exists only between CreateFont and DestroyFont, so a repeated call changes
    // nothing. It is not tied to a canvas: pass the one CreateFont was given.
    if (OldFontHandle == nullptr)
        return;
    *Canvas.GetFont() = *OldFontHandle;
    OldFontHandle.reset();
    FontHandle.reset();
}

void TCVExtendedObject::DestroyFont(TCVCanvas& Canvas)
{
    DestroyFont(*Canvas.GetHandle());
}

void CVVRegisterExtendedObject(const TCVExtendedObjectClass& Class, const std::string& Name)
{
    // A second entry under a name already present is never reached by name, but it can still be
    // found by its type.
    Registry().push_back({Name, Class});
}

std::unique_ptr<TCVExtendedObject> CVVCreateExtendedObject(const std::string& Name)
{
    if (gExtendedObjects == nullptr)
        return nullptr;
    for (const TCVExtendedObjectInfo& info : *gExtendedObjects)
        if (info.Name == Name) {
            // A class reference without a maker (a default TCVExtendedObjectClass) makes nothing.
            if (info.Class.Make == nullptr)
                return nullptr;
            std::unique_ptr<TCVExtendedObject> instance = info.Class.Make();
            // Lets Clone work without the registry later. VectView is still null and Initialize
            // has not run; both are left to the caller.
            instance->ClassRef = info.Class;
            return instance;
        }
    return nullptr;
}

std::string CVVGetExtendedObjectName(const TCVExtendedObjectClass& Class)
{
    if (gExtendedObjects != nullptr)
        for (const TCVExtendedObjectInfo& info : *gExtendedObjects)
            if (info.Class == Class)
                return info.Name;
    return {};
}

void CVVRemoveExtendedObjects()
{
    delete gExtendedObjects;
    // Without this the lookups would read freed memory; with it, the next registration starts a
    // new list.
    gExtendedObjects = nullptr;
}

uint8_t CVFontQualityByte(uint8_t Quality)
{
    // cvfqAntialiased, cvfqClearType, cvfqClearTypeNatural, cvfqDefault, cvfqDraft, cvfqNonAntialiased, cvfqProof.
    constexpr std::array<uint8_t, 7> kBytes = {4, 5, 6, 0, 1, 3, 2};
    // Quality is the index into the table: 2 gives 6 and 3 gives 0. Values from 7 up give 0, the
    // same byte as cvfqDefault.
    return Quality < kBytes.size() ? kBytes[Quality] : 0;
}

// Objects of user classes inside a vector view: the base class a program derives from, and the registry of classes
// by name through which the view creates them.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/logical_font.h"
#include "platform/ui/controls/controls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>

class TCanvas;
class TCVCanvas;
class TCorvaneVect;
class TFont;
class TStream;
struct TCVVObject;

class TCVExtendedObject;

// A class reference: what a registered class is made by. Making an instance runs the class's default
// construction only, so a user class keeps its constructor to defaults and prepares its state in Initialize.
struct TCVExtendedObjectClass
{
    std::type_index Type = typeid(void);
    std::unique_ptr<TCVExtendedObject> (*Make)() = nullptr;

    bool operator==(const TCVExtendedObjectClass& Other) const { return Type == Other.Type; }
};

class TCVExtendedObject
{
public:
    TCVExtendedObject() = default;
    virtual ~TCVExtendedObject();
    TCVExtendedObject(const TCVExtendedObject&) = delete;
    TCVExtendedObject& operator=(const TCVExtendedObject&) = delete;

    // The owning view (set by it before Initialize), the record holding the instance, the record's handle.
    TCorvaneVect* VectView = nullptr;
    TCVVObject* ObjectRecord = nullptr;
    int32_t ObjectHandle = -1;
    bool MouseOver = false;

    // Called right after the view has set VectView, whenever it creates an instance (by name, by Clone, from a
    // file).
    virtual void Initialize() {}
    // Not called by the view.
    virtual void Finalize() {}
    // The instance now sits in the record of handle HObj.
    virtual void Instance(int32_t HObj) { ObjectHandle = HObj; }
    // Writes the instance's own data; LoadFromStream reads back exactly that.
    virtual void SaveToStream(TStream* Stream);
    virtual bool LoadFromStream(TStream* Stream);
    // A new instance of the same class with the same VectView, initialised; a user class copies its own state
    // here. Nil when the class can be made neither from the class it was made by nor from the registry.
    virtual std::unique_ptr<TCVExtendedObject> Clone();
    // Window coordinates.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseEnter() { MouseOver = true; }
    virtual void MouseLeave() { MouseOver = false; }
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    // Paints the object into Dest in Dest's pixels; the object drawing decides the flag and the factors.
    virtual void Draw(TBitmap& Dest, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Flag, double ZoomX,
                      double ZoomY);

    // Repaints the window rectangle of the object's box, when the instance has a view and a record.
    void Repaint();
    // Makes a font from the record's font (its quality from the record's font quality, its height Height for
    // this call only) and selects it into the canvas, whose font colour becomes its pen colour. Nothing without
    // a record or a record font. DestroyFont puts the canvas's previous font back and deletes the made one.
    void CreateFont(TCanvas& Canvas, int32_t Height);
    void CreateFont(TCVCanvas& Canvas, int32_t Height);
    void DestroyFont(TCanvas& Canvas);
    void DestroyFont(TCVCanvas& Canvas);
    const qm::TLogicalFont* GetFontHandle() const { return FontHandle.get(); }

    // The class this instance was made by (set by whoever made it through a class reference).
    TCVExtendedObjectClass ClassRef;

protected:
    std::unique_ptr<qm::TLogicalFont> FontHandle;
    // The canvas font's settings before CreateFont.
    std::unique_ptr<TFont> OldFontHandle;
};

// A class reference for T.
template <class T>
TCVExtendedObjectClass CVVClassOf()
{
    return {typeid(T), [] { return std::unique_ptr<TCVExtendedObject>(std::make_unique<T>()); }};
}

// Appends an entry; names are not checked for duplicates.
void CVVRegisterExtendedObject(const TCVExtendedObjectClass& Class, const std::string& Name);
// An instance of the first class registered under Name (compared exactly), made by its default construction only;
// nil when no entry matches.
std::unique_ptr<TCVExtendedObject> CVVCreateExtendedObject(const std::string& Name);
// The name of the first entry of Class; empty when none.
std::string CVVGetExtendedObjectName(const TCVExtendedObjectClass& Class);
// Frees every entry.
void CVVRemoveExtendedObjects();

// The LOGFONT quality byte of each TCVFontQuality.
uint8_t CVFontQualityByte(uint8_t Quality);

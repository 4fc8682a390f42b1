// User classes: the registry by name, instances placed through the template, cloned, copied to a second view and
// removed, and the base class's defaults and font helpers.
#include "vector/objects/extended_object.h"

#include "platform/gfx/canvas.h"
#include "vector/vector_test_support.h"

#include <gtest/gtest.h>

namespace {

using qm::test::MakeVect;

// Counts what happens to its instances, and carries a value its Clone copies.
struct TCounts
{
    // Counted in the default constructor alone, so the closing check that Freed equals Made also
    // fails if an instance is ever made by copy construction.
    int32_t Made = 0;
    int32_t Initialized = 0;
    int32_t Freed = 0;
};
// Global because the registry makes the instances and leaves the tests no place to hand in a
// counter of their own; SetUp zeroes it.
TCounts gCounts;

class TStar : public TCVExtendedObject
{
public:
    TStar() { ++gCounts.Made; }
    ~TStar() override { ++gCounts.Freed; }
    void Initialize() override
    {
        // Keeping the view as it was at this moment lets a test tell whether VectView was set
        // before or after Initialize ran. Looking at VectView later could not show that.
        ++gCounts.Initialized;
        InitializedUnder = VectView;
    }
    std::unique_ptr<TCVExtendedObject> Clone() override
    {
        // The base makes the new instance and this override adds the one field the base does not
        // know. The base returns null for an unregistered class, so the dereference below needs
        // TStar registered first; the tests that clone one do so.
        std::unique_ptr<TCVExtendedObject> clone = TCVExtendedObject::Clone();
        static_cast<TStar&>(*clone).Points = Points;
        return clone;
    }
    // Starts at 5 while the placement test sets 7, so a clone that was merely constructed and not
    // copied would show up as 5.
    int32_t Points = 5;
    // The view Initialize saw.
    TCorvaneVect* InitializedUnder = nullptr;
};

// Overrides nothing. It serves as a second class for the name lookups, and as one left
// unregistered when cloning has to fail.
class TRing : public TCVExtendedObject
{
};

// Every test starts and ends with an empty registry.
class ExtendedObjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry outlives a single test, and a name left over from an earlier one would win
        // over the same name registered here, as the first entry does.
        CVVRemoveExtendedObjects();
        gCounts = {};
    }
    void TearDown() override { CVVRemoveExtendedObjects(); }
};

TEST_F(ExtendedObjects, RegistryLooksUpTheFirstEntryExactly)
{
    // The entries overlap both ways: "Shape" names two classes and TRing has two names. Looking up
    // the name must give TStar, and looking up TRing must give "Shape", the first match in each
    // direction.
    CVVRegisterExtendedObject(CVVClassOf<TStar>(), "Shape");
    CVVRegisterExtendedObject(CVVClassOf<TRing>(), "Shape");
    CVVRegisterExtendedObject(CVVClassOf<TRing>(), "Ring");
    const std::unique_ptr<TCVExtendedObject> shape = CVVCreateExtendedObject("Shape");
    EXPECT_NE(dynamic_cast<TStar*>(shape.get()), nullptr) << "the first class registered under the name";
    EXPECT_EQ(gCounts.Initialized, 0) << "creating by name runs the construction only";
    EXPECT_EQ(CVVCreateExtendedObject("shape"), nullptr) << "names compare case-sensitively";
    EXPECT_EQ(CVVCreateExtendedObject(""), nullptr);
    EXPECT_EQ(CVVGetExtendedObjectName(CVVClassOf<TRing>()), "Shape") << "the first name of a class";
    EXPECT_EQ(CVVGetExtendedObjectName(CVVClassOf<TCVExtendedObject>()), "");
    // A class reference that makes nothing gives no instance.
    CVVRegisterExtendedObject(TCVExtendedObjectClass{}, "Unmade");
    // The name is found, but its class reference has nothing to construct, so the result is null
    // just as for an unknown name.
    EXPECT_EQ(CVVCreateExtendedObject("Unmade"), nullptr);
    CVVRemoveExtendedObjects();
    EXPECT_EQ(CVVCreateExtendedObject("Ring"), nullptr);
}

TEST_F(ExtendedObjects, PlacedThroughTheTemplateClonedCopiedAndRemoved)
{
    CVVRegisterExtendedObject(CVVClassOf<TStar>(), "Star");
    // A second name for the same class. Switching the template to it later replaces one TStar with
    // another, which shows in Freed.
    CVVRegisterExtendedObject(CVVClassOf<TStar>(), "Star again");
    auto v = MakeVect();
    // Setting the name already makes and initialises the template's instance, before an object is
    // placed; the checks below read it through kTemplateObject.
    v->SetExtendedObjectToPut("Star");
    auto* model = dynamic_cast<TStar*>(v->GetObjExtendedObject(kTemplateObject));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->VectView, v.get());
    EXPECT_EQ(gCounts.Initialized, 1);
    // Changed after construction, so the 7 can reach the placed object only through Clone.
    model->Points = 7;
    v->SetObjKind(kTemplateObject, cvkEXTENDED);
    const int32_t h = v->AddNewObject();
    auto* placed = dynamic_cast<TStar*>(v->GetObjExtendedObject(h));
    ASSERT_NE(placed, nullptr);
    EXPECT_NE(placed, model) << "the object holds a clone, never the template's instance";
    EXPECT_EQ(placed->Points, 7);
    // The clone must point at its own object, not at the template it was made from: both the
    // handle and the record are set anew when it is placed.
    EXPECT_EQ(placed->ObjectHandle, h);
    EXPECT_EQ(placed->ObjectRecord, v->GetObj(h));
    // One call for the template's instance and one for the placed clone.
    EXPECT_EQ(gCounts.Initialized, 2);
    // A copy in a second view gets its own clone, which belongs to that view.
    auto other = MakeVect();
    // The star is object 0 in this view, so the box becomes object 1. It is the plain object added
    // to the second view further down.
    v->AddNewObject(cvkBOX, TRect{0, 0, 5, 5}, clBlack);
    const int32_t copy = v->CopyObjectTo(h, *other);
    auto* copied = dynamic_cast<TStar*>(other->GetObjExtendedObject(copy));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, placed);
    EXPECT_EQ(copied->Points, 7);
    EXPECT_EQ(copied->VectView, other.get());
    EXPECT_EQ(copied->InitializedUnder, other.get()) << "initialised under the view that owns it";
    EXPECT_EQ(placed->VectView, v.get()) << "the source keeps its view";
    EXPECT_EQ(copied->ObjectRecord, other->GetObj(copy));
    EXPECT_EQ(copied->ObjectHandle, copy);
    EXPECT_EQ(other->GetObjExtendedObject(other->AddVObject(*v->GetObj(1))), nullptr)
        << "only an extended object carries an instance";
    // Removing the object, then the view, frees every instance.
    v->RemoveObject(h);
    // Just the placed clone has gone: the copy belongs to the other view and the template still
    // holds its own instance.
    EXPECT_EQ(gCounts.Freed, 1);
    v->SetExtendedObjectToPut("Star again");
    EXPECT_EQ(gCounts.Freed, 2) << "the template's old instance";
    // Each view frees what it still holds, here the copy in one and the template's new instance in
    // the other. The totals balance only after both are gone.
    other.reset();
    v.reset();
    EXPECT_EQ(gCounts.Freed, gCounts.Made);
}

TEST_F(ExtendedObjects, AnUnregisteredNameLeavesTheTemplateWithoutAnInstance)
{
    CVVRegisterExtendedObject(CVVClassOf<TStar>(), "Star");
    auto v = MakeVect();
    v->SetExtendedObjectToPut("Star");
    // Replaces a working entry, so the test also shows that the earlier TStar does not linger
    // under the new name.
    v->SetExtendedObjectToPut("Nothing");
    EXPECT_EQ(v->GetObjExtendedObject(kTemplateObject), nullptr);
    // The name is kept as asked although it produced no instance.
    EXPECT_EQ(v->GetExtendedObjectToPut(), "Nothing");
    v->SetObjKind(kTemplateObject, cvkEXTENDED);
    const int32_t h = v->AddNewObject();
    // Placing still succeeds and keeps the extended kind, so code that handles an extended object
    // must expect a null instance.
    EXPECT_EQ(v->GetObjKind(h), cvkEXTENDED);
    EXPECT_EQ(v->GetObjExtendedObject(h), nullptr);
}

TEST_F(ExtendedObjects, BaseCloneCarriesOnlyTheView)
{
    CVVRegisterExtendedObject(CVVClassOf<TCVExtendedObject>(), "Base");
    auto v = MakeVect();
    v->SetExtendedObjectToPut("Base");
    TCVExtendedObject* model = v->GetObjExtendedObject(kTemplateObject);
    // Sets state on the template's instance that the base Clone is expected to leave behind.
    model->MouseEnter();
    EXPECT_TRUE(model->MouseOver);
    v->SetObjKind(kTemplateObject, cvkEXTENDED);
    // A first object takes handle 0. The one under test becomes 1, which cannot be mistaken for a
    // zero default.
    v->AddNewObject();
    const int32_t h = v->AddNewObject();
    TCVExtendedObject* placed = v->GetObjExtendedObject(h);
    ASSERT_NE(placed, nullptr);
    // Compares the exact class, where a dynamic_cast would accept a derived one as well.
    EXPECT_EQ(typeid(*placed), typeid(TCVExtendedObject));
    EXPECT_FALSE(placed->MouseOver);
    EXPECT_EQ(placed->VectView, v.get());
    EXPECT_EQ(placed->ObjectHandle, 1);
    model->MouseLeave();
    EXPECT_FALSE(model->MouseOver);
    // An instance of a class nobody registered cannot be cloned.
    TRing ring;
    EXPECT_EQ(ring.Clone(), nullptr);
}

TEST_F(ExtendedObjects, CreateFontSelectsTheRecordFontAtTheAskedHeight)
{
    CVVRegisterExtendedObject(CVVClassOf<TStar>(), "Star");
    auto v = MakeVect();
    v->SetExtendedObjectToPut("Star");
    v->SetObjKind(kTemplateObject, cvkEXTENDED);
    const int32_t h = v->AddNewObject();
    v->SetObjFontName(h, "DejaVu Serif");
    // Stored as -13 while CreateFont is asked for -20, so the checks can tell which of the two
    // heights was used and that the record was not rewritten.
    v->SetObjFontHeight(h, -13);
    v->SetObjFontStyles(h, TFontStyles{fsItalic});
    v->SetObjFontQuality(h, cvfqDraft);
    TCVExtendedObject& star = *v->GetObjExtendedObject(h);
    TBitmap surface;
    surface.SetPixelFormat(pf24bit);
    surface.SetSize(8, 8);
    TCanvas canvas(surface);
    // Pen and font start with different colours, which shows that CreateFont takes the pen's and
    // DestroyFont brings the font's own back.
    canvas.GetPen()->SetColor(0x0000FF);
    canvas.GetFont()->SetColor(0x00FF00);
    const std::string oldFace = canvas.GetFont()->GetName();
    star.CreateFont(canvas, -20);
    ASSERT_NE(star.GetFontHandle(), nullptr);
    EXPECT_EQ(star.GetFontHandle()->GetLogFont().lfHeight, -20);
    EXPECT_EQ(star.GetFontHandle()->GetLogFont().lfQuality, 1) << "draft quality";
    EXPECT_EQ(canvas.GetFont()->GetName(), "DejaVu Serif");
    // A negative height asks for that many pixels of character height, so -20 reads back as 20.
    EXPECT_EQ(canvas.GetFont()->PixelHeight(), 20);
    EXPECT_EQ(canvas.GetFont()->GetStyle(), TFontStyles{fsItalic});
    EXPECT_EQ(canvas.GetFont()->GetColor(), 0x0000FF) << "the text takes the pen's colour";
    EXPECT_EQ(v->GetObjFontHeight(h), -13) << "the stored height stays";
    EXPECT_EQ(v->GetObj(h)->LogFont->lfQuality, 1);
    // Must undo all that CreateFont did to the canvas: the handle goes, and the former face and
    // colour return.
    star.DestroyFont(canvas);
    EXPECT_EQ(star.GetFontHandle(), nullptr);
    EXPECT_EQ(canvas.GetFont()->GetName(), oldFace);
    EXPECT_EQ(canvas.GetFont()->GetColor(), 0x00FF00);
}

} // namespace

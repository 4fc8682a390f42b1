// The vector unit's start-up values, the vector view the hook table makes, and object undo entries reaching a
// vector view through the processing component.
#include "vector/view/vect_unit.h"

#include "core/base/component_hooks.h"
#include "platform/base/clipboard_formats.h"
#include "processing/component/corvane_proc.h"
#include "processing/component/vector_services.h"
#include "processing/component/view_services.h"
#include "vector/vector_test_support.h"
#include "vector/view/corvane_vect.h"

#include <gtest/gtest.h>

namespace {

TEST(VectUnit, StartUpRegistersTheClipboardFormatAndTheShortcuts)
{
    // A format number of 0 would mean that the registration had failed.
    ASSERT_NE(CVVECTCLIPFORMAT, 0u);
    std::string name;
    ASSERT_TRUE(GetClipboardFormatName(CVVECTCLIPFORMAT, name));
    EXPECT_EQ(name, "CORVANE VECT");
    // One letter per shortcut, in the order of cvgMemoShortCuts. There are twelve, so a thirteenth
    // shortcut would be compared with the string's closing zero; add its letter here too.
    const char keys[] = "LERJCXVFBIUG";
    for (size_t i = 0; i < kMemoShortCutCount; ++i)
        EXPECT_EQ(cvgMemoShortCuts[i], scCtrl | keys[i]) << i;
}

TEST(VectUnit, TheHookMakesAVectorViewThatFindsItself)
{
    TCVViewServicesPtr view = qm::MakeVectorView();
    ASSERT_NE(view, nullptr);
    TCVVectorServices* vector = view->GetVectorView();
    ASSERT_NE(vector, nullptr);
    auto* component = dynamic_cast<TCorvaneVect*>(view->GetViewComponent());
    ASSERT_NE(component, nullptr);
    // Without an owner, nothing but the returned pointer keeps the view alive.
    EXPECT_EQ(component->GetOwner(), nullptr);
    EXPECT_FALSE(component->HandleAllocated()) << "nothing needs a window before the view is shown";
    // The services interface is the component itself and not a helper object, so both live and die
    // together.
    EXPECT_EQ(static_cast<TCVVectorServices*>(component), vector);
    component->AddNewObject(cvkTEXT, TRect{0, 0, 9, 9}, clBlack);
    // Dropping the pointer frees the view and its objects (LeakSanitizer checks).
    view.reset();
}

TEST(VectUnit, AnEmptySlotMakesNoView)
{
    // The hooks are shared by the whole program. They are saved here and put back below, or later
    // tests would find no vector view.
    const qm::TComponentHooks saved = qm::ComponentHooks();
    qm::SetComponentHook(&qm::TComponentHooks::VectorView, nullptr);
    EXPECT_EQ(qm::MakeVectorView(), nullptr);
    qm::SetComponentHooks(saved);
    EXPECT_NE(qm::MakeVectorView(), nullptr);
}

// A vector view that counts the object streams undo asks of it.
class TStreamCountingVect : public TCorvaneVect
{
public:
    using TCorvaneVect::TCorvaneVect;
    // Counts the call and passes it on, so that undo still works with real streams.
    void SaveToStreamCVV(TStream* Stream) override
    {
        ++Saved;
        TCorvaneVect::SaveToStreamCVV(Stream);
    }
    bool LoadFromStreamCVV(TStream* Stream) override
    {
        ++Loaded;
        return TCorvaneVect::LoadFromStreamCVV(Stream);
    }
    int32_t Saved = 0;
    int32_t Loaded = 0;
};

TEST(VectUnit, ObjectUndoEntriesReachTheVectorViewAndLeaveThePicture)
{
    auto v = MakeComponent<TStreamCountingVect>(nullptr);
    auto picture = qm::test::SolidBitmap(6, 5, TRGB{10, 20, 30});
    v->GetCVBitmap()->Assign(picture.get());
    // Kept to show that undoing an object entry neither replaces the bitmap object nor changes its
    // pixels.
    TCVBitmap* before = v->GetCVBitmap();
    TCorvaneProc* proc = v->GetCorvaneProc();
    proc->SaveUndo(cvuObject);
    EXPECT_EQ(v->Saved, 1);
    ASSERT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->UndoPeekAt(0), cvuObject);
    proc->Undo(false);
    EXPECT_EQ(v->Loaded, 1);
    EXPECT_EQ(v->GetCVBitmap(), before);
    ASSERT_EQ(v->GetCVBitmap()->GetWidth(), 6);
    const uint8_t* row = v->GetCVBitmap()->GetScanLine(4);
    // Byte 15 is 3 * 5, the last pixel of the last row of the 6 x 5 picture. Blue comes first with
    // 10, and red, two bytes on, is 30.
    EXPECT_EQ(row[15], 10);
    EXPECT_EQ(row[17], 30);
}

} // namespace

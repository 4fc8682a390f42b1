// The vector view's life, settings, copies from another vector view, its undo streams and its event hooks.
#include "vector/view/corvane_vect.h"

#include "platform/gfx/logical_font.h"
#include "platform/gfx/system_icons.h"

// The side of the template's picture.
constexpr int32_t kTemplateBitmapSize = 64;
constexpr uint32_t kMouseStableInterval = 50;

// The grip brush: red 255, green 255, blue 186.
constexpr TColor kGripBrushColor = 0xBAFFFF;

TCorvaneVect::TCorvaneVect(TComponent* AOwner) : TCorvaneView(AOwner)
{
    FTextEdit = TComponent::Create<TCVEdit>(this);
    FMemoEdit = TComponent::Create<TCVTextControl>(this);
    FTextEdit->SetVisible(false);
    FMemoEdit->SetVisible(false);
    FGripBrush.SetColor(kGripBrushColor);
    MakeTemplate();
    // The timer is made without an owner, so the FMouseStableTimer member alone holds it. The
    // handler's captured view pointer relies on the timer not outliving the view.
    FMouseStableTimer = MakeComponent<TTimer>(nullptr);
    FMouseStableTimer->SetEnabled(false);
    FMouseStableTimer->SetInterval(kMouseStableInterval);
    FMouseStableTimer->SetOnTimer([this](TObject* Sender) { MouseStableTimerEvent(Sender); });
}

TCorvaneVect::~TCorvaneVect()
{
    for (const std::unique_ptr<TCVVObject>& record : FRecords)
        record->FreeOwnedData();
    // The template is not in FRecords, so the loop above does not reach what it owns.
    FTemplate.FreeOwnedData();
}

void TCorvaneVect::MakeTemplate()
{
    // The defaults go in first, because the picture and font set below overwrite part of them.
    qm::SetTemplateDefaults(FTemplate, FMUnit);
    SetObjBitmapICO(kTemplateObject, IDI_ERROR, kTemplateBitmapSize, kTemplateBitmapSize);
    // The component's font under the face "Arial"; the pen takes its colour.
    TFont font = *GetFont();
    // The face is changed on a local copy, so the view's own font keeps its name.
    font.SetName("Arial");
    SetObjFont(kTemplateObject, font);
}

void TCorvaneVect::Assign(TObject* Source)
{
    TCorvaneView::Assign(Source);
    // The inherited copy has already run here, also for null. This path empties the layer but does
    // not set the scale.
    if (Source == nullptr) {
        CancelInteracts();
        RemoveAllObjects();
        return;
    }
    auto* source = dynamic_cast<TCorvaneVect*>(Source);
    // A source that is no vector view leaves the objects alone. Self-assignment must stop here,
    // since the removal below would empty the very list to be copied.
    if (source == nullptr || source == this)
        return;
    // Text editing ends while the edited object still exists, because the editor's text is written
    // back to it.
    CancelInteracts();
    RemoveAllObjects();
    source->CopyAllObjectsTo(*this);
    SetScale(source->GetScale());
    DoVectorialChanged();
    Update();
}

// Settings ----------------------------------------------------------------------------------------------------------

void TCorvaneVect::SetZoomObjectsWidth(bool Value)
{
    // There is no test for an equal value, so setting the same one repaints too, unlike
    // SetObjAntialias.
    FZoomObjectsWidth = Value;
    Update();
}

void TCorvaneVect::SetBitmapResampleFilter(TResampleFilter Value)
{
    FBitmapResampleFilter = Value;
    Update();
}

void TCorvaneVect::SetObjAntialias(bool Value)
{
    if (FObjAntialias == Value)
        return;
    FObjAntialias = Value;
    Update();
}

void TCorvaneVect::SetObjGripImage(const TPicture* Value)
{
    FObjGripImage.Assign(Value);
    // Integer division rounds down: a 9 x 15 picture gives 15 / 2 = 7. A picture without a graphic
    // leaves the last size in force.
    if (FObjGripImage.HasGraphic())
        FGripSize = std::max(FObjGripImage.GetWidth(), FObjGripImage.GetHeight()) / 2;
}

void TCorvaneVect::SetObjRulerQuoteHorizon(bool Value)
{
    FObjRulerQuoteHorizon = Value;
    Update();
}

void TCorvaneVect::SetObjAngleShowSmall(bool Value)
{
    FObjAngleShowSmall = Value;
    Update();
}

void TCorvaneVect::SetAllObjectsHidden(bool Value)
{
    if (FAllObjectsHidden == Value)
        return;
    FAllObjectsHidden = Value;
    Update();
}

void TCorvaneVect::SetExtendedObjectToPut(const std::string& Name)
{
    FTemplate.ExtendedObject.reset();
    // The name is kept even when the lookup below finds no class, so the getter can name a class
    // of which the template has no instance.
    FExtendedObjectToPut = Name;
    std::unique_ptr<TCVExtendedObject> instance = CVVCreateExtendedObject(Name);
    if (instance == nullptr)
        return;
    // The view is set before Initialize so that it can be used there; the record is linked only
    // afterwards. ObjectRecord is a bare pointer to the template member, so it holds only for this
    // view's template.
    instance->VectView = this;
    instance->Initialize();
    instance->ObjectRecord = &FTemplate;
    FTemplate.ExtendedObject = std::move(instance);
}

// Event hooks -------------------------------------------------------------------------------------------------------

void TCorvaneVect::DoVectorialChanged()
{
    // Both flags change before the handler runs, so the handler already sees the objects as
    // changed, and a further edit made inside it announces itself anew.
    FObjectsChanged = true;
    FBeforeChangeSent = false;
    if (OnVectorialChanged)
        OnVectorialChanged(this);
}

void TCorvaneVect::DoBeforeVectorialChange()
{
    // Only the first call before a change notifies. Two calls, then DoVectorialChanged, then
    // another call run the handler twice, not three times.
    if (FBeforeChangeSent)
        return;
    if (OnBeforeVectorialChanged)
        OnBeforeVectorialChanged(this);
    // Set without a handler too, so one attached midway hears nothing until DoVectorialChanged has
    // cleared the flag.
    FBeforeChangeSent = true;
}

// The offsets are references: the handler can alter the move for the caller, and without a handler
// they come back unchanged.
void TCorvaneVect::DoObjectMoveResize(int32_t HObj, int32_t Grip, int32_t& OffsetX, int32_t& OffsetY)
{
    if (OnObjectMoveResize)
        OnObjectMoveResize(this, HObj, Grip, OffsetX, OffsetY);
}

void TCorvaneVect::DoObjectClick(int32_t HObj)
{
    if (OnObjectClick)
        OnObjectClick(this, HObj);
}

void TCorvaneVect::DoObjectDblClick(int32_t HObj)
{
    if (OnObjectDblClick)
        OnObjectDblClick(this, HObj);
}

void TCorvaneVect::DoObjectOver(int32_t HObj)
{
    if (OnObjectOver)
        OnObjectOver(this, HObj);
}

void TCorvaneVect::DoNewObject(int32_t HObj)
{
    if (OnNewObject)
        OnNewObject(this, HObj);
}

void TCorvaneVect::DoUserSelectObject(int32_t HObj)
{
    if (OnUserSelectObject)
        OnUserSelectObject(this, HObj);
}

void TCorvaneVect::DoUserDeselectObject(int32_t HObj)
{
    // Calling an empty std::function throws, hence the test here and in the other hooks.
    if (OnUserDeselectObject)
        OnUserDeselectObject(this, HObj);
}

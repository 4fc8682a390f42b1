// The object store: handles and their records, adding and removing objects, the drawing order, the selection and
// copies to another vector view.
#include "core/base/numeric.h"
#include "vector/view/corvane_vect.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

bool UsesBitmap(const TCVVObjectFields& O)
{
    return O.Kind == cvkBITMAP || (O.Kind == cvkMEMO && O.MemoHasBitmap);
}

} // namespace

// Handles -----------------------------------------------------------------------------------------------------------

TCVVObject* TCorvaneVect::GetObj(int32_t HObj)
{
    // A handle is an index into FRecords. A removed object below the end leaves a blank record
    // behind, so a non-null result does not prove that the object still exists; LiveObj and
    // IsLiveObject check that.
    if (HObj == kTemplateObject)
        return &FTemplate;
    if (HObj == kLastObject)
        return FRecords.empty() ? nullptr : FRecords.back().get();
    if (HObj < 0 || HObj >= GetRecordCount())
        return nullptr;
    return FRecords[static_cast<size_t>(HObj)].get();
}

int32_t TCorvaneVect::ResolveHandle(int32_t HObj) const
{
    // In an empty store the last-object handle resolves to -1, which IsLiveObject rejects like
    // other handles out of range.
    return HObj == kLastObject ? GetRecordCount() - 1 : HObj;
}

bool TCorvaneVect::IsLiveObject(int32_t HObj) const
{
    const int32_t h = ResolveHandle(HObj);
    return h >= 0 && h < GetRecordCount() && FLive[static_cast<size_t>(h)] != 0;
}

TCVVObject* TCorvaneVect::LiveObj(int32_t HObj, int32_t& Handle)
{
    // Handle receives the resolved index, which callers need for the drawing order and the
    // selection: those lists never hold the last-object marker.
    Handle = ResolveHandle(HObj);
    return IsLiveObject(Handle) ? FRecords[static_cast<size_t>(Handle)].get() : nullptr;
}

TCVVObject* TCorvaneVect::OwningObj(int32_t HObj)
{
    int32_t h = 0;
    return HObj == kTemplateObject ? &FTemplate : LiveObj(HObj, h);
}

int32_t TCorvaneVect::GetObjFromIndex(int32_t I) const
{
    return I >= 0 && I < ObjectsCount() ? FZOrder[static_cast<size_t>(I)] : -1;
}

int32_t TCorvaneVect::GetObjPos(int32_t HObj) const
{
    const int32_t h = ResolveHandle(HObj);
    const auto it = std::find(FZOrder.begin(), FZOrder.end(), h);
    return it == FZOrder.end() ? -1 : static_cast<int32_t>(it - FZOrder.begin());
}

int32_t TCorvaneVect::GetObjFromName(const std::string& Name) const
{
    // The search runs from the top of the drawing order down, so of several objects with the same
    // name the topmost is found. An object whose name is unset matches the empty name.
    for (auto it = FZOrder.rbegin(); it != FZOrder.rend(); ++it) {
        const std::optional<std::string>& name = FRecords[static_cast<size_t>(*it)]->Name;
        if (name ? *name == Name : Name.empty())
            return *it;
    }
    return -1;
}

int32_t TCorvaneVect::GetObjFromID(int32_t ID) const
{
    for (auto it = FZOrder.rbegin(); it != FZOrder.rend(); ++it)
        if (FRecords[static_cast<size_t>(*it)]->ID == ID)
            return *it;
    return -1;
}

// Adding ------------------------------------------------------------------------------------------------------------

int32_t TCorvaneVect::AddNewObject()
{
    const int32_t h = AddVObject(FTemplate);
    Update();
    return h;
}

int32_t TCorvaneVect::AddNewObject(TCVVObjectKind Kind, const TRect& Rect, TColor PenColor)
{
    const int32_t h = AddNewObject();
    SetObjKind(h, Kind);
    SetObjRect(h, Rect);
    SetObjPenColor(h, PenColor);
    return h;
}

int32_t TCorvaneVect::AddVObject(const TCVVObject& Source)
{
    return AddRecordCopy(Source, true);
}

int32_t TCorvaneVect::AddRecordCopy(const TCVVObject& Source, bool TakeBitmap)
{
    // The new handle is the next free index at the end. Gaps left by removed objects are not
    // filled, but the handle of a removed last record is given out again.
    const int32_t h = GetRecordCount();
    auto record = std::make_unique<TCVVObject>();
    TCVVObject& copy = *record;
    // Only the plain fields are assigned here. Owned parts such as font, text, shadow and vertices
    // are copied one by one below, depending on the kind.
    static_cast<TCVVObjectFields&>(copy) = Source;
    // User data and the bitmap reference are the source's own; the rest of what the copy owns is made below.
    copy.UserData = nullptr;
    copy.UserDataLength = 0;
    copy.BitmapIndex = -1;
    // The record is listed before it is complete because the calls below refer to it by handle.
    // Growing the vector moves only the pointers, so both the copy and a source from this same
    // store stay where they are.
    FRecords.push_back(std::move(record));
    FLive.push_back(1);
    FZOrder.push_back(h);

    copy.SoftShadow = std::make_unique<TCVVSoftShadow>(Source.SoftShadow ? *Source.SoftShadow : TCVVSoftShadow{});
    if (Source.Kind == cvkEXTENDED && Source.ExtendedObject != nullptr) {
        copy.ExtendedObject = CloneForThisView(*Source.ExtendedObject);
        if (copy.ExtendedObject != nullptr) {
            copy.ExtendedObject->ObjectRecord = &copy;
            copy.ExtendedObject->Instance(h);
        }
    }
    if (TakeBitmap && UsesBitmap(Source))
        SetObjBitmapIdxNU(h, Source.BitmapIndex);
    const auto copyFont = [&] {
        if (Source.LogFont != nullptr)
            copy.LogFont = std::make_unique<LOGFONTA>(*Source.LogFont);
    };
    if (qm::HasTextAndCurve(Source.Kind)) {
        // For these kinds an unset text becomes an empty one, whereas memos and bitmaps keep it
        // unset.
        copy.Text = Source.Text.value_or(std::string());
        copyFont();
        copy.CurvePoints = Source.CurvePoints;
    } else if (Source.Kind == cvkMEMO) {
        copy.Text = Source.Text;
        copyFont();
        if (!Source.MemoCharIndex.empty()) {
            // One entry more than characters, as the editor keeps it.
            const size_t length = Source.Text ? Source.Text->size() : 0;
            // The array starts as zeros and at most one entry per character is copied, so the
            // extra last entry stays 0. For 5 characters and 3 source entries the copy has 6: the
            // 3 copied ones and three zeros.
            copy.MemoCharIndex.assign(length + 1, 0);
            std::copy_n(Source.MemoCharIndex.begin(), std::min(length, Source.MemoCharIndex.size()),
                        copy.MemoCharIndex.begin());
            copy.MemoCharInfo = Source.MemoCharInfo;
        }
    } else if (Source.Kind == cvkRULER || Source.Kind == cvkANGLE) {
        copyFont();
    } else if (Source.Kind == cvkBITMAP) {
        copy.Text = Source.Text; // the caption
    }
    copy.Name = Source.Name.value_or(std::string());
    // Kinds for which the order of the two points matters keep it; the others get their corners
    // sorted.
    if (!qm::KeepsPointOrder(copy.Kind))
        qm::OrderBox(copy);
    if (copy.Kind == cvkPOLYLINE) {
        copy.PolylinePoints = Source.PolylinePoints;
    } else {
        copy.PolylineBaseBox = TRect{};
    }
    return h;
}

std::unique_ptr<TCVExtendedObject> TCorvaneVect::CloneForThisView(TCVExtendedObject& Source)
{
    // Clone hands its VectView to the clone before Initialize runs: for the span of the call the source names this
    // view, so that a clone copied from another view is initialised under the view that will own it.
    struct TViewSwap
    {
        TCVExtendedObject& Object;
        TCorvaneVect* Saved;
        // Restoring in the destructor gives the source its own view back on every way out, an
        // exception from Clone included.
        ~TViewSwap() { Object.VectView = Saved; }
    } swap{Source, std::exchange(Source.VectView, this)};
    std::unique_ptr<TCVExtendedObject> clone = Source.Clone();
    if (clone != nullptr)
        clone->VectView = this;
    return clone;
}

// Removing ----------------------------------------------------------------------------------------------------------

void TCorvaneVect::FreeObjectData(TCVVObject& Object)
{
    // The bitmap reference is given back first, since the assignment below overwrites the index.
    // That assignment also destroys what the record owns and leaves it blank in its place.
    FreeBitmap(Object.BitmapIndex);
    Object = TCVVObject{};
}

void TCorvaneVect::RemoveObject(int32_t HObj)
{
    int32_t h = 0;
    TCVVObject* o = LiveObj(HObj, h);
    if (o == nullptr)
        return;
    CancelInteracts();
    // The undo state has to be saved while the object is still whole.
    if (FObjAutoUndo)
        DoObjSaveUndo();
    const bool wasSelected = TakeFromSelection(h);
    FreeObjectData(*o);
    FLive[static_cast<size_t>(h)] = 0;
    FZOrder.erase(FZOrder.begin() + GetObjPos(h));
    // Only the last record can really go. A blank one stays in the middle so that higher handles
    // keep naming the same objects: with records 0, 1 and 2, removing 1 leaves three records with
    // live flags 1, 0, 1. After the pop, o no longer points to a record.
    if (h == GetRecordCount() - 1) {
        FRecords.pop_back();
        FLive.pop_back();
    }
    // The event comes once the store is whole again: its handler may remove objects itself.
    if (wasSelected)
        FireSelectObject();
    DoVectorialChanged();
    Update();
}

void TCorvaneVect::RemoveAllObjects()
{
    CancelInteracts();
    if (FObjAutoUndo)
        DoObjSaveUndo();
    // The drawing order and the selection hold indices into FRecords, so they are emptied along
    // with it. New objects then count from 0 again.
    FZOrder.clear();
    FSelection.clear();
    FRecords.clear();
    FLive.clear();
    ReleaseTemplateBitmap();
    DoVectorialChanged();
    Update();
}

void TCorvaneVect::ReleaseTemplateBitmap()
{
    // The template outlives the objects, so its picture is moved out before the table is cleared
    // and put back as the sole entry. A template at index 3 of 5 ends up at index 0 with a count
    // of 1. No object may still refer to the table at this point.
    std::unique_ptr<TCVBitmap> kept;
    const int32_t index = FTemplate.BitmapIndex;
    if (index >= 0 && index < GetBitmapTableCount())
        kept = std::move(FBitmaps[static_cast<size_t>(index)].Bitmap);
    FBitmaps.clear();
    FTemplate.BitmapIndex = -1;
    if (kept != nullptr) {
        FBitmaps.push_back(TCVVBitmap{std::move(kept), 1});
        FTemplate.BitmapIndex = 0;
    }
}

// Drawing order -----------------------------------------------------------------------------------------------------

void TCorvaneVect::MoveInZOrder(int32_t HObj, int32_t Ref, bool Front)
{
    const int32_t h = ResolveHandle(HObj);
    const int32_t from = GetObjPos(h);
    if (from < 0) {
        Update();
        return;
    }
    // The object is taken out before the reference is looked up, because that shifts what lies
    // above it. In the order 0, 1, 2, 3, moving 0 in front of 2 leaves 1, 2, 3, finds 2 at
    // position 1 and inserts at 2, giving 1, 2, 0, 3.
    FZOrder.erase(FZOrder.begin() + from);
    int32_t to = 0;
    // Without a reference, the object goes to the very top or the very bottom.
    if (Ref < 0) {
        to = Front ? ObjectsCount() : 0;
    } else {
        // A reference outside the drawing order counts as position -1: the bottom.
        const int32_t refPos = GetObjPos(Ref);
        to = refPos < 0 ? 0 : refPos + (Front ? 1 : 0);
    }
    FZOrder.insert(FZOrder.begin() + to, h);
    Update();
}

void TCorvaneVect::SetObjFrontOf(int32_t HObj, int32_t Ref)
{
    MoveInZOrder(HObj, Ref, true);
}

void TCorvaneVect::SetObjBackTo(int32_t HObj, int32_t Ref)
{
    MoveInZOrder(HObj, Ref, false);
}

TRect TCorvaneVect::GetObjectsExtents() const
{
    // Past the last pixel in 64 bits: an object may end at the largest coordinate. An extent that does not fit
    // stays at that coordinate, far beyond any picture that may be allocated.
    int64_t right = 0, bottom = 0;
    for (int32_t h : FZOrder) {
        // The corners may be stored in either order, so they are sorted first. A right side at
        // pixel 99 needs a width of 100.
        const TRect box = qm::OrderedBox(*FRecords[static_cast<size_t>(h)]);
        right = std::max(right, int64_t{box.Right} + 1);
        bottom = std::max(bottom, int64_t{box.Bottom} + 1);
    }
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
    return {0, 0, static_cast<int32_t>(std::min(right, kLargest)), static_cast<int32_t>(std::min(bottom, kLargest))};
}

bool TCorvaneVect::ObjIsVisible(int32_t HObj)
{
    const TCVVObject* o = GetObj(HObj);
    if (FAllObjectsHidden || o == nullptr || !o->Style.Contains(cvvsVisible))
        return false;
    const TRect box = qm::OrderedBox(*o);
    int32_t x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    GetRenderRectangles(x, y, w, h, sx, sy, sw, sh);
    // Past the last pixel, held at the end of the range for an object that reaches it.
    const TRect window{XBmp2Scr(box.Left), YBmp2Scr(box.Top), XBmp2Scr(qm::ClampToInt32(int64_t{box.Right} + 1)),
                       YBmp2Scr(qm::ClampToInt32(int64_t{box.Bottom} + 1))};
    // The right and bottom sides lie one past the last pixel, so an object that merely touches the
    // edge of the drawn area does not count as visible.
    return window.Left < x + w && window.Right > x && window.Top < y + h && window.Bottom > y;
}

// Selection ---------------------------------------------------------------------------------------------------------

void TCorvaneVect::AddSelObject(int32_t HObj)
{
    if (IsSelObject(HObj))
        return;
    AddSelObjectEx(HObj);
    Update();
}

void TCorvaneVect::AddSelObjectEx(int32_t HObj)
{
    // The three variants build on each other: AddSelObjectNS only lists the object, this one adds
    // the event, and AddSelObject adds the check for duplicates and the repaint.
    AddSelObjectNS(HObj);
    FireSelectObject();
}

void TCorvaneVect::AddSelObjectNS(int32_t HObj)
{
    int32_t h = 0;
    const TCVVObject* o = LiveObj(HObj, h);
    // Objects that are removed or not selectable are passed over silently. Duplicates are not
    // checked here, so callers test IsSelObject first where that matters.
    if (o != nullptr && o->Style.Contains(cvvsSelectable))
        FSelection.push_back(h);
}

bool TCorvaneVect::IsSelObject(int32_t HObj) const
{
    const int32_t h = ResolveHandle(HObj);
    return std::find(FSelection.begin(), FSelection.end(), h) != FSelection.end();
}

void TCorvaneVect::UnSelObject(int32_t HObj)
{
    const int32_t h = ResolveHandle(HObj);
    const auto it = std::find(FSelection.begin(), FSelection.end(), h);
    if (it == FSelection.end())
        return;
    // The entry goes before the event, so the handler already sees the new selection.
    FSelection.erase(it);
    FireSelectObject();
}

bool TCorvaneVect::TakeFromSelection(int32_t Handle)
{
    // Every entry: AddSelObjectNS may have listed the object more than once.
    return std::erase(FSelection, Handle) > 0;
}

void TCorvaneVect::FireSelectObject()
{
    if (OnSelectObject)
        OnSelectObject(this);
}

void TCorvaneVect::UnSelAllObjects()
{
    UnSelAllObjectsNU();
    Update();
}

void TCorvaneVect::UnSelAllObjectsNU()
{
    FSelection.clear();
    FireSelectObject();
}

void TCorvaneVect::SelAllObjects()
{
    constexpr int32_t kFar = 1000000;
    UnSelAllObjects();
    // SelInRect lists objects without raising the event, so it is raised once afterwards, however
    // many were added.
    SelInRect(kNoObject, 0, 0, kFar, kFar);
    FireSelectObject();
    Update();
}

void TCorvaneVect::SelInRect(int32_t HObj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const auto selectInside = [&](int32_t h) {
        const TRect box = qm::OrderedBox(*FRecords[static_cast<size_t>(h)]);
        // The object must lie wholly inside, borders included: for a rectangle from 0 to 100, a
        // box from 90 to 110 is not taken.
        if (X1 <= box.Left && box.Right <= X2 && Y1 <= box.Top && box.Bottom <= Y2 && !IsSelObject(h))
            AddSelObjectNS(h);
    };
    if (HObj == kNoObject) {
        for (int32_t h : FZOrder)
            selectInside(h);
    } else if (IsLiveObject(HObj)) {
        selectInside(ResolveHandle(HObj));
    }
}

int32_t TCorvaneVect::GetSelObjects(int32_t I) const
{
    // An index out of range gives 0, which is also a valid handle, so callers should stay below
    // SelObjectsCount.
    return I >= 0 && I < SelObjectsCount() ? FSelection[static_cast<size_t>(I)] : 0;
}

TRect TCorvaneVect::GetSelectedObjectsRect()
{
    // The rectangle starts inside out and is widened by each selected object. With nothing
    // selected it is returned as it is: {640, 480, 0, 0} for a 640 by 480 picture.
    TRect r{GetCVBitmap()->GetWidth(), GetCVBitmap()->GetHeight(), 0, 0};
    for (int32_t h : FSelection) {
        const TRect box = qm::OrderedBox(*FRecords[static_cast<size_t>(h)]);
        r.Left = std::min(r.Left, box.Left);
        r.Top = std::min(r.Top, box.Top);
        r.Right = std::max(r.Right, box.Right);
        r.Bottom = std::max(r.Bottom, box.Bottom);
    }
    return r;
}

// Copies to another view --------------------------------------------------------------------------------------------

int32_t TCorvaneVect::CopyObjectNoRepaint(int32_t HObj, TCorvaneVect& Target)
{
    int32_t h = 0;
    const TCVVObject* o = LiveObj(HObj, h);
    if (o == nullptr)
        return -1;
    // The target gets an entry of its own, whatever its sharing rule: its table is left as it was otherwise.
    TCVBitmap* picture = UsesBitmap(*o) ? GetBitmap(o->BitmapIndex) : nullptr;
    const int32_t entry = picture != nullptr ? Target.AddBitmapCopy(picture) : -1;
    // The record is copied without its bitmap because the source's index counts in this view's
    // table. The target's own entry, or -1 for none, is filled in next.
    const int32_t copy = Target.AddRecordCopy(*o, false);
    Target.GetObj(copy)->BitmapIndex = entry;
    return copy;
}

int32_t TCorvaneVect::CopyObjectTo(int32_t HObj, TCorvaneVect& Target)
{
    const int32_t copy = CopyObjectNoRepaint(HObj, Target);
    Target.Update();
    return copy;
}

void TCorvaneVect::CopyAllObjectsTo(TCorvaneVect& Target)
{
    // A copy of the order: the target may be this view.
    const std::vector<int32_t> order = FZOrder;
    for (int32_t h : order)
        CopyObjectNoRepaint(h, Target);
    Target.Update();
}

void TCorvaneVect::CopySelectedObjectsTo(TCorvaneVect& Target)
{
    // Each copy is added on top of the target, so the copies are stacked in the order of
    // selection, not in the drawing order they have here.
    const std::vector<int32_t> selection = FSelection;
    for (int32_t h : selection)
        CopyObjectNoRepaint(h, Target);
    Target.Update();
}

// The bitmap table the objects share by reference count, and the bitmap setters of objects.
#include "vector/view/corvane_vect.h"

#include "io/component/corvane_io.h"
#include "platform/base/exceptions.h"
#include "platform/gfx/system_icons.h"
#include "processing/analysis/comparison.h"
#include "vector/files/vector_files.h"

#include <cstring>
#include <functional>

namespace {

// Call run on a temporary I/O component attached to Bitmap, which loads any format; false when the call aborted.
bool ThroughIO(TCVBitmap& Bitmap, const std::function<void(TCorvaneIO&)>& Call)
{
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&Bitmap);
    Call(*io);
    return !io->GetAborting();
}

} // namespace

int32_t TCorvaneVect::AllocBitmap()
{
    for (size_t i = 0; i < FBitmaps.size(); ++i)
        if (FBitmaps[i].Bitmap == nullptr)
            return static_cast<int32_t>(i);
    FBitmaps.emplace_back();
    return GetBitmapTableCount() - 1;
}

void TCorvaneVect::FreeBitmap(int32_t I)
{
    if (I < 0 || I >= GetBitmapTableCount())
        return;
    TCVVBitmap& entry = FBitmaps[static_cast<size_t>(I)];
    if (entry.RefCount <= 1)
        entry = TCVVBitmap{};
    else
        --entry.RefCount;
}

int32_t TCorvaneVect::FindBitmap(TCVBitmap& Bitmap)
{
    for (int32_t i = GetBitmapTableCount() - 1; i >= 0; --i) {
        TCVBitmap* b = FBitmaps[static_cast<size_t>(i)].Bitmap.get();
        if (b != nullptr && _BitmapCompareXEx(*b, Bitmap))
            return i;
    }
    return -1;
}

TCVBitmap* TCorvaneVect::GetBitmap(int32_t I)
{
    return I >= 0 && I < GetBitmapTableCount() ? FBitmaps[static_cast<size_t>(I)].Bitmap.get() : nullptr;
}

TCVBitmap* TCorvaneVect::GetBitmapAlpha(int32_t I)
{
    // Asking the picture for its channel would give it one: a read must not change a shared entry.
    TCVBitmap* b = GetBitmap(I);
    return b != nullptr && b->GetHasAlphaChannel() ? b->GetAlphaChannel() : nullptr;
}

int32_t TCorvaneVect::GetBitmapRefCount(int32_t I) const
{
    return I >= 0 && I < GetBitmapTableCount() ? FBitmaps[static_cast<size_t>(I)].RefCount : 0;
}

namespace {

std::unique_ptr<TCVBitmap> CopyOfBitmap(TCVBitmap* Source)
{
    auto copy = std::make_unique<TCVBitmap>();
    copy->Assign(Source);
    return copy;
}

} // namespace

int32_t TCorvaneVect::AddBitmapEntry(std::unique_ptr<TCVBitmap> Bitmap)
{
    const int32_t entry = AllocBitmap();
    FBitmaps[static_cast<size_t>(entry)] = TCVVBitmap{std::move(Bitmap), 1};
    return entry;
}

int32_t TCorvaneVect::AddBitmapCopy(TCVBitmap* Source)
{
    return AddBitmapEntry(CopyOfBitmap(Source));
}

void TCorvaneVect::ReplaceBitmapReference(TCVVObject& Object, int32_t Shared, std::unique_ptr<TCVBitmap> Copy)
{
    // The caller has read the new picture already (its entry's count raised, or a copy made): the one handed in
    // may be the very entry released here. A copy then takes the first free entry, possibly the one just freed.
    FreeBitmap(Object.BitmapIndex);
    Object.BitmapIndex = Copy != nullptr ? AddBitmapEntry(std::move(Copy)) : Shared;
}

void TCorvaneVect::AttachBitmap(int32_t HObj, TCVBitmap* Bitmap, std::unique_ptr<TCVBitmap> Owned)
{
    TCVVObject* o = OwningObj(HObj);
    if (o == nullptr)
        return;
    int32_t shared = -1;
    std::unique_ptr<TCVBitmap> copy;
    if (Bitmap != nullptr) {
        shared = FShareBitmaps ? FindBitmap(*Bitmap) : -1;
        if (shared >= 0)
            ++FBitmaps[static_cast<size_t>(shared)].RefCount;
        else
            copy = Owned != nullptr ? std::move(Owned) : CopyOfBitmap(Bitmap);
    }
    ReplaceBitmapReference(*o, shared, std::move(copy));
}

void TCorvaneVect::SetObjBitmapNU(int32_t HObj, TCVBitmap* Bitmap)
{
    AttachBitmap(HObj, Bitmap, nullptr);
}

void TCorvaneVect::AttachOwnBitmap(int32_t HObj, std::unique_ptr<TCVBitmap> Bitmap)
{
    TCVBitmap* picture = Bitmap.get();
    AttachBitmap(HObj, picture, std::move(Bitmap));
}

void TCorvaneVect::SetObjBitmapIdxNU(int32_t HObj, int32_t Index)
{
    TCVVObject* o = OwningObj(HObj);
    if (o == nullptr)
        return;
    // A negative index is stored as given; an index past the table refers to nothing.
    int32_t shared = Index < 0 ? Index : -1;
    std::unique_ptr<TCVBitmap> copy;
    if (TCVBitmap* source = GetBitmap(Index)) {
        if (FShareBitmaps) {
            ++FBitmaps[static_cast<size_t>(Index)].RefCount;
            shared = Index;
        } else {
            copy = CopyOfBitmap(source);
        }
    }
    ReplaceBitmapReference(*o, shared, std::move(copy));
}

void TCorvaneVect::PackBMP()
{
    std::vector<int32_t> numbers(FBitmaps.size(), -1);
    std::vector<TCVVBitmap> packed;
    for (size_t i = 0; i < FBitmaps.size(); ++i)
        if (FBitmaps[i].Bitmap != nullptr) {
            numbers[i] = static_cast<int32_t>(packed.size());
            packed.push_back(std::move(FBitmaps[i]));
        }
    FBitmaps = std::move(packed);
    const auto renumber = [&](TCVVObject& o) {
        if (o.BitmapIndex >= 0 && static_cast<size_t>(o.BitmapIndex) < numbers.size())
            o.BitmapIndex = numbers[static_cast<size_t>(o.BitmapIndex)];
    };
    renumber(FTemplate);
    for (int32_t h : FZOrder)
        renumber(*FRecords[static_cast<size_t>(h)]);
}

void TCorvaneVect::SetObjBitmap(int32_t HObj, TCVBitmap* Bitmap)
{
    if (OwningObj(HObj) == nullptr)
        return;
    SetObjBitmapNU(HObj, Bitmap);
    RepaintUnlessTemplate(HObj);
}

void TCorvaneVect::ObjSetTBitmap(int32_t HObj, TBitmap* Bitmap)
{
    if (Bitmap == nullptr) {
        SetObjBitmap(HObj, nullptr);
        return;
    }
    if (OwningObj(HObj) == nullptr)
        return;
    auto wrapped = std::make_unique<TCVBitmap>();
    wrapped->Assign(Bitmap);
    AttachOwnBitmap(HObj, std::move(wrapped));
    RepaintUnlessTemplate(HObj);
}

void TCorvaneVect::SetObjBitmapICO(int32_t HObj, int32_t Icon, int32_t Width, int32_t Height)
{
    if (OwningObj(HObj) == nullptr || Width <= 0 || Height <= 0)
        return;
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(Width, Height);
    for (int32_t y = 0; y < Height; ++y)
        std::memset(picture.ScanLine(y), 0xFF, static_cast<size_t>(Width) * 3);
    qm::DrawSystemIcon(picture, Icon);
    ObjSetTBitmap(HObj, &picture);
}

bool TCorvaneVect::SetObjBitmapFromFile(int32_t HObj, const std::string& FileName)
{
    if (OwningObj(HObj) == nullptr)
        return false;
    auto loaded = std::make_unique<TCVBitmap>();
    // A file that cannot be opened is a load that failed, as a damaged one is.
    try {
        if (!ThroughIO(*loaded, [&](TCorvaneIO& io) { io.LoadFromFile(FileName); }))
            return false;
    } catch (const EFOpenError&) {
        return false;
    }
    AttachOwnBitmap(HObj, std::move(loaded));
    return true;
}

bool TCorvaneVect::SetObjBitmapFromStream(int32_t HObj, TStream* Stream, int32_t FileType)
{
    if (OwningObj(HObj) == nullptr || Stream == nullptr)
        return false;
    auto loaded = std::make_unique<TCVBitmap>();
    if (!ThroughIO(*loaded, [&](TCorvaneIO& io) { io.LoadFromStreamFormat(Stream, FileType); }))
        return false;
    AttachOwnBitmap(HObj, std::move(loaded));
    return true;
}

TCVBitmap* TCorvaneVect::GetObjBitmap(int32_t HObj)
{
    const TCVVObject* o = GetObj(HObj);
    return o != nullptr ? GetBitmap(o->BitmapIndex) : nullptr;
}

TCVBitmap* TCorvaneVect::GetObjBitmapAlpha(int32_t HObj)
{
    const TCVVObject* o = GetObj(HObj);
    return o != nullptr ? GetBitmapAlpha(o->BitmapIndex) : nullptr;
}

void TCorvaneVect::SetObjBitmapAlpha(int32_t HObj, TCVBitmap* Alpha)
{
    TCVBitmap* b = GetObjBitmap(HObj);
    // Only a grey channel of the picture's own size: comparisons and drawing read it row for row with the picture.
    if (b == nullptr || Alpha == nullptr || Alpha->GetPixelFormat() != cv8g || Alpha->GetWidth() != b->GetWidth() ||
        Alpha->GetHeight() != b->GetHeight())
        return;
    b->GetAlphaChannel()->Assign(Alpha);
    RepaintUnlessTemplate(HObj);
}

// Undo and redo of TCorvaneProc: the bounded histories, saving each kind of entry, and restoring it.
#include "processing/component/corvane_proc.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap_hand_over.h"
#include "platform/base/records.h"
#include "processing/component/vector_services.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>

namespace qm {

void TUndoHistory::Append(TEntry Entry, int32_t Limit)
{
    // The room comes first: without it nothing is trimmed or added, and what follows cannot fail.
    const auto kept =
        std::min<int64_t>(static_cast<int64_t>(FEntries.size()), std::max<int64_t>(int64_t{Limit} - 1, 0));
    const size_t trimmed = FEntries.size() - static_cast<size_t>(kept);
    FEntries.reserve(FEntries.size() + 1);
    if (FKeepTrimmed)
        FTrimmed.reserve(FTrimmed.size() + trimmed);
    while (!FEntries.empty() && static_cast<int64_t>(FEntries.size()) >= Limit) {
        if (FKeepTrimmed)
            FTrimmed.push_back(std::move(FEntries.front()));
        FEntries.erase(FEntries.begin());
    }
    Entry.Caption.clear();
    Entry.Serial = ++FAppends;
    FEntries.push_back(std::move(Entry));
}

void TUndoHistory::KeepTrimmed(bool Keep)
{
    FKeepTrimmed = Keep;
    if (!Keep)
        FTrimmed.clear();
}

void TUndoHistory::TakeBackSince(uint64_t Appends)
{
    std::erase_if(FEntries, [Appends](const TEntry& e) { return e.Serial > Appends; });
    std::erase_if(FTrimmed, [Appends](const TEntry& e) { return e.Serial > Appends; });
    FEntries.insert(FEntries.begin(), std::make_move_iterator(FTrimmed.begin()),
                    std::make_move_iterator(FTrimmed.end()));
    FTrimmed.clear();
}

TUndoHistory::TEntry* TUndoHistory::OldestPictureSince(uint64_t Appends)
{
    TEntry* oldest = nullptr;
    for (std::vector<TEntry>* entries : {&FTrimmed, &FEntries})
        for (TEntry& e : *entries)
            if (e.Serial > Appends && e.Source == cvuImage && e.Picture &&
                (oldest == nullptr || e.Serial < oldest->Serial))
                oldest = &e;
    return oldest;
}

TUndoHistory::TEntry* TUndoHistory::AtPosition(int64_t Position)
{
    if (Position < 0 || Position >= static_cast<int64_t>(FEntries.size()))
        return nullptr;
    return &FEntries[static_cast<size_t>(Position)];
}

void TUndoHistory::DeleteAt(int64_t Position)
{
    if (AtPosition(Position) != nullptr)
        FEntries.erase(FEntries.begin() + Position);
}

void TUndoHistory::Clear()
{
    while (!FEntries.empty())
        FEntries.erase(FEntries.begin());
}

} // namespace qm

namespace {

// A layer record starts with its 32-bit length (counting the whole record) and the layer's GUID.
constexpr int32_t kLayerRecordHead = 4 + 16;

struct TLayerRecordHead
{
    uint32_t Length = 0;
    TGUID Guid{};
};

// Reads the head of the record at the stream's position; false when the stream ends inside it.
bool ReadLayerRecordHead(TStream& Stream, TLayerRecordHead& Head)
{
    uint8_t bytes[kLayerRecordHead];
    if (Stream.Read(bytes, kLayerRecordHead) != kLayerRecordHead)
        return false;
    qm::RecordReader reader(bytes, sizeof bytes);
    Head.Length = reader.ReadU32();
    Head.Guid.D1 = reader.ReadU32();
    Head.Guid.D2 = reader.ReadU16();
    Head.Guid.D3 = reader.ReadU16();
    reader.ReadBytes(Head.Guid.D4, sizeof Head.Guid.D4);
    return reader.Ok();
}

} // namespace

// Saving --------------------------------------------------------------------------------------------------------

bool TCorvaneProc::BuildEntry(TCVUndoSource Source, qm::TUndoHistory::TEntry& Entry)
{
    Entry.Source = Source;
    TCVPictureViewServices* const picture = PictureView();
    TCVVectorServices* const vector = VectorView();
    switch (Source) {
    case cvuImage: {
        if (Target() == nullptr || Target()->GetWidth() < 2 || Target()->GetHeight() < 2)
            return false;
        std::unique_ptr<TCVBitmap> snapshot(new (std::nothrow) TCVBitmap);
        if (snapshot) {
            snapshot->SetMinFileSize(0);
            snapshot->SetLocation(FUndoLocation);
            snapshot->Assign(Target());
        }
        // A call that cannot keep the picture for its undo entry does not change it: it fails as a whole.
        if ((!snapshot || snapshot->IsEmpty()) && FCall != nullptr)
            throw std::bad_alloc();
        return PictureEntry(std::move(snapshot), Entry);
    }
    case cvuSelection:
    case cvuLayer:
    case cvuFullLayer:
        if (picture == nullptr)
            return false;
        Entry.Stream = std::make_unique<TMemoryStream>();
        if (Source == cvuSelection) {
            picture->SaveSelectionToStream(Entry.Stream.get());
        } else {
            const int32_t current = picture->GetLayersCurrent();
            for (int32_t i = 0; i < picture->GetLayersCount(); ++i)
                picture->SaveLayerInfo(i, Entry.Stream.get(), Source == cvuFullLayer && i == current);
        }
        return true;
    case cvuObject:
    case cvuObjectsAndLayers:
        if (vector == nullptr)
            return false;
        Entry.Stream = std::make_unique<TMemoryStream>();
        if (Source == cvuObject)
            vector->SaveToStreamCVV(Entry.Stream.get());
        else
            vector->SaveToStreamAll(Entry.Stream.get(), -1);
        return true;
    default:
        return false;
    }
}

bool TCorvaneProc::PictureEntry(std::unique_ptr<TCVBitmap> Snapshot, qm::TUndoHistory::TEntry& Entry)
{
    // An empty snapshot (no room for the copy) would wipe the picture when restored.
    if (!Snapshot || Snapshot->IsEmpty() || Snapshot->GetWidth() < 2 || Snapshot->GetHeight() < 2)
        return false;
    TCVPictureViewServices* const picture = PictureView();
    Snapshot->SetUndoLayer(picture != nullptr ? picture->GetLayersCurrent() : -1);
    Entry.Source = cvuImage;
    Entry.Picture = std::move(Snapshot);
    return true;
}

void TCorvaneProc::AddEntry(qm::TUndoHistory& History, TCVUndoSource Source)
{
    qm::TUndoHistory::TEntry entry;
    if (BuildEntry(Source, entry))
        History.Append(std::move(entry), FUndoLimit);
}

void TCorvaneProc::SaveUndo(TCVUndoSource Source)
{
    AsOneCall([&] {
        if (FUndoLimit == 0)
            return;
        if (Source == cvuImage && !MakeConsistentBitmap({}))
            return;
        AddEntry(FUndo, Source);
        if (OnSaveUndo)
            OnSaveUndo(this, Source);
    });
}

void TCorvaneProc::SaveUndoPicture(std::unique_ptr<TCVBitmap> Snapshot)
{
    AsOneCall([&] {
        if (FUndoLimit == 0 || !MakeConsistentBitmap({}))
            return;
        qm::TUndoHistory::TEntry entry;
        if (PictureEntry(std::move(Snapshot), entry))
            FUndo.Append(std::move(entry), FUndoLimit);
        if (OnSaveUndo)
            OnSaveUndo(this, cvuImage);
    });
}

void TCorvaneProc::SaveRedo(TCVUndoSource Source)
{
    AsOneCall([&] {
        if (FUndoLimit == 0)
            return;
        if (Source == cvuImage && !MakeConsistentBitmap({}))
            return;
        AddEntry(FRedo, Source);
    });
}

void TCorvaneProc::SaveCaptioned(qm::TUndoHistory& History, const std::string& Caption, TCVUndoSource Source, bool Redo)
{
    AsOneCall([&] {
        if (!MakeConsistentBitmap({}) || Target()->GetWidth() < 2 || Target()->GetHeight() < 2)
            return;
        // Copied before the entry is saved, so that naming it cannot fail.
        std::string caption = Caption;
        const uint64_t before = History.GetAppendCount();
        if (Redo)
            SaveRedo(Source);
        else
            SaveUndo(Source);
        if (History.GetAppendCount() != before)
            if (qm::TUndoHistory::TEntry* const added = History.AtNewest(0))
                added->Caption = std::move(caption);
    });
}

void TCorvaneProc::SaveUndoCaptioned(const std::string& Caption, TCVUndoSource Source)
{
    SaveCaptioned(FUndo, Caption, Source, false);
}

void TCorvaneProc::SaveRedoCaptioned(const std::string& Caption, TCVUndoSource Source)
{
    SaveCaptioned(FRedo, Caption, Source, true);
}

// Restoring -----------------------------------------------------------------------------------------------------

void TCorvaneProc::RestorePicture(TCVBitmap& Snapshot)
{
    TCVPictureViewServices* const view = PictureView();
    const int32_t layers = view != nullptr ? view->GetLayersCount() : 0;
    TCVBitmap* restored = Target();
    // The layer the picture was taken from, or the last one when layers were deleted since.
    if (view != nullptr && Snapshot.GetUndoLayer() >= 0 && layers > 0)
        restored = view->GetLayerBitmap(std::min(Snapshot.GetUndoLayer(), layers - 1));
    // The entry stays in its history: the picture takes a copy, or stays as it is and the call fails.
    if (restored != nullptr && !qm::AssignBitmap(*restored, Snapshot))
        throw std::bad_alloc();
    Update();
}

void TCorvaneProc::RestoreLayers(TMemoryStream& Stream, TCVPictureViewServices& View)
{
    const int64_t size = Stream.GetSize();
    Stream.SetPosition(0);
    while (Stream.GetPosition() < size) {
        const int64_t start = Stream.GetPosition();
        TLayerRecordHead head;
        // Every length is checked before it moves the walk on: one shorter than the head (0 among them) would
        // never advance, and one past the end reads beyond the saved records.
        if (!ReadLayerRecordHead(Stream, head) || head.Length < kLayerRecordHead || head.Length > size - start)
            break;
        for (int32_t i = 0; i < View.GetLayersCount(); ++i)
            if (CompareGUID(View.GetLayerGUID(i), head.Guid)) {
                Stream.SetPosition(start);
                View.LoadLayerInfo(i, &Stream);
                break;
            }
        Stream.SetPosition(start + head.Length);
    }
    if (FPictures.View() != nullptr)
        FPictures.View()->Update();
}

void TCorvaneProc::Restore(qm::TUndoHistory::TEntry& Entry)
{
    TCVPictureViewServices* const picture = PictureView();
    TCVVectorServices* const vector = VectorView();
    if (Entry.Stream)
        Entry.Stream->SetPosition(0);
    switch (Entry.Source) {
    case cvuImage:
        RestorePicture(*Entry.Picture);
        break;
    case cvuSelection:
        if (picture != nullptr)
            picture->LoadSelectionFromStream(Entry.Stream.get(), cvrsMoveToAdapt);
        break;
    case cvuObject:
        if (vector != nullptr)
            vector->LoadFromStreamCVV(Entry.Stream.get());
        break;
    case cvuLayer:
    case cvuFullLayer:
        if (picture != nullptr)
            RestoreLayers(*Entry.Stream, *picture);
        break;
    case cvuObjectsAndLayers:
        if (vector != nullptr)
            vector->LoadFromStreamAll(Entry.Stream.get());
        break;
    default:
        break;
    }
}

void TCorvaneProc::RestoreAt(qm::TUndoHistory& History, int32_t Index, bool SaveRedoFirst)
{
    if (!MakeConsistentBitmap({}))
        return;
    const qm::TUndoHistory::TEntry* entry = History.AtNewest(Index);
    if (entry == nullptr)
        return;
    if (SaveRedoFirst)
        SaveRedo(entry->Source); // the current state of the same kind goes to the redo history first
    // Looked up again: an overridden SaveRedo may have changed the histories.
    if (qm::TUndoHistory::TEntry* const restored = History.AtNewest(Index))
        Restore(*restored);
}

void TCorvaneProc::Undo(bool SaveRedoFirst)
{
    AsOneCall([&] { UndoAt(0, SaveRedoFirst); });
}

void TCorvaneProc::UndoAt(int32_t Index, bool SaveRedoFirst)
{
    AsOneCall([&] { RestoreAt(FUndo, Index, SaveRedoFirst); });
}

void TCorvaneProc::Redo()
{
    AsOneCall([&] { RedoAt(0); });
}

void TCorvaneProc::RedoAt(int32_t Index)
{
    AsOneCall([&] { RestoreAt(FRedo, Index, false); });
}

void TCorvaneProc::UndoRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    AsOneCall([&] {
        if (!MakeConsistentBitmap({}))
            return;
        qm::TUndoHistory::TEntry* const entry = FUndo.AtNewest(0);
        if (entry == nullptr || entry->Source != cvuImage)
            return;
        OrdCor(x1, y1, x2, y2);
        const int32_t width = qm::ClampToInt32(int64_t{x2} - x1 + 1);
        const int32_t height = qm::ClampToInt32(int64_t{y2} - y1 + 1);
        TCVBitmap& snapshot = *entry->Picture;
        snapshot.CopyRectTo(*Target(), x1, y1, x1, y1, width, height);
        if (snapshot.GetHasAlphaChannel())
            if (TCVBitmap* const alpha = Target()->GetAlphaChannel())
                snapshot.GetAlphaChannel()->CopyRectTo(*alpha, x1, y1, x1, y1, width, height);
        Update();
    });
}

// Deleting and reading --------------------------------------------------------------------------------------------

void TCorvaneProc::ClearUndo()
{
    FUndo.DeleteAt(FUndo.GetCount() - 1);
}

void TCorvaneProc::ClearRedo()
{
    FRedo.DeleteAt(FRedo.GetCount() - 1);
}

void TCorvaneProc::ClearAllUndo()
{
    FUndo.Clear();
}

void TCorvaneProc::ClearAllRedo()
{
    FRedo.Clear();
}

void TCorvaneProc::ClearUndoAt(int32_t Index)
{
    FUndo.DeleteAt(int64_t{FUndo.GetCount()} - 1 - Index);
}

uint64_t TCorvaneProc::UndoAppends() const
{
    return FUndo.GetAppendCount();
}

void TCorvaneProc::DropUndoSince(uint64_t Appends)
{
    FUndo.TakeBackSince(Appends);
}

TCVUndoSource TCorvaneProc::UndoPeekAt(int32_t Position)
{
    const qm::TUndoHistory::TEntry* const entry = FUndo.AtPosition(Position);
    return entry != nullptr ? entry->Source : cvuUnknown;
}

TCVUndoSource TCorvaneProc::RedoPeekAt(int32_t Position)
{
    const qm::TUndoHistory::TEntry* const entry = FRedo.AtPosition(Position);
    return entry != nullptr ? entry->Source : cvuUnknown;
}

namespace {

// A caption's copy that cannot be had sets the abort flag and gives Failed; the histories are only read, or keep
// the caption they had, so nothing is to be given back.
template <typename TResult, typename TBody>
TResult CopyingCaption(std::atomic<bool>& Aborting, TResult Failed, TBody Body)
{
    try {
        return Body();
    } catch (const std::bad_alloc&) {
        Aborting = true;
        return Failed;
    }
}

} // namespace

std::string TCorvaneProc::GetUndoCaptions(int32_t Index)
{
    return CopyingCaption(FAborting, std::string(), [&] {
        const qm::TUndoHistory::TEntry* const entry = FUndo.AtNewest(Index);
        return entry != nullptr ? entry->Caption : std::string();
    });
}

void TCorvaneProc::SetUndoCaptions(int32_t Index, const std::string& Value)
{
    CopyingCaption(FAborting, false, [&] {
        if (qm::TUndoHistory::TEntry* const entry = FUndo.AtNewest(Index))
            entry->Caption = Value;
        return true;
    });
}

std::string TCorvaneProc::GetRedoCaptions(int32_t Index)
{
    return CopyingCaption(FAborting, std::string(), [&] {
        const qm::TUndoHistory::TEntry* const entry = FRedo.AtNewest(Index);
        return entry != nullptr ? entry->Caption : std::string();
    });
}

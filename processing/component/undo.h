// Undo and redo: the entry kinds, the save event, and the bounded history of entries the component keeps.
#pragma once

#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"
#include "platform/base/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What an entry holds: nothing, a picture, or the attached view's selection, vector objects, layers (without
// pixels, or with the current layer's pixels), or layers and objects together.
enum TCVUndoSource : uint8_t
{
    cvuUnknown,
    cvuImage,
    cvuSelection,
    cvuObject,
    cvuLayer,
    cvuFullLayer,
    cvuObjectsAndLayers,
};

using TCVSaveUndoEvent = std::function<void(TObject* Sender, TCVUndoSource source)>;

namespace qm {

// One history, index 0 the oldest entry. Each entry owns its saved state: a picture snapshot for cvuImage, a
// memory stream for every other kind.
class TUndoHistory
{
public:
    struct TEntry
    {
        TCVUndoSource Source = cvuUnknown;
        std::string Caption;
        std::unique_ptr<TCVBitmap> Picture;
        std::unique_ptr<TMemoryStream> Stream;
        uint64_t Serial = 0; // the append count once it was appended
    };

    int32_t GetCount() const { return static_cast<int32_t>(FEntries.size()); }
    // Deletes the oldest entries until fewer than Limit remain, then appends Entry with an empty caption.
    void Append(TEntry Entry, int32_t Limit);
    // Nil outside 0 .. count - 1.
    TEntry* AtPosition(int64_t Position);
    // Newest-first: index i is position count - 1 - i.
    TEntry* AtNewest(int64_t Index) { return AtPosition(int64_t{GetCount()} - 1 - Index); }
    // Ignored outside 0 .. count - 1.
    void DeleteAt(int64_t Position);
    // Oldest first, as the entries were made.
    void Clear();
    // Counts every append, so that a caller can tell whether a save added an entry.
    uint64_t GetAppendCount() const { return FAppends; }
    // While kept, the entries that appends push out are held aside instead of deleted, so that a call that fails
    // can give the history back as it was (TakeBackSince); ending the keeping deletes them.
    void KeepTrimmed(bool Keep);
    // Deletes the entries appended after the history had taken Appends of them, wherever they stand now, and puts
    // the kept entries that appends pushed out back in their places.
    void TakeBackSince(uint64_t Appends);
    // The first picture entry appended after the history had taken Appends of them, in the history or among the
    // kept entries appends pushed out; nil when there is none.
    TEntry* FirstPictureSince(uint64_t Appends);

private:
    std::vector<TEntry> FEntries;
    uint64_t FAppends = 0;
    bool FKeepTrimmed = false;
    std::vector<TEntry> FTrimmed;
};

} // namespace qm

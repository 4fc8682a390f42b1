// Object undo of the vector view: whole CVV snapshots of every object, kept in the view's own list or as entries of
// the processing component's undo list, where they mix with the picture's steps.
#include "processing/component/corvane_proc.h"
#include "vector/view/corvane_vect.h"

void TCorvaneVect::DoObjSaveUndo()
{
    FObjUndoSaved = FObjAutoUndo;
    if (!FObjAutoUndo)
        return;
    if (FObjUndoMode == cvumSeparated)
        ObjSaveUndo();
    else
        GetCorvaneProc()->SaveUndo(cvuObject);
}

void TCorvaneVect::ObjSaveUndo()
{
    if (FObjUndoLimit <= 0)
        return;
    auto snapshot = std::make_unique<TMemoryStream>();
    SaveToStreamCVV(snapshot.get());
    const auto limit = static_cast<size_t>(FObjUndoLimit);
    if (FObjUndoList.size() >= limit)
        FObjUndoList.erase(FObjUndoList.begin(), FObjUndoList.end() - static_cast<std::ptrdiff_t>(limit - 1));
    FObjUndoList.push_back(std::move(snapshot));
    if (const TCVSaveUndoEvent& event = GetOnSaveUndo())
        event(this, cvuObject);
}

bool TCorvaneVect::ObjUndoAt(int32_t I)
{
    if (I < 0 || I >= GetObjUndoCount())
        return false;
    TMemoryStream& snapshot = *FObjUndoList[FObjUndoList.size() - 1 - static_cast<size_t>(I)];
    // The snapshot stays: undoing twice restores the same state twice.
    snapshot.SetPosition(0);
    return LoadFromStreamCVV(&snapshot);
}

void TCorvaneVect::ObjClearUndo()
{
    if (!FObjUndoList.empty())
        FObjUndoList.pop_back();
}

void TCorvaneVect::ObjClearAllUndo()
{
    FObjUndoList.clear();
}

void TCorvaneVect::DropObjUndoStep()
{
    if (!FObjAutoUndo || !FObjUndoSaved)
        return;
    FObjUndoSaved = false;
    if (FObjUndoMode == cvumSeparated) {
        ObjClearUndo();
        return;
    }
    TCorvaneProc& proc = *GetCorvaneProc();
    // Entries are peeked by position (0 the oldest) but cleared by their index from the newest.
    const int32_t count = proc.GetUndoCount();
    for (int32_t position = count - 1; position >= 0; --position)
        if (proc.UndoPeekAt(position) == cvuObject) {
            proc.ClearUndoAt(count - 1 - position);
            return;
        }
}

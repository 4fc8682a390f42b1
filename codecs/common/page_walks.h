// What the reads of a multi-page file found on their way to a page (the chain of directories, the table of
// entries, the blocks every page names, a GIF's screen as its last frame left it), kept for the next page of the
// same load, so that a load of n pages reads the file's tables once rather than once for every page.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <typeindex>

class TStream;

namespace qm {

// The records kept for the pages of one file that are read one at a time, each through a stream of its own (the
// frames view reads a frame when it is shown): a scope opened over them for each read takes them up again. They
// hold only while the file is the one they were made of.
class TPageWalks
{
public:
    TPageWalks() = default;
    TPageWalks(const TPageWalks&) = delete;
    TPageWalks& operator=(const TPageWalks&) = delete;

private:
    friend class TPageWalkScope;
    // Where the reader's stream starts in the file (a read-ahead buffer made at a page's start counts from there),
    // the file's position in the reader's stream, that stream's size (kWriting for a save), and the record's type.
    using TKey = std::tuple<int64_t, int64_t, int64_t, std::type_index>;
    // The file as the records found it: its device, its number there, its size and the time it last changed.
    using TFileIdentity = std::tuple<uint64_t, uint64_t, int64_t, int64_t, int64_t>;

    std::map<TKey, std::shared_ptr<void>> FRecords;
    TFileIdentity FFile{};
};

// Open while a load reads many pages of one stream, on the thread that reads them. A reader asks KeptWalk for
// its record of the file at a stream and position: the scope's stream, or a read-ahead buffer over it, finds it.
// For any other stream (a stream a reader makes of a block inside the file, which lives shorter than the scope
// and may take the place of another) or without a scope open it gets none, and walks the file as a read of one
// page does.
class TPageWalkScope
{
public:
    explicit TPageWalkScope(const TStream* Stream);
    // Over the records kept for the file FileName: a reader's stream counts as the scope's when it is opened on
    // that file. Records made of the file before it changed are dropped.
    TPageWalkScope(TPageWalks& Walks, const std::string& FileName);
    ~TPageWalkScope();
    TPageWalkScope(const TPageWalkScope&) = delete;
    TPageWalkScope& operator=(const TPageWalkScope&) = delete;

    // The record of type T kept for the file that starts at Start in Stream (made empty at the first ask, when
    // the stream's size is what it was); nullptr when no scope is open on this thread.
    template <typename T>
    static T* KeptWalk(TStream* Stream, int64_t Start)
    {
        return Kept<T>(Slot(Stream, Start, SizeOf(Stream), typeid(T)));
    }

    // The record of type T kept for a save of many pages into the file that starts at Start in Stream (what the
    // pages written so far left, for the next page), made empty at the first ask; nullptr as for KeptWalk. The
    // stream grows as the save writes, so its size does not name the record.
    template <typename T>
    static T* KeptWrite(TStream* Stream, int64_t Start)
    {
        return Kept<T>(Slot(Stream, Start, kWriting, typeid(T)));
    }

private:
    static constexpr int64_t kWriting = -1;

    template <typename T>
    static T* Kept(std::shared_ptr<void>* Slot)
    {
        if (Slot == nullptr)
            return nullptr;
        if (!*Slot)
            *Slot = std::make_shared<T>();
        return static_cast<T*>(Slot->get());
    }

    // The slot of the innermost scope open on this thread; nullptr when none is open, or it is open for another
    // stream.
    static std::shared_ptr<void>* Slot(TStream* Stream, int64_t Start, int64_t Size, std::type_index Type);
    static int64_t SizeOf(TStream* Stream);
    bool Holds(TStream* Stream) const;

    const TStream* FStream = nullptr;
    TPageWalks FOwn;
    TPageWalks* FWalks = &FOwn;
    bool FOfFile = false;
    TPageWalkScope* FOuter;
};

} // namespace qm

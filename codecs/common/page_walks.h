// What the reads of a multi-page file found on their way to a page (the chain of directories, the table of
// entries), kept for the next page of the same load, so that a load of n pages reads the file's tables once
// rather than once for every page.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <typeindex>

class TStream;

namespace qm {

// Open while a load reads many pages of one stream, on the thread that reads them. A reader asks KeptWalk for
// its record of the file at a stream and position: for any other stream than the scope's (a stream a reader makes
// of a block inside the file, which lives shorter than the scope and may take the place of another) or without a
// scope open it gets none, and walks the file as a read of one page does.
class TPageWalkScope
{
public:
    explicit TPageWalkScope(const TStream* Stream);
    ~TPageWalkScope();
    TPageWalkScope(const TPageWalkScope&) = delete;
    TPageWalkScope& operator=(const TPageWalkScope&) = delete;

    // The record of type T kept for the file that starts at Start in Stream (made empty at the first ask, when
    // the stream's size is what it was); nullptr when no scope is open on this thread.
    template <typename T>
    static T* KeptWalk(TStream* Stream, int64_t Start)
    {
        std::shared_ptr<void>* slot = Slot(Stream, Start, typeid(T));
        if (slot == nullptr)
            return nullptr;
        if (!*slot)
            *slot = std::make_shared<T>();
        return static_cast<T*>(slot->get());
    }

private:
    // The file's position in the stream, the stream's size, and the record's type.
    using TKey = std::tuple<int64_t, int64_t, std::type_index>;

    // The slot of the innermost scope open on this thread; nullptr when none is open, or it is open for another
    // stream.
    static std::shared_ptr<void>* Slot(TStream* Stream, int64_t Start, std::type_index Type);

    const TStream* FStream;
    std::map<TKey, std::shared_ptr<void>> FWalks;
    TPageWalkScope* FOuter;
};

} // namespace qm

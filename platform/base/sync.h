// TCriticalSection, re-entrant for the thread that holds it, and a scoped lock over it.
#pragma once

#include "platform/base/types.h"

#include <mutex>

class TCriticalSection : public TObject
{
public:
    // The holding thread may enter again; it must leave as often as it entered.
    void Enter() { FMutex.lock(); }
    void Leave() { FMutex.unlock(); }
    // True when entered (always for the holding thread), false when another thread holds it.
    bool TryEnter() { return FMutex.try_lock(); }

private:
    std::recursive_mutex FMutex;
};

// Enters in the constructor and leaves in the destructor, also when an exception passes.
class TCriticalSectionLock
{
public:
    explicit TCriticalSectionLock(TCriticalSection& Section) : FSection(Section) { FSection.Enter(); }
    ~TCriticalSectionLock() { FSection.Leave(); }
    TCriticalSectionLock(const TCriticalSectionLock&) = delete;
    TCriticalSectionLock& operator=(const TCriticalSectionLock&) = delete;

private:
    TCriticalSection& FSection;
};

// A shared library opened by name for the life of the object, and the addresses of its exported symbols.
#pragma once

#include <string>

namespace qm {

class TDynamicLibrary
{
public:
    // Opens the library (a name without "/" is looked up on the loader's search path); IsLoaded tells whether
    // that worked. Every symbol is resolved at once, so a library with unresolved references does not load.
    explicit TDynamicLibrary(const std::string& Name);
    ~TDynamicLibrary();
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    bool IsLoaded() const { return FHandle != nullptr; }
    // The address of the exported symbol, or nil when the library lacks it (or is not loaded).
    void* Symbol(const char* Name) const;

private:
    void* FHandle;
};

} // namespace qm

// Shared libraries through the dynamic loader.
#include "platform/base/dynamic_library.h"

#include <dlfcn.h>

namespace qm {

// Local binding: two plug-ins that export the same names keep their own entry points.
TDynamicLibrary::TDynamicLibrary(const std::string& Name) : FHandle(dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

TDynamicLibrary::~TDynamicLibrary()
{
    if (FHandle != nullptr)
        dlclose(FHandle);
}

void* TDynamicLibrary::Symbol(const char* Name) const
{
    return FHandle != nullptr ? dlsym(FHandle, Name) : nullptr;
}

} // namespace qm

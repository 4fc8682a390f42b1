// The calls a worker repeats for a format with named methods (LoadFromFileGIF ...): the generic loads and saves of
// such a format run as that method would, so that a descendant's override of the method serves them too. The
// table lives beside the named methods (corvane_io_front_ends.cpp); the format's record knows nothing of them.
#pragma once

#include "io/component/io_thread.h"
#include "io/formats/format_registry.h"

#include <string>

class TStream;

namespace qm {

struct TCVNamedMethods
{
    TCVIOCall (*LoadFile)(const std::string& FileName) = nullptr;
    TCVIOCall (*LoadStream)(TStream* Stream) = nullptr;
    TCVIOCall (*SaveFile)(const std::string& FileName) = nullptr;
    TCVIOCall (*SaveStream)(TStream* Stream) = nullptr;
};

// The named methods of a format; every call empty for a format without them.
const TCVNamedMethods& NamedMethodsOf(TIOFileTypeCode FileType);

} // namespace qm

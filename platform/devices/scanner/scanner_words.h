// The words by which SANE backends' option values say what they are: the colour, grey and line-art modes of the
// mode option, and the feeder among the values of the source option. Backends write them as "Color", "Gray",
// "Lineart", "ADF Front"; a caller chooses whether their letter case must match as written.
#pragma once

#include <string_view>

namespace qm::scanner {

enum class TModeKind
{
    Colour,
    Grey,
    LineArt
};

enum class TWordCase
{
    AsWritten,
    Ignored
};

// Whether a mode value names a mode of the kind.
bool IsModeOf(std::string_view Mode, TModeKind Kind, TWordCase Case);
// Whether a source value names the document feeder.
bool NamesFeeder(std::string_view Source, TWordCase Case);

} // namespace qm::scanner

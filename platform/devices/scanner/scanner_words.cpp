/*
 * Recognises scan modes and feeder sources by substring: the public functions each hand a short
 * word list to HoldsAnyOf, which looks for at least one of the words anywhere in the value, so
 * "ADF Front" counts as a feeder.
 */
#include "platform/devices/scanner/scanner_words.h"

#include "platform/base/strings.h"

#include <initializer_list>
#include <string>

namespace qm::scanner {

namespace {

bool HoldsAnyOf(std::string_view Value, std::initializer_list<std::string_view> Words, TWordCase Case)
{
    // The search compares bytes exactly, so ignoring case means lowering the value here and each
    // word in the loop.
    const std::string text = Case == TWordCase::Ignored ? ::LowerCase(Value) : std::string(Value);
    for (const std::string_view w : Words)
        if (text.find(Case == TWordCase::Ignored ? ::LowerCase(w) : std::string(w)) != std::string::npos)
            return true;
    return false;
}

} // namespace

bool IsModeOf(std::string_view Mode, TModeKind Kind, TWordCase Case)
{
    switch (Kind) {
    case TModeKind::Colour:
        return HoldsAnyOf(Mode, {"Color", "Colour"}, Case);
    case TModeKind::Grey:
        return HoldsAnyOf(Mode, {"Gray", "Grey"}, Case);
    case TModeKind::LineArt:
        return HoldsAnyOf(Mode, {"Lineart", "Binary"}, Case);
    }
    // Reached only by a Kind outside the enumeration.
    return false;
}

bool NamesFeeder(std::string_view Source, TWordCase Case)
{
    return HoldsAnyOf(Source, {"Feeder", "ADF"}, Case);
}

} // namespace qm::scanner

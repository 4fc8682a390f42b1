// The forms' own labels as the screen shows them. A label has no widget of the toolkit's that draws its words: its
// parent's canvas writes them, so only the parent's pixels show whether the label's box holds all their ink (the
// dots and tails of Arabic letters, accents above capitals reach past the font's advances and line height).
#pragma once

#include <string>
#include <vector>

class TWinControl;

namespace qm::test {

// Every visible label with words among Parent's controls (and theirs), its ink read from the parent's pixels over the
// label's box and around it, once as shown and once with its caption taken out (then put back as it was, with its
// bounds and its own sizing). A line for each label whose ink is smaller than the same caption drawn whole, on one
// line in the label's font and its words' own direction, as the canvas writes it (the box cut the rest off), or runs
// into another control of the same parent; empty when all are whole.
std::vector<std::string> DrawnLabelFaults(TWinControl& Parent);

} // namespace qm::test

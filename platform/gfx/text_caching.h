// Whether text drawing keeps what it measured and drew: a switch for tests that hold the kept results against
// fresh ones.
#pragma once

namespace qm {

// Measurements of fonts and texts, and the glyphs of unturned texts, are kept per thread (the default) or made
// afresh at each call; the pixels and sizes are the same either way.
void SetTextCaching(bool On);

} // namespace qm

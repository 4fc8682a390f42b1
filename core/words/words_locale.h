// The locale a row of the word table is in, for words that come from elsewhere and are to match the table's.
#pragma once

#include "core/words/words.h"

#include <string>

namespace qm {

// The locale name (ISO 639 language code, with the territory for the two Chinese rows) of a row's language:
// msSystem gives the system row's, msUser none.
std::string MsgLanguageLocaleName(TMsgLanguage Language);

} // namespace qm

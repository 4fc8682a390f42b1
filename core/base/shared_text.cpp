// Printing shared text, as its string prints.
#include "core/base/shared_text.h"

#include <ostream>

namespace qm {

std::ostream& operator<<(std::ostream& Out, const TSharedText& Text)
{
    return Out << Text.Get();
}

} // namespace qm

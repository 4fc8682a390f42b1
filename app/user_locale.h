// The user's time format: the locale's long time pattern in the class library's pattern language.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// A Qt time pattern ("HH:mm:ss t") in the class library's pattern language ("hh:nn:ss"), without the time zone,
// which a time of day the program formats does not have.
std::string ClassLibraryTimePattern(std::string_view QtPattern);

// FormatSettings.LongTimeFormat becomes the long time pattern of the user's locale.
void AdoptUserTimeFormat();

} // namespace qm

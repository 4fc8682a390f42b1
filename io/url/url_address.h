// Internet addresses as the URL loader reads them: the kind, host, port, login and path of an http, https or ftp
// address, and the file extension a download's content type or ftp path names.
#pragma once

#include "core/base/text_utils.h"

#include <cstdint>
#include <string>
#include <string_view>

struct TCVURLAddress
{
    TCVURLType Kind = cvurlUNKNOWN;
    std::string Host;
    // 0 to 65535; the kind's default (80, 443, 21) when the address names none.
    int32_t Port = 0;
    // The login written before the host ("user:password@host"); both empty when there is none.
    std::string User;
    std::string Password;
    // http and https: from the "/" after the host on; ftp: the same without that "/".
    std::string Path;
};

// Splits an address the way the loader connects with it:
// - the prefix "http://", "https://" or "ftp://", in any case, gives the kind; the rest is host and path, split at
//   the first "/" (none: false);
// - a host part with an "@" carries a login: the user up to the host part's first ":" (none: false), the password
//   from there to the "@"; the host is what follows the "@";
// - a ":" in the host ends the host name and starts the port: a decimal number up to 65535, any other text 80.
bool CVParseURLAddress(std::string_view URL, TCVURLAddress& Address);

// The extension a content type names: the text after its first "/" ("image/jpeg" gives "jpeg"); empty when it has
// no "/".
std::string CVContentTypeToExtension(std::string_view ContentType);

// The extension an ftp path names: lower case, without the dot, at most its first 10 characters.
std::string CVURLPathExtension(std::string_view Path);

// Fuzzes the URL loader's address splitting and its content-type and path extensions over arbitrary text, and
// the whole download path through a transport that answers with the text itself as content type and body.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "io/url/url_address.h"
#include "io/url/url_loader.h"
#include "platform/base/internet.h"
#include "platform/base/strings.h"

using qm::fuzz::Require;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qm::InternetStartup();
    return 0;
}

namespace {

// What the parser promises of an address it accepts: the host part (up to the first "/" after the prefix) carries
// a login only with an "@", the port is split off the host whole, and a host part without a ":" after its login
// gets the kind's default port.
void CheckAddress(std::string_view Text, const TCVURLAddress& Address)
{
    Require(Address.Kind != cvurlUNKNOWN);
    Require(Address.Port >= 0 && Address.Port <= 65535);
    Require(Address.Kind == cvurlFTP || Address.Path.starts_with('/'));
    Require(Address.Host.find(':') == std::string::npos);
    const size_t prefix = Text.find("://") + 3;
    const std::string_view hostPart = Text.substr(prefix, Text.find('/', prefix) - prefix);
    const size_t at = hostPart.find('@');
    if (at == std::string_view::npos)
        Require(Address.User.empty() && Address.Password.empty());
    const std::string_view server = at == std::string_view::npos ? hostPart : hostPart.substr(at + 1);
    Require(server.starts_with(Address.Host));
    if (server.find(':') == std::string_view::npos) {
        const int32_t defaultPort = Address.Kind == cvurlHTTPS ? 443 : Address.Kind == cvurlFTP ? 21 : 80;
        Require(Address.Port == defaultPort && server == Address.Host);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TCVURLAddress address;
    if (CVParseURLAddress(text, address))
        CheckAddress(text, address);
    Require(CVURLPathExtension(text).size() <= 10);
    // The text after the content type's first "/", all of it.
    const std::string extension = CVContentTypeToExtension(text);
    const size_t slash = text.find('/');
    Require(slash == std::string_view::npos ? extension.empty() : extension == text.substr(slash + 1));

    // What a server sends: the text as the content type and as the body, with any length announced.
    const qm::TInternetSeam seam([text](const qm::TInternetRequest&, qm::TInternetReceiver& Receiver) {
        Receiver.Head({std::string(text), static_cast<int64_t>(text.size() % 3 == 0 ? text.size() : 0)});
        return Receiver.Body(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    });
    TMemoryStream stream;
    std::string found;
    if (CVGetFromURL(u"http://127.0.0.1/a", &stream, u"", u"", u"", nullptr, nullptr, nullptr, found))
        Require(stream.GetSize() == static_cast<int64_t>(size));
    return 0;
}

// Splitting internet addresses into what a connection needs.
#include "io/url/url_address.h"

#include <charconv>

namespace {

constexpr int32_t kHttpPort = 80;
constexpr int32_t kHttpsPort = 443;
constexpr int32_t kFtpPort = 21;
constexpr size_t kMaxExtensionLength = 10;

int32_t DefaultPort(TCVURLType Kind)
{
    switch (Kind) {
    case cvurlHTTPS:
        return kHttpsPort;
    case cvurlFTP:
        return kFtpPort;
    default:
        return kHttpPort;
    }
}

size_t PrefixLength(TCVURLType Kind)
{
    switch (Kind) {
    case cvurlHTTP:
        return 7; // "http://"
    case cvurlHTTPS:
        return 8; // "https://"
    case cvurlFTP:
        return 6; // "ftp://"
    default:
        return 0;
    }
}

// A port is digits only and fits the 16 bits a port has; whatever else stands there gives the http port.
int32_t ParsePort(std::string_view Text)
{
    int32_t port = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), port);
    if (Text.empty() || Text.front() == '-' || error != std::errc() || end != Text.data() + Text.size() || port > 65535)
        return kHttpPort;
    return port;
}

} // namespace

bool CVParseURLAddress(std::string_view URL, TCVURLAddress& Address)
{
    Address = TCVURLAddress{};
    Address.Kind = CVGetURLTypeA(URL);
    if (Address.Kind == cvurlUNKNOWN)
        return false;
    const std::string_view rest = URL.substr(PrefixLength(Address.Kind));
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return false;
    std::string_view host = rest.substr(0, slash);
    Address.Path = std::string(rest.substr(Address.Kind == cvurlFTP ? slash + 1 : slash));
    const size_t at = host.find('@');
    if (at != std::string_view::npos) {
        // The first ":" of the whole host part separates user and password, even when it lies after the "@":
        // then the user reaches past the "@" and the password is empty.
        const size_t colon = host.find(':');
        if (colon == std::string_view::npos)
            return false;
        Address.User = std::string(host.substr(0, colon));
        if (colon < at)
            Address.Password = std::string(host.substr(colon + 1, at - colon - 1));
        host = host.substr(at + 1);
    }
    const size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
        Address.Port = ParsePort(host.substr(colon + 1));
        host = host.substr(0, colon);
    } else {
        Address.Port = DefaultPort(Address.Kind);
    }
    Address.Host = std::string(host);
    return true;
}

std::string CVContentTypeToExtension(std::string_view ContentType)
{
    const size_t slash = ContentType.find('/');
    return slash == std::string_view::npos ? std::string() : std::string(ContentType.substr(slash + 1));
}

std::string CVURLPathExtension(std::string_view Path)
{
    std::string extension = CVExtractFileExtS(Path, false);
    if (extension.size() > kMaxExtensionLength)
        extension.resize(kMaxExtensionLength);
    return extension;
}

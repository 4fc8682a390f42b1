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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TCVURLAddress address;
    if (CVParseURLAddress(text, address)) {
        Require(address.Kind != cvurlUNKNOWN);
        Require(address.Port >= 0 && address.Port <= 65535);
        Require(address.Host.find('/') == std::string::npos);
        Require(address.Kind == cvurlFTP || address.Path.starts_with('/'));
        Require(text.find(address.Host) != std::string_view::npos);
    }
    Require(CVURLPathExtension(text).size() <= 10);
    const std::string extension = CVContentTypeToExtension(text);
    Require(extension.size() < size || extension.empty());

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
